/* The project file format against the simulated device database: round
 * trips, the exact text the writer produces, the conversions of older
 * files and the checks of device, banks, RAM and loaders. */
#include <sys/stat.h>

#include "APP_TestSupport.h"
#include "INITSTEP.h"

namespace {

// Opens project files against the simulated device database and checks the decoded records, the
// messages and the text written back. SetUp starts the simulation first, because a file's chip,
// banks, RAM and loaders are checked against that database. Settings are changed by copy: a test
// gets a record, edits it, sets it and saves the project. The headless GUI answers a question with
// its default unless QueueBoxAnswer has set an answer for a box with the given text, so answers
// are queued before PROJ_Open. Loops clear the modified mark and close the project before the next
// round.
struct FileFormat : public AppTest {
  void SetUp() override {
    AppTest::SetUp();
    StartSim();
  }
  /* The remembered answer to the RAM question. */
  void SetRAMChoice(uint32_t Value) {
    SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Parvi");
    ASSERT_EQ(SYS_REG_SetValue(h, "SavedRAMUpdateHandlingChoice", SYS_REG_DWORD, &Value, 4), 0);
    SYS_REG_CloseKey(h);
  }
  // Reads the value back from the registry; -1 stands for no stored choice. The 2 stands in for a
  // failed query when the key itself is missing: whatever is not 0 leads to -1.
  int RAMChoice() {
    SYS_HKEY h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Parvi", 0);
    uint32_t v = 0, n = 4, t = 0;
    int r = h != nullptr ? SYS_REG_QueryValue(h, "SavedRAMUpdateHandlingChoice", &t, &v, &n) : 2;
    SYS_REG_CloseKey(h);
    return r == 0 ? (int)v : -1;
  }
};

/* Two records compare equal section by section. */
void ExpectSameProject(const PROJ_DATA& a, const PROJ_DATA& b) {
  // Compared byte for byte, so what stands behind the end of a text and between fields has to
  // match too. FileVersion is not compared.
  EXPECT_EQ(0, memcmp(&a.General, &b.General, sizeof(a.General)));
  EXPECT_EQ(0, memcmp(&a.Jtag, &b.Jtag, sizeof(a.Jtag)));
  EXPECT_EQ(0, memcmp(&a.Cpu, &b.Cpu, sizeof(a.Cpu)));
  EXPECT_EQ(0, memcmp(&a.Flash, &b.Flash, sizeof(a.Flash)));
  EXPECT_EQ(0, memcmp(&a.Production, &b.Production, sizeof(a.Production)));
  EXPECT_EQ(0, memcmp(&a.Performance, &b.Performance, sizeof(a.Performance)));
}

TEST_F(FileFormat, TwoBankProjectReadsAndReadsBackEqual) {
  ASSERT_EQ(PROJ_Open(Fixture("two-bank.parvi").c_str()), 0);
  // Opening converted or updated nothing, or the project would count as modified.
  EXPECT_EQ(PROJ_IsModified(), 0);
  auto p = Project();
  EXPECT_STREQ(p->General.CurrentFile, "data/board.hex");
  EXPECT_EQ(p->General.ConnectMode, 1u);
  EXPECT_EQ(p->General.aATEModuleSel[23], 255);
  EXPECT_EQ(p->Jtag.Chain.NumDevices, 2u);
  EXPECT_STREQ(p->Jtag.Chain.aDevices[1].Name, "Core");
  EXPECT_EQ(p->Jtag.UseAdaptive1, 1);
  EXPECT_EQ(p->Cpu.NumInitSteps, 3u);
  // Actions are stored as an index; looking it up by name keeps the test independent of the action
  // table's order.
  EXPECT_EQ(p->Cpu.aInitSteps[1].Action, (uint32_t)INITSTEP_FindAction("Write 32bit"));
  EXPECT_EQ(p->Cpu.aInitSteps[1].Value0, 0x40021000u);
  EXPECT_STREQ(p->Cpu.aExitSteps[0].Comment, "Start the application");
  EXPECT_EQ(p->Cpu.DeviceIndex, (uint32_t)MCUDB_FindDevice("SIM-CM4F"));
  EXPECT_EQ(p->Cpu.ClockSpeed, 168000000u);
  ASSERT_EQ(p->Flash.NumBanks, 2u);
  const PROJ_FLASH_BANK& b0 = p->Flash.aBanks[0];
  EXPECT_TRUE(b0.IsInternal);
  EXPECT_TRUE(b0.HasSectorInfo);
  EXPECT_EQ(SelectedSectors(b0), (std::vector<uint32_t>{0, 1, 2, 3, 8}));
  EXPECT_STREQ(b0.LoaderName, "Default");
  const PROJ_FLASH_BANK& b1 = p->Flash.aBanks[1];
  EXPECT_FALSE(b1.IsInternal);
  EXPECT_TRUE(b1.AutoDetect);
  EXPECT_EQ(b1.BaseAddr, 0x60000000u);
  EXPECT_EQ(b1.OrgNumChips, 2);
  EXPECT_EQ(p->Production.EnableTargetPower, 3);
  EXPECT_EQ(p->Performance.VerifyType, 2);

  std::string sCopy = P("copy.parvi");
  ASSERT_EQ(PROJ_SaveProjectAs(sCopy.c_str()), 0);
  ASSERT_EQ(PROJ_Close(), 0);
  ASSERT_EQ(PROJ_Open(sCopy.c_str()), 0);
  EXPECT_EQ(PROJ_IsModified(), 0);
  // p comes from the first file: a value the writer loses and the reader replaces by its default
  // shows as a difference.
  ExpectSameProject(*p, *Project());
}

TEST_F(FileFormat, WriterProducesTheHandDerivedText) {
  const std::string sExpected = TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/sim-cm4f.parvi");
  /* read and written back */
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  EXPECT_EQ(PROJ_IsModified(), 0);
  ASSERT_EQ(PROJ_SaveProjectAs(P("again.parvi").c_str()), 0);
  EXPECT_EQ(TestReadFile(P("again.parvi")), sExpected);
  ASSERT_EQ(PROJ_Close(), 0);

  /* a new project for the device, built in code */
  ASSERT_EQ(PROJ_Create(P("built.parvi").c_str()), 0);
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  PROJ_GetCpuSettings(pCpu.get());
  pCpu->DeviceIndex = (uint32_t)MCUDB_FindDevice("SIM-CM4F");
  pCpu->RAMAddr = 0x20000000;
  pCpu->RAMSize = 0x10000;
  // pFlash holds no set values yet; this call fills it with the device's banks and reports with 1
  // that it did. It has to come before PROJ_SetFlashSettings.
  ASSERT_EQ(PROJ_CheckBankInfoUpdate(pCpu.get(), pFlash.get(), 1), 1);
  PROJ_SetCpuSettings(pCpu.get());
  PROJ_SetFlashSettings(pFlash.get());
  ASSERT_EQ(PROJ_SaveProject(), 0);
  EXPECT_EQ(TestReadFile(P("built.parvi")), sExpected);
}

TEST_F(FileFormat, ADisabledBanksSelectionSurvivesTheRoundTrip) {
  ASSERT_EQ(PROJ_Open(Fixture("two-bank.parvi").c_str()), 0);
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  PROJ_GetFlashSettings(pFlash.get());
  pFlash->aBanks[0].Disabled = 1;
  PROJ_SetFlashSettings(pFlash.get());
  ASSERT_EQ(PROJ_SaveProject(), 0);
  // The selection is written although the bank is disabled: sectors 0 to 3 and 8 are two runs,
  // 0-3,8.
  EXPECT_NE(TestReadFile(P("two-bank.parvi")).find("[FLASH0]\r\n  aRangeSel[2] = 0-3,8\r\n"), std::string::npos);
  ASSERT_EQ(PROJ_Close(), 0);
  // Opened by path and not through Fixture, to read the file the save wrote.
  ASSERT_EQ(PROJ_Open(P("two-bank.parvi").c_str()), 0);
  PROJ_GetFlashSettings(pFlash.get());
  EXPECT_TRUE(pFlash->aBanks[0].Disabled);
  EXPECT_EQ(SelectedSectors(pFlash->aBanks[0]), (std::vector<uint32_t>{0, 1, 2, 3, 8}));
  EXPECT_EQ(PROJ_GetBankNumSectors(0), 0);  /* a disabled bank counts no sectors for the flash engine */
}

TEST_F(FileFormat, NoFileVersionReadsByTheLegacyRules) {
  ASSERT_EQ(PROJ_Open(Fixture("no-file-version.parvi").c_str()), 0);
  auto p = Project();
  // A file without the key counts as format 1.
  EXPECT_EQ(p->FileVersion, 1u);
  ASSERT_EQ(p->Flash.NumBanks, 2u);  /* the device's internal bank, then the file's section */
  EXPECT_TRUE(p->Flash.aBanks[0].IsInternal);
  EXPECT_STREQ(p->Flash.aBanks[0].BankName, "Internal Flash");
  EXPECT_TRUE(SelectedSectors(p->Flash.aBanks[0]).empty());  /* no section described it */
  EXPECT_TRUE(p->Flash.aBanks[1].AutoDetect);
  EXPECT_EQ(p->Flash.aBanks[1].BaseAddr, 0x60000000u);
}

TEST_F(FileFormat, FormatThreeIsRefused) {
  EXPECT_EQ(PROJ_Open(Fixture("file-version-3.parvi").c_str()), PROJ_RESULT_FAILED);
  EXPECT_EQ(PROJ_IsOpen(), 0);
  ASSERT_EQ(BoxesWith("newer than this one").size(), 1u);
  GUI_HEADLESS::BOX b = BoxesWith("newer than this one")[0];
  EXPECT_EQ(b.Title, "Parvi V9.64 Warning");
  EXPECT_EQ(b.Text.substr(0, b.Text.find("\n\nParvi V10")),
            "The Parvi project you are trying to open is from a version of Parvi (V10.00) which is newer than "
            "this one (V9.64).\nThe project file cannot be opened due to changes in the project file format.");
  EXPECT_NE(b.Text.find("Parvi V10.00 or newer must be used to open this project.\n\n" APP_HELP_TEXT),
            std::string::npos);
  EXPECT_TRUE(Logged("Project file format version is 3, Parvi V9.64 supports max. file format version 2.\n"));
}

TEST_F(FileFormat, OlderNamesAreConverted) {
  ASSERT_EQ(PROJ_Open(Fixture("old-names.parvi").c_str()), 0);
  EXPECT_EQ(PROJ_IsModified(), 1);  /* the maker's new name counts as a change */
  EXPECT_TRUE(Logged("Project changed: Vendor name has been updated from \"Actel\" to \"Microsemi\""));
  auto p = Project();
  EXPECT_EQ(p->Cpu.DeviceIndex, (uint32_t)MCUDB_FindDevice("SIM-SF2"));
  // What an old combined name turns into: the plain action Reset, with the kind of reset moved
  // into the two values, so "Reset SOFT" gives 6 and 0x32.
  struct Step {
    const char* sAction;
    uint32_t    Value0, Value1;
  } const aStep[] = {{"Reset", 6, 0x32},  /* "Reset SOFT" */
                     {"Reset", 1, 0}};    /* "Reset BP@0" */
  ASSERT_EQ(p->Cpu.NumInitSteps, 2u);     /* "reset soft" (old names are matched with their case) and an
                                             unknown action are dropped, each with a warning */
  for (uint32_t i = 0; i < 2; ++i) {
    const PROJ_STEP& s = p->Cpu.aInitSteps[i];
    EXPECT_STREQ(INITSTEP_GetAction(s.Action)->sName, aStep[i].sAction) << i;
    EXPECT_EQ(s.Value0, aStep[i].Value0) << i;
    EXPECT_EQ(s.Value1, aStep[i].Value1) << i;
  }
  EXPECT_TRUE(Logged("WARNING: Invalid value reset soft for CPU/InitStep2_Action, using the default"));
  EXPECT_TRUE(Logged("for CPU/InitStep3_Action, using the default"));
  EXPECT_EQ(p->Production.EraseType, 1);  /* erase type 2 without blank-check keys */
  EXPECT_EQ(p->Performance.PerfromBlankCheckPriorEraseSelectedSectors, 1);
  EXPECT_EQ(p->Performance.PerfromBlankCheckPriorEraseChip, 1);
  EXPECT_EQ(p->General.ConnectMode, 2u);  /* "ConnectIP = 1" */
  EXPECT_STREQ(p->General.HostName, "10.0.0.7");
}

TEST_F(FileFormat, BlankChecksDerivedFromOldEraseTypes) {
  // Without blank-check keys the old erase type decides three settings. 2 becomes type 1 and 4
  // becomes type 3; the blank check before a sector erase is on from type 2 up, the one before a
  // chip erase in all four cases.
  struct Case {
    int     EraseType;
    uint8_t NewType, Sectors, Chip;
  } const aCase[] = {{1, 1, 0, 1}, {2, 1, 1, 1}, {3, 3, 1, 1}, {4, 3, 1, 1}};
  for (const Case& c : aCase) {
    std::string sFile = ProjectFile("e.parvi", "  FileVersion = 2\r\n[CPU]\r\n  ChipName = \"SIM-SF2\"\r\n"
                                               "[FLASH]\r\n  AutoDetect = 1\r\n[PRODUCTION]\r\n  EraseType = " + std::to_string(c.EraseType) + "\r\n");
    ASSERT_EQ(PROJ_Open(sFile.c_str()), 0) << c.EraseType;
    auto p = Project();
    EXPECT_EQ(p->Production.EraseType, c.NewType) << c.EraseType;
    EXPECT_EQ(p->Performance.PerfromBlankCheckPriorEraseSelectedSectors, c.Sectors) << c.EraseType;
    EXPECT_EQ(p->Performance.PerfromBlankCheckPriorEraseChip, c.Chip) << c.EraseType;
    // The conversion may have marked the project as modified; the mark is cleared so that closing
    // has no change to deal with. The next round writes the same file name again.
    PROJ_SetModified(0);
    ASSERT_EQ(PROJ_Close(), 0);
  }
}

TEST_F(FileFormat, OutOfRangeNumbersTakeTheirDefaultsWithAWarning) {
  std::string sFile = ProjectFile("bad.parvi",
                                  "  FileVersion = 2\r\n[GENERAL]\r\n  USBPort = 9\r\n  TargetIF = 3\r\n"
                                  "  CurrentFile = \"" + std::string(600, 'f') + "\"\r\n"
                                  "[JTAG]\r\n  Speed1 = 0\r\n  NumDevices = 40\r\n"
                                  "[CPU]\r\n  ChipName = \"SIM-SF2\"\r\n  NumInitSteps = 9999\r\n"
                                  "  RAMSize = 0x00000010\r\n  EndianMode = 0x1FFFFFFFF\r\n"
                                  "[FLASH]\r\n  AutoDetect = 1\r\n[PRODUCTION]\r\n  SNLen = 1000\r\n  EnableTargetPower = -1\r\n"
                                  "  EraseType = 99\r\n");
  // Bad numbers do not fail the open; a setting falls back by itself and the rest of the file is
  // still read.
  ASSERT_EQ(PROJ_Open(sFile.c_str()), 0);
  auto p = Project();
  EXPECT_EQ(p->General.USBPort, 0);
  EXPECT_STREQ(p->General.CurrentFile, "");  /* too long for its field: refused, the default */
  EXPECT_EQ(BoxesWith("Failed to read 'CurrentFile' in section 'GENERAL'.").size(), 1u);
  EXPECT_EQ(p->Jtag.Speed0, 1000u);  /* missing: the FINE default */
  EXPECT_EQ(p->Jtag.Speed1, 1000u);
  EXPECT_EQ(p->Jtag.Chain.NumDevices, 0u);
  EXPECT_EQ(p->Cpu.NumInitSteps, 0u);
  EXPECT_EQ(p->Cpu.EndianMode, 0);  /* malformed: its default */
  // 0x1FFFFFFFF needs 33 bits, so reading the number already fails with a box, before a range
  // could be checked.
  EXPECT_EQ(BoxesWith("Expected a value <= 4294967295").size(), 1u);
  EXPECT_EQ(p->Production.SNLen, 8u);
  EXPECT_EQ(p->Production.EnableTargetPower, 1);  /* -1 is 0xFFFFFFFF: out of range as unsigned */
  EXPECT_EQ(p->Production.EraseType, 1);  /* sector erase, never the chip erase at the range's end */
  for (const char* s : {"9 for GENERAL/USBPort", "0 for JTAG/Speed1", "40 for JTAG/NumDevices",
                        "9999 for CPU/NumInitSteps", "16 for CPU/RAMSize", "1000 for PRODUCTION/SNLen",
                        "4294967295 for PRODUCTION/EnableTargetPower", "99 for PRODUCTION/EraseType"}) {
    // The log gives the number as read, unsigned and in decimal: 0x00000010 appears as 16 and -1
    // as 4294967295. The count of 1 makes sure that a setting is not warned about twice.
    EXPECT_EQ(CountLogged(std::string("WARNING: Invalid value ") + s + ", using the default"), 1) << s;
  }
  // The text ends with a complete line, so the check for a cut file must stay quiet.
  EXPECT_FALSE(Logged("is cut"));
}

TEST_F(FileFormat, AnUnknownStepIsDroppedAndACutFileIsReported) {
  std::string sFile = ProjectFile("steps.parvi",
                                  "  FileVersion = 2\r\n[CPU]\r\n  ChipName = \"SIM-SF2\"\r\n  NumInitSteps = 3\r\n"
                                  "  InitStep0_Action = \"Reset\"\r\n  InitStep1_Action = \"Format disk\"\r\n"
                                  "  InitStep1_Value0 = 7\r\n  InitStep2_Action = \"Write 32bit\"\r\n"
                                  "  InitStep2_Value0 = 0x40021000\r\n[FLASH]\r\n  AutoDetect = 1\r\n[PRODUCTION]\r\n"
                                  "  EraseType = 2\r\n  SNLe");
  ASSERT_EQ(PROJ_Open(sFile.c_str()), 0);
  auto p = Project();
  // The unknown step in the middle is taken out and the one after it moves up with its own value,
  // 0x40021000; the dropped step's 7 must not slip into it.
  ASSERT_EQ(p->Cpu.NumInitSteps, 2u);
  EXPECT_EQ(p->Cpu.aInitSteps[0].Action, (uint32_t)INITSTEP_FindAction("Reset"));
  EXPECT_EQ(p->Cpu.aInitSteps[1].Action, (uint32_t)INITSTEP_FindAction("Write 32bit"));
  EXPECT_EQ(p->Cpu.aInitSteps[1].Value0, 0x40021000u);
  EXPECT_TRUE(Logged("WARNING: Invalid value Format disk for CPU/InitStep1_Action, using the default"));
  // The text stops inside a key, at SNLe with no line end; that gives a warning and the project
  // still opens.
  EXPECT_TRUE(Logged("WARNING: Project file [" + sFile + "] is cut: it ends in the middle of a section"));
}

TEST_F(FileFormat, AnUnknownDeviceIsRefused) {
  std::string sFile = ProjectFile("unknown.parvi", "  FileVersion = 2\r\n[CPU]\r\n  ChipName = \"Nobody NoSuchChip\"\r\n");
  ASSERT_EQ(PROJFILE_Open(sFile.c_str()), 0);
  // Runs the reader on an open text store without PROJ_Open around it, so -1 and the box come from
  // the reader itself.
  EXPECT_EQ(PROJ_ReadProjectFile(), -1);
  ASSERT_EQ(BoxesWith("Unknown device").size(), 1u);
  EXPECT_EQ(BoxesWith("Unknown device")[0].Text, "Project error: Unknown device specified (Nobody NoSuchChip).");
  EXPECT_EQ(BoxesWith("Unknown device")[0].Title, "Parvi V9.64 Error");
  PROJFILE_Close();
  EXPECT_EQ(PROJ_Open(sFile.c_str()), PROJ_RESULT_FAILED);
  EXPECT_EQ(PROJ_IsOpen(), 0);
}

TEST_F(FileFormat, ABankCountThatDiffersFromTheDeviceIsRebuilt) {
  std::string sFile = Fixture("bank-count.parvi");
  EXPECT_EQ(PROJ_Open(sFile.c_str()), PROJ_RESULT_FAILED);  /* the headless defaults: "Close project" */
  std::vector<GUI_HEADLESS::BOX> v = BoxesWith("Project auto-update");
  // Two questions: the first is answered 1, which declines the update, and the second asks whether
  // to go on without it; its default 0 closes the project, so the open fails.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NE(v[0].Text.find("outdated flash bank information"), std::string::npos);
  EXPECT_NE(v[0].Text.find("\"SimChip SIM-DUAL\""), std::string::npos);
  EXPECT_EQ(v[0].Answer, 1);
  EXPECT_EQ(v[1].Btn0, "Close project");
  EXPECT_EQ(v[1].Answer, 0);
  EXPECT_FALSE(Logged("Internal bank"));  /* one bank fewer, no base address differed */

  Gui.ClearBoxes();
  APP_SetAutoUpdateProject(1);
  ASSERT_EQ(PROJ_Open(sFile.c_str()), 0);
  // With automatic update set the question is left out and the banks are rebuilt at once; the user
  // gets a notice to check the flash settings instead.
  EXPECT_TRUE(BoxesWith("Project auto-update").empty());
  EXPECT_EQ(BoxesWith("Please check the flash settings").size(), 1u);
  EXPECT_EQ(PROJ_IsModified(), 1);
  auto p = Project();
  ASSERT_EQ(p->Flash.NumBanks, 2u);
  EXPECT_STREQ(p->Flash.aBanks[0].BankName, "Code Flash");
  EXPECT_STREQ(p->Flash.aBanks[1].BankName, "Data Flash");
  EXPECT_EQ(p->Flash.aBanks[1].BaseAddr, 0x10000000u);
  EXPECT_EQ(SelectedSectors(p->Flash.aBanks[1]).size(), 16u);  /* all of the rebuilt bank's sectors */
}

TEST_F(FileFormat, AnsweringTheBankQuestion) {
  // First answers the update question (0 updates, 1 declines) and Second the one after a refusal,
  // where 0 closes the project and 1 goes on; -1 means that no second answer is queued.
  struct Case {
    int First, Second;
    int Result;
  } const aCase[] = {{0, -1, PROJ_RESULT_OK}, {1, 1, PROJ_RESULT_OK}, {1, 0, PROJ_RESULT_FAILED}};
  for (const Case& c : aCase) {
    Gui.QueueBoxAnswer("outdated flash bank information", c.First);
    if (c.Second >= 0) {
      Gui.QueueBoxAnswer("Are you sure", c.Second);
    }
    EXPECT_EQ(PROJ_Open(Fixture("bank-count.parvi").c_str()), c.Result) << c.First << "," << c.Second;
    // An opened project has the device's 2 banks, also when the update was declined and the user
    // went on; after a refused open the count is 1.
    EXPECT_EQ(PROJ_GetNumBanks(), c.Result == PROJ_RESULT_OK ? 2u : 1u);
    if (PROJ_IsOpen() == 1) {
      PROJ_SetModified(0);
      PROJ_Close();
    }
  }
}

TEST_F(FileFormat, AnInvalidLoaderIsReplacedWhenTheUserAgrees) {
  std::string sFile = Fixture("invalid-loader.parvi");
  EXPECT_EQ(PROJ_Open(sFile.c_str()), PROJ_RESULT_FAILED);  /* default: "Close project" */
  ASSERT_EQ(BoxesWith("Project change required").size(), 1u);
  EXPECT_EQ(BoxesWith("Project change required")[0].Text,
            "The project file specifies an invalid loader for flash bank no. 0:\n'Internal Flash' @ 0x0, specified "
            "loader 'NoSuchLoader'.\n\nChange the specified loader to the default?");
  Gui.QueueBoxAnswer("Project change required", 0);  /* "Use default loader and continue" */
  ASSERT_EQ(PROJ_Open(sFile.c_str()), 0);
  EXPECT_TRUE(Logged("Updated specified flash loader for flash bank no. 0 ('Internal Flash') to 'Default'.\n"));
  EXPECT_EQ(PROJ_IsModified(), 1);
  auto p = Project();
  EXPECT_STREQ(p->Flash.aBanks[0].LoaderName, "Default");
  EXPECT_EQ(SelectedSectors(p->Flash.aBanks[0]), (std::vector<uint32_t>{1, 2, 5}));  /* kept through the change */
  // Replacing the loader is a change the user agreed to and must not leave an error behind.
  EXPECT_FALSE(APP_HasError());
}

TEST_F(FileFormat, TheRAMCheck) {
  // The remembered value and the button number differ: 1 keeps the file's RAM and 2 updates it,
  // while button 0 updates and button 1 keeps. Button 0 with the check box set is therefore stored
  // as 2. RAMSize 0x8000 is the file's value, 0x10000 the device's.
  struct Case {
    int         Remembered;   /* -1: none */
    int         Answer;       /* queued answer, -1: none */
    int         CheckState;   /* "Remember this choice" */
    uint32_t    RAMSize;
    int         NumBoxes;
    int         RememberedAfter;
  } const aCase[] = {
      {1, -1, -1, 0x8000, 0, 1},   /* keep without a box */
      {2, -1, -1, 0x10000, 0, 2},  /* update without a box */
      {-1, -1, -1, 0x8000, 1, -1}, /* asked, default "Do not update project" */
      {-1, 0, 1, 0x10000, 1, 2},   /* asked, "Update project", remembered */
      {-1, 1, 1, 0x8000, 1, 1},    /* asked, "Do not update project", remembered */
      {-1, 0, 0, 0x10000, 1, -1},  /* asked, updated, not remembered */
  };
  for (const Case& c : aCase) {
    SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Parvi");
    // Drops what the round before stored, as a remembered choice would suppress the question.
    SYS_REG_DeleteValue(h, "SavedRAMUpdateHandlingChoice");
    SYS_REG_CloseKey(h);
    if (c.Remembered >= 0) {
      SetRAMChoice((uint32_t)c.Remembered);
    }
    if (c.Answer >= 0) {
      Gui.QueueBoxAnswer("outdated RAM information", c.Answer, c.CheckState);
    }
    // Clears the boxes already shown; the answer queued above stays in place for the open that
    // follows.
    Gui.ClearBoxes();
    ASSERT_EQ(PROJ_Open(Fixture("ram-mismatch.parvi").c_str()), 0);
    auto p = Project();
    EXPECT_EQ(p->Cpu.RAMSize, c.RAMSize) << &c - aCase;
    EXPECT_EQ(p->Cpu.RAMAddr, 0x20000000u);
    EXPECT_EQ((int)BoxesWith("Project auto-update").size(), c.NumBoxes) << &c - aCase;
    // An unticked check box leaves no value behind, so -1 is expected even after the project was
    // updated.
    EXPECT_EQ(RAMChoice(), c.RememberedAfter) << &c - aCase;
    if (c.NumBoxes == 1) {
      EXPECT_EQ(BoxesWith("Project auto-update")[0].CheckBox, "Remember this choice");
    }
    PROJ_SetModified(0);
    ASSERT_EQ(PROJ_Close(), 0);
  }
}

TEST_F(FileFormat, FormatOneTakesTheGenericDeviceOfItsCore) {
  ASSERT_EQ(PROJ_Open(Fixture("legacy-core.parvi").c_str()), 0);
  auto p = Project();
  EXPECT_EQ(p->Cpu.DeviceIndex, (uint32_t)MCUDB_FindDevice("Cortex-M3"));
  ASSERT_EQ(p->Flash.NumBanks, 2u);  /* the internal bank came from the first section */
  const PROJ_FLASH_BANK& b0 = p->Flash.aBanks[0];
  EXPECT_TRUE(b0.IsInternal);
  EXPECT_STREQ(b0.BankName, "On-chip flash");
  EXPECT_STREQ(b0.LoaderName, "Default");
  EXPECT_EQ(SelectedSectors(b0), (std::vector<uint32_t>{0, 1, 8}));  /* the older one-value-per-sector form */
  // The second bank stays external and auto-detected; the internal bank above does not take its
  // place.
  const PROJ_FLASH_BANK& b1 = p->Flash.aBanks[1];
  EXPECT_FALSE(b1.IsInternal);
  EXPECT_TRUE(b1.AutoDetect);
  EXPECT_EQ(b1.OrgNumBits, 8);
  EXPECT_EQ(b1.BaseAddr, 0x60000000u);
}

TEST_F(FileFormat, LegacySectionsBeyondSixteenBanksAreSkipped) {
  ASSERT_EQ(PROJ_Open(Fixture("too-many-sections.parvi").c_str()), 0);
  auto p = Project();
  // The device's 2 internal banks take the first places, which leaves 14 for the file's sections:
  // FLASH0 to FLASH13 fit, FLASH14 and FLASH15 do not.
  ASSERT_EQ(p->Flash.NumBanks, 16u);
  EXPECT_STREQ(p->Flash.aBanks[0].BankName, "Code Flash");
  EXPECT_STREQ(p->Flash.aBanks[1].BankName, "Data Flash");
  for (uint32_t i = 2; i < 16; ++i) {
    // Section n lands in bank n + 2, so bank 15 holds FLASH13 with 0x60000000 + 13 * 0x01000000 =
    // 0x6D000000.
    EXPECT_EQ(p->Flash.aBanks[i].BaseAddr, 0x60000000u + (i - 2) * 0x01000000u) << i;
  }
  for (const char* s : {"FLASH14", "FLASH15"}) {
    EXPECT_TRUE(Logged(std::string("Project file: flash bank section ") + s +
                       " skipped, at most 16 flash banks are supported.\n"))
        << s;
  }
  // FLASH13 is the last section that fits; this guards against stopping one too early.
  EXPECT_FALSE(Logged("section FLASH13 skipped"));
}

TEST_F(FileFormat, AFragmentedSelectionFailsTheSaveAndKeepsTheFile) {
  std::string sFile = ProjectFile("many.parvi", "the old file\r\n");
  ASSERT_EQ(PROJ_Create(P("new.parvi").c_str()), 0);
  // Overwrites the old file and makes it the project's file, so that the failing save below aims
  // at a file with known content.
  ASSERT_EQ(PROJ_SaveProjectAs(sFile.c_str()), 0);
  std::string sSaved = TestReadFile(sFile);
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  PROJ_GetCpuSettings(pCpu.get());
  pCpu->DeviceIndex = (uint32_t)MCUDB_FindDevice("SIM-MANY");
  PROJ_CheckBankInfoUpdate(pCpu.get(), pFlash.get(), 1);
  // 0x55 sets bits 0, 2, 4 and 6 of a byte, so no two selected sectors adjoin and each becomes a
  // run of its own, which makes the line too long.
  std::memset(pFlash->aBanks[0].aSectorSel, 0x55, sizeof(pFlash->aBanks[0].aSectorSel));  /* every other sector */
  PROJ_SetCpuSettings(pCpu.get());
  PROJ_SetFlashSettings(pFlash.get());
  EXPECT_EQ(PROJ_SaveProject(), -1);
  ASSERT_EQ(BoxesWith("too fragmented").size(), 1u);
  EXPECT_EQ(BoxesWith("too fragmented")[0].Text,
            "Could not save project file [" + sFile +
                "]\nThe sector selection of flash bank 0 is too fragmented to be stored.");
  EXPECT_EQ(TestReadFile(sFile), sSaved);
  // The modified mark stays set after the failed save, so the changes still count as unsaved.
  EXPECT_EQ(PROJ_IsModified(), 1);
  EXPECT_TRUE(Logged("Failed to save project file"));
}

TEST_F(FileFormat, ATextTheFileCannotHoldFailsTheSave) {
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("sim-cm4f.parvi"));
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  // A quote inside the text would end the value early when the file is read. The settings take the
  // text; the refusal comes with the save.
  UTIL_CopyString(pCpu->aInitSteps[0].Comment, "the \"real\" reset", sizeof(pCpu->aInitSteps[0].Comment));
  PROJ_SetCpuSettings(pCpu.get());
  EXPECT_EQ(PROJ_SaveProject(), -1);
  EXPECT_EQ(BoxesWith("\"InitStep0_Comment\" in section [CPU]").size(), 1u);
  EXPECT_EQ(TestReadFile(P("sim-cm4f.parvi")), sBefore);
  EXPECT_EQ(PROJ_IsModified(), 1);
}

}  // namespace

TEST_F(FileFormat, AnAcceptedBankUpdateChecksTheBanksForOverlaps) {
  StartSim();
  std::string sText = TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/sim-cm4f.parvi");
  // The search text includes the closing bracket, so it finds [FLASH] itself and not [FLASH0].
  // What lies between it and [PRODUCTION] is swapped for two banks that start out apart, at 0x1000
  // and 0.
  size_t At = sText.find("[FLASH]");
  size_t End = sText.find("[PRODUCTION]");
  ASSERT_NE(At, std::string::npos);
  ASSERT_NE(End, std::string::npos);
  /* the internal bank's base is outdated; after the update it equals the external bank's */
  sText.replace(At, End - At,
                "[FLASH]\n  NumBanks = 2\n[FLASH0]\n  BankName = \"Internal Flash\"\n  BaseAddr = 0x00001000\n"
                "[FLASH1]\n  BankName = \"External\"\n  BaseAddr = 0x00000000\n  AutoDetect = 1\n");
  Gui.QueueBoxAnswer("Project auto-update", 0);  /* "Update project" */
  // The operation stays open until the checks are done; APP_HasError is asked before it ends.
  APP_BeginOperation("Open project");
  ASSERT_EQ(PROJ_Open(ProjectFile("outdated.parvi", sText).c_str()), 0);
  // The update moves bank 0 to the device's base 0, where bank 1 already is. The overlap shows
  // just when the banks are compared after the update; it counts as an error, yet the open
  // succeeds.
  EXPECT_TRUE(Logged("Flash banks in the project are overlapping.")) << Gui.LogText();
  EXPECT_TRUE(Logged("Bank[0] @ 0x0 <---> Bank[1] @ 0x0")) << Gui.LogText();
  EXPECT_TRUE(APP_HasError());
  APP_EndOperationEx(nullptr);
}
