/*
 * The progress record and its dialog: rules of the record, updates from a
 * worker thread, Cancel reaching the worker, the display flags, and one
 * queued update however often the worker polls.
 */
#include <atomic>
#include <string>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "CustProgBar.h"
#include "GUITEST.h"
#include "PROGRESS.h"
#include "ProgressDialog.h"

namespace {

// A progress record is shared by a worker, which changes and polls it, and a dialog, which shows
// it on the GUI thread. Changes reach the rows through a queued update, and a cancel travels back
// through the record to PROGRESS_IsCanceled. The first two tests use the record without a dialog,
// and there the test frees it. In the others the dialog owns the record, so pInst is dead once
// pDialog is deleted.
TEST(PROGRESS_Record, RangeValueAndTexts) {
  PROGRESS_INST* p = PROGRESS_Create("Title", nullptr, 0x10);
  ASSERT_NE(nullptr, p);
  EXPECT_STREQ("Title", p->acTitle);
  EXPECT_STREQ("", p->acInfo);
  EXPECT_EQ(0x10, p->Flags);
  // An inverted range collapses onto its minimum: 10 to 5 becomes 10 to 10, and the value ends
  // there as well.
  PROGRESS_SetRange(p, 10, 5);
  EXPECT_EQ(10, p->Min);
  EXPECT_EQ(10, p->Max);
  EXPECT_EQ(10, p->Value);
  PROGRESS_SetRange(p, 0, 100);
  PROGRESS_SetValue(p, 150);  /* not clamped here */
  EXPECT_EQ(150, p->Value);
  // Advancing is not clamped either: 150 - 200 gives -50, below the minimum of 0.
  PROGRESS_Advance(p, -200);
  EXPECT_EQ(-50, p->Value);
  std::string Long(400, 'a');
  PROGRESS_SetText(p, Long.c_str());
  // A text of 400 characters is cut to 255; the null text that follows leaves the old one in
  // place.
  EXPECT_EQ(255u, strlen(p->acText));
  PROGRESS_SetText(p, nullptr);
  EXPECT_EQ(255u, strlen(p->acText));
  // The byte 0xE9 alone is not valid UTF-8; the record keeps it unchanged.
  PROGRESS_SetInfo(p, "\xe9");
  EXPECT_STREQ("\xe9", p->acInfo);
  EXPECT_EQ(0, PROGRESS_IsCanceled(p));
  PROGRESS_Close(p);
  EXPECT_EQ(1, p->CloseRequest);
  EXPECT_EQ(nullptr, PROGRESS_GetDialog(p));
  // The lock goes first, because the pointer to it lies inside the record.
  SYS_MUTEX_Delete(&p->pMutex);
  SYS_MEM_Free(p);
}

TEST(PROGRESS_Record, NullRecordAndShortMemory) {
  PROGRESS_SetRange(nullptr, 0, 1);
  PROGRESS_SetValue(nullptr, 1);
  PROGRESS_Advance(nullptr, 1);
  PROGRESS_SetText(nullptr, "x");
  PROGRESS_SetInfo(nullptr, "x");
  PROGRESS_Close(nullptr);
  // The -1 differs from both 0 and 1, and a worker that polls until the result is not 0 stops on
  // it too.
  EXPECT_EQ(-1, PROGRESS_IsCanceled(nullptr));
  EXPECT_EQ(nullptr, PROGRESS_GetDialog(nullptr));
  for (uint32_t n : {1u, 2u}) {  /* the record, then its lock */
    // Failing either allocation must give null, not a half-built record. The setting returns to 0
    // before the check so that later allocations succeed.
    SYS_TEST_FailAllocations(n);
    PROGRESS_INST* p = PROGRESS_Create("T", "I", 0);
    SYS_TEST_FailAllocations(0);
    EXPECT_EQ(nullptr, p) << n;
  }
}

class ProgressDialogTest : public GuiTest {
protected:
  PROGRESS_INST* pInst = nullptr;
  ProgressDialog* pDialog = nullptr;

  void Open(const char* sInfo, int Flags) {
    pInst = PROGRESS_Create("Programming flash", sInfo, Flags);
    ASSERT_NE(nullptr, pInst);
    pDialog = new ProgressDialog(nullptr, pInst);
    // Pending events are handled here, so the tests see the dialog in its settled state.
    guitest::settle();
  }
  /* Runs the body on a worker thread while the GUI thread keeps settling. */
  void OnWorker(std::function<void()> Body) {
    guitest::TestThread Worker(std::move(Body), "WORKER");
    // Join keeps the GUI thread handling events while it waits, so the worker's changes are
    // already on show when this helper returns.
    ASSERT_TRUE(Worker.Join());
  }
  void TearDown() override {
    delete pDialog;
    GuiTest::TearDown();
  }
};

TEST_F(ProgressDialogTest, WorkerChangesShowInTheRows) {
  Open("", 0x10);
  EXPECT_FALSE(pDialog->GetInfoLabel()->isVisible());
  PROGRESS_INST* p = pInst;
  OnWorker([p] {
    PROGRESS_SetRange(p, 0, 100);
    PROGRESS_SetValue(p, 50);
    PROGRESS_SetText(p, "Programming");
    PROGRESS_SetInfo(p, "Bank 0");
  });
  EXPECT_EQ(0, pDialog->GetProgressBar()->minimum());
  EXPECT_EQ(100, pDialog->GetProgressBar()->maximum());
  EXPECT_EQ(50, pDialog->GetProgressBar()->value());
  EXPECT_EQ(QStringLiteral("Bank 0"), pDialog->GetInfoLabel()->text());
  EXPECT_EQ(QStringLiteral("Programming"), pDialog->GetTextLabel()->text());
  EXPECT_TRUE(pDialog->GetInfoLabel()->isVisible());
  EXPECT_TRUE(pDialog->GetTextLabel()->isVisible());
  QGridLayout* pGrid = qobject_cast<QGridLayout*>(pDialog->layout());
  EXPECT_EQ(pDialog->GetInfoLabel(), pGrid->itemAtPosition(0, 0)->widget());
  EXPECT_EQ(pDialog->GetTextLabel(), pGrid->itemAtPosition(1, 0)->widget());
  EXPECT_EQ(QStringLiteral("Programming flash"), pDialog->windowTitle());
  EXPECT_TRUE(pDialog->isModal());
}

TEST_F(ProgressDialogTest, InfoRowComesAndGoesAndTheDialogNeverShrinks) {
  Open("", 0);
  PROGRESS_INST* p = pInst;
  OnWorker([p] { PROGRESS_SetText(p, "Erasing"); });
  EXPECT_FALSE(pDialog->GetInfoLabel()->isVisible());
  QSize Without = pDialog->size();
  OnWorker([p] { PROGRESS_SetInfo(p, "Bank 1 of 2: external QSPI flash"); });
  EXPECT_TRUE(pDialog->GetInfoLabel()->isVisible());
  QSize With = pDialog->size();
  EXPECT_GT(With.height(), Without.height());
  EXPECT_GE(With.width(), Without.width());
  OnWorker([p] { PROGRESS_SetInfo(p, ""); });
  EXPECT_FALSE(pDialog->GetInfoLabel()->isVisible());
  // The window keeps its larger size after the row has gone, so it does not jump as infos come and
  // go.
  EXPECT_EQ(With, pDialog->size());
  // The title has a say in the width as well: its text plus 150 pixels is the least allowed.
  EXPECT_GE(pDialog->width(), QFontMetrics(pDialog->font()).horizontalAdvance(QStringLiteral("Programming flash")) + 150);
}

TEST_F(ProgressDialogTest, CancelReachesTheWorker) {
  Open("Bank 0", 0x10);
  ASSERT_TRUE(QTest::qWaitForWindowActive(pDialog));
  PROGRESS_INST* p = pInst;
  // PROGRESS_IsCanceled is not expected to return -2 here, so that value left over means the
  // worker never got as far as storing a result.
  std::atomic<int> First{-2}, Later{-2}, Polls{0};
  std::atomic<bool> Started{false};
  guitest::TestThread Worker([&, p] {
    Started = true;
    int r = 0;
    // The limit of ten seconds lets the worker end, and Join return, even if no cancel arrives.
    for (uint32_t t0 = SYS_GetTickMs(); r == 0 && SYS_GetTickMs() - t0 < 10000; Polls++) {
      r = PROGRESS_IsCanceled(p);
      SYS_Sleep(1);
    }
    First = r;
    Later = PROGRESS_IsCanceled(p) + PROGRESS_IsCanceled(p);
    PROGRESS_Close(p);
  }, "WORKER");
  ASSERT_TRUE(guitest::tryUntil([&] { return Started.load(); }));
  QTest::mouseClick(pDialog->GetCancelButton(), Qt::LeftButton);
  ASSERT_TRUE(Worker.Join());
  EXPECT_EQ(1, First);
  // 1 + 1: reading the cancel does not use it up, so later polls still report it.
  EXPECT_EQ(2, Later);
  EXPECT_EQ(1, pInst->Canceled);
  EXPECT_FALSE(pDialog->isVisible());
  // PROGRESS_Close hid the dialog but did not delete it, and the record still refers to it.
  EXPECT_EQ(pDialog, PROGRESS_GetDialog(pInst));
}

TEST_F(ProgressDialogTest, EscapeAndTheCloseButtonCancelToo) {
  for (int Way = 0; Way < 2; Way++) {
    Open("", 0);
    pDialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pDialog));
    if (Way == 0) {
      QTest::keyClick(pDialog, Qt::Key_Escape);
    } else {
      pDialog->close();
    }
    guitest::settle();
    EXPECT_EQ(1, PROGRESS_IsCanceled(pInst)) << Way;
    delete pDialog;
    // Without this, TearDown would delete the last dialog a second time.
    pDialog = nullptr;
  }
}

TEST_F(ProgressDialogTest, CloseRequestHidesAndTheOwnerDeletes) {
  Open("Bank 0", 0x10);
  PROGRESS_INST* p = pInst;
  OnWorker([p] { PROGRESS_Close(p); });
  EXPECT_FALSE(pDialog->isVisible());
  EXPECT_EQ(QDialog::Accepted, pDialog->result());
  delete static_cast<ProgressDialog*>(PROGRESS_GetDialog(pInst));  /* frees the record too (ASan checks) */
  pDialog = nullptr;
}

// As the table shows, 0x20 alone keeps the dialog hidden, and 0x40 added to it shows the dialog
// minimized. 0x01 moves the info to the right and 0x04 the text; with 0x02 or 0x08 added, the row
// is centred again.
TEST_F(ProgressDialogTest, DisplayFlags) {
  const Qt::Alignment Centre = Qt::AlignHCenter | Qt::AlignVCenter;
  const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
  struct {
    int           Flags;
    bool          Visible;
    bool          Minimized;
    Qt::Alignment Info;
    Qt::Alignment Text;
  } aCase[] = {
    {0x60, true, true, Centre, Centre}, {0x20, false, false, Centre, Centre}, {0x10, true, false, Centre, Centre},
    {0x01, true, false, Right, Centre}, {0x03, true, false, Centre, Centre}, {0x04, true, false, Centre, Right},
    {0x0C, true, false, Centre, Centre},
  };
  for (const auto& c : aCase) {
    Open("Info", c.Flags);
    EXPECT_EQ(c.Visible, pDialog->isVisible()) << c.Flags;
    EXPECT_EQ(c.Minimized, (pDialog->windowState() & Qt::WindowMinimized) != 0) << c.Flags;
    EXPECT_EQ(c.Info, pDialog->GetInfoLabel()->alignment()) << c.Flags;
    EXPECT_EQ(c.Text, pDialog->GetTextLabel()->alignment()) << c.Flags;
    delete pDialog;
    pDialog = nullptr;
  }
}

TEST_F(ProgressDialogTest, ManyPollsPostOneUpdate) {
  Open("", 0x10);
  PROGRESS_INST* p = pInst;
  guitest::TestThread Worker([p] {
    for (int i = 0; i < 100000; i++) {
      PROGRESS_IsCanceled(p);
    }
  }, "WORKER");
  ASSERT_TRUE(Worker.Wait());  /* the GUI thread processes nothing meanwhile */
  // Nothing has been handled so far, so the single update counted after settle() stands for all
  // 100000 polls.
  EXPECT_EQ(0, pDialog->GetUpdateCount());
  guitest::settle();
  EXPECT_EQ(1, pDialog->GetUpdateCount());
  // A change made after that update was handled must post a new one, so the count goes to 2.
  OnWorker([p] { PROGRESS_SetValue(p, 3); });
  EXPECT_EQ(2, pDialog->GetUpdateCount());
}

}  // namespace
