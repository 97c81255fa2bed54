/*
 * Parvi's job 0 ("Initialize application") with its submitter and the
 * handler of job 1 ("Exit application"; its submitter and completion are
 * the framework's), which bracket the program's life. Job 0 runs first on the worker: every other job is posted
 * behind it, so the locks it creates exist before anyone uses them. Job 1
 * either closes the project and tears everything down, or (the user kept
 * the project open) leaves everything in place.
 */
#include <string.h>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "APP_DLGJOBS.h"
#include "APP_JOBS_PARVI.h"
#include "APP_JOBS_Internal.h"
#include "APP_PARVI.h"
#include "APP_VOLTAGE.h"
#include "CMDLINE.h"
#include "FLASHDEV.h"
#include "GUI_SERVICES.h"
#include "MCUDB.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "SETUP.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

#define START_PATH_SIZE 512
#define ENTRY_APP_START 88  /* the library's extra start-up entry: void (void) */

typedef void ENTRY_APP_START_FUNC(void);

void _SendCommand(const char* sCmd) {
  char acReply[256];
  acReply[0] = 0;
  VEZOREVI_ExecCommand(sCmd, acReply, sizeof(acReply));
}

/* The program's arguments as the command line hands them on. */
int _NumArgs(const APP_START_INFO* pInfo) { return pInfo->argv != nullptr ? pInfo->argc : 0; }

/* The shared start of the logs; the device-description path goes to the
 * library. */
void _StartLogs(const APP_START_INFO* pInfo) {
  APP_StartLogs(pInfo);
  char acPath[START_PATH_SIZE];
  SETUP_GetDevicesXMLPath(acPath, sizeof(acPath));
  if (acPath[0] != 0) {
    char acCmd[START_PATH_SIZE + 32];
    PRINTF_Snprintf(acCmd, sizeof(acCmd), "ZelvoDevicesXMLPath = %s", acPath);
    _SendCommand(acCmd);
  }
}

/* The flash-device list beside the program and the MCU list: false when
 * either is not available (reported). */
bool _ReadDeviceLists(MainWindow* pWin) {
  char acPath[START_PATH_SIZE];
  char acText[START_PATH_SIZE + 64];
  SYS_GetExeDir(acPath, sizeof(acPath));
  UTIL_AppendString(acPath, "ETC/Parvi/Flash.csv", sizeof(acPath));
  PRINTF_Snprintf(acText, sizeof(acText), "Reading flash device list [%s] ...", acPath);
  GUI_SetStatusText(pWin, acText, 0);
  APP_BeginOperation(acText);
  char acMsg[START_PATH_SIZE];  /* the reader's message when it fails */
  acMsg[0] = 0;
  int r = FLASHDEV_ReadFile(acPath, acMsg, sizeof(acMsg));
  GUI_SetStatusText(pWin, acMsg, 0);
  if (r != 0) {
    APP_EndOperationEx(acMsg);
    APP_ErrorOut(acMsg);
    return false;
  }
  PRINTF_Snprintf(acText, sizeof(acText), "List of flash devices read successfully (%d Devices)",
                  FLASHDEV_GetNumDevices() - 1);
  APP_EndOperationEx(acText);
  GUI_SetStatusText(pWin, "Reading MCU device list ...", 0);
  APP_BeginOperation("Reading MCU device list ...");
  r = MCUDB_Init();
  PRINTF_Snprintf(acText, sizeof(acText), "List of MCU devices read successfully (%d Devices)", MCUDB_GetNumDevices());
  GUI_SetStatusText(pWin, acText, 0);
  APP_EndOperationEx(acText);
  return r == 0;
}

/* The whole start-up; false when it ended early (every early end was
 * reported). */
bool _InitApp(APP_START_INFO* pInfo, MainWindow* pWin) {
  ENTRY_APP_START_FUNC* pfStart = (ENTRY_APP_START_FUNC*)ZELVO_GetpFunc(ENTRY_APP_START);
  if (pfStart != nullptr) {
    pfStart();
  }
  pInfo->CloseAtOnce = 0;
  bool SettingsFailed = SETUP_Init() != 0;
  APP_UpdateWindowTitle();
  APP_LoadRecentFileLists(10);  /* under the program's key, Software\Kovren\Parvi\ */
  GUI_UpdateRecentFiles(pWin);
  if (_NumArgs(pInfo) > 1) {
    _SendCommand("SuppressEmuUSBDialog");
    const char* sFirst = pInfo->argv[1];
    if (CMDLINE_IsLibraryCommand(sFirst)) {
      _SendCommand(sFirst + 1);  /* the command line skips it */
    }
  }
  if (CMDLINE_Parse(pInfo->argc, pInfo->argv, CMDLINE_PASS_PRE) < 0) {
    pInfo->CloseAtOnce = 1;
    return false;
  }
  _StartLogs(pInfo);
  if (!_ReadDeviceLists(pWin)) {
    pInfo->CloseAtOnce = 1;
    return false;
  }
  APP_CreateMCUListMutex();  /* a lock it cannot make is reported */
  if (CMDLINE_IsWindowStateSet() == 0) {  /* -min and -hide set the view mode themselves */
    GUI_SetViewMode(pWin, pInfo->ShowMode);
  }
  VEZOREVI_SetErrorOutHandler(APP_ErrorOut);
  APP_InitDataWindows();  /* a lock it cannot make is reported; the windows make it again on first use */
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

void APP_OnInitApp(WORKER_JOB* pJob) {
  const APP_PARA_START* p = (const APP_PARA_START*)pJob->pPara;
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

void APP_OnExitApp(WORKER_JOB* pJob) {
  APP_StopVoltageMonitor();  /* returns once the thread ended: nothing below runs under it */
  int r = PROJ_CloseOnExit();
  pJob->Result = (uint32_t)r;
  if (r != 0) {
    return;  /* the user kept the project: the program runs on with everything in place */
  }
  APP_ExitDataWindows();
  SYS_FreeLibraries();
  APP_EnableAppLog(0);
  SETUP_Exit();
  APP_FreeMCUListOnExit();
}

int APP_StartInit(MainWindow* pWin, APP_START_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  if (WORKER_SetJobTable(APP_GetJobTable(), APP_NUM_JOBS) != 0) {
    return WORKER_ERR_GENERAL;
  }
  if (pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_PARA_START Para = {pfDone, pInfo};
  return APP_SubmitJob(APP_JOB_INIT_APP, pWin, &Para, sizeof(Para), APP_JOB_TAGS("Initialize application"));
}
