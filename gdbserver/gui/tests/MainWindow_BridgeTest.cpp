/*
 * The message-box bridge with real threads: boxes of the GUI thread and of
 * other threads are shown one after the other in either order (no wait of
 * the GUI thread for itself), output of other threads never waits for an
 * open box, the close answers a waiting thread with its cancel value and
 * ends the program, and a request made before the event loop runs is shown
 * once it runs.
 */
#include <atomic>
#include <map>
#include <set>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CustTextView.h"
#include "DIALOG_CustMsgBox.h"
#include "GDBGUI_TestBench.h"
#include "GUI_MSGBOX.h"
#include "OUT.h"

namespace {

class GdbGuiBridge : public GdbGuiTest {};

/* The open message boxes, and the text of the active one. */
int NumOpenBoxes() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    n += qobject_cast<DIALOG_CustMsgBox*>(w) != nullptr && w->isVisible() ? 1 : 0;
  }
  return n;
}
DIALOG_CustMsgBox* ActiveBox() {
  return qobject_cast<DIALOG_CustMsgBox*>(QApplication::activeModalWidget());
}
std::string BoxText(DIALOG_CustMsgBox* p) { return p->GetTextLabel()->text().toStdString(); }

/* Answers every box by its text with a button index, counting how many are
 * open at once; Hook runs on each poll before the answer. */
class BoxDriver : public QObject {
public:
  std::map<std::string, int> Button;  /* text -> button to press */
  std::vector<std::string> Order;     /* texts in the order they were answered */
  int MaxOpen = 0;
  std::function<bool(DIALOG_CustMsgBox*)> Hook;  /* false: do not answer yet */
  BoxDriver() {
    m_Timer.setInterval(0);
    QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { Poll(); });
    m_Timer.start();
  }
  void Poll() {
    MaxOpen = std::max(MaxOpen, NumOpenBoxes());
    DIALOG_CustMsgBox* p = ActiveBox();
    if (p == nullptr || !p->isVisible() || p->property("driverAnswered").toBool()) {
      return;
    }
    if (Hook && !Hook(p)) {
      return;
    }
    auto it = Button.find(BoxText(p));
    if (it == Button.end()) {
      return;
    }
    p->setProperty("driverAnswered", true);  /* (a new box may reuse a closed one's address) */
    Order.push_back(it->first);
    QTest::mouseClick(p->GetButton(it->second), Qt::LeftButton);
  }

private:
  QTimer m_Timer;
};

struct ORDER_CASE {
  const char* sWhat;
  bool ThreadFirst;  /* the thread's request waits in the queue before the GUI thread asks */
};

class GdbGuiBridgeOrder : public GdbGuiTest, public ::testing::WithParamInterface<ORDER_CASE> {};

TEST_P(GdbGuiBridgeOrder, BoxesOfBothSidesAreShownOneAfterTheOther) {
  Open();
  WaitReady();
  std::atomic<int> ThreadAnswer{-100};
  std::unique_ptr<guitest::TestThread> pThread;
  auto StartThread = [&] {
    pThread = std::make_unique<guitest::TestThread>(
        [&] { ThreadAnswer = GUI_MessageBox("from the thread", "Warning", "Yes", "No", 0, 0x300, -1); });
  };
  BoxDriver Driver;
  Driver.Button = {{"from the thread", 1}, {"from the GUI thread", 0}};
  if (GetParam().ThreadFirst) {
    StartThread();
    uint32_t Start = SYS_GetTickMs();
    while (m_pWindow->GetNumPendingBoxes() == 0 && SYS_GetTickMs() - Start < 5000) {
      SYS_Sleep(1);  /* no events: the request stays queued, its box not shown */
    }
    ASSERT_EQ(m_pWindow->GetNumPendingBoxes(), 1);
  } else {
    Driver.Hook = [&](DIALOG_CustMsgBox* p) {
      if (BoxText(p) == "from the GUI thread" && !pThread) {
        StartThread();
        return false;  /* answered once the thread's request waits */
      }
      return !(BoxText(p) == "from the GUI thread" && m_pWindow->GetNumPendingBoxes() == 0);
    };
  }
  int GuiAnswer = GUI_MessageBox("from the GUI thread", "Warning", "OK", nullptr, 0, 0x300, -1);
  ASSERT_TRUE(pThread != nullptr);
  ASSERT_TRUE(pThread->Join(10000));
  EXPECT_EQ(GuiAnswer, 0);
  EXPECT_EQ(ThreadAnswer.load(), 1);
  EXPECT_EQ(Driver.MaxOpen, 1);
  std::vector<std::string> Expected = {"from the GUI thread", "from the thread"};
  EXPECT_EQ(Driver.Order, Expected);
  EXPECT_EQ(m_pWindow->GetNumPendingBoxes(), 0);
}

INSTANTIATE_TEST_SUITE_P(GdbGuiBridge, GdbGuiBridgeOrder,
                         ::testing::Values(ORDER_CASE{"GuiFirst", false}, ORDER_CASE{"ThreadFirst", true}),
                         [](const ::testing::TestParamInfo<ORDER_CASE>& i) { return std::string(i.param.sWhat); });

TEST_F(GdbGuiBridge, OutputOfOtherThreadsNeverWaitsForAnOpenBox) {
  Open();
  WaitReady();
  std::atomic<int> Answer{-100};
  guitest::TestThread Asker([&] { Answer = GUI_MessageBox("hold", "Warning", "OK", nullptr, 0, 0x300, -1); });
  bool WriterDone = false;
  BoxDriver Driver;
  Driver.Button = {{"hold", 0}};
  Driver.Hook = [&](DIALOG_CustMsgBox*) {
    guitest::TestThread Writer([] {
      for (int i = 0; i < 1000; ++i) {
        OUT_Printf("line %d while the box is open\n", i);
      }
    });
    WriterDone = Writer.Wait(10000);  /* no events run meanwhile: the box stays open */
    return true;
  };
  ASSERT_TRUE(Asker.Join(20000));
  EXPECT_TRUE(WriterDone);
  EXPECT_EQ(Answer.load(), 0);
  EXPECT_TRUE(guitest::tryUntil([this] { return LogText().find("line 999 while the box is open") != std::string::npos; }))
      << LogText().substr(0, 2000);
  EXPECT_NE(LogText().find("line 0 while the box is open"), std::string::npos);
}

TEST_F(GdbGuiBridge, ClosingWhileAThreadWaitsEndsTheProgramAndAnswersTheCancelValue) {
  Configure("{}");
  std::atomic<int> Answer{-100};
  std::unique_ptr<guitest::TestThread> pAsker;
  uint32_t CloseMs = 0;
  QTimer Poll;
  Poll.setInterval(0);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    MainWindow* p = MainWindow::GetInstance();
    if (p == nullptr || CloseMs != 0) {
      return;
    }
    if (!pAsker && GDBSRV_GetStatus()->ServerState.load() == GDBSRV_STATE_WAITING) {
      pAsker = std::make_unique<guitest::TestThread>(
          [&] { Answer = GUI_MessageBox("wait for me", "Warning", "Yes", "No", 0, 0x300, 7); });
    }
    if (pAsker && ActiveBox() != nullptr && ActiveBox()->isVisible()) {
      CloseMs = SYS_GetTickMs();
      p->close();
    }
  });
  Poll.start();
  int Code = Run(Args());
  uint32_t Took = SYS_GetTickMs() - CloseMs;
  Poll.stop();
  ASSERT_NE(CloseMs, 0u);
  EXPECT_LT(Took, 2000u);
  EXPECT_EQ(Code, 0);
  ASSERT_TRUE(pAsker->Join(5000));
  EXPECT_EQ(Answer.load(), 7);
  EXPECT_EQ(MainWindow::GetInstance(), nullptr);
  EXPECT_EQ(GUI_MessageBox("after the end", nullptr, "OK", nullptr, 0, 0x300, 9), 9);
}

TEST_F(GdbGuiBridge, ABoxRequestedBeforeTheLoopRunsIsShownOnceItRuns) {
  Open();
  std::atomic<int> Answer{-100};
  guitest::TestThread Asker([&] { Answer = GUI_MessageBox("early", nullptr, "OK", nullptr, 0, 0x300, -1); });
  uint32_t Start = SYS_GetTickMs();
  while (m_pWindow->GetNumPendingBoxes() == 0 && SYS_GetTickMs() - Start < 5000) {
    SYS_Sleep(1);  /* no events: the request waits for the loop */
  }
  ASSERT_EQ(m_pWindow->GetNumPendingBoxes(), 1);
  EXPECT_FALSE(Asker.Wait(100));
  EXPECT_EQ(NumOpenBoxes(), 0);
  std::string sTitle;
  guitest::ModalAnswerer Answerer(
      [&](QWidget* w) {
        sTitle = w->windowTitle().toStdString();
        guitest::clickButtonByText(w, QStringLiteral("OK"));
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  ASSERT_TRUE(Asker.Join(10000));
  EXPECT_TRUE(Answerer.answered());
  EXPECT_EQ(Answer.load(), 0);
  EXPECT_EQ(sTitle, PROGINFO_GetFullName());  /* no caption: the title alone */
}

}  // namespace
