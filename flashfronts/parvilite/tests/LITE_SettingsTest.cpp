/*
 * "ParviLite.ini" through the load and save jobs on the worker: what a
 * file gives the settings record, the boxes its errors show, what a save
 * writes, and a device name the file cannot hold.
 */
#include "LITE_TestSupport.h"

class LiteSettings : public LiteTest {
protected:
  // The job writes into the process-wide record that SetUp cleared, so a key missing from the file
  // leaves its field zero.
  void Load() {
    LITE_JOB* p = NewJob(LITE_JOB_LOAD_SETTINGS);
    p->pSettings = LITE_GetSettings();
    Run(p);
  }
  int Save() {
    LITE_JOB* p = NewJob(LITE_JOB_SAVE_SETTINGS);
    p->pSettings = LITE_GetSettings();
    return Run(p);
  }
};

TEST_F(LiteSettings, AFileFillsTheRecordUpToItsBankCount) {
  // The bank list has three entries although NumBanks is 2, so the third must be ignored. 257 is
  // 0x101, whose low byte 1 counts as enabled.
  TestWriteFile(SettingsPath(), "[Device]\r\nName=\"SIM-LITE2\"\r\nInterface = 1\r\nSpeed = 12000\r\n"
                                "NumBanks = 2\r\nSelectedFlashbanks[3] = 0, 257, 1\r\nSelectedFlashloader[2] = 4, 1\r\n");
  Load();
  const LITE_SETTINGS* p = LITE_GetSettings();
  EXPECT_STREQ(p->acDevice, "SIM-LITE2");
  EXPECT_EQ(p->InterfaceRow, 1);
  EXPECT_EQ(p->SpeedKHz, 12000u);
  EXPECT_EQ(p->NumBanks, 2u);
  EXPECT_EQ(p->aBank[0].Enabled, 0);
  EXPECT_EQ(p->aBank[1].Enabled, 1);  // the low byte of 257
  EXPECT_EQ(p->aBank[2].Enabled, 0);  // beyond NumBanks
  EXPECT_EQ(p->aBank[0].LoaderIndex, 4u);
  EXPECT_EQ(p->aBank[1].LoaderIndex, 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LiteSettings, WithoutAFileTheRecordStaysZero) {
  // A missing file is a normal start: the load leaves the cleared record alone and shows no box.
  Load();
  const LITE_SETTINGS* p = LITE_GetSettings();
  EXPECT_STREQ(p->acDevice, "");
  EXPECT_EQ(p->InterfaceRow, 0);  // "JTAG"
  EXPECT_EQ(p->SpeedKHz, 0u);
  EXPECT_EQ(p->NumBanks, 0u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LiteSettings, SyntaxErrorsShowABoxAndKeepWhatWasRead) {
  // Holds two values out of range (40 banks, interface row 9) and two syntax errors: a missing
  // comma after the second bank entry and a loader key without its "[count]".
  TestWriteFile(SettingsPath(), "[Device]\r\nNumBanks = 40\r\nInterface = 9\r\n"
                                "SelectedFlashbanks[3] = 1, 1 0\r\nSelectedFlashloader = 3\r\n");
  Load();
  const LITE_SETTINGS* p = LITE_GetSettings();
  EXPECT_EQ(p->NumBanks, 16u);    // at most 16
  EXPECT_EQ(p->InterfaceRow, 0);  // no row 9
  // The two entries before the missing comma are kept, and the third was never read.
  EXPECT_EQ(p->aBank[0].Enabled, 1);
  EXPECT_EQ(p->aBank[1].Enabled, 1);
  EXPECT_EQ(p->aBank[2].Enabled, 0);
  std::vector<BOX> v = Boxes();
  // One box for each syntax error, in file order. The values out of range are corrected without a
  // box.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].Title, LITE_GetAppTitle());
  EXPECT_EQ(v[0].Button, "O.K.");
  EXPECT_EQ(v[0].Text.rfind("Error while loading settings: ", 0), 0u) << v[0].Text;
  EXPECT_NE(v[0].Text.find("Expected ','"), std::string::npos) << v[0].Text;
  EXPECT_NE(v[1].Text.find("Expected '['"), std::string::npos) << v[1].Text;
  EXPECT_LE(v[0].Text.size(), 127u);
}

TEST_F(LiteSettings, ASaveWritesEveryKeyAndReadsBack) {
  LITE_SETTINGS* p = LITE_GetSettings();
  strcpy(p->acDevice, "SIM-LITE2");
  p->InterfaceRow = LITE_IF_ROW_SWD;
  p->SpeedKHz = 4000;
  p->NumBanks = 2;
  p->aBank[0] = {0, "LoaderB", 1, 1};
  p->aBank[1] = {0x10000000, "Default", 0, 0};
  EXPECT_EQ(Save(), 0);
  std::string sFile = TestReadFile(SettingsPath());
  // Looks for each line by itself, so the order of the keys in the file is left open. The line
  // ends have to be CR LF.
  for (const char* s : {"Name=\"SIM-LITE2\"\r\n", "Interface = 2\r\n", "Speed = 4000\r\n", "NumBanks = 2\r\n",
                        "SelectedFlashbanks[2] = 1, 0\r\n", "SelectedFlashloader[2] = 1, 0\r\n"}) {
    EXPECT_NE(sFile.find(s), std::string::npos) << s << " in\n" << sFile;
  }
  // Clears the record between save and load, so that the values checked below can only come from
  // the file.
  memset(p, 0, sizeof(*p));
  Load();
  EXPECT_STREQ(p->acDevice, "SIM-LITE2");
  EXPECT_EQ(p->InterfaceRow, LITE_IF_ROW_SWD);
  EXPECT_EQ(p->aBank[0].Enabled, 1);
  EXPECT_EQ(p->aBank[0].LoaderIndex, 1u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LiteSettings, ANameTheFileCannotHoldIsRefusedAndTheRestIsSaved) {
  // Starts from a file with an older name and a section the program does not write, to show what a
  // partly refused save leaves in place.
  TestWriteFile(SettingsPath(), "[Device]\r\nName=\"SIM-LITE2\"\r\nSpeed = 100\r\n[Other]\r\nKeep = 1\r\n");
  LITE_SETTINGS* p = LITE_GetSettings();
  // The quote would end the value early, and after the line break "[Evil]" would read as a section
  // of its own. Such a name cannot be stored in this format.
  strcpy(p->acDevice, "Bad\"Name\r\n[Evil]");
  p->SpeedKHz = 2000;
  // The refused name is checked through the file and the box, not through the job's result.
  Save();
  std::string sFile = TestReadFile(SettingsPath());
  EXPECT_NE(sFile.find("Name=\"SIM-LITE2\""), std::string::npos) << sFile;  // the old name stays
  EXPECT_NE(sFile.find("Speed = 2000"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("[Other]\r\nKeep = 1"), std::string::npos) << sFile;
  EXPECT_EQ(sFile.find("[Evil]"), std::string::npos) << sFile;
  std::vector<BOX> v = Boxes();
  // Exactly one box, naming the key that was refused: the other keys are still saved, as the new
  // speed above shows.
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].Text.rfind("Error while saving settings: Could not store subkey \"Name\"", 0), 0u) << v[0].Text;
}
