/* QVIEW_JobLogs: terminal logging (every completed line of the "All
 * Terminals" view into the file) and data logging (the raw bytes of
 * channel 1). */
#include <stdlib.h>

#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_LOG.h"

// Starts, feeds and stops two log files, each step a job with a done function that reports the
// outcome. The terminal log is fed by a line callback on the p->pAllView view, installed once the
// file is open. The data log is a loop: its job reads and writes one chunk, and its done function
// posts the same job again while QVIEW_State.DataLogging is set. Stopping either log is a separate
// job that closes the file behind phFile.
void QVIEW_WriteTermLog(const char* sText, unsigned NumBytes) { QVIEW_GuiWriteTermLog(sText, NumBytes); }

void QVIEW_JobStartTermLog(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = QVIEW_OpenLogFile(p->phFile, p->acPath, "Terminal");
  if (r == 0) {
    // The callback is set only after the file is open with its header, so no line arrives before
    // there is a file to take it.
    CUSTTEXTVIEW_SetLineCallbackAsync(p->pAllView, QVIEW_WriteTermLog);
  }
  p->Head.Result = (uint32_t)r;
}

void QVIEW__StartTermLogDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  if (r != 0) {
    // The flag is taken back here because no log is running after a failed start.
    QVIEW_State.TermLogging = 0;
    const char* s = r == -1 ? "Failed to create terminal log file."
                    : r == -2 ? "Failed to write to terminal logging file."
                              : "Terminallogger failed.";
    QVIEW_GuiMessageBox("Terminallogger error", s);
    QVIEW_GuiError(s);
  } else {
    QVIEW_GuiLog("Terminal logging started.");
    QVIEW_GuiSetStatus("Terminal logging started.");
  }
  free(p);
}

void QVIEW_JobStopTermLog(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  // This must come before the close, since the line handed over still has to reach the open file.
  CUSTTEXTVIEW_ClearLineCallbackAsync(p->pAllView);  /* hands the pending line over first */
  p->Head.Result = (uint32_t)QVIEW_CloseLogFile(p->phFile);
}

void QVIEW__StopTermLogDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  if (r != 0) {
    const char* s = r == -1 ? "Terminal log already closed."
                    : r == -2 ? "Failed to write to terminal logging file."
                              : "Terminallogger failed.";
    QVIEW_GuiMessageBox("Terminallogger error", s);
    QVIEW_GuiError(s);
  } else {
    QVIEW_GuiLog("Terminal logging stopped.");
    QVIEW_GuiSetStatus("Terminal logging stopped.");
  }
  free(p);
}

// Result carries the bytes logged, 0 for an idle pass, or -1 to -3 for a failed read, write or
// open.
void QVIEW_JobDataLog(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  p->Head.Result = 0;
  if (!QVIEW_State.DataLogging) {
    return;
  }
  // The file is opened on the first pass; later passes find a valid handle and skip the open. A
  // header that could not be written also ends as -3.
  if (*p->phFile == SYS_INVALID_HANDLE && QVIEW_OpenLogFile(p->phFile, p->acPath, "Data") != 0) {
    p->Head.Result = (uint32_t)-3;
    return;
  }
  QuorlSession* s = *p->ppSession;
  // With no session the pass counts as idle, so the loop keeps running with the file open and goes
  // on once a session is in the slot.
  if (s == nullptr) {
    return;
  }
  int n = s->pfRead(s, QVIEW_State.abDataLog, sizeof(QVIEW_State.abDataLog), 1);
  if (n < 0) {
    p->Head.Result = (uint32_t)-1;
  } else if (n > 0 && QVIEW_WriteLogFile(*p->phFile, QVIEW_State.abDataLog, (uint32_t)n) != 0) {
    p->Head.Result = (uint32_t)-2;
  } else {
    // A read of 300 bytes written whole gives 300, and the next pass follows without a pause.
    p->Head.Result = (uint32_t)n;
  }
}

void QVIEW__DataLogDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  if (r < 0) {
    const char* s = r == -1   ? "Failed to read data from channel 1."
                    : r == -2 ? "Failed to write to data log file."
                    : r == -3 ? "Could not create data log file"
                              : "Datalogger failed.";
    QVIEW_GuiMessageBox("Datalogger error", s);
    QVIEW_GuiError(s);
    // On an error the logger is stopped and the job freed instead of posted, which ends the loop.
    QVIEW_GuiStopDataLogger();
    free(p);
    return;
  }
  // Once logging is switched off, the loop ends here and frees its job; the file is left to the
  // stop job.
  if (!QVIEW_State.DataLogging) {
    free(p);
    return;
  }
  if (r == 0) {
    // Only an idle pass waits, which limits polling of an empty channel to about 20 passes a
    // second.
    SYS_Sleep(50);
  }
  QVIEW_PostJob(p);
}

void QVIEW_JobStopDataLog(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  p->Head.Result = (uint32_t)QVIEW_CloseLogFile(p->phFile);
}

// A result of -1 also arises when logging stops before a first pass has opened the file.
void QVIEW__StopDataLogDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  if (r != 0) {
    const char* s = r == -1 ? "Data log already closed." : r == -2 ? "Failed to write to data log file." : "Datalogger failed.";
    QVIEW_GuiMessageBox("Datalogger error", s);
    QVIEW_GuiError(s);
  } else {
    QVIEW_GuiSetStatus("Data logging stopped.");
  }
  free(p);
}
