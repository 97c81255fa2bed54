/*
 * SWOVIEWGUI: the GUI edition's jobs and program functions. All probe work
 * runs as jobs of the one worker thread "WorkerThread"; a job's completion
 * runs on that thread right after its handler.
 *
 *   SWOVIEW_StartWorker();
 *   SWOVIEW_JOB* p = SWOVIEW_NewJob(SWOVIEW_JOB_START, SWOVIEW_OnStartDone, pWindow);
 *   SWOVIEW_PostJob(p);   // 0: the worker owns p until its completion ran
 */
#ifndef SWOVIEWGUI_H
#define SWOVIEWGUI_H

#include <stdint.h>

#include <atomic>

#include "SWOVIEW.h"
#include "WORKER.h"

/* The worker's job table (the index is the job's Id). */
#define SWOVIEW_JOB_MEASURE  0
#define SWOVIEW_JOB_POLL     1
#define SWOVIEW_JOB_SHUTDOWN 2
#define SWOVIEW_JOB_START    3
#define SWOVIEW_JOB_STOP     4  /* the shut-down entry: ends the worker thread */

#define SWOVIEW_POLL_IDLE_MS 10  /* the poll job waits so long after a pass that read nothing */

struct SWOVIEW_JOB;
typedef void SWOVIEW_DONE_FUNC(struct SWOVIEW_JOB* pJob);

/* A posted job, a heap record (SWOVIEW_NewJob) that its completion frees. */
typedef struct SWOVIEW_JOB {
  WORKER_JOB         Head;          /* the worker's part */
  int                Result;        /* start job: 0 when SWO runs, else -1; measure job: the CPU clock in kHz or <= 0 */
  SWOVIEW_POLL*      pPoll;         /* poll job: read buffer and pause buffer */
  uint32_t           ReadSize;      /* poll job: bytes of one port read */
  uint32_t           NumBytesRead;  /* poll job: bytes of the last pass */
  int                JobIndex;
  SWOVIEW_DONE_FUNC* pfDone;        /* the poster's completion (worker thread) */
  void*              pWindow;       /* the poster: main window or configuration dialog */
  std::atomic<int>   Detached;      /* measure job: the dialog is gone, the completion only frees */
} SWOVIEW_JOB;

/* Names the thread and installs the job table; 0 or -1. */
int  SWOVIEW_StartWorker(void);
SWOVIEW_JOB* SWOVIEW_NewJob(int JobIndex, SWOVIEW_DONE_FUNC* pfDone, void* pWindow);
void SWOVIEW_FreeJob(SWOVIEW_JOB* pJob);  /* also the poll record it holds */
/* 0 when posted (the worker owns the job now), -1 when the worker has shut
 * down (the job stays with the caller). */
int  SWOVIEW_PostJob(SWOVIEW_JOB* pJob);
/* Posts the stop job and waits until the worker thread has ended (the jobs
 * queued before it ran, those behind it only had their completion). */
void SWOVIEW_StopWorker(void);

/* The handlers (worker thread). */
void SWOVIEW_MeasureJob(SWOVIEW_JOB* pJob);
void SWOVIEW_PollJob(SWOVIEW_JOB* pJob);
void SWOVIEW_ShutdownJob(SWOVIEW_JOB* pJob);
void SWOVIEW_StartJob(SWOVIEW_JOB* pJob);

/* Program strings: "Kovren Zelvo SWO Viewer V9.64", the user guide. */
const char* SWOVIEW_GetAppTitle(void);
extern const char SWOVIEW_USER_GUIDE_URL[];

/* Tests: the poll job's read size and pause limit (0: SWOVIEW_READ_SIZE,
 * SWOVIEW_PAUSE_MAX), taken by the next start. */
void SWOVIEW_TEST_SetPollLimits(uint32_t ReadSize, uint32_t PauseMax);

/* Program entry; 0. */
int SWOVIEW_Main(int argc, char** argv);

#endif
