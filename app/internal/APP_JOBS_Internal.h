/*
 * What the job table, the submitters and the handlers of the application
 * jobs share: the parameter blocks (a submitter fills one, the handler of
 * the same id reads it) and the handlers the table names.
 */
#ifndef APP_JOBS_INTERNAL_H
#define APP_JOBS_INTERNAL_H

#include <stdint.h>

#include "APP.h"
#include "APP_JOBS.h"
#include "MEMAREA.h"

#define APP_JOB_PATH_SIZE 512

typedef struct APP_PARA_START {      /* job 0 */
  APP_COMPLETION_FUNC* pfDone;
  APP_START_INFO*      pInfo;
} APP_PARA_START;

typedef struct APP_PARA_PATH {       /* jobs 2 and 7 */
  char acPath[APP_JOB_PATH_SIZE];
} APP_PARA_PATH;

typedef struct APP_PARA_OPEN_DATA {  /* job 6 */
  char     acPath[APP_JOB_PATH_SIZE];
  uint64_t StartAddr;
  int32_t  Flag;
  uint8_t  aPad[4];
} APP_PARA_OPEN_DATA;

typedef struct APP_PARA_OPEN_PROJ {  /* job 8 */
  char                 acPath[APP_JOB_PATH_SIZE];
  APP_COMPLETION_FUNC* pfDone;
  int32_t*             pResult;
} APP_PARA_OPEN_PROJ;

typedef struct APP_PARA_GET_SETTINGS {  /* job 17 */
  APP_GLOBAL_SETTINGS* pSettings;
  APP_COMPLETION_FUNC* pfDone;
} APP_PARA_GET_SETTINGS;

typedef struct APP_PARA_DATA_WINDOW {  /* jobs 21 and 52 */
  CHexEditor* pData;
} APP_PARA_DATA_WINDOW;

typedef struct APP_PARA_SAVE_DATA {  /* job 22 */
  CHexEditor* pData;
  char        acPath[APP_JOB_PATH_SIZE];  /* not read by the handler */
  int32_t     SaveAs;
  uint8_t     aPad[4];
} APP_PARA_SAVE_DATA;

typedef struct APP_PARA_IMAGE {      /* jobs 32, 42 and 43 */
  MEMAREA* pImg;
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
void APP_OnExitDone(WORKER_JOB* pJob);             /* job 1's cleanup */

/* Files, projects, settings */
void APP_OnCreateProject(WORKER_JOB* pJob);        /* 2 */
void APP_OnOpenDataFile(WORKER_JOB* pJob);         /* 6 */
void APP_OnMergeDataFile(WORKER_JOB* pJob);        /* 7 */
void APP_OnOpenProjFile(WORKER_JOB* pJob);         /* 8 */
void APP_OnGetGlobalSettings(WORKER_JOB* pJob);    /* 17 */
void APP_OnSetGlobalSettings(WORKER_JOB* pJob);    /* 18 */
void APP_OnUpdateMenuBar(WORKER_JOB* pJob);        /* 20 */
void APP_OnCheckFileModifications(WORKER_JOB* pJob);  /* 21 */
void APP_OnSaveDataFile(WORKER_JOB* pJob);         /* 22 */
void APP_OnSaveProjFile(WORKER_JOB* pJob);         /* 23 */
void APP_OnCloseProject(WORKER_JOB* pJob);         /* 24 */
void APP_OnSetAppStartAction(WORKER_JOB* pJob);    /* 50 */
void APP_OnDataWindowCloseJob(WORKER_JOB* pJob);   /* 52 */
void APP_OnGetFlashLoaderInfo(WORKER_JOB* pJob);   /* 53 */
void APP_OnFileDrop(WORKER_JOB* pJob);             /* 54 */

/* The stand-alone programmer */
void APP_OnSaveVorderConfigFile(WORKER_JOB* pJob); /* 25 */
void APP_OnSaveVorderDataFile(WORKER_JOB* pJob);   /* 26 */
void APP_OnDownloadVorderFiles(WORKER_JOB* pJob);  /* 27 */
void APP_OnDownloadVorderSNData(WORKER_JOB* pJob); /* 28 */
void APP_OnVorderFileAction(WORKER_JOB* pJob);     /* 51 */

/* Target */
void APP_OnConnect(WORKER_JOB* pJob);              /* 29 */
void APP_OnDisconnect(WORKER_JOB* pJob);           /* 30 */
void APP_OnGenerateTestData(WORKER_JOB* pJob);     /* 31 */
void APP_OnProdProg(WORKER_JOB* pJob);             /* 32 */
void APP_OnRelocateData(WORKER_JOB* pJob);         /* 33 */
void APP_OnDeleteDataRange(WORKER_JOB* pJob);      /* 34 */
void APP_OnEliminateBlankData(WORKER_JOB* pJob);   /* 35 */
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
