/*
 * The command loop of a connection: read a command, pick its handler (a
 * server command, or a row of the API call table), and run it under the
 * API mutex with the library switched to this client: its preset data in
 * a master without a probe, its application type, its hooks in a child,
 * and this connection as the current client; then switch back. Nothing of
 * one client's state is left in the library while another's command runs.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"

#include <cstring>

namespace {

const DLLSRV_API_CALL* _paTable = nullptr;
uint32_t _NumRows = 0;

DLLSRV_API_HANDLER* const _apfServerCmd[ZELVO_CONN_SRV_CMD_NUM_SERVER_CMDS] = {
    RequestChildServer,  /* 0 */
    ApplyPresetData,     /* 1 */
    GetFeatureString,    /* 2 */
};

}  // namespace

void DLLSRV_SetApiTable(const DLLSRV_API_CALL* paTable, uint32_t NumRows) {
  _paTable = paTable;
  const uint32_t Max = ZELVO_CONN_SRV_CMD_NUM_API_CALLS;
  _NumRows = NumRows < Max ? NumRows : Max;
}

void DLLSRV_CommandLoop(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  const bool Master = pState->Config.Mode == DLLSRV_MODE_MASTER;
  /* in a child the master's commands run without making it the current client */
  const bool FromMaster = !Master && (pConn->IsBackChannel || pConn->PeerInfo.ConnType == CONNSRV_CONN_MASTER);
  if (Master && pState->pRefPreset != nullptr && pConn->pPreset != nullptr) {
    memcpy(pConn->pPreset, pState->pRefPreset, pState->PresetSize);
  }
  for (;;) {
    uint32_t Cmd = 0;
    if (SOCKSTREAM_ReadU32(&pConn->Stream, &Cmd) != 0) {
      return;
    }
    DLLSRV_API_HANDLER* pfHandler = nullptr;
    const DLLSRV_API_CALL* pCall = nullptr;
    const bool Api = Cmd >= ZELVO_CONN_SRV_CMD_API_CALL_BASE;
    if (Api) {
      uint32_t Row = Cmd - ZELVO_CONN_SRV_CMD_API_CALL_BASE;
      if (Row < _NumRows && _paTable[Row].pfHandler != nullptr) {
        pCall = &_paTable[Row];
        pfHandler = pCall->pfHandler;
      }
    } else if (Cmd < ZELVO_CONN_SRV_CMD_NUM_SERVER_CMDS) {
      pfHandler = _apfServerCmd[Cmd];
    }
    if (pfHandler == nullptr) {
      OUT_Error("DLLSRV:   C%X: Unknown command %u", (unsigned)pConn->Stream.Socket, Cmd);
      return;
    }
    SYS_MUTEX_Lock(pState->pApiMutex, SYS_INFINITE);
    pState->pfLockNoLog();
    if (!FromMaster) {
      DLLSRV_SetCurrentClient(pConn);
    }
    if (Api && !Master && pState->ProbeOpen) {
      DLLSRV_InstallHooks(pConn);
    }
    if (Master && !pState->ProbeOpen && pConn->pPreset != nullptr) {
      pState->pfSetPreset(pConn->pPreset, pState->PresetSize);  /* this client's settings */
    }
    pState->pfSetAppType(pConn->PeerInfo.AppType);
    pConn->pCall = pCall;
    int r = pfHandler(pState, pConn);
    pConn->pCall = nullptr;
    SOCKSTREAM_Flush(&pConn->Stream);
    if (!Master && Cmd == ZELVO_CONN_SRV_CMD_API_CALL_BASE) {
      DLLSRV_NotifyClients();  /* after ZELVO_Open */
    }
    pState->pfSetAppType(CONNSRV_APP_TYPE_SELF);
    if (Master && !pState->ProbeOpen && pConn->pPreset != nullptr) {
      pState->pfGetPreset(pConn->pPreset, pState->PresetSize);  /* kept for its next command */
    }
    if (!FromMaster) {
      DLLSRV_SetCurrentClient(nullptr);
    }
    pState->pfUnlockNoLog();
    SYS_MUTEX_Unlock(pState->pApiMutex);
    if (r < 0) {
      return;
    }
  }
}
