/*
 * Rows of the trace, SWO, Quorl terminal and channel family: high-speed
 * sampling, the Quorl terminal buffers, streaming, ETM/ETB and raw trace,
 * power trace, DCC, the target terminal and the probe's COM and CDC
 * channels. Four rows share the control exchange; the streaming-trace
 * read, the instruction statistics and power-trace control are handlers
 * of their own. Counts the library answers never send bytes beyond their
 * area; the counts themselves go out as the library gave them.
 */
#include <cstring>

#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

// Goes on an area: with a count of 0 the library gets a null pointer for it.
constexpr uint8_t _Null0 = DLLSRV_AREA_NULL_IF_0;
// Goes on the row, not on an area. The rows that use it here leave _Null0 off their areas.
constexpr uint8_t _Always = DLLSRV_ROW_ALWAYS_BUF;

// Compares in 64 bits and narrows afterwards. Narrowing first would turn 4 x 0x40000000 into 0,
// whereas here the smaller area size wins. At least one argument must fit 32 bits for the result
// to be exact.
uint32_t _Min(uint64_t a, uint64_t b) { return (uint32_t)(a < b ? a : b); }

/* 1120: u32 NumItems, u32 NumInfo, u32 Flags. The info area (16 x
 * NumInfo) first, the item area (4 x NumItems) behind it. */
int _StraceReadEx(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t NumItems, NumInfo, Flags;
  // The handlers return -1 when the exchange cannot be completed, and no reply has been written by
  // then. A negative answer of the library is a normal reply and ends in 0.
  if (!ReadFields(s, &NumItems, &NumInfo, &Flags)) {
    return -1;
  }
  // Each count is widened before it is multiplied: NumInfo 0x10000000 x 16 is 2^32, which would
  // wrap to 0 in 32 bits and leave the area far too small for what the library is told.
  const uint64_t InfoSize = 16 * (uint64_t)NumInfo, ItemSize = 4 * (uint64_t)NumItems;
  uint8_t* pBuf;
  if (!ZeroedAreas(pConn, InfoSize + ItemSize, &pBuf)) {
    return -1;
  }
  // Without the test, NumInfo 0 would pass the start of the item area as the info area, since
  // InfoSize is then 0.
  uint8_t* pInfo = NumInfo > 0 ? pBuf : nullptr;
  // InfoSize is a multiple of 16, so the u32 items keep the alignment of the buffer start.
  uint8_t* pItems = NumItems > 0 ? pBuf + InfoSize : nullptr;
  /* The library fills up to NumInfo records of the info area and gives no
   * count of its own: the count announced is the records the area holds. */
  int r = ZELVO_STRACE_ReadEx(reinterpret_cast<uint32_t*>(pItems), NumItems, pInfo, Flags);
  const uint32_t Count = NumInfo;
  WriteResult(s, r);
  // After a negative result the reply ends here, without the count, so the client must test the
  // result before it reads on.
  if (r < 0) {
    return 0;
  }
  // The reply runs result, count, items, info, the reverse of the buffer, where info lies first.
  // With NumItems 8, NumInfo 2 and a result of 3 it is 3, 2, 12 bytes of items from offset 32,
  // then 32 bytes of info from offset 0.
  SOCKSTREAM_WriteU32(s, Count);
  if (r > 0 && NumItems > 0) {
    // A result above NumItems is cut to the area: 20 with NumItems 8 still sends 32 bytes, not 80.
    SOCKSTREAM_Write(s, pItems, _Min(4 * (uint64_t)(uint32_t)r, ItemSize));
  }
  // The result is not tested here, so the info records follow even when it is 0 and no items were
  // sent.
  if (Count > 0 && NumItems > 0 && NumInfo > 0) {
    SOCKSTREAM_Write(s, pInfo, _Min(16 * (uint64_t)Count, InfoSize));
  }
  return 0;
}

/* 1121: u32 Arg1, u32 NumItems, u32 ItemSize, u32 Arg4; a buffer of
 * NumItems x ItemSize, sent whole after a positive result. */
int _StraceGetInstStats(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Arg1, NumItems, ItemSize, Arg4;
  if (!ReadFields(s, &Arg1, &NumItems, &ItemSize, &Arg4)) {
    return -1;
  }
  // The product of two u32 always fits 64 bits, so the size given to ZeroedAreas is the true one.
  const uint64_t Size = (uint64_t)NumItems * ItemSize;
  uint8_t* pBuf;
  if (!ZeroedAreas(pConn, Size, &pBuf)) {
    return -1;
  }
  // The order differs from the request: the buffer comes first, and the fourth argument is passed
  // as signed.
  int r = ZELVO_STRACE_GetInstStats(pBuf, Arg1, NumItems, ItemSize, (int32_t)Arg4);
  WriteResult(s, r);
  if (NumItems > 0 && r > 0 && pBuf != nullptr) {
    // The length does not depend on the result. For 10 items of 16 bytes and a result of 3, 160
    // bytes go out, and what the library left untouched is zeros.
    SOCKSTREAM_Write(s, pBuf, (uint32_t)Size);
  }
  return 0;
}

/* 1124: u32 Cmd, u32 InSize, u32 OutSize, the input. The input area
 * first, the output area at InSize rounded up to 8; only commands 4 and 5
 * take an output area, whose first u32 is set to OutSize. */
int _PowertraceControl(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Cmd, InSize, OutSize;
  if (!ReadFields(s, &Cmd, &InSize, &OutSize)) {
    return -1;
  }
  // Rounding up keeps the output area 8-byte aligned relative to the buffer: InSize 13 gives 16,
  // 16 stays 16, 0 stays 0. In 32 bits an InSize near the maximum would wrap to a small offset and
  // let the two areas overlap.
  const uint64_t OutOff = ((uint64_t)InSize + 7) & ~(uint64_t)7;
  // The padding counts only if an output area follows: InSize 13 with OutSize 32 takes 48 bytes,
  // with OutSize 0 just 13.
  const uint64_t Total = OutSize > 0 ? OutOff + OutSize : InSize;
  uint8_t* pBuf;
  if (!ZeroedAreas(pConn, Total, &pBuf)) {
    return -1;
  }
  uint8_t* pIn = InSize > 0 ? pBuf : nullptr;
  // With InSize 0 nothing is read and the library gets a null input. A short read gives up the
  // call before the library is reached, so it never sees half an input.
  if (pIn != nullptr && SOCKSTREAM_Read(s, pIn, InSize) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  uint8_t* pOut = nullptr;
  if (OutSize > 0) {
    // The command is checked only when the client wants output; with OutSize 0 any command goes on
    // to the library with a null output pointer. A refused command gets no reply, just the log
    // entry and -1.
    if (Cmd != 4 && Cmd != 5) {
      OUT_Error("DLLSRV:   C%X: Internal error: <Cmd> %u is not supported yet by server", (unsigned)s->Socket, Cmd);
      return -1;
    }
    pOut = pBuf + OutOff;
    // An output area under 4 bytes has no room for the size word, and writing it would run past
    // the buffer. The word has to be in place before the library call.
    if (OutSize >= 4) {
      memcpy(pOut, &OutSize, 4);
    }
  }
  int r = ZELVO_POWERTRACE_Control(Cmd, pIn, pOut);
  WriteResult(s, r);
  // A result of 0 sends the output too, unlike the instruction statistics, which need a positive
  // one. All OutSize bytes go out, however much the library filled in.
  if (r >= 0 && pOut != nullptr) {
    SOCKSTREAM_Write(s, pOut, OutSize);
  }
  return 0;
}

// Gives the library function the signature DLLSRV_CallControl expects. Going through uintptr_t
// keeps the conversion valid where pointers are 32 bits wide; a null area becomes argument 0.
int _RawtraceControl(uint32_t Cmd, void* pData) {
  return ZELVO_RAWTRACE_Control(Cmd, (uint64_t)(uintptr_t)pData);  /* the library takes the area as its argument */
}

// A handler has no parameter for the library function, so each use makes a lambda of its own with
// Fn fixed in it and leaves the whole exchange to DLLSRV_CallControl.
#define CONTROL(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, [](DLLSRV_CONTEXT* s, CONN_INFO* c) { \
     return DLLSRV_CallControl(s, c, Fn);                                                \
   }}
// The lambda is needed because the library functions differ in type and cannot be stored in the
// row directly.
#define PLAIN(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(); }, {I32}, nullptr}
// The argument is passed as u32 and converts to whatever type Fn declares.
#define ONE_ARG(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {In32(0)}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(V32(c, 0)); }, {I32}, nullptr}
/* u32 Size, the text with its NUL */
#define CONFIG_TEXT(Cmd, Name, Api, Fn)                                                                        \
  {ROW(Cmd, Name, Api), 0, {In32(0), InBytes(0, 0)}, {Text(0)}, 1, [](DLLSRV_CALL& c) { c.Result = Fn(S(c, 0)); }, \
   {I32}, nullptr}

// In rows that take data, the count stands before the data in the input list because it sizes the
// area. The first number of Area and Out is the index of that count, the second the item size:
// 1087 with 3 blocks reads 48 bytes, and 1096 takes its length from field 1 because field 0 is
// another argument. For reads, BytesOfResult multiplies the result by the item size, so 1353 with
// a result of 3 sends 24 bytes.
const DLLSRV_ROW _aRow[] = {
    {ROW(1058, "ZELVO_ETM_IS_PRESENT", "ZELVO_ETM_IsPresent"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ETM_IsPresent(); }, {U8R}, nullptr},
    /* u32 NumBlocks, u32 Arg2, u32 Arg3, 16 x NumBlocks bytes of blocks */
    {ROW(1087, "ZELVO_HSS_START", "ZELVO_HSS_Start"), 0, {In32(0), In32(1), In32(2), InArea(0)},
     {Area(0, 16, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       // NumBlocks serves twice, as the size of the block area and as an argument, so the two
       // cannot disagree.
       c.Result = ZELVO_HSS_Start(P<ZELVO_HSS_MEM_BLOCK_DESC>(c, 0), (int32_t)V32(c, 0), (int32_t)V32(c, 1),
                                  (int32_t)V32(c, 2));
     },
     {I32}, nullptr},
    PLAIN(1088, "ZELVO_HSS_STOP", "ZELVO_HSS_Stop", ZELVO_HSS_Stop),
    {ROW(1089, "ZELVO_HSS_READ", "ZELVO_HSS_Read"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_HSS_Read(c.apArea[0], V32(c, 0)); }, {I32, BytesOfResult(0, 1)}, nullptr},
    {ROW(1090, "ZELVO_HSS_GET_CAPS", "ZELVO_HSS_GetCaps"), 0, {}, {Fixed(32)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_HSS_GetCaps(P<ZELVO_HSS_CAPS>(c, 0)); }, {I32, Bytes(0)}, nullptr},
    {ROW(1095, "ZELVO_QUORL_READ", "ZELVO_QUORLTERMINAL_Read"), 0, {In32(0), In32(1)}, {Out(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_QUORLTERMINAL_Read(V32(c, 0), c.apArea[0], V32(c, 1)); },
     {I32, BytesOfResult(0, 1)}, nullptr},
    {ROW(1096, "ZELVO_QUORL_WRITE", "ZELVO_QUORLTERMINAL_Write"), 0, {In32(0), In32(1), InArea(0)},
     {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_QUORLTERMINAL_Write(V32(c, 0), c.apArea[0], V32(c, 1)); }, {I32},
     nullptr},
    CONTROL(1097, "ZELVO_QUORL_CONTROL", "ZELVO_QUORLTERMINAL_Control", ZELVO_QUORLTERMINAL_Control),
    {ROW(1114, "ZELVO_SELECT_TRACE_SOURCE", "ZELVO_SelectTraceSource"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_SelectTraceSource(V32(c, 0)); }, {}, nullptr},
    {ROW(1115, "ZELVO_STRACE_CONFIG", "ZELVO_STRACE_Config"), _Always, {In32(0), InBytes(0, 0)}, {TextNotNull(0)},
     1, [](DLLSRV_CALL& c) { c.Result = ZELVO_STRACE_Config(S(c, 0)); }, {I32}, nullptr},
    PLAIN(1116, "ZELVO_STRACE_START", "ZELVO_STRACE_Start", ZELVO_STRACE_Start),
    PLAIN(1117, "ZELVO_STRACE_STOP", "ZELVO_STRACE_Stop", ZELVO_STRACE_Stop),
    {ROW(1118, "ZELVO_STRACE_READ", "ZELVO_STRACE_Read"), 0, {In32(0)}, {Out(0, 4, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_STRACE_Read(P<uint32_t>(c, 0), V32(c, 0)); }, {I32, BytesOfResult(0, 4)},
     nullptr},
    CONTROL(1119, "ZELVO_STRACE_CONTROL", "ZELVO_STRACE_Control", ZELVO_STRACE_Control),
    {ROW(1120, "ZELVO_STRACE_READ_EX", "ZELVO_STRACE_ReadEx"), 0, {}, {}, 0, nullptr, {}, _StraceReadEx},
    {ROW(1121, "ZELVO_STRACE_GET_INST_STATS", "ZELVO_STRACE_GetInstStats"), 0, {}, {}, 0, nullptr, {},
     _StraceGetInstStats},
    {ROW(1124, "ZELVO_POWERTRACE_CONTROL", "ZELVO_POWERTRACE_Control"), 0, {}, {}, 0, nullptr, {},
     _PowertraceControl},
    CONTROL(1125, "ZELVO_SWO_CONTROL", "ZELVO_SWO_Control", ZELVO_SWO_Control),
    /* u32 Offset, u32 NumBytes: the count the library left and that many bytes, no result */
    {ROW(1126, "ZELVO_SWO_READ", "ZELVO_SWO_Read"), 0, {In32(0), In32(1)}, {Out(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       // Goes in as the room in the buffer and comes back as the count, so it needs a local copy
       // of the request field.
       uint32_t n = V32(c, 1);
       ZELVO_SWO_Read(c.apArea[0], V32(c, 0), &n);
       // The count is stored as the result because the byte output takes its length from there:
       // 256 asked for and 40 left by the library gives the count 40 and 40 bytes.
       c.Result = n;
     },
     {U32R, {DLLSRV_OUT_BYTES_RESULT, DLLSRV_ALWAYS, 0, 1, 0}}, nullptr},
    {ROW(1129, "ZELVO_SWO_ENABLE_TARGET", "ZELVO_SWO_EnableTarget"), 0, {In32(0), In32(1), In32(2), In32(3)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_SWO_EnableTarget(V32(c, 0), V32(c, 1), (int32_t)V32(c, 2), V32(c, 3)); },
     {I32}, nullptr},
    ONE_ARG(1130, "ZELVO_SWO_DISABLE_TARGET", "ZELVO_SWO_DisableTarget", VEZOREVI_SWO_DisableTarget),
    {ROW(1136, "ZELVO_SWO_READ_STIMULUS", "ZELVO_SWO_ReadStimulus"), 0, {In32(0), In32(1)}, {Out(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_SWO_ReadStimulus((int32_t)V32(c, 0), c.apArea[0], V32(c, 1)); },
     {I32, BytesOfResult(0, 1)}, nullptr},
    {ROW(1139, "ZELVO_SWO_GET_COMPATIBLE_SPEEDS", "ZELVO_SWO_GetCompatibleSpeeds"), 0, {In32(0), In32(1), In32(2)},
     {Out(2, 4, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       // The third request field is the capacity in u32 entries; with 8 entries and a result of 3,
       // the reply carries 12 bytes.
       c.Result = VEZOREVI_SWO_GetCompatibleSpeeds(V32(c, 0), V32(c, 1), P<uint32_t>(c, 0), V32(c, 2));
     },
     {I32, BytesOfResult(0, 4)}, nullptr},
    CONTROL(1170, "ZELVO_RAWTRACE_CONTROL", "ZELVO_RAWTRACE_Control", _RawtraceControl),
    {ROW(1180, "ZELVO_EMU_COM_READ", "ZELVO_EMU_COM_Read"), 0, {In32(0), In32(1)}, {Out(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_COM_Read(V32(c, 0), V32(c, 1), c.apArea[0]); },
     {I32, BytesOfResultIfArea(0, 1)}, nullptr},
    {ROW(1181, "ZELVO_EMU_COM_WRITE", "ZELVO_EMU_COM_Write"), 0, {In32(0), In32(1), InArea(0)},
     {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_COM_Write(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32}, nullptr},
    PLAIN(1182, "ZELVO_EMU_COM_IS_SUPPORTED", "ZELVO_EMU_COM_IsSupported", ZELVO_EMU_COM_IsSupported),
    {ROW(1183, "ZELVO_CDC_WRITE", "ZELVO_CDC_Write"), 0, {In32(0), InArea(0)}, {Area(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_CDC_Write(c.apArea[0], V32(c, 0)); }, {I32}, nullptr},
    {ROW(1184, "ZELVO_CDC_READ", "ZELVO_CDC_Read"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_CDC_Read(c.apArea[0], V32(c, 0)); }, {I32, BytesOfResultIfArea(0, 1)},
     nullptr},
    ONE_ARG(1185, "ZELVO_CDC_SET_RTS_STATE", "ZELVO_CDC_SetRTSState", VEZOREVI_CDC_SetRTSState),
    ONE_ARG(1186, "ZELVO_CDC_SET_TIMEOUT_LAST_CDC_READ", "ZELVO_CDC_SetTimeoutLastCDCRead",
            VEZOREVI_CDC_SetTimeoutLastCDCRead),
    ONE_ARG(1187, "ZELVO_CDC_SET_BAUDRATE", "ZELVO_CDC_SetBaudrate", VEZOREVI_CDC_SetBaudrate),
    {ROW(1188, "ZELVO_CDC_SET_HOOK_FUNCS", "ZELVO_CDC_SetHookFuncs"), 0, {In32(0), InArea(0)}, {Area(0, 1, _Null0)},
     1, [](DLLSRV_CALL& c) { c.Result = VEZOREVI_CDC_SetHookFuncs(c.apArea[0], V32(c, 0)); }, {I32}, nullptr},
    ONE_ARG(1306, "ZELVO_WAIT_DCC_READ", "ZELVO_WaitDCCRead", ZELVO_WaitDCCRead),
    /* u32 NumItems, u32 TimeOut, 4 x NumItems bytes */
    {ROW(1307, "ZELVO_WRITE_DCC", "ZELVO_WriteDCC"), _Always, {In32(0), In32(1), InArea(0)}, {Area(0, 4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteDCC(P<uint32_t>(c, 0), V32(c, 0), (int32_t)V32(c, 1)); }, {I32},
     nullptr},
    {ROW(1308, "ZELVO_WRITE_DCC_FAST", "ZELVO_WriteDCCFast"), _Always, {In32(0), InArea(0)}, {Area(0, 4)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_WriteDCCFast(P<uint32_t>(c, 0), V32(c, 0)); }, {}, nullptr},
    /* the whole buffer whatever the result */
    {ROW(1309, "ZELVO_READ_DCC", "ZELVO_ReadDCC"), _Always, {In32(0), In32(1)}, {Out(0, 4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadDCC(P<uint32_t>(c, 0), V32(c, 0), (int32_t)V32(c, 1)); },
     {I32, Bytes(0)}, nullptr},
    {ROW(1310, "ZELVO_READ_DCC_FAST", "ZELVO_ReadDCCFast"), _Always, {In32(0)}, {Out(0, 4)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_ReadDCCFast(P<uint32_t>(c, 0), V32(c, 0)); }, {Bytes(0)}, nullptr},
    {ROW(1311, "ZELVO_READ_TERMINAL", "ZELVO_ReadTerminal"), _Always, {In32(0)}, {Out(0, 1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadTerminal(c.apArea[0], V32(c, 0)); }, {I32, BytesOfResult(0, 1)},
     nullptr},
    {ROW(1321, "ZELVO_ETB_IS_PRESENT", "ZELVO_ETB_IsPresent"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ETB_IsPresent(); }, {U8R}, nullptr},
    ONE_ARG(1322, "ZELVO_ETB_READ_REG", "ZELVO_ETB_ReadReg", ZELVO_ETB_ReadReg),
    {ROW(1323, "ZELVO_ETB_WRITE_REG", "ZELVO_ETB_WriteReg"), 0, {In32(0), In32(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_ETB_WriteReg(V32(c, 0), V32(c, 1), V32(c, 2)); }, {}, nullptr},
    ONE_ARG(1324, "ZELVO_ETM_READ_REG", "ZELVO_ETM_ReadReg", ZELVO_ETM_ReadReg),
    {ROW(1325, "ZELVO_ETM_WRITE_REG", "ZELVO_ETM_WriteReg"), 0, {In32(0), In32(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_ETM_WriteReg(V32(c, 0), V32(c, 1), V32(c, 2)); }, {}, nullptr},
    {ROW(1326, "ZELVO_ETM_START_TRACE", "ZELVO_ETM_StartTrace"), 0, {}, {}, 0,
     [](DLLSRV_CALL&) { ZELVO_ETM_StartTrace(); }, {}, nullptr},
    {ROW(1338, "ZELVO_RAWTRACE_READ", "ZELVO_RAWTRACE_Read"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_RAWTRACE_Read(c.apArea[0], V32(c, 0)); }, {I32, BytesOfResult(0, 1)},
     nullptr},
    {ROW(1340, "ZELVO_SWO_CONFIG", "ZELVO_SWO_Config"), _Always, {In32(0), InBytes(0, 0)}, {TextNotNull(0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_SWO_Config(S(c, 0)); }, {I32}, nullptr},
    /* 8 x result bytes after result >= 0 */
    {ROW(1353, "ZELVO_POWERTRACE_READ", "ZELVO_POWERTRACE_Read"), 0, {In32(0)}, {Out(0, 8, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_POWERTRACE_Read(c.apArea[0], V32(c, 0)); }, {I32, BytesOfResult(0, 8)},
     nullptr},
};

#undef PLAIN
#undef ONE_ARG

}  // namespace

// The exchange behind the CONTROL rows. One area serves as input and output, and the two flag
// bytes of the request say which directions cross the wire.
int DLLSRV_CallControl(DLLSRV_CONTEXT*, CONN_INFO* pConn, DLLSRV_CONTROL_FUNC* pfControl) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Cmd, Size;
  uint8_t SendData, ReturnData;
  if (!ReadFields(s, &Cmd, &Size, &SendData, &ReturnData)) {
    return -1;
  }
  uint8_t* pArea;  /* what the library leaves unwritten is zeros, never an earlier call's bytes */
  if (!ZeroedAreas(pConn, Size, &pArea)) {
    return -1;
  }
  // The client sends data only if SendData is set, so reading without the test would wait for
  // bytes that never come. With the flag clear, the library sees a zeroed area.
  if (pArea != nullptr && SendData != 0 && SOCKSTREAM_Read(s, pArea, Size) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  // The library works on the area in place. With Size 8, both flags set and only the first 4 bytes
  // changed, the reply returns the last 4 as the client sent them.
  int r = pfControl(Cmd, pArea);
  WriteResult(s, r);
  // On a negative result the data is left out even if ReturnData is set, so the client must decide
  // by the result whether Size more bytes follow.
  if (ReturnData != 0 && Size > 0 && r >= 0) {
    SOCKSTREAM_Write(s, pArea, Size);
  }
  return 0;
}

// Holds a pointer to the rows, not a copy; the count follows the array.
const DLLSRV_ROW_FAMILY DLLSRV_RowsTrace = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
