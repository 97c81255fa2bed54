/*
 * MEMV_Window: the main window's state that worker code changes, and the
 * requests through which it does. Each request takes the GUI mutex,
 * changes the state and has the window emit its queued signal while the
 * mutex is held; the slots run on the GUI thread.
 *
 * Once the window closes (MEMV_SetClosing) every request does nothing and
 * error and warning texts are dropped: a job that outlives the window's
 * wait never reports into a window that is going away.
 */
#include <string.h>

#include <atomic>

#include "MEMV.h"
#include "UTIL.h"

namespace {

std::atomic<MEMV_WINDOW*> _pMainWindow{nullptr};

/* Takes the GUI mutex of an open window; false (nothing taken) for none or a closing one. */
bool _Enter(MEMV_WINDOW* p) {
  if (p == nullptr) {
    return false;
  }
  SYS_MUTEX_Lock(p->pGUIMutex, SYS_INFINITE);
  if (p->Closing) {
    SYS_MUTEX_Unlock(p->pGUIMutex);
    return false;
  }
  return true;
}

void _Leave(MEMV_WINDOW* p, int Signal) {
  if (Signal >= 0 && p->pfSignal != nullptr) {
    p->pfSignal(p, Signal);
  }
  SYS_MUTEX_Unlock(p->pGUIMutex);
}

/* Appends a text (255 characters kept); a full queue drops it. */
void _Push(MEMV_MSG_QUEUE* q, const char* sText) {
  if (q->Count >= MEMV_MSG_QUEUE_SIZE) {
    return;
  }
  UTIL_CopyString(q->aacText[(q->First + q->Count) % MEMV_MSG_QUEUE_SIZE], sText != nullptr ? sText : "",
                  MEMV_MSG_SIZE);
  q->Count++;
}

void _InitStaticJob(MEMV_JOB* pJob, uint32_t Id, MEMV_WINDOW* pOwner) {
  memset(pJob, 0, sizeof(*pJob));
  pJob->Head.Id = Id;
  pJob->Head.pOwner = pOwner;
}

}  // namespace

int MEMV_InitWindow(MEMV_WINDOW* p, MEMV_SIGNAL_FUNC* pfSignal, void* pContext) {
  memset(p, 0, sizeof(*p));
  p->pGUIMutex = SYS_MUTEX_Create(nullptr);
  if (p->pGUIMutex == nullptr) {
    return -1;
  }
  UTIL_CopyString(p->aacInfo[MEMV_INFO_STATUS], "Ready", MEMV_INFO_SIZE);
  UTIL_CopyString(p->aacInfo[MEMV_INFO_CONNECTION], "Not connected", MEMV_INFO_SIZE);
  p->pfSignal = pfSignal;
  p->pContext = pContext;
  _InitStaticJob(&p->ConnectJob, MEMV_JOB_CONNECT, p);
  _InitStaticJob(&p->DisconnectJob, MEMV_JOB_DISCONNECT, p);
  _InitStaticJob(&p->StatusJob, MEMV_JOB_STATUS, p);
  return 0;
}

void MEMV_ExitWindow(MEMV_WINDOW* p) {
  if (p != nullptr) {
    SYS_MUTEX_Delete(&p->pGUIMutex);
  }
}

void MEMV_SetMainWindow(MEMV_WINDOW* p) { _pMainWindow.store(p); }
MEMV_WINDOW* MEMV_GetMainWindow(void) { return _pMainWindow.load(); }

void MEMV_SetClosing(MEMV_WINDOW* p) {
  if (p == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(p->pGUIMutex, SYS_INFINITE);
  p->Closing = 1;
  p->Errors.Count = 0;
  p->Warnings.Count = 0;
  SYS_MUTEX_Unlock(p->pGUIMutex);
}

void MEMV_SetInfoText(MEMV_WINDOW* p, const char* sText, int Index) {
  if (!_Enter(p)) {
    return;
  }
  if (Index >= 0 && Index < MEMV_NUM_INFO) {
    UTIL_CopyString(p->aacInfo[Index], sText != nullptr ? sText : "", MEMV_INFO_SIZE);
  }
  _Leave(p, MEMV_SIGNAL_UPDATE_GUI);
}

void MEMV_RequestGUIUpdate(MEMV_WINDOW* p) {
  if (_Enter(p)) {
    _Leave(p, MEMV_SIGNAL_UPDATE_GUI);
  }
}

void MEMV_RequestMemWindowOpen(MEMV_WINDOW* p) {
  if (_Enter(p)) {
    p->MemWindowRequested = 1;
    _Leave(p, MEMV_SIGNAL_UPDATE_GUI);
  }
}

void MEMV_RequestMemWindowClose(MEMV_WINDOW* p) {
  if (_Enter(p)) {
    p->MemWindowRequested = 0;
    _Leave(p, MEMV_SIGNAL_UPDATE_GUI);
  }
}

int MEMV_IsMemWindowRequested(MEMV_WINDOW* p) {
  if (!_Enter(p)) {
    return 0;
  }
  int r = p->MemWindowRequested;
  _Leave(p, MEMV_SIGNAL_UPDATE_GUI);
  return r;
}

void MEMV_RequestMemWindowRefresh(MEMV_WINDOW* p) {
  if (_Enter(p)) {
    _Leave(p, MEMV_SIGNAL_UPDATE_MEM_WINDOW);
  }
}

void MEMV_ShowErrorRequest(MEMV_WINDOW* p, const char* sText) {
  if (_Enter(p)) {
    _Push(&p->Errors, sText);
    _Leave(p, MEMV_SIGNAL_SHOW_ERROR);
  }
}

void MEMV_ShowWarningRequest(MEMV_WINDOW* p, const char* sText) {
  if (_Enter(p)) {
    _Push(&p->Warnings, sText);
    _Leave(p, MEMV_SIGNAL_SHOW_WARNING);
  }
}

int MEMV_TakeMessage(MEMV_WINDOW* p, int Kind, char* sBuffer, uint32_t BufferSize) {
  if (p == nullptr || sBuffer == nullptr || BufferSize == 0) {
    return 0;
  }
  sBuffer[0] = 0;
  SYS_MUTEX_Lock(p->pGUIMutex, SYS_INFINITE);
  MEMV_MSG_QUEUE* q = Kind == MEMV_SIGNAL_SHOW_ERROR ? &p->Errors : &p->Warnings;
  int r = 0;
  if (q->Count > 0) {
    UTIL_CopyString(sBuffer, q->aacText[q->First], BufferSize);
    q->First = (q->First + 1) % MEMV_MSG_QUEUE_SIZE;
    q->Count--;
    r = 1;
  }
  SYS_MUTEX_Unlock(p->pGUIMutex);
  return r;
}

void MEMV_ReportError(const char* sText) {
  MEMV_ShowErrorRequest(MEMV_GetMainWindow(), sText);
}
