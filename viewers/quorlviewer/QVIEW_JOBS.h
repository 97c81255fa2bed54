/*
 * QVIEW_JOBS: the viewer's work on the suite's one worker thread
 * ("WorkerThread"): the job records and the ten-row job table, the state
 * the jobs share with the window (flags, session slot, channel table, log
 * files), and posting.
 *
 *   QVIEW_StartWorker();
 *   QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CONNECT);  QVIEW_FillConnectJob(p, 0);  QVIEW_PostJob(p);
 *   ...
 *   QVIEW_StopWorker(nullptr);   // the end job; the worker-ended flag follows
 *
 * Completions run on the worker right after their handler; they report
 * through the window requests (QVIEW_GUI.h) and repost the two loops (read,
 * data log) while their activity lasts.
 */
#ifndef QVIEW_JOBS_H
#define QVIEW_JOBS_H

#include <atomic>
#include <stdint.h>

#include "QUORL.h"
#include "QVIEW.h"
#include "CUSTTEXTVIEW.h"
#include "SYS.h"
#include "WORKER.h"

#define QVIEW_JOB_READ           0
#define QVIEW_JOB_SEND           1
#define QVIEW_JOB_CONNECT        2
#define QVIEW_JOB_DISCONNECT     3
#define QVIEW_JOB_CHANNEL_INFO   4
#define QVIEW_JOB_START_TERM_LOG 5
#define QVIEW_JOB_STOP_TERM_LOG  6
#define QVIEW_JOB_DATA_LOG       7
#define QVIEW_JOB_STOP_DATA_LOG  8
#define QVIEW_JOB_END            9
#define QVIEW_NUM_JOBS           10

#define QVIEW_READ_SIZE      65536  /* one read of channel 0 or 1 */
#define QVIEW_MAX_INPUT      2047   /* characters of one send */
#define QVIEW_ROWS_START     8      /* channel rows per direction at first */
#define QVIEW_ROWS_MAX       64     /* ... and at most */
#define QVIEW_CHANNEL_NAME_SIZE 64

typedef struct QVIEW_CHANNEL_ROW {
  int32_t Index;
  int32_t BufferSize;
  int32_t Mode;  /* the channel's flags & 3 */
  char    acName[QVIEW_CHANNEL_NAME_SIZE];
} QVIEW_CHANNEL_ROW;

typedef struct QVIEW_CHANNEL_LIST {
  QVIEW_CHANNEL_ROW* paRows;
  int32_t NumChannels;
  int32_t Capacity;
} QVIEW_CHANNEL_LIST;

typedef struct QVIEW_CHANNEL_TABLE {
  QVIEW_CHANNEL_LIST Down;  /* "DownChannels" */
  QVIEW_CHANNEL_LIST Up;    /* "UpChannels" */
} QVIEW_CHANNEL_TABLE;

/* One job: the worker's head (Id = kind, Result, pfCleanup = completion,
 * pOwner = the window), then what the kinds need. Zero-filled before use. */
typedef struct QVIEW_JOB {
  WORKER_JOB Head;
  uint64_t aReserved[2];
  QuorlSession** ppSession;      /* connect, disconnect: the session slot */
  QuorlSession*  pSession;       /* read, send, channel info, data log */
  /* read */
  uint8_t*      pBuffer;
  uint32_t      BufferSize;
  CustTextView* pAllView;        /* read, send, terminal log */
  CustTextView* apView[QVIEW_NUM_TERMINALS];  /* read; send: [0] */
  /* send */
  uint8_t  RetrySend;
  uint32_t Length;               /* in: the text's; out: with the line end */
  int32_t  Echo;
  int32_t  EOLMode;
  int32_t  BytesSent;
  char     acText[QVIEW_MAX_INPUT + 1];
  /* connect, disconnect */
  uint8_t  Attach, Reattach, ForceGo;
  uint32_t LocalPort;
  int32_t  WasConnected;
  /* channel info */
  QVIEW_CHANNEL_TABLE* pTable;
  /* logs */
  char        acPath[QVIEW_PATH_SIZE];
  SYS_HANDLE* phFile;
} QVIEW_JOB;

/* What the jobs share with the window; one for the process. Flags that the
 * window writes and the worker reads are atomics. */
typedef struct QVIEW_STATE {
  std::atomic<int> Connected;
  std::atomic<int> TermLogging;
  std::atomic<int> DataLogging;
  std::atomic<int> WorkerEnded;
  QuorlSession* pSession;          /* the session slot (worker thread only) */
  int  CurrentTerminal;            /* of the stream, kept between reads; 0 after a disconnect */
  int  PendingSwitch;              /* a switch byte ended the last read: its digit comes first in the next */
  QVIEW_JOB ReadJob;               /* the read loop's record */
  QVIEW_JOB ChannelJob;            /* the channel-info record */
  uint8_t abReceive[QVIEW_READ_SIZE + 1];
  uint8_t abDataLog[QVIEW_READ_SIZE];
  QVIEW_CHANNEL_TABLE Channels;
  SYS_HANDLE hTermLog;
  SYS_HANDLE hDataLog;
  CustTextView* pAllView;          /* the views the read and send jobs write to */
  CustTextView* apView[QVIEW_NUM_TERMINALS];
} QVIEW_STATE;

extern QVIEW_STATE QVIEW_State;

/* Names the worker "WorkerThread", installs the job table and clears the
 * shared state (the channel rows start with 8 per direction). 0 or -1. */
int  QVIEW_StartWorker(void);
/* WORKER_PostJob; a job the worker refused (after the end) is freed when
 * it lives on the heap. Its result. */
int  QVIEW_PostJob(QVIEW_JOB* pJob);
/* Posts the end job and waits until the worker has ended (calling
 * pfWhileWaiting every 10 ms, may be null); then the worker-ended flag. */
int  QVIEW_StopWorker(void (*pfWhileWaiting)(void));
/* A zero-filled job of a kind with its completion: on the heap, except the
 * read and channel-info records, which live in the shared state. */
QVIEW_JOB* QVIEW_NewJob(uint32_t Kind);
/* Fillers of the window's requests: a connect from the connection record,
 * a send of one input line from the settings. */
void QVIEW_FillConnectJob(QVIEW_JOB* pJob, uint8_t Reattach);
void QVIEW_FillSendJob(QVIEW_JOB* pJob, const char* sText);

/* The handlers (worker thread). */
void QVIEW_JobRead(WORKER_JOB* pJob);
void QVIEW_JobSend(WORKER_JOB* pJob);
void QVIEW_JobConnect(WORKER_JOB* pJob);
void QVIEW_JobDisconnect(WORKER_JOB* pJob);
void QVIEW_JobChannelInfo(WORKER_JOB* pJob);
void QVIEW_JobStartTermLog(WORKER_JOB* pJob);
void QVIEW_JobStopTermLog(WORKER_JOB* pJob);
void QVIEW_JobDataLog(WORKER_JOB* pJob);
void QVIEW_JobStopDataLog(WORKER_JOB* pJob);

/* The demultiplexer of one chunk of terminal text: runs to the views of
 * their terminals; the current terminal and a pending switch carry over. */
void QVIEW_SplitTerminals(const uint8_t* p, uint32_t n);
/* Channel descriptions 0 .. Count - 1 of a direction into rows; stops at the first failure. */
void QVIEW_FillChannelRows(QuorlSession* pSession, QVIEW_CHANNEL_ROW* paRows, int Count, int Direction);
/* Close and free the session in the slot, clear the slot. */
void QVIEW_FreeSession(QuorlSession** ppSlot);
/* The terminal log's line callback: hands the line to the window. */
void QVIEW_WriteTermLog(const char* sText, unsigned NumBytes);
/* The read completion after a lost attach session: reconnect, or ask. */
void QVIEW_OnConnectionLost(QuorlSession* pSession);

#endif
