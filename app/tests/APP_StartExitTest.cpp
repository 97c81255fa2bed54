/*
 * Job 0 through APP_StartInit on the running worker, with the program's
 * folder in the test's folder (its own ETC/Parvi/Flash.csv): the log of a
 * start, the dialogs and projects of the start actions, the commands sent
 * for arguments, and the early ends (no flash-device list, no settings
 * file) with and without a run that is to end by itself.
 */
#include "APP_JobTestSupport.h"

#include <string>
#include <vector>

#include "APP_DATA.h"
#include "CMDLINE.h"
#include "SYS.h"

namespace {

/* The shipped list (header, the unspecified entry, one chip) and one more chip. */
const char kFlashList[] =
    "Manufacturer;Device;ID16;ID8;Skip;AlgoCode;AlgoVariant;DataWidth;FlagB;FlagC;FlagA;FlagD;Res13;Res14;Res15;"
    "Res16;Res17;Res18;Res19;Res20;Res21;SectorLayout\n"
    "Unspecified;Unspecified;0;0;0;0;0;16;0;0;0;0;;;;;;;;;;\"\"\n"
    "SimChip;SIM-NOR16-1M;22DA;DA;0;1;0;16;0;0;0;0;;;;;;;;;;\"2000[8];10000[15];\"\n"
    "SimChip;SIM-NOR16-2M;22DB;DB;0;1;0;16;0;0;0;0;;;;;;;;;;\"10000[32];\"\n";

SYS_HANDLE _hStarted;
void* _pStartedWith;
void _OnStarted(void* pOwner) {
  _pStartedWith = pOwner;
  SYS_EVENT_Set(_hStarted);
}

class StartTest : public JobTest {
protected:
  APP_START_INFO Info = {};
  std::vector<std::string> Args;
  std::vector<char*> Argv;

  void SetUp() override {
    JobTest::SetUp();
    _hStarted = SYS_EVENT_Create(1, 0);
    _pStartedWith = nullptr;
    StartSim();
    ASSERT_EQ(SYS_DIR_Create(P("prog").c_str()), 0);
    SYS_TEST_SetExePath(P("prog/Parvi").c_str());  /* after the library was loaded from beside the tests */
  }
  void TearDown() override {
    SYS_TEST_SetExePath(nullptr);
    SYS_CloseHandle(_hStarted);
    JobTest::TearDown();
  }
  void WithFlashList() {
    ASSERT_EQ(SYS_DIR_Create(P("prog/ETC").c_str()), 0);
    ASSERT_EQ(SYS_DIR_Create(P("prog/ETC/Parvi").c_str()), 0);
    WriteText(P("prog/ETC/Parvi/Flash.csv"), kFlashList);
  }
  /* Posts job 0 with the program name and these arguments; returns once it completed. */
  void Start(const std::vector<std::string>& aArgs, int ShowMode = 1) {
    Args = {"Parvi"};
    Args.insert(Args.end(), aArgs.begin(), aArgs.end());
    Argv.clear();
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    Info.argv = Argv.data();
    Info.argc = (int32_t)Argv.size();
    Info.ShowMode = ShowMode;
    Gui.ClearLog();
    Sim().MarkTrace();
    CMDLINE_Reset();
    SYS_EVENT_Reset(_hStarted);
    ASSERT_EQ(APP_StartInit(Gui.Window(), &Info, _OnStarted), 0);
    ASSERT_EQ(SYS_EVENT_Wait(_hStarted, 20000), SYS_WAIT_OBJECT_0) << "job 0 did not complete";
    EXPECT_EQ(_pStartedWith, (void*)Gui.Window());
  }
};

TEST_F(StartTest, LogsTheVersionsTheArgumentsAndBothDeviceLists) {
  WithFlashList();
  int NumBefore = FLASHDEV_GetNumDevices();  /* the list appends what it reads */
  Start({"-zelvodevicesxmlpath", "a b"});
  std::string sLog = Gui.LogText();
  size_t At = sLog.find("Application log started");
  ASSERT_NE(At, std::string::npos) << sLog;
  EXPECT_NE(sLog.find("V9.64 (Parvi compiled ", At), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("VezorEVI.dll V", At), std::string::npos) << sLog;
  size_t Args = sLog.find("Optional command line parameters found");
  ASSERT_NE(Args, std::string::npos);
  EXPECT_NE(sLog.find("[1]: -zelvodevicesxmlpath", Args), std::string::npos);
  EXPECT_NE(sLog.find("[2]: a b", Args), std::string::npos);
  EXPECT_TRUE(Logged("Reading flash device list [" + P("prog/") + "ETC/Parvi/Flash.csv] ...")) << sLog;
  EXPECT_TRUE(Logged("List of flash devices read successfully (" + std::to_string(NumBefore + 3 - 1) + " Devices)"))
      << sLog;  /* 3 entries more */
  EXPECT_TRUE(Logged("List of MCU devices read successfully (" + std::to_string(MCUDB_GetNumDevices()) +
                     " Devices)"));
  EXPECT_GT(MCUDB_GetNumDevices(), 0);
  EXPECT_EQ(Info.CloseAtOnce, 0);
  EXPECT_EQ(TraceCount("{\"command\":\"SuppressEmuUSBDialog\"}"), 1u);
  EXPECT_EQ(TraceCount("{\"command\":\"ZelvoDevicesXMLPath = a b\"}"), 1u);
  EXPECT_EQ(Gui.ViewMode(), 1);
  EXPECT_FALSE(Gui.IsCloseRequested()) << "no -exit: the window stays";
  EXPECT_GE(Gui.NumRecentFileUpdates(), 1);
}

TEST_F(StartTest, AFirstArgumentDisHDIsSentWithoutItsDash) {
  WithFlashList();
  Start({"-DisHDTest"});
  EXPECT_EQ(TraceCount("{\"command\":\"SuppressEmuUSBDialog\"}"), 1u);
  EXPECT_EQ(TraceCount("{\"command\":\"DisHDTest\"}"), 1u);
  EXPECT_FALSE(Logged("Incorrect command line option")) << "both passes skip it";
  EXPECT_EQ(APP_GetCmdLineError(), 0);
}

TEST_F(StartTest, WithoutArgumentsNothingIsSentAndTheWelcomeDialogIsAskedFor) {
  WithFlashList();
  Start({});
  EXPECT_EQ(TraceCount("{\"command\":\"SuppressEmuUSBDialog\"}"), 0u);
  EXPECT_FALSE(Logged("Optional command line parameters found"));
  EXPECT_EQ(Info.ShowWelcomeDlg, 1);
  EXPECT_EQ(Info.ShowNewProjDlg, 0);
  EXPECT_NE(PROJ_IsOpen(), 1) << "job 0 opens no project";
}

/* The start choices a run leaves in the record: which dialog, and whether
 * job 0 opened a project itself. */
TEST_F(StartTest, StartActionsChooseTheDialogsAndTheProject) {
  WithFlashList();
  struct CASE {
    const char* sName;
    int StoredAction;
    std::vector<std::string> Args;
    int ShowMode, Choice;
    int Welcome, NewProj, ChoiceAfter;
    bool Opened;
  } aCase[] = {
      {"stored 2: new-project dialog", 2, {}, 1, 0, 0, 1, 0, false},
      {"arguments, normal window: welcome", 0, {"-min"}, 1, 0, 1, 0, 0, false},
      {"arguments, hidden window: nothing, choice 2", 0, {"-min"}, 0, 0, 0, 0, 2, false},
      {"stored 1: the last project", 1, {}, 1, 0, 0, 0, 0, true},
      {"stored 1, choice 1: a new unnamed project", 1, {}, 1, 1, 0, 0, 1, true},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    if (PROJ_IsOpen() == 1) {
      PROJ_Close();
    }
    ASSERT_EQ(APP_SetStartAction(c.StoredAction), 0);
    Info = {};
    Info.StartChoice = c.Choice;
    Start(c.Args, c.ShowMode);
    EXPECT_EQ(Info.ShowWelcomeDlg, c.Welcome);
    EXPECT_EQ(Info.ShowNewProjDlg, c.NewProj);
    EXPECT_EQ(Info.StartChoice, c.ChoiceAfter);
    EXPECT_EQ(PROJ_IsOpen() == 1, c.Opened);
  }
}

/* Start action 1 with a last project that is gone: the project
 * "Default.parvi" of the program's writable folder. */
TEST_F(StartTest, AMissingLastProjectOpensTheDefaultProject) {
  WithFlashList();
  ASSERT_EQ(APP_SetStartAction(1), 0);
  SETUP_SetCurrentProject(P("gone.parvi").c_str());
  Start({});
  EXPECT_EQ(PROJ_IsOpen(), 1);
  char acName[512] = {};
  PROJ_GetFileName(acName, sizeof(acName));
  EXPECT_EQ(std::string(acName), P("prog/Default.parvi"));
  EXPECT_EQ(ReadText(P("gone.parvi")), "<missing>");
}

TEST_F(StartTest, NoFlashDeviceListEndsStartUpAndClosesAWindowThatIsToExit) {
  for (int AutoExit : {0, 1}) {
    SCOPED_TRACE(AutoExit);
    APP_ResetReporting();
    Info = {};
    Start(AutoExit ? std::vector<std::string>{"-min", "-exit"} : std::vector<std::string>{"-min"});
    EXPECT_TRUE(Logged("Reading flash device list [" + P("prog/") + "ETC/Parvi/Flash.csv] ..."));
    EXPECT_FALSE(Logged("List of MCU devices read successfully"));
    EXPECT_FALSE(Errors().empty());
    EXPECT_EQ(Info.CloseAtOnce, 1);
    EXPECT_EQ(Gui.IsCloseRequested(), AutoExit == 1);
    EXPECT_EQ(APP_GetCmdLineError(), AutoExit);
  }
}

/* The settings file cannot be opened (the configuration folder is a file):
 * start-up completes without the command line and reports it; a run that
 * is to end by itself (hidden, so nobody sees a box) is closed with the
 * error code. */
TEST_F(StartTest, NoSettingsFileIsReportedAndAHiddenExitRunStillEnds) {
  WithFlashList();
  SETUP_Exit();
  WriteText(P("notadir"), "x");
  setenv("XDG_CONFIG_HOME", P("notadir").c_str(), 1);
  for (int AutoExit : {0, 1}) {
    SCOPED_TRACE(AutoExit);
    APP_ResetReporting();
    Info = {};
    Start(AutoExit ? std::vector<std::string>{"-hide", "-exit"} : std::vector<std::string>{"-hide"}, 0);
    EXPECT_TRUE(Logged("List of MCU devices read successfully"));
    EXPECT_TRUE(Logged("Failed to initialize Parvi")) << Gui.LogText();
    EXPECT_EQ(Gui.IsCloseRequested(), AutoExit == 1);
    EXPECT_EQ(Info.CloseAtOnce, AutoExit);
    EXPECT_EQ(APP_GetCmdLineError(), AutoExit);
  }
}

/* A run that asked to exit: the window is asked to close after the
 * command pass; a failing action closes it at once, with the error code. */
TEST_F(StartTest, AnExitRunIsClosedAfterTheCommandPass) {
  WithFlashList();
  Start({"-exit"});
  EXPECT_EQ(Info.CloseAtOnce, 0);
  EXPECT_TRUE(Gui.IsCloseRequested());
  EXPECT_EQ(APP_GetCmdLineError(), 0);
  APP_ResetReporting();
  Info = {};
  Start({"-verify", "-exit"});  /* no project open */
  EXPECT_EQ(Info.CloseAtOnce, 1);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
}

TEST_F(StartTest, AnUnknownOptionStopsThePrePass) {
  WithFlashList();
  Start({"-foo", "-exit"});
  EXPECT_TRUE(Logged("CMDLINE: Incorrect command line option [-foo] detected!"));
  EXPECT_FALSE(Logged("Application log started")) << "start-up ends at the pre-pass";
  EXPECT_EQ(Info.CloseAtOnce, 1);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  EXPECT_GE(TraceCount("{\"command\":\"SuppressGUI = 0\"}"), 1u);
}

/* A bare project file name: job 0 opens nothing itself, asks for no
 * dialog, and the command pass opens the file. */
TEST_F(StartTest, ABareProjectNameIsOpenedByTheCommandPass) {
  WithFlashList();
  ASSERT_EQ(APP_SetStartAction(1), 0);
  std::string sProj = Fixture("sim-cm4f.parvi");
  Start({sProj});
  EXPECT_EQ(Info.ShowWelcomeDlg, 0);
  EXPECT_EQ(Info.ShowNewProjDlg, 0);
  EXPECT_EQ(Info.StartChoice, 2);
  EXPECT_EQ(PROJ_IsOpen(), 1);
  char acName[512] = {};
  PROJ_GetFileName(acName, sizeof(acName));
  EXPECT_EQ(std::string(acName), sProj);
}

TEST_F(StartTest, WithoutAStartRecordNothingIsPosted) {
  EXPECT_EQ(APP_StartInit(Gui.Window(), nullptr, _OnStarted), APP_JOB_ERR_ARGUMENT);
}

}  // namespace
