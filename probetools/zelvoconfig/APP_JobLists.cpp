/* APP_JobLists: job 0, the list refresh (both interfaces enumerated into the
 * worker set, merged into the display set, sorted, counted), and job 4, the
 * sort of one display list. Lock order: worker set, then display set. */
#include "APP_CFG.h"
#include "PRINTF.h"

void APP_JobGetList(CFG_JOB* pJob) {
  EMU_LIST_SET* paSet = (EMU_LIST_SET*)pJob->pData;
  GUI_OWNER* pOwner = APP_GetJobOwner(pJob);
  if (paSet == NULL || APP_GetRefreshPeriod() == SYS_INFINITE || APP_IsClosing()) {
    APP_SetJobResult(pJob, 0);  /* nothing to refresh now */
    return;
  }
  EMU_LIST_SET* pWorker = &paSet[0];
  EMU_LIST_SET* pDisplay = &paSet[1];
  EMULIST_Lock(pWorker);
  EMULIST_Refresh(&pWorker->USB, pOwner);
  EMULIST_Refresh(&pWorker->IP, pOwner);
  EMULIST_Lock(pDisplay);
  EMULIST_Merge(&pWorker->USB, &pDisplay->USB, pOwner);
  EMULIST_Merge(&pWorker->IP, &pDisplay->IP, pOwner);
  EMULIST_CopyTo(&pWorker->USB, &pDisplay->USB, pOwner);
  EMULIST_CopyTo(&pWorker->IP, &pDisplay->IP, pOwner);
  EMULIST_Sort(&pDisplay->USB);
  EMULIST_Sort(&pDisplay->IP);
  int n = EMULIST_CountUnique(&pWorker->USB, &pWorker->IP);
  EMULIST_Unlock(pDisplay);
  EMULIST_Unlock(pWorker);
  char ac[96];
  PRINTF_Snprintf(ac, sizeof(ac), "%d probe%s/ programmer%s found", n, n == 1 ? "" : "s", n == 1 ? "" : "s");
  GUI_SetStatusText(pOwner, ac);
  APP_SetJobResult(pJob, 0);
}

void APP_JobSortRows(CFG_JOB* pJob) {
  EMU_LIST_SET* paSet = (EMU_LIST_SET*)pJob->pData;
  if (paSet == NULL || (pJob->Value != EMULIST_IF_USB && pJob->Value != EMULIST_IF_IP)) {
    APP_SetJobResult(pJob, APP_ERR_GENERAL);
    return;
  }
  EMU_LIST_SET* pDisplay = &paSet[1];
  EMULIST_Lock(pDisplay);
  EMULIST_Sort(pJob->Value == EMULIST_IF_USB ? &pDisplay->USB : &pDisplay->IP);
  EMULIST_Unlock(pDisplay);
  APP_SetJobResult(pJob, 0);
}
