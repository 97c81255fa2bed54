/* The SPI project's life cycle: create and open, the save question with
 * and without the command line, AutoSaveProject, saving and saving as
 * (also where they fail), a file that fails to read, the close at exit,
 * the serial-number file paths and the refresh notifier. */
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SETUP.h"
#include "SPI_TestSupport.h"

namespace {

// The notifier is a free function and has no fixture to store into, so its calls are collected
// here. SetUp empties the list, because it outlives a single test.
std::vector<uint32_t> g_aRefresh;
void _OnChanged(uint32_t Refresh) { g_aRefresh.push_back(Refresh); }

struct SpiLifeCycle : public SpiTest {
  void SetUp() override {
    SpiTest::SetUp();
    g_aRefresh.clear();
  }
  static std::string CurrentProject() {
    char ac[512];
    SETUP_GetCurrentProject(ac, sizeof(ac));
    return ac;
  }
  static std::string FileName() {
    char ac[512];
    return PROJ_GetFileName(ac, sizeof(ac)) == 0 ? ac : "<none>";
  }
  static std::string FirstRecentProject() {
    char ac[APP_MRU_PATH_SIZE];
    return APP_GetMRUEntry(APP_MRU_PROJECTS, 0, ac, sizeof(ac)) == 0 ? ac : "<none>";
  }
  /* A change of the open project. */
  static void Change() {
    std::unique_ptr<SPI_PROJ_PRODUCTION> p(new SPI_PROJ_PRODUCTION());
    PROJ_GetProductionSettings(p.get());
    // Counting up makes each call a real difference; setting an equal record would not count as a
    // change. In nor16m.parvi the number starts at 0, so the first call leads to the "SNValue =
    // 0x00000001" that several tests look for.
    ++p->SNValue;
    PROJ_SetProductionSettings(p.get());
  }
};

TEST_F(SpiLifeCycle, ACreatedProjectIsModifiedAndOnDiskOnlyOnceSaved) {
  ASSERT_EQ(PROJ_Create(P("new.parvi").c_str()), 0);
  EXPECT_EQ(PROJ_IsOpen(), 1);
  // This is a count of changes and not a flag. Creating counts as one, so a new project that
  // nobody has touched still leads to the save question.
  EXPECT_EQ(PROJ_GetModified(), 1u);
  EXPECT_EQ(TestReadFile(P("new.parvi")), "<missing>");
  EXPECT_EQ(FileName(), P("new.parvi"));
  EXPECT_EQ(CurrentProject(), P("new.parvi"));
  EXPECT_TRUE(Logged("Creating new project file [" + P("new.parvi") + "] ...\n"));
  EXPECT_TRUE(Logged("New project created successfully\n"));
  std::unique_ptr<SPI_PROJ_DATA> p = Live();  /* the new-project defaults */
  EXPECT_EQ(p->Cpu.Speed0, 50000u);
  EXPECT_EQ(p->Flash.CmdInitPageProg, 0x41);
  EXPECT_EQ(p->Flash.CmdEraseSector, 0xD8);
  EXPECT_EQ(p->Flash.AutoDetect, 1u);
  // These three values are the ones of a new project. A file that lacks the keys reads 1, 8 and 0
  // instead.
  EXPECT_EQ(p->Production.EraseType, 2);
  EXPECT_EQ(p->Production.SNLen, 0u);
  EXPECT_EQ(p->Production.TargetPowerDelay, 200u);
  ASSERT_EQ(PROJ_SaveProject(), 0);
  EXPECT_NE(TestReadFile(P("new.parvi")), "<missing>");
  EXPECT_EQ(PROJ_IsModified(), 0);
}

TEST_F(SpiLifeCycle, CreatingOverAnExistingFileFailsWithTheOldProjectClosed) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("nor16m.parvi"));
  // The open project is closed before the target is checked, so a refused create leaves no project
  // open. The existing file must keep its contents.
  EXPECT_EQ(PROJ_Create(P("nor16m.parvi").c_str()), PROJ_ERR_FILE);
  ASSERT_EQ(BoxesWith("File already exist:\n" + P("nor16m.parvi")).size(), 1u);
  EXPECT_TRUE(Logged(" - Failed\n"));
  EXPECT_EQ(PROJ_IsOpen(), 0);
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), sBefore);
}

TEST_F(SpiLifeCycle, TheSaveQuestionAndItsAnswers) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("nor16m.parvi"));
  Change();
  Gui.QueueBoxAnswer("has been modified", 1);  /* "No": the changes are dropped, the new project starts modified */
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  ASSERT_EQ(BoxesWith("has been modified").size(), 1u);
  const GUI_HEADLESS::BOX b = BoxesWith("has been modified")[0];
  EXPECT_EQ(b.Text, "The Parvi project has been modified.\nDo you want to save your changes?");
  EXPECT_EQ(b.Btn0, "Yes");
  EXPECT_EQ(b.Btn1, "No");
  // Answers are button numbers: 0 is "Yes" and 1 is "No". A box without a queued answer gets this
  // default, which drops the changes.
  EXPECT_EQ(b.DefaultAnswer, 1);
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), sBefore);
  EXPECT_EQ(PROJ_GetModified(), 1u);

  /* "Yes" on an unnamed project: the save dialog; cancelled, the project stays open with its changes */
  Gui.QueueBoxAnswer("has been modified", 0);
  // No file name is queued, which counts as cancelling the dialog. The close then has to give up
  // as a whole, since going on would lose changes the user asked to keep.
  EXPECT_EQ(PROJ_Close(), -1);
  EXPECT_EQ(PROJ_IsOpen(), 1);
  EXPECT_EQ(PROJ_IsModified(), 1);
  Gui.QueueBoxAnswer("has been modified", 0);
  // Both answers must be queued before the close, which asks the question and opens the dialog
  // within the one call.
  Gui.QueueFileAnswer(P("kept.parvi"));
  EXPECT_EQ(PROJ_Close(), 0);
  EXPECT_EQ(PROJ_IsOpen(), 0);
  EXPECT_NE(TestReadFile(P("kept.parvi")), "<missing>");
  EXPECT_EQ(CurrentProject(), P("kept.parvi"));
  EXPECT_TRUE(Logged(" - Project closed\n"));
}

TEST_F(SpiLifeCycle, AutoSaveProjectSavesWithoutAQuestion) {
  // With this setting on, closing saves a modified project by itself. The checks below want both
  // the new number in the file and no question.
  ASSERT_EQ(SETUP_SetAutoSaveProject(1), 0);
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("nor16m.parvi"));
  Change();
  EXPECT_EQ(PROJ_Close(), 0);
  EXPECT_TRUE(BoxesWith("has been modified").empty());
  EXPECT_NE(TestReadFile(P("nor16m.parvi")), sBefore);
  EXPECT_NE(TestReadFile(P("nor16m.parvi")).find("SNValue = 0x00000001"), std::string::npos);
}

TEST_F(SpiLifeCycle, OnTheCommandLineTheQuestionIsLoggedAndAnsweredNo) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("nor16m.parvi"));
  Change();
  // During the command line pass nobody can answer a box, so the question goes to the log and the
  // changes are dropped. The close itself still succeeds.
  APP_SetCmdLinePass(1);
  EXPECT_EQ(PROJ_Close(), 0);
  APP_SetCmdLinePass(0);
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_TRUE(Logged("Parvi SPI V9.64: The Parvi project has been modified.\nDo you want to save your changes?"));
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), sBefore);
  EXPECT_EQ(PROJ_IsOpen(), 0);
}

TEST_F(SpiLifeCycle, TheCloseAtExitDropsChangesWhenTheCommandLineAsksToExit) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("nor16m.parvi"));
  Change();
  // Here not even the question is logged. One line tells that the changes were not saved.
  APP_SetAutoExit(1);
  EXPECT_EQ(PROJ_CloseOnExit(), 0);
  EXPECT_TRUE(Logged("Project changes not saved (command line asked to exit).\n"));
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_EQ(TestReadFile(P("nor16m.parvi")), sBefore);

  /* afterwards every project operation refuses, silently */
  Gui.ClearLog();
  // The buffer starts with a text and the speed with 7, so the checks below can see that refused
  // calls clear what they were given instead of leaving it as it was.
  char ac[64] = "x";
  std::unique_ptr<SPI_PROJ_DATA> p(new SPI_PROJ_DATA());
  p->Cpu.Speed0 = 7;
  EXPECT_EQ(PROJ_Init(), -1);
  // After the close at exit the answer is -1, not the 0 of a closed project. A plain truth test
  // would take -1 for open, so callers have to compare with 1.
  EXPECT_EQ(PROJ_IsOpen(), -1);
  EXPECT_EQ(PROJ_Open(P("nor16m.parvi").c_str()), -1);
  EXPECT_EQ(PROJ_Open(nullptr), -1);
  EXPECT_EQ(PROJ_Create(nullptr), -1);
  EXPECT_EQ(PROJ_SaveProject(), -1);
  EXPECT_EQ(PROJ_SaveProjectAs(P("x.parvi").c_str()), -1);
  EXPECT_EQ(PROJ_Close(), -1);
  EXPECT_EQ(PROJ_LoadSpi(), -1);
  EXPECT_EQ(PROJ_SaveSpi(), -1);
  EXPECT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
  PROJ_GetCpuSettings(&p->Cpu);
  EXPECT_EQ(p->Cpu.Speed0, 0u);
  // The change tests have no error value: they report no change, so nothing asks to store settings
  // any more.
  EXPECT_EQ(PROJ_IsCpuChanged(&p->Cpu), 0);
  // A second close at exit is harmless and reports success again.
  EXPECT_EQ(PROJ_CloseOnExit(), 0);
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_TRUE(Gui.Dialogs().empty());
  EXPECT_EQ(Gui.LogText(), "");
  APP_SetAutoExit(0);
}

TEST_F(SpiLifeCycle, TheCloseAtExitWithoutTheCommandLineAsks) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  Change();
  Gui.QueueBoxAnswer("has been modified", 0);  /* "Yes" */
  EXPECT_EQ(PROJ_CloseOnExit(), 0);
  EXPECT_NE(TestReadFile(P("nor16m.parvi")).find("SNValue = 0x00000001"), std::string::npos);
  // The final state is the same as after dropping the changes: the project functions refuse from
  // here on, whichever way the question was answered.
  EXPECT_EQ(PROJ_IsOpen(), -1);
}

TEST_F(SpiLifeCycle, AFailedSaveAsKeepsTheNameTheProjectHad) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  Change();
  // A path that leads through an ordinary file cannot be created whatever rights the user has. A
  // write-protected folder would not stop an administrator.
  WriteText(P("plain.txt"), "a file, not a folder");
  const std::string sBad = P("plain.txt/no/x.parvi");  /* a folder that does not exist and cannot be made */
  EXPECT_EQ(PROJ_SaveProjectAs(sBad.c_str()), -1);
  EXPECT_TRUE(Logged("Saving project file [" + sBad + "] ...\n"));
  EXPECT_TRUE(Logged(" - Failed to save project file\n"));
  EXPECT_EQ(PROJ_IsModified(), 1);
  // The new name must not stick after a failure. Otherwise the next plain save would go to the
  // path that has just failed.
  EXPECT_EQ(FileName(), P("nor16m.parvi"));
  EXPECT_EQ(CurrentProject(), P("nor16m.parvi"));
  ASSERT_EQ(PROJ_SaveProject(), 0);  /* the next plain save writes the old name */
  EXPECT_NE(TestReadFile(P("nor16m.parvi")).find("SNValue = 0x00000001"), std::string::npos);
  EXPECT_EQ(TestReadFile(sBad), "<missing>");
  EXPECT_EQ(PROJ_IsModified(), 0);
}

TEST_F(SpiLifeCycle, ASaveAsMakesTheNewNameCurrent) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  Gui.QueueFileAnswer(P("sub/renamed.parvi"));
  // The target folder is made before the save, although its file name was already queued. The
  // order of these two lines does not matter, but both must precede the save.
  ASSERT_EQ(SYS_DIR_Create((P("sub") + "/").c_str()), 0);
  ASSERT_EQ(PROJ_SaveProjectAs(nullptr), 0);
  ASSERT_EQ(Gui.Dialogs().size(), 1u);
  EXPECT_EQ(Gui.Dialogs()[0].Caption, "Save project as");
  EXPECT_EQ(Gui.Dialogs()[0].Filter, "Parvi project files (*.parvi)");
  EXPECT_EQ(Gui.Dialogs()[0].SelFilter, "Parvi project files (*.parvi)");
  EXPECT_EQ(Gui.Dialogs()[0].StartPath, P("nor16m.parvi"));
  EXPECT_EQ(FileName(), P("sub/renamed.parvi"));
  EXPECT_EQ(CurrentProject(), P("sub/renamed.parvi"));
  EXPECT_EQ(FirstRecentProject(), P("sub/renamed.parvi"));
  // The project is unmodified, yet the file is written. A plain save would have skipped it, but
  // under a new name there is nothing on disk to rely on.
  EXPECT_EQ(TestReadFile(P("sub/renamed.parvi")), TestReadFile(Source("nor16m.parvi")));
  Gui.QueueFileAnswer("");  /* cancelled: nothing changes */
  EXPECT_EQ(PROJ_SaveProjectAs(nullptr), -1);
  EXPECT_EQ(FileName(), P("sub/renamed.parvi"));
}

TEST_F(SpiLifeCycle, AReadOnlyFileOffersASaveAs) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  Change();
  ASSERT_EQ(chmod(P("nor16m.parvi").c_str(), 0444), 0);
  // The refusal also keeps the project modified, so the second attempt below has something to
  // save.
  EXPECT_EQ(PROJ_SaveProject(), -1);  /* the default answer "No" */
  ASSERT_EQ(BoxesWith("File has read only attribute!\nSave as new project?").size(), 1u);
  EXPECT_TRUE(Logged(" - Failed to save project file\n"));
  Gui.QueueBoxAnswer("Save as new project?", 0);
  Gui.QueueFileAnswer(P("writable.parvi"));
  EXPECT_EQ(PROJ_SaveProject(), 0);
  // Accepting the offer is a full save as: the project takes the new name and is no longer
  // modified.
  EXPECT_EQ(FileName(), P("writable.parvi"));
  EXPECT_EQ(PROJ_IsModified(), 0);
  // The write permission is given back so that the changed mode does not outlast the test.
  chmod(P("nor16m.parvi").c_str(), 0644);
}

TEST_F(SpiLifeCycle, AFileThatFailsToReadIsNeitherCurrentNorRecent) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  for (const std::string& sBad : {P("missing.parvi"), P("")}) {
    Gui.ClearBoxes();
    EXPECT_EQ(PROJ_Open(sBad.c_str()), PROJ_ERR_FILE) << sBad;
    EXPECT_EQ(Gui.Boxes().size(), 1u) << sBad;
    // The old project is closed before the new file is read, so after a failure none is open. The
    // current name and the recent list still point to the last file that was read successfully.
    EXPECT_EQ(PROJ_IsOpen(), 0);
    EXPECT_EQ(CurrentProject(), P("nor16m.parvi"));
    EXPECT_EQ(FirstRecentProject(), P("nor16m.parvi"));
  }
  // Both bad paths were tried after one good open, so the list must still hold a single entry.
  EXPECT_EQ(APP_GetMRUCount(APP_MRU_PROJECTS), 1);
}

TEST_F(SpiLifeCycle, SerialNumberFilesBesideTheProject) {
  char ac[512] = "x";
  EXPECT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), -1);  /* no project */
  EXPECT_STREQ(ac, "");
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  EXPECT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), -1);  /* unnamed: no file anywhere */
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(PROJ_GetSNListFileName(ac, sizeof(ac)), -1);
  // A new project counts as modified. Resetting the count lets the next create close it without
  // the save question.
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Create(P("board.parvi").c_str()), 0);
  EXPECT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), P("board_Serial.txt"));
  EXPECT_EQ(PROJ_GetSNListFileName(ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), P("board_SNList.txt"));
  EXPECT_EQ(PROJ_MakeSNFilePath("_X", ac, 8), -1);  /* a cut path would name another file */
  EXPECT_STREQ(ac, "");
  PROJ_SetModified(0);
  // The dot belongs to the folder, and the file has no extension. Cutting at the last dot of the
  // whole path would give "v1_Serial.txt", so a dot counts only behind the last separator.
  ASSERT_EQ(PROJ_Create(P("v1.2/board").c_str()), 0);
  EXPECT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), P("v1.2/board_Serial.txt"));
}

TEST_F(SpiLifeCycle, ChangesAskTheApplicationLayerToRefresh) {
  PROJ_SetChangedNotifier(_OnChanged);
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  ASSERT_FALSE(g_aRefresh.empty());
  // An open may notify several times on its way, so only the last call is checked.
  EXPECT_EQ(g_aRefresh.back(), PROJ_REFRESH_MENU);  /* the end of an open */
  g_aRefresh.clear();
  Change();
  ASSERT_EQ(g_aRefresh.size(), 1u);
  // One change gives one call with all its bits combined, not a call for each part of the window.
  EXPECT_EQ(g_aRefresh[0], PROJ_REFRESH_TITLE | PROJ_REFRESH_INFO | PROJ_REFRESH_MENU);
  Change();
  EXPECT_EQ(PROJ_GetModified(), 2u);
  g_aRefresh.clear();
  PROJ_SetModified(0);
  ASSERT_EQ(g_aRefresh.size(), 1u);
  // Resetting the count refreshes title and info but not the menu, unlike a change.
  EXPECT_EQ(g_aRefresh[0], PROJ_REFRESH_TITLE | PROJ_REFRESH_INFO);
  g_aRefresh.clear();
  std::unique_ptr<SPI_PROJ_PRODUCTION> p(new SPI_PROJ_PRODUCTION());
  PROJ_GetProductionSettings(p.get());
  PROJ_SetProductionSettings(p.get());  /* unchanged: nothing */
  EXPECT_TRUE(g_aRefresh.empty());
  EXPECT_EQ(PROJ_GetModified(), 0u);
}

TEST_F(SpiLifeCycle, TheDataFileOfTheProject) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  PROJ_SetDataFile("/data/Image.bin", 0x1000);
  uint32_t Addr = 0;
  EXPECT_STREQ(PROJ_GetDataFile(&Addr), "/data/Image.bin");
  EXPECT_EQ(Addr, 0x1000u);
  EXPECT_EQ(PROJ_GetModified(), 2u);  /* the address, then the path */
  char ac[APP_MRU_PATH_SIZE];
  ASSERT_EQ(APP_GetMRUEntry(APP_MRU_DATA_FILES, 0, ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "/data/Image.bin");
  PROJ_SetDataFile("/DATA/image.BIN", 0x1000);  /* the same path in other letters */
  // Path and address both count as equal here, so nothing is added to the count of 2.
  EXPECT_EQ(PROJ_GetModified(), 2u);
  PROJ_SetDataFile(std::string(600, 'a').c_str(), 0x2000);
  ASSERT_EQ(BoxesWith("Too large file name.").size(), 1u);
  EXPECT_STREQ(PROJ_GetDataFile(&Addr), "/data/Image.bin");
  // Path and address are handled separately: the path of 600 characters is refused and the old one
  // stays, but the new address 0x2000 is taken.
  EXPECT_EQ(Addr, 0x2000u);
}

TEST_F(SpiLifeCycle, ChangeTestsClearWhatCarriesNoMeaning) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);
  std::unique_ptr<SPI_PROJ_DATA> p = Live();
  // The host name is empty in this file, so byte 0 is its end and the filled bytes carry no text.
  // The test must ignore them, although a raw comparison of the records would differ.
  std::memset(p->General.HostName + 1, 'z', sizeof(p->General.HostName) - 1);  /* behind the terminator */
  EXPECT_EQ(PROJ_IsGeneralChanged(&p->General), 0);
  // Index 4 is the first step not in use, because the steps 0 to 3 are the four that count.
  std::memset(&p->Cpu.InitSteps[4], 0x77, sizeof(SPI_STEP));  /* beyond NumInitSteps 4 */
  EXPECT_EQ(PROJ_IsCpuChanged(&p->Cpu), 0);
  EXPECT_EQ(p->Cpu.InitSteps[4].Value0, 0u);  /* cleared in the caller's record too */
  p->Cpu.InitSteps[3].acComment[0] = 'w';     /* a step in use */
  EXPECT_EQ(PROJ_IsCpuChanged(&p->Cpu), 1);
  // The letter is put back so that the next result can come only from the changed number of exit
  // steps.
  p->Cpu.InitSteps[3].acComment[0] = 'W';
  p->Cpu.NumExitSteps = 0;
  EXPECT_EQ(PROJ_IsCpuChanged(&p->Cpu), 1);
  p->Flash.abID[2] = 0x19;
  EXPECT_EQ(PROJ_IsFlashParamsChanged(&p->Flash), 1);
  // A null record counts as unchanged and is not read.
  EXPECT_EQ(PROJ_IsGeneralChanged(nullptr), 0);
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Close(), 0);
  Gui.ClearBoxes();
  EXPECT_EQ(PROJ_IsFlashParamsChanged(&p->Flash), 0);  /* without a project, after the box */
  EXPECT_EQ(BoxesWith("No project file opened.").size(), 1u);
}

}  // namespace
