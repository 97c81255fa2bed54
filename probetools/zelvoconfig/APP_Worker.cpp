/* APP_Worker: the job table on the WORKER thread, the self-repeating list
 * refresh and the shut-down.
 *
 * The GetList record is posted once and reposts itself from its cleanup
 * after waiting on the wake event for the refresh period; every submitter
 * sets the event after posting, so a job the GUI posts runs right after the
 * wait. The repost runs on the worker, the ring's only consumer, so it never
 * waits for a slot: on a full ring the record is parked, and the cleanup of
 * the next finished job posts it (a full ring always has a next job). The
 * parked record belongs to the worker thread; APP_CloseWorker frees it once
 * the worker has ended. */
#include <string.h>

#include <atomic>

#include "APP_CFG.h"
#include "EMUCFG.h"
#include "SYS_MEM.h"

namespace {

SYS_HANDLE _hWake;                          /* auto-reset; set by every submitter */
std::atomic<uint32_t> _PeriodMs{APP_REFRESH_MS};
std::atomic<int> _Closing{0};
CFG_JOB* _pParked;                          /* the GetList record when the ring was full (worker thread) */

void _RunGetList(WORKER_JOB* p) { APP_JobGetList((CFG_JOB*)p); }
void _RunUpdateFW(WORKER_JOB* p) { APP_JobUpdateFW((CFG_JOB*)p); }
void _RunGetConfig(WORKER_JOB* p) { EMUCFG_Read((CFG_JOB*)p); }
void _RunSetConfig(WORKER_JOB* p) { EMUCFG_Write((CFG_JOB*)p); }
void _RunSortRows(WORKER_JOB* p) { APP_JobSortRows((CFG_JOB*)p); }
void _RunGetSys(WORKER_JOB* p) { APP_JobGetSysSettings((CFG_JOB*)p); }
void _RunSetSys(WORKER_JOB* p) { APP_JobSetSysSettings((CFG_JOB*)p); }
void _RunResetDNSA(WORKER_JOB* p) { APP_JobResetDoNotShowAgain((CFG_JOB*)p); }

const WORKER_JOB_DESC _aJobs[APP_NUM_JOBS] = {
    {_RunGetList, "Get list of connected probes/ programmers"},
    {_RunUpdateFW, "Update firmwares"},
    {_RunGetConfig, "Retrieve probe/ programmer configuration"},
    {_RunSetConfig, "Update probe/ programmer configuration"},
    {_RunSortRows, "Sort table rows"},
    {_RunGetSys, "Retrieve systemwide settings"},
    {_RunSetSys, "Update systemwide settings"},
    {_RunResetDNSA, "Reset \"do not show again\""},
    {NULL, ""},  /* shut-down */
};

/* Posts without waiting for a slot: WORKER_POST_OK, _TIMEOUT (full ring)
 * or _SHUTDOWN. */
int _PostNoWait(CFG_JOB* pJob) {
  WORKER_POST Post;
  memset(&Post, 0, sizeof(Post));
  Post.pJob = &pJob->Head;
  Post.TimeoutMs = 0;
  Post.PollIntervalMs = 1;
  APP_SetJobResult(pJob, APP_ERR_GENERAL);
  return WORKER_PostJobEx(&Post);
}

/* The GetList record goes back into the ring, or is parked. */
void _Repost(CFG_JOB* pJob) {
  int r = _PostNoWait(pJob);
  if (r == WORKER_POST_TIMEOUT) {
    _pParked = pJob;
  } else if (r != WORKER_POST_OK) {
    SYS_MEM_Free(pJob);  /* the worker has shut down */
  }
}

void _PostParked(void) {
  CFG_JOB* pJob = _pParked;
  if (pJob == NULL) {
    return;
  }
  _pParked = NULL;
  if (_Closing.load()) {
    SYS_MEM_Free(pJob);
    return;
  }
  _Repost(pJob);
}

}  // namespace

int32_t APP_GetJobResult(const CFG_JOB* pJob) { return (int32_t)pJob->Head.Result; }

void APP_SetJobResult(CFG_JOB* pJob, int32_t Result) { pJob->Head.Result = (uint32_t)Result; }

GUI_OWNER* APP_GetJobOwner(const CFG_JOB* pJob) { return (GUI_OWNER*)pJob->Head.pOwner; }

int APP_InitWorker(void) {
  _hWake = SYS_EVENT_Create(0, 0);
  if (_hWake == NULL) {
    return -1;
  }
  APP_SetAutoRefresh(1);
  return WORKER_SetJobTable(_aJobs, APP_NUM_JOBS);
}

void APP_SetAutoRefresh(int On) {
  uint32_t Period = On ? APP_REFRESH_MS : SYS_INFINITE;
  if (_PeriodMs.exchange(Period) != Period) {
    SYS_EVENT_Set(_hWake);
  }
}

uint32_t APP_GetRefreshPeriod(void) { return _PeriodMs.load(); }

void APP_WakeWorker(void) { SYS_EVENT_Set(_hWake); }

int APP_IsClosing(void) { return _Closing.load(); }

void APP_CleanupJob(WORKER_JOB* p) {
  CFG_JOB* pJob = (CFG_JOB*)p;
  if (pJob->Head.Id >= APP_JOB_UPDATE_FW && pJob->Head.Id <= APP_JOB_RESET_DNSA && pJob->pfCompletion != NULL) {
    pJob->pfCompletion(pJob);
  }
  SYS_MEM_Free(pJob);
  _PostParked();
}

void APP_CleanupGetList(WORKER_JOB* p) {
  CFG_JOB* pJob = (CFG_JOB*)p;
  if (pJob->pfCompletion != NULL) {
    pJob->pfCompletion(pJob);
  }
  if (!_Closing.load()) {
    SYS_EVENT_Wait(_hWake, _PeriodMs.load());
  }
  if (_Closing.load()) {
    SYS_MEM_Free(pJob);  /* the refresh ends with the worker */
    return;
  }
  _Repost(pJob);
}

void APP_CloseWorker(GUI_OWNER* pOwner) {
  if (_Closing.exchange(1) != 0) {
    return;
  }
  SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
  CFG_JOB Local;
  CFG_JOB* pJob = (CFG_JOB*)SYS_MEM_Alloc(sizeof(CFG_JOB), "APP: Job (CloseWorker)");
  if (pJob == NULL) {
    pJob = &Local;  /* the worker must end all the same; this call outlives the job */
  }
  memset(pJob, 0, sizeof(*pJob));
  pJob->Head.pfCleanup = APP_CleanupJob;  /* never called for the shut-down job */
  pJob->Head.pPara = hDone;
  pJob->Head.pOwner = pOwner;
  pJob->Head.Id = APP_JOB_CLOSE_WORKER;
  APP_SetJobResult(pJob, APP_ERR_GENERAL);
  SYS_EVENT_Set(_hWake);
  if (WORKER_PostJob(&pJob->Head) == WORKER_POST_OK) {
    SYS_EVENT_Wait(hDone, SYS_INFINITE);
  }
  SYS_CloseHandle(hDone);
  if (pJob != &Local) {
    SYS_MEM_Free(pJob);
  }
  SYS_MEM_Free(_pParked);  /* the worker has ended: nothing else touches it */
  _pParked = NULL;
  SYS_CloseHandle(_hWake);
  _hWake = NULL;
}
