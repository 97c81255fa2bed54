/*
 * Message boxes asked from other threads: each outcome of the box, the
 * hidden mode, a box asked on the GUI thread itself, two threads asking at
 * once (each gets its own answer), and other threads going on while a box
 * waits for the user.
 */
#include <QCheckBox>
#include <QPushButton>

#include "APPGUI_TestSupport.h"
#include "DIALOG_CustMsgBox.h"

namespace {

using guitest::ModalAnswerer;

ModalAnswerer::Match Box() { return ModalAnswerer::ByClass("DIALOG_CustMsgBox"); }

struct BOX_CASE {
  const char* sName;
  int         TimeoutMs;
  const char* sCheckBox;
  std::function<void(QWidget*)> Answer;
  int Want;
  int WantCheck;  /* -1: no check box */
};

TEST_F(AppGuiTest, BoxOutcomesFromAThread) {
  pWin->show();
  const BOX_CASE aCase[] = {
      {"button 0", 0, nullptr, ModalAnswerer::ClickButton("Yes"), 0, -1},
      {"button 1", 0, nullptr, ModalAnswerer::ClickButton("No"), 1, -1},
      {"Escape", 0, nullptr, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, GUI_BOX_CANCELLED, -1},
      {"close()", 0, nullptr, [](QWidget* w) { w->close(); }, GUI_BOX_CANCELLED, -1},
      {"time-out", 1000, nullptr,
       [](QWidget* w) {
         QPointer<QWidget> p(w);
         for (int i = 0; i < 1000 && p != nullptr && p->isVisible(); ++i) {
           QMetaObject::invokeMethod(p, "_SlotOnTimer", Qt::DirectConnection);
         }
       },
       7, -1},
      {"ticked check box", 0, "Do not ask again",
       [](QWidget* w) {
         qobject_cast<DIALOG_CustMsgBox*>(w)->GetCheckBox()->setChecked(true);
         guitest::clickButtonByText(w, QStringLiteral("No"));
       },
       1, 1},
  };
  for (const BOX_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    ModalAnswerer Answer(c.Answer, Box());
    std::atomic<int> r{-5};
    int Check = 0;
    guitest::TestThread t([&] {
      r = GUI_ShowCustMsgBox(Win(), "Question", "Go on?", "Yes", "No", 0, c.sCheckBox,
                             c.sCheckBox != nullptr ? &Check : nullptr, APP_BOX_QUESTION, 7, c.TimeoutMs);
    });
    ASSERT_TRUE(t.Join());
    EXPECT_TRUE(Answer.answered());
    EXPECT_EQ(r.load(), c.Want);
    if (c.WantCheck >= 0) {
      EXPECT_EQ(Check, c.WantCheck);
    }
  }
}

TEST_F(AppGuiTest, HiddenModeAnswersTheDefaultAtOnce) {
  GUI_SetViewMode(Win(), 0);
  guitest::settle();
  std::unique_ptr<ModalAnswerer> pNone(ModalAnswerer::ExpectNone());
  std::atomic<int> r{-5};
  int Check = 1;
  guitest::TestThread t([&] {
    r = GUI_ShowCustMsgBox(Win(), "Question", "Go on?", "Yes", "No", 1, "Again", &Check, APP_BOX_QUESTION, 0, 0);
  });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(r.load(), 1);
  EXPECT_EQ(Check, 0);
}

/* The GUI thread asking for a box runs it itself. */
TEST_F(AppGuiTest, ABoxAskedOnTheGUIThreadRunsDirectly) {
  pWin->show();
  ModalAnswerer Answer(ModalAnswerer::ClickButton("No"), Box());
  int r = -5;
  bool Ran = false;
  QTimer::singleShot(0, pWin, [&] {
    r = GUI_ShowCustMsgBox(Win(), "Question", "Here?", "Yes", "No", 0, nullptr, nullptr, APP_BOX_INFO, 0, 0);
    Ran = true;
  });
  EXPECT_TRUE(guitest::tryUntil([&] { return Ran; }));
  EXPECT_EQ(r, 1);
}

/* Steps run by a repeating 0 ms timer, which also fires inside the boxes'
 * nested event loops (a wait for the GUI thread would block inside them):
 * each step runs until it returns true, then the next one. */
class Steps {
public:
  explicit Steps(std::vector<std::function<bool()>> a) : m_a(std::move(a)) {
    QObject::connect(&m_Timer, &QTimer::timeout, [this] {
      if (m_i < m_a.size() && m_a[m_i]()) {
        ++m_i;
      }
    });
    m_Timer.start(0);
  }
  bool Done() const { return m_i == m_a.size(); }

private:
  std::vector<std::function<bool()>> m_a;
  size_t m_i = 0;
  QTimer m_Timer;
};

QWidget* ActiveBox(const char* sTitle) {
  QWidget* w = QApplication::activeModalWidget();
  return w != nullptr && w->windowTitle() == QLatin1String(sTitle) ? w : nullptr;
}

/* Two threads ask at once: the later box opens on top of the first, and
 * each thread gets the button its own box was answered with. */
TEST_F(AppGuiTest, TwoThreadsAskingAtOnceGetTheirOwnAnswers) {
  pWin->show();
  std::atomic<int> rA{-5}, rB{-5};
  std::unique_ptr<guitest::TestThread> pB;
  Steps s({[&] {
             if (ActiveBox("A") == nullptr) {
               return false;
             }
             pB.reset(new guitest::TestThread(
                 [&] { rB = GUI_ShowCustMsgBox(Win(), "B", "Box B", "Yes", "No", 1, nullptr, nullptr, 512, 0, 0); }));
             return true;
           },
           [&] {
             QWidget* w = ActiveBox("B");
             return w != nullptr && guitest::clickButtonByText(w, QStringLiteral("Yes")) != nullptr;
           },
           [&] {
             QWidget* w = ActiveBox("A");
             return w != nullptr && guitest::clickButtonByText(w, QStringLiteral("No")) != nullptr;
           }});
  guitest::TestThread a([&] { rA = GUI_ShowCustMsgBox(Win(), "A", "Box A", "Yes", "No", 0, nullptr, nullptr, 512, 0, 0); });
  ASSERT_TRUE(a.Join());
  ASSERT_TRUE(guitest::tryUntil([&] { return pB != nullptr; }));
  ASSERT_TRUE(pB->Join());
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(rA.load(), 1);
  EXPECT_EQ(rB.load(), 0);
}

/* While a thread's box waits for the user, other threads store status
 * texts, install the log callback and ask for the active data window. */
void _Line(const char*, uint32_t) {}

TEST_F(AppGuiTest, OtherThreadsGoOnWhileABoxIsOpen) {
  pWin->show();
  std::atomic<int> r{-5};
  std::atomic<bool> Done{false};
  bool DoneWhileOpen = false;
  std::unique_ptr<guitest::TestThread> pB;
  Steps s({[&] {
             if (ActiveBox("Wait") == nullptr) {
               return false;
             }
             pB.reset(new guitest::TestThread([&] {
               GUI_SetStatusText(Win(), "Connected", 1);
               GUI_SetLogLineCallback(Win(), _Line);
               GUI_GetActiveDataWindow(Win());
               GUI_ClearLogLineCallback(Win());
               Done = true;
             }));
             return true;
           },
           [&] {
             if (!Done.load()) {
               return false;  /* a thread that waited for the box would never get here */
             }
             DoneWhileOpen = ActiveBox("Wait") != nullptr && r.load() == -5;
             return true;
           },
           [&] {
             QWidget* w = ActiveBox("Wait");
             return w != nullptr && guitest::clickButtonByText(w, QStringLiteral("OK")) != nullptr;
           }});
  guitest::TestThread a([&] { r = GUI_ShowCustMsgBox(Win(), "Wait", "Waiting", "OK", nullptr, 0, nullptr, nullptr, 1024, 0, 0); });
  ASSERT_TRUE(a.Join());
  ASSERT_TRUE(pB != nullptr);
  ASSERT_TRUE(pB->Join());
  EXPECT_TRUE(DoneWhileOpen);
  EXPECT_EQ(r.load(), 0);
  guitest::settle();
  EXPECT_EQ(pWin->GetStatusLabel(1)->text(), QStringLiteral("Connected"));
}

}  // namespace
