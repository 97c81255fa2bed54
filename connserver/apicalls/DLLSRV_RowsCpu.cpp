/*
 * Rows of the CPU family: halt, run, step and reset, core and device
 * family, breakpoints, watchpoints and data events, execution statistics.
 * The reset type's texts have a handler of their own; the structures
 * passed by size are read and sent within their areas.
 */
#include <cstring>

#include "DLLSRV_ROWS.h"

namespace {

using namespace dllsrv_rows;

/* 1085: u32 ResetType; the result, both text sizes, both texts with their
 * NULs, whatever the result. A text the library leaves unset is sent as
 * an empty one. */
int _GetResetTypeDesc(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t ResetType;
  // The reset type is the whole request. If it cannot be read, the handler logs the broken
  // communication and returns -1 without calling the library or writing a reply.
  if (SOCKSTREAM_ReadU32(s, &ResetType) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  // Both pointers start as null so that a text the library did not set can be told apart
  // afterwards.
  const char* sName = nullptr;
  const char* sDesc = nullptr;
  // The result is kept but not tested: a failing call is answered in the same layout as a good
  // one, so the client can parse the reply without looking at the result first.
  int r = ZELVO_GetResetTypeDesc(ResetType, &sName, &sDesc);
  // strlen must not be given a null pointer, so the replacement has to come before the sizes are
  // taken.
  if (sName == nullptr) {
    sName = "";
  }
  if (sDesc == nullptr) {
    sDesc = "";
  }
  // The sizes include the NUL: a name of "Core" gives 5, an empty text gives 1. A size of 0
  // therefore does not occur, and the client receives a terminated string each time.
  uint32_t NameSize = (uint32_t)strlen(sName) + 1;
  uint32_t DescSize = (uint32_t)strlen(sDesc) + 1;
  // This is the same start that WriteResult gives a reply: a 0, then the result as a u32. A result
  // of -1 travels as 0xFFFFFFFF and the client turns it back into a signed value.
  SOCKSTREAM_WriteU32(s, 0);
  SOCKSTREAM_WriteU32(s, (uint32_t)r);
  // Both sizes go out before either text, since nothing but the sizes marks where the name ends
  // and the description begins. For "Core" and an empty description the client reads 5 and 1, then
  // 6 bytes of text.
  SOCKSTREAM_WriteU32(s, NameSize);
  SOCKSTREAM_WriteU32(s, DescSize);
  SOCKSTREAM_Write(s, sName, NameSize);
  SOCKSTREAM_Write(s, sDesc, DescSize);
  // 0 means the request was served, even if r is negative; the library's result is for the client
  // alone.
  return 0;
}

// Fn is pasted in as text, so it may carry a cast: (int32_t)ZELVO_GetId becomes
// (int32_t)ZELVO_GetId(), and as the call binds tighter than the cast, the result is what gets
// converted. Reply is a single reply field and must fit the width the client expects, such as U8R
// for ZELVO_Halt and I32 for ZELVO_Reset.
#define CALL0(Cmd, Name, Api, Fn, Reply) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(); }, {Reply}, nullptr}
// The parameter has no name because nothing is read from the call or stored in it. The reply list
// is empty, so the client learns no result.
#define VOID0(Cmd, Name, Api, Fn) {ROW(Cmd, Name, Api), 0, {}, {}, 0, [](DLLSRV_CALL&) { Fn(); }, {}, nullptr}
// The one argument is read as a u32 into slot 0 and converted to whatever type Fn takes. For a
// signed 32-bit parameter, 0xFFFFFFFF arrives as -1.
#define CALL1(Cmd, Name, Api, Fn, Reply) \
  {ROW(Cmd, Name, Api), 0, {In32(0)}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(V32(c, 0)); }, {Reply}, nullptr}
#define VOID1(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {In32(0)}, {}, 0, [](DLLSRV_CALL& c) { Fn(V32(c, 0)); }, {}, nullptr}
// The request holds a single byte here. Using VOID1 for such a command would take three bytes more
// from the stream, and the fields after it would be read from the wrong place.
#define BYTE1(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {In8(0)}, {}, 0, [](DLLSRV_CALL& c) { Fn((uint8_t)c.aValue[0]); }, {}, nullptr}

// Rows the macros cannot express, with several arguments, 64-bit addresses or areas, are written
// out. Reply fields go out in list order, so {Bytes(1), Bytes(0)} in row 1250 is deliberate and
// part of the layout. In row 1082 a MaxNumMOEs of 3 gives an area of 3 x 8 = 24 bytes, all of
// which are sent after a positive result. Fixed marks an area as output unless told otherwise, so
// the pure input structure of row 1106 passes flags of 0. Row 1085 is the one with a handler.
const DLLSRV_ROW _aRow[] = {
    CALL0(1057, "ZELVO_CORE_GET_FOUND", "ZELVO_CORE_GetFound", (int32_t)ZELVO_CORE_GetFound, I32),
    CALL0(1068, "ZELVO_HALT", "ZELVO_Halt", ZELVO_Halt, U8R),
    CALL0(1069, "ZELVO_IS_HALTED", "ZELVO_IsHalted", ZELVO_IsHalted, U8R),
    VOID0(1070, "ZELVO_GO", "ZELVO_Go", ZELVO_Go),
    {ROW(1071, "ZELVO_GO_EX", "ZELVO_GoEx"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_GoEx(V32(c, 0), V32(c, 1)); }, {}, nullptr},
    CALL1(1072, "ZELVO_GO_HALT", "ZELVO_GoHalt", ZELVO_GoHalt, I32),
    CALL0(1073, "ZELVO_STEP", "ZELVO_Step", ZELVO_Step, U8R),
    CALL0(1074, "ZELVO_GET_DEVICE_FAMILY", "ZELVO_GetDeviceFamily", ZELVO_GetDeviceFamily, I32),
    /* u32 MaxNumMOEs, a count only when positive as an i32; after a positive
     * result all MaxNumMOEs entries (those the library left are zero) */
    {ROW(1082, "ZELVO_GET_MOES", "ZELVO_GetMOEs"), 0, {In32(0)},
     {Out(0, 8, DLLSRV_AREA_POSITIVE | DLLSRV_AREA_NULL_IF_0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetMOEs(P<ZELVO_MOE_INFO>(c, 0), V32(c, 0)); },
     {I32, Bytes(0, DLLSRV_IF_RESULT_GT0)}, nullptr},
    CALL0(1083, "ZELVO_RESET", "ZELVO_Reset", ZELVO_Reset, I32),
    VOID1(1084, "ZELVO_SET_RESET_DELAY", "ZELVO_SetResetDelay", ZELVO_SetResetDelay),
    {ROW(1085, "ZELVO_GET_RESET_TYPE_DESC", "ZELVO_GetResetTypeDesc"), 0, {}, {}, 0, nullptr, {}, _GetResetTypeDesc},
    CALL1(1086, "ZELVO_SET_RESET_TYPE", "ZELVO_SetResetType", ZELVO_SetResetType, I32),
    {ROW(1099, "ZELVO_SET_BP", "ZELVO_SetBP"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { VEZOREVI_SetBP(V32(c, 0), V32(c, 1)); }, {I32}, nullptr},
    {ROW(1100, "ZELVO_SET_BP_EX", "ZELVO_SetBPEx"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_SetBPEx(V32(c, 0), V32(c, 1)); }, {I32}, nullptr},
    {ROW(1101, "ZELVO_SET_BP_EX_64", "ZELVO_SetBPEx_64"), 0, {In64(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_SetBPEx_64(V64(c, 0), V32(c, 1)); }, {I32}, nullptr},
    CALL1(1102, "ZELVO_CLR_BP_EX", "ZELVO_ClrBPEx", ZELVO_ClrBPEx, I32),
    {ROW(1103, "ZELVO_CLR_BP", "ZELVO_ClrBP"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { VEZOREVI_ClrBP(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1104, "ZELVO_SET_WP", "ZELVO_SetWP"), 0, {In32(0), In32(1), In32(2), In32(3), In8(4), In8(5)}, {}, 0,
     [](DLLSRV_CALL& c) {
       // The request is four u32 and two single bytes, 18 bytes in all. The value slots are wider
       // than a byte, so the last two are narrowed here to the width they were read with. The
       // order of the slots is both the order in the stream and the order of the arguments.
       c.Result = ZELVO_SetWP(V32(c, 0), V32(c, 1), V32(c, 2), V32(c, 3), (uint8_t)c.aValue[4], (uint8_t)c.aValue[5]);
     },
     {I32}, nullptr},
    {ROW(1105, "ZELVO_CLR_WP", "ZELVO_ClrWP"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_ClrWP((int32_t)V32(c, 0)); }, {I32}, nullptr},
    /* sized(36) event; the handle only after a non-negative result */
    {ROW(1106, "ZELVO_SET_DATA_EVENT", "ZELVO_SetDataEvent"), 0, {InSized(0)}, {Fixed(36, 0), Fixed(4)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_SetDataEvent(P<ZELVO_DATA_EVENT>(c, 0), P<uint32_t>(c, 1)); },
     {I32, Bytes(1, DLLSRV_IF_RESULT_GE0)}, nullptr},
    CALL1(1107, "ZELVO_CLR_DATA_EVENT", "ZELVO_ClrDataEvent", ZELVO_ClrDataEvent, I32),
    CALL1(1108, "ZELVO_FIND_BP", "ZELVO_FindBP", ZELVO_FindBP, I32),
    {ROW(1109, "ZELVO_FIND_BP_64", "ZELVO_FindBP_64"), 0, {In64(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_FindBP_64(V64(c, 0)); }, {I32}, nullptr},
    BYTE1(1122, "ZELVO_RESET_PULLS_RESET", "ZELVO_ResetPullsRESET", ZELVO_ResetPullsRESET),
    BYTE1(1123, "ZELVO_RESET_PULLS_TRST", "ZELVO_ResetPullsTRST", ZELVO_ResetPullsTRST),
    VOID1(1127, "ZELVO_SELECT_DEVICE_FAMILY", "ZELVO_SelectDeviceFamily", ZELVO_SelectDeviceFamily),
    CALL0(1128, "ZELVO_GET_ID", "ZELVO_GetId", (int32_t)ZELVO_GetId, I32),
    CALL0(1131, "ZELVO_GET_NUM_BPS", "ZELVO_GetNumBPs", ZELVO_GetNumBPs, I32),
    CALL0(1132, "ZELVO_GET_NUM_WPS", "ZELVO_GetNumWPs", ZELVO_GetNumWPs, I32),
    CALL1(1133, "ZELVO_GET_NUM_BP_UNITS", "ZELVO_GetNumBPUnits", ZELVO_GetNumBPUnits, I32),
    CALL0(1134, "ZELVO_GET_NUM_WP_UNITS", "ZELVO_GetNumWPUnits", ZELVO_GetNumWPUnits, I32),
    {ROW(1137, "ZELVO_MEASURE_CPU_SPEED", "ZELVO_MeasureCPUSpeed"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_MeasureCPUSpeed(V32(c, 0), V32(c, 1)); }, {I32}, nullptr},
    {ROW(1138, "ZELVO_MEASURE_CPU_SPEED_EX", "ZELVO_MeasureCPUSpeedEx"), 0, {In32(0), In32(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_MeasureCPUSpeedEx(V32(c, 0), V32(c, 1), V32(c, 2)); }, {I32}, nullptr},
    BYTE1(1142, "ZELVO_ENABLE_SOFT_BPs", "ZELVO_EnableSoftBPs", ZELVO_EnableSoftBPs),
    {ROW(1143, "ZELVO_ENABLE_PERFORMANCE_CNT", "ZELVO_EnablePerformanceCnt"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_EnablePerformanceCnt(V32(c, 0), V32(c, 1)); }, {}, nullptr},
    {ROW(1171, "ZELVO_GET_BP_INFO", "ZELVO_GetBPInfo"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (int32_t)VEZOREVI_GetBPInfo((int32_t)V32(c, 0)); }, {I32}, nullptr},
    /* u32 Index, sized(40) info; the structure back whatever the result */
    {ROW(1172, "ZELVO_GET_BP_INFO_EX", "ZELVO_GetBPInfoEx"), 0, {In32(0), InSized(0)}, {Fixed(40, 0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetBPInfoEx((int32_t)V32(c, 0), c.apArea[0]); }, {I32, Sized(0)},
     nullptr},
    /* a zeroed 48-byte structure with its size field */
    {ROW(1173, "ZELVO_GET_WP_INFO_EX", "ZELVO_GetWPInfoEx"), 0, {In32(0)},
     {Fixed(48, DLLSRV_AREA_OUT | DLLSRV_AREA_SIZE_FIELD)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetWPInfoEx((int32_t)V32(c, 0), P<ZELVO_WP_INFO>(c, 0)); },
     {I32, Sized(0)}, nullptr},
    VOID1(1242, "ZELVO_GO_ALLOW_SIM", "ZELVO_GoAllowSim", ZELVO_GoAllowSim),
    VOID0(1243, "ZELVO_GO_INT_DIS", "ZELVO_GoIntDis", ZELVO_GoIntDis),
    CALL1(1244, "ZELVO_WAIT_FOR_HALT", "ZELVO_WaitForHalt", (int32_t)ZELVO_WaitForHalt, I32),
    CALL1(1248, "ZELVO_SET_INIT_REGS_ON_RESET", "ZELVO_SetInitRegsOnReset", ZELVO_SetInitRegsOnReset, I32),
    CALL1(1249, "ZELVO_SET_RESET_PARA", "ZELVO_SetResetPara", ZELVO_SetResetPara, I32),
    /* the second output first */
    {ROW(1250, "ZELVO_GET_EXEC_TIME", "ZELVO_GetExecTime"), 0, {}, {Fixed(4), Fixed(4)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetExecTime(P<uint32_t>(c, 0), P<uint32_t>(c, 1)); },
     {Bytes(1), Bytes(0)}, nullptr},
    VOID0(1251, "ZELVO_CLR_EXEC_TIME", "ZELVO_ClrExecTime", ZELVO_ClrExecTime),
    {ROW(1252, "ZELVO_SET_DEBUG_UNIT_BLOCK_MASK", "ZELVO_SetDebugUnitBlockMask"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_SetDebugUnitBlockMask(V32(c, 0), V32(c, 1)); }, {}, nullptr},
    VOID0(1254, "ZELVO_RESET_NO_HALT", "ZELVO_ResetNoHalt", ZELVO_ResetNoHalt),
    {ROW(1260, "ZELVO_SEL_DEVICE", "ZELVO_SelDevice"), 0, {In16(0)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_SelDevice((uint16_t)c.aValue[0]); }, {}, nullptr},
    VOID1(1343, "ZELVO_CORE_SELECT", "ZELVO_CORE_Select", ZELVO_CORE_Select),
    CALL1(1346, "ZELVO_GET_PERFORMANCE_CNT", "ZELVO_GetPerformanceCnt", (int32_t)ZELVO_GetPerformanceCnt, I32),
};

}  // namespace

// Rows added above are counted here by themselves. The object holds only a pointer to the table,
// which has static storage and so stays valid for the life of the program.
const DLLSRV_ROW_FAMILY DLLSRV_RowsCpu = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
