/*
 * Job 1 ("Exit application") as every program posts it, its completion and
 * the exit state the main window's close handling and that completion
 * share: 1 while the exit is pending, 2 once job 1 closed the project, 0
 * when the exit was refused (or job 1 could not be posted).
 */
#include <atomic>

#include "APP.h"
#include "APP_JOBS.h"
#include "GUI_SERVICES.h"

namespace {

std::atomic<int> _ExitState{APP_EXIT_REFUSED};

}  // namespace

int APP_GetExitState(void) { return _ExitState.load(); }

void APP_SetExitState(int State) { _ExitState.store(State); }

void APP_OnExitDone(WORKER_JOB* pJob) {
  APP_SetExitState(pJob->Result == 0 ? APP_EXIT_ALLOWED : APP_EXIT_REFUSED);
  APP_FreeJob(pJob);
}

int APP_Exit(void) {
  MainWindow* pWin = APP_GetMainWindow();
  int r = APP_SubmitJobEx(APP_JOB_EXIT_APP, pWin, nullptr, 0, APP_JOB_TAGS("Exit application"), APP_OnExitDone);
  if (r != WORKER_POST_OK) {
    APP_SetExitState(APP_EXIT_REFUSED);  /* job 1 will not run: the window must not wait for it */
    return r;
  }
  GUI_Close(pWin);
  return r;
}
