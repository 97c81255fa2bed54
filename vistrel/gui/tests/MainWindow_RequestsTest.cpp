/*
 * Worker requests answered by the window: the table shared with the
 * headless services, the box on the GUI thread, progress, a second thread
 * asking at the same time, and the GUI mutex rules (no deadlock).
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>

#include "DIALOG_CustMsgBox.h"
#include "QTUTIL.h"
#include "VIZ_GuiTestBench.h"
#include "VIZ_RequestCases.h"

// Makes GUI_ requests from the worker, from a second thread and from the GUI thread, and compares
// what the caller gets back with what was clicked or shown. The test bodies run on the GUI thread,
// which must also serve the requests, so whatever answers a box is set up before the wait in which
// that box appears. A box returns the number of the clicked button: 0 for the first, 1 for the
// second. The last tests fix the locking rule: a request waits while the GUI mutex is held, and
// WaitWhile must be entered without it.
class VizGuiRequests : public VizGuiTest {};

namespace {

// The hook has no context argument, so each OPEN_FILE case leaves its path here before its request
// runs.
QString g_sHookPath;
QString _FileHook(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return g_sHookPath;
}

}  // namespace

TEST_F(VizGuiRequests, TheTableAnswersEachRequestFromTheWorker) {
  Open();
  QTUTIL_TEST_SetFileDialogHook(_FileHook);
  for (const VIZ_REQUEST_CASE& c : VizRequestCases()) {
    SCOPED_TRACE(c.sName);
    std::unique_ptr<guitest::ModalAnswerer> pAnswer;
    QString sSeenTitle, sSeenBtn0, sSeenBtn1;
    if (c.Kind == VIZ_REQUEST_CASE::OPEN_FILE) {
      g_sHookPath = QString::fromLocal8Bit(c.sPath);
    } else {
      // Has to exist before workerRun, since the box opens and closes inside that call. The texts
      // are copied out here because the box cannot be asked afterwards.
      pAnswer.reset(new guitest::ModalAnswerer(
          [&](QWidget* w) {
            DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(w);
            ASSERT_NE(pBox, nullptr);
            sSeenTitle = pBox->windowTitle();
            sSeenBtn0 = pBox->GetButton(0) != nullptr ? pBox->GetButton(0)->text() : "";
            // A hidden second button counts as none: a one-button box leaves "" here, which the
            // check below expects when sBtn1 is null.
            sSeenBtn1 = pBox->GetButton(1) != nullptr && pBox->GetButton(1)->isVisible() ? pBox->GetButton(1)->text() : "";
            if (c.Click < 0) {
              pBox->reject();
            } else {
              pBox->GetButton(c.Click)->click();
            }
          },
          guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox")));
    }
    // -100 is no button number, so a request that never stores its answer cannot pass for a click
    // on button 0.
    int Result = -100;
    std::string sPath;
    ASSERT_TRUE(guitest::workerRun([&] { Result = VizRunRequest(c, &sPath); }));
    EXPECT_EQ(Result, c.Result);
    if (c.Kind == VIZ_REQUEST_CASE::OPEN_FILE) {
      EXPECT_EQ(sPath, c.sPath);
    } else {
      EXPECT_TRUE(pAnswer->answered());
      EXPECT_EQ(sSeenTitle.toStdString(), c.sTitle);
      EXPECT_EQ(sSeenBtn0.toStdString(), c.sBtn0);
      EXPECT_EQ(sSeenBtn1.toStdString(), c.sBtn1 != nullptr ? c.sBtn1 : "");
    }
  }
  QTUTIL_TEST_SetFileDialogHook(nullptr);
}

TEST_F(VizGuiRequests, OnTheGuiThreadTheBoxIsShownDirectly) {
  MainWindow* p = Open();
  QSignalSpy Spy(p, &MainWindow::_SignalShowCustMsgBox);
  guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton("No"));
  EXPECT_EQ(GUI_ShowMsgBox(p, "Vistrel V9.64", "Continue?", "Yes", "No", 1, 512, 5, -1), 1);
  EXPECT_TRUE(Answer.answered());
  // The signal carries requests of other threads to the GUI thread; a count of 0 shows that this
  // call did not take that way.
  EXPECT_EQ(Spy.count(), 0);
}

// One function does all three steps: a null handle opens the dialog, a handle with 5 sets the
// value to 5, and a handle with -1 deletes the dialog and returns null.
TEST_F(VizGuiRequests, ProgressOpensSetsAndDeletes) {
  MainWindow* p = Open();
  VIZ_PROGRESS* pDlg = nullptr;
  ASSERT_TRUE(guitest::workerRun([&] { pDlg = GUI_Progress(p, nullptr, "Searching ...", 2000, 0); }));
  QProgressDialog* q = p->GetProgressDialog();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->labelText(), "Searching ...");
  EXPECT_EQ(q->maximum(), 2000);
  EXPECT_EQ(q->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(q->findChild<QPushButton*>(), nullptr);  /* no cancel button */
  ASSERT_TRUE(guitest::workerRun([&] { GUI_Progress(p, pDlg, "Searching ...", 2000, 5); }));
  EXPECT_EQ(q->value(), 5);
  // Starts as the live handle, so the null checked below can only come from the call.
  VIZ_PROGRESS* pAfter = pDlg;
  ASSERT_TRUE(guitest::workerRun([&] { pAfter = GUI_Progress(p, pDlg, "Searching ...", 2000, -1); }));
  EXPECT_EQ(pAfter, nullptr);
  EXPECT_EQ(p->GetProgressDialog(), nullptr);
}

// The two threads expect opposite answers in the same round: for i = 3, "w3?" gets 3 % 2 = 1 and
// "o3?" gets 4 % 2 = 0. An answer handed to the wrong thread in that round therefore shows up as a
// mismatch.
TEST_F(VizGuiRequests, ASecondThreadGetsItsOwnAnswers) {
  Open();
  /* Answers every box by its text: "w<i>?" with i % 2, "o<i>?" with (i + 1) % 2. */
  QTimer Answerer;
  Answerer.setInterval(0);
  QObject::connect(&Answerer, &QTimer::timeout, [] {
    DIALOG_CustMsgBox* pBox = qobject_cast<DIALOG_CustMsgBox*>(QApplication::activeModalWidget());
    // The timer can fire before a box is up; the next tick tries again.
    if (pBox == nullptr || !pBox->isVisible()) {
      return;
    }
    std::string s = pBox->GetTextLabel()->text().toStdString();
    size_t i = s.find_first_of("wo");
    if (i == std::string::npos) {
      return;
    }
    // atoi stops at the question mark, so "w7?" gives 7.
    int n = std::atoi(s.c_str() + i + 1);
    int Click = s[i] == 'w' ? n % 2 : (n + 1) % 2;
    pBox->GetButton(Click)->click();
  });
  Answerer.start();
  const int kRounds = 10;
  std::vector<int> Worker, Other;
  guitest::TestThread Thread([&] {
    for (int i = 0; i < kRounds; i++) {
      std::string s = "o" + std::to_string(i) + "?";
      Other.push_back(GUI_ShowMsgBox(VIZ_GetMainWindow(), "T", s.c_str(), "A", "B", 0, 512, 9, -1));
    }
  });
  ASSERT_TRUE(guitest::workerRun([&] {
    for (int i = 0; i < kRounds; i++) {
      std::string s = "w" + std::to_string(i) + "?";
      Worker.push_back(GUI_ShowMsgBox(VIZ_GetMainWindow(), "T", s.c_str(), "A", "B", 0, 512, 9, -1));
    }
  }, 30000));
  // Other is filled by the second thread without a lock and may be read only after this join.
  ASSERT_TRUE(Thread.Join(30000));
  Answerer.stop();
  ASSERT_EQ(Worker.size(), (size_t)kRounds);
  ASSERT_EQ(Other.size(), (size_t)kRounds);
  for (int i = 0; i < kRounds; i++) {
    EXPECT_EQ(Worker[i], i % 2) << i;
    EXPECT_EQ(Other[i], (i + 1) % 2) << i;
  }
}

TEST_F(VizGuiRequests, AWorkerRequestWaitsWhileAModalDialogHoldsTheMutex) {
  Open();
  std::atomic<int> Answer{-100};
  bool WorkerWaited = false;
  GUI_Lock();
  // Returns at once with an event that is set when the job ends. Waiting for the job here would
  // deadlock, because this thread holds the mutex the request needs.
  auto pDone = TestWorkerRun([&] {
    Answer = GUI_ShowMsgBox(VIZ_GetMainWindow(), "T", "Later?", "Yes", "No", 1, 512, 9, -1);
  });
  ASSERT_NE(pDone, nullptr);
  QDialog Held;
  Held.setWindowTitle("Held");
  guitest::ModalAnswerer Close(
      [&](QWidget* w) {
        /* the worker cannot have its box while the dialog holds the mutex */
        for (int i = 0; i < 20; i++) {
          QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        // Both parts are needed: the job has not ended, and no box of the worker has come up over
        // the held dialog.
        WorkerWaited = !pDone->IsSet() && QApplication::activeModalWidget() == w;
        static_cast<QDialog*>(w)->reject();
      },
      guitest::ModalAnswerer::ByTitle("Held"));
  Held.exec();
  // From here the worker can get its box, but it is shown only once tryUntil below handles events,
  // so the answerer for "Yes" is still in time.
  GUI_Unlock();
  EXPECT_TRUE(WorkerWaited);
  guitest::ModalAnswerer Yes(guitest::ModalAnswerer::ClickButton("Yes"),
                             guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  ASSERT_TRUE(guitest::tryUntil([&] { return pDone->IsSet(); }, 10000));
  EXPECT_EQ(Answer.load(), 0);
}

TEST_F(VizGuiRequests, ASlotWaitingForAJobWithTheMutexReleasedCompletes) {
  MainWindow* p = Open();
  auto pDone = TestWorkerRun([&] {
    VIZ_PROGRESS* d = GUI_Progress(p, nullptr, "Parsing ...", 10, 1);
    GUI_Progress(p, d, "Parsing ...", 10, -1);
  });
  ASSERT_NE(pDone, nullptr);
  // The job needs this thread twice, to open the progress dialog and to delete it, so it can end
  // only if WaitWhile serves requests while it waits.
  p->WaitWhile([&] { return !pDone->IsSet(); });  /* as a slot waits for job 4 */
  EXPECT_TRUE(pDone->IsSet());
  EXPECT_EQ(p->GetProgressDialog(), nullptr);
}

TEST_F(VizGuiRequests, WaitingWithTheMutexHeldAborts) {
#ifdef NDEBUG
  GTEST_SKIP() << "the check is in debug builds";
#else
  // The threadsafe style runs the test binary anew for the dying child instead of only forking,
  // which matters because the worker thread is already running here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MainWindow* p = Open();
  EXPECT_DEATH(
      {
        GUI_Lock();
        p->WaitWhile([] { return false; });
      },
      "with the GUI mutex held");
#endif
}
