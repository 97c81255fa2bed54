/*
 * CustTextArea: painting. Only the lines that meet the paint rectangle are
 * drawn (one more above, three more below), with the lock held so a paint
 * never sees a half-stored text. Every byte of a line is one cell of
 * CharWidth at x = 5 + column x CharWidth; runs are drawn at those
 * positions in floating point, so glyphs and cell arithmetic agree. In
 * local 8-bit mode a UTF-8 character is drawn in the cell of its first
 * byte and its other cells stay blank; a byte that is no valid UTF-8 shows
 * U+FFFD in its own cell.
 */
#include "CustTextArea.h"

#include <QFrame>
#include <QPaintEvent>
#include <QPainter>

#include <vector>

#include "CustTextView.h"

/* Length of the valid UTF-8 character at p (1 for ASCII), or 0. */
static uint32_t _Utf8Length(const uint8_t* p, uint32_t NumBytes) {
  uint8_t b = p[0];
  if (b < 0x80) {
    return 1;
  }
  uint32_t Len;
  uint32_t Min;
  uint32_t Value;
  if (b >= 0xC2 && b <= 0xDF) {
    Len = 2, Min = 0x80, Value = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    Len = 3, Min = 0x800, Value = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    Len = 4, Min = 0x10000, Value = b & 0x07u;
  } else {
    return 0;
  }
  if (Len > NumBytes) {
    return 0;
  }
  for (uint32_t i = 1; i < Len; i++) {
    if ((p[i] & 0xC0u) != 0x80u) {
      return 0;
    }
    Value = (Value << 6) | (p[i] & 0x3Fu);
  }
  if (Value < Min || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF)) {
    return 0;
  }
  return Len;
}

/* What cell Col of a local 8-bit line shows; empty for the other bytes of
 * a character. */
static QString _Utf8Cell(const uint8_t* p, uint32_t NumBytes, uint32_t Col) {
  uint32_t Len = _Utf8Length(p + Col, NumBytes - Col);
  if (Len != 0) {
    return QString::fromUtf8((const char*)p + Col, (int)Len);
  }
  if ((p[Col] & 0xC0u) == 0x80u) {
    for (uint32_t Back = 1; Back <= 3 && Back <= Col; Back++) {
      if (_Utf8Length(p + Col - Back, NumBytes - (Col - Back)) > Back) {
        return QString();
      }
    }
  }
  return QString(QChar(0xFFFD));
}

/* Draws cells From..To of the line (text only) in the colour. */
void CustTextArea::_DrawCells(const LINE_CONTEXT* pLine, uint32_t From, uint32_t To, int y, const QColor& Colour) {
  const uint8_t* p = (const uint8_t*)pLine->pBuf;
  qreal Baseline = y + m_LineHeight - m_Descent;
  m_pPainter->setPen(Colour);
  uint32_t i = From;
  while (i < To) {
    uint32_t Start = i;
    while (i < To && p[i] >= 0x20 && p[i] <= 0x7E) {
      i++;
    }
    if (i > Start) {  /* printable ASCII: one glyph run */
      m_pPainter->drawText(QPointF(5 + Start * m_CharWidth, Baseline),
                           QString::fromLatin1((const char*)p + Start, (int)(i - Start)));
      continue;
    }
    QString Cell = m_Local8Bit ? _Utf8Cell(p, pLine->NumBytes, i) : QString(QChar((ushort)p[i]));
    if (!Cell.isEmpty()) {
      m_pPainter->drawText(QPointF(5 + i * m_CharWidth, Baseline), Cell);
    }
    i++;
  }
}

void CustTextArea::_DrawSelection(const LINE_CONTEXT* pLine, int y, uint32_t SelStart, uint32_t SelEnd) {
  if (SelEnd <= SelStart) {
    return;
  }
  int Focused = m_pView->hasFocus() ? 1 : 0;
  m_pPainter->fillRect(QRectF(5 + SelStart * m_CharWidth, y, (SelEnd - SelStart) * m_CharWidth, m_LineHeight),
                       m_aSelColour[Focused][0]);
  _DrawCells(pLine, SelStart, SelEnd, y, m_aSelColour[Focused][1]);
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
      m_pPainter->fillRect(QRectF(5 + Start * m_CharWidth, y, (End - Start) * m_CharWidth, m_LineHeight), Bg);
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
  uint32_t     SelStart;  /* selected columns */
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
        p.SelStart = i == Start.Line ? Start.Col : 0;
        p.SelEnd = i == End.Line ? End.Col : pLine->NumBytes;
        p.SelEnd = p.SelEnd < pLine->NumBytes ? p.SelEnd : pLine->NumBytes;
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
