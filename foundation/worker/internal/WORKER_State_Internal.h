/*
 * Internal state of the worker, shared by WORKER_Ring.cpp (posting),
 * WORKER_Thread.cpp (the thread) and WORKER_Timer.cpp (the timer list).
 * Not for callers outside the module.
 *
 * Invariants:
 * - A slot's job pointer is written (under the ring lock) before its busy
 *   flag is set with release order; the worker reads busy with acquire order
 *   and clears it only after the job's cleanup returned.
 * - The write index, the slot contents being written, the job table and the
 *   shut-down flag change only under the ring lock.
 * - The read index and the timer list belong to the worker thread.
 */
#ifndef WORKER_STATE_INTERNAL_H
#define WORKER_STATE_INTERNAL_H

#include "SYS.h"
#include "WORKER.h"

#include <atomic>

#define WORKER_THREAD_NAME_SIZE 64

struct WORKER_SLOT {
  std::atomic<int32_t> Busy;  /* 1 while the slot holds a job that has not finished */
  WORKER_JOB*          pJob;  /* the job; valid while Busy is 1 */
};

struct WORKER_STATE {
  WORKER_SLOT      aSlot[WORKER_NUM_SLOTS];
  uint32_t         WriteIndex;   /* next slot a poster fills (ring lock) */
  uint32_t         ReadIndex;    /* next slot the worker runs (worker thread) */
  WORKER_JOB_DESC* paJobs;       /* the worker's copy of the job table (ring lock) */
  uint32_t         NumJobs;      /* its number of entries */
  WORKER_TIMER*    pTimerHead;   /* timer list (worker thread) */
  std::atomic<bool> ShutDown;    /* set once by the shut-down job, never cleared */
  SYS_HANDLE       hThread;      /* the worker thread, null when none */
  SYS_HANDLE       hEvent;       /* auto-reset wake-up event, null when none */
  bool             Started;      /* the thread was created once (ring lock); never cleared */
  char             acThreadName[WORKER_THREAD_NAME_SIZE];  /* empty = "WORKER" (ring lock) */
};

extern WORKER_STATE WORKER_State;

uint32_t WORKER_ThreadMain(void* pParam);   /* the thread routine (WORKER_Thread.cpp) */
/* Runs the due timers (WORKER_Timer.cpp); 1 with the earliest due time of
 * the remaining timers in *pEarliest, 0 when no timer is left. */
int      WORKER_ServeTimers(uint32_t* pEarliest);

#endif
