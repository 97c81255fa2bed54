/* GDB_Continue: "c" and "C" (a GUI edition has its own; nothing else
 * lives in this file, so its version replaces this one at link time). The
 * target runs on; the connection loop sends the stop reply once it halts. */
#include "GDB.h"
#include "GDB_Internal.h"
#include "TGT.h"

void GDB_HandleContinue(GDB_CONTEXT* pCtx, const char* sAddr) {
  if (GDB_IsFakeHalt()) {
    pCtx->StopReplyDue = 1;
    pCtx->HaltPending = 0;
    GDB_SetFakeHalt(0);  /* the target is still running */
    return;
  }
  if (!GDB_ApplyResumeAddr(pCtx, sAddr)) {
    return;
  }
  pCtx->StopReplyDue = 1;
  pCtx->HaltPending = 0;
  TGT_Continue();
}

void GDB_HandleContinueSig(GDB_CONTEXT* pCtx, const char* sText) { GDB_HandleContinue(pCtx, GDB_SkipSignal(sText)); }
