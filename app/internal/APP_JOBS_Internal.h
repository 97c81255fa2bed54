/*
 * What Parvi's job table, its submitters and its handlers share: the
 * parameter blocks of Parvi's own jobs (a submitter fills one, the handler
 * of the same id reads it; the shared jobs' blocks are APP_JOBS.h) and the
 * handlers the table names.
 */
#ifndef APP_JOBS_INTERNAL_H
#define APP_JOBS_INTERNAL_H

#include <stdint.h>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "MEMAREA.h"

typedef struct APP_PARA_START {      /* job 0 */
  APP_COMPLETION_FUNC* pfDone;
  APP_START_INFO*      pInfo;
} APP_PARA_START;

typedef struct APP_PARA_IMAGE {      /* jobs 32, 42 and 43 */
  CHexEditor* pWindow;               /* its image is taken when the job runs */
  int32_t  Verify;                   /* job 42 */
  uint8_t  aPad[4];
} APP_PARA_IMAGE;

typedef struct APP_PARA_SIGNAL {     /* job 38 */
  int32_t Signal;                    /* 1 BUSY, 0 OK */
  uint8_t On;
  uint8_t aPad[3];
} APP_PARA_SIGNAL;

typedef struct APP_PARA_LOADERS {    /* job 53 */
  APP_LOADER_LIST*     pList;
  APP_COMPLETION_FUNC* pfDone;
  int32_t              BankIndex;
  int32_t              DeviceIndex;
} APP_PARA_LOADERS;

/* Start-up and exit */
void APP_OnInitApp(WORKER_JOB* pJob);              /* 0 */
void APP_OnExitApp(WORKER_JOB* pJob);              /* 1 */

/* Files (the shared ones: APP_JOBS.h) */
void APP_OnGetFlashLoaderInfo(WORKER_JOB* pJob);   /* 53 */

/* Target */
void APP_OnConnect(WORKER_JOB* pJob);              /* 29 */
void APP_OnDisconnect(WORKER_JOB* pJob);           /* 30 */
void APP_OnGenerateTestData(WORKER_JOB* pJob);     /* 31 */
void APP_OnProdProg(WORKER_JOB* pJob);             /* 32 */
void APP_OnShowCFIInfo(WORKER_JOB* pJob);          /* 36 */
void APP_OnTestSpeed(WORKER_JOB* pJob);            /* 37 */
void APP_OnSetSerialSignal(WORKER_JOB* pJob);      /* 38 */
void APP_OnSecureChip(WORKER_JOB* pJob);           /* 39 */
void APP_OnCheckBlank(WORKER_JOB* pJob);           /* 40 */
void APP_OnErase(WORKER_JOB* pJob);                /* 41 */
void APP_OnProgram(WORKER_JOB* pJob);              /* 42 */
void APP_OnVerify(WORKER_JOB* pJob);               /* 43 */
void APP_OnRead(WORKER_JOB* pJob);                 /* 44 */
void APP_OnStartTargetApp(WORKER_JOB* pJob);       /* 45 */

#endif
