/* Job 0 of ParviSPI through APP_StartInit on the running worker: the log
 * of a start, the start-action dialog, and the early ends of a run that is
 * to end by itself. */
#include "APP_SpiAppTestSupport.h"

#include <string>
#include <vector>

#include "APP_JOBS_SPI.h"
#include "CMDLINE.h"
#include "SETUP.h"
#include "SYS.h"

namespace {

// Starts the application through APP_StartInit and waits until job 0 has signalled its end; only
// then are Info, the log and the error flag read. The event has file scope because the completion
// is a plain function that reaches no fixture. TearDown shuts the worker down before it closes the
// event and resets the command line.
SYS_HANDLE _hStarted;
void _OnStarted(void*) { SYS_EVENT_Set(_hStarted); }

class SpiStartTest : public SpiAppTest {
protected:
  // Info points into Argv, and Argv into the strings of Args. All three are members, so the
  // pointers stay valid after StartWith has returned.
  APP_START_INFO Info = {};
  std::vector<std::string> Args;
  std::vector<char*> Argv;
  bool Running = false;
  void SetUp() override {
    SpiAppTest::SetUp();
    _hStarted = SYS_EVENT_Create(1, 0);
    pSim->Start();
    Clear();
  }
  void TearDown() override {
    // Shuts down only a worker that was started; after a failed APP_StartInit there is none to
    // wait for.
    if (Running) {
      EXPECT_TRUE(TestShutDownWorker(APP_SPI_JOB_SHUTDOWN, 10000)) << "the worker did not end";
    }
    SYS_CloseHandle(_hStarted);
    CMDLINE_Reset();
    APP_SetCmdLineError(0);
    SpiAppTest::TearDown();
  }
  void StartWith(const std::vector<std::string>& a, int ShowMode = 1) {
    Args = a;
    // The program name takes index 0, so the caller's first argument is logged as [1].
    Args.insert(Args.begin(), "ParviSPI");
    Argv.clear();
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    Info.argv = Argv.data();
    Info.argc = (int32_t)Argv.size();
    Info.ShowMode = ShowMode;
    ASSERT_EQ(APP_StartInit(Gui.Window(), &Info, _OnStarted), 0);
    Running = true;
    ASSERT_EQ(SYS_EVENT_Wait(_hStarted, 10000), SYS_WAIT_OBJECT_0) << "job 0 did not complete";
  }
};

TEST_F(SpiStartTest, LogsTheStartAndTheArgumentsAndAsksForTheWelcomeDialog) {
  StartWith({"-min"});
  const std::string sLog = Gui.LogText();
  EXPECT_NE(sLog.find("Application log started"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("Optional command line parameters found"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("[1]: -min"), std::string::npos) << sLog;
  EXPECT_EQ(Info.ShowWelcomeDlg, 1);  /* arguments without a project, not hidden */
  EXPECT_EQ(Info.ShowNewProjDlg, 0);
  EXPECT_EQ(Info.CloseAtOnce, 0);
}

TEST_F(SpiStartTest, AnUnknownOptionClosesAtOnceWithTheErrorFlag) {
  StartWith({"-foo", "-exit", "-hide"}, 0);
  EXPECT_EQ(Info.CloseAtOnce, 1);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  EXPECT_NE(Gui.LogText().find("CMDLINE: Incorrect command line option [-foo] detected!"), std::string::npos)
      << Gui.LogText();
}

TEST_F(SpiStartTest, NoSettingsFileEndsAHiddenExitRunWithTheErrorCode) {
  SETUP_Exit();
  WriteText(P("notadir"), "x");
  const char* sOld = getenv("XDG_CONFIG_HOME");
  // Copied, because a later setenv may invalidate the pointer that getenv returned.
  const std::string sKeep = sOld != nullptr ? sOld : "";
  // The configuration path leads to a plain file, so no directory or settings file can be created
  // below it.
  setenv("XDG_CONFIG_HOME", P("notadir").c_str(), 1);
  StartWith({"-hide", "-exit"}, 0);
  // Job 0 has ended by now, so the environment can be restored, ahead of the checks. A variable
  // that was not set is removed again instead of being left empty.
  if (sOld != nullptr) {
    setenv("XDG_CONFIG_HOME", sKeep.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_NE(Gui.LogText().find("Failed to initialize Parvi SPI"), std::string::npos) << Gui.LogText();
  EXPECT_TRUE(Gui.IsCloseRequested());
  EXPECT_EQ(Info.CloseAtOnce, 1);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
}

}  // namespace
