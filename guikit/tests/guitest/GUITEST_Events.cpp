/*
 * GUITEST: settling the event queues, finding and driving widgets, and the
 * answerer of modal dialogs.
 */
#include "GUITEST.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace guitest {

namespace {
/* Counts the events delivered on the GUI thread, timer ticks aside (a
 * repeating 0 ms timer would otherwise never let the queues look quiet). */
class EventCounter : public QObject {
public:
  int Count = 0;
  bool eventFilter(QObject*, QEvent* pEvent) override {
    if (pEvent->type() != QEvent::Timer) {
      Count++;
    }
    // False lets the event go on to its receiver; the filter only counts.
    return false;
  }
};
}  // namespace

void settle() {
  EventCounter Counter;
  QCoreApplication::instance()->installEventFilter(&Counter);
  // The cap on rounds ends the loop even when the code under test keeps posting events to itself.
  for (int Quiet = 0, Round = 0; Quiet < 3 && Round < 10000; Round++) {
    Counter.Count = 0;
    QCoreApplication::sendPostedEvents();
    // Deferred deletions need a call of their own: outside the event loop that scheduled them, the
    // plain calls may leave deleteLater() objects alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // One busy round starts the count again: rounds delivering 4, 0, 2, 0, 0 and 0 events give
    // Quiet 0, 1, 0, 1, 2 and 3, so the loop ends after the sixth.
    Quiet = Counter.Count == 0 ? Quiet + 1 : 0;
  }
  // The counter lives on the stack, so it is taken off the application before it goes.
  QCoreApplication::instance()->removeEventFilter(&Counter);
}

bool tryUntil(const std::function<bool()>& Pred, int Ms) {
  uint32_t Start = SYS_GetTickMs();
  while (!Pred()) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // is 32.
    if (SYS_GetTickMs() - Start >= (uint32_t)Ms) {
      // A last look at the deadline, for a condition that came true since the loop's own test.
      return Pred();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // processEvents returns at once when nothing is pending; the short sleep keeps the loop from
    // using a whole core and lets other threads run.
    QTest::qSleep(1);
  }
  return true;
}

QString widgetText(const QWidget* p) {
  if (auto b = qobject_cast<const QAbstractButton*>(p)) {
    return b->text();
  }
  if (auto l = qobject_cast<const QLabel*>(p)) {
    return l->text();
  }
  if (auto e = qobject_cast<const QLineEdit*>(p)) {
    return e->text();
  }
  if (auto g = qobject_cast<const QGroupBox*>(p)) {
    return g->title();
  }
  // Any other class gives an empty text, which also equals an empty search text in
  // findChildByText.
  return QString();
}

QAbstractButton* clickButtonByText(QWidget* pRoot, const QString& Text) {
  QAbstractButton* pButton = findChildByText<QAbstractButton>(pRoot, Text);
  if (pButton != nullptr && pButton->isVisible()) {
    // The click runs the button's slots before it returns, and these may close the dialog. The
    // result is therefore best only compared with null, as ClickButton does.
    QTest::mouseClick(pButton, Qt::LeftButton);
    return pButton;
  }
  return nullptr;
}

void typeInto(QLineEdit* pEdit, const QString& Text) {
  pEdit->setFocus(Qt::OtherFocusReason);
  pEdit->selectAll();
  // The first typed key replaces the selection. An empty text has no keys, so Delete clears the
  // field instead.
  if (Text.isEmpty()) {
    QTest::keyClick(pEdit, Qt::Key_Delete);
  } else {
    QTest::keyClicks(pEdit, Text);
  }
}

/*********************************************************************
 * ModalAnswerer
 */
ModalAnswerer::Action ModalAnswerer::ClickButton(const QString& Text) {
  // The action runs later, from _Poll, so it holds its own copy of the text.
  return [Text](QWidget* w) {
    if (clickButtonByText(w, Text) == nullptr) {
      ADD_FAILURE() << "no button \"" << Text.toStdString() << "\" in the modal dialog";
    }
  };
}

ModalAnswerer::Action ModalAnswerer::TypeInto(int Index, const QString& Text) {
  return [Index, Text](QWidget* w) {
    // The search is recursive and includes the inner line edits of editable combo boxes and spin
    // boxes, which count towards the index, starting at 0.
    QList<QLineEdit*> Edits = w->findChildren<QLineEdit*>();
    if (Index < Edits.size()) {
      typeInto(Edits[Index], Text);
    } else {
      ADD_FAILURE() << "no line edit " << Index << " in the modal dialog";
    }
  };
}

ModalAnswerer::Action ModalAnswerer::ChooseCombo(int Index, const QString& Entry) {
  return [Index, Entry](QWidget* w) {
    QList<QComboBox*> Boxes = w->findChildren<QComboBox*>();
    // A box that does not exist and an entry that is not found both give -1 and share one failure
    // message.
    int i = Index < Boxes.size() ? Boxes[Index]->findText(Entry) : -1;
    if (i >= 0) {
      Boxes[Index]->setCurrentIndex(i);
    } else {
      ADD_FAILURE() << "no combo entry \"" << Entry.toStdString() << "\"";
    }
  };
}

ModalAnswerer::Action ModalAnswerer::TriggerMenu(const QString& Text) {
  return [Text](QWidget* w) {
    QMenu* pMenu = qobject_cast<QMenu*>(w);
    // A widget that is not a menu gives an empty list and so ends in the failure below.
    for (QAction* pAction : pMenu ? pMenu->actions() : QList<QAction*>()) {
      if (pAction->text() == Text || QString(pAction->text()).remove(QLatin1Char('&')) == Text) {
        // Highlighting the entry and pressing Return triggers it and closes the menu as a user
        // would, so the menu's exec() returns. Triggering the action directly would leave the menu
        // open.
        pMenu->setActiveAction(pAction);
        QTest::keyClick(pMenu, Qt::Key_Return);
        return;
      }
    }
    ADD_FAILURE() << "no menu entry \"" << Text.toStdString() << "\"";
  };
}

ModalAnswerer::Action ModalAnswerer::GrabAndReject(QImage* pDialog, QImage* pScreen) {
  return [pDialog, pScreen](QWidget* w) {
    settle();
    if (pScreen != nullptr) {
      waitUntilOnScreen(w);  /* the screen grab must show the painted dialog */
    }
    if (pDialog != nullptr) {
      *pDialog = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    if (pScreen != nullptr) {
      *pScreen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // reject() ends a dialog's exec() with the rejected result; other widgets are just closed.
    if (QDialog* pBox = qobject_cast<QDialog*>(w)) {
      pBox->reject();
    } else {
      w->close();
    }
  };
}

ModalAnswerer::Match ModalAnswerer::ByClass(const char* sClass) {
  std::string Class = sClass;
  // inherits() accepts subclasses too: "QDialog" also matches a QMessageBox.
  return [Class](QWidget* w) { return w->inherits(Class.c_str()); };
}

ModalAnswerer::Match ModalAnswerer::ByTitle(const QString& Title) {
  return [Title](QWidget* w) { return w->windowTitle() == Title; };
}

ModalAnswerer::Match ModalAnswerer::ByObjectName(const QString& Name) {
  return [Name](QWidget* w) { return w->objectName() == Name; };
}

ModalAnswerer::Match ModalAnswerer::Any() {
  return [](QWidget*) { return true; };
}

// Shared by both modes. The timer starts here but fires only once an event loop runs, so the
// callers can still set the remaining members. The patience also counts from here, not from the
// moment the dialog opens.
ModalAnswerer::ModalAnswerer()
    : m_Popup(false), m_ExpectNone(false), m_Answered(false), m_Failed(false), m_StartMs(SYS_GetTickMs()), m_PatienceMs(10000) {
  onFail = [](const std::string& Text) { ADD_FAILURE() << Text; };
  m_Timer.setInterval(0);
  connect(&m_Timer, &QTimer::timeout, this, &ModalAnswerer::_Poll);
  m_Timer.start();
}

ModalAnswerer::ModalAnswerer(Action Do, Match Which, bool Popup) : ModalAnswerer() {
  m_Do = std::move(Do);
  m_Which = std::move(Which);
  m_Popup = Popup;
}

ModalAnswerer* ModalAnswerer::ExpectNone() {
  // The object has no parent: the caller deletes it, and that ends the watch. It has no match or
  // action, which _Poll never reaches in this mode.
  ModalAnswerer* p = new ModalAnswerer();
  p->m_ExpectNone = true;
  return p;
}

ModalAnswerer::~ModalAnswerer() {
  m_Timer.stop();
}

void ModalAnswerer::_Fail(const std::string& Text) {
  // Only the first failure is reported, and polling ends with it.
  if (!m_Failed) {
    m_Failed = true;
    m_Timer.stop();
    onFail(Text);
  }
}

void ModalAnswerer::_Poll() {
  if (m_Answered || m_Failed) {
    return;
  }
  QWidget* w = m_Popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
  if (w != nullptr) {
    QString Seen = QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + w->windowTitle() +
                   QStringLiteral("\"");
    // Only repeats in a row are dropped, since the same widget is met on every tick: A, A, B, A is
    // kept as A, B, A.
    if (m_Seen.isEmpty() || m_Seen.last() != Seen) {
      m_Seen.append(Seen);
    }
    if (m_ExpectNone) {
      _Fail("a modal widget appeared: " + Seen.toStdString());
      return;
    }
    if (w->isVisible() && m_Which(w)) {
      // Marked and stopped before the action runs, because the action may process events itself,
      // as GrabAndReject does with settle(), and a further tick would answer a second time.
      m_Answered = true;
      m_Timer.stop();
      m_Do(w);
      return;
    }
  }
  // Also reached while a modal widget that does not match is open. With the default patience,
  // 10000 ms still waits and 10001 fails.
  if (!m_ExpectNone && SYS_GetTickMs() - m_StartMs > m_PatienceMs) {
    _Fail("no matching modal widget within " + std::to_string(m_PatienceMs) + " ms; seen: " +
          m_Seen.join(QStringLiteral(", ")).toStdString());
  }
}

}  // namespace guitest
