/* The updater's jobs on the worker thread "WorkerThread": job 0 finds the
 * installations, job 1 updates the selected ones, and the last row stops
 * the thread. A job's completion runs in its cleanup, right after it. */
#include "DLLUPD.h"

#include <atomic>
#include <cstring>

#include "SYS.h"

namespace {

void _Find(WORKER_JOB* p) { DLLUPD_FindInstallations((DLLUPD_JOB*)p); }
void _Update(WORKER_JOB* p) { DLLUPD_UpdateSelected((DLLUPD_JOB*)p); }

const WORKER_JOB_DESC _aJobs[] = {
    {_Find, "Find installations"},
    {_Update, "Update installations"},
    {nullptr, "Stop"},  /* the shut-down entry */
};

void _Done(WORKER_JOB* p) {
  DLLUPD_JOB* pJob = (DLLUPD_JOB*)p;
  if (pJob->pfDone != nullptr) pJob->pfDone(pJob);
}

std::atomic<int> _Stopped{0};

}  // namespace

int DLLUPD_StartWorker(void) {
  WORKER_SetThreadName("WorkerThread");
  return WORKER_SetJobTable(_aJobs, (uint32_t)(sizeof(_aJobs) / sizeof(_aJobs[0])));
}

int DLLUPD_PostJob(DLLUPD_JOB* pJob, int Job, DLLUPD_DONE_FUNC* pfDone) {
  memset(&pJob->Head, 0, sizeof(pJob->Head));
  pJob->Head.Id = (uint32_t)Job;
  pJob->Head.pfCleanup = _Done;
  pJob->Job = Job;
  pJob->pfDone = pfDone;
  return WORKER_PostJob(&pJob->Head) == WORKER_POST_OK ? 0 : -1;
}

void DLLUPD_StopWorker(void (*pfWhileWaiting)(void)) {
  if (_Stopped.exchange(1) != 0) return;
  (void)WORKER_Shutdown(DLLUPD_JOB_STOP, pfWhileWaiting, 5);
}
