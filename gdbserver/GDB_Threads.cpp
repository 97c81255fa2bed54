/* GDB_Threads: the thread packets ("T", "H", qfThreadInfo,
 * qThreadExtraInfo) and the symbol lookup ("qSymbol"). Thread awareness
 * comes from an RTOS plug-in; without one the target has the single
 * thread 0xDEAD and the symbol lookup ends at once. */
#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"

void GDB_HandleSymbol(GDB_CONTEXT* pCtx, const char*) {
  /* no plug-in is loaded: the lookup ends, and is not tried again */
  GDBSRV_GetSettings()->RTOSState = -1;
  GDB_SendOK(pCtx);
}

void GDB_HandleThreadAlive(GDB_CONTEXT* pCtx, const char* sText) {
  uint32_t Id = 0;
  if (GDB_ParseThreadId(sText, &Id) != 0) {
    OUT_Error("Got invalid thread id: %s", sText);
    GDB_SendError(pCtx, 1);
    return;
  }
  if (Id == 0 || Id == GDB_THREAD_ID || Id == 0xFFFFFFFFu) {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}

void GDB_HandleSetThread(GDB_CONTEXT* pCtx, const char* sText) {
  char Op = sText[0];
  uint32_t Id = 0;
  if (Op == '\0' || GDB_ParseThreadId(sText + 1, &Id) != 0) {
    OUT_Error("Got invalid thread id: %s", Op != '\0' ? sText + 1 : sText);
    GDB_SendPacketStr(pCtx, "ENN");
    return;
  }
  if (Op == 'g') {
    pCtx->RTOSThread = Id;
    GDB_SendOK(pCtx);
  } else if (Op == 'c') {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}

void GDB_HandleThreadList(GDB_CONTEXT* pCtx) {
  if (pCtx->ClientKind == GDB_CLIENT_XTGDB) {
    GDB_SendEmpty(pCtx);
    return;
  }
  GDB_SendPacketStr(pCtx, "m0000dead");
}

void GDB_HandleThreadExtraInfo(GDB_CONTEXT* pCtx, const char*) {
  GDB_SendEmpty(pCtx);  /* extra thread texts come from an RTOS plug-in */
}
