/*
 * The parameter blocks of ParviSPI's own jobs and their handlers, shared
 * by the job table, the submitters and the tests.
 */
#ifndef APP_SPI_JOBS_INTERNAL_H
#define APP_SPI_JOBS_INTERNAL_H

#include "APP_JOBS_SPI.h"

typedef struct APP_SPI_PARA_START {  /* job 0 */
  APP_COMPLETION_FUNC* pfDone;
  APP_START_INFO*      pInfo;
} APP_SPI_PARA_START;

typedef struct APP_SPI_PARA_DIALOG {  /* jobs 3 and 7 */
  APP_SPI_PROJ_DIALOG_INFO* pInfo;
  APP_COMPLETION_FUNC*      pfDone;
} APP_SPI_PARA_DIALOG;

typedef struct APP_SPI_PARA_CREATE {  /* job 2 */
  APP_PARA_PATH        Path;   /* "": unnamed */
  APP_SPI_NEWPROJ*     pNew;   /* null: the project is only created */
  APP_COMPLETION_FUNC* pfDone;
} APP_SPI_PARA_CREATE;

typedef struct APP_SPI_PARA_SETTINGS {  /* job 8 */
  APP_SPI_GLOBAL_SETTINGS* pSettings;
  APP_COMPLETION_FUNC*     pfDone;
} APP_SPI_PARA_SETTINGS;

typedef struct APP_SPI_PARA_IMAGE {  /* jobs 22, 27 and 28 */
  CHexEditor* pWindow;  /* its image is taken when the job runs, if it is still listed */
  int32_t     Verify;   /* job 27 */
  uint8_t     aPad[4];
} APP_SPI_PARA_IMAGE;

typedef struct APP_SPI_PARA_DETECT {  /* job 30 */
  SPI_FLASH_PARAMS*    pParams;
  APP_COMPLETION_FUNC* pfDone;
} APP_SPI_PARA_DETECT;

void APP_SPI_OnInit(WORKER_JOB* pJob);
void APP_SPI_OnExit(WORKER_JOB* pJob);
void APP_SPI_OnCreateProject(WORKER_JOB* pJob);
void APP_SPI_OnGetProjDialogInfo(WORKER_JOB* pJob);
void APP_SPI_OnSaveProjSettings(WORKER_JOB* pJob);
void APP_SPI_OnGetGlobalSettings(WORKER_JOB* pJob);
void APP_SPI_OnSetGlobalSettings(WORKER_JOB* pJob);
void APP_SPI_OnConnect(WORKER_JOB* pJob);
void APP_SPI_OnDisconnect(WORKER_JOB* pJob);
void APP_SPI_OnGenerateTestData(WORKER_JOB* pJob);
void APP_SPI_OnExecProdProg(WORKER_JOB* pJob);
void APP_SPI_OnErase(WORKER_JOB* pJob);
void APP_SPI_OnProgram(WORKER_JOB* pJob);
void APP_SPI_OnVerify(WORKER_JOB* pJob);
void APP_SPI_OnRead(WORKER_JOB* pJob);
void APP_SPI_OnDetectFlash(WORKER_JOB* pJob);
void APP_SPI_OnTestSpeed(WORKER_JOB* pJob);

#endif
