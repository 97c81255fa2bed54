/*
 * ParviSPI's job 0 ("Initialize application") with its submitter, and the
 * handler of job 1 ("Exit application"; its submitter and completion are
 * the framework's). Job 0 runs first on the worker: every other job is
 * posted behind it, so the locks it creates exist before anyone uses them.
 */
#include "APP.h"
#include "APP_DATA.h"
#include "APP_JOBS_SPI.h"
#include "APP_SPIAPP.h"
#include "APP_SPIJOBS_Internal.h"
#include "CMDLINE.h"
#include "CMDLINE_SPI.h"
#include "FLASHDB.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "PROJ_SPI.h"
#include "SETUP.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

#define START_PATH_SIZE 512

/* The program's title with the project's file name, marked when modified. */
void _UpdateWindowTitle(MainWindow* pWin) {
  if (pWin == nullptr) {
    return;
  }
  char acTitle[612];
  UTIL_CopyString(acTitle, APP_GetAppTitle(), sizeof(acTitle));
  char acName[512];
  if (PROJ_IsOpen() == 1 && PROJ_GetFileName(acName, sizeof(acName)) == 0 && acName[0] != 0) {
    UTIL_AppendString(acTitle, " - [", sizeof(acTitle));
    UTIL_AppendString(acTitle, acName, sizeof(acTitle));
    if (PROJ_IsModified()) {
      UTIL_AppendString(acTitle, " *", sizeof(acTitle));
    }
    UTIL_AppendString(acTitle, "]", sizeof(acTitle));
  }
  GUI_SetWindowTitle(pWin, acTitle);
}

/* The database beside the program, after the custom files. */
void _LoadFlashDatabase(void) {
  char acPath[START_PATH_SIZE];
  SYS_GetExeDir(acPath, sizeof(acPath));
  UTIL_AppendString(acPath, "ETC/ParviSPI/Flash.xml", sizeof(acPath));
  FLASHDB_Init(acPath);
}

/* The whole start-up; false when it ended early (every early end was
 * reported). */
bool _InitApp(APP_START_INFO* pInfo, MainWindow* pWin) {
  pInfo->CloseAtOnce = 0;
  bool SettingsFailed = SETUP_Init() != 0;
  _UpdateWindowTitle(pWin);
  APP_LoadRecentFileLists(10);  /* under the program's key, Software\Kovren\Parvi SPI\ */
  GUI_UpdateRecentFiles(pWin);
  if (CMDLINE_Parse(pInfo->argc, pInfo->argv, CMDLINE_PASS_PRE) < 0) {
    pInfo->CloseAtOnce = 1;
    return false;
  }
  APP_StartLogs(pInfo);
  if (CMDLINE_IsWindowStateSet() == 0) {  /* -min and -hide set the view mode themselves */
    GUI_SetViewMode(pWin, pInfo->ShowMode);
  }
  VEZOREVI_SetErrorOutHandler(APP_ErrorOut);
  APP_InitDataWindows();  /* a lock it cannot make is reported; the windows make it again on first use */
  _LoadFlashDatabase();
  APP_ChooseStartAction(pInfo, CMDLINE_IsProjectNamed() != 0);
  if (SettingsFailed) {
    APP_ErrorOutf("Failed to initialize %s", APP_GetProductName());
    return false;
  }
  int r = CMDLINE_Parse(pInfo->argc, pInfo->argv, CMDLINE_PASS_COMMAND);
  if (APP_IsAutoExit()) {  /* the pre-pass saw -exit */
    if (r < 0) {
      pInfo->CloseAtOnce = 1;
    }
    GUI_Close(pWin);
  }
  return true;
}

}  // namespace

void APP_SPI_OnInit(WORKER_JOB* pJob) {
  const APP_SPI_PARA_START* p = (const APP_SPI_PARA_START*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  MainWindow* pWin = (MainWindow*)pJob->pOwner;
  if (p->pInfo != nullptr && !_InitApp(p->pInfo, pWin) && APP_IsAutoExit()) {
    /* A run that is to end by itself must not wait for a close nobody
     * will ask for (a hidden window shows no box): it ends with the error
     * code. */
    APP_SetCmdLineError(1);
    p->pInfo->CloseAtOnce = 1;
    GUI_Close(pWin);
  }
  if (p->pfDone != nullptr) {
    p->pfDone(pJob->pOwner);
  }
}

/* The data-window list and its lock go last: closing the project may
 * still take the lock. */
void APP_SPI_OnExit(WORKER_JOB* pJob) {
  SYS_FreeLibraries();
  int r = PROJ_CloseOnExit();
  pJob->Result = (uint32_t)r;
  if (r != 0) {
    return;  /* the user kept the project: the program runs on with everything in place */
  }
  APP_EnableAppLog(0);
  SETUP_Exit();
  FLASHDB_Free();
  APP_ExitDataWindows();
}

int APP_StartInit(MainWindow* pWin, APP_START_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  CMDLINE_SetOptionTable(CMDLINE_GetSpiOptions(), CMDLINE_SPI_NUM_OPTIONS);
  if (WORKER_SetJobTable(APP_GetSpiJobTable(), APP_SPI_NUM_JOBS) != 0) {
    return WORKER_ERR_GENERAL;
  }
  if (pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_SPI_PARA_START Para = {pfDone, pInfo};
  return APP_SubmitJob(APP_SPI_JOB_INIT, pWin, &Para, sizeof(Para), APP_JOB_TAGS("Init"));
}
