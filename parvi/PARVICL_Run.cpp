/*
 * One run of the command-line edition, on the main thread: Parvi's tables
 * are installed into the framework, the stand-in window is installed, job 0 (start-up and the command line) is posted and
 * waited for, then the exit sequence the main window runs when it closes:
 * exit state pending, job 1 (closes the project, the logs and the
 * settings), and once it allowed the end, the worker's shut-down entry
 * with an event the worker sets when it stops. The exit code is the
 * command-line error flag.
 */
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "CMDLINE.h"
#include "PARVICL.h"
#include "PARVICL_Internal.h"
#include "SYS.h"
#include "WORKER.h"

namespace {

#define WAIT_SLICE_MS 10

SYS_HANDLE _hInitDone = nullptr;  /* set by job 0's completion */

void _OnInitDone(void*) { SYS_EVENT_Set(_hInitDone); }

void _Say(PARVICL_WINDOW& Win, const std::string& sText) {
  std::string s = sText + "\n";
  Win.AddLogLine(Win.Window(), s.c_str(), (uint32_t)s.size());
}

/* Waits for the event in slices, letting the services serve their events. */
void _Wait(SYS_HANDLE hEvent) {
  while (SYS_EVENT_Wait(hEvent, WAIT_SLICE_MS) == SYS_WAIT_TIMEOUT) {
    GUI_PumpEvents();
  }
}

/* Ends the worker through the table's shut-down entry and waits for it. */
void _ShutDown(PARVICL_WINDOW& Win) {
  SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
  if (hDone == nullptr) {
    _Say(Win, "ERROR: Failed to create the shut-down event.");
    APP_SetCmdLineError(1);
    return;
  }
  WORKER_JOB Job = {};
  Job.Id = APP_JOB_SHUTDOWN;
  Job.pPara = hDone;
  Job.pOwner = Win.Window();
  if (WORKER_PostJob(&Job) == WORKER_POST_OK) {
    _Wait(hDone);
  }
  SYS_CloseHandle(hDone);
}

/* The main window's close: job 1 decides whether the program may end. */
void _Exit(PARVICL_WINDOW& Win) {
  APP_SetExitState(APP_EXIT_PENDING);
  APP_Exit();
  while (APP_GetExitState() == APP_EXIT_PENDING) {
    GUI_PumpEvents();
    SYS_Sleep(WAIT_SLICE_MS);
  }
  if (APP_GetExitState() != APP_EXIT_ALLOWED) {
    /* no window stays to try again: end without the closing steps */
    _Say(Win, "ERROR: The project was not closed; Parvi ends without closing it.");
    APP_SetCmdLineError(1);
  }
  _ShutDown(Win);
}

}  // namespace

int PARVICL_Run(int argc, char** argv) {
  APP_UseParvi();  /* the program's table and its options, before anything reads them */
  std::vector<std::string> aArg = PARVICL_GetArguments(argc, argv);
  std::vector<char*> apArg;
  for (std::string& s : aArg) {
    apArg.push_back(&s[0]);
  }
  apArg.push_back(nullptr);

  PARVICL_WINDOW Win(stdout, isatty(fileno(stdout)) != 0);
  Win.Install();
  CMDLINE_SetHelpNote(PARVICL_HELP_NOTE);
  APP_START_INFO* pInfo = Win.StartInfo();
  pInfo->argv = apArg.data();
  pInfo->argc = (int32_t)aArg.size();
  pInfo->ShowMode = 0;  /* no window is shown */
  _hInitDone = SYS_EVENT_Create(1, 0);
  APP_TakeErrorReported();
  int r = 1;
  if (_hInitDone == nullptr || APP_StartInit(Win.Window(), pInfo, _OnInitDone) != WORKER_POST_OK) {
    _Say(Win, "ERROR: Failed to start the application.");
  } else {
    _Wait(_hInitDone);
    _Exit(Win);
    bool Failed = APP_TakeErrorReported() != 0;  /* an ERROR line is never followed by exit code 0 */
    r = APP_GetCmdLineError() != 0 || Failed ? 1 : 0;
  }
  SYS_CloseHandle(_hInitDone);
  _hInitDone = nullptr;
  CMDLINE_SetHelpNote(nullptr);
  Win.Uninstall();
  return r;
}
