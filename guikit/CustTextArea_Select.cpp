/*
 * CustTextArea: positions, the selection (mouse, word, all), the selected
 * text and copying it. A selection is two positions, anchor and moving
 * end, in the order the mouse set them; it is empty when they are equal.
 * Columns count cells (characters), the texts taken out are bytes.
 */
#include "CustTextArea.h"

#include <string.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

#include "CustTextView.h"

CUSTTEXTVIEW_POS CustTextArea::PosFromPoint(int x, int y) {
  CUSTTEXTVIEW_POS Pos = {0, 0};
  if (!IsUsable()) {
    return Pos;
  }
  _Lock();
  uint32_t NumLines = _NumLines();
  if (NumLines != 0) {
    qreal Line = (y > 5 ? y - 5 : 0) / m_LineHeight;
    Pos.Line = Line < NumLines - 1 ? (uint32_t)Line : NumLines - 1;
    qreal Col = (x > 5 ? x - 5 : 0) / m_CharWidth;
    uint32_t Len = _NumCells(_Line(Pos.Line));
    Pos.Col = Col < Len ? (uint32_t)Col : Len;
  }
  _Unlock();
  return Pos;
}

static int _Before(CUSTTEXTVIEW_POS a, CUSTTEXTVIEW_POS b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Col < b.Col);
}

// Puts the two ends in text order and returns how many lines they touch, at most the lines stored.
// Anchor {7, 2} and end {4, 9} come back as start {4, 9}, end {7, 2} and, with enough lines, 4. An
// empty selection still counts as one line when text exists, so emptiness must be tested by the
// positions.
unsigned CustTextArea::GetSelection(CUSTTEXTVIEW_POS* pStart, CUSTTEXTVIEW_POS* pEnd) {
  _Lock();
  int Swap = _Before(m_aSel[1], m_aSel[0]);
  *pStart = m_aSel[Swap ? 1 : 0];
  *pEnd = m_aSel[Swap ? 0 : 1];
  uint32_t NumLines = _NumLines();
  _Unlock();
  uint32_t Span = pEnd->Line - pStart->Line + 1;
  return Span < NumLines ? Span : NumLines;
}

// Positions are stored as given, without limiting them to the text; GetSelectedText cuts an end
// line that lies too far down.
void CustTextArea::SetSelection(CUSTTEXTVIEW_POS Anchor, CUSTTEXTVIEW_POS End) {
  _Lock();
  m_aSel[0] = Anchor;
  m_aSel[1] = End;
  _Unlock();
  update();
}

int CustTextArea::HasSelection(void) {
  if (!IsUsable()) {
    return 0;
  }
  _Lock();
  int Has = _NumLines() != 0 && (m_aSel[0].Line != m_aSel[1].Line || m_aSel[0].Col != m_aSel[1].Col);
  _Unlock();
  return Has;
}

// Pos.Col and Len count cells. The next stored text switches the highlight off in _TextAdded.
void CustTextArea::SetFindHighlight(int OnOff, CUSTTEXTVIEW_POS Pos, uint32_t Len) {
  _Lock();
  m_FindHighlight = OnOff ? 1 : 0;
  m_FindPos = Pos;
  m_FindLen = Len;
  _Unlock();
  update();
}

static int _IsWordEnd(char c) {
  return c == ' ' || c == '\'' || c == ',' || c == '.';
}

// Scans outwards from the clicked byte. In "one two,three" a click on cell 5 runs forward to the
// comma at 7 and back to the space at 3, selecting cells 4 to 7. PosFromPoint locks again inside
// this lock, so the lock has to allow nesting.
void CustTextArea::SelectWord(int x, int y) {
  if (!IsUsable() || x <= 4 || y <= 4) {
    return;
  }
  _Lock();
  CUSTTEXTVIEW_POS Pos = PosFromPoint(x, y);
  if (Pos.Line < _NumLines()) {
    const LINE_CONTEXT* pLine = _Line(Pos.Line);
    uint32_t At = _CellToByte(pLine, Pos.Col);  /* the word ends are ASCII: bytes are looked at */
    uint32_t End = At;
    while (End < pLine->NumBytes && !_IsWordEnd(pLine->pBuf[End])) {
      End++;
    }
    uint32_t Start = 0;
    for (uint32_t k = At < pLine->NumBytes ? At : pLine->NumBytes; k >= 1; k--) {
      if (k < pLine->NumBytes && _IsWordEnd(pLine->pBuf[k])) {
        Start = k + 1;
        break;
      }
    }
    m_aSel[0] = {Pos.Line, _ByteToCell(pLine, Start)};
    m_aSel[1] = {Pos.Line, _ByteToCell(pLine, End)};
  }
  _Unlock();
}

// Returns the full length without the terminator, even when the buffer is too small or null, so a
// caller can measure first. Lines "ab" and "cd" return 6; a buffer of 4 receives "ab", CR and the
// terminator.
unsigned CustTextArea::GetSelectedText(char* sBuffer, unsigned BufferSize) {
  if (sBuffer != nullptr && BufferSize != 0) {
    sBuffer[0] = 0;
  }
  if (!IsUsable()) {
    return 0;
  }
  _Lock();
  if (!HasSelection()) {
    _Unlock();
    return 0;
  }
  CUSTTEXTVIEW_POS Start;
  CUSTTEXTVIEW_POS End;
  GetSelection(&Start, &End);
  uint32_t NumLines = _NumLines();
  if (End.Line >= NumLines) {
    End.Line = NumLines - 1;
    End.Col = _NumCells(_Line(End.Line));
  }
  unsigned Len = 0;
  auto Put = [&](const char* p, uint32_t n) {
    // Len keeps counting past the buffer's end, so this test also keeps the unsigned Room from
    // wrapping.
    if (sBuffer != nullptr && BufferSize != 0 && Len < BufferSize - 1) {
      uint32_t Room = BufferSize - 1 - Len;
      memcpy(sBuffer + Len, p, n < Room ? n : Room);
      sBuffer[Len + (n < Room ? n : Room)] = 0;
    }
    Len += n;
  };
  for (uint32_t i = Start.Line; i <= End.Line; i++) {
    const LINE_CONTEXT* pLine = _Line(i);
    uint32_t From = i == Start.Line ? _CellToByte(pLine, Start.Col) : 0;
    uint32_t To = i == End.Line ? _CellToByte(pLine, End.Col) : pLine->NumBytes;
    if (i != Start.Line) {
      Put("\r\n", 2);
    }
    if (From < To) {
      Put(pLine->pBuf + From, To - From);
    }
  }
  _Unlock();
  return Len;
}

/* An empty selection copies nothing (the clipboard keeps what it has). */
void CustTextArea::CopySelection(void) {
  if (!IsUsable()) {
    return;
  }
  // Held across both GetSelectedText calls, so the length measured first still fits the text
  // copied second.
  _Lock();
  char ac[64];
  unsigned Len = GetSelectedText(ac, sizeof(ac));
  char* pText = ac;
  // 63 bytes and the terminator fill ac; from 64 on the text was cut and is fetched again from the
  // heap.
  if (Len >= sizeof(ac)) {
    pText = (char*)SYS_MEM_Alloc(Len + 1, "CustTextArea: copied text");
    if (pText == nullptr) {
      _Report(0, "Insufficient memory");
      _Unlock();
      return;
    }
    GetSelectedText(pText, Len + 1);
  }
  if (Len != 0) {
    QApplication::clipboard()->setText(m_Local8Bit ? QString::fromLocal8Bit(pText, (int)Len)
                                                   : QString::fromLatin1(pText, (int)Len),
                                       QClipboard::Clipboard);
  }
  if (pText != ac) {
    SYS_MEM_Free(pText);
  }
  _Unlock();
}

void CustTextArea::SelectAll(void) {
  if (!IsUsable()) {
    return;
  }
  _Lock();
  // Both ends are zeroed first, so an empty ring leaves an empty selection.
  m_aSel[0] = {0, 0};
  m_aSel[1] = {0, 0};
  uint32_t NumLines = _NumLines();
  if (NumLines != 0) {
    m_aSel[1] = {NumLines - 1, _NumCells(_Line(NumLines - 1))};
  }
  _Unlock();
  update();
}

// Anchor and moving end start equal, so a plain click clears the selection.
void CustTextArea::mousePressEvent(QMouseEvent* pEvent) {
  if (!IsUsable() || pEvent->button() != Qt::LeftButton) {
    return;
  }
  QPoint p = pEvent->position().toPoint();
  _Lock();
  m_aSel[0] = m_aSel[1] = PosFromPoint(p.x(), p.y());
  m_Selecting = 1;
  _Unlock();
  update();
}

// Moves only the second end. Text arriving during a drag resets m_Selecting, and further moves
// then do nothing until the next press.
void CustTextArea::mouseMoveEvent(QMouseEvent* pEvent) {
  if (!IsUsable()) {
    return;
  }
  QPoint p = pEvent->position().toPoint();
  int x = p.x() > 0 ? p.x() : 0;
  int y = p.y() > 0 ? p.y() : 0;
  _Lock();
  int Selecting = m_Selecting;
  if (Selecting) {
    m_aSel[1] = PosFromPoint(x, y);
  }
  _Unlock();
  if (Selecting) {
    m_pView->ensureVisible(x, y, 0, 0);
    update();
  }
}

void CustTextArea::mouseReleaseEvent(QMouseEvent* pEvent) {
  if (!IsUsable() || pEvent->button() != Qt::LeftButton) {
    return;
  }
  _Lock();
  m_Selecting = 0;
  _Unlock();
}

void CustTextArea::mouseDoubleClickEvent(QMouseEvent* pEvent) {
  if (!IsUsable() || pEvent->button() != Qt::LeftButton) {
    return;
  }
  QPoint p = pEvent->position().toPoint();
  SelectWord(p.x(), p.y());
  // SelectWord does not repaint by itself.
  update();
}
