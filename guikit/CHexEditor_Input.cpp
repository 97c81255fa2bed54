/*
 * CHexEditor: the event filter, the cursor and the selection, keys, mouse,
 * wheel and scroll bar. Screen positions map to addresses through the
 * line layout of HEXEDIT_Line; the cursor address moves in whole bytes,
 * its nibble picks the digit. The scroll bar works on top - 0x7FFFFFFF as
 * a signed 32-bit value, saturated at its ends.
 */
#include "CHexEditor.h"

#include <limits.h>
#include <stdlib.h>

#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include "CustScrollBar.h"

// Turns a scroll bar value back into an address. The sum is 64-bit so it cannot overflow:
// -0x7FFFFFFF gives 0, 0 gives 0x7FFFFFFF, and the lowest value, which would give -1, is held at
// 0.
static uint64_t _FromBar(int32_t Value) {
  int64_t v = (int64_t)Value + 0x7FFFFFFF;
  return v < 0 ? 0 : (uint64_t)v;
}

/* a mod b for a signed a, in [0, b). */
static uint64_t _PosMod(int64_t a, uint64_t b) {
  // The % operator keeps the sign of a, so a negative remainder is lifted by b: -3 mod 16 gives
  // -3, then 13. b must not be 0.
  int64_t r = a % (int64_t)b;
  return (uint64_t)(r < 0 ? r + (int64_t)b : r);
}

/*********************************************************************
 * Addresses on screen
 */
int64_t CHexEditor::_LineOf(uint64_t Addr) const {
  uint32_t N = GetBytesPerLine();
  if (N == 0) {
    return -1;
  }
  uint64_t Top = m_pView->Top;
  return Addr >= Top ? (int64_t)((Addr - Top) / N) : -(int64_t)((Top - Addr + N - 1) / N);
}

// Lines are counted from the view's top, not from multiples of the line length. The unsigned
// difference is read as signed, so addresses above the top work too: top 0x104, 16 bytes per line
// and address 0x100 give -4, mod 12, and the line start 0xF4.
uint64_t CHexEditor::_LineStart(uint64_t Addr) const {
  uint32_t N = GetBytesPerLine();
  return N == 0 ? Addr : Addr - _PosMod((int64_t)(Addr - m_pView->Top), N);
}

// Items are counted from the start of their line. The item size must not be 0 because it is the
// divisor.
uint64_t CHexEditor::_ItemStart(uint64_t Addr) const {
  return Addr - _PosMod((int64_t)(Addr - _LineStart(Addr)), m_ItemSize);
}

int CHexEditor::_ColumnAt(int x) const {
  int d = x - m_LeftMargin;
  return d < 0 || m_CharWidth <= 0 ? -1 : d / m_CharWidth;
}

int CHexEditor::_LineAt(int y) const {
  return y < 0 || m_LineHeight <= 0 ? 0 : y / m_LineHeight;
}

uint64_t CHexEditor::_AddrAt(QPoint Pos) const {
  HEXEDIT_LINE_LAYOUT L = _Layout();
  uint64_t Addr = m_pView->Top + (uint64_t)_LineAt(Pos.y()) * L.BytesPerLine;
  if (L.BytesPerLine != 0) {
    Addr += HEXEDIT_GetColumnOffset(&L, _ColumnAt(Pos.x()));
  }
  uint64_t End = GetEnd();
  // The end is exclusive, so the last valid address is End - 1. The lower limit is applied last
  // and therefore wins if the two conflict.
  if (Addr >= End) {
    Addr = End != 0 ? End - 1 : 0;
  }
  uint64_t First = GetFirstLine();
  return Addr < First ? First : Addr;
}

/*********************************************************************
 * Cursor and selection
 */
void CHexEditor::MoveCursorTo(uint64_t Addr, uint8_t Nibble) {
  // The old line has to be taken before the cursor changes, since both the line it leaves and the
  // line it enters need repainting.
  int64_t OldLine = _LineOf(m_CursorAddr);
  m_CursorAddr = Addr;
  m_CursorNibble = Nibble;
  m_DirtyLines.clear();
  _MarkDirty((int)(OldLine < 0 || OldLine > INT_MAX ? -1 : OldLine));
  _MarkDirtyAddr(Addr);
  _UpdateDirty();
  UpdateTitle();
}

void CHexEditor::ClearSelection(void) {
  m_SelAnchor = 0;
  m_SelEnd = 0;
  // A length of 0 is what marks "no selection"; the copy actions test it and not the two
  // addresses.
  m_SelLength = 0;
  m_Selecting = 0;
}

// Grows the selection to whole items and keeps its direction. With 4-byte items and a line at
// 0x100, anchor 0x106 and end 0x101 become anchor 0x107, end 0x100 and length 8. Since the anchor
// stays inside its item, that item remains selected when the end later crosses to the other side.
void CHexEditor::_WidenSelection(void) {
  bool Rising = m_SelAnchor <= m_SelEnd;
  uint64_t Low = _ItemStart(Rising ? m_SelAnchor : m_SelEnd);
  uint64_t High = _ItemStart(Rising ? m_SelEnd : m_SelAnchor) + m_ItemSize - 1;
  m_SelAnchor = Rising ? Low : High;
  m_SelEnd = Rising ? High : Low;
  m_SelLength = High - Low + 1;
  m_SelFirstLine = _LineStart(Low);
  m_SelLineEnd = _LineStart(High) + GetBytesPerLine();
}

/* With Shift held: the selection runs from its anchor to the cursor. */
void CHexEditor::_ExtendSelection(void) {
  if (m_SelLength != 0) {
    m_SelEnd = m_CursorAddr;
  } else {
    m_SelAnchor = m_CursorAddr;
    m_SelEnd = m_CursorAddr;
  }
  _WidenSelection();
  Redraw();
}

/*********************************************************************
 * Event filter
 */
bool CHexEditor::eventFilter(QObject* pObject, QEvent* pEvent) {
  QWidget* pViewport = m_pTextEditor->viewport();
  switch (pEvent->type()) {
  case QEvent::MouseButtonPress:
    if (pObject == pViewport) {
      OnMouseButtonPressed(static_cast<QMouseEvent*>(pEvent));
    }
    return false;
  case QEvent::MouseButtonRelease:
    if (pObject == pViewport) {
      OnMouseButtonReleased(static_cast<QMouseEvent*>(pEvent));
    }
    return false;
  case QEvent::MouseMove:
    if (pObject == pViewport) {
      OnMouseMoved(static_cast<QMouseEvent*>(pEvent));
    }
    return false;
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
    if (pObject == m_pTextEditor) {
      return OnKeyEvent(static_cast<QKeyEvent*>(pEvent));
    }
    break;
  case QEvent::Resize:
    if (pObject == m_pTextEditor) {
      QResizeEvent* pResize = static_cast<QResizeEvent*>(pEvent);
      OnSizeChanged(pResize->size().width(), pResize->size().height());
    }
    break;
  case QEvent::Paint:
    if (pObject == pViewport) {
      OnPaint(static_cast<QPaintEvent*>(pEvent));
    }
    break;
  case QEvent::Show:
    if (pObject == m_pTextEditor) {
      OnShow();
    }
    break;
  case QEvent::Wheel:
    if (pObject == pViewport) {
      OnMouseWheelScrolled(static_cast<QWheelEvent*>(pEvent));
    }
    break;
  case QEvent::ContextMenu:
    if (pObject == pViewport) {
      OnContextMenuRequested(static_cast<QContextMenuEvent*>(pEvent)->pos());
    }
    break;
  default:
    break;
  }
  return QMainWindow::eventFilter(pObject, pEvent);
}

/*********************************************************************
 * Keys
 */
bool CHexEditor::OnKeyEvent(QKeyEvent* pEvent) {
  int Key = pEvent->key();
  if (pEvent->type() == QEvent::KeyRelease) {
    // A held key also sends auto-repeat releases. Skipping them leaves the page reload to the
    // moment the key really goes up.
    if (!pEvent->isAutoRepeat()) {
      if (Key == Qt::Key_PageUp) {
        OnKeyPageUpReleased();
      } else if (Key == Qt::Key_PageDown) {
        OnKeyPageDownReleased();
      }
    }
    return false;
  }
  // Has to be set before the dispatch: typing in the character area reads it to decide whether the
  // cursor steps left (Backspace) or right.
  m_LastKey = Key;
  Qt::KeyboardModifiers Modifiers = pEvent->modifiers();
  bool Ctrl = (Modifiers & Qt::ControlModifier) != 0;
  switch (Key) {
  case Qt::Key_C:
    if (Ctrl) {
      OnActionCopyHexTriggered();
    } else {
      OnKeyOtherPressed(pEvent);
    }
    break;
  case Qt::Key_V:
    if (Ctrl) {
      if (m_ReadOnly != 1) {
        OnKeyPastePressed();
      }
    } else {
      OnKeyOtherPressed(pEvent);
    }
    break;
  case Qt::Key_Escape:   OnEscapeKeyPressed(); break;
  case Qt::Key_Home:     OnHomeKeyPressed(Modifiers); break;
  case Qt::Key_End:      OnEndKeyPressed(Modifiers); break;
  case Qt::Key_Up:       OnKeyUpPressed(); break;
  case Qt::Key_Down:     OnKeyDownPressed(); break;
  case Qt::Key_Right:    OnKeyRightPressed(); break;
  case Qt::Key_PageUp:   OnKeyPageUpPressed(); break;
  case Qt::Key_PageDown: OnKeyPageDownPressed(); break;
  case Qt::Key_Left:
    if (Modifiers & Qt::AltModifier) {
      OnActionGoBackTriggered();
    } else {
      OnKeyLeftPressed();
    }
    break;
  // Pressing Shift drops the former selection and plants a new anchor at the cursor, from which
  // the following cursor keys extend.
  case Qt::Key_Shift:
    m_SelAnchor = m_CursorAddr;
    m_SelEnd = m_CursorAddr;
    m_SelLength = 1;
    break;
  default:
    OnKeyOtherPressed(pEvent);
    break;
  }
  // Runs after the key's handler, so the selection ends at the cursor's new position.
  if (Modifiers & Qt::ShiftModifier) {
    _ExtendSelection();
  }
  return Key == Qt::Key_Escape;
}

void CHexEditor::OnEscapeKeyPressed(void) {
  ClearSelection();
  Redraw();
}

void CHexEditor::OnKeyUpPressed(void) {
  uint32_t N = GetBytesPerLine();
  // Held at 0 because the unsigned subtraction would otherwise wrap to a huge address.
  uint64_t Target = m_CursorAddr >= N ? m_CursorAddr - N : 0;
  if (N == 0 || Target < GetFirstLine()) {
    return;
  }
  if (_LineOf(m_CursorAddr) == 0) {
    ScrollLines(1);  /* the view and the cursor move up together */
  } else {
    MoveCursorTo(Target, m_CursorNibble);
  }
}

void CHexEditor::OnKeyDownPressed(void) {
  uint32_t N = GetBytesPerLine();
  uint64_t Target = m_CursorAddr + N;
  if (Target > 0xFFFFFFFFull) {
    Target = 0xFFFFFFFFull;
  }
  if (N == 0 || Target >= GetEnd()) {
    return;
  }
  if (_LineOf(m_CursorAddr) >= GetVisibleLines() - 2) {
    ScrollLines(-1);  /* the cursor never enters the last, partly visible line */
  } else {
    MoveCursorTo(Target, m_CursorNibble);
  }
}

void CHexEditor::OnKeyLeftPressed(void) {
  uint32_t N = GetBytesPerLine();
  uint64_t Top = m_pView->Top;
  bool CanScroll = GetFirstLine() < Top && m_PendingScroll == 0;
  if (N == 0) {
    return;
  }
  if (m_InTextColumn) {
    if (m_CursorAddr > Top) {
      MoveCursorTo(m_CursorAddr - 1, m_CursorNibble);
    } else if (CanScroll) {
      // The scroll carries the cursor up one line, so it is first set a line ahead: from 0x100
      // with 16 bytes per line, 0x10F becomes 0xFF, the byte before.
      m_CursorAddr = m_CursorAddr + N - 1;
      ScrollLines(1);
    }
    return;
  }
  if (m_CursorNibble == 1) {
    MoveCursorTo(m_CursorAddr, 0);
    return;
  }
  int64_t S = m_ItemSize;
  // Signed, because the step can go below zero: cursor 3 in a little-endian 4-byte item gives 3 +
  // 1 - 8 = -4.
  int64_t Cursor = (int64_t)m_CursorAddr;
  int64_t Byte;
  if (m_ByteOrder != 0) {
    Byte = Cursor - 1;
  } else {
    // Little-endian items show their highest byte leftmost, so moving left raises the address
    // within an item. From the highest byte it jumps to the lowest byte of the item before: with
    // 4-byte items, 0x107 goes to 0x100.
    bool Highest = (int64_t)(m_CursorAddr - _ItemStart(m_CursorAddr)) == S - 1;
    Byte = Highest ? Cursor + 1 - 2 * S : Cursor + 1;
  }
  if ((int64_t)Top < Byte + S) {
    MoveCursorTo((uint64_t)Byte, 1);
  } else if (CanScroll) {
    m_CursorAddr = (uint64_t)(Byte + (int64_t)N);
    m_CursorNibble = 1;
    ScrollLines(1);
  }
}

void CHexEditor::OnKeyRightPressed(void) {
  uint32_t N = GetBytesPerLine();
  uint64_t Top = m_pView->Top;
  uint64_t Loaded = Top + m_pView->NumBytesLoaded;
  if (N == 0) {
    return;
  }
  if (m_InTextColumn) {
    // Keeps the cursor out of the last loaded line. With 320 bytes loaded from 0 and 16 per line,
    // it steps up to 303, the end of the last line but one.
    if (m_CursorAddr + N + 1 < Loaded) {
      MoveCursorTo(m_CursorAddr + 1, m_CursorNibble);
    } else if (GetScrollLimit() != Loaded && m_PendingScroll == 0 && Loaded >= 2 * (uint64_t)N) {
      // Start of the last line but one; the scroll then adds a line. In the example above, 288
      // becomes 304, the byte after 303. The test for two loaded lines keeps the subtraction from
      // wrapping.
      m_CursorAddr = Loaded - 2 * (uint64_t)N;
      ScrollLines(-1);
    }
    return;
  }
  if (m_CursorNibble == 0) {
    MoveCursorTo(m_CursorAddr, 1);
    return;
  }
  uint64_t S = m_ItemSize;
  uint64_t Byte;
  if (m_ByteOrder != 0) {
    Byte = m_CursorAddr + 1;
  } else {
    // Mirror image of the step left: from the lowest byte, shown rightmost, to the highest byte of
    // the next item, so with 4-byte items 0x100 goes to 0x107.
    bool Lowest = m_CursorAddr == _ItemStart(m_CursorAddr);
    Byte = Lowest ? m_CursorAddr + 2 * S - 1 : m_CursorAddr - 1;
  }
  if (Byte + N < Loaded) {
    MoveCursorTo(Byte, 0);
  } else if (Loaded < GetScrollLimit() && m_PendingScroll == 0) {
    m_CursorAddr = Byte - N;
    m_CursorNibble = 0;
    ScrollLines(-1);
  }
}

void CHexEditor::OnKeyPageDownPressed(void) {
  uint64_t Top = m_pView->Top;
  int NumVisible = GetVisibleLines();
  if (NumVisible < 1) {
    return;
  }
  // One line less than the view shows, so the last, partly visible line becomes the top one.
  uint64_t NewTop = Top + (uint64_t)(NumVisible - 1) * GetBytesPerLine();
  uint64_t MaxTop = GetMaxTop();
  if (NewTop > MaxTop) {
    NewTop = MaxTop;
  }
  if (NewTop <= Top) {
    return;
  }
  // Moves by the distance really scrolled, which may be cut short at the maximum top, so the
  // cursor keeps its place on screen.
  m_CursorAddr += NewTop - Top;
  GoToAddress(NewTop, false, false);
}

void CHexEditor::OnKeyPageUpPressed(void) {
  uint64_t Top = m_pView->Top;
  int NumVisible = GetVisibleLines();
  if (NumVisible < 1) {
    return;
  }
  uint64_t Step = (uint64_t)(NumVisible - 1) * GetBytesPerLine();
  uint64_t First = GetFirstLine();
  // Compared as a sum, since Top - Step could wrap below zero near the start of memory.
  uint64_t NewTop = Top >= First + Step ? Top - Step : First;
  if (NewTop >= Top) {
    return;
  }
  m_CursorAddr = m_CursorAddr >= Top - NewTop ? m_CursorAddr - (Top - NewTop) : 0;
  GoToAddress(NewTop, false, false);
}

void CHexEditor::OnKeyPageUpReleased(void) {
  ReloadPage();
}

void CHexEditor::OnKeyPageDownReleased(void) {
  ReloadPage();
}

void CHexEditor::_GoToStart(void) {
  uint64_t First = GetFirstLine();
  GoToAddress(First, true, false);
  // The highest byte of the first item, which holds the leftmost digit when items are
  // little-endian. The cursor is assigned directly here, hence the Redraw.
  m_CursorAddr = First + m_ItemSize - 1;
  m_CursorNibble = 0;
  Redraw();
}

void CHexEditor::_GoToEnd(void) {
  uint64_t End = GetEnd();
  GoToAddress(GetMaxTop(), true, false);
  // Lowest byte of the last item, as the end is exclusive; with nibble 1 this is the rightmost
  // digit of a little-endian item. A range shorter than one item falls back to 0.
  m_CursorAddr = End >= m_ItemSize ? End - m_ItemSize : 0;
  m_CursorNibble = 1;
  Redraw();
}

void CHexEditor::OnHomeKeyPressed(Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & Qt::ControlModifier) {
    _GoToStart();
  } else {
    MoveCursorTo(_LineStart(m_CursorAddr) + m_ItemSize - 1, 0);
  }
}

void CHexEditor::OnEndKeyPressed(Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & Qt::ControlModifier) {
    _GoToEnd();
  } else {
    MoveCursorTo(_LineStart(m_CursorAddr) + GetBytesPerLine() - m_ItemSize, 1);
  }
}

/*********************************************************************
 * Mouse and wheel
 */
void CHexEditor::OnMouseButtonPressed(QMouseEvent* pEvent) {
  if (pEvent->button() != Qt::LeftButton) {
    return;
  }
  QPoint Pos = pEvent->position().toPoint();
  HEXEDIT_LINE_LAYOUT L = _Layout();
  int Column = _ColumnAt(Pos.x());
  m_CursorAddr = _AddrAt(Pos);
  m_CursorNibble = (uint8_t)HEXEDIT_GetColumnNibble(&L, Column);
  m_PressPos = Pos;
  m_MousePos = Pos;
  // Decides how later keys act: in the character area typing writes bytes, left and right step by
  // byte, and paste starts at the cursor itself instead of its item's start.
  m_InTextColumn = Column >= HEXEDIT_GetCharStart(&L) ? 1 : 0;
  Redraw();
  emit SignalFocusIn();
}

void CHexEditor::OnMouseMoved(QMouseEvent* pEvent) {
  if ((pEvent->buttons() & Qt::LeftButton) == 0) {
    return;
  }
  QPoint Pos = pEvent->position().toPoint();
  HEXEDIT_LINE_LAYOUT L = _Layout();
  m_MousePos = Pos;
  MoveCursorTo(_AddrAt(Pos), (uint8_t)HEXEDIT_GetColumnNibble(&L, _ColumnAt(Pos.x())));
  if (m_Selecting) {
    m_SelEnd = _AddrAt(Pos);
    _WidenSelection();
    Redraw();
  } else if ((Pos - m_PressPos).manhattanLength() >= 6) {
    m_Selecting = 1;
    m_SelAnchor = _AddrAt(m_PressPos);
    // The first step selects just the pressed item; the next move or timer tick stretches it to
    // the pointer.
    m_SelEnd = m_SelAnchor;
    _WidenSelection();
    Redraw();
    m_pAutoScrollTimer->start();
  }
}

void CHexEditor::OnMouseButtonReleased(QMouseEvent*) {
  m_Selecting = 0;
  m_pAutoScrollTimer->stop();
}

// A pointer held still outside the viewport sends no move events, so the timer keeps the drag
// going from the last known position: up a line above the viewport, down a line below it.
void CHexEditor::OnAutoScrollSelectionTimerTimeout(void) {
  if (!m_Selecting) {
    return;
  }
  int Lines = m_MousePos.y() < 0 ? 1 : (m_MousePos.y() >= m_pTextEditor->viewport()->height() ? -1 : 0);
  if (Lines != 0) {
    m_SelEnd = _AddrAt(m_MousePos);
    _WidenSelection();
    ScrollLines(Lines);
  }
}

/* Whole notches of 120 scroll 3 lines each; the rest of a finer wheel is
 * kept for the next event. */
void CHexEditor::OnMouseWheelScrolled(QWheelEvent* pEvent) {
  int Delta = pEvent->angleDelta().y();
  if (Delta == 0) {
    return;
  }
  int64_t Total = (int64_t)m_WheelRest + Delta;
  int64_t Notches = Total / 120;
  // Division truncates toward zero, so the rest keeps its sign. A rest of 90 plus a delta of 60
  // makes 150: one notch, 3 lines, and 30 kept.
  m_WheelRest = (int)(Total - Notches * 120);
  int64_t Lines = Notches * 3;
  if (Lines != 0) {
    // Limited to -INT_MAX and not INT_MIN, so the line count can be negated without overflow.
    ScrollLines((int)(Lines > INT_MAX ? INT_MAX : (Lines < -INT_MAX ? -INT_MAX : Lines)));
  }
}

/*********************************************************************
 * Scroll bar
 */
void CHexEditor::OnScrollbarActionTriggered(int Action) {
  int NumVisible = GetVisibleLines();
  switch (Action) {
  case QAbstractSlider::SliderSingleStepAdd: ScrollLines(-1); break;
  case QAbstractSlider::SliderSingleStepSub: ScrollLines(1); break;
  // Positive counts scroll up, negative ones down. A page of 20 visible lines moves by 19.
  case QAbstractSlider::SliderPageStepAdd:   ScrollLines(1 - NumVisible); break;
  case QAbstractSlider::SliderPageStepSub:   ScrollLines(NumVisible - 1); break;
  case QAbstractSlider::SliderToMinimum:     _GoToStart(); break;
  case QAbstractSlider::SliderToMaximum:     _GoToEnd(); break;
  case QAbstractSlider::SliderMove: {
    /* The slider reports a move before and after its value changes; only
     * a move to another top counts. */
    uint32_t N = GetBytesPerLine();
    uint64_t Top = _FromBar(m_pScrollBar->GetValue());
    if (N != 0) {
      // Rounds down to a multiple of the line length: 0x1007 with 16 bytes per line becomes
      // 0x1000.
      Top -= Top % N;
    }
    if (Top == m_pView->Top && Top == m_RequestedTop) {
      break;
    }
    if (m_Config.LiveScroll) {
      OnScrollbarReleased();
    } else {
      ClearView();
      m_pView->Top = Top;
      m_RequestedTop = Top;
      Redraw();  /* the lines show ".." until the slider is released */
    }
    break;
  }
  default:
    break;
  }
}

void CHexEditor::OnScrollbarReleased(void) {
  GoToAddress(_FromBar(m_pScrollBar->GetValue()), true, false);
  // Left and Right refuse to scroll while this is set, so clearing it lets them scroll again.
  m_PendingScroll = 0;
}
