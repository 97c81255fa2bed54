/*
 * The requests of QVIEW_GUI.h as the program's window takes them: copy
 * under the GUI lock, then emit. Texts are cut to their fields.
 */
#include "QVIEW_REQUESTS.h"

#include <stdio.h>
#include <string.h>

#include "QVIEW.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_LOG.h"
#include "QVIEW_WINTEXT.h"
#include "SYS.h"

namespace {

QVIEW_REQ_FIELDS _Fields;
SYS_MUTEX* _pLock;
QVIEW_REQ_SINK _Sink;
bool _HasSink;
const char* _asColour[3];   /* log, warning, error */

// snprintf cuts a long text and still ends it with a zero: a 256-byte field keeps 255 characters.
// The text goes in as an argument, so a percent sign in it is not taken as a format.
void _Copy(char* acDest, size_t Size, const char* s) {
  snprintf(acDest, Size, "%s", s);
}

/* Under the lock, so that the window cannot drop the sink meanwhile; a
 * queued emit only posts an event. */
void _Emit(QVIEW_SIGNAL Signal) {
  QVIEW_REQ_Lock();
  if (_HasSink && _Sink.pfEmit != nullptr) {
    _Sink.pfEmit(_Sink.pContext, Signal);
  }
  QVIEW_REQ_Unlock();
}

void _AddLine(int Kind, const char* sPrefix, const char* sText) {
  if (sText == nullptr) {
    return;
  }
  // Kind picks the colour: 0 log, 1 warning, 2 error. Lines gather in the pending field until the
  // window's update takes them, so several requests may be shown by one pass.
  QVIEW_REQ_Lock();
  QVIEW_AppendColouredLine(_Fields.acPendingLog, sizeof(_Fields.acPendingLog), _asColour[Kind], sPrefix, sText);
  QVIEW_REQ_Unlock();
  _Emit(QVIEW_SIG_UPDATE_GUI);
}

void _SetText(char* acField, const char* sText) {
  if (sText == nullptr) {
    return;
  }
  QVIEW_REQ_Lock();
  // The size is fixed, so acField must be a field of QVIEW_REQ_STATUS_SIZE bytes. A new text
  // replaces one not yet shown; only the latest state matters here.
  _Copy(acField, QVIEW_REQ_STATUS_SIZE, sText);
  QVIEW_REQ_Unlock();
  _Emit(QVIEW_SIG_UPDATE_GUI);
}

}  // namespace

int QVIEW_REQ_Init(const QVIEW_REQ_SINK* pSink, int Dim) {
  QVIEW_REQ_FIELDS& f = _Fields;
  f.acStatus[0] = f.acActivity[0] = f.acAllTermMsg[0] = f.acPendingLog[0] = '\0';
  f.acProgTitle[0] = f.acProgText[0] = f.acBoxCaption[0] = f.acBoxText[0] = '\0';
  f.NumBytesRecv = 0;
  f.ProgMin = f.ProgMax = 0;
  _Fields.MsgBoxPending = 0;
  _Fields.ProgCancelled = 0;
  _Fields.Closing = 0;
  // The lock is made once and reused by a later Init, as Exit leaves it in place. The fields above
  // are reset without it, so Init belongs before any other thread sends requests. If it cannot be
  // made, -1 is returned and Lock and Unlock do nothing.
  if (_pLock == nullptr) {
    _pLock = SYS_MUTEX_Create(nullptr);
  }
  _HasSink = pSink != nullptr;
  if (_HasSink) {
    _Sink = *pSink;
  }
  static const char* const asBright[3] = {"\033[1;32m", "\033[1;33m", "\033[1;31m"};
  static const char* const asDim[3] = {"\033[2;32m", "\033[2;33m", "\033[2;31m"};
  for (int i = 0; i < 3; ++i) {
    _asColour[i] = Dim ? asDim[i] : asBright[i];
  }
  return _pLock != nullptr ? 0 : -1;
}

void QVIEW_REQ_Exit(void) {
  // Waits for an emit in progress to finish, since _Emit holds the lock while it uses the sink;
  // afterwards the sink's context is no longer used for signals.
  QVIEW_REQ_Lock();
  _HasSink = false;
  QVIEW_REQ_Unlock();
  /* the lock stays: a worker that outlived the window may still take it */
}

void QVIEW_REQ_Lock(void) {
  if (_pLock != nullptr) {
    SYS_MUTEX_Lock(_pLock, SYS_INFINITE);
  }
}

void QVIEW_REQ_Unlock(void) {
  if (_pLock != nullptr) {
    SYS_MUTEX_Unlock(_pLock);
  }
}

QVIEW_REQ_FIELDS* QVIEW_REQ_Fields(void) { return &_Fields; }

void QVIEW_REQ_SetClosing(void) {
  // The marks are atomic and set without the lock. Closing alone already ends the wait in
  // QVIEW_GuiMessageBox and makes QVIEW_GuiProgressCancelled report 1.
  _Fields.Closing = 1;
  _Fields.ProgCancelled = 1;
  _Fields.MsgBoxPending = 0;   /* a worker waiting for a box goes on */
}

void QVIEW_REQ_MsgBoxDone(void) {
  QVIEW_REQ_Lock();
  _Fields.acBoxCaption[0] = '\0';
  _Fields.acBoxText[0] = '\0';
  _Fields.MsgBoxPending = 0;
  QVIEW_REQ_Unlock();
}

void QVIEW_GuiSetStatus(const char* sText) { _SetText(_Fields.acStatus, sText); }
void QVIEW_GuiSetActivity(const char* sText) { _SetText(_Fields.acActivity, sText); }
void QVIEW_GuiLog(const char* sText) { _AddLine(0, "LOG: ", sText); }
void QVIEW_GuiWarning(const char* sText) { _AddLine(1, "WARNING: ", sText); }
void QVIEW_GuiError(const char* sText) { _AddLine(2, "ERROR: ", sText); }

void QVIEW_GuiAllTermMessage(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  QVIEW_REQ_Lock();
  // Appends to what the window has not fetched yet. With 100 characters waiting in the 128-byte
  // field, 28 bytes are left, so 27 more characters fit; a full field has one byte left, which
  // takes just the final zero.
  const size_t Len = strlen(_Fields.acAllTermMsg);
  _Copy(_Fields.acAllTermMsg + Len, sizeof(_Fields.acAllTermMsg) - Len, sText);
  QVIEW_REQ_Unlock();
  _Emit(QVIEW_SIG_UPDATE_GUI);
}

void QVIEW_GuiAddBytes(uint32_t NumBytes) {
  QVIEW_REQ_Lock();
  // The total is an unsigned 32-bit number and starts again from 0 after 4294967295.
  _Fields.NumBytesRecv += NumBytes;
  QVIEW_REQ_Unlock();
  _Emit(QVIEW_SIG_UPDATE_NUM_BYTES_RECV);
}

void QVIEW_GuiProgressOpen(const char* sTitle, const char* sText, int Min, int Max) {
  QVIEW_REQ_Lock();
  _Copy(_Fields.acProgTitle, sizeof(_Fields.acProgTitle), sTitle != nullptr ? sTitle : "");
  _Copy(_Fields.acProgText, sizeof(_Fields.acProgText), sText != nullptr ? sText : "");
  _Fields.ProgMin = Min;
  _Fields.ProgMax = Max;
  // A new progress run clears the cancel of the last one, but not while closing, so that a job
  // started late still sees itself cancelled.
  if (!_Fields.Closing) {
    _Fields.ProgCancelled = 0;
  }
  QVIEW_REQ_Unlock();
  _Emit(QVIEW_SIG_PROG_DLG_OPEN);
}

void QVIEW_GuiProgressUpdate(int Pos) {
  if (_Fields.Closing) {
    _Fields.ProgCancelled = 1;
    return;
  }
  QVIEW_REQ_Lock();
  const bool HasValue = _HasSink && _Sink.pfProgressValue != nullptr;
  // The sink is copied under the lock and called after its release, so the callback does not run
  // with the GUI lock held. A negative result marks the cancel, which the job reads through
  // QVIEW_GuiProgressCancelled.
  const QVIEW_REQ_SINK Sink = _Sink;
  QVIEW_REQ_Unlock();
  if (HasValue && Sink.pfProgressValue(Sink.pContext, Pos) < 0) {
    _Fields.ProgCancelled = 1;
  }
}

int QVIEW_GuiProgressCancelled(void) { return _Fields.ProgCancelled || _Fields.Closing ? 1 : 0; }

void QVIEW_GuiProgressClose(void) { _Emit(QVIEW_SIG_PROG_DLG_CLOSE); }

void QVIEW_GuiMessageBox(const char* sCaption, const char* sText) {
  if (_Fields.Closing) {
    return;
  }
  QVIEW_REQ_Lock();
  _Copy(_Fields.acBoxCaption, sizeof(_Fields.acBoxCaption), sCaption != nullptr ? sCaption : QVIEW_GetProgramName());
  _Copy(_Fields.acBoxText, sizeof(_Fields.acBoxText), sText != nullptr ? sText : "");
  // Raised before the signal goes out, since the slot shows a box only when it finds this mark.
  // The caller then blocks until the GUI thread clears it, so this must not be called on that
  // thread. Without a sink nobody would clear it, hence the early return.
  _Fields.MsgBoxPending = 1;
  const bool Shown = _HasSink;
  QVIEW_REQ_Unlock();
  if (!Shown) {
    _Fields.MsgBoxPending = 0;
    return;
  }
  _Emit(QVIEW_SIG_SHOW_MSG_BOX);
  while (_Fields.MsgBoxPending && !_Fields.Closing) {
    // Polls the mark, so the caller goes on up to about 100 ms after the box was closed.
    SYS_Sleep(100);
  }
}

void QVIEW_GuiWriteTermLog(const char* sText, uint32_t Len) {
  if (sText == nullptr || Len == 0) {
    return;
  }
  QVIEW_REQ_Lock();
  // Flag and handle are tested under the lock that _StopLog takes to clear the flag, so no write
  // begins after logging was stopped.
  if (QVIEW_State.TermLogging && QVIEW_State.hTermLog != SYS_INVALID_HANDLE) {
    QVIEW_WriteLogFile(QVIEW_State.hTermLog, sText, Len);
  }
  QVIEW_REQ_Unlock();
}

void QVIEW_GuiShowChannelDialog(void) { _Emit(QVIEW_SIG_CHANNEL_INFO_DIALOG); }
void QVIEW_GuiAskReconnect(void) { _Emit(QVIEW_SIG_RECONNECT_DIALOG); }
void QVIEW_GuiStopDataLogger(void) { _Emit(QVIEW_SIG_DATA_LOGGER_STOP); }
void QVIEW_GuiUpdate(void) { _Emit(QVIEW_SIG_UPDATE_GUI); }

void QVIEW_GuiSettingsError(const char* sText) {
  QVIEW_REQ_Lock();
  const bool HasWindow = _HasSink;
  QVIEW_REQ_Unlock();
  // Without a window, before Init or after Exit, the text is dropped here; the line colours are
  // set by Init as well.
  if (HasWindow) {
    QVIEW_GuiLog(sText);
  }
}
