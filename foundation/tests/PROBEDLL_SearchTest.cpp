/* The probe-library search and the binding's messages, seen from a copy of
 * the fdn test tool (which holds the binding code) placed in a temporary
 * folder, with copies of the simulated library where each case needs them
 * and a private registry store. */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "PROBEDLL.h"
#include "TESTSUPPORT.h"

namespace {

// Runs a copied tool as a child process, so that each run starts with nothing loaded and searches
// from a folder the test controls. The fixture builds a folder tree and a private registry, the
// tests place libraries and InstallPath values in them, and Run collects output, error text and
// exit code. The number after "load" tells where the library was found: 1 beside the program, 2
// beside the host module, 3 or 4 through the current user's or local machine's registry; 0 means
// already loaded and 255 not found. Two tests differ: one reads the registry in-process, the other
// traces file opens.
void Copy(const std::string& sFrom, const std::string& sTo) {
  ASSERT_TRUE(TestCopyFile(sFrom, sTo)) << "cannot copy " << sFrom;
  chmod(sTo.c_str(), 0755);
}

struct Search : public ::testing::Test {
  TestTempFolder Folder;
  std::string sRoot;
  std::string sOut, sErr;
  int ExitCode = -1;

  void SetUp() override {
    ASSERT_TRUE(Folder.Make("probedll-search-"));
    sRoot = Folder.Dir();
    // "/inst" must come before "/inst/bin_x64", since mkdir creates one level only.
    for (const char* s : {"/exe", "/reg", "/host", "/inst", "/inst/bin_x64", "/other"}) {
      ASSERT_EQ(mkdir((sRoot + s).c_str(), 0755), 0);
    }
    // Set in this process's environment, which the child inherits, so values written by SetValue
    // are the ones the tool reads.
    setenv("KOVREN_REGISTRY_DIR", (sRoot + "/reg").c_str(), 1);
    Copy(std::string(ZELVO_BIN_DIR) + "/fdn", sRoot + "/exe/fdn");
  }
  void TearDown() override {
    unsetenv("KOVREN_REGISTRY_DIR");
    EXPECT_TRUE(Folder.Remove()) << sRoot;
  }
  // A variant is taken from its own folder, for example simprobe-variants/nosn, but keeps the
  // standard file name, because that is the name the search looks for.
  void PutLib(const std::string& sDir, const char* sVariant = nullptr) {
    std::string sSrc = std::string(ZELVO_BIN_DIR) +
                       (sVariant != nullptr ? std::string("/simprobe-variants/") + sVariant : std::string()) +
                       "/libZelvo_x64.so";
    Copy(sSrc, sRoot + sDir + "/libZelvo_x64.so");
  }
  void SetValue(SYS_HKEY hRoot, const char* sKey, const std::string& sValue) {
    SYS_HKEY h = SYS_REG_CreateKey(hRoot, sKey);
    ASSERT_NE(h, nullptr);
    // The size counts the terminator, so an empty value is stored as one byte rather than none.
    ASSERT_EQ(SYS_REG_SetValue(h, "InstallPath", SYS_REG_SZ, sValue.c_str(), (uint32_t)sValue.size() + 1), 0);
    SYS_REG_CloseKey(h);
  }
  // Starts from "/" so that the current folder holds no test library. The steps go to the shell as
  // they are, so a caller must quote paths itself. sOut, sErr and ExitCode describe the latest run
  // only.
  void Run(const std::string& sSteps) {
    std::string sCmd = "cd / && '" + sRoot + "/exe/fdn' probedll " + sSteps + " 2>'" + sRoot + "/stderr.txt'";
    sOut.clear();
    ExitCode = TestRunCommand(sCmd, &sOut);
    sErr = TestReadFile(sRoot + "/stderr.txt", "");
  }
};

TEST_F(Search, BesideTheProgramHoldingTheBindingGivesOne) {
  PutLib("/exe");
  // A second library reachable through the registry shows that the one beside the program wins.
  PutLib("/inst");
  SetValue(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo", sRoot + "/inst/");
  Run("load load open sn");
  EXPECT_EQ(sOut, "load 1\nload 0\nopen ok\nsn 123456\n");
  EXPECT_EQ(ExitCode, 0);
}

TEST_F(Search, OnlyBesideTheHostModuleGivesTwo) {
  PutLib("/host");
  // The host module is just another copy of the library under a different name; only its folder
  // matters to the search.
  Copy(std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so", sRoot + "/host/libhost.so");
  Run("host '" + sRoot + "/host/libhost.so' load");
  EXPECT_EQ(sOut, "host " + sRoot + "/host/libhost.so\nload 2\n");
}

TEST_F(Search, InstallPathsOfBothRoots) {
  struct CASE {
    const char* sWhat;
    SYS_HKEY hRoot;
    const char* sKey;
    std::string sValue;
    const char* sLibDir;
    const char* sExpected;
  };
  // The value is used up to its last separator: "/inst/Zelvo_x64.dll" leads to "/inst/", but
  // "/inst" leads to its parent, where no library lies. sValue and sLibDir are both relative to
  // sRoot.
  const CASE aCase[] = {
      {"current user, trailing separator", SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo", "/inst/", "/inst", "load 3\n"},
      {"local machine", SYS_HKEY_LOCAL_MACHINE, "Software\\Kovren\\Zelvo", "/inst/", "/inst", "load 4\n"},
      {"no trailing separator: last component dropped", SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo",
       "/inst/Zelvo_x64.dll", "/inst", "load 3\n"},
      {"sub-folder form", SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo", "/inst/", "/inst/bin_x64", "load 3\n"},
      {"Vorder key when the Zelvo key is missing", SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Vorder", "/inst/",
       "/inst", "load 3\n"},
      {"no trailing separator names the wrong folder", SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo", "/inst",
       "/inst", "load 255\n"},
  };
  for (const CASE& c : aCase) {
    // Clears the registry and both library places, or a leftover from the previous row could
    // satisfy this one. The "*" stands outside the quotes so that the shell expands it.
    std::string sCmd = "rm -rf '" + sRoot + "/reg'/* '" + sRoot + "/inst/libZelvo_x64.so' '" + sRoot +
                       "/inst/bin_x64/libZelvo_x64.so'";
    ASSERT_EQ(system(sCmd.c_str()), 0);
    PutLib(c.sLibDir);
    SetValue(c.hRoot, c.sKey, sRoot + c.sValue);
    Run("load");
    EXPECT_EQ(sOut, c.sExpected) << c.sWhat;
  }
}

// An existing but empty value ends the lookup for that root, even though the other key holds a
// usable path.
TEST_F(Search, EmptyZelvoValueDoesNotFallBackToTheVorderKey) {
  PutLib("/inst");
  SetValue(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo", "");
  SetValue(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Vorder", sRoot + "/inst/");
  Run("load");
  EXPECT_EQ(sOut, "load 255\n");
  /* The local machine is still asked. */
  SetValue(SYS_HKEY_LOCAL_MACHINE, "Software\\Kovren\\Vorder", sRoot + "/inst/");
  Run("load");
  EXPECT_EQ(sOut, "load 4\n");
}

TEST_F(Search, FatalLoadWithoutLibraryShowsThePathAndExitsWithOne) {
  // The empty output below shows that the program ends in the load step and never gets to "sn".
  Run("fatal sn");
  EXPECT_EQ(ExitCode, 1);
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(sErr, "Zelvo Error: Target DLL " + sRoot + "/exe/libZelvo_x64.so not found !\n");
}

TEST_F(Search, FirstCallOfABoundFunctionLoadsFatally) {
  // No load step comes first: the bound call itself triggers the load and fails in the same way as
  // "fatal".
  Run("sn");
  EXPECT_EQ(ExitCode, 1);
  EXPECT_NE(sErr.find("Target DLL " + sRoot + "/exe/libZelvo_x64.so not found !"), std::string::npos) << sErr;
}

TEST_F(Search, MissingFunctionShowsItsMessageOnEveryCall) {
  PutLib("/exe", "nosn");
  // A missing function does not end the program. The caller gets -1 or a null string, and the
  // message is repeated because a failed lookup is reported again on the next call.
  Run("open sn sn date");
  EXPECT_EQ(ExitCode, 0);
  EXPECT_EQ(sOut, "open ok\nsn -1\nsn -1\ndate (null)\n");
  EXPECT_EQ(sErr,
            "Zelvo Error: DLL function VEZOREVI_GetSN(...) not found !\n"
            "Zelvo Error: DLL function VEZOREVI_GetSN(...) not found !\n"
            "Zelvo Error: DLL function VEZOREVI_GetCompileDateTime(...) not found !\n");
}

TEST_F(Search, DeviceDialogAndLookupAnswerTheirMissingValueWithoutTheirFunctions) {
  PutLib("/exe");
  // The lower-case name still finds device 0. A cancelled dialog and a missing function both give
  // -1, so only the error text tells the two cases apart.
  Run("devindex sim-cm4f devsel");
  EXPECT_EQ(sOut, "devindex 0\ndevsel -1\n");  /* no device selected yet: the dialog is cancelled */
  EXPECT_EQ(sErr, "");
  std::remove((sRoot + "/exe/libZelvo_x64.so").c_str());
  PutLib("/exe", "nodevsel");
  Run("devsel devindex SIM-CM4F");
  EXPECT_EQ(ExitCode, 0);
  EXPECT_EQ(sOut, "devsel -1\ndevindex -1\n");
  EXPECT_EQ(sErr,
            "Zelvo Error: DLL function VEZOREVI_DEVICE_SelectDialog(...) not found !\n"
            "Zelvo Error: DLL function ZELVO_DEVICE_GetIndex(...) not found !\n");
}

// A successful open returns null, so a null from a missing function would read as success; the
// binding must return a text instead.
TEST_F(Search, MissingOpenFunctionFailsWithATextNotWithSuccess) {
  PutLib("/exe", "noopen");
  Run("open open");
  EXPECT_EQ(ExitCode, 0);
  EXPECT_EQ(sOut, std::string("open ") + ZELVO_MISSING_OPEN_TEXT + "\nopen " + ZELVO_MISSING_OPEN_TEXT + "\n");
  EXPECT_EQ(sErr,
            "Zelvo Error: DLL function VEZOREVI_OpenEx(...) not found !\n"
            "Zelvo Error: DLL function VEZOREVI_OpenEx(...) not found !\n");
}

}  // namespace

namespace {

TEST_F(Search, ReadInstallPathTable) {
  struct CASE {
    const char* sKey;       /* key written (null = none) */
    const char* sValue;
    int Result;
    const char* sExpected;
  };
  const CASE aCase[] = {
      {nullptr, nullptr, PROBEDLL_ERR_GENERAL, ""},
      {"Software\\Kovren\\Zelvo", "/opt/kovren/", 0, "/opt/kovren/"},
      {"Software\\Kovren\\Vorder", "/opt/vorder/", 0, "/opt/vorder/"},
      {"Software\\Kovren\\Zelvo", "", PROBEDLL_ERR_GENERAL, ""},
  };
  for (const CASE& c : aCase) {
    std::string sCmd = "rm -rf '" + sRoot + "/reg'/*";
    ASSERT_EQ(system(sCmd.c_str()), 0);
    if (c.sKey != nullptr) {
      SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, c.sKey);
      ASSERT_NE(h, nullptr);
      ASSERT_EQ(SYS_REG_SetValue(h, "InstallPath", SYS_REG_SZ, c.sValue, (uint32_t)std::strlen(c.sValue) + 1), 0);
      SYS_REG_CloseKey(h);
    }
    char ac[PROBEDLL_MAX_PATH];
    // The filler proves that a failed read still leaves an empty string in the buffer.
    std::memset(ac, 'x', sizeof(ac));
    EXPECT_EQ(PROBEDLL_ReadInstallPath(SYS_HKEY_CURRENT_USER, ac, sizeof(ac)), c.Result) << (c.sKey ? c.sKey : "none");
    EXPECT_STREQ(ac, c.sExpected);
    // Nothing is written under the local machine, so this root must fail in each row. It reuses
    // the buffer and therefore comes after the text check.
    EXPECT_EQ(PROBEDLL_ReadInstallPath(SYS_HKEY_LOCAL_MACHINE, ac, sizeof(ac)), PROBEDLL_ERR_GENERAL);
  }
  EXPECT_EQ(PROBEDLL_ReadInstallPath(SYS_HKEY_CURRENT_USER, nullptr, 0), PROBEDLL_ERR_GENERAL);
}

}  // namespace

namespace {

/* The files the search opens, in order, as the system sees them. */
TEST_F(Search, CandidatesAreOpenedInSearchOrder) {
  if (system("command -v strace > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  // One root uses the Zelvo key and the other the Vorder key, so a single run covers both. No
  // library is placed anywhere, which forces the search through its whole list.
  SetValue(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo", sRoot + "/inst/");
  SetValue(SYS_HKEY_LOCAL_MACHINE, "Software\\Kovren\\Vorder", sRoot + "/other/");
  std::string sTrace = sRoot + "/openat.txt";
  // Leak detection is switched off because LeakSanitizer does not work under ptrace, which strace
  // uses.
  std::string sCmd = "cd / && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=openat -o '" + sTrace + "' '" +
                     sRoot + "/exe/fdn' probedll load > '" + sRoot + "/out.txt' 2>&1";
  int Status = system(sCmd.c_str());
  std::string sOutput = TestReadFile(sRoot + "/out.txt", "");
  if (sOutput.find("Operation not permitted") != std::string::npos) {
    GTEST_SKIP() << "tracing is not permitted here: " << sOutput;
  }
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << sOutput;
  EXPECT_EQ(sOutput, "load 255\n");
  std::istringstream Lines(TestReadFile(sTrace, ""));
  std::string sOpened;
  for (std::string sLine; std::getline(Lines, sLine);) {
    // The closing quote in the pattern makes sure that the path ends with the library name.
    size_t p = sLine.find("libZelvo_x64.so\"");
    size_t q = sLine.find("openat(AT_FDCWD, \"");
    if (p != std::string::npos && q != std::string::npos) {
      // The opening text up to and including the quote is 18 characters and the library name 15,
      // so this cuts out the bare path.
      sOpened += sLine.substr(q + 18, p + 15 - (q + 18)) + "\n";
    }
  }
  // The first path appears twice because no host module was set: the program's folder is tried for
  // the binding and again for the host. Then each root tries its install folder before the bin_x64
  // folder below it.
  EXPECT_EQ(sOpened, sRoot + "/exe/libZelvo_x64.so\n" + sRoot + "/exe/libZelvo_x64.so\n" + sRoot +
                         "/inst/libZelvo_x64.so\n" + sRoot + "/inst/bin_x64/libZelvo_x64.so\n" + sRoot +
                         "/other/libZelvo_x64.so\n" + sRoot + "/other/bin_x64/libZelvo_x64.so\n");
}

}  // namespace
