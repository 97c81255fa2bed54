/*
 * Rows of the connection, probe and configuration family: opening and
 * closing the shared probe, text commands, connect, speed, the client lock
 * and the hook switches, which each client's own state depends on.
 * Opening and closing decide more than one call and have handlers of
 * their own; the others are declared.
 */
#include "DLLSRV_APICALL.h"
#include "OUT.h"

namespace {

/* 1000: the probe stays open while it answers; else (re)opened. The reply
 * is the error text, none when the probe is open. */
int _Open(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  if (pState->ProbeOpen) {
    if ((ZELVO_EMU_IsConnected() & 0xFF) != 0) {
      SOCKSTREAM_WriteU32(&pConn->Stream, 0);
      SOCKSTREAM_WriteString(&pConn->Stream, nullptr);
      return 0;
    }
    ZELVO_Close();  /* it went away: open it again */
    pState->ProbeOpen = 0;
    __atomic_store_n(&pState->PortCP, 0u, __ATOMIC_RELAXED);
  }
  const char* sError = nullptr;
  if (DLLSRV_OpenProbe(pState, pConn, &sError) != 0) {
    OUT_Error("DLLSRV:   C%X: Failed to reopen connection to probe. Error: %s", (unsigned)pConn->Stream.Socket,
              sError);
  }
  SOCKSTREAM_WriteU32(&pConn->Stream, 0);
  SOCKSTREAM_WriteString(&pConn->Stream, pState->ProbeOpen ? nullptr : sError);
  return 0;
}

/* 1001: only the last client library closes the probe. */
int _Close(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  SYS_MUTEX_Lock(pState->pListMutex, SYS_INFINITE);
  if (DLLSRV_CountConnections(CONNSRV_CONN_CLIENT) == 1) {
    ZELVO_Close();
    __atomic_store_n(&pState->PortCP, 0u, __ATOMIC_RELAXED);
    pState->ProbeOpen = 0;
  }
  SYS_MUTEX_Unlock(pState->pListMutex);
  SOCKSTREAM_WriteU32(&pConn->Stream, 0);
  return 0;
}

constexpr DLLSRV_OUT_FIELD _I32 = {DLLSRV_OUT_I32_RESULT, DLLSRV_ALWAYS, 0};

const DLLSRV_ROW _aRow[] = {
    {DLLSRV_CMD(1000, "ZELVO_OPEN"), "ZELVO_Open", 0, {}, {}, 0, nullptr, {}, _Open},
    {DLLSRV_CMD(1001, "ZELVO_CLOSE"), "ZELVO_Close", 0, {}, {}, 0, nullptr, {}, _Close},
    {DLLSRV_CMD(1002, "ZELVO_IS_OPEN"), "ZELVO_IsOpen", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_IsOpen(); }, {{DLLSRV_OUT_U8_RESULT, DLLSRV_ALWAYS, 0}}, nullptr},
    /* u32 CmdSize, u32 ErrSize (0 is refused), the command text with its NUL;
     * the text gets a NUL behind it, the error buffer follows it */
    {DLLSRV_CMD(1003, "ZELVO_EXEC_COMMAND"), "ZELVO_ExecCommand", 0,
     {{DLLSRV_IN_U32, 0, 0}, {DLLSRV_IN_U32, 1, 0}, {DLLSRV_IN_NONZERO, 1, 0}, {DLLSRV_IN_BYTES, 0, 0}},
     {{0, DLLSRV_AREA_NUL, 1, 0}, {1, DLLSRV_AREA_OUT, 1, 0}}, 2,
     [](DLLSRV_CALL& c) {
       c.Result = ZELVO_ExecCommand(reinterpret_cast<const char*>(c.apArea[0]), reinterpret_cast<char*>(c.apArea[1]),
                                    (int32_t)c.aValue[1]);
     },
     {_I32, {DLLSRV_OUT_STR_AREA, DLLSRV_ALWAYS, 1}}, nullptr},
    {DLLSRV_CMD(1006, "ZELVO_CONNECT"), "ZELVO_Connect", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_Connect(); }, {_I32}, nullptr},
    {DLLSRV_CMD(1044, "ZELVO_SET_SPEED"), "ZELVO_SetSpeed", 0, {{DLLSRV_IN_U32, 0, 0}}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_SetSpeed((uint32_t)c.aValue[0]); }, {}, nullptr},
    {DLLSRV_CMD(1045, "ZELVO_GET_SPEED"), "ZELVO_GetSpeed", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetSpeed(); }, {{DLLSRV_OUT_U16_RESULT, DLLSRV_ALWAYS, 0}}, nullptr},
    /* the lock: the connection also keeps the API mutex while it holds it */
    {DLLSRV_CMD(1110, "ZELVO_LOCK"), "ZELVO_Lock", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (ZELVO_Lock() >= 0) {
         DLLSRV_TakeClientLock(c.pState, c.pConn);
       }
     },
     {}, nullptr},
    {DLLSRV_CMD(1111, "ZELVO_UNLOCK"), "ZELVO_Unlock", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) {
       DLLSRV_DropClientLock(c.pState, c.pConn);
       ZELVO_Unlock();
     },
     {}, nullptr},
    /* the hook switches: flags the command loop installs the hooks by */
    {DLLSRV_CMD(1209, "ZELVO_SET_FLASH_PROG_PROGRESS_CALLBACK"), "ZELVO_SetFlashProgProgressCallback", 0,
     {{DLLSRV_IN_U8, 0, 0}}, {}, 0, [](DLLSRV_CALL& c) { c.pConn->HookProgress = (uint8_t)c.aValue[0]; }, {},
     nullptr},
    {DLLSRV_CMD(1363, "ZELVO_SET_HOOK_UNSECURE_DIALOG"), "ZELVO_SetHookUnsecureDialog", 0, {{DLLSRV_IN_U8, 0, 0}}, {},
     0, [](DLLSRV_CALL& c) { c.pConn->HookUnsecure = (uint8_t)c.aValue[0]; },
     {{DLLSRV_OUT_I32_ZERO, DLLSRV_ALWAYS, 0}}, nullptr},
    {DLLSRV_CMD(1365, "IFUNC_ZELVO_SET_HOOK_DIALOG_UNLOCK_IDCODE"), "ZELVO_SetHookDialogUnlockIDCODE", 0,
     {{DLLSRV_IN_U8, 0, 0}}, {}, 0, [](DLLSRV_CALL& c) { c.pConn->HookIDCode = (uint8_t)c.aValue[0]; },
     {{DLLSRV_OUT_I32_ZERO, DLLSRV_ALWAYS, 0}}, nullptr},
};

}  // namespace

const DLLSRV_ROW_FAMILY DLLSRV_RowsConnect = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
