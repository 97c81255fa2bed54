/* QVIEW_Worker: the viewer's jobs on the suite's worker ("WorkerThread"):
 * the ten-row table, posting, the end, new job records and their fillers. */
#include <stdlib.h>
#include <string.h>

#include "QVIEW_JOBS.h"
#include "UTIL.h"

// Registers the job table, resets the shared state, and creates, fills, posts and ends the jobs of
// one worker thread. A record from QVIEW_NewJob carries its id, its completion and pointers into
// QVIEW_State, through which a job reaches the session, the channel table and a log file handle.
// The fill functions belong between creation and posting. Read and channel-info records live
// inside QVIEW_State, the others on the heap, and this split decides who may free them.
QVIEW_STATE QVIEW_State;

namespace {

void _Free(WORKER_JOB* pJob) { free(pJob); }

// The rows stand in the same order as the completions in QVIEW_NewJob, which are indexed by kind,
// so a new kind needs its entry at the same place in both.
const WORKER_JOB_DESC _aJobs[QVIEW_NUM_JOBS] = {
    {QVIEW_JobRead, "Read channel 0"},
    {QVIEW_JobSend, "Send input"},
    {QVIEW_JobConnect, "Connect"},
    {QVIEW_JobDisconnect, "Disconnect"},
    {QVIEW_JobChannelInfo, "Channel info"},
    {QVIEW_JobStartTermLog, "Start terminal log"},
    {QVIEW_JobStopTermLog, "Stop terminal log"},
    {QVIEW_JobDataLog, "Data log"},
    {QVIEW_JobStopDataLog, "Stop data log"},
    {nullptr, "End"},
};

// Must agree with the choice of storage in QVIEW_NewJob: passing a record that is a member of
// QVIEW_State to free() would corrupt the heap.
bool _OnHeap(uint32_t Kind) { return Kind != QVIEW_JOB_READ && Kind != QVIEW_JOB_CHANNEL_INFO; }

// Frees the rows of an earlier start first; if the allocation fails, the capacity is 0 and no row
// may be written.
void _InitRows(QVIEW_CHANNEL_LIST* pList) {
  free(pList->paRows);
  pList->paRows = static_cast<QVIEW_CHANNEL_ROW*>(calloc(QVIEW_ROWS_START, sizeof(QVIEW_CHANNEL_ROW)));
  pList->Capacity = pList->paRows != nullptr ? QVIEW_ROWS_START : 0;
  pList->NumChannels = 0;
}

}  // namespace

/* The completions, one per kind (QVIEW_Job*.cpp). */
void QVIEW__ReadDone(WORKER_JOB* pJob);
void QVIEW__SendDone(WORKER_JOB* pJob);
void QVIEW__ConnectDone(WORKER_JOB* pJob);
void QVIEW__DisconnectDone(WORKER_JOB* pJob);
void QVIEW__ChannelInfoDone(WORKER_JOB* pJob);
void QVIEW__StartTermLogDone(WORKER_JOB* pJob);
void QVIEW__StopTermLogDone(WORKER_JOB* pJob);
void QVIEW__DataLogDone(WORKER_JOB* pJob);
void QVIEW__StopDataLogDone(WORKER_JOB* pJob);

int QVIEW_StartWorker(void) {
  QVIEW_STATE& S = QVIEW_State;
  S.Connected = 0;
  S.TermLogging = 0;
  S.DataLogging = 0;
  S.WorkerEnded = 0;
  S.CurrentTerminal = 0;
  S.PendingSwitch = 0;
  S.hTermLog = SYS_INVALID_HANDLE;
  S.hDataLog = SYS_INVALID_HANDLE;
  _InitRows(&S.Channels.Up);
  _InitRows(&S.Channels.Down);
  WORKER_SetThreadName("WorkerThread");  /* refused once the worker runs: it keeps its name */
  return WORKER_SetJobTable(_aJobs, QVIEW_NUM_JOBS);
}

// After a failed post a heap record is already freed, so the caller must not touch pJob again.
int QVIEW_PostJob(QVIEW_JOB* pJob) {
  int r = WORKER_PostJob(&pJob->Head);
  if (r != WORKER_POST_OK && _OnHeap(pJob->Head.Id)) {
    free(pJob);  /* the worker has ended: nobody else would free it */
  }
  return r;
}

int QVIEW_StopWorker(void (*pfWhileWaiting)(void)) {
  int r = WORKER_Shutdown(QVIEW_JOB_END, pfWhileWaiting, 10);
  QVIEW_State.WorkerEnded = 1;
  return r;
}

// Returns null when the allocation fails. For the two shared kinds the same record is wiped and
// handed out again, so it must not still be in use by an earlier post.
QVIEW_JOB* QVIEW_NewJob(uint32_t Kind) {
  static WORKER_CLEANUP_FUNC* const apfDone[QVIEW_NUM_JOBS] = {
      QVIEW__ReadDone,          QVIEW__SendDone,       QVIEW__ConnectDone,      QVIEW__DisconnectDone,
      QVIEW__ChannelInfoDone,   QVIEW__StartTermLogDone, QVIEW__StopTermLogDone, QVIEW__DataLogDone,
      QVIEW__StopDataLogDone,   _Free,
  };
  QVIEW_JOB* p = Kind == QVIEW_JOB_READ           ? &QVIEW_State.ReadJob
                  : Kind == QVIEW_JOB_CHANNEL_INFO ? &QVIEW_State.ChannelJob
                                                   : static_cast<QVIEW_JOB*>(calloc(1, sizeof(QVIEW_JOB)));
  if (p == nullptr) {
    return nullptr;
  }
  if (!_OnHeap(Kind)) {
    memset(p, 0, sizeof(*p));  /* the loops' records live in the shared state */
  }
  p->pTable = &QVIEW_State.Channels;
  p->Head.Id = Kind;
  // A kind beyond the table gets the plain free, which fits because such a record came from
  // calloc.
  p->Head.pfCleanup = Kind < QVIEW_NUM_JOBS ? apfDone[Kind] : _Free;
  p->Head.pOwner = QVIEW_Settings.pMainWindow;
  p->ppSession = &QVIEW_State.pSession;
  p->phFile = Kind == QVIEW_JOB_START_TERM_LOG || Kind == QVIEW_JOB_STOP_TERM_LOG ? &QVIEW_State.hTermLog
                                                                                   : &QVIEW_State.hDataLog;
  p->pAllView = QVIEW_State.pAllView;
  return p;
}

// Without a connection record the job gets no attach, no forced go and port 0.
void QVIEW_FillConnectJob(QVIEW_JOB* p, uint8_t Reattach) {
  const QVIEW_CONN_CONFIG* c = QVIEW_Settings.pConn;
  p->Attach = c != nullptr && c->Attach != 0 ? 1 : 0;
  p->Reattach = Reattach;
  p->ForceGo = c != nullptr ? c->ForceGo : 0;
  p->LocalPort = c != nullptr ? c->LocalPort : 0;
}

void QVIEW_FillSendJob(QVIEW_JOB* p, const char* sText) {
  UTIL_CopyString(p->acText, sText, sizeof(p->acText));
  // Measured on the copy, so the length matches the text even when the copy was cut.
  p->Length = UTIL_StrLen(p->acText);
  // The settings are copied by value, so changing them later does not affect a job already queued.
  p->RetrySend = QVIEW_Settings.RetrySend;
  p->Echo = QVIEW_Settings.EchoInput;
  p->EOLMode = QVIEW_Settings.EOLMode;
  p->apView[0] = QVIEW_State.apView[0];
}
