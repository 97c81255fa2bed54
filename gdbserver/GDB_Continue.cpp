/* GDB_Continue: "c" and "C". The target runs on; the connection loop sends
 * the stop reply once it halts. Each packet ends with a status update
 * request (the GUI edition's Device row shows the run state). */
#include "GDB.h"
#include "GDB_Internal.h"
#include "TGT.h"

namespace {

void _Continue(GDB_CONTEXT* pCtx, const char* sAddr) {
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

}  // namespace

void GDB_HandleContinue(GDB_CONTEXT* pCtx, const char* sAddr) {
  _Continue(pCtx, sAddr);
  GDBSRV_RequestGUIUpdate();
}

void GDB_HandleContinueSig(GDB_CONTEXT* pCtx, const char* sText) { GDB_HandleContinue(pCtx, GDB_SkipSignal(sText)); }
