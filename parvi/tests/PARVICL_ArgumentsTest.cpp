/* What the command-line edition runs and prints: the implied "-exit" and
 * the help of a start without arguments, the log lines with and without
 * colour sequences, and one whole run in this process that must end by
 * itself although its settings cannot be opened. */
#include <stdlib.h>

#include <string>
#include <vector>

#include "APP.h"
#include "PARVICL.h"
#include "PARVICL_Internal.h"
#include "TESTSUPPORT.h"

TEST(ParviArguments, ExitIsAddedUnlessGiven) {
  static const struct {
    std::vector<std::string> aIn;   /* argv[1..] */
    std::vector<std::string> aOut;  /* argv[1..] run */
  } _aCase[] = {
      {{}, {"-help", "-exit"}},
      {{"-open", "a.hex"}, {"-open", "a.hex", "-exit"}},
      {{"-open", "a.hex", "-exit"}, {"-open", "a.hex", "-exit"}},
      {{"-EXIT", "-open", "a.hex"}, {"-EXIT", "-open", "a.hex"}},
      {{"-exitnow"}, {"-exitnow"}},   /* the parser reads it as "-exit" too */
      {{"-help"}, {"-help", "-exit"}},
      {{"x.parvi"}, {"x.parvi", "-exit"}},
      {{"-open", "exit"}, {"-open", "exit", "-exit"}},
  };
  for (const auto& c : _aCase) {
    std::vector<std::string> v = {"Parvi"};
    v.insert(v.end(), c.aIn.begin(), c.aIn.end());
    std::vector<char*> argv;
    for (std::string& s : v) {
      argv.push_back(&s[0]);
    }
    std::vector<std::string> aExpected = {"Parvi"};
    aExpected.insert(aExpected.end(), c.aOut.begin(), c.aOut.end());
    EXPECT_EQ(PARVICL_GetArguments((int)argv.size(), argv.data()), aExpected);
  }
  EXPECT_EQ(PARVICL_GetArguments(0, nullptr), (std::vector<std::string>{"Parvi", "-help", "-exit"}));
}

TEST(ParviLines, ColourSequencesOnlyForATerminal) {
  static const struct {
    const char* sIn;
    const char* sPlain;
  } _aCase[] = {
      {"Connecting ...\n", "Connecting ...\n"},
      {"\x1B[1;31mERROR: Failed\x1B[0m\n", "ERROR: Failed\n"},
      {" - \x1B[2;33mWARNING: Slow\x1B[0m\n", " - WARNING: Slow\n"},
      {"Box: a\r\nb\r\n", "Box: a\nb\n"},
      {"cut \x1B[1;3", "cut "},
      {"lone \x1B escape\n", "lone \x1B escape\n"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sIn);
    std::string sIn = c.sIn;
    EXPECT_EQ(PARVICL_FormatLine(sIn.data(), (uint32_t)sIn.size(), false), c.sPlain);
    /* on a terminal only the line ends change */
    std::string sTerminal = sIn;
    for (size_t At; (At = sTerminal.find("\r\n")) != std::string::npos;) {
      sTerminal.erase(At, 1);
    }
    EXPECT_EQ(PARVICL_FormatLine(sIn.data(), (uint32_t)sIn.size(), true), sTerminal);
  }
}

/* Job 0 ends early (the settings cannot be opened) in a hidden run: the run
 * still ends, with the error code. */
TEST(ParviInProcess, AHiddenExitRunWithoutSettingsEndsWithOne) {
  TestTempFolder Tmp("parvi_inproc_");
  TestWriteFile(Tmp.Path("notadir"), "x");
  setenv("XDG_CONFIG_HOME", Tmp.Path("notadir").c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", Tmp.Path("registry").c_str(), 1);
  unsetenv("SIMPROBE_CONFIG");
  std::string s0 = "Parvi", s1 = "-hide", s2 = "-exit";
  char* argv[] = {&s0[0], &s1[0], &s2[0], nullptr};
  testing::internal::CaptureStdout();
  int r = PARVICL_Run(3, argv);
  std::string sOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, 1) << sOut;
  EXPECT_NE(sOut.find("Failed to initialize Parvi"), std::string::npos) << sOut;
  EXPECT_EQ(APP_GetMainWindow(), nullptr) << "the stand-in is gone";
}
