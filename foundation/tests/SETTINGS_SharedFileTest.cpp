/*
 * A settings file shared with other processes and programs: a file that
 * could not be loaded is never overwritten, a file held for a moment is
 * loaded after all, and two processes changing one file keep every key.
 */
#include "SETTINGS_TestSupport.h"

#include <stdio.h>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/* Another program holding an exclusive flock on the file until its input
 * is closed (or it is stopped). */
struct FileHolder {
  TestPeer Peer;
  explicit FileHolder(const std::string& sPath) {
    EXPECT_TRUE(Peer.Start({"flock", sPath, "-c", "echo locked; read x; exit 0"}));
    EXPECT_EQ(Peer.ReadLine(), "locked");
  }
  void Release() {
    Peer.CloseInput();
    EXPECT_EQ(Peer.Stop(5000), 0);
  }
};

/* A large settings file: many keys the user would lose. */
std::string BigFile() {
  std::string s = "[Paths]\r\n";
  for (int i = 0; i < 2000; i++) {
    s += "Recent" + std::to_string(i) + "=\"/home/user/projects/p" + std::to_string(i) + ".parvi\"\r\n";
  }
  return s;
}

}  // namespace

/* Another program holds the file exclusively for a moment, as a saving
 * program does: the load waits for it instead of failing. */
TEST_F(SettingsTest, AFileHeldForAMomentIsLoadedAfterAll) {
  const std::string sFile = BigFile();
  WriteFile(sFile);
  FileHolder Holder(sPath);
  std::thread Release([&] {
    SYS_Sleep(300);
    Holder.Release();
  });
  int r = SETTINGS_Init(sPath.c_str(), OnError);
  Release.join();
  ASSERT_EQ(r, 0) << LastMessage();
  ASSERT_EQ(SETTINGS_SetInt("New", "key", 1), 0) << LastMessage();
  EXPECT_TRUE(ReadFile() == sFile + "[New]\r\nkey = 1\r\n") << "the file lost keys";
  EXPECT_TRUE(Messages().empty()) << LastMessage();
}

/* A file that could not be loaded is never overwritten: every save is
 * refused, the refusal told once with the file's name, until a load
 * succeeds. */
TEST_F(SettingsTest, AFileThatCouldNotBeLoadedIsNeverOverwritten) {
  const std::string sRefused = "Could not save file [" + sPath + "]\nThe file could not be loaded, so it is kept unchanged!";
  // Held past the load's retries (a second): the load fails with its own text.
  const std::string sFile = BigFile();
  WriteFile(sFile);
  FileHolder Holder(sPath);
  EXPECT_EQ(SETTINGS_Init(sPath.c_str(), OnError), -1);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Could not open file [" + sPath + "]\nSharing violation!"});
  EXPECT_EQ(SETTINGS_SetInt("New", "key", 1), -1);  // its reload fails too, quietly
  EXPECT_EQ(SETTINGS_Save(), -1);
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(LastMessage(), sRefused);
  EXPECT_TRUE(ReadFile() == sFile) << "the file was written";
  Holder.Release();
  // Released: the next change loads the file and goes on top of it.
  ASSERT_EQ(SETTINGS_SetInt("New", "key", 2), 0) << LastMessage();
  EXPECT_TRUE(ReadFile() == sFile + "[New]\r\nkey = 2\r\n") << "the file lost keys";
  SETTINGS_Exit();

  // Larger than the store holds: the same, without any race.
  Msgs().clear();
  std::string sHuge = sDir + "/Huge.ini";
  WriteFile("[Big]\r\nkept = 1\r\n", sHuge);
  ASSERT_EQ(truncate(sHuge.c_str(), (off_t)SETTINGS_MAX_TEXT + 1), 0);  // sparse: no time spent
  EXPECT_EQ(SETTINGS_Init(sHuge.c_str(), OnError), -1);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(SETTINGS_SetInt("New", "key", i), -1);
  }
  std::vector<std::string> Want = {"Could not open file [" + sHuge + "]\nFile is larger than 67108864 bytes!",
                                   "Could not save file [" + sHuge + "]\nThe file could not be loaded, so it is kept unchanged!"};
  EXPECT_EQ(Messages(), Want);
  struct stat St;
  ASSERT_EQ(stat(sHuge.c_str(), &St), 0);
  EXPECT_EQ((uint64_t)St.st_size, (uint64_t)SETTINGS_MAX_TEXT + 1);
  char acHead[18] = "";
  FILE* pHuge = fopen(sHuge.c_str(), "rb");
  ASSERT_NE(pHuge, nullptr);
  EXPECT_EQ(fread(acHead, 1, 17, pHuge), 17u);
  fclose(pHuge);
  EXPECT_STREQ(acHead, "[Big]\r\nkept = 1\r\n");
  // An explicit load that succeeds lifts the refusal.
  ASSERT_EQ(truncate(sHuge.c_str(), 17), 0);
  EXPECT_EQ(SETTINGS_Load(), 0);
  EXPECT_EQ(SETTINGS_SetInt("New", "key", 7), 0) << LastMessage();
  EXPECT_EQ(ReadFile(sHuge), "[Big]\r\nkept = 1\r\n[New]\r\nkey = 7\r\n");
}

/* Two processes set 100 different keys each in one file at the same time:
 * the file ends with all 200, and no temporary file is left. */
TEST_F(SettingsTest, TwoProcessesSettingKeysOfOneFileKeepThemAll) {
  WriteFile("[Shared]\r\nold = 1\r\n");
  std::vector<pid_t> Pids = TestForkChildren(2, [this](int w) {
    int Failed = SETTINGS_Init(sPath.c_str(), OnError) != 0;
    for (int i = 0; i < 100; i++) {
      std::string sKey = "P" + std::to_string(w) + "K" + std::to_string(i);
      Failed += SETTINGS_SetInt("Shared", sKey.c_str(), i) != 0;
    }
    return Failed > 0;
  });
  for (pid_t Pid : Pids) {
    int Status = 0;
    ASSERT_EQ(waitpid(Pid, &Status, 0), Pid);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "a process had a failed change";
  }
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  int NumFound = 0;
  for (int w = 0; w < 2; w++) {
    for (int i = 0; i < 100; i++) {
      int32_t v = -1;
      std::string sKey = "P" + std::to_string(w) + "K" + std::to_string(i);
      NumFound += SETTINGS_GetInt("Shared", sKey.c_str(), &v) == 0 && v == i;
    }
  }
  EXPECT_EQ(NumFound, 200);
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("Shared", "old", &v), 0);
  EXPECT_EQ(TestListFolder(sDir), (std::vector<std::string>{"Test.ini", "Test.ini.lock"}));
}
