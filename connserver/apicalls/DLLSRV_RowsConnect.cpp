/*
 * Rows of the connection, probe and configuration family: opening and
 * closing the shared probe, text commands, connect, speed, the client lock
 * and the hook switches, which each client's own state depends on.
 * Opening and closing decide more than one call and have handlers of
 * their own; the others are declared.
 */
#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

/* 1000: the probe stays open while it answers; else (re)opened. The reply
 * is the error text, none when the probe is open. */
int _Open(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  // ProbeOpen belongs to the state all connections share, so a second client's open lands here
  // while the probe is already in use. The flag only records that an open succeeded earlier;
  // whether the probe still answers is asked of the library next. With the flag clear, the whole
  // block is skipped and the open is tried directly.
  if (pState->ProbeOpen) {
    // Only the low byte of the result counts, the same part that row 1351 sends as its u8 result.
    // A value such as 0x100 would therefore read as not connected, and 0x01 as connected.
    if ((ZELVO_EMU_IsConnected() & 0xFF) != 0) {
      // The leading 0 goes out before the text, in both replies of this handler. The client reads
      // them in this order, so the two writes must not be swapped.
      SOCKSTREAM_WriteU32(&pConn->Stream, 0);
      // A null text stands for no error. This path returns without touching the probe, so settings
      // made by other clients stay as they are.
      SOCKSTREAM_WriteString(&pConn->Stream, nullptr);
      return 0;
    }
    // The library's old session is closed before a new one is opened, although the probe no longer
    // answers. The steps then run in a fixed order: close, clear the flag, clear the port value,
    // open.
    ZELVO_Close();  /* it went away: open it again */
    // The reply at the end is chosen by this flag. If it stayed set, a failed reopen could be
    // answered as if the probe were open. Cleared, it also makes the next open request after a
    // failure skip the connection test and try to open at once.
    pState->ProbeOpen = 0;
    // The store is atomic so that a thread reading PortCP at the same moment gets either the old
    // value or 0, not a mixture. Relaxed order gives no more than that: a reader that sees 0 may
    // not conclude anything about the other fields of the state.
    __atomic_store_n(&pState->PortCP, 0u, __ATOMIC_RELAXED);
  }
  // It starts as null because DLLSRV_OpenProbe receives its address to hand back the error text.
  const char* sError = nullptr;
  // A failure here is logged but does not end the handler. The client still has to receive its
  // reply, which carries the text.
  if (DLLSRV_OpenProbe(pState, pConn, &sError) != 0) {
    OUT_Error("DLLSRV:   C%X: Failed to reopen connection to probe. Error: %s", (unsigned)pConn->Stream.Socket,
              sError);
  }
  SOCKSTREAM_WriteU32(&pConn->Stream, 0);
  // The choice depends on ProbeOpen after the attempt, not on the value DLLSRV_OpenProbe returned.
  // A text left in sError is thus not sent while the probe counts as open.
  SOCKSTREAM_WriteString(&pConn->Stream, pState->ProbeOpen ? nullptr : sError);
  // 0 is returned even when the probe could not be opened: the request was read and answered in
  // full, and the failure is told to the client as text.
  return 0;
}

/* 1001: only the last client library closes the probe. */
int _Close(DLLSRV_CONTEXT* pState, CONN_INFO* pConn) {
  // Counting and closing happen under one hold of the list mutex. Without it, a client could join
  // between the count and the close and lose the probe it had just begun to use. The wait has no
  // time limit, so code that already holds this mutex must not come here unless the mutex is
  // recursive.
  SYS_MUTEX_Lock(pState->pListMutex, SYS_INFINITE);
  // The calling client is still in the list and counts itself, hence 1 and not 0. With two client
  // libraries connected the count is 2 and the probe stays open; when one has gone, the close from
  // the other finds 1 and shuts it. The argument limits the count to connections of the client
  // kind.
  if (DLLSRV_CountConnections(CONNSRV_CONN_CLIENT) == 1) {
    ZELVO_Close();
    __atomic_store_n(&pState->PortCP, 0u, __ATOMIC_RELAXED);
    // Cleared while the mutex is still held, together with the close itself. The next open request
    // then goes straight to DLLSRV_OpenProbe instead of testing a closed probe.
    pState->ProbeOpen = 0;
  }
  SYS_MUTEX_Unlock(pState->pListMutex);
  // The reply is written after the mutex is released, so a slow client socket does not hold up
  // other users of the list. It is the same 0 whether the probe was closed or left open for
  // others.
  SOCKSTREAM_WriteU32(&pConn->Stream, 0);
  return 0;
}

constexpr DLLSRV_OUT_FIELD _I32 = I32;
// An area with this flag is null when its size is 0. In row 1066, NumBytes 0 gives the library a
// null pointer with a count of 0, while NumBytes 16 gives it 16 bytes.
constexpr uint8_t _Null0 = DLLSRV_AREA_NULL_IF_0;
/* the values of the bits set in Mask, of a 32-value area */
constexpr DLLSRV_OUT_FIELD _MaskedValues = {DLLSRV_OUT_BYTES_POPCOUNT, DLLSRV_IF_RESULT_EQ0, 0, 4, 1};

// A row gives the command, the API name, flags, request fields, areas, the number of areas, the
// call, the reply fields and a handler. A row has either a call or a handler, the other being
// null. The area count is written by hand and must match the list. Numbers are not in ascending
// order (1044 follows 1369), so a lookup must not rely on it. Rows 1049 and 1369 share
// _MaskedValues, which takes the mask from slot 1; that is why 1049 reads its single field into
// slot 1. A mask of 0x15 has three bits, so 3 x 4 = 12 bytes follow a result of 0.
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
       // Value slots and areas are numbered separately, though here they run in parallel: slot 0
       // sizes area 0, slot 1 sizes area 1. With CmdSize 6 and ErrSize 256 the text has 6 bytes
       // and its added NUL, and the library may write up to 256 bytes of error text. The nonzero
       // check stands before the text in the request list, so an ErrSize of 0 is refused before
       // the text is read.
       c.Result = ZELVO_ExecCommand(reinterpret_cast<const char*>(c.apArea[0]), reinterpret_cast<char*>(c.apArea[1]),
                                    (int32_t)c.aValue[1]);
     },
     {_I32, {DLLSRV_OUT_STR_AREA, DLLSRV_ALWAYS, 1}}, nullptr},
    {ROW(1004, "ZELVO_TIF_SELECT", "ZELVO_TIF_Select"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_TIF_Select(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1005, "ZELVO_GET_FIRMWARE_STRING", "ZELVO_GetFirmwareString"), DLLSRV_ROW_ALWAYS_BUF, {In32(0)}, {Out(0, 1)},
     1, [](DLLSRV_CALL& c) { ZELVO_GetFirmwareString(P<char>(c, 0), V32(c, 0)); }, {Str(0)}, nullptr},
    {DLLSRV_CMD(1006, "ZELVO_CONNECT"), "ZELVO_Connect", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_Connect(); }, {_I32}, nullptr},
    {ROW(1007, "ZELVO_GET_HW_VERSION", "ZELVO_GetHardwareVersion"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (int32_t)ZELVO_GetHardwareVersion(); }, {I32}, nullptr},
    {ROW(1046, "ZELVO_IS_CONNECTED", "ZELVO_IsConnected"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_IsConnected(); }, {U8R}, nullptr},
    {ROW(1047, "ZELVO_GET_ID_DATA", "ZELVO_GetIdData"), 0, {}, {Fixed(32)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_GetIdData(P<ZELVO_ID_DATA>(c, 0)); }, {Bytes(0)}, nullptr},
    {ROW(1048, "ZELVO_GET_HW_STATUS", "ZELVO_GetHWStatus"), 0, {}, {Fixed(8)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetHWStatus(P<ZELVO_HW_STATUS>(c, 0)); }, {I32, Bytes(0)}, nullptr},
    {ROW(1049, "ZELVO_GET_HW_INFO", "ZELVO_GetHWInfo"), 0, {In32(1)}, {Fixed(128)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetHWInfoEx(0, V32(c, 1), P<uint32_t>(c, 0)); }, {I32, _MaskedValues},
     nullptr},
    {ROW(1050, "ZELVO_GET_SPEED_INFO", "ZELVO_GetSpeedInfo"), 0, {},
     {Fixed(12, DLLSRV_AREA_OUT | DLLSRV_AREA_SIZE_FIELD)}, 1, [](DLLSRV_CALL& c) { ZELVO_GetSpeedInfo(c.apArea[0]); },
     {Sized(0)}, nullptr},
    {ROW(1051, "ZELVO_EMU_HAS_CAP_EX", "ZELVO_EMU_HasCapEx"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_HasCapEx(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1053, "ZELVO_TIF_GET_AVAILABLE", "ZELVO_TIF_GetAvailable"), 0, {}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_TIF_GetAvailable(P<uint32_t>(c, 0)); }, {Bytes(0)}, nullptr},
    /* u8 result, then the text only after a result byte of 0, else a string of none */
    {ROW(1054, "ZELVO_GET_OEM_STRING", "ZELVO_GetOEMString"), 0, {}, {Fixed(16)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetOEMString(P<char>(c, 0)); },
     {U8R, {DLLSRV_OUT_STR_AREA_OR_NONE, DLLSRV_IF_RESULT_U8_EQ0, 0, 0, 0}}, nullptr},
    {ROW(1059, "ZELVO_HAS_ERROR", "ZELVO_HasError"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_HasError(); }, {I32}, nullptr},
    {ROW(1060, "ZELVO_CLR_ERROR", "ZELVO_ClrError"), 0, {}, {}, 0, [](DLLSRV_CALL&) { ZELVO_ClrError(); }, {},
     nullptr},
    {ROW(1063, "ZELVO_GET_SN", "ZELVO_GetSN"), 0, {}, {}, 0, [](DLLSRV_CALL& c) { c.Result = ZELVO_GetSN(); }, {I32},
     nullptr},
    {ROW(1064, "ZELVO_GET_EMU_CAPS", "ZELVO_GetEmuCaps"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetEmuCaps(); }, {U32R}, nullptr},
    {ROW(1065, "ZELVO_GET_EMU_CAPS_EX", "ZELVO_GetEmuCapsEx"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_GetEmuCapsEx(P<uint8_t>(c, 0), V32(c, 0)); }, {Bytes(0)}, nullptr},
    /* u32 Offset, u32 NumBytes; the bytes only after result 0 */
    {ROW(1066, "ZELVO_READ_EMU_CONFIG_MEM", "ZELVO_ReadEmuConfigMem"), 0, {In32(0), In32(1)}, {Out(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadEmuConfigMem(P<uint8_t>(c, 0), V32(c, 0), V32(c, 1)); },
     {I32, Bytes(0, DLLSRV_IF_RESULT_EQ0)}, nullptr},
    {ROW(1067, "ZELVO_WRITE_EMU_CONFIG_MEM", "ZELVO_WriteEmuConfigMem"), 0, {In32(0), In32(1), InArea(0)},
     {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteEmuConfigMem(P<uint8_t>(c, 0), V32(c, 0), V32(c, 1)); }, {I32},
     nullptr},
    {ROW(1098, "ZELVO_SET_MAX_SPEED", "ZELVO_SetMaxSpeed"), 0, {}, {}, 0, [](DLLSRV_CALL&) { ZELVO_SetMaxSpeed(); },
     {}, nullptr},
    {ROW(1135, "ZELVO_EMU_GET_NUM_CONNECTIONS", "ZELVO_EMU_GetNumConnections"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_GetNumConnections(); }, {I32}, nullptr},
    {ROW(1144, "ZELVO_EMU_GET_PRODUCT_ID", "ZELVO_EMU_GetProductId"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (int32_t)ZELVO_EMU_GetProductId(); }, {I32}, nullptr},
    {ROW(1145, "ZELVO_EMU_GET_PRODUCT_NAME", "ZELVO_EMU_GetProductName"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_EMU_GetProductName(P<char>(c, 0), V32(c, 0)); }, {Str(0)}, nullptr},
    {ROW(1174, "ZELVO_EMU_TEST_NR_SPEED", "ZELVO_EMU_TestNRSpeed"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_TestNRSpeed(V32(c, 0), V32(c, 1)); }, {I32}, nullptr},
    {ROW(1175, "ZELVO_EMU_TEST_NW_SPEED", "ZELVO_EMU_TestNWSpeed"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_TestNWSpeed(V32(c, 0), V32(c, 1)); }, {I32}, nullptr},
    /* u32 NameSize, u32 OutSize, the name with its NUL; areas name, out */
    {ROW(1253, "ZELVO_GET_EMBEDDED_FW_STRING", "ZELVO_GetEmbeddedFWString"), DLLSRV_ROW_ALWAYS_BUF,
     {In32(0), In32(1), InBytes(0, 0)}, {Area(0, 1, DLLSRV_AREA_NUL), Out(1, 1)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetEmbeddedFWString(S(c, 0), P<char>(c, 1), V32(c, 1)); },
     {I32, Bytes(1)}, nullptr},
    {ROW(1261, "ZELVO_EMU_GET_COUNTERS", "ZELVO_EMU_GetCounters"), 0, {In32(0)},
     {Out(0, 4, DLLSRV_AREA_POPCOUNT)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_GetCounters(V32(c, 0), P<uint32_t>(c, 0)); }, {I32, Bytes(0)},
     nullptr},
    {ROW(1262, "ZELVO_GET_CONFIG_DATA", "ZELVO_GetConfigData"), 0, {}, {Fixed(4), Fixed(4)}, 2,
     [](DLLSRV_CALL& c) { ZELVO_GetConfigData(P<int32_t>(c, 0), P<int32_t>(c, 1)); }, {Bytes(0), Bytes(1)},
     nullptr},
    {ROW(1270, "ZELVO_EMU_GET_MAX_MEM_BLOCK", "ZELVO_EMU_GetMaxMemBlock"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (int32_t)ZELVO_EMU_GetMaxMemBlock(); }, {I32}, nullptr},
    /* u32 NumStates, 10 bytes a state */
    {ROW(1271, "ZELVO_INDICATORS_SET_STATE", "ZELVO_INDICATORS_SetState"), 0, {In32(0), InArea(0)}, {Area(0, 10)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_INDICATORS_SetState(V32(c, 0), c.apArea[0]); }, {}, nullptr},
    {ROW(1332, "ZELVO_EMU_HAS_CPU_CAP", "ZELVO_EMU_HasCPUCap"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_HasCPUCap(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1333, "ZELVO_BMI_GET", "ZELVO_BMI_Get"), 0, {}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_BMI_Get(P<uint32_t>(c, 0)); }, {I32, Bytes(0)}, nullptr},
    {ROW(1334, "ZELVO_BMI_SET", "ZELVO_BMI_Set"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_BMI_Set(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1339, "ZELVO_READ_EMU", "ZELVO_ReadEmu"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadEmu(c.apArea[0], V32(c, 0)); }, {I32, Bytes(0)}, nullptr},
    {ROW(1341, "ZELVO_UPDATE_FIRMWARE_IF_NEWER", "ZELVO_UpdateFirmwareIfNewer"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_UpdateFirmwareIfNewer(); }, {I32}, nullptr},
    /* u32 Value, u32 Size, the data: the library's text area (one NUL behind it) */
    {ROW(1342, "ZELVO_UPDATE_REPLACE_FIRMWARE", "ZELVO_UpdateReplaceFirmware"), 0, {In32(0), In32(1), InArea(0)},
     {Area(1, 1, DLLSRV_AREA_NUL)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_UpdateReplaceFirmware(V32(c, 0), P<char>(c, 0)); }, {I32}, nullptr},
    {ROW(1347, "ZELVO_GET_DLL_VERSION", "ZELVO_GetDLLVersion"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetDLLVersion(); }, {U32R}, nullptr},
    {ROW(1349, "ZELVO_WRITE_EMU", "ZELVO_WriteEmu"), 0, {In32(0), InArea(0)}, {Area(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteEmu(c.apArea[0], V32(c, 0)); }, {I32}, nullptr},
    {ROW(1351, "ZELVO_EMU_IS_CONNECTED", "ZELVO_EMU_IsConnected"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_IsConnected(); }, {U8R}, nullptr},
    {ROW(1352, "ZELVO_GET_COMPILE_DATE_TIME", "ZELVO_GetCompileDateTime"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.sResult = ZELVO_GetCompileDateTime(); }, {StrResult}, nullptr},
    {ROW(1369, "ZELVO_GET_HW_INFO_EX", "ZELVO_GetHWInfoEx"), 0, {In32(0), In32(1)}, {Fixed(128)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetHWInfoEx(V32(c, 0), V32(c, 1), P<uint32_t>(c, 0)); },
     {I32, _MaskedValues}, nullptr},
    {DLLSRV_CMD(1044, "ZELVO_SET_SPEED"), "ZELVO_SetSpeed", 0, {{DLLSRV_IN_U32, 0, 0}}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_SetSpeed((uint32_t)c.aValue[0]); }, {}, nullptr},
    {DLLSRV_CMD(1045, "ZELVO_GET_SPEED"), "ZELVO_GetSpeed", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetSpeed(); }, {{DLLSRV_OUT_U16_RESULT, DLLSRV_ALWAYS, 0}}, nullptr},
    /* the lock: the connection also keeps the API mutex while it holds it */
    {DLLSRV_CMD(1110, "ZELVO_LOCK"), "ZELVO_Lock", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) {
       // The client lock is taken only after the library has granted its own lock; a negative
       // result leaves the connection without it. The row has no reply fields, so the result
       // itself is not sent.
       if (ZELVO_Lock() >= 0) {
         DLLSRV_TakeClientLock(c.pState, c.pConn);
       }
     },
     {}, nullptr},
    {DLLSRV_CMD(1111, "ZELVO_UNLOCK"), "ZELVO_Unlock", 0, {}, {}, 0,
     [](DLLSRV_CALL& c) {
       // The release runs in the reverse order of the locking: first the connection's hold, then
       // the library's lock. Keep the two rows mirrored when either is changed.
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

// The count is computed from the array, so a new row needs no change here. The rows themselves sit
// in the unnamed namespace, which lets each family file use the name _aRow; this object is the way
// to reach them. As a const at namespace scope it is visible to other files only if an extern
// declaration comes before it.
const DLLSRV_ROW_FAMILY DLLSRV_RowsConnect = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
