/*
 * The progress record functions of guikit/PROGRESS.h for programs without
 * the Qt kit. Each change is made under the record's own lock; afterwards
 * (outside that lock) the installed GUI_HEADLESS records it and applies its
 * cancel switch. Records belong to the services that registered them and
 * are freed by GUI_CloseProgress or with the services.
 */
#include <atomic>
#include <cstring>

#include "GUI_HEADLESS.h"
#include "GUI_HEADLESS_Internal.h"
#include "PROGRESS.h"
#include "UTIL.h"

std::atomic<GUI_HEADLESS*> GUI__pInstalled{nullptr};

namespace {

template <typename F>
void _Change(PROGRESS_INST* pInst, bool Advanced, F Change) {
  if (pInst == nullptr) {
    return;
  }
  SYS_MUTEX_Lock(pInst->pMutex, SYS_INFINITE);
  Change(pInst);
  SYS_MUTEX_Unlock(pInst->pMutex);
  if (GUI_HEADLESS* pOwner = GUI__pInstalled.load()) {
    pOwner->OnProgressChanged(pInst, Advanced);
  }
}

}  // namespace

PROGRESS_INST* PROGRESS_Create(const char* sTitle, const char* sInfo, int Flags) {
  PROGRESS_INST* pInst = (PROGRESS_INST*)SYS_MEM_Alloc(sizeof(PROGRESS_INST), "Headless progress: Instance");
  if (pInst == nullptr) {
    return nullptr;
  }
  std::memset(pInst, 0, sizeof(*pInst));
  pInst->pMutex = SYS_MUTEX_Create(nullptr);
  if (pInst->pMutex == nullptr) {
    SYS_MEM_Free(pInst);
    return nullptr;
  }
  UTIL_CopyString(pInst->acTitle, sTitle != nullptr ? sTitle : "", sizeof(pInst->acTitle));
  UTIL_CopyString(pInst->acInfo, sInfo != nullptr ? sInfo : "", sizeof(pInst->acInfo));
  pInst->Flags = Flags;
  if (GUI_HEADLESS* pOwner = GUI__pInstalled.load()) {
    pOwner->OnProgressCreated(pInst);
  }
  return pInst;
}

void PROGRESS_SetRange(PROGRESS_INST* pInst, int Min, int Max) {
  _Change(pInst, false, [=](PROGRESS_INST* p) {
    p->Value = p->Min = Min;
    p->Max = Max < Min ? Min : Max;
  });
}

void PROGRESS_SetValue(PROGRESS_INST* pInst, int Value) {
  _Change(pInst, false, [=](PROGRESS_INST* p) { p->Value = Value; });
}

void PROGRESS_Advance(PROGRESS_INST* pInst, int Step) {
  _Change(pInst, true, [=](PROGRESS_INST* p) { p->Value = (int)((unsigned)p->Value + (unsigned)Step); });
}

void PROGRESS_SetText(PROGRESS_INST* pInst, const char* sText) {
  _Change(pInst, false, [=](PROGRESS_INST* p) {
    if (sText != nullptr) {
      UTIL_CopyString(p->acText, sText, sizeof(p->acText));
    }
  });
}

void PROGRESS_SetInfo(PROGRESS_INST* pInst, const char* sText) {
  _Change(pInst, false, [=](PROGRESS_INST* p) {
    if (sText != nullptr) {
      UTIL_CopyString(p->acInfo, sText, sizeof(p->acInfo));
    }
  });
}

int PROGRESS_IsCanceled(PROGRESS_INST* pInst) {
  if (pInst == nullptr) {
    return -1;
  }
  SYS_MUTEX_Lock(pInst->pMutex, SYS_INFINITE);
  int Canceled = pInst->Canceled ? 1 : 0;
  SYS_MUTEX_Unlock(pInst->pMutex);
  return Canceled;
}

void PROGRESS_Close(PROGRESS_INST* pInst) {
  _Change(pInst, false, [](PROGRESS_INST* p) { p->CloseRequest = 1; });
}

QObject* PROGRESS_GetDialog(PROGRESS_INST* pInst) {
  (void)pInst;
  return nullptr;  /* no dialog is ever bound */
}
