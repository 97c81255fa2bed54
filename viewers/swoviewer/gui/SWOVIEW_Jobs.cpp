/* SWOVIEW_Jobs: the worker's job table and the handlers. A job's
 * completion is its cleanup: the poster's function when it named one, else
 * the job is freed. */
#include <string.h>

#include "MainWindow.h"
#include "PROBEDLL.h"
#include "SWOVIEWGUI.h"

namespace {

void _Measure(WORKER_JOB* p) { SWOVIEW_MeasureJob((SWOVIEW_JOB*)p); }
void _Poll(WORKER_JOB* p) { SWOVIEW_PollJob((SWOVIEW_JOB*)p); }
void _Shutdown(WORKER_JOB* p) { SWOVIEW_ShutdownJob((SWOVIEW_JOB*)p); }
void _Start(WORKER_JOB* p) { SWOVIEW_StartJob((SWOVIEW_JOB*)p); }

const WORKER_JOB_DESC _aJobs[] = {
    {_Measure, "Measure the CPU clock"},
    {_Poll, "Poll the stimulus ports"},
    {_Shutdown, "Shut down"},
    {_Start, "Start SWO"},
    {nullptr, "Stop"},  /* the shut-down entry */
};
static_assert(sizeof(_aJobs) / sizeof(_aJobs[0]) == SWOVIEW_JOB_STOP + 1, "the stop job is the last row");

void _Done(WORKER_JOB* p) {
  SWOVIEW_JOB* pJob = (SWOVIEW_JOB*)p;
  if (pJob->pfDone != nullptr) {
    pJob->pfDone(pJob);
  } else {
    SWOVIEW_FreeJob(pJob);
  }
}

}  // namespace

int SWOVIEW_StartWorker(void) {
  WORKER_SetThreadName("WorkerThread");
  return WORKER_SetJobTable(_aJobs, (uint32_t)(sizeof(_aJobs) / sizeof(_aJobs[0])));
}

SWOVIEW_JOB* SWOVIEW_NewJob(int JobIndex, SWOVIEW_DONE_FUNC* pfDone, void* pWindow) {
  SWOVIEW_JOB* pJob = new SWOVIEW_JOB();
  pJob->Head.Id = (uint32_t)JobIndex;
  pJob->Head.pfCleanup = _Done;
  pJob->Head.pOwner = pWindow;
  pJob->JobIndex = JobIndex;
  pJob->pfDone = pfDone;
  pJob->pWindow = pWindow;
  return pJob;
}

void SWOVIEW_FreeJob(SWOVIEW_JOB* pJob) {
  if (pJob == nullptr) {
    return;
  }
  if (pJob->pPoll != nullptr) {
    SWOVIEW_FreePoll(pJob->pPoll);
    delete pJob->pPoll;
  }
  delete pJob;
}

int SWOVIEW_PostJob(SWOVIEW_JOB* pJob) {
  return WORKER_PostJob(&pJob->Head) == WORKER_POST_OK ? 0 : -1;
}

void SWOVIEW_StopWorker(void) {
  WORKER_Shutdown(SWOVIEW_JOB_STOP, nullptr, 0);
}

/* Measures the device's CPU clock and, when that worked, asks which SWO
 * speeds fit it. */
void SWOVIEW_MeasureJob(SWOVIEW_JOB* pJob) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  int kHz = SWOVIEW_MeasureCPUSpeed(s->acDevice);
  pJob->Result = kHz;
  if (kHz > 0) {
    s->CPUSpeedKHz = (uint32_t)kHz;
    SWOVIEW_QuerySWOSpeeds();
  }
}

/* One pass over the shown ports (the job of the current run only), then the
 * received total as text 4. */
void SWOVIEW_PollJob(SWOVIEW_JOB* pJob) {
  MainWindow* pWin = (MainWindow*)pJob->pWindow;
  pJob->NumBytesRead = pWin->IsCurrentPoll(pJob) ? SWOVIEW_PollPass(pJob->pPoll) : 0;
  char ac[SWOVIEW_MAX_INFO];
  SWOVIEW_FormatReceived(ac, sizeof(ac), SWOVIEW_GetState()->NumBytesReceived.load());
  pWin->SetInfoTextIfChanged(ac, 4);
}

void SWOVIEW_ShutdownJob(SWOVIEW_JOB*) {
  SWOVIEW_SaveSettings();
  SWOVIEW_StopSWO();
  VEZOREVI_Close();
}

void SWOVIEW_StartJob(SWOVIEW_JOB* pJob) {
  SWOVIEW_ResolveSpeeds(0);  /* the measured clock when none is known; its result does not matter */
  SWOVIEW_SaveSettings();
  pJob->Result = SWOVIEW_StartSWO() != 0 ? 0 : -1;
  if (pJob->Result != 0) {
    SWOVIEW_ReportError("Could not enable SWO on the target (CPU clock %u kHz, SWO clock %u kHz).",
                        SWOVIEW_GetState()->CPUSpeedKHz, SWOVIEW_GetState()->SWOSpeedKHz);
  }
}
