/*
 * PROGRESS: the record functions, callable from any thread. Every change
 * is made under the record's lock; afterwards one update is posted to the
 * bound dialog unless one is already pending (UpdatePending), so a worker
 * that polls PROGRESS_IsCanceled once per block does not flood the GUI
 * thread's event queue. The dialog clears the flag when it takes its copy.
 */
#include <string.h>

#include "PROGRESS.h"
#include "ProgressDialog.h"
#include "UTIL.h"

PROGRESS_INST* PROGRESS_Create(const char* sTitle, const char* sInfo, int Flags) {
  PROGRESS_INST* pInst = (PROGRESS_INST*)SYS_MEM_Alloc(sizeof(PROGRESS_INST), "ProgressDialog: Instance");
  if (pInst == nullptr) {
    return nullptr;
  }
  memset(pInst, 0, sizeof(*pInst));
  pInst->pMutex = SYS_MUTEX_Create(nullptr);
  if (pInst->pMutex == nullptr) {
    SYS_MEM_Free(pInst);
    return nullptr;
  }
  UTIL_CopyString(pInst->acTitle, sTitle ? sTitle : "", sizeof(pInst->acTitle));
  UTIL_CopyString(pInst->acInfo, sInfo ? sInfo : "", sizeof(pInst->acInfo));
  pInst->Flags = Flags;
  return pInst;
}

/* Runs the change under the lock, then posts the coalesced update. */
template <typename F>
static void _Change(PROGRESS_INST* pInst, F Change) {
  if (pInst == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(pInst->pMutex, SYS_INFINITE);
  Change(pInst);
  if (pInst->pDialog != nullptr && pInst->UpdatePending == 0) {
    pInst->UpdatePending = 1;
    emit pInst->pDialog->_SignalUpdateGUI();
  }
  SYS_MUTEX_Unlock(pInst->pMutex);
}

void PROGRESS_SetRange(PROGRESS_INST* pInst, int Min, int Max) {
  _Change(pInst, [=](PROGRESS_INST* p) {
    p->Value = p->Min = Min;
    p->Max = Max < Min ? Min : Max;
  });
}

void PROGRESS_SetValue(PROGRESS_INST* pInst, int Value) {
  _Change(pInst, [=](PROGRESS_INST* p) { p->Value = Value; });
}

void PROGRESS_Advance(PROGRESS_INST* pInst, int Step) {
  _Change(pInst, [=](PROGRESS_INST* p) { p->Value = (int)((unsigned)p->Value + (unsigned)Step); });
}

void PROGRESS_SetText(PROGRESS_INST* pInst, const char* sText) {
  _Change(pInst, [=](PROGRESS_INST* p) {
    if (sText != nullptr) {
      UTIL_CopyString(p->acText, sText, sizeof(p->acText));
    }
  });
}

void PROGRESS_SetInfo(PROGRESS_INST* pInst, const char* sText) {
  _Change(pInst, [=](PROGRESS_INST* p) {
    if (sText != nullptr) {
      UTIL_CopyString(p->acInfo, sText, sizeof(p->acInfo));
    }
  });
}

int PROGRESS_IsCanceled(PROGRESS_INST* pInst) {
  if (pInst == nullptr) {
    return -1;
  }
  int Canceled = 0;
  _Change(pInst, [&](PROGRESS_INST* p) { Canceled = p->Canceled ? 1 : 0; });
  return Canceled;
}

void PROGRESS_Close(PROGRESS_INST* pInst) {
  _Change(pInst, [](PROGRESS_INST* p) { p->CloseRequest = 1; });
}

QObject* PROGRESS_GetDialog(PROGRESS_INST* pInst) {
  if (pInst == nullptr) {
    return nullptr;
  }
  SYS_MUTEX_Lock(pInst->pMutex, SYS_INFINITE);
  QObject* pDialog = pInst->pDialog;
  SYS_MUTEX_Unlock(pInst->pMutex);
  return pDialog;
}
