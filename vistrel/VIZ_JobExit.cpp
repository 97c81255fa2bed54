/*
 * Job 1, the exit: closes what is open (the project, a running sampling,
 * the probe; each module adds its step here as it lands) and reports 2,
 * which its cleanup copies into the exit state the closing window waits
 * for. Job 14 stores the start action.
 */
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"

void APP_Exit(WORKER_JOB* pJob) {
  APP_BeginOperation("Exit application");
  APP_EndOperation();
  pJob->Result = 2;
}

void APP_OnExitDone(WORKER_JOB* pJob) {
  VIZ_SetExitState((int)pJob->Result);
  VIZ_FreeJob(pJob);
}

void APP_SetAppStartActionJob(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  if (APP_SetStartAction((uint32_t)p->Value) != 0) {
    VIZ_ErrorOut("Could not store the start action in the registry.");
  }
}
