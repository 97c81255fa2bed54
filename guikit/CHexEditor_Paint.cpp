/*
 * CHexEditor: font, line text and painting. The window paints its lines
 * itself on the text area's viewport, from the view, when the viewport's
 * paint event passes the event filter. The viewport is opaque: a paint
 * covers only the lines asked for (the dirty lines, or all of them after
 * Redraw), the backing store keeps the others. Cells are character
 * columns of the fixed-pitch text font, whose advances are whole pixels:
 * a line's characters are drawn as glyphs from a table of the font's
 * Latin-1 glyphs, one per cell, with nothing to lay out; a character the
 * font lacks (another font would stand in for it) is drawn as text.
 */
#include "CHexEditor.h"

#include <string.h>

#include <algorithm>

#include <QFontInfo>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolBar>

#include "CEditOverlay.h"

#include "CustScrollBar.h"

#define HEXEDIT_MAX_LINE_BYTES 32768  /* bytes per line never exceed this (16-bit column count) */

/* Scratch areas of the GUI thread, shared by every data window. */
static char              _acLine[HEXEDIT_LINE_SIZE];
static HEXEDIT_COLOR_RUN _aRun[HEXEDIT_MAX_COLOR_RUNS];
static int               _NumRuns;
static uint8_t           _abLineData[HEXEDIT_MAX_LINE_BYTES];
static uint8_t           _abLineStatus[HEXEDIT_MAX_LINE_BYTES];
static uint8_t           _abLineAge[HEXEDIT_MAX_LINE_BYTES];
static quint32           _aRunGlyph[HEXEDIT_LINE_SIZE];
static QPointF           _aRunPos[HEXEDIT_LINE_SIZE];

static const char _sSampleLine[] = "0000_0000  00 11 22 33 44 55 66 77  88 99 AA BB CC DD EE FF  wwwwwwwwwwwwwwww ";

/* The font's advances are whole pixels with full hinting, so column c of a
 * line starts at c x the width of "0" wherever it is drawn. */
void CHexEditor::ApplyFont(const QFont& Font) {
  setFont(Font);
  QFont Wanted(Font);
  Wanted.setFamily(QStringLiteral("unknown"));
  Wanted.setStyleHint(QFont::TypeWriter);
  Wanted.setHintingPreference(QFont::PreferFullHinting);
  QFontInfo Info(Wanted);
  QFont TextFont(Info.family(), Info.pointSize(), Info.weight(), Info.italic());
  TextFont.setStyleName(Info.styleName());
  TextFont.setStyleHint(QFont::TypeWriter);
  TextFont.setHintingPreference(QFont::PreferFullHinting);
  QFontMetrics Metrics(TextFont);
  m_LineHeight = Metrics.height();
  m_CharWidth = Metrics.horizontalAdvance(QLatin1Char('0'));
  m_pTextEditor->setFont(TextFont);
  m_pOverlay->setFont(TextFont);  /* the item's digits stand where its cells are */
  m_pToolBar->setMinimumHeight((int)(1.8 * QFontMetrics(Font).height()));
  _BuildGlyphTable(TextFont);
  Redraw();
}

/* The glyph of each Latin-1 character in the text font, where it is one
 * glyph of the font itself one cell wide; none at all when the font's
 * cells are not that wide. */
void CHexEditor::_BuildGlyphTable(const QFont& Font) {
  std::fill(std::begin(m_aGlyph), std::end(m_aGlyph), 0u);
  m_GlyphFont = QRawFont::fromFont(Font);
  if (!m_GlyphFont.isValid()) {
    return;
  }
  for (int c = 0x21; c <= 0xFF; c++) {
    QList<quint32> Glyphs = m_GlyphFont.glyphIndexesForString(QString(QChar(c)));
    if (Glyphs.size() != 1 || Glyphs[0] == 0) {
      continue;
    }
    QList<QPointF> Advances = m_GlyphFont.advancesForGlyphIndexes(Glyphs);
    if (Advances.size() == 1 && Advances[0] == QPointF(m_CharWidth, 0)) {
      m_aGlyph[c] = Glyphs[0];
    }
  }
}

QSize CHexEditor::sizeHint() const {
  QFontMetrics Metrics(m_pTextEditor->font());
  int Width = Metrics.horizontalAdvance(QString::fromLatin1(_sSampleLine)) +
              m_pTextEditor->verticalScrollBar()->sizeHint().width();
  return QSize(Width, 32 * Metrics.lineSpacing());
}

HEXEDIT_LINE_LAYOUT CHexEditor::_Layout(void) const {
  HEXEDIT_LINE_LAYOUT L;
  L.BytesPerLine = GetBytesPerLine();
  L.ItemSize = m_ItemSize;
  L.BigEndian = m_ByteOrder != 0;
  return L;
}

/* The line at Addr from the view: bytes outside the view are "not read";
 * a line wholly outside it has no data. */
int CHexEditor::_FormatLine(uint64_t Addr, char* sBuf, int BufSize, HEXEDIT_COLOR_RUN* paRun, int* pNumRuns) const {
  HEXEDIT_LINE_LAYOUT L = _Layout();
  uint32_t N = L.BytesPerLine;
  if (N == 0 || N > HEXEDIT_MAX_LINE_BYTES) {
    sBuf[0] = 0;
    *pNumRuns = 0;
    return 0;
  }
  const HEXEDIT_VIEW* v = m_pView;
  const uint8_t* pData = nullptr;
  const uint8_t* pStatus = nullptr;
  if (Addr >= v->Top && Addr - v->Top < v->NumBytesLoaded) {
    uint64_t i = Addr - v->Top;
    if (i + N <= v->NumBytesLoaded) {
      pData = v->abData + i;
      pStatus = v->abStatus + i;
    } else {
      uint64_t n = v->NumBytesLoaded - i;
      memcpy(_abLineData, v->abData + i, n);
      memcpy(_abLineStatus, v->abStatus + i, n);
      memset(_abLineData + n, 0, N - n);
      memset(_abLineStatus + n, HEXEDIT_STATUS_NOT_READ, N - n);
      pData = _abLineData;
      pStatus = _abLineStatus;
    }
  }
  const uint8_t* pAge = nullptr;
  if (!m_ChangeMarks.isEmpty()) {
    for (uint32_t i = 0; i < N; i++) {
      _abLineAge[i] = m_ChangeMarks.value(Addr + i, 0);
    }
    pAge = _abLineAge;
  }
  return HEXEDIT_FormatLine(sBuf, BufSize, Addr, &L, pData, pStatus, pAge, paRun, HEXEDIT_MAX_COLOR_RUNS, pNumRuns);
}

QString CHexEditor::FormatLineForTest(uint64_t Addr) const {
  char acLine[HEXEDIT_LINE_SIZE];
  HEXEDIT_COLOR_RUN aRun[HEXEDIT_MAX_COLOR_RUNS];
  int NumRuns;
  int n = _FormatLine(Addr, acLine, sizeof(acLine), aRun, &NumRuns);
  if (n > 0 && acLine[n - 1] == '\n') {
    n--;
  }
  return QString::fromLatin1(acLine, n);
}

/*********************************************************************
 * Dirty lines
 */
QRect CHexEditor::_LineRect(int Line) const {
  return QRect(0, Line * m_LineHeight, m_pTextEditor->viewport()->width(), m_LineHeight);
}

QRect CHexEditor::_CellRect(int Line, int Column1, int Column2) const {
  return QRect(Column1 * m_CharWidth + m_LeftMargin, Line * m_LineHeight, (Column2 - Column1) * m_CharWidth,
               m_LineHeight);
}

void CHexEditor::_MarkDirty(int Line) {
  if (Line >= 0 && Line < GetVisibleLines()) {
    m_DirtyLines.insert(Line);
  }
}

void CHexEditor::_MarkDirtyAddr(uint64_t Addr) {
  int64_t Line = _LineOf(Addr);
  if (Line >= 0 && Line < GetVisibleLines()) {
    m_DirtyLines.insert((int)Line);
  }
}

void CHexEditor::_MarkAllVisibleDirty(void) {
  int n = GetVisibleLines();
  for (int k = 0; k < n; k++) {
    m_DirtyLines.insert(k);
  }
}

void CHexEditor::_UpdateDirty(void) {
  QRegion Region;
  for (int k : m_DirtyLines) {
    Region += _LineRect(k);
  }
  if (!Region.isEmpty()) {
    m_pTextEditor->viewport()->update(Region);
  }
}

void CHexEditor::Redraw(void) {
  m_DirtyLines.clear();
  m_pTextEditor->viewport()->update();
}

/*********************************************************************
 * Painting
 */
static int32_t _ToBar(uint64_t Addr) {
  int64_t v = (int64_t)Addr - 0x7FFFFFFF;
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int32_t)v);
}

void CHexEditor::_SetScrollBarValue(void) {
  int32_t Value = _ToBar(m_pView->Top);
  if (m_pScrollBar->GetValue() != Value) {
    m_pScrollBar->SetValue(Value);
  }
}

void CHexEditor::_PaintSelection(QPainter* pPainter, int Line, uint64_t LineAddr) {
  uint64_t Low = m_SelAnchor < m_SelEnd ? m_SelAnchor : m_SelEnd;
  uint64_t High = m_SelAnchor < m_SelEnd ? m_SelEnd : m_SelAnchor;
  HEXEDIT_LINE_LAYOUT L = _Layout();
  uint64_t LineEnd = LineAddr + L.BytesPerLine;
  if (m_SelLength == 0 || High < LineAddr || Low >= LineEnd) {
    return;
  }
  QColor Color = m_pTextEditor->palette().color(QPalette::AlternateBase).darker(105);
  int Left = HEXEDIT_COL_HEX;
  int Right = HEXEDIT_COL_HEX + HEXEDIT_GetHexWidth(&L);
  int CharLeft = HEXEDIT_GetCharStart(&L);
  int CharRight = CharLeft + (int)L.BytesPerLine;
  if (Low >= LineAddr) {
    Left += HEXEDIT_GetItemEdge(&L, (uint32_t)(Low - LineAddr));
    CharLeft += (int)(Low - LineAddr);
  }
  if (High < LineEnd) {
    Right -= HEXEDIT_GetItemEdge(&L, (uint32_t)(LineEnd - 1 - High));
    CharRight -= (int)(LineEnd - 1 - High);
  }
  pPainter->fillRect(_CellRect(Line, Left, Right), Color);
  pPainter->fillRect(_CellRect(Line, CharLeft, CharRight), Color);
}

/* Draws the characters of the line text from Column on (Length of them),
 * each in its cell; blanks leave their cells as they are. */
void CHexEditor::_DrawCells(QPainter* pPainter, const QString& Text, int Column, int Length, int x0,
                            int Baseline) const {
  int End = std::min<int>(Column + Length, std::min<int>((int)Text.size(), HEXEDIT_LINE_SIZE));
  int n = 0;
  for (int c = Column; c < End; c++) {
    char16_t u = Text[c].unicode();
    if (u == u' ') {
      continue;
    }
    quint32 Glyph = u <= 0xFF ? m_aGlyph[u] : 0;
    if (Glyph == 0) {  /* not in the table: the whole piece as text, as the font system lays it out */
      pPainter->drawText(QPoint(x0 + Column * m_CharWidth, Baseline), Text.mid(Column, Length));
      return;
    }
    _aRunGlyph[n] = Glyph;
    _aRunPos[n] = QPointF(x0 + c * m_CharWidth, Baseline);
    n++;
  }
  if (n > 0) {
    QGlyphRun Run;
    Run.setRawFont(m_GlyphFont);
    Run.setRawData(_aRunGlyph, _aRunPos, n);
    pPainter->drawGlyphRun(QPointF(0, 0), Run);
  }
}

void CHexEditor::_PaintLine(QPainter* pPainter, int Line, uint64_t First, uint64_t End) {
  const QPalette& Palette = m_pTextEditor->palette();
  QColor Base = Palette.color(QPalette::Base);
  pPainter->fillRect(_LineRect(Line), Base);
  uint32_t N = GetBytesPerLine();
  uint64_t Top = m_pView->Top;
  uint64_t Addr = Top + (uint64_t)Line * N;
  if (Top < First || Addr >= End) {
    return;
  }
  int Len = _FormatLine(Addr, _acLine, sizeof(_acLine), _aRun, &_NumRuns);
  if (Len > 0 && _acLine[Len - 1] == '\n') {
    Len--;
  }
  QString Text = QString::fromLatin1(_acLine, Len);
  _PaintSelection(pPainter, Line, Addr);
  /* Cells drawn again in another colour are left out of the first pass,
   * so that no glyph is drawn twice. */
  HEXEDIT_LINE_LAYOUT L = _Layout();
  int CursorColumn = -1;
  int CursorChar = -1;
  if (m_CursorAddr >= Addr && m_CursorAddr < Addr + N) {
    uint32_t Offset = (uint32_t)(m_CursorAddr - Addr);
    CursorColumn = HEXEDIT_GetByteColumn(&L, Offset, m_CursorNibble != 0 ? 1 : 0);
    CursorChar = HEXEDIT_GetCharStart(&L) + (int)Offset;
  }
  QString Plain = Text;
  for (int i = 0; i < _NumRuns; i++) {
    for (int c = _aRun[i].Column; c < _aRun[i].Column + _aRun[i].Length && c < Len; c++) {
      Plain[c] = QLatin1Char(' ');
    }
  }
  for (int c : {CursorColumn, CursorChar}) {
    if (c >= 0 && c < Len) {
      Plain[c] = QLatin1Char(' ');
    }
  }
  int x0 = m_LeftMargin;
  int Baseline = Line * m_LineHeight + QFontMetrics(m_pTextEditor->font()).ascent();
  pPainter->setPen(Palette.color(QPalette::Text));
  _DrawCells(pPainter, Plain, 0, Len, x0, Baseline);
  for (int i = 0; i < _NumRuns; i++) {
    const HEXEDIT_COLOR_RUN& Run = _aRun[i];
    if (Run.BackColor != HEXEDIT_COLOR_BASE && QColor::fromRgba(Run.BackColor) != Base) {
      pPainter->fillRect(_CellRect(Line, Run.Column, Run.Column + Run.Length), QColor::fromRgba(Run.BackColor));
    }
    pPainter->setPen(QColor::fromRgba(Run.TextColor));
    _DrawCells(pPainter, Text, Run.Column, Run.Length, x0, Baseline);
  }
  for (int c : {CursorColumn, CursorChar}) {
    if (c >= 0 && c < Len && c < HEXEDIT_LINE_SIZE) {
      pPainter->fillRect(_CellRect(Line, c, c + 1), Palette.color(QPalette::Highlight));
      pPainter->setPen(Palette.color(QPalette::HighlightedText));
      _DrawCells(pPainter, Text, c, 1, x0, Baseline);
    }
  }
}

bool CHexEditor::OnPaint(QPaintEvent* pEvent) {
  QWidget* pViewport = m_pTextEditor->viewport();
  QPainter Painter(pViewport);
  Painter.setFont(m_pTextEditor->font());
  m_NumLinesPainted = 0;
  if (GetPageSize() == 0 || m_pView->NumBytesLoaded == 0) {
    Painter.fillRect(pViewport->rect(), m_pTextEditor->palette().color(QPalette::Base));
  } else {
    int NumVisible = GetVisibleLines();
    uint64_t First = GetFirstLine();
    uint64_t End = GetEnd();
    for (int k = 0; k < NumVisible; k++) {
      if (pEvent->region().intersects(_LineRect(k))) {
        _PaintLine(&Painter, k, First, End);
        m_NumLinesPainted++;
      }
    }
  }
  m_DirtyLines.clear();
  int32_t Min = _ToBar(GetFirstLine());
  int32_t Max = _ToBar(GetMaxTop());
  if (m_pScrollBar->GetMinimum() != Min || m_pScrollBar->GetMaximum() != Max) {
    m_pScrollBar->SetRange(Min, Max);
  }
  _SetScrollBarValue();
  return true;
}
