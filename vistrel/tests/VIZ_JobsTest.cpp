/*
 * The job table on the real worker: start-up and its start choices, the
 * failed post, rows not built yet, the ordered exit and the ELF-check timer.
 */
#include "VIZ_TestSupport.h"

#include "SYS_MEM.h"
#include "VIZ_ENGINE.h"
#include "VIZ_TestThreads.h"

// Drives the worker thread against the simulator and checks what reaches the headless GUI, the
// option flags and the log. Tests that need a worker call StartSim and then StartWorker
// themselves; the deleted-file and mutex tests start neither. Posting only queues a job, so the
// effect of an accepted post is read after TestWorkerBarrier or, for the end job, after its event.
class VizJobs : public VizTest {};

namespace {

// Compares whole entries; _Find below is the one that matches a part.
bool _HasLine(const std::vector<std::string>& v, const std::string& s) {
  for (const std::string& l : v) {
    if (l == s) return true;
  }
  return false;
}

// Gives the index of the first match, so two indexes can prove an order. Callers assert against
// npos first: it is the largest size_t and would pass as "later" in a less-than check.
size_t _Find(const std::vector<std::string>& v, const std::string& sPart) {
  for (size_t i = 0; i < v.size(); i++) {
    if (v[i].find(sPart) != std::string::npos) return i;
  }
  return std::string::npos;
}

void _SetStartAction(uint32_t v) { ASSERT_EQ(APP_SetStartAction(v), 0); }

}  // namespace

TEST_F(VizJobs, StartUpWithoutArgumentsAsksForTheWelcomeDialog) {
  StartSim();
  StartWorker();
  EXPECT_EQ(Gui.Title(), "Kovren Vistrel V9.64");
  EXPECT_GE(Gui.NumRecentFileUpdates(), 1);
  std::vector<std::string> Log = VizLog();
  EXPECT_TRUE(_HasLine(Log, "Application log started"));
  size_t i = _Find(Log, "VezorEVI.dll V");
  ASSERT_NE(i, std::string::npos);
  const std::string sTail = "VezorEVI.dll V1.02c (DLL compiled Jul 29 2026 12:00:00)";
  // Compares only the end of the line, so whatever the log puts in front of the version text does
  // not matter.
  EXPECT_EQ(Log[i].substr(Log[i].size() - sTail.size()), sTail);
  EXPECT_EQ(Options.StartMode, 0);
  EXPECT_EQ(Options.ShowWelcomeDialog, 1);
  EXPECT_EQ(Options.ShowNewProjectDialog, 0);
  EXPECT_EQ(Options.CloseRequested, 0);
  EXPECT_EQ(Gui.Count(VIZ_REQ_FIN_ASYNC_APP_INIT), 1);
  // The message is evaluated only when the check fails, and then there is a box to index.
  EXPECT_TRUE(Gui.Boxes().empty()) << Gui.BoxTexts()[0];
  std::vector<std::string> Trace = Sim.Trace();
  size_t On = _Find(Trace, "SuppressGUI = 1");
  size_t Off = _Find(Trace, "SuppressGUI = 0");
  ASSERT_NE(On, std::string::npos);
  ASSERT_NE(Off, std::string::npos);
  EXPECT_LT(On, Off);
}

TEST_F(VizJobs, StartActionTwoAsksForTheNewProjectDialog) {
  _SetStartAction(2);
  StartSim();
  StartWorker();
  EXPECT_EQ(Options.ShowNewProjectDialog, 1);
  EXPECT_EQ(Options.ShowWelcomeDialog, 0);
}

TEST_F(VizJobs, ASettingsFolderThatCannotBeMadeFailsTheStartAndSkipsPassOne) {
  // No folder can be made below a plain file, so creating the settings folder fails whatever
  // rights the test runs with.
  TestWriteFile(P("blocker"), "a file where the settings folder would be");
  setenv("XDG_CONFIG_HOME", P("blocker").c_str(), 1);
  StartSim();
  StartWorker({"-USB", "123456"});  /* pass 1 would refuse it without -openprj */
  std::vector<std::string> Texts = Gui.BoxTexts();
  EXPECT_TRUE(_HasLine(Texts, "Failed to initialize Vistrel")) << ::testing::PrintToString(Texts);
  EXPECT_FALSE(_HasLine(Texts, "-USB should only be used in combination with -openprj."));
  EXPECT_EQ(Options.InitFailed, 1);
  // The GUI is still told that start-up has finished, once, even though it failed.
  EXPECT_EQ(Gui.Count(VIZ_REQ_FIN_ASYNC_APP_INIT), 1);
}

TEST_F(VizJobs, AFailedAllocationIsReportedAndIsNoPost) {
  StartSim();
  StartWorker();
  // Switched on just around the post, so that start-up before it is not hit.
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(APP_PostReadStart(), -1);
  SYS_TEST_FailAllocations(0);
  EXPECT_TRUE(_HasLine(Gui.BoxTexts(), "Insufficient memory!"));
}

TEST_F(VizJobs, RowsNotBuiltYetEndWithAnError) {
  StartSim();
  StartWorker();
  // Both posts are accepted; the error comes when the worker runs the row, giving one box per
  // post.
  ASSERT_EQ(APP_PostReadStart(), 0);
  ASSERT_EQ(APP_PostReadStop(), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  std::vector<VIZ_GUI_HEADLESS::RECORD> Boxes = Gui.Boxes();
  ASSERT_EQ(Boxes.size(), 2u);
  for (const VIZ_GUI_HEADLESS::RECORD& r : Boxes) {
    EXPECT_EQ(r.Title, "Vistrel V9.64 Error");
    EXPECT_EQ(r.Text, "Not available in this build.");
  }
  EXPECT_EQ(APP_PostCreateProject(std::string(300, 'p').c_str()), -1);  /* a cut path would name another file */
}

TEST_F(VizJobs, ExitRunsJobOneThenTheEndJobStopsTheWorker) {
  StartSim();
  StartWorker();
  ASSERT_EQ(VizCountThreads("WORKER"), 1);
  // The exit job moves the state from 1 to 2, which the check after the barrier expects.
  VIZ_SetExitState(1);
  ASSERT_EQ(APP_PostExit(), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_EQ(VIZ_GetExitState(), 2);
  SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
  ASSERT_EQ(APP_PostEnd(hDone), 0);
  EXPECT_EQ(SYS_EVENT_Wait(hDone, 10000), (int)SYS_WAIT_OBJECT_0);
  SYS_CloseHandle(hDone);
  // Polls for up to 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && VizCountThreads("WORKER") != 0; i++) {
    SYS_Sleep(10);  /* the thread leaves the task list just after setting the event */
  }
  EXPECT_EQ(VizCountThreads("WORKER"), 0);
  EXPECT_EQ(APP_PostReadStart(), -1);  /* nothing runs any more */
}

TEST_F(VizJobs, TheElfCheckTimerPostsOneCheckAtATime) {
  StartSim();
  StartWorker();
  {
    TestWorkerGate Gate;  /* the check stays queued: it is "running" */
    ASSERT_TRUE(Gate.Posted());
    EXPECT_EQ(VIZ_OnElfCheckTimer(), 1);
    EXPECT_EQ(VIZ_OnElfCheckTimer(), 0);
    EXPECT_TRUE(VIZ_IsElfCheckRunning());
  }
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_EQ(VIZ_TEST_GetNumElfChecks(), 1);
  EXPECT_FALSE(VIZ_IsElfCheckRunning());
  VIZ_SetElfParsePending(1);
  EXPECT_EQ(VIZ_OnElfCheckTimer(), 0);  /* a parse is pending */
  VIZ_SetElfParsePending(0);
  GUI_Lock();  /* a tick inside a box a slot runs under the mutex */
  EXPECT_EQ(VIZ_OnElfCheckTimer(), 0);
  GUI_Unlock();
  // The refused ticks leave nothing behind: of five ticks in this test two post, hence the final
  // count of 2.
  EXPECT_EQ(VIZ_OnElfCheckTimer(), 1);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_EQ(VIZ_TEST_GetNumElfChecks(), 2);
}

TEST_F(VizJobs, ADeletedElfFileIsLoggedOnceAndShowsNoBox) {
  std::string sElf = P("fw.elf");
  TestWriteFile(sElf, "ELF");
  SYS_TIME Noted = {};
  EXPECT_EQ(VIZ_CheckElfFile(sElf.c_str(), &Noted, nullptr), 1);  /* another time than noted */
  int Reported = 0;
  ASSERT_EQ(remove(sElf.c_str()), 0);
  // Reported carries over between the calls: the file is missing each time, but only one call logs
  // it.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(VIZ_CheckElfFile(sElf.c_str(), &Noted, &Reported), -1);
  }
  int n = 0;
  for (const std::string& l : VizLog()) {
    n += l == "The elf file at\n" + sElf + "\nwas deleted or moved to a different location.\n" ? 1 : 0;
  }
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(Gui.Boxes().empty());
}

TEST_F(VizJobs, PostingWithTheGuiMutexHeldAborts) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is in debug builds";
#else
  // The statement runs in a child process, so neither the abort nor the mutex left locked touches
  // this one.
  EXPECT_DEATH(
      {
        GUI_Lock();
        APP_PostReadStart();
      },
      "with the GUI mutex held");
#endif
}
