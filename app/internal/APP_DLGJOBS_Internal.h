/*
 * What the dialog jobs' files share: the parameter block of a job and the
 * last step of every handler.
 */
#ifndef APP_DLGJOBS_INTERNAL_H
#define APP_DLGJOBS_INTERNAL_H

#include "APP_DLGJOBS.h"

/* The job's parameter block as its record type, or null. */
template <typename T>
T* APP__DlgPara(WORKER_JOB* pJob) {
  return pJob != nullptr ? static_cast<T*>(pJob->pPara) : nullptr;
}

/* The completion with the job's owner, when there is one. */
inline void APP__DlgDone(WORKER_JOB* pJob, APP_COMPLETION_FUNC* pfDone) {
  if (pfDone != nullptr) {
    pfDone(pJob->pOwner);
  }
}

/* The frame of the jobs on the settings dialog's record (4, 5, 12, 13,
 * 16): Work(pInfo) when the job carries a record, then the completion. */
template <typename F>
void APP__RunProjDlgJob(WORKER_JOB* pJob, F Work) {
  APP_PROJDLG_PARA* pPara = APP__DlgPara<APP_PROJDLG_PARA>(pJob);
  if (pPara == nullptr) {
    return;
  }
  if (pPara->pInfo != nullptr) {
    Work(pPara->pInfo);
  }
  APP__DlgDone(pJob, pPara->pfDone);
}

/* Applies the device's facts to a CPU copy (new project, changed device):
 * expected core id, core-id mask, endianness, automatic clock and RAM. */
void APP__ApplyDeviceRules(const MCUDB_DEVICE_INFO* pDev, PROJ_CPU* pCpu);

/* The submitters' shortcuts: when the list was built, store it through
 * the block's out pointers, call its completion with the owner and return
 * 1; else 0 (the caller posts the job). The MCU list is read under its
 * lock, which is released before the completion runs. */
int APP__AnswerMCUListCached(void* pWidget, const APP_MCU_LIST_PARA* p);
int APP__AnswerFlashListCached(void* pDlg, const APP_FLASH_LIST_PARA* p);

#endif
