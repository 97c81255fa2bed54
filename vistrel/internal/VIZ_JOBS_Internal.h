/*
 * The job record of Vistrel's jobs: the worker's header followed by the
 * payload every job of the table may use. Allocated by the posters with the
 * job's description, freed by its cleanup. Not for callers outside vistrel/.
 */
#ifndef VIZ_JOBS_INTERNAL_H
#define VIZ_JOBS_INTERNAL_H

#include "VIZ_JOBS.h"
#include "VIZ_PROJECT.h"

struct VIZ_JOB_RECORD {
  WORKER_JOB                Job;           /* pPara points to the record itself */
  char                      acPath[VIZ_PATH_SIZE];  /* jobs 2, 4, 10, 11 */
  int32_t                   Value;         /* job 4: re-match flag; job 14: the action */
  VIZ_INIT_DONE_FUNC*       pfInitDone;    /* job 0 */
  VIZ_START_OPTIONS*        pOptions;      /* job 0 */
  VIZ_OPEN_DONE_FUNC*       pfOpenDone;    /* job 10 */
  int32_t*                  pResult;       /* job 10 */
  VIZ_PROJECT               Project;       /* jobs 3, 13: a copy, the caller's record may go */
};

/* Tests: the next project opened takes the command line's connection again. */
void VIZ_TEST_ResetCommandLineProject(void);

/* Cleanup that frees the record. */
void VIZ_FreeJob(WORKER_JOB* pJob);
/* Marks that job 12 has ended (its cleanup). */
void VIZ_EndElfCheck(void);

/* Handlers of the rows (VIZ_JobInit.cpp, VIZ_JobExit.cpp, VIZ_JobCheckElf.cpp, VIZ_JobProject.cpp,
 * VIZ_JobsPending.cpp). */
void APP_Init(WORKER_JOB* pJob);
void APP_Exit(WORKER_JOB* pJob);
void APP_OnExitDone(WORKER_JOB* pJob);
void APP_CreateProject(WORKER_JOB* pJob);
void APP_InitProjSettings(WORKER_JOB* pJob);
void APP_OnInitProjDone(WORKER_JOB* pJob);
void APP_ParseELFFile(WORKER_JOB* pJob);
void APP_OnParseELFDone(WORKER_JOB* pJob);
void APP_ReadStart(WORKER_JOB* pJob);
void APP_OnReadStartDone(WORKER_JOB* pJob);
void APP_ReadPause(WORKER_JOB* pJob);
void APP_ReadStop(WORKER_JOB* pJob);
void APP_SaveProjectJob(WORKER_JOB* pJob);
void APP_SaveProjectAsJob(WORKER_JOB* pJob);
void APP_OpenProjFile(WORKER_JOB* pJob);
void APP_ImportRawJob(WORKER_JOB* pJob);
void APP_CheckELFModified(WORKER_JOB* pJob);
void APP_OnCheckELFDone(WORKER_JOB* pJob);
void APP_UpdateProjSettings(WORKER_JOB* pJob);
void APP_SetAppStartActionJob(WORKER_JOB* pJob);

#endif
