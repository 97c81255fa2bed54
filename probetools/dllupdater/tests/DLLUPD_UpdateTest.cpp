/* Replacing the tools' copies: backups kept once, modes kept, the GDB
 * server set, missing sources, failures that leave every tool intact, and
 * the registration of the updater's folder. */
#include <sys/stat.h>

#include "DLLUPD_TestSupport.h"

using namespace dllupd_test;

namespace {

// Drives the updater against files and registry values the tests create themselves, then reads the
// outcome back. The first group lists tools through AddTool, runs DLLUPD_UpdateSelected on the
// inherited Job and compares the report text, the target files, their backups and
// ZelvoDevices.ref. The second group stores a version and a path, calls
// DLLUPD_RegisterProbeSoftware and checks whether that pair was replaced. File names are appended
// to sUpd directly, while sRoot and sTool need a slash in between.
class Update : public Root {
 protected:
  std::string sTool;

  void SetUp() override {
    Root::SetUp();
    // A fatal assertion only leaves the function it stands in, so a failed base set-up has to be
    // noticed here before files are written.
    if (HasFatalFailure()) return;
    // Only the 64-bit library and the two servers are made here. A test with a 32-bit variant must
    // write VezorEVI.dll itself, and the missing-source test relies on its absence.
    MakeLib(sUpd + "libZelvo_x64.so", "9.64");
    WriteAll(sUpd + "ZelvoGDBServer", "new gdb server");
    WriteAll(sUpd + "ZelvoGDBServerCL", "new console gdb server");
    sTool = sRoot + "/tool";
  }

  /* A listed installation with the given variants in sTool. */
  DLLUPD_INSTALL* AddTool(const char* sName, uint32_t Kind, const char* s32, const char* s64, const std::string& sDir) {
    // Zeroed, so a variant whose name is null keeps aReplace at 0 and is not updated.
    DLLUPD_INSTALL r{};
    snprintf(r.acName, sizeof(r.acName), "%s", sName);
    snprintf(r.acInstallDir, sizeof(r.acInstallDir), "%s", sDir.c_str());
    r.Kind = Kind;
    // Index 0 is the 32-bit variant and index 1 the 64-bit one: passing nullptr and
    // "Zelvo_x64.dll" fills only the entries at index 1.
    const char* a[2] = {s32, s64};
    for (int v = 0; v < 2; ++v) {
      if (a[v] == nullptr) continue;
      r.aReplace[v] = 1;
      snprintf(r.aacDllDir[v], sizeof(r.aacDllDir[v]), "%s", sDir.c_str());
      snprintf(r.aacTargetName[v], sizeof(r.aacTargetName[v]), "%s", a[v]);
    }
    EXPECT_EQ(DLLUPD_AddInstallation(&Job, &r), 0);
    // Walks to the tail because a new record is appended there. Callers get the list's own record,
    // since r ends with this call, and can read Failed from it after a run.
    DLLUPD_INSTALL* p = Job.pFirst;
    while (p->pNext != nullptr) p = p->pNext;
    return p;
  }
  std::string Report() {
    char ac[4096];
    // A false return becomes the empty string, so a test that expects "" expects that there was
    // nothing to report.
    return DLLUPD_BuildUpdateReport(&Job, ac, sizeof(ac)) ? std::string(ac) : std::string();
  }
};

TEST_F(Update, MissingSourceStopsAtOnceAndChangesNothing) {
  WriteAll(sTool + "/VezorEVI.dll", "old 32");
  AddTool("Tool32", 8, "VezorEVI.dll", nullptr, sTool);
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "A mandatory file is missing:\n- " + sUpd +
                      "VezorEVI.dll\n\nPlease reinstall the Zelvo Software Pack and try again.");
  EXPECT_EQ(ReadAll(sTool + "/VezorEVI.dll"), "old 32");
  // Neither a backup nor the reference file may exist: the sources are checked before anything in
  // the tool's folder is touched.
  EXPECT_FALSE(Exists(sTool + "/VezorEVI_org.dll"));
  EXPECT_FALSE(Exists(sTool + "/ZelvoDevices.ref"));
}

TEST_F(Update, FirstAndSecondUpdateKeepTheFirstCopy) {
  WriteAll(sTool + "/Zelvo_x64.dll", "tool's first copy");
  // The update has to get past the missing write permission and give the new file the same mode,
  // which the 0444 check below confirms.
  chmod((sTool + "/Zelvo_x64.dll").c_str(), 0444);  /* read-only */
  AddTool("Tool64", 8, nullptr, "Zelvo_x64.dll", sTool);
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "");
  std::string sNew = ReadAll(sUpd + "libZelvo_x64.so");
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_x64.dll"), sNew);
  EXPECT_EQ(ModeOf(sTool + "/Zelvo_x64.dll"), 0444);
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_x64_org.dll"), "tool's first copy");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoDevices.ref"), sUpd);
  /* The second run replaces the library again and leaves the backup alone. */
  WriteAll(sUpd + "libZelvo_x64.so", "a later library");
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_x64.dll"), "a later library");
  // Had the second run made a new backup, this file would hold the library of the first run and
  // the tool's own copy would be lost.
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_x64_org.dll"), "tool's first copy");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoDevices.ref"), sUpd);
}

TEST_F(Update, TargetNameZelvoDll) {
  WriteAll(sUpd + "VezorEVI.dll", "new 32");
  WriteAll(sTool + "/Zelvo.dll", "old rx");
  // The target name differs from the source name: VezorEVI.dll is installed as Zelvo.dll, and the
  // backup takes its name from the target, Zelvo_org.dll.
  AddTool("IAR RX", 1, "Zelvo.dll", nullptr, sTool);
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(ReadAll(sTool + "/Zelvo.dll"), "new 32");
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_org.dll"), "old rx");
}

TEST_F(Update, GdbServerSetOfKinetis) {
  WriteAll(sUpd + "VezorEVI.dll", "new 32");
  WriteAll(sTool + "/VezorEVI.dll", "old 32");
  WriteAll(sTool + "/ZelvoGDBServer.exe", "old gdb");
  WriteAll(sTool + "/ZelvoGDBServerCL.exe", "old gdb cl");
  // This kind brings the two GDB servers into the update. Their sources have no extension, the
  // targets end in .exe, and their backups end in _Backup instead of _org.
  AddTool("Kinetis Design Studio", DLLUPD_KIND_KDS, "VezorEVI.dll", nullptr, sTool);
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoGDBServer.exe"), "new gdb server");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoGDBServerCL.exe"), "new console gdb server");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoGDBServer_Backup.exe"), "old gdb");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoGDBServerCL_Backup.exe"), "old gdb cl");
  EXPECT_TRUE(SYS_IsDir((sTool + "/GDBServer").c_str()));
  /* A second run keeps the backups. */
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(ReadAll(sTool + "/ZelvoGDBServer_Backup.exe"), "old gdb");
  EXPECT_EQ(ReadAll(sTool + "/ZelvoGDBServerCL_Backup.exe"), "old gdb cl");
}

TEST_F(Update, GdbServerSetMissingConsoleServer) {
  WriteAll(sUpd + "VezorEVI.dll", "new 32");
  // SetUp made this file, so removing it leaves the console server as the one missing source.
  unlink((sUpd + "ZelvoGDBServerCL").c_str());
  WriteAll(sTool + "/VezorEVI.dll", "old 32");
  AddTool("Kinetis Design Studio", DLLUPD_KIND_KDS, "VezorEVI.dll", nullptr, sTool);
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "A mandatory file is missing:\n- " + sUpd +
                      "ZelvoGDBServerCL\n\nPlease reinstall the Zelvo Software Pack and try again.");
}

TEST_F(Update, FailedToolIsListedAndOthersGoOn) {
  // Tool A is listed first on purpose: its failure comes before Tool B's turn and must not end the
  // run.
  std::string sA = sRoot + "/a", sB = sRoot + "/b";
  SYS_DIR_Create((sA + "/Zelvo_x64.dll/").c_str());  /* a folder where the library must go */
  WriteAll(sB + "/Zelvo_x64.dll", "old b");
  DLLUPD_INSTALL* pA = AddTool("Tool A", 8, nullptr, "Zelvo_x64.dll", sA);
  AddTool("Tool B", 8, nullptr, "Zelvo_x64.dll", sB);
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "Failed to update Zelvo dependencies of the following applications:\n- Tool A\n"
                      "\nPlease close all processes using Zelvo.\nUpdates can be done at any point using the Zelvo Updater.");
  EXPECT_TRUE(pA->Failed);
  EXPECT_EQ(ReadAll(sB + "/Zelvo_x64.dll"), ReadAll(sUpd + "libZelvo_x64.so"));
  /* Retry after the folder is gone. */
  rmdir((sA + "/Zelvo_x64.dll").c_str());
  // The same records are used again, so the empty report also shows that a successful run clears
  // the earlier Failed mark. The rmdir above needs an empty folder, so the failed run may not
  // leave anything in it.
  DLLUPD_UpdateSelected(&Job);
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(ReadAll(sA + "/Zelvo_x64.dll"), ReadAll(sUpd + "libZelvo_x64.so"));
}

TEST_F(Update, HalfDoneCopyLeavesTheOldLibrary) {
  const std::string sOld = std::string(100000, 'o');
  WriteAll(sTool + "/Zelvo_x64.dll", sOld);
  DLLUPD_INSTALL* p = AddTool("Tool64", 8, nullptr, "Zelvo_x64.dll", sTool);
  // Makes the copy break off partway. The -1 after the run lifts the limit again.
  DLLUPD_TEST_FailWritesAfter(1000);
  DLLUPD_UpdateSelected(&Job);
  DLLUPD_TEST_FailWritesAfter(-1);
  EXPECT_TRUE(p->Failed);
  EXPECT_EQ(ReadAll(sTool + "/Zelvo_x64.dll"), sOld);
  EXPECT_FALSE(Exists(sTool + "/Zelvo_x64_org.dll"));  /* the backup made by this run went back */
  std::string sNames;
  // A lambda without captures converts to a plain function pointer, so the string travels through
  // the void* argument, which hides the outer p.
  SYS_DIR_EnumFiles(sTool.c_str(), &sNames, [](const SYS_DIR_ENTRY* e, void* p) {
    *(std::string*)p += std::string(e->sName) + " ";
  });
  // The exact list shows any stray file. It depends on the enumeration order, and it includes
  // ZelvoDevices.ref although this tool failed.
  EXPECT_EQ(sNames, "ZelvoDevices.ref Zelvo_x64.dll ") << "a temporary file was left behind";
}

TEST_F(Update, ReportLeavesOutNamesThatDoNotFit) {
  // Each name is formatted as 3 digits, a space and 200 letters, 204 characters; 40 of them make
  // 8160, about twice the 4096 bytes Report offers.
  for (int i = 0; i < 40; ++i) {
    DLLUPD_INSTALL r{};
    snprintf(r.acName, sizeof(r.acName), "%03d %s", i, std::string(200, 'n').c_str());
    snprintf(r.acInstallDir, sizeof(r.acInstallDir), "/x/%d", i);
    ASSERT_EQ(DLLUPD_AddInstallation(&Job, &r), 0);
  }
  // The marks are set by hand, as only the report is tested and no update runs.
  for (DLLUPD_INSTALL* p = Job.pFirst; p != nullptr; p = p->pNext) p->Failed = 1;
  std::string s = Report();
  EXPECT_LT(s.size(), 4096u);
  // The first name is kept and the last dropped, yet the closing advice is still there, so names
  // may not use up the room it needs.
  EXPECT_NE(s.find("- 000 "), std::string::npos);
  EXPECT_EQ(s.find("- 039 "), std::string::npos);
  EXPECT_NE(s.find("\nPlease close all processes using Zelvo.\n"), std::string::npos);
}

/* Registration of the updater's folder. */
class Register : public Root {
 protected:
  const char* sKey = "Software\\Kovren\\Zelvo";
  uint32_t Version(SYS_HKEY hRoot) {
    SYS_HKEY h = SYS_REG_OpenKey(hRoot, sKey, 0);
    // v stays 0 when the key or the value is missing, so 0 means that no version is stored.
    uint32_t v = 0, Type = 0, Size = sizeof(v);
    if (h != nullptr) SYS_REG_QueryValue(h, "CurrentVersion", &Type, &v, &Size);
    SYS_REG_CloseKey(h);
    return v;
  }
  std::string Path(SYS_HKEY hRoot) {
    SYS_HKEY h = SYS_REG_OpenKey(hRoot, sKey, 0);
    char ac[300] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even if the value fills
    // all of Size.
    uint32_t Type = 0, Size = sizeof(ac) - 1;
    if (h != nullptr) SYS_REG_QueryValue(h, "InstallPath", &Type, ac, &Size);
    SYS_REG_CloseKey(h);
    return ac;
  }
  std::string Real() {
    char ac[4096];
    // The registered path is expected in resolved form, without symbolic links or a trailing
    // slash, unlike sUpd itself.
    return realpath(sUpd.c_str(), ac) != nullptr ? ac : "";
  }
};

TEST_F(Register, OlderOrEmptyIsReplacedNewerStays) {
  // A Stored of 0 or a null sPath means the value is not written. 97000 is newer than 96400 and
  // stays only when a path goes with it; with an empty path it is replaced.
  struct { uint32_t Stored; const char* sPath; bool Replaced; } aCase[] = {
    {96300, "/old/place", true}, {0, nullptr, true}, {97000, "", true}, {97000, "/newer/place", false},
  };
  for (const auto& c : aCase) {
    SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, sKey);
    // The cases share one key, so values left by the previous case must go first.
    SYS_REG_DeleteValue(h, "CurrentVersion");
    SYS_REG_DeleteValue(h, "InstallPath");
    SYS_REG_CloseKey(h);
    if (c.Stored != 0) SetDword(SYS_HKEY_CURRENT_USER, sKey, "CurrentVersion", c.Stored);
    if (c.sPath != nullptr) SetText(SYS_HKEY_CURRENT_USER, sKey, "InstallPath", c.sPath);
    DLLUPD_RegisterProbeSoftware();
    // 96400 is 9.64 in decimal coding: 9 * 10000 + 64 * 100.
    EXPECT_EQ(Version(SYS_HKEY_CURRENT_USER), c.Replaced ? 96400u : c.Stored) << c.Stored;
    // The null sPath occurs only in a replaced case, so std::string is never built from null.
    EXPECT_EQ(Path(SYS_HKEY_CURRENT_USER), c.Replaced ? Real() : std::string(c.sPath)) << c.Stored;
  }
}

TEST_F(Register, FolderOthersMayWriteRegistersNothing) {
  for (const char* sMode : {"self", "parent"}) {
    // Each pass opens one folder to everybody and sets the other to 0755, so either one alone must
    // stop the registration. The sticky bit in 01777 makes no difference.
    chmod(std::string(sMode) == "self" ? sUpd.c_str() : sRoot.c_str(), 01777);
    chmod(std::string(sMode) == "self" ? sRoot.c_str() : sUpd.c_str(), 0755);
    // 96000 is older than 96400 and would normally be replaced, so only the folder modes can
    // explain why it stays.
    SetDword(SYS_HKEY_CURRENT_USER, sKey, "CurrentVersion", 96000);
    SetText(SYS_HKEY_CURRENT_USER, sKey, "InstallPath", "/old/place");
    DLLUPD_RegisterProbeSoftware();
    EXPECT_EQ(Version(SYS_HKEY_CURRENT_USER), 96000u) << sMode;
    EXPECT_EQ(Path(SYS_HKEY_CURRENT_USER), "/old/place") << sMode;
    EXPECT_EQ(Version(SYS_HKEY_LOCAL_MACHINE), 0u) << sMode;
  }
  // The last pass left sRoot writable for everybody.
  chmod(sRoot.c_str(), 0755);
}

TEST_F(Register, MachineStoreOnlyAsRoot) {
  DLLUPD_RegisterProbeSoftware();
  EXPECT_EQ(Version(SYS_HKEY_CURRENT_USER), 96400u);
  if (geteuid() != 0) {
    EXPECT_EQ(Version(SYS_HKEY_LOCAL_MACHINE), 0u);
    // GTEST_SKIP returns from the test, so the checks below run only as root.
    GTEST_SKIP() << "not root: the machine-wide store stays unwritten, as checked";
  }
  EXPECT_EQ(Version(SYS_HKEY_LOCAL_MACHINE), 96400u);
  EXPECT_EQ(Path(SYS_HKEY_LOCAL_MACHINE), Real());
}

}  // namespace
