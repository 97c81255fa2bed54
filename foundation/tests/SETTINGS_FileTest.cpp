/*
 * Loading and saving: large files, a file held by another program, the
 * read-only, access and write-failure texts, load errors, and that a failed
 * save keeps the old file while the text in memory keeps the change.
 */
#include "SETTINGS_TestSupport.h"

#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Checks how the store's text in memory and the file on disk follow each other when loading or
// saving goes well and when it fails. A set call changes the text first and then saves all of it,
// so after a failed save the file is old, the text is new, and a later successful save carries the
// kept change along. SETTINGS_Init accepts a path without a file, which is why the load and save
// errors appear only at the later call. The failures are real ones, made with held handles, shell
// locks, file modes and a size limit in a child process.
TEST_F(SettingsTest, ALargeFileLoadsWholeAndChangesKeepTheRest) {
  std::string sFile = "[BIG]\r\n";
  for (int i = 0; i < 5000; i++) {
    sFile += "Key" + std::to_string(i) + " = " + std::to_string(i * 7) + "\r\n";
  }
  sFile += "[LAST]\r\nEnd=\"" + std::string(200, 'e') + "\"\r\n";
  // Guards the test itself: the file has to be large for the rest to mean anything.
  ASSERT_GT(sFile.size(), 60000u);
  Open(sFile);
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("BIG", "Key4999", &v), 0);
  EXPECT_EQ(v, 4999 * 7);
  char ac[256];
  EXPECT_EQ(SETTINGS_GetString("LAST", "End", ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), std::string(200, 'e'));
  std::string sLong(40000, 'v');  // a single change larger than a small fixed text
  EXPECT_EQ(SETTINGS_SetString("LAST", "Long", sLong.c_str()), 0);
  std::string sWant = sFile;
  // 8 is the length of "[LAST]\r\n", so the expected line lands directly behind the header, where
  // new keys go.
  sWant.insert(sWant.find("[LAST]\r\n") + 8, "Long=\"" + sLong + "\"\r\n");
  EXPECT_EQ(ReadFile(), sWant);
  EXPECT_TRUE(Messages().empty()) << LastMessage();
}

// Holds the file open without sharing, so the save runs out of tries, then frees it and saves
// again.
TEST_F(SettingsTest, AFileHeldWithoutSharingGivesASharingViolationAndKeepsTheChange) {
  Open("[S]\r\nK = 1\r\n");
  SYS_HANDLE hHeld = SYS_FILE_Open(sPath.c_str(), SYS_FILE_FLAG_READ);  // no sharing
  ASSERT_NE(hHeld, SYS_INVALID_HANDLE);
  int64_t t0 = SYS_GetTicks();
  EXPECT_EQ(SETTINGS_SetInt("S", "K", 2), SETTINGS_ERR_GENERAL);
  // Only a lower bound is checked, as a busy machine may take longer.
  EXPECT_GE(SYS_GetElapsedUs(t0), 50000u);  // 5 more tries, 10 ms apart
  // The whole list is compared: several tries still give a single message.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not open file [" + sPath + "]\nSharing violation!"});
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 1\r\n");  // the old file stays
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("S", "K", &v), 0);
  EXPECT_EQ(v, 2);  // the change stays in memory
  SYS_CloseHandle(hHeld);
  // This sets only J, yet the file also gets K = 2, because a save writes the whole text including
  // the change kept from the failed one.
  EXPECT_EQ(SETTINGS_SetInt("S", "J", 3), 0);
  EXPECT_EQ(ReadFile(), "[S]\r\nJ = 3\r\nK = 2\r\n");
}

// The lock is taken by another process through the flock tool, so the store has to respect locks
// it did not make itself.
TEST_F(SettingsTest, AFileLockedFromTheShellGivesASharingViolation) {
  Open("[S]\r\nK = 1\r\n");
  std::string sCmd = "flock '" + sPath + "' -c 'echo locked; sleep 1'";
  FILE* f = popen(sCmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char ac[32] = "";
  // fgets waits until the shell has printed its line, which it does only once it has the lock. The
  // sleep then keeps the lock longer than the tries of about 50 ms last.
  ASSERT_NE(fgets(ac, sizeof(ac), f), nullptr);  // the shell holds the lock now
  EXPECT_STREQ(ac, "locked\n");
  EXPECT_EQ(SETTINGS_SetInt("S", "K", 2), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(LastMessage(), "Could not open file [" + sPath + "]\nSharing violation!");
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 1\r\n");
  // pclose waits for the shell to end, so the lock is gone before the next save.
  EXPECT_EQ(pclose(f), 0);
  EXPECT_EQ(SETTINGS_Save(), 0);  // released: the kept change reaches the file
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 2\r\n");
}

// A file without write permission is refused with its own text, and the folder listing shows what
// the attempt leaves behind.
TEST_F(SettingsTest, AReadOnlyFileIsReportedAndKept) {
  Open("[S]\r\nK = 1\r\n");
  ASSERT_EQ(chmod(sPath.c_str(), 0444), 0);
  EXPECT_EQ(SETTINGS_SetInt("S", "K", 2), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not save file [" + sPath + "]\nFile has read only attribute!"});
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 1\r\n");
  EXPECT_EQ(TestListFolder(sDir), (std::vector<std::string>{"Test.ini", "Test.ini.lock"}));  // no temporary left
}

// Init succeeds although the path is a folder; the error comes with the first save, and the folder
// must still be there afterwards.
TEST_F(SettingsTest, AFolderInPlaceOfTheFileIsAccessDenied) {
  ASSERT_EQ(mkdir(sPath.c_str(), 0755), 0);
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  EXPECT_EQ(SETTINGS_SetInt("S", "K", 2), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(LastMessage(), "Could not save file [" + sPath + "]\nAccess is denied!");
  EXPECT_TRUE(SYS_IsDir(sPath.c_str()));
}

// Makes the write fail in a forked child, because the size limit holds for the whole process and
// would hit the test runner too.
TEST_F(SettingsTest, AShortWriteIsReportedAndKeepsTheOldFile) {
  Open("[S]\r\nK = 1\r\n");
  // The child may write files of at most 64 bytes: the temporary file's
  // write comes up short, as on a full disk.
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    struct rlimit Limit = {64, 64};
    // The default action of SIGXFSZ ends the process. Ignored, the signal lets the write return an
    // error that the store can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &Limit);
    Msgs().clear();
    // The new text is 121 bytes: 5 for the header, 109 for the Long line and 7 for K. That is well
    // above the limit of 64.
    int r = SETTINGS_SetString("S", "Long", std::string(100, 'x').c_str());
    bool Ok =
        r == SETTINGS_ERR_GENERAL && LastMessage() == "Could not save file [" + sPath + "]\nFailed to write data!";
    // The result travels in the exit code, since a failed expectation in the child would not count
    // in the parent. _exit also skips the exit handlers and the buffered output copied from the
    // parent.
    _exit(Ok ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
  // The exit status has a meaning only if the child ended normally, so WIFEXITED comes first.
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 1\r\n");
  EXPECT_EQ(TestListFolder(sDir), (std::vector<std::string>{"Test.ini", "Test.ini.lock"}));  // no temporary left
}

// Init takes each of these paths without complaint; the explicit SETTINGS_Load then has to name
// the cause, telling a missing file from a missing folder.
TEST_F(SettingsTest, LoadErrorsNameTheFileAndTheCause) {
  static const struct {
    const char* sName;
    std::string sFile;
    const char* sCause;
  } _aCase[] = {
    {"missing file", "/Missing.ini", "File not found!"},
    {"missing folder", "/NoDir/Missing.ini", "Path not found!"},
    {"drive letter", "C:\\Settings.ini", "Invalid drive!"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    // Names with a leading '/' are placed below the test's folder; the drive letter name is used
    // as it stands.
    std::string sFile = c.sFile[0] == '/' ? sDir + c.sFile : c.sFile;
    Msgs().clear();
    ASSERT_EQ(SETTINGS_Init(sFile.c_str(), OnError), 0);  // a missing file is no error here
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(SETTINGS_Load(), SETTINGS_ERR_GENERAL);
    EXPECT_EQ(LastMessage(), "Could not open file [" + sFile + "]\n" + c.sCause);
    SETTINGS_Exit();
  }
}

// Calls Init again without SETTINGS_Exit in between, first on a missing file and then on an
// existing one.
TEST_F(SettingsTest, InitKeepsTheTextWhenTheFileIsMissingAndReplacesItWhenNot) {
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  SETTINGS_AddSection("MEM");
  std::string sOther = sDir + "/Other.ini";
  ASSERT_EQ(SETTINGS_Init(sOther.c_str(), OnError), 0);  // missing: the text stays
  // The set saves to the new path, and the section added under the old path goes with it.
  ASSERT_EQ(SETTINGS_SetInt("MEM", "K", 1), 0);
  EXPECT_EQ(ReadFile(sOther), "[MEM]\r\nK = 1\r\n");
  WriteFile("[FILE]\r\nX = 2\r\n");
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);  // exists: the text is the file's
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("MEM", "K", &v), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetInt("FILE", "X", &v), 0);
  EXPECT_EQ(v, 2);
}

// A shortened name would lead the store to a different file, so Init fails and the store stays
// closed.
TEST_F(SettingsTest, ATooLongFileNameIsRefusedNotCut) {
  std::string sLong = sDir + "/" + std::string(600, 'n') + ".ini";
  EXPECT_EQ(SETTINGS_Init(sLong.c_str(), OnError), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_CheckInit(), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_NE(LastMessage().find("Filename is too long!"), std::string::npos);
}

TEST_F(SettingsTest, ExitClearsTheStoreWithoutSaving) {
  Open("[S]\r\nK = 1\r\n");
  // This changes the text in memory only; no save follows before the exit.
  SETTINGS_AddSection("UNSAVED");
  SETTINGS_Exit();
  EXPECT_EQ(SETTINGS_CheckInit(), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 1\r\n");
  std::string sEmpty = sDir + "/Empty.ini";
  // The file is missing, so Init keeps whatever text there is. Anything that outlived
  // SETTINGS_Exit would be written by the save below.
  ASSERT_EQ(SETTINGS_Init(sEmpty.c_str(), OnError), 0);
  ASSERT_EQ(SETTINGS_Save(), 0);
  EXPECT_EQ(ReadFile(sEmpty), "");  // nothing of the old text is left
}

// Four threads set their own keys in one shared section. Every save writes the whole text, so a
// thread working on an outdated text would drop another's key.
TEST_F(SettingsTest, ThreadsChangingKeysAtOnceLoseNothing) {
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  std::vector<std::thread> Threads;
  for (int t = 0; t < 4; t++) {
    // t is captured by value, as the loop goes on changing it while the threads run.
    Threads.emplace_back([t] {
      std::string sKey = "T" + std::to_string(t);
      for (int i = 0; i < 25; i++) {
        SETTINGS_SetInt("RACE", sKey.c_str(), i);
        int32_t v = -1;
        SETTINGS_GetInt("RACE", sKey.c_str(), &v);
      }
    });
  }
  for (std::thread& t : Threads) {
    t.join();
  }
  EXPECT_TRUE(Messages().empty()) << LastMessage();
  SETTINGS_Exit();
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  for (int t = 0; t < 4; t++) {
    int32_t v = -1;
    EXPECT_EQ(SETTINGS_GetInt("RACE", ("T" + std::to_string(t)).c_str(), &v), 0);
    // Each thread counts i from 0 to 24, so 24 is the last value set.
    EXPECT_EQ(v, 24);
  }
}

TEST_F(SettingsTest, AChangeBeyondTheLargestTextIsRefusedWhole) {
  Open("[S]\r\nName=\"old\"\r\nK = 1\r\n");
  // The value alone is as long as the largest text, so with its key and the other lines it cannot
  // fit.
  std::string sHuge(SETTINGS_MAX_TEXT, 'h');
  EXPECT_EQ(SETTINGS_SetString("S", "Name", sHuge.c_str()), SETTINGS_ERR_GENERAL);
  EXPECT_NE(LastMessage().find("Could not save file [" + sPath + "]"), std::string::npos) << LastMessage();
  char ac[16];
  EXPECT_EQ(SETTINGS_GetString("S", "Name", ac, sizeof(ac)), 0);  // the old line is still there
  EXPECT_STREQ(ac, "old");
  // A small change still goes through, and the file then shows the old Name line: the refused
  // change left nothing in the text.
  EXPECT_EQ(SETTINGS_SetInt("S", "K", 2), 0);
  EXPECT_EQ(ReadFile(), "[S]\r\nK = 2\r\nName=\"old\"\r\n");
}

// The counterpart for saving: Init accepts the path, and the set call gives exactly one message
// with the cause.
TEST_F(SettingsTest, SaveErrorsNameTheFileAndTheCause) {
  // Makes Test.ini a plain file, so that "/Test.ini/Sub.ini" has a file where its folder should
  // be.
  WriteFile("not a folder");
  static const struct {
    const char* sName;
    std::string sFile;
    const char* sCause;
  } _aCase[] = {
    {"a file in place of a folder", "/Test.ini/Sub.ini", "Path not found!"},
    {"drive letter", "C:\\Settings.ini", "Invalid drive!"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    std::string sFile = c.sFile[0] == '/' ? sDir + c.sFile : c.sFile;
    Msgs().clear();
    ASSERT_EQ(SETTINGS_Init(sFile.c_str(), OnError), 0);
    EXPECT_EQ(SETTINGS_SetInt("S", "K", 1), SETTINGS_ERR_GENERAL);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Could not save file [" + sFile + "]\n" + c.sCause});
    SETTINGS_Exit();
  }
  EXPECT_EQ(ReadFile(), "not a folder");
}
