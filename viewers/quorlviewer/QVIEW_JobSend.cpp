/* QVIEW_JobSend: one input line down channel 0, with its line end, in
 * attempts while the ring is full (when the settings ask so), and its echo. */
#include <stdlib.h>
#include <string.h>

#include "PRINTF.h"
#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"

namespace {

constexpr int kMaxZeroWrites = 100;  /* then one more: 101 in a row end the loop */

const char* _LineEnd(int Mode) {
  return Mode == QVIEW_EOL_CR ? "\r" : Mode == QVIEW_EOL_LF ? "\n" : Mode == QVIEW_EOL_CRLF ? "\r\n" : "";
}

}  // namespace

void QVIEW_JobSend(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  QuorlSession* s = *p->ppSession;
  p->BytesSent = 0;
  if (s == nullptr) {
    return;  /* nothing written; the length stays the text's */
  }
  const char* sEnd = _LineEnd(p->EOLMode);
  uint32_t TextLen = p->Length;
  uint32_t Total = TextLen + (uint32_t)strlen(sEnd);
  char* pAll = static_cast<char*>(malloc((size_t)Total + 1));
  char* pTry = static_cast<char*>(malloc((size_t)Total + 1));
  if (pAll == nullptr || pTry == nullptr) {
    free(pAll);
    free(pTry);
    QVIEW_GuiError("Insufficient memory.");
    return;
  }
  memcpy(pAll, p->acText, TextLen);
  memcpy(pAll + TextLen, sEnd, Total - TextLen + 1);
  QVIEW_GuiProgressOpen("Sending input", "Please wait...", 0, (int)Total);
  uint32_t Sent = 0;
  int Zeros = 0;
  for (;;) {
    memcpy(pTry, pAll + Sent, Total - Sent);
    int n = s->pfWrite(s, pTry, Total - Sent, 0);
    if (n < 0) {
      QVIEW_GuiError("Failed to write input to target.");
      break;
    }
    if (n > 0) {
      Sent += (uint32_t)n;
      Zeros = 0;
    } else if (Zeros++ >= kMaxZeroWrites) {
      break;
    }
    QVIEW_GuiProgressUpdate((int)Sent);
    if (QVIEW_GuiProgressCancelled() || !p->RetrySend || Sent >= Total) {
      break;
    }
  }
  /* the echo shows the part of the text that went; the line end never counts into it */
  p->acText[Sent < TextLen ? Sent : TextLen] = '\0';
  if ((p->Echo & (int)QVIEW_ECHO_ALL_TERMINALS) != 0) {
    CUSTTEXTVIEW_AddEchoAsync(p->pAllView, p->acText, p->EOLMode != QVIEW_EOL_NONE);
  }
  if ((p->Echo & (int)QVIEW_ECHO_TERMINAL_0) != 0) {
    CUSTTEXTVIEW_AddTextAsync(p->apView[0], p->acText);
    CUSTTEXTVIEW_AddTextAsync(p->apView[0], sEnd);
  }
  free(pAll);
  free(pTry);
  QVIEW_GuiProgressClose();
  p->Length = Total;
  p->BytesSent = (int32_t)Sent;
}

void QVIEW__SendDone(WORKER_JOB* pHead) {
  QVIEW_JOB* p = reinterpret_cast<QVIEW_JOB*>(pHead);
  int T = (int)p->Length, S = p->BytesSent;
  const char* sSuffix = T == 1 || S == 1 ? "" : "s";
  char ac[96];
  if (S == T) {
    PRINTF_Snprintf(ac, sizeof(ac), "Sent %d byte%s.", S, sSuffix);
    QVIEW_GuiLog(ac);
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "Sent %d of %d byte%s.", S, T, sSuffix);
    QVIEW_GuiWarning(ac);
  }
  free(p);
}
