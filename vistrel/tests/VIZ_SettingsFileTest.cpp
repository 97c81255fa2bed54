/*
 * The settings file: its size limit, the key and section rules, stores that
 * keep one line, the refused store that leaves the file byte for byte, the
 * typed keys, and a file another process held while Vistrel started.
 */
#include "SETUP.h"
#include "VIZ_SETTINGSFILE.h"
#include "VIZ_TestSupport.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

class VizSettings : public VizTest {
public:
  // Closes the settings file before the base class tears down, so that no open state reaches the
  // next test.
  void TearDown() override {
    VIZ_SETTINGSFILE_Close();
    VizTest::TearDown();
  }
  void WriteSettings(const std::string& s) {
    // The result is not checked, because the folder already exists when a test writes its settings
    // a second time.
    mkdir((P("config") + "/Kovren").c_str(), 0700);
    TestWriteFile(SettingsPath(), s);
  }
  std::string Settings() const { return TestReadFile(SettingsPath(), ""); }
};

// A file of exactly 30000 bytes loads; one byte more is refused with a box, and later stores are
// refused too.
TEST_F(VizSettings, SizeLimitOnLoad) {
  const std::string sHead = "[PATH]\r\nELFFiles=\"";
  const std::string sTail = "\"\r\n";
  for (size_t Size : {30000u, 30001u}) {
    SCOPED_TRACE(Size);
    Gui.Clear();
    // The padding makes the total exact: the head has 18 bytes and the tail 3, so 30000 takes
    // 29979 x's.
    WriteSettings(sHead + std::string(Size - sHead.size() - sTail.size(), 'x') + sTail);
    int r = VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME);
    if (Size == 30000) {
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(Gui.Boxes().empty());
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"Could not open file [" + SettingsPath() +
                                                         "]\nFile too large - maximum file size (30000 bytes) exceeded!"});
      EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "DataFiles", "/a/"), -1);  /* never overwritten */
      EXPECT_EQ(Settings().size(), 30001u);
    }
  }
}

// The rows show that a section matches whatever its case, that DataFiles2 and DataFiles[1] do not
// answer for DataFiles, that a blank before the equals sign is accepted, and that a value without
// quotes counts as not found.
TEST_F(VizSettings, KeyAndSectionRows) {
  struct Row {
    std::string File;
    std::string Section, Key;
    int Result;
    std::string Value;
  } aRows[] = {
      {"[path]\r\nDataFiles=\"/d/\"\r\n", "PATH", "DataFiles", 0, "/d/"},
      {"[PATH]\r\nDataFiles2=\"/two/\"\r\n", "PATH", "DataFiles", -1, ""},
      {"[PATH]\r\nDataFiles =\"/blank/\"\r\n", "PATH", "DataFiles", 0, "/blank/"},
      {"[PATH]\r\nDataFiles[1]=\"/b/\"\r\nDataFiles=\"/eq/\"\r\n", "PATH", "DataFiles", 0, "/eq/"},
      {"[PATH]\r\nDataFiles=/noquote/\r\n", "PATH", "DataFiles", -1, ""},
  };
  for (const Row& r : aRows) {
    SCOPED_TRACE(r.File);
    // Closed for each row, so that the next open reads the file just written and not the previous
    // row's text.
    VIZ_SETTINGSFILE_Close();
    WriteSettings(r.File);
    ASSERT_EQ(VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME), 0);
    // The buffer starts with junk because a failed lookup must also empty it: those rows expect -1
    // and "".
    char ac[64] = "junk";
    EXPECT_EQ(VIZ_SETTINGSFILE_GetString(r.Section.c_str(), r.Key.c_str(), ac, sizeof(ac)), r.Result);
    EXPECT_EQ(std::string(ac), r.Value);
  }
}

// Numbers are held to 1 to 9, so 0 gives 1 and 12 gives 9. A missing key, a word or a negative
// number gives the default 3; -4 is not raised to 1.
TEST_F(VizSettings, LogLevelRows) {
  struct Row {
    std::string Line;
    int Level;
  } aRows[] = {{"LogLevel = 0", 1}, {"LogLevel = 12", 9}, {"LogLevel = 5", 5}, {"", 3}, {"LogLevel = x", 3},
               {"LogLevel = -4", 3}};
  for (const Row& r : aRows) {
    SCOPED_TRACE(r.Line);
    VIZ_SETTINGSFILE_Close();
    WriteSettings("[LOG]\r\n" + r.Line + "\r\n");
    ASSERT_EQ(VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME), 0);
    EXPECT_EQ(SETUP_GetLogLevel(), r.Level);
  }
}

TEST_F(VizSettings, StoringKeepsOneLineOnTopAndFoldersOnly) {
  ASSERT_EQ(VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME), 0);  /* no file yet */
  EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "ELFFiles", "/one/"), 0);
  // Only the folder is kept: "/a/b/c.csv" is stored as "/a/b/".
  EXPECT_EQ(SETUP_SetDataFilesPath("/a/b/c.csv"), 0);
  EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "ELFFiles", "/two/"), 0);
  // The second ELFFiles store replaces the first value instead of adding a line, and the key
  // stands above DataFiles although that was stored in between.
  EXPECT_EQ(Settings(), "[PATH]\r\nELFFiles=\"/two/\"\r\nDataFiles=\"/a/b/\"\r\n");
  char ac[64];
  SETUP_GetDataFilesPath(ac, sizeof(ac));
  EXPECT_STREQ(ac, "/a/b/");
  EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "ELFFiles", "say \"hi\""), -1);  /* would end the value early */
}

TEST_F(VizSettings, AStoreBeyondTheLimitIsRefusedAndTheFileStaysByteForByte) {
  const std::string sHead = "[PATH]\r\nELFFiles=\"";
  // 18 bytes of head, 29900 x's and 3 bytes of tail make 29921, which is under the limit but close
  // to it.
  const std::string sFile = sHead + std::string(29900, 'x') + "\"\r\n";
  WriteSettings(sFile);
  ASSERT_EQ(VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME), 0);
  // The line would take 214 bytes with its key, quotes and line end, giving 30135 in total.
  EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "DataFiles", std::string(200, 'd').c_str()), -1);
  EXPECT_EQ(Gui.BoxTexts().back(),
            "Could not save file [" + SettingsPath() + "]\nFile too large - maximum file size (30000 bytes) exceeded!");
  EXPECT_EQ(Settings(), sFile);
  char ac[64] = "junk";
  EXPECT_EQ(VIZ_SETTINGSFILE_GetString("PATH", "DataFiles", ac, sizeof(ac)), -1);  /* nor the text */
  // A short value still fits, 18 bytes more for 29939, so one refused store does not block the
  // following ones.
  EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "DataFiles", "/ok/"), 0);
}

TEST_F(VizSettings, CurrentProjectGoesOnTopOfTheRecentList) {
  // The recent list is read before the projects are set, since each of the two calls below puts
  // its path on top of it.
  ASSERT_EQ(APP_ReadMRUList(VIZ_MRU_PROJECTS, "Software\\Kovren\\Vistrel\\", VIZ_MRU_CAPACITY), 0);
  ASSERT_EQ(VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME), 0);
  EXPECT_EQ(SETUP_SetCurrentProject("/p/one.vistrel"), 0);
  EXPECT_EQ(SETUP_SetCurrentProject("/p/two.vistrel"), 0);
  EXPECT_STREQ(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 0), "/p/two.vistrel");
  EXPECT_EQ(Gui.NumRecentFileUpdates(), 2);
  char ac[64];
  EXPECT_EQ(SETUP_GetCurrentProject(ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "/p/two.vistrel");
}

TEST_F(VizSettings, AFileLockedByAnotherProcessAtStartIsNeverOverwritten) {
  WriteSettings("[PATH]\r\nELFFiles=\"/kept/\"\r\n");
  // The echo runs only once flock holds the lock, so reading that line is the signal that the file
  // is taken. The sleep keeps it locked while Open tries.
  std::string sCmd = "flock '" + SettingsPath() + "' -c 'echo locked; sleep 1.5'";
  FILE* f = popen(sCmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char ac[32] = "";
  ASSERT_NE(fgets(ac, sizeof(ac), f), nullptr);  /* the other process holds it now */
  EXPECT_EQ(VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME), -1);
  pclose(f);                                      /* and lets go */
  // pclose has waited for the other process to end, so the lock is gone by now. The refusal comes
  // from the failed open, not from the lock.
  EXPECT_EQ(VIZ_SETTINGSFILE_SetString("PATH", "DataFiles", "/new/"), -1);
  EXPECT_EQ(Settings(), "[PATH]\r\nELFFiles=\"/kept/\"\r\n");
}
