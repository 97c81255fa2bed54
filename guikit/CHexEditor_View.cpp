/*
 * CHexEditor: the view window. The view holds the bytes of the lines on
 * screen from its top on; go-to reloads it, scrolling moves its contents
 * and reads only the lines that come into view, and every reload marks
 * the bytes whose value changed (change marks, aged by the refresh timer)
 * and the lines that must be painted again. Reads are limited to the part
 * of a request that lies inside the view and inside the shown memory.
 */
#include "CHexEditor.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "CustScrollBar.h"

static uint64_t _Min(uint64_t a, uint64_t b) {
  return a < b ? a : b;
}

static uint64_t _Max(uint64_t a, uint64_t b) {
  return a > b ? a : b;
}

static uint64_t _AddSat(uint64_t a, uint64_t b) {
  return a + b < a ? UINT64_MAX : a + b;
}

void CHexEditor::ClearView(void) {
  m_pView->Top = 0;
  memset(m_pView->abData, 0, m_pView->NumBytesLoaded);
  memset(m_pView->abStatus, HEXEDIT_STATUS_NOT_READ, m_pView->NumBytesLoaded);
}

void CHexEditor::ClearChangeMarks(void) {
  m_ChangeMarks.clear();
  Redraw();
}

int CHexEditor::GoToAddress(uint64_t Addr, bool MoveCursor, bool PushHistory) {
  m_PendingScroll = 0;
  uint64_t Page = GetPageSize();
  if (Page == 0) {
    m_RequestedTop = Addr;
    return 0;
  }
  CloseItemEditor();
  uint32_t N = GetBytesPerLine();
  uint64_t First = GetFirstLine();
  uint64_t NewTop = _Max(_Min(Addr, GetMaxTop()), First);
  uint64_t Target = NewTop;
  if (m_pImg != nullptr) {
    uint64_t End = GetEnd();
    uint64_t Last = _Min(MEMAREA_GetEndAddr(m_pImg), End != 0 ? End - 1 : 0);
    Target = _Max(_Min(Addr, _Max(Last, First)), First);
  }
  if (MoveCursor) {
    m_CursorAddr = Target + m_ItemSize - 1;
    m_CursorNibble = 0;
  }
  if (PushHistory && (m_History.empty() || m_History.back() != m_pView->Top)) {
    m_History.push_back(m_pView->Top);
  }
  if (PushHistory) {
    _UpdateActionState();
  }
  ClearView();
  m_pView->Top = NewTop - NewTop % N;
  ReloadPage();
  UpdateTitle();
  m_RequestedTop = m_pView->Top;
  return 0;
}

void CHexEditor::ReloadPage(void) {
  ReloadRange(m_pView->Top, GetPageSize());
}

/* Moves the view by NumBytes (negative: the top grows, towards higher
 * addresses) and the cursor with it; the bytes that come free are not
 * read yet. */
static void _ShiftView(HEXEDIT_VIEW* v, int64_t NumBytes, uint64_t* pCursor) {
  uint64_t L = v->NumBytesLoaded;
  if (NumBytes < 0) {
    uint64_t s = _Min((uint64_t)-NumBytes, L);
    memmove(v->abData, v->abData + s, L - s);
    memmove(v->abStatus, v->abStatus + s, L - s);
    memset(v->abData + L - s, 0, s);
    memset(v->abStatus + L - s, HEXEDIT_STATUS_NOT_READ, s);
    v->Top += s;
    *pCursor += s;
  } else {
    uint64_t s = _Min(_Min((uint64_t)NumBytes, L), v->Top);
    memmove(v->abData + s, v->abData, L - s);
    memmove(v->abStatus + s, v->abStatus, L - s);
    memset(v->abData, 0, s);
    memset(v->abStatus, HEXEDIT_STATUS_NOT_READ, s);
    v->Top -= s;
    *pCursor = *pCursor >= s ? *pCursor - s : 0;
  }
}

void CHexEditor::ReloadRange(uint64_t Addr, uint64_t NumBytes) {
  HEXEDIT_VIEW* v = m_pView;
  uint32_t N = GetBytesPerLine();
  int32_t n = m_PendingScroll;
  if (n != 0) {
    NumBytes = (uint64_t)N * (uint64_t)(n < 0 ? -(int64_t)n : n);
    Addr = n < 0 ? v->Top + v->NumBytesLoaded : (v->Top >= NumBytes ? v->Top - NumBytes : 0);
  }
  uint64_t Page = GetPageSize();
  if (Page == 0) {
    ClearView();
    ClearChangeMarks();
  } else if (Page != v->NumBytesLoaded && v->NumBytesLoaded <= HEXEDIT_VIEW_SIZE - 1) {
    uint64_t L = _Min(Page, HEXEDIT_VIEW_SIZE);
    if (L < v->NumBytesLoaded) {  /* bytes beyond the view are kept "not read" */
      memset(v->abData + L, 0, v->NumBytesLoaded - L);
      memset(v->abStatus + L, HEXEDIT_STATUS_NOT_READ, v->NumBytesLoaded - L);
    }
    v->NumBytesLoaded = L;
  } else if (n != 0) {
    _ShiftView(v, (int64_t)n * (int64_t)N, &m_CursorAddr);
  } else if (Addr >= v->Top + v->NumBytesLoaded || _AddSat(Addr, NumBytes) <= v->Top) {
    return;
  }
  /* The part of the request inside the view (R), and of that the part
   * inside the shown memory (O), which alone is read and merged. */
  uint64_t Top = v->Top;
  uint64_t ViewEnd = Top + v->NumBytesLoaded;
  uint64_t RangeEnd = _AddSat(Addr, NumBytes);
  uint64_t R0 = _Max(Addr, Top);
  uint64_t R1 = _Min(RangeEnd, ViewEnd);
  uint64_t O0 = _Max(R0, GetFirstLine());
  uint64_t O1 = _Min(R1, GetEnd());
  std::vector<uint8_t> abData;
  std::vector<uint8_t> abStatus;
  if (O1 > O0) {
    abData.assign(O1 - O0, 0);
    abStatus.assign(O1 - O0, HEXEDIT_STATUS_NOT_READ);
    ReadMemory(O0, O1 - O0, abData.data(), abStatus.data());
  }
  int NumVisible = GetVisibleLines();
  if (n != 0) {
    _MarkAllVisibleDirty();
  } else if (N != 0) {
    for (int k = 0; k < NumVisible; k++) {
      uint64_t L0 = _Max(Top + (uint64_t)k * N, R0);
      uint64_t L1 = _Min(Top + (uint64_t)(k + 1) * N, R1);
      for (uint64_t a = L0; a < L1; a++) {
        uint8_t Old = v->abStatus[a - Top];
        bool Dirty = Old == HEXEDIT_STATUS_UNREADABLE || Old == HEXEDIT_STATUS_NOT_READ;
        if (!Dirty && a >= O0 && a < O1) {
          Dirty = Old != abStatus[a - O0] || v->abData[a - Top] != abData[a - O0];
        }
        if (Dirty) {
          _MarkDirty(k);
          break;
        }
      }
    }
  }
  for (uint64_t a = O0; a < O1; a++) {
    uint64_t i = a - Top;
    uint8_t New = abStatus[a - O0];
    if (v->abStatus[i] == HEXEDIT_STATUS_VALID && New == HEXEDIT_STATUS_VALID && v->abData[i] != abData[a - O0]) {
      m_ChangeMarks[a] = 1;
    }
  }
  if (O1 > O0) {
    memcpy(v->abData + (O0 - Top), abData.data(), O1 - O0);
    memcpy(v->abStatus + (O0 - Top), abStatus.data(), O1 - O0);
  }
  _UpdateDirty();
  _SetScrollBarValue();
  if (n != 0) {
    m_PendingScroll = 0;
    UpdateTitle();
  }
}

void CHexEditor::ScrollLines(int NumLines) {
  uint64_t Page = GetPageSize();
  if (NumLines == 0 || Page == 0) {
    return;
  }
  CloseItemEditor();
  HEXEDIT_VIEW* v = m_pView;
  uint32_t N = GetBytesPerLine();
  uint64_t NumVisible = (uint64_t)GetVisibleLines();
  uint64_t Lines;
  if (NumLines < 0) {
    uint64_t Used = v->Top + v->NumBytesLoaded;
    uint64_t Limit = GetScrollLimit();
    uint64_t Available = Limit > Used ? (Limit - Used) / N : 0;
    Lines = _Min((uint64_t)(-(int64_t)NumLines), Available);
    m_RequestedTop = v->Top + Lines * N;
  } else {
    uint64_t First = GetFirstLine();
    uint64_t Available = v->Top > First ? (v->Top - First) / N : 0;
    Lines = _Min((uint64_t)NumLines, Available);
    m_RequestedTop = v->Top - Lines * N;
  }
  if (Lines == 0) {
    m_PendingScroll = 0;
    return;
  }
  if (Lines > NumVisible) {
    GoToAddress(m_RequestedTop, false, false);  /* a whole new page, read at once */
    return;
  }
  m_PendingScroll = NumLines < 0 ? -(int32_t)Lines : (int32_t)Lines;
  ReloadRange(NumLines < 0 ? v->Top + v->NumBytesLoaded : m_RequestedTop, Lines * N);
}

/*********************************************************************
 * Formats, access width and zones
 */
void CHexEditor::SetItemFormat(uint8_t ItemSize) {
  CloseItemEditor();
  m_ItemSize = (ItemSize == 1 || ItemSize == 2 || ItemSize == 4) ? ItemSize : 1;
  m_apAction[m_ItemSize == 4 ? HEXEDIT_ACTION_VIEW4 : (m_ItemSize == 2 ? HEXEDIT_ACTION_VIEW2 : HEXEDIT_ACTION_VIEW1)]
      ->setChecked(true);
  OnItemFormatChanged();
}

void CHexEditor::OnItemFormatChanged(void) {
  _MarkAllVisibleDirty();
  if (GetPageSize() != m_pView->NumBytesLoaded) {
    ReloadPage();
  } else {
    _UpdateDirty();
  }
}

void CHexEditor::SetAccessWidth(uint8_t AccessWidth) {
  m_AccessWidth = (AccessWidth == 1 || AccessWidth == 2 || AccessWidth == 4) ? AccessWidth : 0;
  static const int aiAction[5] = {HEXEDIT_ACTION_ACCESS_AUTO, HEXEDIT_ACTION_ACCESS1, HEXEDIT_ACTION_ACCESS2, 0,
                                  HEXEDIT_ACTION_ACCESS4};
  m_apAction[aiAction[m_AccessWidth]]->setChecked(true);
  ReloadPage();
}

void CHexEditor::SetZone(const QString& Zone) {
  QByteArray Name = Zone == QLatin1String("Default") ? QByteArray() : Zone.toLatin1();
  size_t n = std::min((size_t)Name.size(), sizeof(m_acZone) - 1);
  memcpy(m_acZone, Name.constData(), n);
  m_acZone[n] = 0;
  ClearChangeMarks();
  Redraw();
  ReloadPage();
  UpdateTitle();
}

/*********************************************************************
 * Timers, resize and show
 */
void CHexEditor::OnAutoUpdateTimerTimeout(void) {
  for (auto it = m_ChangeMarks.begin(); it != m_ChangeMarks.end();) {
    if (it.value() <= 4) {
      it.value()++;
    }
    if (it.value() >= 5) {  /* no longer coloured: the mark is dropped */
      it = m_ChangeMarks.erase(it);
      continue;
    }
    _MarkDirtyAddr(it.key());
    ++it;
  }
  ReloadPage();
}

void CHexEditor::OnSizeChanged(int, int) {
  CloseItemEditor();
  m_pAddrBox->setMinimumWidth(24 * m_pAddrBox->fontMetrics().horizontalAdvance(QLatin1Char('0')));
  m_pResizeTimer->start();
}

/* The requested top equals the top, except while a go-to waits for the
 * window to get a size: then the window goes there now. */
void CHexEditor::OnResizeTimerTimeout(void) {
  GoToAddress(m_RequestedTop, false, false);
  if (m_CursorAddr > m_RequestedTop + GetPageSize()) {
    m_CursorAddr = m_pView->Top;
  }
}

void CHexEditor::OnShow(void) {
  Refresh();
}
