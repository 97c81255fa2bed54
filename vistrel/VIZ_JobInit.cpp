/*
 * Job 0, the start-up on the worker: settings file, window title, recent
 * projects, the command line's two passes, the library version line and
 * the start choice; then the completion callback, which reaches the GUI
 * only through the queued start-dialog request.
 */
#include "CMDLINE.h"
#include "SETUP.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_JOBS_Internal.h"
#include "VIZ_SETTINGSFILE.h"
#include "VIZ_VIEW.h"
#include "ZELVO_API.h"

namespace {

void _LogLibraryVersion() {
  UTIL_VERSION_INFO Info = {};
  UTIL_DecodeVersion(&Info, VEZOREVI_GetDLLVersion());
  const char* sDate = VEZOREVI_GetCompileDateTime();
  // The minor number is padded to two digits: major 7, minor 5 prints as V7.05.
  VIZ_Logf("VezorEVI.dll V%d.%.2d%s (DLL compiled %s)", (int)Info.Major, (int)Info.Minor, Info.acRevision,
           sDate != nullptr ? sDate : "");
}

void _Finish(VIZ_JOB_RECORD* p) {
  if (p->pfInitDone != nullptr) {
    p->pfInitDone(VIZ_GetMainWindow());
  }
}

}  // namespace

// Leaves its results in the caller's option record, so both ways out call _Finish last, once the
// flags are set. Without a record it works on an empty local one.
void APP_Init(WORKER_JOB* pJob) {
  VIZ_JOB_RECORD* p = (VIZ_JOB_RECORD*)pJob->pPara;
  VIZ_START_OPTIONS Empty = {};
  VIZ_START_OPTIONS* pOpt = p->pOptions != nullptr ? p->pOptions : &Empty;
  int argc = pOpt->argc;
  pOpt->CloseRequested = 0;
  pOpt->InitFailed = VIZ_SETTINGSFILE_Open(VIZ_SETTINGSFILE_NAME) != 0;
  VIZ_UpdateWindowTitle();
  char acKeyBase[80];
  UTIL_Snprintf(acKeyBase, sizeof(acKeyBase), "%s\\", APP_GetRegistryKey());
  APP_ReadMRUList(VIZ_MRU_PROJECTS, acKeyBase, VIZ_MRU_CAPACITY);
  GUI_UpdateRecentFiles(VIZ_GetMainWindow());
  CMDLINE_Reset();
  // A result above 0 ends the start early: no log header, no start choice and no second pass, but
  // the callback still runs.
  if (CMDLINE_Parse(argc, pOpt->argv, 2) > 0) {
    pOpt->CloseRequested = 1;
    _Finish(p);
    return;
  }
  APP_BeginOperation("Application log started");
  _LogLibraryVersion();
  APP_EndOperation();
  if (argc > 1) {
    APP_BeginOperation("Optional command line parameters found");
    for (int i = 1; i < argc; i++) {
      VIZ_Logf("[%d]: %s", i, pOpt->argv[i] != nullptr ? pOpt->argv[i] : "");
    }
    APP_EndOperation();
  }
  pOpt->ShowWelcomeDialog = 0;
  pOpt->ShowNewProjectDialog = 0;
  // Given arguments override the stored start action. With argc 1 and action 1 the last project's
  // open job is posted and both dialog flags stay 0, even if no path is stored; actions other than
  // 1 and 2 show the welcome dialog.
  if (argc > 1) {
    pOpt->StartMode = CMDLINE_GetState()->OpenPrjGiven ? 2 : 0;
  } else {
    pOpt->StartMode = 0;
    uint32_t Action = APP_GetStartAction();
    if (Action == 1) {
      char acPath[VIZ_PATH_SIZE];
      if (SETUP_GetCurrentProject(acPath, sizeof(acPath)) == 0 && acPath[0] != 0) {
        APP_PostOpenProjFile(nullptr, acPath, nullptr, nullptr);
      }
    } else if (Action == 2) {
      pOpt->ShowNewProjectDialog = 1;
    } else {
      pOpt->ShowWelcomeDialog = 1;
    }
  }
  // A failed settings file shows the box and skips the second pass, so that pass cannot request a
  // close.
  if (pOpt->InitFailed) {
    char ac[80];
    UTIL_Snprintf(ac, sizeof(ac), "Failed to initialize %s", APP_GetProductName());
    APP_ShowErrorBox(ac);
  } else if (CMDLINE_Parse(argc, pOpt->argv, 1) > 0) {
    pOpt->CloseRequested = 1;
  }
  _Finish(p);
}
