/*
 * CustTextArea: painting. Only the lines that meet the paint rectangle are
 * drawn (one more above, three more below), with the lock held so a paint
 * never sees a half-stored text. Every character of a line is one cell of
 * CharWidth at x = 5 + cell x CharWidth (CustTextArea_Cells.cpp); runs
 * are drawn at those positions in floating point, so glyphs and cell
 * arithmetic agree.
 */
#include "CustTextArea.h"

#include <QFrame>
#include <QPaintEvent>
#include <QPainter>

#include <vector>

#include "CustTextView.h"

/* Draws the characters that begin in bytes From..To of the line (text
 * only) in the colour, each in its cell. */
void CustTextArea::_DrawCells(const LINE_CONTEXT* pLine, uint32_t From, uint32_t To, int y, const QColor& Colour) {
  const char* p = pLine->pBuf;
  uint32_t n = pLine->NumBytes;
  qreal Baseline = y + m_LineHeight - m_Descent;
  m_pPainter->setPen(Colour);
  uint32_t i = 0;
  uint32_t Cell = 0;
  while (i < From) {  /* cells are counted from the line's start */
    i += _CharLen(p + i, n - i);
    Cell++;
  }
  while (i < To) {
    uint32_t Start = i;
    while (i < To && (uint8_t)p[i] >= 0x20 && (uint8_t)p[i] <= 0x7E) {
      i++;
    }
    if (i > Start) {  /* printable ASCII: one glyph run */
      m_pPainter->drawText(QPointF(5 + Cell * m_CharWidth, Baseline), QString::fromLatin1(p + Start, (int)(i - Start)));
      Cell += i - Start;
      continue;
    }
    m_pPainter->drawText(QPointF(5 + Cell * m_CharWidth, Baseline), _CharText(p + i, n - i));
    i += _CharLen(p + i, n - i);
    Cell++;
  }
}

/* SelStart, SelEnd: the selected cells. */
void CustTextArea::_DrawSelection(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd) {
  if (SelEnd <= SelStart) {
    return;
  }
  int Focused = m_pView->hasFocus() ? 1 : 0;
  m_pPainter->fillRect(QRectF(5 + SelStart * m_CharWidth, y, (SelEnd - SelStart) * m_CharWidth, m_LineHeight),
                       m_aSelColour[Focused][0]);
  _DrawCells(pLine, _CellToByte(pLine, SelStart), _CellToByte(pLine, SelEnd), y, m_aSelColour[Focused][1]);
}

void CustTextArea::_PaintPlain(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd) {
  _DrawCells(pLine, 0, pLine->NumBytes, y, TextColour());
  _DrawSelection(pLine, y, SelStart, SelEnd);
}

void CustTextArea::_PaintRuns(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd) {
  QColor Background = BackgroundColour();
  for (uint32_t k = 0; k < pLine->NumAttr; k++) {
    const LINE_ATTR& Run = pLine->paAttr[k];
    uint32_t Start = Run.Pos < pLine->NumBytes ? Run.Pos : pLine->NumBytes;
    uint32_t End = k + 1 < pLine->NumAttr ? pLine->paAttr[k + 1].Pos : pLine->NumBytes;
    if (End > pLine->NumBytes) {
      End = pLine->NumBytes;
    }
    if (End <= Start) {
      continue;
    }
    QColor Bg = _RunColour(Run.BgIndex, Run.BgBright);
    if (Bg != Background) {
      uint32_t First = _ByteToCell(pLine, Start);
      uint32_t Cells = _ByteToCell(pLine, End) - First;
      m_pPainter->fillRect(QRectF(5 + First * m_CharWidth, y, Cells * m_CharWidth, m_LineHeight), Bg);
    }
    _DrawCells(pLine, Start, End, y, _RunColour(Run.FgIndex, Run.FgBright));
  }
  _DrawSelection(pLine, y, SelStart, SelEnd);
}

/* One line to paint, copied from its slot. */
struct PAINT_LINE {
  LINE_CONTEXT Line;      /* pBuf and paAttr point into the copies below */
  size_t       TextOfs;
  size_t       RunOfs;
  int          y;
  uint32_t     SelStart;  /* selected cells */
  uint32_t     SelEnd;
};

/* The visible lines are copied under the lock (a paint never sees a
 * half-stored text) and drawn without it, so text from other threads
 * keeps arriving while glyphs are drawn. */
void CustTextArea::paintEvent(QPaintEvent* pEvent) {
  if (!IsUsable()) {
    return;  /* the view's background only */
  }
  std::vector<PAINT_LINE> aPaint;
  std::vector<char> Text;
  std::vector<LINE_ATTR> Runs;
  QRect FindRect;
  _Lock();
  uint32_t NumLines = _NumLines();
  if (NumLines != 0) {
    int y1 = pEvent->rect().top();
    int y2 = pEvent->rect().bottom();
    qreal FirstF = (y1 > 5 ? y1 - 5 : 0) / m_LineHeight - 1;
    uint32_t First = FirstF > 0 ? (uint32_t)FirstF : 0;
    uint32_t Count = (uint32_t)((y2 - y1 + 1) / m_LineHeight) + 3;
    uint32_t Last = First + Count - 1 < NumLines - 1 ? First + Count - 1 : NumLines - 1;
    CUSTTEXTVIEW_POS Start;
    CUSTTEXTVIEW_POS End;
    int Selected = GetSelection(&Start, &End) != 0 && (Start.Line != End.Line || Start.Col != End.Col);
    for (uint32_t i = First; i <= Last; i++) {
      const LINE_CONTEXT* pLine = _Line(i);
      PAINT_LINE p = {};
      p.y = (int)(i * m_LineHeight + 5);
      if (Selected && i >= Start.Line && i <= End.Line) {
        uint32_t NumCells = _NumCells(pLine);
        p.SelStart = i == Start.Line ? Start.Col : 0;
        p.SelEnd = i == End.Line ? End.Col : NumCells;
        p.SelEnd = p.SelEnd < NumCells ? p.SelEnd : NumCells;
      }
      if (m_FindHighlight && i == m_FindPos.Line) {
        FindRect = QRect((int)(m_FindPos.Col * m_CharWidth + 5), p.y, (int)(m_FindLen * m_CharWidth), (int)m_LineHeight);
      }
      if (!pLine->IsAllocated) {
        continue;
      }
      p.Line.NumBytes = pLine->NumBytes;
      p.Line.NumAttr = pLine->paAttr != nullptr ? pLine->NumAttr : 0;
      p.Line.IsAllocated = 1;
      p.TextOfs = Text.size();
      p.RunOfs = Runs.size();
      Text.insert(Text.end(), pLine->pBuf, pLine->pBuf + pLine->NumBytes);
      Runs.insert(Runs.end(), pLine->paAttr, pLine->paAttr + p.Line.NumAttr);
      aPaint.push_back(p);
    }
  }
  _Unlock();
  if (!aPaint.empty()) {
    PAINTER pfPaint = _aMode[m_Mode].pfPaint;
    m_pPainter->begin(this);
    m_pPainter->setFont(font());
    for (PAINT_LINE& p : aPaint) {
      p.Line.pBuf = Text.data() + p.TextOfs;
      p.Line.paAttr = Runs.data() + p.RunOfs;
      (this->*pfPaint)(&p.Line, p.y, p.SelStart, p.SelEnd);
    }
    if (!FindRect.isEmpty()) {
      m_pPainter->fillRect(FindRect, QColor(255, 165, 0, 127));
    }
    m_pPainter->end();
  }
  QFrame* pBar = m_pView->GetFindBar();
  if (pBar != nullptr && pBar->isVisible()) {
    pBar->update();  /* it floats over the viewport */
  }
}
