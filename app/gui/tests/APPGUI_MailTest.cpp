/*
 * Progress dialogs through the mail ring, the ring itself (fifteen mails
 * fit, the sixteenth poster retries until the GUI thread drains it), the
 * log view's lines from threads, status texts and the menus' hover tips.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "APPGUI_TestSupport.h"
#include "CustProgBar.h"
#include "ProgressDialog.h"
#include "QTUTIL.h"

namespace {

// Worker threads make the GUI_ and PROGRESS_ calls here, while the test body stays on the GUI
// thread and lets their effects arrive by processing events in Join, settle and tryUntil. Only
// then does it read the widgets, directly and without locks. Progress dialogs are found as
// children of the main window, and the lookup gives null unless exactly one exists, so a dialog
// left over from an earlier step makes the next lookup fail.
ProgressDialog* _OnlyProgressDialog(QWidget* pWin) {
  QList<ProgressDialog*> l = pWin->findChildren<ProgressDialog*>();
  return l.size() == 1 ? l[0] : nullptr;
}

TEST_F(AppGuiTest, AThreadsProgressShowsCancelsAndCloses) {
  pWin->show();
  PROGRESS_INST* pInst = nullptr;
  guitest::TestThread t([&] {
    pInst = GUI_CreateProgress(Win(), "Program", "Bank 0", 0);
    PROGRESS_SetRange(pInst, 0, 100);
    PROGRESS_SetValue(pInst, 50);
    PROGRESS_SetText(pInst, "Programming");
  });
  ASSERT_TRUE(t.Join());
  ASSERT_NE(pInst, nullptr);
  ProgressDialog* p = nullptr;
  // Finding the dialog is not enough, since value and text may be applied after it exists; the
  // wait goes on until both show.
  ASSERT_TRUE(guitest::tryUntil([&] {
    p = _OnlyProgressDialog(pWin);
    return p != nullptr && p->GetTextLabel()->text() == QStringLiteral("Programming") &&
           p->GetProgressBar()->value() == 50;
  }));
  // The guarded pointer turns null when the dialog is destroyed, so the last wait can watch for
  // that without touching the raw pointer.
  QPointer<ProgressDialog> Dlg(p);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->windowTitle(), QStringLiteral("Program"));
  QTest::mouseClick(p->GetCancelButton(), Qt::LeftButton);
  std::atomic<int> Canceled{-5};
  // Starts only after the click on Cancel, so the flag it reads must already be 1.
  // GUI_CloseProgress takes the pointer's address and must leave it null.
  guitest::TestThread u([&] {
    Canceled = PROGRESS_IsCanceled(pInst);
    PROGRESS_Close(pInst);
    GUI_CloseProgress(Win(), &pInst);
  });
  ASSERT_TRUE(u.Join());
  EXPECT_EQ(Canceled.load(), 1);
  EXPECT_EQ(pInst, nullptr);
  EXPECT_TRUE(guitest::tryUntil([&] { return Dlg.isNull(); }));
}

TEST_F(AppGuiTest, ProgressFollowsTheViewMode) {
  for (int Mode : {0, 2}) {
    SCOPED_TRACE(Mode);
    GUI_SetViewMode(Win(), Mode);
    guitest::settle();
    PROGRESS_INST* pInst = nullptr;
    guitest::TestThread t([&] { pInst = GUI_CreateProgress(Win(), "Erase", "", 0); });
    ASSERT_TRUE(t.Join());
    ProgressDialog* p = nullptr;
    ASSERT_TRUE(guitest::tryUntil([&] { return (p = _OnlyProgressDialog(pWin)) != nullptr; }));
    guitest::settle();
    if (Mode == 0) {
      EXPECT_FALSE(p->isVisible());
    } else {
      EXPECT_TRUE(p->isMinimized());
    }
    QPointer<ProgressDialog> Dlg(p);
    guitest::TestThread u([&] { GUI_CloseProgress(Win(), &pInst); });
    ASSERT_TRUE(u.Join());
    // Without this wait the next mode's lookup could find two dialogs and return null.
    EXPECT_TRUE(guitest::tryUntil([&] { return Dlg.isNull(); }));
  }
}

/* Sixteen mails while the GUI thread processes nothing: fifteen go in at
 * once, the sixteenth's poster retries every millisecond until the GUI
 * thread drains the ring. */
TEST_F(AppGuiTest, TheSixteenthMailWaitsForTheGUIThread) {
  std::atomic<int> Posted{0};
  guitest::TestThread t(
      [&] {
        for (int i = 0; i < 16; ++i) {
          GUI_MAIL Mail = {nullptr, 0, {0, 0, 0}, 99};  /* a kind without handler */
          pWin->PostMail(&Mail);
          // Counted only after PostMail has returned, so a poster held inside the sixteenth call
          // leaves the count at 15.
          Posted++;
        }
      },
      "Poster");
  uint32_t t0 = SYS_GetTickMs();
  // Sleeps instead of settling, because any event processing would drain the ring; after ten
  // seconds it gives up and the checks below fail.
  while (pWin->GetMailRetries() == 0 && SYS_GetTickMs() - t0 < 10000) {
    SYS_Sleep(1);  /* the GUI thread must process nothing here */
  }
  EXPECT_GT(pWin->GetMailRetries(), 0);
  EXPECT_EQ(Posted.load(), 15);
  ASSERT_TRUE(t.Join());  /* processes events: the ring drains */
  EXPECT_EQ(Posted.load(), 16);
}

TEST_F(AppGuiTest, LogLinesKeepTheirIndentAndArriveWholeFromThreads) {
  // Three nested operations set the depth for "deep"; the three ends bring it back to zero, so
  // "bare" must arrive without indent.
  APP_BeginOperation("a");
  APP_BeginOperation("b");
  APP_BeginOperation("c");
  GUI_Log(Win(), "deep");
  APP_EndOperation();
  APP_EndOperation();
  APP_EndOperation();
  GUI_Log(Win(), "bare");
  std::vector<std::unique_ptr<guitest::TestThread>> aThread;
  for (int k = 0; k < 4; ++k) {
    // k is captured by value because the loop changes it while the threads are running.
    aThread.emplace_back(new guitest::TestThread([this, k] {
      for (int i = 0; i < 500; ++i) {
        GUI_Log(Win(), ("thread " + std::to_string(k) + " line " + std::to_string(i) + " end").c_str());
      }
    }));
  }
  for (auto& p : aThread) {
    ASSERT_TRUE(p->Join());
  }
  guitest::settle();
  std::vector<std::string> v = LogLines();
  int Whole = 0;
  bool Deep = false, Bare = false;
  for (const std::string& l : v) {
    Deep |= l == "   - deep";  /* depth 3: two blanks and " - " */
    Bare |= l == "bare";
    Whole += l.rfind("thread ", 0) == 0 && l.size() > 4 && l.compare(l.size() - 4, 4, " end") == 0 ? 1 : 0;
  }
  EXPECT_TRUE(Deep);
  EXPECT_TRUE(Bare);
  EXPECT_EQ(Whole, 2000);
}

TEST_F(AppGuiTest, StatusTextsAndHoverTips) {
  pWin->show();
  guitest::settle();
  // Read after settling, so updates caused by showing the window are not charged to the ignored
  // index.
  int n = pWin->GetGUIUpdateCount();
  GUI_SetStatusText(Win(), "ignored", 4);
  guitest::settle();
  EXPECT_EQ(pWin->GetGUIUpdateCount(), n) << "index 4 runs no update";
  GUI_SetStatusText(Win(), "Ready", 0);
  guitest::settle();
  EXPECT_EQ(pWin->GetStatusLabel(0)->text(), QStringLiteral("Ready"));
  QMenu* pMenu = pWin->menuBar()->addMenu(QStringLiteral("&File"));
  QAction* pAct = pMenu->addAction(QStringLiteral("&Open"));
  pAct->setToolTip(QStringLiteral("Open an existing data file"));
  QTUTIL_Connect(pMenu, SIGNAL(hovered(QAction*)), pWin, SLOT(_SlotOnHoverMenu(QAction*)));
  QTUTIL_Connect(pMenu, SIGNAL(aboutToHide()), pWin, SLOT(_SlotOnMenuHide()));
  // No settle follows, so the slot must have run by the time emit returns. The tip only covers the
  // stored text: hiding the menu brings "Ready" back.
  emit pMenu->hovered(pAct);
  EXPECT_EQ(pWin->GetStatusLabel(0)->text(), QStringLiteral("Open an existing data file"));
  emit pMenu->aboutToHide();
  EXPECT_EQ(pWin->GetStatusLabel(0)->text(), QStringLiteral("Ready"));
}

}  // namespace
