/*
 * GUITEST: the test bench for Qt widgets. GoogleTest cases drive real
 * widgets on the offscreen platform with QtTest's event functions; this
 * header adds what makes such tests reliable: settling the event queues
 * without sleeping, answering modal dialogs run with exec(), finding
 * widgets, sampling pixels, the clipboard, the captured URLs and threads.
 * The library guitest also supplies main() (see GUITEST_Main.cpp).
 *
 *   TEST_F(GuiTest, OkCloses) {
 *     guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton("&OK"));
 *     Dialog.exec();
 *     EXPECT_TRUE(Answer.answered());
 *   }
 *
 * Rules: drive timers by invoking their slots; show, activate and focus a
 * widget before keys; settle before grab(); sample colours on solid fills
 * and compare glyphs with renderReference; never sleep for behaviour.
 */
#ifndef GUITEST_H
#define GUITEST_H

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "SYS.h"
#include "TESTSUPPORT_WORKER.h"

namespace guitest {

/*********************************************************************
 * Events
 */
/* Delivers posted and pending events until three rounds deliver nothing. */
void settle();
/* Processes events until Pred() holds (true) or Ms passed (false). Only for
 * conditions that become true once; Ms of 5000 or more. */
bool tryUntil(const std::function<bool()>& Pred, int Ms = 5000);

/*********************************************************************
 * Finding and driving widgets
 */
/* The first visible button below pRoot whose text (mnemonic "&" ignored)
 * is Text, clicked with the mouse; null when none. */
QAbstractButton* clickButtonByText(QWidget* pRoot, const QString& Text);
/* Focuses the field, selects all and types the text key by key. */
void typeInto(QLineEdit* pEdit, const QString& Text);
/* Text of a widget for matching: button, label, line edit, group box. */
QString widgetText(const QWidget* pWidget);
template <class T>
T* findChildByText(QWidget* pRoot, const QString& Text) {
  for (T* p : pRoot->findChildren<T*>()) {
    if (widgetText(p) == Text || widgetText(p).remove(QLatin1Char('&')) == Text) {
      return p;
    }
  }
  return nullptr;
}

/* Answers the modal dialog (or popup menu) that the code under test opens
 * with exec(): a repeating 0 ms timer, which runs inside nested event
 * loops, waits for a matching active modal widget and performs one action.
 * Fails through onFail when none appears within 10 s (or the time given
 * to waitAtMost, for dialogs that follow long work); in "expect none"
 * mode it fails when any modal appears. */
class ModalAnswerer : public QObject {
  Q_OBJECT
public:
  using Match = std::function<bool(QWidget*)>;
  using Action = std::function<void(QWidget*)>;

  static Action ClickButton(const QString& Text);
  static Action TypeInto(int Index, const QString& Text);       /* n-th line edit, then nothing more */
  static Action ChooseCombo(int Index, const QString& Entry);   /* n-th combo box */
  static Action TriggerMenu(const QString& Text);               /* entry of a popup menu */
  static Action GrabAndReject(QImage* pDialog, QImage* pScreen);/* pictures, then reject() */
  static Match  ByClass(const char* sClass);
  static Match  ByTitle(const QString& Title);
  static Match  ByObjectName(const QString& Name);
  static Match  Any();

  explicit ModalAnswerer(Action Do, Match Which = Any(), bool Popup = false);
  /* "Expect none" mode: fails when any modal widget appears while alive. */
  static ModalAnswerer* ExpectNone();
  ~ModalAnswerer() override;

  bool answered() const { return m_Answered; }
  void waitAtMost(uint32_t Ms) { m_PatienceMs = Ms; }
  const QStringList& seen() const { return m_Seen; }  /* class and title of each modal seen */
  std::function<void(const std::string&)> onFail;     /* default: ADD_FAILURE */

private slots:
  void _Poll();

private:
  ModalAnswerer();
  void _Fail(const std::string& Text);

  Action      m_Do;
  Match       m_Which;
  bool        m_Popup;
  bool        m_ExpectNone;
  bool        m_Answered;
  bool        m_Failed;
  QStringList m_Seen;
  QTimer      m_Timer;
  uint32_t    m_StartMs;
  uint32_t    m_PatienceMs;
};

/*********************************************************************
 * Pixels
 */
QImage img(QWidget* pWidget);  /* grab() as ARGB32, after settle() */
/* On a real window system: waits (processing events, at most Ms) until
 * the window is exposed and the screen shows it as it paints itself, that
 * is until the screen's pixels under the window equal its own grab().
 * Settling is not enough there: the server's expose and the window's paint
 * can come later than a quiet round of the queues when the machine is
 * loaded. true once they are equal. */
bool waitUntilOnScreen(QWidget* pWindow, int Ms = 10000);
/* The colour of a uniform rectangle, or none. */
std::optional<QColor> solid(const QImage& Image, const QRect& Rect);
/* The colours in the rectangle other than the background. */
std::set<QRgb> inkColours(const QImage& Image, const QRect& Rect, QColor Background);
/* The text drawn with QPainter::drawText (left, vertically centred) in a
 * Size picture: a reference independent of the code under test. Left
 * moves the text's left edge by a fraction of a pixel, as text drawn at a
 * fractional position is (glyphs are placed to a fraction of a pixel). */
QImage renderReference(const QFont& Font, const QString& Text, QColor Foreground, QColor Background, QSize Size,
                       qreal Left = 0);

/*********************************************************************
 * Clipboard (in-process on the offscreen platform) and captured URLs
 */
void clearClipboard();
QString clipboardText();
QByteArray clipboardData(const QString& Format);  /* empty when absent */
std::vector<QUrl> openedUrls();                    /* URLs the desktop would have opened */
void clearOpenedUrls();

/*********************************************************************
 * Threads
 */
/* Runs a function on a thread of the system layer; Join waits for its end. */
class TestThread {
public:
  explicit TestThread(std::function<void()> Body, const char* sName = "GuiTestThread");
  ~TestThread();
  /* true when the thread ended within Ms, processing GUI events meanwhile. */
  bool Join(int Ms = 10000);
  /* true when the thread ended within Ms; processes no events. */
  bool Wait(int Ms = 10000);

private:
  static uint32_t _Run(void* p);
  std::function<void()> m_Body;
  SYS_HANDLE            m_hThread;
};

/*********************************************************************
 * The program's worker (the job side: tests/support/TESTSUPPORT_WORKER.h)
 */
/* Runs Fn (may be empty) on the worker once every job posted before it has
 * finished, processing GUI events meanwhile (never blocking in a wait),
 * then settle(): the queued signals of the earlier jobs have been handled.
 * false when the post failed or the job did not run within Ms. */
bool workerRun(const std::function<void()>& Fn, int Ms = 10000);
/* workerRun with nothing to run. */
bool workerBarrier(int Ms = 10000);
/* Holds the worker until Open() (the destructor opens it): requests posted
 * meanwhile stay queued, so a test can act while they are outstanding. */
class WorkerGate {
public:
  WorkerGate() = default;
  bool Posted() const { return m_Gate.Posted(); }
  void Open() { m_Gate.Open(); }

private:
  TestWorkerGate m_Gate;
};

/*********************************************************************
 * Qt warnings
 */
/* While alive, Qt warnings that contain one of the texts are expected by
 * the running case: they are printed and counted instead of failing it
 * (the bench fails a case on warnings of broken connections, painter
 * misuse and cross-thread objects; the handler of the bench's main()). */
class ExpectWarnings {
public:
  explicit ExpectWarnings(std::vector<std::string> Texts);
  ~ExpectWarnings();
  ExpectWarnings(const ExpectWarnings&) = delete;
  ExpectWarnings& operator=(const ExpectWarnings&) = delete;
  int count() const;  /* expected warnings seen so far */
};

/*********************************************************************
 * Environment (used by both mains)
 */
/* Sets QT_QPA_PLATFORM to offscreen when unset, and HOME, XDG_CONFIG_HOME,
 * XDG_RUNTIME_DIR (0700) and KOVREN_REGISTRY_DIR inside a fresh temporary
 * folder, which the returned object removes. A death-test child reuses its
 * parent's folder. */
class TestEnvironment {
public:
  TestEnvironment();
  ~TestEnvironment();
  const std::string& Dir() const { return m_Dir; }

private:
  std::string m_Dir;
  bool        m_Owner;
};
/* Fusion style with its palette, QTUTIL_InitApplication, the font family
 * pinned to "DejaVu Sans", and the URL sinks. */
void setUpApplication();

}  // namespace guitest

/* Base fixture: clears clipboard and captured URLs; TearDown releases held
 * buttons, closes popups and deletes every top-level widget. */
class GuiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

#endif
