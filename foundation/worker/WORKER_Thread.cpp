/*
 * WORKER thread: runs the jobs of the ring one at a time in posting order,
 * serves the timers when the ring is empty and sleeps on the wake-up event.
 *
 * A job keeps its slot until its cleanup returned, so the ring holds 32 jobs
 * with the running one. The shut-down job (the table's last id) empties the
 * ring under the ring lock; the jobs queued behind it still get their
 * cleanups, so their memory is freed and nobody waits on them for ever.
 */
#include "WORKER_State_Internal.h"

/* Reads the handler for an id under the ring lock (the table may be
 * replaced by another thread). Returns 1 for the shut-down id, else 0. */
static int _LookUpJob(uint32_t Id, WORKER_HANDLER_FUNC** ppfHandler) {
  WORKER_STATE* p = &WORKER_State;
  int           IsShutDown = 0;

  *ppfHandler = NULL;
  WORKER_Lock();
  if (p->NumJobs > 0 && Id == p->NumJobs - 1) {
    IsShutDown = 1;
  } else if (Id < p->NumJobs) {
    *ppfHandler = p->paJobs[Id].pfHandler;
  }
  WORKER_Unlock();
  return IsShutDown;
}

/* Ends the worker: marks it shut down, forgets thread and event, empties the
 * ring and hands back the jobs that were queued behind the shut-down job. */
static void _ShutDown(WORKER_JOB* pShutDownJob) {
  WORKER_STATE* p = &WORKER_State;
  WORKER_JOB*   apDropped[WORKER_NUM_SLOTS];
  uint32_t      NumDropped = 0;
  uint32_t      i;
  uint32_t      Index;

  WORKER_Lock();
  p->ShutDown.store(true);
  SYS_CloseHandle(p->hThread);
  SYS_CloseHandle(p->hEvent);
  p->hThread = NULL;
  p->hEvent  = NULL;
  for (i = 1; i < WORKER_NUM_SLOTS; i++) {  // in posting order, behind the shut-down job
    Index = (p->ReadIndex + i) % WORKER_NUM_SLOTS;
    if (p->aSlot[Index].Busy.load(std::memory_order_acquire) != 0) {
      apDropped[NumDropped++] = p->aSlot[Index].pJob;
    }
  }
  for (i = 0; i < WORKER_NUM_SLOTS; i++) {
    p->aSlot[i].pJob = NULL;
    p->aSlot[i].Busy.store(0, std::memory_order_release);
  }
  p->WriteIndex = 0;
  p->ReadIndex  = 0;
  WORKER_Unlock();
  for (i = 0; i < NumDropped; i++) {
    if (apDropped[i]->pfCleanup != NULL) {
      apDropped[i]->pfCleanup(apDropped[i]);
    }
  }
  if (pShutDownJob->pPara != NULL) {
    SYS_EVENT_Set((SYS_HANDLE)pShutDownJob->pPara);
  }
}

uint32_t WORKER_ThreadMain(void* pParam) {
  WORKER_STATE*        p = &WORKER_State;
  WORKER_SLOT*         pSlot;
  WORKER_JOB*          pJob;
  WORKER_HANDLER_FUNC* pfHandler;
  SYS_HANDLE           hEvent;
  uint32_t             Earliest;
  int                  HaveTimer;
  int32_t              Wait;

  (void)pParam;
  WORKER_Lock();
  hEvent = p->hEvent;  // stays valid until this thread closes it
  WORKER_Unlock();
  for (;;) {
    pSlot = &p->aSlot[p->ReadIndex];
    if (pSlot->Busy.load(std::memory_order_acquire) != 0) {
      pJob = pSlot->pJob;
      if (_LookUpJob(pJob->Id, &pfHandler)) {
        _ShutDown(pJob);
        return 0;
      }
      if (pfHandler != NULL) {
        pfHandler(pJob);
      }
      if (pJob->pfCleanup != NULL) {
        pJob->pfCleanup(pJob);
      }
      pSlot->Busy.store(0, std::memory_order_release);
      p->ReadIndex = (p->ReadIndex + 1) % WORKER_NUM_SLOTS;
      continue;
    }
    HaveTimer = WORKER_ServeTimers(&Earliest);
    if (p->aSlot[p->ReadIndex].Busy.load(std::memory_order_acquire) != 0) {
      continue;  // a job came in while the timers ran; its wake-up is still pending
    }
    if (HaveTimer) {
      Wait = (int32_t)(Earliest - SYS_GetTickMs());
      if (Wait > 0) {
        SYS_EVENT_Wait(hEvent, (uint32_t)Wait);
      }
    } else {
      SYS_EVENT_Wait(hEvent, SYS_INFINITE);
    }
  }
}
