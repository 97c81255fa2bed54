/*
 * CHexEditor: typing over memory. In the character area a printable key
 * writes its byte; in the hex area a digit opens the overlay editor over
 * the item. Every change becomes a pending edit: with a memory image the
 * edits are written at once, otherwise they are collected until the
 * edit-update timer (500 ms after the last typing) writes them as merged
 * blocks; within one batch the later edit of a byte wins.
 *
 * An item is written only when the editor holds all of its digits: a
 * half-typed item (a digit deleted, or never filled in) is discarded, and
 * the editor is prefilled only from bytes that were read.
 */
#include "CHexEditor.h"

#include <string.h>

#include <algorithm>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include "CEditOverlay.h"
#include "HEXEDIT_Text.h"
#include "UTIL.h"

bool CHexEditor::_IsImageBound(void) const {
  return m_pImg != nullptr && m_pAPI != nullptr;
}

void CHexEditor::AddEdit(uint64_t Addr, uint64_t NumBytes, const uint8_t* pData) {
  if (NumBytes == 0 || pData == nullptr) {
    return;
  }
  HEXEDIT_EDIT Edit;
  Edit.Addr = Addr;
  Edit.Data.assign(pData, pData + NumBytes);
  m_Edits.push_back(std::move(Edit));
}

/*********************************************************************
 * Typing
 */
static bool _IsPrintable(uint8_t c) {
  return (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
}

void CHexEditor::_TypeChar(QKeyEvent* pEvent) {
  bool Backspace = pEvent->key() == Qt::Key_Backspace;
  QString Text = pEvent->text();
  if (!Backspace && (Text.isEmpty() || !_IsPrintable((uint8_t)Text[0].toLatin1()))) {
    return;  /* keys without (printable) text */
  }
  uint8_t c = Backspace ? 0 : (uint8_t)Text[0].toLatin1();
  AddEdit(m_CursorAddr, 1, &c);
  if (m_LastKey == Qt::Key_Backspace) {
    OnKeyLeftPressed();
  } else {
    OnKeyRightPressed();
  }
  if (_IsImageBound()) {
    OnEditUpdateTimerTimeout();
  } else {
    m_pEditUpdateTimer->start(500);
  }
}

void CHexEditor::OnKeyOtherPressed(QKeyEvent* pEvent) {
  if (m_ReadOnly != 0 || pEvent == nullptr) {
    return;
  }
  if (m_InTextColumn) {
    _TypeChar(pEvent);
    return;
  }
  QString Text = pEvent->text();
  uint64_t Digit;
  bool Hex = Text.size() == 1 && HEXEDIT_ParseHexText(Text.toLatin1().constData(), &Digit) == 0;
  if (Hex || pEvent->key() == Qt::Key_Backspace) {
    OpenItemEditor(m_CursorAddr & 0xFFFFFFFFu, m_CursorNibble, Text);
  }
}

/*********************************************************************
 * The overlay editor
 */
void CHexEditor::OpenItemEditor(uint64_t Addr, uint8_t Nibble, const QString& Typed) {
  uint32_t N = GetBytesPerLine();
  uint32_t S = m_ItemSize;
  if (N == 0 || S == 0 || m_CharWidth <= 0 || m_LineHeight <= 0) {
    return;
  }
  HEXEDIT_LINE_LAYOUT L = _Layout();
  uint64_t I = _ItemStart(Addr);
  int64_t Line = _LineOf(I);
  if (Line < 0 || Line >= GetVisibleLines()) {
    return;  /* the item is not on screen */
  }
  uint32_t Offset = (uint32_t)(I - _LineStart(I));
  int p = L.BigEndian ? (int)(Addr - I) : (int)(S - 1 - (Addr - I));
  int Left = HEXEDIT_COL_HEX + HEXEDIT_GetItemEdge(&L, Offset);
  /* The item's value, when the view holds all its bytes as read. */
  const HEXEDIT_VIEW* v = m_pView;
  bool HasValue = I >= v->Top && I - v->Top + S < v->NumBytesLoaded;
  for (uint32_t i = 0; HasValue && i < S; i++) {
    HasValue = v->abStatus[I - v->Top + i] == HEXEDIT_STATUS_VALID;
  }
  QString Text;
  if (HasValue) {
    const uint8_t* pb = v->abData + (I - v->Top);
    uint32_t Value = S == 1 ? pb[0] : (S == 2 ? UTIL_LoadU16(pb, L.BigEndian) : UTIL_LoadU32(pb, L.BigEndian));
    Text = QStringLiteral("%1").arg(Value, (int)(2 * S), 16, QLatin1Char('0')).toUpper();
  } else {
    Text = QString((int)(2 * S), QLatin1Char(' '));  /* digits still to type */
  }
  int t = 2 * p + Nibble;
  if (t >= 0 && t < Text.size() && !Typed.isEmpty()) {
    Text[t] = Typed[0];
  }
  /* The editor's text covers exactly the item's cell, its frame runs just outside. */
  CEditOverlay* o = m_pOverlay;
  o->setFixedSize((int)(2 * S) * m_CharWidth + 2 * CEditOverlay::kTextInsetX, m_LineHeight + 2 * CEditOverlay::kFrame);
  o->SetUp(QString((int)(2 * S), QLatin1Char('H')), (int)(2 * S), Text, t + 1);
  o->ShowAt((uint32_t)I);
  o->setFocus(Qt::OtherFocusReason);
  QPoint Origin = m_pTextEditor->viewport()->geometry().topLeft();
  o->move(Origin + QPoint(Left * m_CharWidth + m_LeftMargin - CEditOverlay::kTextInsetX,
                          (int)Line * m_LineHeight - CEditOverlay::kFrame));
}

void CHexEditor::CloseItemEditor(void) {
  if (m_pOverlay->isVisible()) {
    m_pOverlay->Reset();
    m_pOverlay->hide();
  }
}

/* The address of the leftmost digit of the item after the one at Item. */
uint64_t CHexEditor::_NextItemLeft(uint64_t Item) const {
  return Item + m_ItemSize + (m_ByteOrder != 0 ? 0 : m_ItemSize - 1u);
}

static bool _IsWholeItem(const QString& Text, int NumDigits) {
  if (Text.size() != NumDigits) {
    return false;
  }
  for (QChar c : Text) {
    if (UTIL_HexCharToVal(c.toLatin1()) < 0) {
      return false;
    }
  }
  return true;
}

void CHexEditor::OnItemEditingFinished(void) {
  if (m_LineHeight <= 0 || m_CharWidth <= 0 || m_ItemSize == 0) {
    return;
  }
  CEditOverlay* o = m_pOverlay;
  Redraw();
  m_AddrBoxReady = 0;
  QString Result = o->GetResultText();
  HEXEDIT_LINE_LAYOUT L = _Layout();
  QPoint Pos = o->pos() + QPoint(CEditOverlay::kTextInsetX, CEditOverlay::kFrame) -
               m_pTextEditor->viewport()->geometry().topLeft();  /* the item's cell */
  int Column = (Pos.x() - m_LeftMargin) / m_CharWidth + o->cursorPosition();
  uint64_t LineAddr = m_pView->Top + (uint64_t)_LineAt(Pos.y()) * L.BytesPerLine;
  uint64_t Item = o->GetItemAddr();
  uint64_t End = GetEnd();
  uint64_t E = LineAddr + (L.BytesPerLine != 0 ? HEXEDIT_GetColumnOffset(&L, Column) : 0);
  E = std::max(std::min(E, End != 0 ? End - 1 : 0), GetFirstLine());
  uint64_t Next = _NextItemLeft(Item);
  bool GoOn = o->IsAdvance() && !Result.isEmpty();
  m_CursorAddr = GoOn && Next < End ? Next : E;
  m_CursorNibble = (uint8_t)HEXEDIT_GetColumnNibble(&L, Column);
  QWidget* pFocus = QApplication::focusWidget();
  if (pFocus == nullptr || pFocus == o) {
    m_pTextEditor->setFocus(Qt::OtherFocusReason);
  }
  if (o->IsCommit() || o->IsAdvance()) {
    QString Text = o->text();
    int S = m_ItemSize;
    if (_IsWholeItem(Text, 2 * S)) {  /* a half-typed item is never written */
      uint32_t Value = Text.toUInt(nullptr, 16);
      uint8_t ab[4];
      for (int i = 0; i < S; i++) {
        int Shift = 8 * (m_ByteOrder != 0 ? S - 1 - i : i);
        ab[i] = (uint8_t)(Value >> Shift);
      }
      AddEdit(Item, (uint64_t)S, ab);
      if (_IsImageBound()) {
        OnEditUpdateTimerTimeout();
      } else {
        m_pEditUpdateTimer->start(500);
      }
    }
  }
  if (GoOn) {
    if (Next < End) {
      OpenItemEditor(Next, 0, Result.right(1));
    } else {
      m_pTextEditor->setFocus(Qt::OtherFocusReason);
    }
  }
  m_AddrBoxReady = 1;
  Redraw();
}

/*********************************************************************
 * Write-back
 */
void CHexEditor::OnEditUpdateTimerTimeout(void) {
  m_pEditUpdateTimer->stop();
  _WriteEdits();
}

/* Blocks of touching or overlapping edits, in address order; the edits
 * are copied into them in their order of entry, so the later one wins. */
void CHexEditor::_WriteEdits(void) {
  std::vector<HEXEDIT_EDIT> Edits;
  Edits.swap(m_Edits);
  if (Edits.empty()) {
    return;
  }
  std::vector<size_t> Order(Edits.size());
  for (size_t i = 0; i < Order.size(); i++) {
    Order[i] = i;
  }
  std::stable_sort(Order.begin(), Order.end(), [&](size_t a, size_t b) { return Edits[a].Addr < Edits[b].Addr; });
  struct BLOCK {
    uint64_t             Addr;
    uint64_t             End;
    std::vector<uint8_t> Data;
  };
  std::vector<BLOCK> Blocks;
  for (size_t i : Order) {
    uint64_t a = Edits[i].Addr;
    uint64_t e = a + Edits[i].Data.size();
    if (!Blocks.empty() && a <= Blocks.back().End) {
      Blocks.back().End = std::max(Blocks.back().End, e);
    } else {
      Blocks.push_back({a, e, {}});
    }
  }
  for (BLOCK& b : Blocks) {
    b.Data.assign(b.End - b.Addr, 0);
  }
  for (const HEXEDIT_EDIT& Edit : Edits) {
    auto it = std::upper_bound(Blocks.begin(), Blocks.end(), Edit.Addr,
                               [](uint64_t a, const BLOCK& b) { return a < b.Addr; });
    BLOCK& b = *(it - 1);
    memcpy(b.Data.data() + (Edit.Addr - b.Addr), Edit.Data.data(), Edit.Data.size());
  }
  for (const BLOCK& b : Blocks) {
    WriteMemory(b.Addr, b.Data.size(), b.Data.data());
    ReloadRange(b.Addr, b.Data.size());
  }
  UpdateTitle();
  emit SignalEditingFinished();
}
