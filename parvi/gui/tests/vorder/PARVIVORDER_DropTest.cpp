/*
 * Drops on the Vorder file table (PC files as a file manager drags them,
 * synthesised: offscreen drags carry no source), the marked row and the
 * overlay, the table's own rows under a real drag loop (Xvfb), and the
 * dialog's robustness: names without a terminator, requests outstanding
 * while the buffer grows or the dialog closes, a question that no longer
 * stops the worker, and posts from the worker that never wait.
 */
#include <cstring>

#include <QDir>
#include <QDrag>
#include <QTimer>

#include "PARVIVORDER_TestSupport.h"

namespace {

using guitest::ModalAnswerer;

QList<QUrl> _Urls(const std::vector<std::string>& aPath) {
  QList<QUrl> v;
  for (const std::string& s : aPath) {
    v << QUrl::fromLocalFile(QString::fromStdString(s));
  }
  return v;
}

/* Counts the table updates a dialog receives while it lives. */
struct UPDATES {
  int n = 0;
  void Watch(VorderFileDialog* p) {
    QObject::connect(p, &VorderFileDialog::_SignalReqTblUpdate, p, [this] { ++n; }, Qt::QueuedConnection);
  }
};

TEST_F(VorderDialogTest, PcFilesDroppedOnAFolderRowLandThereAsCopies) {
  Tree();
  Open();
  TestWriteFile(P("one.bin"), "first");
  TestWriteFile(P("two.bin"), std::string(3000, 't'));
  int Log = RowOf("LOG");
  Qt::DropAction Proposed = Qt::IgnoreAction;
  UPDATES U;
  U.Watch(pDlg);
  /* Shift proposes a move; the table takes a copy, the PC files stay */
  EXPECT_EQ(DropUrls(_Urls({P("one.bin"), P("two.bin")}), RowPoint(Log), Qt::ShiftModifier, &Proposed),
            Qt::CopyAction);
  EXPECT_EQ(Proposed, Qt::MoveAction);
  EXPECT_EQ(TestReadFile(Fs("LOG/one.bin")), "first");
  EXPECT_EQ(TestReadFile(Fs("LOG/two.bin")), std::string(3000, 't'));
  EXPECT_EQ(TestReadFile(P("one.bin")), "first");
  EXPECT_EQ(U.n, 1);  /* the root listed again */
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/");
  EXPECT_EQ(Tbl()->GetHoverItem(), nullptr);  /* the drop gave the row its icon back */

  /* on a file row, and below the last row: the current folder */
  TestWriteFile(P("three.bin"), "3");
  EXPECT_EQ(DropUrls(_Urls({P("three.bin")}), RowPoint(RowOf("x.bin"))), Qt::CopyAction);
  EXPECT_EQ(TestReadFile(Fs("three.bin")), "3");
  TestWriteFile(P("four.bin"), "4");
  QPoint Below(10, Tbl()->viewport()->height() - 3);
  ASSERT_LT(Tbl()->rowAt(Below.y()), 0);
  DropUrls(_Urls({P("four.bin")}), Below);
  EXPECT_EQ(TestReadFile(Fs("four.bin")), "4");
  /* URLs that are not local files are left out; none left posts nothing */
  U.n = 0;
  DropUrls({QUrl("https://example.invalid/x.bin")}, Below);
  EXPECT_EQ(U.n, 0);
  /* plain text is refused */
  QMimeData Text;
  Text.setText("hello");
  bool Entered = true;
  Drop(&Text, Below, Qt::NoModifier, nullptr, &Entered);
  EXPECT_FALSE(Entered);
}

/* A download that fails part-way keeps the programmer's old file. */
TEST_F(VorderDialogTest, AFailedDropKeepsTheOldFileAndLeavesNoTemporary) {
  Tree();
  Put("LOG/two.bin", "old two");
  Probe(kNamed)["fs_write_fails_at"] = 2000;
  Open();
  TestWriteFile(P("one.bin"), "first");
  TestWriteFile(P("two.bin"), std::string(3000, 't'));
  BoxCloser Boxes;
  DropUrls(_Urls({P("one.bin"), P("two.bin")}), RowPoint(RowOf("LOG")));
  EXPECT_TRUE(Boxes.Saw("Failed to download files"));
  EXPECT_EQ(TestReadFile(Fs("LOG/one.bin")), "first");
  EXPECT_EQ(TestReadFile(Fs("LOG/two.bin")), "old two");
  QDir Log(QString::fromStdString(Fs("LOG")));
  EXPECT_EQ(Log.entryList(QDir::Files).join(",").toStdString(), "one.bin,two.bin");
}

TEST_F(VorderDialogTest, TheFolderUnderTheCursorIsMarkedAndTheOverlayNamesIt) {
  Tree();
  Many("many40", 3);
  Open();
  QMimeData Mime;
  Mime.setUrls(_Urls({P("one.bin")}));
  QWidget* pView = Tbl()->viewport();
  auto Move = [&](QPoint At) {
    QDragMoveEvent M(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pView, &M);
    EXPECT_EQ(M.dropAction(), Qt::CopyAction);
  };
  QPoint AtLog = RowPoint(RowOf("LOG"));
  QDragEnterEvent Enter(AtLog, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pView, &Enter);
  ASSERT_TRUE(Enter.isAccepted());
  QTableWidgetItem* pLog = Tbl()->item(RowOf("LOG"), 0);
  QTableWidgetItem* pHold = Tbl()->item(RowOf("hold"), 0);
  qint64 OwnIcon = pLog->icon().cacheKey();
  Move(AtLog);
  EXPECT_EQ(Tbl()->GetHoverItem(), pLog);
  EXPECT_STREQ(Tbl()->GetDropTarget(), "LOG/");
  EXPECT_NE(pLog->icon().cacheKey(), OwnIcon);
  /* the overlay: ink right of the cursor, above it */
  QImage Shot = guitest::img(pView);
  int h = (int)QTUTIL_GetFontHeight(Tbl());
  int y = AtLog.y() < 2 * h ? AtLog.y() + 2 * h + 25 : AtLog.y();  /* below the cursor near the top */
  QRect Right(AtLog.x() + 1, y - h - 7, 40, h + 5);
  std::set<QRgb> Ink = guitest::inkColours(Shot, Right, Qt::white);
  EXPECT_FALSE(Ink.empty());
  bool Blue = false;
  for (QRgb c : Ink) {
    Blue = Blue || (qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) < 120);
  }
  EXPECT_TRUE(Blue) << "the label is drawn in blue";

  /* another folder row: the first gets its own icon back */
  Move(RowPoint(RowOf("hold")));
  EXPECT_EQ(pLog->icon().cacheKey(), OwnIcon);
  EXPECT_EQ(Tbl()->GetHoverItem(), pHold);
  /* a file row: no target, no marked row; the label reads "/" */
  Move(RowPoint(RowOf("x.bin")));
  EXPECT_EQ(Tbl()->GetHoverItem(), nullptr);
  EXPECT_STREQ(Tbl()->GetDropTarget(), "");
  /* near the top edge the overlay goes below the cursor */
  QPoint Top(30, 2);
  Move(Top);
  Shot = guitest::img(pView);
  QRect BelowCursor(Top.x() + 1, Top.y() + 2 * h + 25 - h - 7, 20, h + 5);
  EXPECT_FALSE(guitest::inkColours(Shot, BelowCursor, Qt::white).empty());
  /* leaving: the marked row gets its icon back */
  Move(AtLog);
  EXPECT_EQ(Tbl()->GetHoverItem(), pLog);
  QDragLeaveEvent Leave;
  QCoreApplication::sendEvent(pView, &Leave);
  EXPECT_EQ(pLog->icon().cacheKey(), OwnIcon);
  EXPECT_EQ(Tbl()->GetHoverItem(), nullptr);
}

/* Rows dragged from another item view are refused. */
TEST_F(VorderDialogTest, RowsOfAnotherTableAreRefused) {
  Tree();
  Open();
  QTableWidget Other(1, 1);
  Other.setItem(0, 0, new QTableWidgetItem("x.bin"));
  QMimeData* pMime = Other.model()->mimeData({Other.model()->index(0, 0)});
  ASSERT_TRUE(pMime->hasFormat("application/x-qabstractitemmodeldatalist"));
  Select({"x.bin"});
  bool Entered = true;
  Drop(pMime, RowPoint(RowOf("LOG")), Qt::NoModifier, nullptr, &Entered);
  EXPECT_FALSE(Entered);
  EXPECT_TRUE(Exists("x.bin"));
  delete pMime;
}

/* A name of 256 bytes without a terminator is shown cut at 255. */
TEST_F(VorderDialogTest, AnUnterminatedNameIsShownCutAt255Characters) {
  Probe(kNamed)["fs_inject"] = nlohmann::json::parse("{\"\": [\"" + std::string(300, 'N') + "\"]}");
  Put("x.bin", "x");
  Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{std::string(255, 'N'), "x.bin"}));
}

/* Two refreshes queued behind the gate while the first one's completion
 * replaces the buffer: the second fills the current buffer. */
TEST_F(VorderDialogTest, TwoQuickRefreshesOfAGrowingFolderUseTheCurrentBuffer) {
  Many("many40", 40);
  Open();
  {
    guitest::WorkerGate Gate;
    ASSERT_TRUE(Gate.Posted());
    TypePathNoWait("many40");
    Activate();
    QTest::keyClick(Tbl(), Qt::Key_F5);
    Gate.Open();
  }
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Names().size(), 40u);
  EXPECT_EQ(pDlg->GetMaxEntries(), 80u);
}

/* Closing while a listing is queued: its update reaches the living dialog,
 * then the close request runs and the dialog deletes itself. */
TEST_F(VorderDialogTest, ClosingBehindAQueuedListingDeliversItFirst) {
  Tree();
  Open();
  UPDATES U;
  U.Watch(pDlg);
  {
    guitest::WorkerGate Gate;
    Activate();
    QTest::keyClick(Tbl(), Qt::Key_F5);
    pDlg->close();
    EXPECT_FALSE(pDlg->isVisible());
    Gate.Open();
  }
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(guitest::tryUntil([&] { return pDlg.isNull(); }, kWaitMs));
  EXPECT_EQ(U.n, 1);
}

/* Closing while a grown listing would go on again: it is freed instead. */
TEST_F(VorderDialogTest, ClosingFreesAGrownListingInsteadOfPostingItAgain) {
  Many("many40", 40);
  Open();
  {
    guitest::WorkerGate Gate;
    TypePathNoWait("many40");
    pDlg->close();
    Gate.Open();
  }
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(guitest::tryUntil([&] { return pDlg.isNull(); }, kWaitMs));
}

/* The delete question holds no lock: a listing completes while it is open. */
TEST_F(VorderDialogTest, AListingCompletesWhileTheDeleteQuestionIsOpen) {
  Tree();
  Open();
  Select({"A.TXT"});
  UPDATES U;
  U.Watch(pDlg);
  bool SeenInside = false;
  std::unique_ptr<guitest::WorkerGate> pGate(new guitest::WorkerGate);
  Activate();
  QTest::keyClick(Tbl(), Qt::Key_F5);
  ModalAnswerer Box(
      [&](QWidget* w) {
        pGate->Open();
        SeenInside = guitest::tryUntil([&] { return U.n > 0; }, kWaitMs);
        guitest::clickButtonByText(w, "No");
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Select({"A.TXT"});
  Activate();
  QTest::keyClick(Tbl(), Qt::Key_Delete);
  EXPECT_TRUE(Box.answered());
  EXPECT_TRUE(SeenInside);
  pGate.reset();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Exists("A.TXT"));
}

/* From another thread, with the ring full, the callback gives up at once. */
TEST_F(VorderDialogTest, TheCallbackOffTheGuiThreadNeverWaitsForASlot) {
  StartWith(kNamed);
  std::vector<VORDERFILE_REQUEST> aFill(WORKER_NUM_SLOTS);
  int Posted = 0;
  {
    guitest::WorkerGate Gate;
    for (VORDERFILE_REQUEST& r : aFill) {
      std::memset(&r, 0, sizeof(r));
      r.Req.Action = 42;  /* no action: the job only completes */
      if (APP_VorderFileActionEx(&r.Req, 0) != 0) {
        break;
      }
      ++Posted;
    }
    EXPECT_LT(Posted, WORKER_NUM_SLOTS);  /* the ring filled up */
    VORDERFILE_REQUEST Req;
    std::memset(&Req, 0, sizeof(Req));
    Req.Req.Action = 42;
    int r = 0;
    uint32_t Start = SYS_GetTickMs();
    guitest::TestThread T([&] { r = GUI_OnVorderFileAction(&Req); });
    EXPECT_TRUE(T.Wait(10000));
    EXPECT_LT(r, 0);
    EXPECT_LT(SYS_GetTickMs() - Start, 5000u);
    Gate.Open();
  }
  ASSERT_TRUE(Settle());
}

/* A callback that refuses the grown listing: the entries already read are
 * shown and the worker carries on. */
int g_NumListMany;
int _RefuseSecondList(VORDERFILE_REQUEST* pReq) {
  if (pReq->Req.Action == VORDERFILE_ACTION_LIST && std::strcmp(pReq->Req.acFolder, "/many40/") == 0 &&
      ++g_NumListMany == 2) {
    return -1;
  }
  return GUI_OnVorderFileAction(pReq);
}

TEST_F(VorderDialogTest, ARefusedGrownListingShowsWhatWasRead) {
  Many("many40", 40);
  g_NumListMany = 0;
  Open(kNamed, _RefuseSecondList);
  TypePath("many40");
  EXPECT_EQ(Names().size(), 16u);
  EXPECT_EQ(g_NumListMany, 2);
  Key(Qt::Key_F5);
  EXPECT_EQ(Names().size(), 40u);  /* the bigger buffer is there now */
}

/*********************************************************************
 * The table's own rows, under a real drag loop (Xvfb, VORDER_REAL_DRAGS)
 */
class VorderDragTest : public VorderDialogTest {
protected:
  void SetUp() override {
    VorderDialogTest::SetUp();
    if (std::getenv("VORDER_REAL_DRAGS") == nullptr) {
      GTEST_SKIP() << "runs under Xvfb (parvi_vorder.internal_drags)";
    }
  }
  /* Drags the selected rows and drops them at the point, from inside the
   * drag's own loop; then Escape ends the drag. */
  void DragRowsTo(QPoint At) {
    QWidget* pView = Tbl()->viewport();
    bool Sent = false;
    QTimer::singleShot(0, pView, [&, pView] {
      QDrag* pDrag = Tbl()->findChild<QDrag*>();
      if (pDrag != nullptr && pDrag->mimeData() != nullptr) {
        QMimeData* pMime = pDrag->mimeData();
        Qt::DropActions A = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent Enter(At, A, pMime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pView, &Enter);
        QDragMoveEvent Move(At, A, pMime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pView, &Move);
        QDropEvent DropEv(QPointF(At), A, pMime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pView, &DropEv);
        Sent = true;
      }
      QTest::keyClick(Tbl(), Qt::Key_Escape);
    });
    Tbl()->StartRowDrag();
    EXPECT_TRUE(Sent);
    ASSERT_TRUE(Settle());
  }
};

TEST_F(VorderDragTest, RowsDroppedOnAFolderRowMoveIntoIt) {
  Tree();
  Open();
  UPDATES U;
  U.Watch(pDlg);
  Select({"x.bin", "A.TXT"});
  DragRowsTo(RowPoint(RowOf("LOG")));
  EXPECT_EQ(TestReadFile(Fs("LOG/x.bin")), "x");
  EXPECT_EQ(TestReadFile(Fs("LOG/A.TXT")), "text");
  EXPECT_FALSE(Exists("x.bin"));
  EXPECT_EQ(U.n, 1);
  EXPECT_LT(RowOf("x.bin"), 0);
  /* onto a file row and onto empty space: nothing */
  Select({"README"});
  DragRowsTo(RowPoint(RowOf("a.PEX")));
  DragRowsTo(QPoint(10, Tbl()->viewport()->height() - 3));
  EXPECT_TRUE(Exists("README"));
}

TEST_F(VorderDragTest, TheTargetFolderIsNeverMovedIntoItself) {
  Tree();
  Open();
  UPDATES U;
  U.Watch(pDlg);
  /* the target among the moved rows is left out */
  Select({"LOG", "hold", "x.bin"});
  DragRowsTo(RowPoint(RowOf("LOG")));
  EXPECT_TRUE(IsDir("LOG"));
  EXPECT_TRUE(IsDir("LOG/hold"));
  EXPECT_TRUE(Exists("LOG/x.bin"));
  EXPECT_FALSE(Exists("LOG/LOG"));
  /* only the target: nothing is posted */
  U.n = 0;
  Select({"LOG"});
  DragRowsTo(RowPoint(RowOf("LOG")));
  EXPECT_EQ(U.n, 0);
  EXPECT_TRUE(IsDir("LOG/2024"));
}

}  // namespace
