/*
 * What the tests of ParviSPI's window share: the program's table of the
 * framework, the simulated library on spiflash/tests/data/simspi.json (the
 * SPI probe S/N 123456 with a 16 MiB NOR chip, a state folder of the
 * case), a copy of the NOR project aimed at that probe, and the window
 * built as the program builds it (it installs the Qt GUI services and
 * posts job 0). Each case runs in its own process: the worker ends for
 * good with the case. Settings and registry live in guitest's private
 * folders.
 *
 *   TEST_F(SpiWindowTest, X) { Start({"-openprj", Project()}); ... guitest::workerBarrier(); ... }
 */
#ifndef SPIWIN_TESTSUPPORT_H
#define SPIWIN_TESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>

#include "APP.h"
#include "APP_JOBS_SPI.h"
#include "APP_SPIAPP.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "PROJ_SPI.h"
#include "SETUP.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "WORKER.h"

class SpiWindowTest : public GuiTest {
protected:
  TestTempFolder Tmp{"spiwin_"};
  std::unique_ptr<TestSimProbe> pSim;
  MainWindow* pWin = nullptr;
  std::vector<std::string> Args;
  std::vector<char*> Argv;

  void SetUp() override {
    GuiTest::SetUp();
    APP_UseParviSPIApp();
    APP_ResetReporting();
    pSim.reset(new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/spiflash/tests/data/simspi.json"));
    TestRunCommand("mkdir -p '" + Tmp.Path("state") + "'");
    pSim->Config["library"]["state_dir"] = Tmp.Path("state");
    std::string t = TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/spiflash/tests/data/nor16m.parvi");
    size_t At = t.find("USBSerialNo = 0x075BCD15");
    ASSERT_NE(At, std::string::npos);
    t.replace(At, 24, "USBSerialNo = 0x0001E240");
    TestWriteFile(Project(), t);
  }
  void TearDown() override {
    if (pWin != nullptr) {
      EXPECT_TRUE(guitest::workerRun([] {
        if (PROJ_IsOpen() == 1) {
          PROJ_SetModified(0);
        }
      }));
      SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
      WORKER_JOB Job = {};
      Job.Id = APP_SPI_JOB_SHUTDOWN;
      Job.pPara = hEnd;
      EXPECT_EQ(WORKER_PostJob(&Job), WORKER_POST_OK);
      EXPECT_TRUE(guitest::tryUntil([&] { return SYS_EVENT_Wait(hEnd, 0) == (int)SYS_WAIT_OBJECT_0; }, 20000));
      SYS_CloseHandle(hEnd);
    }
    delete pWin;
    pWin = nullptr;
    GuiTest::TearDown();
    SETUP_Exit();
    APP_SetProgram(nullptr);
  }
  std::string P(const std::string& sName) const { return Tmp.Path(sName); }
  std::string Project() const { return Tmp.Path("board.parvi"); }

  /* Starts the library and builds the window with "ParviSPI" and the
   * arguments; waits until job 0 and its completion have run. */
  void Start(const std::vector<std::string>& aArg = {}, bool WaitForStart = true) {
    pSim->Start();
    Args = {"ParviSPI"};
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
      guitest::settle();
      /* the end of start-up (a queued slot) posts a menu-bar update of its
       * own: let it land too, or it may overwrite a state a case sends */
      ASSERT_TRUE(guitest::workerBarrier(20000));
      guitest::settle();
    }
  }
  QAction* Act(const char* sText) const { return pWin->GetAction(sText); }
  std::vector<std::string> LogLines() const {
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
  bool Logged(const std::string& s) const {
    for (const std::string& l : LogLines()) {
      if (l.find(s) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

#endif
