/*
 * QVIEW_REQUESTS: the window's side of the requests of QVIEW_GUI.h. Every
 * request copies its text into the one record below under the GUI lock (a
 * recursive lock, so GUI-thread code that holds it may run slots that take
 * it again) and then asks the sink to emit the window's queued signal. The
 * window reads and clears the record in its slots under the same lock.
 *
 *   QVIEW_REQ_Init(&Sink, 0);  ...  QVIEW_REQ_SetClosing();  ...  QVIEW_REQ_Exit();
 *
 * Once the window is closing, progress updates report "cancelled" and
 * message boxes return at once without a box, so that no job waits for a
 * GUI thread that waits for the worker.
 */
#ifndef QVIEW_REQUESTS_H
#define QVIEW_REQUESTS_H

#include <stdint.h>

#include <atomic>

/* The window's signals, in the order the window declares them. */
enum QVIEW_SIGNAL {
  QVIEW_SIG_UPDATE_GUI,
  QVIEW_SIG_UPDATE_NUM_BYTES_RECV,
  QVIEW_SIG_SHOW_MSG_BOX,
  QVIEW_SIG_CHANNEL_INFO_DIALOG,
  QVIEW_SIG_RECONNECT_DIALOG,
  QVIEW_SIG_PROG_DLG_OPEN,
  QVIEW_SIG_PROG_DLG_CLOSE,
  QVIEW_SIG_DATA_LOGGER_STOP,
};

typedef struct {
  void (*pfEmit)(void* pContext, QVIEW_SIGNAL Signal);   /* emits the queued signal (any thread) */
  /* Hands a position to the open progress dialog: -1 when it was cancelled,
   * else 0 (also without a dialog). May be null. */
  int (*pfProgressValue)(void* pContext, int Pos);
  void* pContext;
} QVIEW_REQ_SINK;

#define QVIEW_REQ_STATUS_SIZE   256
#define QVIEW_REQ_ALLTERM_SIZE  128
#define QVIEW_REQ_LOG_SIZE      2048
#define QVIEW_REQ_BOXTEXT_SIZE  2048

/* The request fields; read and cleared by the window under the lock. */
typedef struct {
  char     acStatus[QVIEW_REQ_STATUS_SIZE];      /* status bar field 1 */
  char     acActivity[QVIEW_REQ_STATUS_SIZE];    /* field 2 */
  uint32_t NumBytesRecv;                         /* field 3 */
  char     acAllTermMsg[QVIEW_REQ_ALLTERM_SIZE]; /* viewer messages for "All Terminals" */
  char     acPendingLog[QVIEW_REQ_LOG_SIZE];     /* coloured lines for the "Log" view */
  char     acProgTitle[QVIEW_REQ_STATUS_SIZE];
  char     acProgText[QVIEW_REQ_STATUS_SIZE];
  int      ProgMin, ProgMax;
  char     acBoxCaption[QVIEW_REQ_STATUS_SIZE];
  char     acBoxText[QVIEW_REQ_BOXTEXT_SIZE];
  std::atomic<int> MsgBoxPending;                /* set by the worker, cleared by the GUI thread */
  std::atomic<int> ProgCancelled;                /* the last progress update reported a cancel */
  std::atomic<int> Closing;                      /* the window is closing */
} QVIEW_REQ_FIELDS;

/* Clears the fields, creates the lock and takes the sink; the colour set
 * of the log lines is the dimmed one ("-b") when Dim is set. 0 or -1. */
int  QVIEW_REQ_Init(const QVIEW_REQ_SINK* pSink, int Dim);
/* Drops the sink: later requests only fill the fields and boxes are not
 * shown. The lock stays for a worker that outlives the window. */
void QVIEW_REQ_Exit(void);
void QVIEW_REQ_Lock(void);     /* GUI_Lock */
void QVIEW_REQ_Unlock(void);   /* GUI_Unlock */
QVIEW_REQ_FIELDS* QVIEW_REQ_Fields(void);
/* From now on progress updates report a cancel and boxes are not shown. */
void QVIEW_REQ_SetClosing(void);
/* The GUI thread closed the requested box: clears it and releases the worker. */
void QVIEW_REQ_MsgBoxDone(void);

#endif
