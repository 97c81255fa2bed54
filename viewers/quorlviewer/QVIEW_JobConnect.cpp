/* QVIEW_JobConnect: making and ending the session (connect, disconnect),
 * and what a lost attach session leads to. */
#include <stdlib.h>
#include <string.h>

#include "PRINTF.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"

// Makes, ends and restores the one session held in a slot that the jobs reach through ppSession. A
// connect job empties the slot, puts a new session there, opens and starts it, and leaves a code
// in Head.Result; its done function then starts the read loop or shows the error. A disconnect job
// empties the slot and resets the terminal switching. After a lost connection the user is asked,
// or a reattach is posted at once. Freeing closes the session first and does nothing on an empty
// slot.
void QVIEW_FreeSession(QuorlSession** ppSlot) {
  QuorlSession* s = *ppSlot;
  if (s == nullptr) {
    return;
  }
  s->pfClose(s);
  free(s);
  *ppSlot = nullptr;
}

void QVIEW_JobConnect(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  QVIEW_FreeSession(p->ppSession);
  char acText[128];
  // Port serves the log text only; QUORL_InitAttach gets LocalPort as it stands, even when it is
  // 0.
  uint32_t Port = p->LocalPort != 0 ? p->LocalPort : QVIEW_DEFAULT_PORT;
  if (p->Attach) {
    PRINTF_Snprintf(acText, sizeof(acText),
                    p->Reattach ? "Reattaching to existing Zelvo connection (port %u)..."
                                : "Attaching to existing Zelvo connection (port %u)...",
                    Port);
  } else {
    const QVIEW_CONN_CONFIG* c = QVIEW_Settings.pConn;
    PRINTF_Snprintf(acText, sizeof(acText), "Connecting to Zelvo via %s...",
                    c != nullptr && c->HostIF == 1 ? "USB" : "TCP/IP");
  }
  QVIEW_GuiSetActivity("Establishing Zelvo connection...");
  QVIEW_GuiLog(acText);
  QuorlSession* s = static_cast<QuorlSession*>(calloc(1, sizeof(QuorlSession)));
  // This value stays when calloc fails, so running out of memory ends as "Could not connect to
  // Zelvo.".
  int r = -2;
  if (s != nullptr) {
    if (p->Attach) {
      QUORL_InitAttach(s, p->Reattach, p->LocalPort);
      // QVIEW_OnConnectionLost reads this flag to choose between asking and reattaching. Without a
      // connection record it is 0, which means reattaching unasked.
      s->NoAutoReconnect = QVIEW_Settings.pConn != nullptr && QVIEW_Settings.pConn->Reconnect == 0 ? 1 : 0;
    } else {
      QUORL_InitDirect(s, p->ForceGo);
    }
    *p->ppSession = s;
    // The session is already in the slot, so after a failed open or start it stays there until the
    // next connect or disconnect job closes and frees it.
    int Open = s->pfOpen(s);
    if (Open < 0) {
      QVIEW_GuiMessageBox(QVIEW_GetProgramName(), "Could not connect to Zelvo.");
      // Only an attach can end as cancelled by the user; a direct connection that returns -1 here
      // counts as a plain failure, -2.
      r = p->Attach && Open == -1 ? -1 : -2;
    } else if (s->pfStart(s) < 0) {
      QVIEW_GuiMessageBox(QVIEW_GetProgramName(), "Could not connect to target.");
      r = -3;
    } else {
      r = 0;
    }
  }
  QVIEW_GuiSetActivity("");
  p->Head.Result = (uint32_t)r;
}

void QVIEW__ConnectDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int r = (int)p->Head.Result;
  if (r == 0) {
    QVIEW_State.Connected = 1;
    QVIEW_GuiSetStatus("Quorl Viewer connected.");
    QVIEW_GuiLog("Quorl Viewer connected.");
    // The read job lives in QVIEW_State, not on the heap, so it is cleared for each connection and
    // must not be freed.
    QVIEW_JOB* pRead = &QVIEW_State.ReadJob;
    memset(pRead, 0, sizeof(*pRead));
    pRead->Head.Id = QVIEW_JOB_READ;
    extern void QVIEW__ReadDone(WORKER_JOB*);
    pRead->Head.pfCleanup = QVIEW__ReadDone;
    pRead->Head.pOwner = p->Head.pOwner;
    // The job gets the slot, not the session, so each read sees whatever session is there at that
    // moment, or none.
    pRead->ppSession = p->ppSession;
    pRead->pBuffer = QVIEW_State.abReceive;
    pRead->BufferSize = sizeof(QVIEW_State.abReceive);
    pRead->pAllView = QVIEW_State.pAllView;
    memcpy(pRead->apView, QVIEW_State.apView, sizeof(pRead->apView));
    QVIEW_PostJob(pRead);
  } else {
    QVIEW_GuiError(r == -1   ? "Connection buildup cancelled by user."
                   : r == -2 ? "Could not connect to Zelvo."
                   : r == -3 ? "Could not connect to target device."
                             : "Connect failed.");
  }
  QVIEW_GuiUpdate();
  free(p);
}

void QVIEW_JobDisconnect(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  QVIEW_FreeSession(p->ppSession);
  // The next stream starts on terminal 0, and a switch byte left over from the old one cannot
  // swallow its first byte.
  QVIEW_State.CurrentTerminal = 0;
  QVIEW_State.PendingSwitch = 0;
}

void QVIEW__DisconnectDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  QVIEW_State.Connected = 0;
  // The read loop sets WasConnected when it ends on an error; without it the disconnect passes
  // silently.
  if (p->WasConnected) {
    QVIEW_GuiSetStatus("Quorl Viewer disconnected.");
    QVIEW_GuiLog("Quorl Viewer disconnected.");
    QVIEW_GuiAllTermMessage("(Connection lost)");
  }
  free(p);
}

// QVIEW__ReadDone posts the disconnect job before it calls this, so a connect job posted here is
// queued after it. The session may be null; then nobody is asked and the reattach is posted.
void QVIEW_OnConnectionLost(QuorlSession* s) {
  bool Ask = false;
  if (s != nullptr) {
    s->Started = 0;
    Ask = s->NoAutoReconnect != 0;
  }
  QVIEW_GuiLog("Zelvo connection lost.");
  if (Ask) {
    QVIEW_GuiAskReconnect();  /* Yes posts a connect job with reattach 1 */
    return;
  }
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CONNECT);
  if (p != nullptr) {
    QVIEW_FillConnectJob(p, 1);
    QVIEW_PostJob(p);
  }
}
