/* GDB_Step: "s" and "S". One instruction, and the stop reply at once; a
 * break-in that came while halted is reported instead of stepping. Each
 * packet ends with a status update request. */
#include "GDB.h"
#include "GDB_Internal.h"
#include "TGT.h"

namespace {

void _Step(GDB_CONTEXT* pCtx, const char* sAddr) {
  int Fake = GDB_IsFakeHalt();
  if (!Fake && !GDB_ApplyResumeAddr(pCtx, sAddr)) {
    return;
  }
  if (pCtx->HaltPending) {
    TGT_STOP_INFO Stop;
    TGT_GetStopInfo(&Stop);
    Stop.Signal = 2;  /* SIGINT: the break-in */
    TGT_SetStopInfo(&Stop);
  } else {
    if (!Fake) {
      TGT_Step();
    }
    pCtx->StopReplyDue = 1;
  }
  pCtx->HaltPending = 0;
  GDB_SendStopReply(pCtx, Fake);
}

}  // namespace

void GDB_HandleStep(GDB_CONTEXT* pCtx, const char* sAddr) {
  _Step(pCtx, sAddr);
  GDBSRV_RequestGUIUpdate();
}

void GDB_HandleStepSig(GDB_CONTEXT* pCtx, const char* sText) { GDB_HandleStep(pCtx, GDB_SkipSignal(sText)); }
