/*
 * CustTextView: construction, the text interface of the GUI thread and
 * the display work that the asynchronous calls (CustTextView_Async.cpp)
 * hand to it.
 */
#include "CustTextView.h"

#include <string.h>

#include <QFrame>
#include <QScrollBar>

#include "QTUTIL.h"

// Wraps one CustTextArea in a scroll area and forwards the text interface to it. A call that
// changes the text takes the area's lock, resets the find state guarded by that lock and lets the
// area store the text. Asynchronous calls store text the same way but raise
// SignalRequestGUIUpdate, and the queued _OnUpdateGUI then shows it on the GUI thread. Resize and
// show events put a visible find bar back into its corner.
const CUSTTEXTVIEW_CONFIG CUSTTEXTVIEW_DefaultConfig = {nullptr, CUSTTEXTVIEW_MODE_ANSI,
                                                        CUSTTEXTVIEW_SCHEME_TRANSPARENT, 100, 0};

/* The configuration the area is built with: values out of range take the
 * default's, the slot count stays within 1..10000. */
static CUSTTEXTVIEW_CONFIG _SaneConfig(const CUSTTEXTVIEW_CONFIG* pConfig) {
  CUSTTEXTVIEW_CONFIG Config = pConfig != nullptr ? *pConfig : CUSTTEXTVIEW_DefaultConfig;
  if (Config.Mode < CUSTTEXTVIEW_MODE_PLAIN || Config.Mode > CUSTTEXTVIEW_MODE_TERMINAL) {
    Config.Mode = CUSTTEXTVIEW_DefaultConfig.Mode;
  }
  if (Config.ColourScheme < CUSTTEXTVIEW_SCHEME_WHITE || Config.ColourScheme > CUSTTEXTVIEW_SCHEME_TRANSPARENT) {
    Config.ColourScheme = CUSTTEXTVIEW_DefaultConfig.ColourScheme;
  }
  // A count of 0 becomes 1, not the default's 100; 20000 becomes 10000.
  if (Config.NumLines == 0) {
    Config.NumLines = 1;
  } else if (Config.NumLines > CUSTTEXTVIEW_MAX_LINES) {
    Config.NumLines = CUSTTEXTVIEW_MAX_LINES;
  }
  return Config;
}

CustTextView::CustTextView(QWidget* pParent) : CustTextView(pParent, &CUSTTEXTVIEW_DefaultConfig) {
}

CustTextView::CustTextView(QWidget* pParent, const CUSTTEXTVIEW_CONFIG* pConfig)
    : QScrollArea(pParent),
      m_pArea(nullptr),
      m_FindPos(),
      m_Found(0),
      m_UpdateRequested(0),
      m_NumUpdateRuns(0),
      m_pFindBar(nullptr),
      m_pFindEdit(nullptr),
      m_pMenu(nullptr),
      m_pActCopy(nullptr),
      m_apShortcut() {
  CUSTTEXTVIEW_CONFIG Config = _SaneConfig(pConfig);
  m_pArea = new CustTextArea(this, &Config);
  setWidget(m_pArea);
  setWidgetResizable(true);
  QTUTIL_Connect(m_pArea, SIGNAL(SignalTextUpdated()), this, SLOT(_OnTextUpdated()));
  // The transparent scheme needs a transparent window brush here too, or the parent's background
  // would not show.
  QColor Background = Config.ColourScheme == CUSTTEXTVIEW_SCHEME_TRANSPARENT ? QColor(Qt::transparent)
                                                                             : m_pArea->BackgroundColour();
  QPalette Palette = palette();
  Palette.setBrush(QPalette::All, QPalette::Window, Background);
  setPalette(Palette);
  setAutoFillBackground(true);
  // Queued, so the slot runs later from the GUI thread's event loop even when a worker thread
  // emits the signal.
  QTUTIL_Connect(this, SIGNAL(SignalRequestGUIUpdate()), this, SLOT(_OnUpdateGUI()), Qt::QueuedConnection);
  setFocusPolicy(Qt::StrongFocus);
  _BuildCommands(Config.ShowClearAll);
  _BuildFindBar();
  setContextMenuPolicy(Qt::CustomContextMenu);
  QTUTIL_Connect(this, SIGNAL(customContextMenuRequested(const QPoint&)), this,
                 SLOT(_OnContextMenuRequest(const QPoint&)));
}

CustTextView::~CustTextView() {
}

void CustTextView::_ResetFind(void) {
  m_FindPos.Line = 0;
  m_FindPos.Col = 0;
  m_Found = 0;
}

int CustTextView::AddText(const char* sText) {
  if (sText == nullptr) {
    return 0;
  }
  m_pArea->_Lock();
  _ResetFind();
  int Result = m_pArea->AddText(sText, (uint32_t)strlen(sText));
  m_pArea->_Unlock();
  return Result;
}

// CUSTTEXTVIEW_AddTextAsyncLen calls this with the lock already held, so _Lock has to nest within
// one thread; AddEcho relies on the same. Success returns the full count: 5 for five bytes, even
// if one of them is zero.
int CustTextView::AddTextLen(const char* sText, uint32_t NumBytes) {
  if (sText == nullptr) {
    return 0;
  }
  m_pArea->_Lock();
  _ResetFind();
  int Result = m_pArea->AddText(sText, NumBytes);
  m_pArea->_Unlock();
  return Result < 0 ? Result : (int)NumBytes;
}

int CustTextView::AddMessage(const char* sText) {
  m_pArea->_Lock();
  int Result = m_pArea->AddMessage(sText);
  _ResetFind();
  m_pArea->_Unlock();
  return Result;
}

int CustTextView::AddEcho(const char* sText, int Complete) {
  m_pArea->_Lock();
  int Result = m_pArea->AddTextEx(sText, Complete);
  _ResetFind();
  m_pArea->_Unlock();
  return Result;
}

// One lock spans clearing and adding, so another thread's text cannot land in between. A null text
// leaves the view empty and returns 0.
int CustTextView::SetText(const char* sText) {
  m_pArea->_Lock();
  _ResetFind();
  m_pArea->Clear();
  int Result = sText != nullptr ? m_pArea->AddText(sText, (uint32_t)strlen(sText)) : 0;
  m_pArea->_Unlock();
  return Result;
}

void CustTextView::Clear(void) {
  m_pArea->_Lock();
  _ResetFind();
  m_pArea->Clear();
  m_pArea->_Unlock();
}

int CustTextView::SetAutoUpdate(int OnOff) {
  return m_pArea->SetAutoUpdate(OnOff);
}

int CustTextView::SetAutoScroll(int OnOff) {
  return m_pArea->SetAutoScroll(OnOff);
}

int CustTextView::SetLocal8Bit(int OnOff) {
  return m_pArea->SetLocal8Bit(OnOff);
}

void CustTextView::SetLineCallback(CUSTTEXTVIEW_LINE_FUNC* pfLine) {
  m_pArea->SetLineCallback(pfLine);
}

void CustTextView::ClearLineCallback(void) {
  m_pArea->ClearLineCallback();
}

void CustTextView::SetReportCallbacks(CUSTTEXTVIEW_REPORT_FUNC* pfError, CUSTTEXTVIEW_REPORT_FUNC* pfWarning) {
  m_pArea->SetReportCallbacks(pfError, pfWarning);
}

void CustTextView::SetFontSizeOf(unsigned PointSize) {
  m_pArea->SetFontSize(PointSize);
}

// The flag is cleared before the display work, so a line stored while ShowAddedText runs queues
// another update. Cleared afterwards, it could still be 1 for such a line, which would then ask
// for no update.
void CustTextView::_OnUpdateGUI(void) {
  m_pArea->_Lock();
  m_UpdateRequested = 0;  /* text added from now on asks again */
  m_pArea->_Unlock();
  m_NumUpdateRuns++;
  m_pArea->ShowAddedText();
}

void CustTextView::_OnTextUpdated(void) {
  emit SignalTextUpdated();
}

void CustTextView::_OnScrollToTop(void) {
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void CustTextView::_OnScrollToBottom(void) {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CustTextView::focusInEvent(QFocusEvent* pEvent) {
  QScrollArea::focusInEvent(pEvent);
  m_pArea->repaint();
}

void CustTextView::focusOutEvent(QFocusEvent* pEvent) {
  QScrollArea::focusOutEvent(pEvent);
  m_pArea->repaint();
}

// The base class goes first because _PlaceFindBar measures the viewport it lays out. m_pFindBar is
// null until the constructor reaches _BuildFindBar.
void CustTextView::resizeEvent(QResizeEvent* pEvent) {
  QScrollArea::resizeEvent(pEvent);
  if (m_pFindBar != nullptr && m_pFindBar->isVisible()) {
    _PlaceFindBar();
  }
}

// A find bar in a hidden view does not count as visible, so resizeEvent passes it over and its
// place is set here.
void CustTextView::showEvent(QShowEvent* pEvent) {
  QScrollArea::showEvent(pEvent);
  if (m_pFindBar != nullptr && m_pFindBar->isVisible()) {
    _PlaceFindBar();
  }
}
