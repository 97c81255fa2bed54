/* GDB_Continue: "c" and "C" (a GUI edition has its own). The target runs
 * on; the connection loop sends the stop reply once it halts. */
#include "GDB.h"
#include "GDB_Internal.h"
#include "TGT.h"
#include "UTIL.h"

namespace {

/* An address after the packet letter: 0 and *pAddr, 1 when there is none,
 * -1 when it is no hex number (answered "E01"). */
int _ResumeAddr(const char* sAddr, uint64_t* pAddr) {
  if (sAddr[0] == '\0') {
    return 1;
  }
  const char* s = sAddr;
  return GDB_ParseHex64(&s, pAddr) == 0 && *s == '\0' ? 0 : -1;
}

}  // namespace

/* Also used by "s": writes a resume address to the PC; false after "E01". */
bool GDB_ApplyResumeAddr(GDB_CONTEXT* pCtx, const char* sAddr) {
  uint64_t Addr = 0;
  int r = _ResumeAddr(sAddr, &Addr);
  if (r < 0) {
    GDB_SendError(pCtx, 1);
    return false;
  }
  if (r == 0) {
    TGT_WritePC(Addr);
  }
  return true;
}

const char* GDB_SkipSignal(const char* sText) {
  while (UTIL_HexCharToVal((unsigned char)*sText) >= 0) {
    ++sText;
  }
  return *sText == ';' ? sText + 1 : sText;  /* only a separator is skipped, never the packet's end */
}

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
