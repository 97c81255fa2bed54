/*
 * CustTextView: the calls of other threads. None of them touches a widget:
 * each stores its lines (or changes the line callback) under the area's
 * lock with AutoUpdate off, so the area only records UpdatePending, and
 * asks for one queued _OnUpdateGUI; while that request is on its way,
 * further calls add no second one. One lock for the whole call (each lock
 * operation costs a system call for the thread id, and a flood of lines
 * makes many calls). The C functions of CUSTTEXTVIEW.h sit on top.
 */
#include <string.h>

#include "CUSTTEXTVIEW.h"
#include "CustTextView.h"

template <typename OP>
int CustTextView::_Async(CustTextView* pView, OP Op) {
  CustTextArea* pArea = pView->m_pArea;
  pArea->_Lock();
  uint8_t AutoUpdate = pArea->m_AutoUpdate;
  pArea->m_AutoUpdate = 0;  /* the area only records UpdatePending */
  int Result = Op();
  pArea->m_AutoUpdate = AutoUpdate;  /* the owner's choice stays */
  pView->_RequestUpdateLocked();
  return Result;
}

/* Called with the area's lock held, which it releases: asks for one queued
 * update unless one is on its way. */
void CustTextView::_RequestUpdateLocked(void) {
  int Request = m_UpdateRequested == 0;
  m_UpdateRequested = 1;
  m_pArea->_Unlock();
  if (Request) {
    emit SignalRequestGUIUpdate();
  }
}

int CustTextView::AddTextAsync(CustTextView* pView, const char* sText) {
  return sText == nullptr ? 0 : AddTextAsyncLen(pView, sText, (uint32_t)strlen(sText));
}

int CustTextView::AddTextAsyncLen(CustTextView* pView, const char* sText, uint32_t NumBytes) {
  if (pView == nullptr || sText == nullptr) {
    return 0;
  }
  const char* pZero = (const char*)memchr(sText, 0, NumBytes);
  uint32_t n = pZero != nullptr ? (uint32_t)(pZero - sText) : NumBytes;
  return _Async(pView, [&] {
    pView->_ResetFind();
    return pView->m_pArea->AddText(sText, n);
  });
}

void CustTextView::ClearAsync(CustTextView* pView) {
  if (pView == nullptr) {
    return;
  }
  _Async(pView, [&] {
    CustTextArea* pArea = pView->m_pArea;
    pView->_ResetFind();
    pArea->_PassIncompleteLine();
    pArea->_ResetStore();
    pArea->m_UpdatePending = 1;
    return 0;
  });
}

int CustTextView::AddEchoAsync(CustTextView* pView, const char* sText, int Complete) {
  if (pView == nullptr || sText == nullptr) {
    return 0;
  }
  return _Async(pView, [&] { return pView->AddEcho(sText, Complete); });
}

int CustTextView::SetLineCallbackAsync(CustTextView* pView, CUSTTEXTVIEW_LINE_FUNC* pfLine) {
  if (pView == nullptr || pfLine == nullptr) {
    return -1;
  }
  return _Async(pView, [&] {
    pView->SetLineCallback(pfLine);
    return 0;
  });
}

int CustTextView::ClearLineCallbackAsync(CustTextView* pView) {
  if (pView == nullptr) {
    return -1;
  }
  return _Async(pView, [&] {
    pView->ClearLineCallback();
    return 0;
  });
}

/*********************************************************************
 * CUSTTEXTVIEW.h
 */
int CUSTTEXTVIEW_AddTextAsync(CustTextView* pView, const char* sText) {
  return sText == nullptr ? 0 : CUSTTEXTVIEW_AddTextAsyncLen(pView, sText, (uint32_t)strlen(sText));
}

/* The whole count: a zero byte in target text does not cut the rest. */
int CUSTTEXTVIEW_AddTextAsyncLen(CustTextView* pView, const char* sText, uint32_t NumBytes) {
  if (pView == nullptr || sText == nullptr) {
    return 0;
  }
  return CustTextView::_Async(pView, [&] { return pView->AddTextLen(sText, NumBytes); });
}

int CUSTTEXTVIEW_AddEchoAsync(CustTextView* pView, const char* sText, int Complete) {
  return CustTextView::AddEchoAsync(pView, sText, Complete);
}

int CUSTTEXTVIEW_SetLineCallbackAsync(CustTextView* pView, CUSTTEXTVIEW_LINE_FUNC* pfLine) {
  return CustTextView::SetLineCallbackAsync(pView, pfLine);
}

int CUSTTEXTVIEW_ClearLineCallbackAsync(CustTextView* pView) {
  return CustTextView::ClearLineCallbackAsync(pView);
}
