/*
 * The client lock of rows 110 and 111. The library's lock belongs to the
 * thread that took it; a lock holder keeps the API mutex as well (one more
 * recursion per lock), so every other command waits for the API mutex and
 * never inside the library. Only the connection's own thread touches its
 * count.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"

void DLLSRV_TakeClientLock(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  SYS_MUTEX_Lock(pState->pApiMutex, SYS_INFINITE);
  pConn->LockHeld++;
}

void DLLSRV_DropClientLock(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  if (pConn->LockHeld > 0) {
    pConn->LockHeld--;
    SYS_MUTEX_Unlock(pState->pApiMutex);
  }
}

void DLLSRV_ReleaseClientLock(CONN_INFO* pConn) {
  if (pConn->LockHeld == 0) {
    return;
  }
  OUT_Warning("DLLSRV: C%X: Connection breakdown before client released API lock. Releasing now...",
              (unsigned)pConn->Stream.Socket);
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  while (pConn->LockHeld > 0) {
    ZELVO_Unlock();
    DLLSRV_DropClientLock(s, pConn);
  }
}
