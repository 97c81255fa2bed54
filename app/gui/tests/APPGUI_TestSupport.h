/*
 * What the tests of the shared window share: a program of their own on the
 * framework ("Gui Test"), a three-row job table (a job that runs a
 * function, the exit job, the shut-down entry), and a test window derived
 * from AppMainWindow that records what the shared part asks the program to
 * post. Its data-window close posts a real job that deletes the window
 * through GUI_DeleteDataWindow, as an application's close job does.
 *
 *   TEST_F(AppGuiTest, X) { guitest::TestThread t([&] { r = GUI_ShowCustMsgBox(Win(), ...); }); ... }
 */
#ifndef APPGUI_TESTSUPPORT_H
#define APPGUI_TESTSUPPORT_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "APP.h"
#include "APP_JOBS.h"
#include "APP_PROGRAM.h"
#include "AppMainWindow.h"
#include "CHexEditor.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "GUI_QT.h"
#include "SETUP.h"
#include "WORKER.h"

enum { TJOB_RUN = 0, TJOB_EXIT = 1, TJOB_SHUTDOWN = 2, TJOB_NUM = 3 };

/* The exit job's answer: 0 allows the exit, anything else refuses it. The
 * job may first ask (a question box through the window). */
inline std::function<int()>& TestExitDecision() {
  static std::function<int()> f;
  return f;
}

struct RUN_PARA {
  std::function<void()>* pFn;
};

inline void TestOnRun(WORKER_JOB* pJob) {
  RUN_PARA* p = static_cast<RUN_PARA*>(pJob->pPara);
  if (p != nullptr && p->pFn != nullptr) {
    (*p->pFn)();
    delete p->pFn;
  }
}

inline void TestOnExit(WORKER_JOB* pJob) {
  pJob->Result = TestExitDecision() ? TestExitDecision()() : 0;
}

inline const APP_JOB_ENTRY* TestJobTable() {
  static const APP_JOB_ENTRY a[TJOB_NUM] = {
      {TestOnRun, "Run"}, {TestOnExit, "Exit application"}, {nullptr, nullptr}};
  return a;
}

/* Posts Fn as a job of the table (runs on the worker after what was posted before). */
inline int TestPostRun(std::function<void()> Fn) {
  RUN_PARA Para = {new std::function<void()>(std::move(Fn))};
  int r = APP_SubmitJob(TJOB_RUN, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Run"));
  if (r != 0) {
    delete Para.pFn;
  }
  return r;
}

inline const APP_PROGRAM* TestGuiProgram() {
  static APP_PRODUCT_TEXTS s_Texts;
  static APP_PROGRAM s_Program;
  if (s_Program.sProductName == nullptr) {
    APP_SetProductTexts(&s_Program, "Gui Test", &s_Texts);
    s_Program.sSettingsFile = "GuiTest.ini";
    s_Program.sAppLogName = "GuiTest";
    s_Program.sLibLogName = "GuiTestLib";
    s_Program.sStartActionValue = "DontShowAgainStartGuiTest";
    s_Program.sProjectExt = ".guitest";
    s_Program.sProjectFilter = "Gui Test projects (*.guitest)";
    s_Program.sErrorBoxSuffix = "Error";
    s_Program.sBoxButton = "O.K.";
  }
  return &s_Program;
}

/* A window of a program of its own: a menu-state record of its own, the
 * posts of the shared part recorded. */
class TestAppWindow : public AppMainWindow {
public:
  TestAppWindow() {
    BuildLayout(new QLabel(QStringLiteral("info")), "Information");
    setWindowTitle(QStringLiteral("Gui Test"));
  }
  uint32_t ShutdownJobId() const override { return TJOB_SHUTDOWN; }

  std::mutex Lock;
  std::vector<std::vector<uint8_t>> MenuStates;
  std::vector<std::string> Opened;
  std::vector<int> Drops;
  std::atomic<int> CloseJobs{0}, ChecksPosted{0};
  std::map<CHexEditor*, MEMAREA*> Images;  /* what the close job deletes with the window */

  void OnMenuState(const uint8_t* p, uint32_t n) override {
    std::lock_guard<std::mutex> g(Lock);
    MenuStates.push_back(std::vector<uint8_t>(p, p + n));
  }
  int PostOpenDataFile(const char* sPath) override {
    Opened.push_back(sPath);
    return 0;
  }
  int PostFileDrop(int End) override {
    Drops.push_back(End);
    return 0;
  }
  int PostCheckFileModifications(CHexEditor*) override {
    ChecksPosted++;
    return 0;
  }
  int PostDataWindowClose(CHexEditor* pData) override {
    CloseJobs++;
    MEMAREA* pImg = Images[pData];
    Images.erase(pData);
    MainWindow* h = Handle();
    return TestPostRun([h, pData, pImg] { GUI_DeleteDataWindow(h, pData, pImg); });
  }
  int PostUpdateMenuBar() override { return 0; }
};

class AppGuiTest : public GuiTest {
protected:
  TestAppWindow* pWin = nullptr;
  std::unique_ptr<GUI_QT> pGui;
  std::vector<MEMAREA*> Owned;  /* images a case's windows still show at its end */

  void SetUp() override {
    GuiTest::SetUp();
    APP_SetProgram(TestGuiProgram());
    APP_ResetReporting();
    ASSERT_EQ(SETUP_Init(), 0);
    ASSERT_EQ(WORKER_SetJobTable(TestJobTable(), TJOB_NUM), 0);
    pWin = new TestAppWindow;
    pGui.reset(new GUI_QT(pWin));
    pGui->Install();
  }
  void TearDown() override {
    TestExitDecision() = nullptr;
    if (!m_Down) {
      ShutDown();
    }
    pGui.reset();
    delete pWin;
    for (MEMAREA* p : Owned) {
      MEMAREA_Delete(p);
    }
    GuiTest::TearDown();
    SETUP_Exit();
    APP_SetProgram(nullptr);
  }
  MainWindow* Win() const { return pWin->Handle(); }
  /* Ends the worker (the close protocol does it itself). */
  void ShutDown() {
    m_Down = true;
    SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
    WORKER_JOB Job = {};
    Job.Id = TJOB_SHUTDOWN;
    Job.pPara = hEnd;
    EXPECT_EQ(WORKER_PostJob(&Job), WORKER_POST_OK);
    EXPECT_TRUE(guitest::tryUntil([&] { return SYS_EVENT_Wait(hEnd, 0) == (int)SYS_WAIT_OBJECT_0; }, 10000));
    SYS_CloseHandle(hEnd);
  }
  void WorkerEnded() { m_Down = true; }
  /* A small image: 256 bytes of v from 0. */
  static MEMAREA* Image(uint8_t v, uint32_t n = 256) {
    MEMAREA* p = MEMAREA_Create();
    MEMAREA_AddFill(p, 0, n, v);
    return p;
  }
  /* The log view's lines, as stored (colour sequences removed). */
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
  int CountLogged(const std::string& s) const {
    int n = 0;
    for (const std::string& l : LogLines()) {
      n += l.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
  }

private:
  bool m_Down = false;
};

#endif
