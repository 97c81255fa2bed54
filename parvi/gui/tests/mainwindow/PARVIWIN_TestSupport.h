/*
 * What the tests of Parvi's main window share: Parvi's program with the
 * settings, registry and simulator state in the test's folder, the
 * simulated library on flash/tests/data/simparvi.json with the emulated
 * Cortex-M core (useSimulator), a copy of the sample project, and the
 * window built as APP_Main builds it (it installs the Qt GUI services and
 * posts job 0). Each case runs in its own process: the worker ends for
 * good with the case.
 *
 *   TEST_F(ParviWindowTest, X) { Start({"-openprj", Project()}); ... guitest::workerBarrier(); ... }
 */
#ifndef PARVIWIN_TESTSUPPORT_H
#define PARVIWIN_TESTSUPPORT_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SETUP.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "WORKER.h"

class ParviWindowTest : public GuiTest {
protected:
  TestTempFolder Tmp{"parviwin_"};
  std::unique_ptr<TestSimProbe> pSim;
  MainWindow* pWin = nullptr;
  std::vector<std::string> Args;
  std::vector<char*> Argv;
  bool Ended = false;

  void SetUp() override {
    GuiTest::SetUp();
    APP_UseParvi();
    APP_ResetReporting();
    pSim.reset(new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json"));
    pSim->Config["library"]["state_dir"] = Tmp.Dir();
    pSim->Config["targets"]["board1"]["core"] = "cortex-m";
    ASSERT_TRUE(TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/parvi/samples/sim-cm4f.parvi", Project()));
  }
  void TearDown() override {
    if (pWin != nullptr && !Ended) {
      EXPECT_TRUE(guitest::workerRun([] {
        if (PROJ_IsOpen() == 1) {
          PROJ_SetModified(0);
        }
      }));
      SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
      WORKER_JOB Job = {};
      Job.Id = APP_JOB_SHUTDOWN;
      Job.pPara = hEnd;
      EXPECT_EQ(WORKER_PostJob(&Job), WORKER_POST_OK);
      EXPECT_TRUE(guitest::tryUntil([&] { return SYS_EVENT_Wait(hEnd, 0) == (int)SYS_WAIT_OBJECT_0; }, 10000));
      SYS_CloseHandle(hEnd);
    }
    delete pWin;
    pWin = nullptr;
    GuiTest::TearDown();
    SETUP_Exit();
    APP_SetProgram(nullptr);
  }
  std::string P(const std::string& sName) const { return Tmp.Path(sName); }
  std::string Project() const { return Tmp.Path("sim-cm4f.parvi"); }
  static std::string Firmware(const char* sExt) { return std::string(ZELVO_BIN_DIR) + "/simprobe-target/firmware." + sExt; }

  /* Starts the library and builds the window with "Parvi" and the
   * arguments; waits until job 0 and its completion have run. */
  void Start(const std::vector<std::string>& aArg = {}, bool WaitForStart = true) {
    pSim->Start();
    Args = {"Parvi"};
    Args.insert(Args.end(), aArg.begin(), aArg.end());
    Argv.clear();
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    Argv.push_back(nullptr);
    pWin = new MainWindow((int)Args.size(), Argv.data(), 1);
    ASSERT_EQ(pWin->GetStartPostResult(), 0);
    if (WaitForStart) {
      ASSERT_TRUE(guitest::workerBarrier(20000));
    }
  }
  MainWindow* Win() const { return pWin; }
  QAction* Act(const char* sText) const { return pWin->GetAction(sText); }
  /* The log view's lines. */
  std::vector<std::string> LogLines() const;
  bool Logged(const std::string& s) const {
    for (const std::string& l : LogLines()) {
      if (l.find(s) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
  /* The simulated flash through the library's back door. */
  std::string Flash(uint32_t Addr, uint32_t n) const {
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    std::string s(n, '\0');
    if (pf == nullptr || pf(Addr, n, &s[0]) != (int)n) {
      return std::string();
    }
    return s;
  }
};

#include "CustTextArea.h"
#include "CustTextView.h"

inline std::vector<std::string> ParviWindowTest::LogLines() const {
  std::vector<std::string> v;
  CustTextArea* pArea = pWin->GetLogView()->GetArea();
  uint32_t n = pArea->GetLineCount();
  for (uint32_t i = 0; i < n; ++i) {
    std::string s;
    std::vector<LINE_ATTR> Runs;
    if (pArea->GetLineForTest(i, &s, &Runs)) {
      v.push_back(s);
    }
  }
  return v;
}

#endif
