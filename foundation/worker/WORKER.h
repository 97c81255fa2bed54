/*
 * WORKER: the one background thread of a GUI program ("WORKER" unless the
 * program names it with WORKER_SetThreadName before it installs its table). Other threads
 * hand it jobs through a ring of 32 slots; a job names its handler by its
 * index into the job table the program installs once. Between jobs the
 * worker serves a list of periodic timers and otherwise sleeps on one
 * wake-up event. Posting the table's last id (the shut-down entry) ends the
 * thread; every later post returns -1. The state is process-wide (one worker
 * per process).
 *
 *   WORKER_SetJobTable(_aJobs, COUNTOF(_aJobs));
 *   pJob->Id = JOB_LOAD; r = WORKER_PostJob(pJob);   // 0: the worker owns pJob now
 *
 * Ownership: a posted job belongs to the worker until its cleanup ran (the
 * cleanup frees it). A post that fails leaves the job with the poster. The
 * shut-down job is never cleaned up: it stays with its poster, which usually
 * waits on the event it carries in pPara.
 */
#ifndef WORKER_H
#define WORKER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WORKER_NUM_SLOTS 32  /* jobs the ring holds, the running one included */

#define WORKER_POST_OK       0   /* results of WORKER_PostJobEx */
#define WORKER_POST_SHUTDOWN (-1)
#define WORKER_POST_TIMEOUT  (-2)
#define WORKER_POST_ABORTED  (-3)
#define WORKER_ERR_GENERAL   (-1)  /* the -1 of the other functions: no memory, no thread, no table */

typedef struct WORKER_JOB WORKER_JOB;

typedef void WORKER_CLEANUP_FUNC(WORKER_JOB* pJob);  /* frees the job; runs after the handler */
typedef void WORKER_HANDLER_FUNC(WORKER_JOB* pJob);  /* the job's work, on the worker thread */
typedef int  WORKER_ABORT_FUNC(void* pContext);      /* negative = give up waiting for a slot */

/* The head of every job record; users extend it behind these fields. */
struct WORKER_JOB {
  WORKER_CLEANUP_FUNC* pfCleanup;  /* called after the handler (may be null) */
  void*    pPara;                  /* owned by the job; the shut-down job's event to set (may be null) */
  void*    pOwner;                 /* object that asked for the job, or null */
  uint32_t Id;                     /* index into the job table */
  uint32_t Result;                 /* for the job's own use; posters set 0 */
};

/* One post request; lives on the poster's stack for the call. */
typedef struct WORKER_POST {
  WORKER_JOB*        pJob;            /* the job to post */
  WORKER_ABORT_FUNC* pfAbort;         /* asked before each wait on a full ring (may be null) */
  void*              pContext;        /* handed to pfAbort */
  int32_t            TimeoutMs;       /* -1 = wait without limit; 0 (or another negative value) = do not wait */
  uint32_t           PollIntervalMs;  /* between checks of a full ring; 0 counts as 1 */
} WORKER_POST;

/* One row of the job table; a job's id is its row index. The last row is
 * the shut-down entry: its handler is never called and may be null. */
typedef struct WORKER_JOB_DESC {
  WORKER_HANDLER_FUNC* pfHandler;     /* may be null: the job only gets its cleanup */
  const char*          sDescription;  /* names the job (not read by the worker) */
} WORKER_JOB_DESC;

typedef struct WORKER_TIMER WORKER_TIMER;
typedef int WORKER_TIMER_FUNC(WORKER_TIMER* pTimer);  /* 0 = run again, non-zero = end the timer */

/* A periodic timer node, allocated with SYS_MEM_Alloc; when the timer ends
 * the worker frees its context and the node (both with SYS_MEM_Free). */
struct WORKER_TIMER {
  WORKER_TIMER*      pNext;       /* next node of the list */
  WORKER_TIMER*      pPrev;       /* previous node, null for the head */
  WORKER_TIMER_FUNC* pfCallback;  /* run when due, on the worker thread */
  void*              pContext;    /* freed with the node when the timer ends (may be null) */
  uint32_t           IntervalMs;  /* period */
  uint32_t           Due;         /* SYS_GetTickMs value of the next run; 0 in a fresh node = due at once */
};

/* Takes (without time-out) and releases the ring lock. The lock is created
 * once, on first use, and lives for the whole process. */
void WORKER_Lock(void);
void WORKER_Unlock(void);

/* The name of the worker's thread ("WORKER" by default); a start option,
 * so only before the worker started: the first WORKER_SetJobTable (or post)
 * starts it. The kernel keeps the first 15 characters. 0, or -1 once the
 * worker has started or for a null or empty name (nothing changed). */
int WORKER_SetThreadName(const char* sName);

/* Creates the thread (named as WORKER_SetThreadName chose) and the wake-up event when they do not exist
 * yet; called with the ring lock held. 0, or -1 when they cannot be made or
 * the worker has shut down. */
int WORKER_Start(void);

/* Installs a copy of the job table (the previous copy is freed) and starts
 * the worker. Install it before the first post. 0, or -1 (no memory, no
 * thread, a null table with a count, or the worker has shut down). */
int WORKER_SetJobTable(const WORKER_JOB_DESC* paTable, uint32_t NumEntries);

/* Puts the job into the ring and wakes the worker, waiting while the ring is
 * full. WORKER_POST_OK; WORKER_POST_SHUTDOWN once the worker shut down (also
 * for a null request or job); WORKER_POST_TIMEOUT when the ring stayed full
 * for the time-out; WORKER_POST_ABORTED when pfAbort returned a negative
 * value. pfAbort runs on the poster's thread with the ring lock held. */
int WORKER_PostJobEx(const WORKER_POST* pPost);
/* WORKER_PostJobEx without abort callback, without time-out, polling every 1 ms. */
int WORKER_PostJob(WORKER_JOB* pJob);

/* The poster's side of the shut-down: posts the shut-down entry StopId
 * (the table's last id) with an event in its pPara and waits until the
 * worker has ended, calling pfWhileWaiting every StepMs while it waits (a
 * GUI thread keeps its events flowing so), or blocking when it is null.
 * 0 once the worker has ended; -1 when no event could be made or the post
 * was refused (the worker shut down already). */
int WORKER_Shutdown(uint32_t StopId, void (*pfWhileWaiting)(void), uint32_t StepMs);

/* Puts a prepared node at the head of the timer list. Takes no lock and does
 * not wake the worker: call it on the worker thread (in a job handler or a
 * timer callback). */
void WORKER_AddTimer(WORKER_TIMER* pTimer);
/* Removes a node from the timer list (worker thread only); frees nothing. A
 * node that is not in the list is left alone. */
void WORKER_UnlinkTimer(WORKER_TIMER* pTimer);

#ifdef __cplusplus
}
#endif

#endif
