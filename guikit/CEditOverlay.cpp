/*
 * CEditOverlay: the overlay editor of the data windows. It filters its own
 * events; Closed() is emitted once per opening, from whichever comes
 * first of a closing key, a lost focus and being hidden. Text and cursor
 * changes that the window makes are not read as typing (m_Quiet).
 */
#include "CEditOverlay.h"

#include <QKeyEvent>

#include "QTUTIL.h"

CEditOverlay::CEditOverlay(QWidget* pParent) : QLineEdit(pParent) {
  m_Commit = 0;
  m_Advance = 0;
  m_Closed = 1;
  m_Quiet = 0;
  m_ItemAddr = 0;
  setObjectName(QStringLiteral("pEditOverlay"));
  /* "darkgray": a colour name with a blank is no colour, and the frame stayed invisible */
  setStyleSheet(QStringLiteral("QLineEdit {border: 1px solid darkgray; border-radius: 0px; padding: 0px;}"));
  setMaxLength(maxLength() & 0xFF);
  QTUTIL_Connect(this, SIGNAL(editingFinished()), this, SLOT(OnEditingFinished()));
  QTUTIL_Connect(this, SIGNAL(cursorPositionChanged(int,int)), this, SLOT(OnCursorPosChanged(int,int)));
  QTUTIL_Connect(this, SIGNAL(textEdited(QString)), this, SLOT(OnTextChanged(QString)));
  installEventFilter(this);
  hide();
}

CEditOverlay::~CEditOverlay() {
  removeEventFilter(this);
}

void CEditOverlay::Reset(void) {
  m_Commit = 0;
  m_Advance = 0;
  m_ResultText.clear();
  m_ItemAddr = 0;
}

void CEditOverlay::ShowAt(uint32_t ItemAddr) {
  Reset();
  m_ItemAddr = ItemAddr;
  m_Closed = 0;
  show();
}

void CEditOverlay::SetUp(const QString& InputMask, int MaxLength, const QString& Text, int CursorPos) {
  m_Quiet = 1;
  if (inputMask() != InputMask) {
    setInputMask(InputMask);
  }
  setMaxLength(MaxLength);
  setText(Text);
  setCursorPosition(CursorPos);
  m_Quiet = 0;
}

/* Closing: the flag, then Closed(), whose slot may open the editor again;
 * only an editor that stayed closed is hidden. */
void CEditOverlay::_Close(void) {
  if (m_Closed) {
    return;
  }
  m_Closed = 1;
  emit Closed();
  if (m_Closed) {
    hide();
  }
}

void CEditOverlay::showEvent(QShowEvent* pEvent) {
  m_Closed = 0;
  QLineEdit::showEvent(pEvent);
}

bool CEditOverlay::eventFilter(QObject* pObject, QEvent* pEvent) {
  if (pObject == this) {
    switch (pEvent->type()) {
    case QEvent::KeyPress:
      if (OnKeyPressed(static_cast<QKeyEvent*>(pEvent))) {
        return true;
      }
      break;
    case QEvent::FocusOut:
    case QEvent::Hide:
      OnEditingFinished();
      break;
    default:
      break;
    }
  }
  return QLineEdit::eventFilter(pObject, pEvent);
}

bool CEditOverlay::OnKeyPressed(QKeyEvent* pEvent) {
  if (m_Closed) {
    return false;
  }
  switch (pEvent->key()) {
  case Qt::Key_Escape:
  case Qt::Key_Up:
  case Qt::Key_Down:
    m_Commit = 0;
    m_Advance = 0;
    m_ResultText.clear();
    _Close();
    return pEvent->key() == Qt::Key_Escape;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    m_Commit = 1;
    m_ResultText.clear();
    _Close();
    return false;
  default:
    return false;
  }
}

/* The last digit was typed when the cursor moves from L - 1 to L: the
 * item is armed and the cursor goes back onto its last digit, so that a
 * further digit overwrites it (and is read as the overflow keystroke). */
void CEditOverlay::OnCursorPosChanged(int Old, int New) {
  if (m_Closed || m_Quiet) {
    return;
  }
  int L = maxLength();
  if (Old == L - 1 && New == L) {
    m_PendingText = text();
    m_Advance = 1;
    m_Quiet = 1;
    setCursorPosition(L - 1);
    m_Quiet = 0;
  } else if (New > Old) {
    m_Advance = 0;
  }
}

void CEditOverlay::OnTextChanged(const QString& Text) {
  if (m_Closed || m_Quiet) {
    return;
  }
  if (cursorPosition() == maxLength() && m_Advance) {
    if (!m_PendingText.isEmpty()) {
      SetUp(inputMask(), maxLength(), m_PendingText, maxLength() - 1);  /* the overflow digit is not part of the item */
    }
    m_Commit = 0;
    m_ResultText = Text;
    _Close();
  }
}

void CEditOverlay::OnEditingFinished(void) {
  _Close();
}
