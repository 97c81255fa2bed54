/*
 * The steps of job 0 that every program on the framework takes the same
 * way: the start of the program log with the version lines and the
 * arguments, and the choice of the first project or dialog.
 */
#include "APP_JOBS.h"

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_DATA.h"
#include "APP_PROGRAM.h"
#include "SETUP.h"

namespace {

#define START_PATH_SIZE 512

int _NumArgs(const APP_START_INFO* pInfo) { return pInfo->argv != nullptr ? pInfo->argc : 0; }

}  // namespace

void APP_StartLogs(const APP_START_INFO* pInfo) {
  if (SETUP_GetEnableParviLog(0)) {  /* the stored setting: a -parvilog override is the pre-pass's */
    APP_EnableAppLog(1);
  }
  APP_BeginOperation("Application log started");
  APP_LogVersions();
  APP_EndOperation();
  if (_NumArgs(pInfo) > 1) {
    APP_BeginOperation("Optional command line parameters found");
    for (int i = 1; i < pInfo->argc; ++i) {
      APP_LogOutf("[%d]: %s", i, pInfo->argv[i] != nullptr ? pInfo->argv[i] : "");
    }
    APP_EndOperation();
  }
}

void APP_ChooseStartAction(APP_START_INFO* pInfo, int ProjectNamed) {
  char acLast[START_PATH_SIZE];
  acLast[0] = 0;
  if (_NumArgs(pInfo) > 1) {
    pInfo->ShowNewProjDlg = 0;
    if (ProjectNamed || pInfo->ShowMode == 0) {
      pInfo->ShowWelcomeDlg = 0;
      pInfo->StartChoice = 2;
    } else {
      pInfo->ShowWelcomeDlg = 1;
    }
  } else {
    switch (APP_GetStartAction()) {
    case 1:
      pInfo->ShowNewProjDlg = 0;
      pInfo->ShowWelcomeDlg = 0;
      SETUP_GetCurrentProject(acLast, sizeof(acLast));
      break;
    case 2:
      pInfo->ShowNewProjDlg = 1;
      pInfo->ShowWelcomeDlg = 0;
      break;
    default:
      pInfo->ShowNewProjDlg = 0;
      pInfo->ShowWelcomeDlg = 1;
      break;
    }
  }
  if (pInfo->ShowNewProjDlg == 0 && pInfo->ShowWelcomeDlg == 0) {
    if (pInfo->StartChoice == 1) {
      APP_PROG_CreateProject(nullptr);
    } else if (pInfo->StartChoice == 0) {
      APP_OpenDefaultProject(acLast);
    }
  }
}
