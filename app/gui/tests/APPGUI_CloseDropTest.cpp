/*
 * The close protocol (a refused exit keeps the window, a close while one
 * runs is ignored, an allowed one ends the worker and the event loop with
 * 0), drops that always copy, and the change check on activation.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>

#include "APPGUI_TestSupport.h"
#include "DIALOG_CustMsgBox.h"

namespace {

using guitest::ModalAnswerer;

/* The exit job asks whether to go on: "Leave" allows, Escape refuses. */
void _AskOnExit() {
  TestExitDecision() = [] {
    int r = GUI_ShowCustMsgBox(APP_GetMainWindow(), "Exit", "Leave the program?", "Leave", "Stay", 0, nullptr, nullptr,
                               APP_BOX_QUESTION, 0, 0);
    return r == 0 ? 0 : -1;
  };
}

TEST_F(AppGuiTest, ARefusedCloseKeepsTheWindowAndASecondCloseIsIgnored) {
  pWin->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  _AskOnExit();
  bool Ran = false;
  {
    ModalAnswerer Answer(
        [this](QWidget* w) {
          pWin->close();  /* a close request while the first one runs */
          QTest::keyClick(w, Qt::Key_Escape);
        },
        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    QTimer::singleShot(0, pWin, [&] {
      pWin->close();
      Ran = true;
    });
    ASSERT_TRUE(guitest::tryUntil([&] { return Ran; }));
    EXPECT_TRUE(Answer.answered());
  }
  guitest::settle();
  EXPECT_TRUE(pWin->isVisible());
  EXPECT_FALSE(pWin->IsClosing());
  EXPECT_EQ(pWin->GetExitPostCount(), 1) << "one exit job for both requests";
  EXPECT_EQ(APP_GetExitState(), APP_EXIT_REFUSED);
  /* still usable: a box from a thread is answered */
  ModalAnswerer Again(ModalAnswerer::ClickButton("OK"), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  std::atomic<int> r{-5};
  guitest::TestThread t([&] { r = GUI_ShowCustMsgBox(Win(), "T", "Still here", "OK", nullptr, 1, nullptr, nullptr, 1024, 0, 0); });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(r.load(), 0);
}

TEST_F(AppGuiTest, AnAllowedCloseEndsTheWorkerAndTheEventLoopWithZero) {
  pWin->show();
  _AskOnExit();
  ModalAnswerer Answer(ModalAnswerer::ClickButton("Leave"), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  QTimer::singleShot(0, pWin, [this] { pWin->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
  WorkerEnded();
  EXPECT_TRUE(Answer.answered());
  EXPECT_FALSE(pWin->isVisible());
  EXPECT_EQ(pWin->GetExitPostCount(), 1);
  EXPECT_EQ(TestPostRun([] {}), WORKER_POST_SHUTDOWN) << "the worker has ended";
}

/* A Shift-drag proposes Move; the window takes a copy, so the source
 * keeps its files. */
TEST_F(AppGuiTest, DropsCopyAndOnlyDataFilesArePosted) {
  pWin->show();
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.hex")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.doc")),
                QUrl::fromLocalFile(QStringLiteral("/tmp/c.bin")), QUrl(QStringLiteral("http://example.com/d.hex"))});
  QPoint At(20, 20);
  Qt::DropActions Allowed = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent Enter(At, Allowed, &Data, Qt::LeftButton, Qt::ShiftModifier);
  Enter.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(pWin, &Enter);
  EXPECT_TRUE(Enter.isAccepted());
  EXPECT_EQ(Enter.dropAction(), Qt::CopyAction);
  QDragMoveEvent Move(At, Allowed, &Data, Qt::LeftButton, Qt::ShiftModifier);
  Move.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(pWin, &Move);
  EXPECT_EQ(Move.dropAction(), Qt::CopyAction);
  QDropEvent Drop(QPointF(At), Allowed, &Data, Qt::LeftButton, Qt::ShiftModifier);
  Drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(pWin, &Drop);
  EXPECT_TRUE(Drop.isAccepted());
  EXPECT_EQ(Drop.dropAction(), Qt::CopyAction);
  EXPECT_EQ(pWin->Opened, (std::vector<std::string>{"/tmp/a.hex", "/tmp/c.bin"}));
  EXPECT_EQ(pWin->Drops, (std::vector<int>{0, 1}));
  guitest::settle();
  QStringList Texts;
  for (DIALOG_CustMsgBox* p : pWin->findChildren<DIALOG_CustMsgBox*>()) {
    EXPECT_FALSE(p->isModal());
    Texts << p->GetTextLabel()->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  }
  ASSERT_EQ(Texts.size(), 2);
  EXPECT_TRUE(Texts.filter(QStringLiteral("Cannot open file /tmp/b.doc")).size() == 1) << Texts.join("|").toStdString();
  EXPECT_TRUE(Texts.filter(QStringLiteral("Cannot open file http://example.com/d.hex")).size() == 1);
}

/* The change check runs when the window becomes active, not on focus. */
TEST_F(AppGuiTest, ActivationPostsTheDataFileCheck) {
  pWin->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  guitest::settle();
  int n = pWin->ChecksPosted.load();
  QWidget Other;
  Other.show();
  Other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Other));
  pWin->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  EXPECT_EQ(pWin->ChecksPosted.load(), n + 1);
  GUI_EnableDataWindowCheck(Win(), 0);
  guitest::settle();
  Other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Other));
  pWin->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  EXPECT_EQ(pWin->ChecksPosted.load(), n + 1) << "switched off during a drop";
}

}  // namespace

namespace {

/* The program's own menu-state record reaches its window as a copy. */
TEST_F(AppGuiTest, AMenuStateRecordOfTheProgramsOwnArrivesAsACopy) {
  uint8_t ab[5] = {1, 0, 1, 0, 7};
  guitest::TestThread t([&] {
    GUI_UpdateMenuBar(Win(), ab, sizeof(ab));
    ab[4] = 9;  /* changed after the call: the window keeps what was sent */
  });
  ASSERT_TRUE(t.Join());
  guitest::settle();
  std::lock_guard<std::mutex> g(pWin->Lock);
  ASSERT_FALSE(pWin->MenuStates.empty());
  EXPECT_EQ(pWin->MenuStates.back(), (std::vector<uint8_t>{1, 0, 1, 0, 7}));
}

}  // namespace
