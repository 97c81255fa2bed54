/*
 * CustTextArea: construction and destruction, the colours of the schemes,
 * the font and its metrics, the minimum size, the flags and the report
 * hooks. The slot array, every slot record and the lock are allocated up
 * front; when one of them cannot be had the area stays inert (IsUsable 0)
 * and frees what it got.
 */
#include "CustTextArea.h"

#include <stdarg.h>
#include <string.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

#include "CustTextView.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

/* The 16 colours of the text modes. */
static const QRgb _aPalette[16] = {
  qRgb(0, 0, 0),     qRgb(136, 0, 0),   qRgb(0, 136, 0),   qRgb(136, 136, 0),
  qRgb(0, 0, 136),   qRgb(136, 0, 136), qRgb(0, 136, 136), qRgb(204, 204, 204),
  qRgb(136, 136, 136), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
  qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

/* Palette indexes per scheme: text, background, channel 1, other channels. */
static const uint32_t _aScheme[3][4] = {
  {0, 15, 1, 8},
  {15, 0, 9, 7},
  {0, 15, 1, 8},
};

/* Selection colours per scheme: focused background, text; unfocused background, text. */
static const QRgb _aSelection[3][4] = {
  {qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(255, 255, 255)},
  {qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)},
  {0, 0, qRgb(128, 128, 128), qRgb(255, 255, 255)},  /* focused: the application palette */
};

// The mask keeps the lookup inside the 16 entries for an index of any size: 17 & 15 gives entry 1.
QColor CustTextArea::PaletteColour(unsigned Index) {
  return QColor(_aPalette[Index & 15u]);
}

// Each early return leaves m_Usable at 0, which the methods that need slots or fonts test first.
// The object still exists after a failure, so its owner can call it and delete it as usual.
CustTextArea::CustTextArea(CustTextView* pView, const CUSTTEXTVIEW_CONFIG* pConfig)
    : QWidget(pView),
      m_pView(pView),
      m_ppaLines(nullptr),
      m_NumLinesAlloc(0),
      m_FirstLine(0),
      m_NextLine(0),
      m_Wrapped(0),
      m_LineComplete(1),
      m_LineFromThisCall(0),
      m_StoreSlot(0),
      m_MaxLineLen(0),
      m_CurAttr(),
      m_Channel(0),
      m_SwitchPending(0),
      m_LineAttr(0),
      m_AutoUpdate(1),
      m_UpdatePending(0),
      m_AutoScroll(1),
      m_Local8Bit(0),
      m_pfLine(nullptr),
      m_pfReportError(nullptr),
      m_pfReportWarning(nullptr),
      m_acName(),
      m_Mode(pConfig->Mode),
      m_Scheme(pConfig->ColourScheme),
      m_aSchemeIndex(),
      m_pMutex(nullptr),
      m_Usable(0),
      m_pPainter(nullptr),
      m_LineHeight(1),
      m_CharWidth(1),
      m_Descent(0),
      m_aSel(),
      m_Selecting(0),
      m_FindHighlight(0),
      m_FindPos(),
      m_FindLen(0) {
  if (pConfig->sName != nullptr) {
    UTIL_CopyString(m_acName, pConfig->sName, sizeof(m_acName));
  }
  setCursor(Qt::IBeamCursor);
  // The scheme indexes the tables unchecked, so the configuration must hold 0, 1 or 2. This copy
  // has to come before _ResetAttr, which takes the start colours from it.
  memcpy(m_aSchemeIndex, _aScheme[m_Scheme], sizeof(m_aSchemeIndex));
  const QPalette& AppPalette = QApplication::palette();
  for (int Focused = 0; Focused < 2; Focused++) {
    // A table row holds the focused pair first and the unfocused pair from entry 2, while
    // m_aSelColour is indexed by focus, so Focused = 0 reads entries 2 and 3.
    const QRgb* pColours = &_aSelection[m_Scheme][Focused ? 0 : 2];
    m_aSelColour[Focused][0] = QColor(pColours[0]);
    m_aSelColour[Focused][1] = QColor(pColours[1]);
  }
  // Only the focused pair is replaced; the unfocused grey and white of the table row stay.
  if (m_Scheme == CUSTTEXTVIEW_SCHEME_TRANSPARENT) {
    m_aSelColour[1][0] = AppPalette.color(QPalette::Highlight);
    m_aSelColour[1][1] = AppPalette.color(QPalette::HighlightedText);
  }
  _ResetAttr();
  uint32_t NumSlots = pConfig->NumLines;
  m_ppaLines = (LINE_CONTEXT**)SYS_MEM_Alloc(NumSlots * (uint32_t)sizeof(LINE_CONTEXT*), "CustTextArea: slot array");
  if (m_ppaLines == nullptr) {
    _Report(0, "Insufficient memory");
    return;
  }
  // The null pointers let _FreeSlots tell slots that were allocated from those never reached,
  // should the loop below stop halfway.
  memset(m_ppaLines, 0, NumSlots * sizeof(LINE_CONTEXT*));
  m_NumLinesAlloc = NumSlots;
  for (uint32_t i = 0; i < NumSlots; i++) {
    m_ppaLines[i] = (LINE_CONTEXT*)SYS_MEM_Alloc(sizeof(LINE_CONTEXT), "CustTextArea: line slot");
    if (m_ppaLines[i] == nullptr) {
      _Report(0, "Insufficient memory");
      _FreeSlots();
      return;
    }
    // A zeroed slot has no text buffer and no runs; IsAllocated = 0 makes the cell functions treat
    // it as an empty line.
    memset(m_ppaLines[i], 0, sizeof(LINE_CONTEXT));
  }
  setFocusPolicy(Qt::NoFocus);
  m_pMutex = SYS_MUTEX_Create(nullptr);
  if (m_pMutex == nullptr) {
    _Report(0, "Insufficient memory");
    return;
  }
  QFont Font = font();
  QTUTIL_SetMonospaceFont(&Font);
  pView->setFont(Font);
  setFont(Font);
  m_pPainter = new QPainter();
  // Must be set before SetFontSize, which does nothing while the area is not usable and would
  // leave the metrics at their start value of 1.
  m_Usable = 1;
  SetFontSize(QTUTIL_GetDefaultFontSize());
}

// The lock goes last, because the slots and the painter are released while it is held.
CustTextArea::~CustTextArea() {
  _Lock();
  _FreeSlots();
  delete m_pPainter;
  m_pPainter = nullptr;
  _Unlock();
  SYS_MUTEX_Delete(&m_pMutex);
}

// Serves both the failed constructor and the destructor. Clearing the pointer and the count at the
// end makes a second call return at once.
void CustTextArea::_FreeSlots(void) {
  if (m_ppaLines == nullptr) {
    return;
  }
  for (uint32_t i = 0; i < m_NumLinesAlloc; i++) {
    LINE_CONTEXT* pLine = m_ppaLines[i];
    if (pLine != nullptr) {
      SYS_MEM_Free(pLine->pBuf);
      SYS_MEM_Free(pLine->paAttr);
      SYS_MEM_Free(pLine);
    }
  }
  SYS_MEM_Free(m_ppaLines);
  m_ppaLines = nullptr;
  m_NumLinesAlloc = 0;
}

// Calls nest within one thread: SetFontSize holds the lock while UpdateMinimumSize takes it again.
// Every _Lock therefore needs its own _Unlock.
void CustTextArea::_Lock(void) {
  SYS_MUTEX_Lock(m_pMutex, SYS_INFINITE);
}

void CustTextArea::_Unlock(void) {
  SYS_MUTEX_Unlock(m_pMutex);
}

// The hook runs synchronously in the calling thread, and under the lock if the caller holds it.
// The text lives in a stack buffer, so a hook that wants to keep it must copy it.
void CustTextArea::_Report(int Warning, const char* sFormat, ...) {
  CUSTTEXTVIEW_REPORT_FUNC* pfHook = Warning ? m_pfReportWarning : m_pfReportError;
  if (pfHook == nullptr) {
    return;
  }
  char ac[512];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, (int32_t)sizeof(ac), sFormat, Args);
  va_end(Args);
  pfHook(m_acName, ac);
}

void CustTextArea::SetReportCallbacks(CUSTTEXTVIEW_REPORT_FUNC* pfError, CUSTTEXTVIEW_REPORT_FUNC* pfWarning) {
  _Lock();
  m_pfReportError = pfError;
  m_pfReportWarning = pfWarning;
  _Unlock();
}

void CustTextArea::_ResetAttr(void) {
  m_CurAttr.Pos = 0;
  m_CurAttr.FgIndex = m_aSchemeIndex[0];
  m_CurAttr.BgIndex = m_aSchemeIndex[1];
  m_CurAttr.FgBright = 0;
  m_CurAttr.BgBright = 0;
}

/* Index plus brightness past the palette keeps the entry of the index. */
QColor CustTextArea::_RunColour(uint32_t Index, uint8_t Bright) const {
  // Index 1 with Bright 8 gives entry 9, the bright red; index 9 with Bright 8 would be 17, so
  // entry 9 is used again.
  uint32_t i = Index + Bright;
  return PaletteColour(i <= 15u ? i : Index);
}

// Reads the widget's current font, so setFont has to come first. One advance serves for every cell
// because the font is monospaced; the lower bound of 1 keeps the cell size positive if the font
// reports nothing useful.
void CustTextArea::_MeasureFont(void) {
  QFontMetricsF Metrics(font(), this);
  m_LineHeight = Metrics.lineSpacing();
  m_CharWidth = Metrics.horizontalAdvance(QLatin1Char('x'));
  m_Descent = Metrics.descent();
  if (m_LineHeight <= 0) {
    m_LineHeight = 1;
  }
  if (m_CharWidth <= 0) {
    m_CharWidth = 1;
  }
}

// Sizes outside 1 to 64 leave everything as it was. View and area get the same font, and the
// minimum size is computed only after the new metrics are known.
void CustTextArea::SetFontSize(unsigned PointSize) {
  if (!IsUsable() || PointSize > 64 || PointSize == 0) {
    return;
  }
  _Lock();
  QFont Font = font();
  Font.setPointSize((int)PointSize);
  m_pView->setFont(Font);
  setFont(Font);
  _MeasureFont();  /* the painter takes the font when painting begins */
  UpdateMinimumSize();
  _Unlock();
  update();
}

void CustTextArea::UpdateMinimumSize(void) {
  if (!IsUsable()) {
    return;
  }
  _Lock();
  // With 80 characters of 8 pixels the width is 650, the 10 being a margin. The longest length is
  // not lowered when that line is overwritten, so the width stays until a clear.
  int Width = (int)(m_MaxLineLen * m_CharWidth + 10);
  int Height = (int)(_NumLines() * m_LineHeight + 10);
  _Unlock();
  setMinimumSize(Width, Height);
}

void CustTextArea::ScrollToLastLine(void) {
  QScrollBar* pBar = m_pView->verticalScrollBar();
  pBar->setValue(pBar->maximum());
}

int CustTextArea::SetAutoUpdate(int OnOff) {
  _Lock();
  int Old = m_AutoUpdate;
  m_AutoUpdate = OnOff ? 1 : 0;
  _Unlock();
  return Old;
}

int CustTextArea::SetAutoScroll(int OnOff) {
  _Lock();
  int Old = m_AutoScroll;
  m_AutoScroll = OnOff ? 1 : 0;
  _Unlock();
  // Scrolls even if the flag was already on, so switching it on again also brings the view back to
  // the end.
  if (OnOff) {
    ScrollToLastLine();
  }
  return Old;
}

int CustTextArea::SetLocal8Bit(int OnOff) {
  _Lock();
  int Old = m_Local8Bit;
  m_Local8Bit = OnOff ? 1 : 0;
  _Unlock();
  // The stored bytes do not change, but they may now divide into other characters and cells, so
  // the visible text has to be drawn again.
  update();
  return Old;
}

// The size is updated before scrolling because the bar's maximum depends on the area's height; the
// other way round the view could stop short of the new lines.
void CustTextArea::ShowAddedText(void) {
  if (!IsUsable()) {
    return;
  }
  UpdateMinimumSize();
  _Lock();
  int AutoScroll = m_AutoScroll;
  _Unlock();
  if (AutoScroll) {
    ScrollToLastLine();
  }
  _Lock();
  // However many additions set the flag beforehand, one signal is sent. Directly connected slots
  // run with the lock held and may call the area again from this thread.
  if (m_UpdatePending) {
    emit SignalTextUpdated();
    m_UpdatePending = 0;
  }
  _Unlock();
  update();
}

int CustTextArea::GetAutoUpdate(void) {
  _Lock();
  int On = m_AutoUpdate;
  _Unlock();
  return On;
}

// Returns copies, which stay valid after the lock is released. For a line that does not exist the
// result is false and both outputs keep their contents; either pointer may be null.
bool CustTextArea::GetLineForTest(uint32_t Line, std::string* pText, std::vector<LINE_ATTR>* pRuns) {
  if (!IsUsable()) {
    return false;
  }
  _Lock();
  bool Exists = Line < _NumLines();
  if (Exists) {
    const LINE_CONTEXT* p = _Line(Line);
    if (pText != nullptr) {
      pText->assign(p->pBuf != nullptr ? p->pBuf : "", p->NumBytes);
    }
    if (pRuns != nullptr) {
      // Without a run array, as in plain mode, both ends of the range are null and the result is
      // an empty vector.
      pRuns->assign(p->paAttr, p->paAttr + (p->paAttr != nullptr ? p->NumAttr : 0));
    }
  }
  _Unlock();
  return Exists;
}

uint32_t CustTextArea::GetLineCount(void) {
  if (!IsUsable()) {
    return 0;
  }
  _Lock();
  uint32_t n = _NumLines();
  _Unlock();
  return n;
}

// Counts allocated slots, not stored lines, so it can exceed GetLineCount; it is 0 once a failed
// construction has freed them.
uint32_t CustTextArea::GetSlotCount(void) {
  _Lock();
  uint32_t n = m_NumLinesAlloc;
  _Unlock();
  return n;
}

uint32_t CustTextArea::GetMaxLineLen(void) {
  _Lock();
  uint32_t n = m_MaxLineLen;
  _Unlock();
  return n;
}
