/*
 * WORKER ring: the ring lock, starting the worker, the job table and
 * posting jobs into the 32-slot ring.
 *
 * The ring lock is created once and never deleted, so a poster that races
 * the shut-down job always finds a valid lock; posters read the shut-down
 * flag under it, and the worker sets the flag under it, so no job enters the
 * ring after the shut-down job has emptied it. The wake-up event is set
 * while the lock is held, because the shut-down job closes it under the lock.
 */
#include "WORKER_State_Internal.h"
#include "UTIL.h"

#include <string.h>

WORKER_STATE WORKER_State;

static SYS_MUTEX* _GetRingLock(void) {
  static SYS_MUTEX* const _pLock = SYS_MUTEX_Create(NULL);  // thread-safe, once per process
  return _pLock;
}

void WORKER_Lock(void) {
  SYS_MUTEX_Lock(_GetRingLock(), SYS_INFINITE);
}

void WORKER_Unlock(void) {
  SYS_MUTEX_Unlock(_GetRingLock());
}

int WORKER_Start(void) {
  WORKER_STATE* p = &WORKER_State;
  if (p->ShutDown.load()) {
    return -1;
  }
  if (p->hEvent == NULL) {
    p->hEvent = SYS_EVENT_Create(0, 0);
    if (p->hEvent == NULL) {
      return -1;
    }
  }
  if (p->hThread == NULL) {
    p->hThread = SYS_THREAD_Create(WORKER_ThreadMain, NULL, NULL,
                                   p->acThreadName[0] != 0 ? p->acThreadName : "WORKER", 0);
    if (p->hThread == NULL) {
      return -1;
    }
    p->Started = true;
  }
  return 0;
}

int WORKER_SetThreadName(const char* sName) {
  WORKER_STATE* p = &WORKER_State;
  int           r = -1;

  if (sName == NULL || sName[0] == 0) {
    return -1;
  }
  WORKER_Lock();
  if (!p->Started && !p->ShutDown.load()) {
    UTIL_CopyString(p->acThreadName, sName, sizeof(p->acThreadName));
    r = 0;
  }
  WORKER_Unlock();
  return r;
}

int WORKER_SetJobTable(const WORKER_JOB_DESC* paTable, uint32_t NumEntries) {
  WORKER_STATE*    p = &WORKER_State;
  WORKER_JOB_DESC* paCopy = NULL;
  int              r;

  if (paTable == NULL && NumEntries != 0) {
    return -1;
  }
  if (NumEntries != 0) {
    if (NumEntries > 0xFFFFFFFFu / sizeof(WORKER_JOB_DESC)) {
      return -1;
    }
    paCopy = (WORKER_JOB_DESC*)SYS_MEM_Alloc((uint32_t)(NumEntries * sizeof(WORKER_JOB_DESC)), "WORKER job table");
    if (paCopy == NULL) {
      return -1;
    }
    memcpy(paCopy, paTable, NumEntries * sizeof(WORKER_JOB_DESC));
  }
  WORKER_Lock();
  r = WORKER_Start();
  if (r == 0) {
    SYS_MEM_Free(p->paJobs);
    p->paJobs  = paCopy;
    p->NumJobs = NumEntries;
  }
  WORKER_Unlock();
  if (r != 0) {
    SYS_MEM_Free(paCopy);
  }
  return r;
}

int WORKER_PostJobEx(const WORKER_POST* pPost) {
  WORKER_STATE* p = &WORKER_State;
  WORKER_SLOT*  pSlot;
  int64_t       tStart;
  int64_t       tCheck;
  int64_t       TimeoutUs;
  uint32_t      PollMs;
  uint64_t      ElapsedMs;

  if (pPost == NULL || pPost->pJob == NULL) {
    return WORKER_POST_SHUTDOWN;
  }
  if (p->ShutDown.load()) {
    return WORKER_POST_SHUTDOWN;
  }
  PollMs    = pPost->PollIntervalMs < 1 ? 1 : pPost->PollIntervalMs;
  TimeoutUs = (int64_t)pPost->TimeoutMs * 1000;  // 64 bits: large time-outs must not wrap
  WORKER_Lock();
  if (p->ShutDown.load() || WORKER_Start() != 0) {
    WORKER_Unlock();
    return WORKER_POST_SHUTDOWN;
  }
  tStart = SYS_GetTicks();
  for (;;) {
    pSlot = &p->aSlot[p->WriteIndex];
    if (pSlot->Busy.load(std::memory_order_acquire) == 0) {
      break;
    }
    tCheck = SYS_GetTicks();
    if (pPost->pfAbort != NULL && pPost->pfAbort(pPost->pContext) < 0) {
      WORKER_Unlock();
      return WORKER_POST_ABORTED;
    }
    if (pPost->TimeoutMs != -1) {
      if (pPost->TimeoutMs <= 0 || (int64_t)SYS_GetElapsedUs(tStart) > TimeoutUs) {
        WORKER_Unlock();
        return WORKER_POST_TIMEOUT;
      }
    }
    WORKER_Unlock();
    ElapsedMs = SYS_GetElapsedUs(tCheck) / 1000;
    if (ElapsedMs < PollMs) {
      SYS_Sleep((uint32_t)(PollMs - ElapsedMs));
    }
    WORKER_Lock();
    if (p->ShutDown.load()) {  // the shut-down job ran while we slept
      WORKER_Unlock();
      return WORKER_POST_SHUTDOWN;
    }
  }
  pSlot->pJob   = pPost->pJob;
  p->WriteIndex = (p->WriteIndex + 1) % WORKER_NUM_SLOTS;
  pSlot->Busy.store(1, std::memory_order_release);
  SYS_EVENT_Set(p->hEvent);
  WORKER_Unlock();
  return WORKER_POST_OK;
}

int WORKER_PostJob(WORKER_JOB* pJob) {
  WORKER_POST Post;

  memset(&Post, 0, sizeof(Post));
  Post.pJob           = pJob;
  Post.TimeoutMs      = -1;
  Post.PollIntervalMs = 1;
  return WORKER_PostJobEx(&Post);
}
