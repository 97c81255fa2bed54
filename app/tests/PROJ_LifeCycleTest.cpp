/* The project's life cycle: create and open, the save question, saving
 * and saving as, a project that fails to read, the serial-number file
 * names, closing with AutoSaveProject and at program exit. */
#include <sys/stat.h>

#include "APP_TestSupport.h"

namespace {

// The base set-up runs before the simulation is started, and the list of recent projects is loaded
// last, so a test can compare the list's first entry and count with what it opened or saved.
struct LifeCycle : public AppTest {
  void SetUp() override {
    AppTest::SetUp();
    StartSim();
    APP_LoadMRUList(APP_MRU_PROJECTS, "Software\\Kovren\\Parvi\\", 10);
  }
  // Asks the stored settings, not the project module. The two can differ: after a failed open no
  // project is open, yet this still names the last file that was opened successfully.
  std::string CurrentProject() {
    char ac[512];
    SETUP_GetCurrentProject(ac, sizeof(ac));
    return ac;
  }
  std::string FileName() {
    char ac[512];
    return PROJ_GetFileName(ac, sizeof(ac)) == 0 ? ac : "<none>";
  }
  /* A change of the open project. */
  void Change() {
    // Reads the whole section, alters one field and stores it back. The value has to differ from
    // the stored one, because storing an equal section is not counted as a change. Adding one
    // guarantees that on each call; the sim-cm4f fixture goes from 1 to 2.
    PROJ_PRODUCTION Prod;
    PROJ_GetProductionSettings(&Prod);
    ++Prod.SNValue;
    PROJ_SetProductionSettings(&Prod);
  }
};

TEST_F(LifeCycle, CreateIsModifiedOpenIsNot) {
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  EXPECT_EQ(PROJ_IsOpen(), 1);
  // Creating counts as one change, so a new project would raise the save question if it were
  // closed now.
  EXPECT_EQ(PROJ_GetModifiedCount(), 1u);
  EXPECT_EQ(FileName(), "");
  EXPECT_EQ(PROJ_IsSectorSelected(0, 65535), 1);  /* a new project's bank 0 selects every sector */
  EXPECT_EQ(Gui.WindowTitle(), "Kovren Parvi V9.64");
  // Clears the change left by the creation; otherwise the open below would first have to deal with
  // an unsaved project.
  PROJ_SetModified(0);
  // The path returned by Fixture is the one P builds for the same name, which is why the later
  // lines can refer to the opened file through P.
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  EXPECT_EQ(PROJ_GetModifiedCount(), 0u);
  EXPECT_EQ(Gui.WindowTitle(), "Kovren Parvi V9.64 - [" + P("sim-cm4f.parvi") + "]");
  Change();
  // The mark goes inside the brackets, after the name and a space. Storing the changed section is
  // enough to refresh the title; no separate update call is made.
  EXPECT_EQ(Gui.WindowTitle(), "Kovren Parvi V9.64 - [" + P("sim-cm4f.parvi") + " *]");
  EXPECT_TRUE(Logged("Opening project file [" + P("sim-cm4f.parvi") + "] ...\n"));
  EXPECT_TRUE(Logged(" - Project opened successfully\n"));
}

TEST_F(LifeCycle, CancellingTheSaveQuestionKeepsTheOpenProject) {
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  Change();
  uint32_t Count = PROJ_GetModifiedCount();
  // The answer is matched by a part of the box text and has to be queued before the call that
  // shows the box.
  Gui.QueueBoxAnswer("has been modified", GUI_BOX_CANCELLED);
  // A cancelled question is reported as "nothing done", a different result from the one for a file
  // that can't be read.
  EXPECT_EQ(PROJ_Open(Fixture("two-bank.parvi").c_str()), PROJ_RESULT_NOTHING);
  EXPECT_EQ(FileName(), P("sim-cm4f.parvi"));
  // The pending change survives the cancel with its count, so the next attempt to open another
  // project asks again.
  EXPECT_EQ(PROJ_GetModifiedCount(), Count);
  ASSERT_EQ(BoxesWith("has been modified").size(), 1u);
  EXPECT_EQ(BoxesWith("has been modified")[0].Text,
            "The Parvi project has been modified.\nDo you want to save your changes?");

  Gui.QueueBoxAnswer("has been modified", 1);  /* "No": the changes are dropped */
  // Taken after the change but before the answer is used. Equal contents afterwards show that "No"
  // wrote nothing to the old file.
  const std::string sBefore = TestReadFile(P("sim-cm4f.parvi"));
  EXPECT_EQ(PROJ_Open(P("two-bank.parvi").c_str()), 0);
  EXPECT_EQ(TestReadFile(P("sim-cm4f.parvi")), sBefore);
}

TEST_F(LifeCycle, SavingAnUnchangedProjectWritesNothing) {
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  // Comparing ids tells more than comparing contents here: a save that rewrote the same bytes
  // would leave the contents equal.
  SYS_FILE_ID Before, After;
  ASSERT_EQ(SYS_FILE_GetId(P("sim-cm4f.parvi").c_str(), &Before), 0);
  EXPECT_EQ(PROJ_SaveProject(), 0);
  ASSERT_EQ(SYS_FILE_GetId(P("sim-cm4f.parvi").c_str(), &After), 0);
  EXPECT_TRUE(SYS_FILE_IsSameId(&Before, &After));
  EXPECT_FALSE(Logged("Saving project file"));
}

TEST_F(LifeCycle, ANeverSavedProjectIsSavedThroughTheDialog) {
  ASSERT_EQ(PROJ_Create(nullptr), 0);
  EXPECT_EQ(PROJ_SaveProject(), -1);  /* no answer queued: the dialog was cancelled */
  // A cancelled dialog must not clear the modified state, or the next save would find nothing to
  // do.
  EXPECT_EQ(PROJ_IsModified(), 1);
  std::string sChosen = P("projects/board.parvi");
  Gui.QueueFileAnswer(sChosen);
  ASSERT_EQ(PROJ_SaveProject(), 0);
  std::vector<GUI_HEADLESS::DIALOG> v = Gui.Dialogs();
  // The first entry is the cancelled dialog, the second the answered one, so the details are
  // checked on index 1.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].Kind, "save");
  EXPECT_EQ(v[1].Caption, "Save project as");
  EXPECT_EQ(v[1].Filter, "Parvi project files (*.parvi)");
  EXPECT_EQ(PROJ_IsModified(), 0);
  EXPECT_EQ(FileName(), sChosen);
  // The text is matched with its two-space indent and CR LF line end, so a change of the written
  // format shows up here as well.
  EXPECT_NE(TestReadFile(sChosen).find("  ChipName = \"Cortex-M0\"\r\n"), std::string::npos);
  // One successful save updates the file name, the current project in the settings and the first
  // recent entry together.
  EXPECT_EQ(CurrentProject(), sChosen);
  char ac[512];
  ASSERT_EQ(APP_GetMRUEntry(APP_MRU_PROJECTS, 0, ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), sChosen);
  SETUP_GetProjectFilesPath(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), P("projects/"));  /* the dialog's folder becomes the project folder */
  Change();  /* from now on a save goes to the file without a dialog */
  ASSERT_EQ(PROJ_SaveProject(), 0);
  EXPECT_EQ(Gui.Dialogs().size(), 2u);
}

TEST_F(LifeCycle, AReadOnlyFileOffersSaveAs) {
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  // Takes write permission away from the owner too, while the project stays open in memory.
  ASSERT_EQ(chmod(P("sim-cm4f.parvi").c_str(), 0444), 0);
  Change();
  EXPECT_EQ(PROJ_SaveProject(), -1);  /* default "No" */
  std::string sAsk = "Could not save project file [" + P("sim-cm4f.parvi") +
                     "]\nFile has read only attribute!\nSave as new project?";
  ASSERT_EQ(BoxesWith(sAsk).size(), 1u);
  EXPECT_EQ(BoxesWith(sAsk)[0].Btn0, "Yes");
  // Answers are button indexes: 0 is the first button, "Yes", and 1 is "No". Without a queued
  // answer the default applies, so the save above gave up.
  EXPECT_EQ(BoxesWith(sAsk)[0].DefaultAnswer, 1);
  EXPECT_EQ(PROJ_IsModified(), 1);
  // One call to save uses both answers, first for the box and then for the file dialog, so both
  // must be queued beforehand.
  Gui.QueueBoxAnswer("Save as new project?", 0);
  Gui.QueueFileAnswer(P("writable.parvi"));
  EXPECT_EQ(PROJ_SaveProject(), 0);
  EXPECT_EQ(FileName(), P("writable.parvi"));
  EXPECT_EQ(PROJ_IsModified(), 0);
  chmod(P("sim-cm4f.parvi").c_str(), 0644);
}

TEST_F(LifeCycle, AFileThatFailsToReadIsNotRemembered) {
  // A good open first gives the settings and the recent list a known entry, which the failing
  // files must leave in place.
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  ASSERT_EQ(PROJ_Close(), 0);
  for (const char* sBad : {"file-version-3.parvi", "missing.parvi"}) {
    // The missing file only gets a path from P, as there is no fixture to supply; the other one
    // exists but has unreadable contents.
    std::string sFile = std::string(sBad) == "missing.parvi" ? P(sBad) : Fixture(sBad);
    EXPECT_EQ(PROJ_Open(sFile.c_str()), PROJ_RESULT_FAILED) << sBad;
    EXPECT_EQ(PROJ_IsOpen(), 0);
    EXPECT_EQ(CurrentProject(), P("sim-cm4f.parvi")) << sBad;
    char ac[512];
    ASSERT_EQ(APP_GetMRUEntry(APP_MRU_PROJECTS, 0, ac, sizeof(ac)), 0);
    EXPECT_EQ(std::string(ac), P("sim-cm4f.parvi")) << sBad;
    // Still one entry: a failed name is neither added nor put in place of the good one.
    EXPECT_EQ(APP_GetMRUCount(APP_MRU_PROJECTS), 1);
    EXPECT_TRUE(Logged(" - Failed\n"));
  }
}

TEST_F(LifeCycle, SerialNumberFilesLieBesideTheProject) {
  char ac[512] = "x";
  EXPECT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), -1);  /* no project */
  ASSERT_EQ(TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/sim-cm4f.parvi", P("Board.parvi")), true);
  ASSERT_EQ(PROJ_Open(P("Board.parvi").c_str()), 0);
  ASSERT_EQ(PROJ_GetSerialFileName(ac, sizeof(ac)), 0);
  // The project's extension is dropped and the suffix appended, keeping folder and letter case:
  // Board.parvi gives Board_Serial.txt.
  EXPECT_EQ(std::string(ac), P("Board_Serial.txt"));
  ASSERT_EQ(PROJ_GetSNListFileName(ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), P("Board_SNList.txt"));
  // Too small even without the folder: "Board_Serial.txt" has 16 characters and needs a 17th byte
  // for the terminator.
  char acSmall[16];
  EXPECT_EQ(PROJ_GetSerialFileName(acSmall, sizeof(acSmall)), -1);  /* never a cut name */
  // On failure the buffer is emptied, so a caller that ignores the result finds no partial file
  // name.
  EXPECT_STREQ(acSmall, "");
}

TEST_F(LifeCycle, AutoSaveSavesWithoutAsking) {
  ASSERT_EQ(SETUP_SetAutoSaveProject(1), 0);
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  Change();
  ASSERT_EQ(PROJ_Close(), 0);
  EXPECT_TRUE(BoxesWith("has been modified").empty());
  // The fixture's value 1 was raised by Change, so finding 2 in the file proves that closing wrote
  // the new state.
  EXPECT_NE(TestReadFile(P("sim-cm4f.parvi")).find("  SNValue = 0x00000002\r\n"), std::string::npos);
  EXPECT_TRUE(Logged("Project saved successfully"));
  EXPECT_TRUE(Logged("Project closed"));
}

TEST_F(LifeCycle, ClosingAtExitWithTheAutoExitFlagDropsTheChanges) {
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  const std::string sBefore = TestReadFile(P("sim-cm4f.parvi"));
  Change();
  APP_SetAutoExit(1);
  ASSERT_EQ(PROJ_CloseOnExit(), 0);
  EXPECT_TRUE(Logged("Project changes not saved (command line asked to exit).\n"));
  // No box of any kind may appear, since the program was asked to exit by itself.
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_EQ(TestReadFile(P("sim-cm4f.parvi")), sBefore);
  EXPECT_EQ(PROJ_Init(), -1);  /* closed for good */
  // The file is intact and opened before, but after a completed exit close the call does nothing,
  // which is not the same as failing.
  EXPECT_EQ(PROJ_Open(P("sim-cm4f.parvi").c_str()), PROJ_RESULT_NOTHING);
}

TEST_F(LifeCycle, ClosingAtExitAsksAndMayBeCancelled) {
  ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  Change();
  Gui.QueueBoxAnswer("has been modified", GUI_BOX_CANCELLED);
  EXPECT_EQ(PROJ_CloseOnExit(), -1);
  EXPECT_EQ(PROJ_IsOpen(), 1);  /* the program runs on with its project */
  // In contrast to a completed exit close, a cancelled one leaves the module usable, so
  // initialising still succeeds.
  EXPECT_EQ(PROJ_Init(), 0);
  EXPECT_FALSE(Logged("Project changes not saved"));
}

TEST_F(LifeCycle, NoProjectOpen) {
  EXPECT_EQ(PROJ_CheckOpen(), 0);
  EXPECT_EQ(BoxesWith("No project file opened.").size(), 1u);
  PROJ_FLASH* pFlash = new PROJ_FLASH;
  PROJ_GetFlashSettings(pFlash);
  // With no project the getter still fills the record, here with one bank, so callers receive
  // defined values.
  EXPECT_EQ(pFlash->NumBanks, 1u);
  EXPECT_EQ(pFlash->aBanks[0].BaseAddr, 0xFFFFFFFFu);
  delete pFlash;
  PROJ_GENERAL g;
  // The fill pattern makes untouched fields visible: the zeros checked below can only come from
  // the getter.
  std::memset(&g, 0x5A, sizeof(g));
  PROJ_GetGeneralSettings(&g);
  EXPECT_EQ(g.ConnectMode, 0u);
  EXPECT_EQ(g.CurrentFile[0], 0);
  // Closing with nothing open counts as success but shows the same message as the check above,
  // hence two boxes in total.
  EXPECT_EQ(PROJ_Close(), 0);
  EXPECT_EQ(BoxesWith("No project file opened.").size(), 2u);
}

TEST_F(LifeCycle, OpeningThroughTheDialog) {
  // A null name and an empty name both lead to the open dialog.
  EXPECT_EQ(PROJ_Open(nullptr), PROJ_RESULT_NOTHING);  /* cancelled */
  Gui.QueueFileAnswer(Fixture("sim-cm4f.parvi"));
  EXPECT_EQ(PROJ_Open(""), 0);
  std::vector<GUI_HEADLESS::DIALOG> v = Gui.Dialogs();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].Kind, "open");
  EXPECT_EQ(v[1].Caption, "Open project");
  EXPECT_EQ(v[1].Filter, "All files (*.*);;Parvi project files (*.parvi)");
  EXPECT_EQ(v[1].SelFilter, "Parvi project files (*.parvi)");
  // Opening passes the menu state on by itself; this test never calls the update function.
  EXPECT_TRUE(Gui.HasMenuState());
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().IsProjectOpen, 1);
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().HasRecentProjects, 1);
  APP_PROJECT_INFO* pInfo = new APP_PROJECT_INFO;
  Gui.GetProjectInfo(pInfo);
  EXPECT_EQ(pInfo->IsOpen, 1);
  EXPECT_STREQ(pInfo->acDisplayName, "SimChip SIM-CM4F");
  EXPECT_STREQ(pInfo->acBaseName, "sim-cm4f");
  EXPECT_EQ(pInfo->aBank[0].Size, 0x40000u);  /* 8 x 16 KB and 128 KB */
  delete pInfo;
}

TEST_F(LifeCycle, TheMenuStateFollowsTheProject) {
  APP_UpdateMenuState();
  // This is a copy, so it has to be fetched again after each update to see new values.
  APP_MENU_STATE s = Gui.MenuState<APP_MENU_STATE>();
  EXPECT_EQ(s.IsProjectOpen, 0);
  EXPECT_EQ(s.HasProject, 0);
  ASSERT_EQ(PROJ_Open(Fixture("two-bank.parvi").c_str()), 0);
  APP_UpdateMenuState();
  s = Gui.MenuState<APP_MENU_STATE>();
  EXPECT_EQ(s.IsProjectOpen, 1);
  EXPECT_EQ(s.IsProjectModified, 0);
  EXPECT_EQ(s.UseATEModuleSelection, 1);
  EXPECT_EQ(s.IsFullOpSet, 0);  /* GUIMode 1 */
  EXPECT_EQ(s.HasCFIBank, 1);    /* the external bank auto-detects its chip */
  EXPECT_EQ(s.IsTargetConnected, 0);
  EXPECT_EQ(s.HasProject, 1);
  // The command-line pass lifts the limit set by the project's GUI mode, but the menu shows it
  // only after the next update.
  APP_SetCmdLinePass(1);
  APP_UpdateMenuState();
  EXPECT_EQ(Gui.MenuState<APP_MENU_STATE>().IsFullOpSet, 1);
}

}  // namespace
