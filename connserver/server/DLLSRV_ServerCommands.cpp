/*
 * The server commands that are no API call: the preset data a master hands
 * a new child (or a client its master), and the server's connection-info
 * string, which is also the first thing every connection receives.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"

int DLLSRV_SendFeatureString(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  const bool Child = pState->Config.Mode == DLLSRV_MODE_CHILD;
  CONNSRV_FEATURE_STRING f = {};
  f.ConnType = Child ? CONNSRV_CONN_CHILD : CONNSRV_CONN_MASTER;
  f.sProc = DLLSRV_GetTitle();
  f.Version = CONNSRV_VERSION;
  f.Port = pState->Config.Port;
  f.AppType = CONNSRV_APP_TYPE_SELF;
  f.PortCP = __atomic_load_n(&pState->PortCP, __ATOMIC_RELAXED);
  f.HostIF = pState->Config.HostIF;
  f.sIdent = pState->Config.acIdent;
  char ac[CONNSRV_FEATURE_SIZE];
  uint32_t Needed = 0;
  int n = CONNSRV_BuildFeatureString(&f, ac, sizeof(ac), &Needed);
  if (n == CONNSRV_ERR_UNKNOWN_HOSTIF) {
    OUT_Error("DLLSRV:   C%X: Internal error. Unknown probe host interface (%u) selected.",
              (unsigned)pConn->Stream.Socket, f.HostIF);
    return -1;
  }
  if (n < 0) {
    OUT_Error("DLLSRV:   C%X: Internal error. Feature string to be built exceeds internal buffer size (%u bytes required).",
              (unsigned)pConn->Stream.Socket, Needed);
    return -1;
  }
  SOCKSTREAM_Write(&pConn->Stream, ac, (uint32_t)n + 1);  /* the characters and one NUL */
  SOCKSTREAM_Flush(&pConn->Stream);
  return 0;
}

int GetFeatureString(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) { return DLLSRV_SendFeatureString(pState, pConn); }

int ApplyPresetData(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  uint32_t Size = 0;
  if (SOCKSTREAM_ReadU32(&pConn->Stream, &Size) != 0) {
    DLLSRV_LogCommBroken(&pConn->Stream);
    return -1;
  }
  void* pData = nullptr;
  if (Size > 0) {
    pData = DLLSRV_GetScratchBuffer(pConn, Size);
    if (pData == nullptr) {
      OUT_Error("DLLSRV:   C%X: Internal error: Failed to allocate %u bytes of intermediate buffer",
                (unsigned)pConn->Stream.Socket, Size);
      return -1;
    }
    if (SOCKSTREAM_Read(&pConn->Stream, pData, Size) != 0) {
      DLLSRV_LogCommBroken(&pConn->Stream);
      return -1;
    }
  }
  SOCKSTREAM_WriteU32(&pConn->Stream, (uint32_t)pState->pfSetPreset(pData, Size));
  return 0;
}
