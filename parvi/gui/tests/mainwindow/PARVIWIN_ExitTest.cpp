/*
 * Closing Parvi's window through the real exit job: a cancelled save
 * question keeps the window and its actions, a second close while the
 * first runs posts nothing, and "No" ends the event loop with 0 and the
 * worker.
 */
#include <QLabel>

#include "DIALOG_CustMsgBox.h"
#include "PARVIWIN_TestSupport.h"

namespace {

using guitest::ModalAnswerer;

TEST_F(ParviWindowTest, EscapeOnTheSaveQuestionKeepsTheWindowAndNoEndsIt) {
  Start({"-openprj", Project()});
  ASSERT_TRUE(guitest::workerRun([] { PROJ_SetModified(1); }));
  pWin->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  QString Question;
  bool Closed = false;
  {
    ModalAnswerer Escape(
        [&](QWidget* w) {
          Question = qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
          pWin->close();  /* a second request while the first runs */
          QTest::keyClick(w, Qt::Key_Escape);
        },
        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    QTimer::singleShot(0, pWin, [&] {
      pWin->close();
      Closed = true;
    });
    ASSERT_TRUE(guitest::tryUntil([&] { return Closed; }, 20000));
    EXPECT_TRUE(Escape.answered());
  }
  EXPECT_TRUE(Question.contains(QStringLiteral("Do you want to save your changes?"))) << Question.toStdString();
  guitest::settle();
  EXPECT_TRUE(pWin->isVisible());
  EXPECT_FALSE(pWin->IsClosing());
  EXPECT_EQ(pWin->GetExitPostCount(), 1) << "one exit job for both requests";
  int Open = 0, Modified = 0;
  ASSERT_TRUE(guitest::workerRun([&] {
    Open = PROJ_IsOpen();
    Modified = PROJ_IsModified();
  }));
  EXPECT_EQ(Open, 1);
  EXPECT_EQ(Modified, 1) << "nothing was saved or dropped";
  /* still usable: an action runs its job and the window answers */
  ModalAnswerer Warn(ModalAnswerer::ClickButton(QStringLiteral("O.K.")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Act("&Program")->trigger();
  EXPECT_TRUE(Warn.answered());
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(Logged("No data file specified!"));

  ModalAnswerer No(ModalAnswerer::ClickButton(QStringLiteral("No")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  QTimer::singleShot(0, pWin, [this] { pWin->close(); });
  EXPECT_EQ(QApplication::exec(), 0);
  Ended = true;
  EXPECT_TRUE(No.answered());
  EXPECT_EQ(pWin->GetExitPostCount(), 2);
  EXPECT_FALSE(guitest::workerRun(nullptr, 2000)) << "the worker has ended";
}

}  // namespace
