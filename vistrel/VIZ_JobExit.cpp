/*
 * Job 1, the exit: closes what is open (the project, a running sampling,
 * the probe; each module adds its step here as it lands) and reports 2,
 * which its cleanup copies into the exit state the closing window waits
 * for, or 0 when the project refused to close. Job 14 stores the start
 * action.
 */
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_PROJECT.h"

void APP_Exit(WORKER_JOB* pJob) {
  APP_BeginOperation("Exit application");
  /* a close refused (the save the user asked for failed) keeps the program
   * running: the exit state returns to 0 */
  int r = PROJ_Exit();
  APP_EndOperation();
  pJob->Result = r == 0 ? 2 : 0;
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
