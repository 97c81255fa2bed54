/*
 * Rows of the register family: CPU registers one by one and as arrays
 * (the shared register routines), system, debug, control, configuration,
 * ICE and CP15 registers, register lists and names, disassembly.
 */
#include <cstring>

#include "DLLSRV_ROWS.h"

namespace {

using namespace dllsrv_rows;

// Set on the array rows built by READ_REGS and WRITE_REGS; the rows of _aRow pass 0 in the same
// place.
constexpr uint8_t _Always = DLLSRV_ROW_ALWAYS_BUF;

/* u32 NumRegs, the indices (u32 each); areas values, indices, status */
#define READ_REGS(Fn, T)                                                                                    \
  {0, "", "", _Always, {In32(0), InArea(1)}, {Out(0, sizeof(T)), Area(0, 4), Out(0, 1)}, 3,                 \
   [](DLLSRV_CALL& c) { c.Result = Fn(P<uint32_t>(c, 1), P<T>(c, 0), P<uint8_t>(c, 2), V32(c, 0)); },        \
   {I32, Bytes(0, DLLSRV_IF_RESULT_GE0), Bytes(2, DLLSRV_IF_RESULT_GE0)}, nullptr}
/* u32 NumRegs, the indices, the values; areas as above */
#define WRITE_REGS(Fn, T)                                                                                   \
  {0, "", "", _Always, {In32(0), InArea(1), InArea(0)}, {Area(0, sizeof(T)), Area(0, 4), Out(0, 1)}, 3,     \
   [](DLLSRV_CALL& c) { c.Result = Fn(P<uint32_t>(c, 1), P<T>(c, 0), P<uint8_t>(c, 2), V32(c, 0)); },        \
   {I32, Bytes(2, DLLSRV_IF_RESULT_GE0)}, nullptr}
// Index 0 holds the 4-byte row and index 1 the 8-byte row, the order DLLSRV_CallReadRegs relies
// on. These rows carry command 0 and empty names because they are run directly and are not entered
// in the call table. Area 0 is the values, yet the library takes the indices first, so the lambda
// passes area 1 before area 0. For NumRegs 3 and 64-bit values the areas are 24, 12 and 3 bytes.
const DLLSRV_ROW _aReadRegs[2] = {READ_REGS(ZELVO_ReadRegs, uint32_t), READ_REGS(ZELVO_ReadRegs_64, uint64_t)};
// Same index order as _aReadRegs. The request brings the indices before the values, so area 1 is
// filled before area 0; swapping the two InArea entries would store values as register numbers.
// The values are input here, so the reply holds the result and the status bytes alone.
const DLLSRV_ROW _aWriteRegs[2] = {WRITE_REGS(ZELVO_WriteRegs, uint32_t),
                                   WRITE_REGS(ZELVO_WriteRegs_64, uint64_t)};

// For rows with a handler of their own: the field lists stay empty because the handler runs
// another row, which has the real ones. Call is pasted into the lambda and must use its parameter
// names s and c. The lambda captures nothing, which is what lets it convert to a plain function
// pointer; the value size therefore has to be a constant in Call.
#define REGS(Cmd, Name, Api, Call) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return Call; }}
/* u32 RegIndex; i32 result, u32 out whatever the result */
#define READ_OUT(Cmd, Name, Api, Fn)                                                                         \
  {ROW(Cmd, Name, Api), 0, {In32(0)}, {Fixed(4)}, 1,                                                         \
   [](DLLSRV_CALL& c) { c.Result = Fn(V32(c, 0), P<uint32_t>(c, 0)); }, {I32, Bytes(0)}, nullptr}
/* u32 RegIndex, u32 Value; i32 result */
#define WRITE2(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {In32(0), In32(1)}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(V32(c, 0), V32(c, 1)); }, {I32}, nullptr}
// Reply is a parameter because the result goes out in different forms: U32R for the register value
// of 1075, U8R for 1259, I32 elsewhere. Fn is pasted as text in front of the argument list, so the
// cast in row 1319 applies to the value the function returns, not to the function.
#define CALL1(Cmd, Name, Api, Fn, Reply) \
  {ROW(Cmd, Name, Api), 0, {In32(0)}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(V32(c, 0)); }, {Reply}, nullptr}

/* u32 BufSize, u32 Addr (1094: and the sized(8) parameters); the text only
 * after a non-negative result into a buffer there was */
constexpr DLLSRV_OUT_FIELD _DasmText = {DLLSRV_OUT_STR_AREA, DLLSRV_IF_RESULT_GE0 | DLLSRV_AND_AREA, 0, 0, 0};

// The position of a row here has no meaning: DLLSRV_BuildApiTable files it by its command number,
// 1075 into row 75. A number that is used twice, reserved or out of range makes that build fail as
// a whole, and DLLSRV_GetApiTable then returns null. The table keeps pointers to these rows, so
// they must stay in static storage.
const DLLSRV_ROW _aRow[] = {
    CALL1(1075, "ZELVO_READ_REG", "ZELVO_ReadReg", ZELVO_ReadReg, U32R),
    REGS(1076, "ZELVO_READ_REGS", "ZELVO_ReadRegs", DLLSRV_CallReadRegs(s, c, 4)),
    REGS(1077, "ZELVO_READ_REGS_64", "ZELVO_ReadRegs_64", DLLSRV_CallReadRegs(s, c, 8)),
    {ROW(1078, "ZELVO_WRITE_REG", "ZELVO_WriteReg"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteReg(V32(c, 0), V32(c, 1)); }, {U8R}, nullptr},
    REGS(1079, "ZELVO_WRITE_REGS", "ZELVO_WriteRegs", DLLSRV_CallWriteRegs(s, c, 4)),
    REGS(1080, "ZELVO_WRITE_REGS_64", "ZELVO_WriteRegs_64", DLLSRV_CallWriteRegs(s, c, 8)),
    {ROW(1081, "ZELVO_GET_DEBUG_INFO", "ZELVO_GetDebugInfo"), 0, {In32(0)}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetDebugInfo(V32(c, 0), P<uint32_t>(c, 0)); },
     {I32, Bytes(0, DLLSRV_IF_RESULT_GE0)}, nullptr},
    CALL1(1091, "ZELVO_WRITE_VECTOR_CATCH", "ZELVO_WriteVectorCatch", ZELVO_WriteVectorCatch, I32),
    {ROW(1092, "ZELVO_GET_REGISTER_NAME", "ZELVO_GetRegisterName"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.sResult = ZELVO_GetRegisterName(V32(c, 0)); }, {StrResult}, nullptr},
    {ROW(1093, "ZELVO_DASM_INST", "ZELVO_DisassembleInst"), 0, {In32(0), In32(1)},
     {Out(0, 1, DLLSRV_AREA_NULL_IF_0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = VEZOREVI_DisassembleInst(P<char>(c, 0), V32(c, 0), V32(c, 1)); },
     {I32, _DasmText}, nullptr},
    {ROW(1094, "ZELVO_DASM_INST_EX", "ZELVO_DisassembleInstEx"), 0, {In32(0), In32(1), InSized(1)},
     {Out(0, 1, DLLSRV_AREA_NULL_IF_0), Fixed(8, 0)}, 2,
     [](DLLSRV_CALL& c) {
       // Area 0 is null when BufSize is 0, and _DasmText then sends no text even if the result is
       // not negative. Area 1 is the parameter block from the request, handed on untyped.
       c.Result = VEZOREVI_DisassembleInstEx(P<char>(c, 0), V32(c, 0), V32(c, 1), c.apArea[1]);
     },
     {I32, _DasmText}, nullptr},
    {ROW(1169, "ZELVO_SET_CORE_INDEX", "ZELVO_SetCoreIndex"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { VEZOREVI_SetCoreIndex(V32(c, 0)); }, {I32}, nullptr},
    /* u64 RegIndex; the 8-byte value whatever the result */
    {ROW(1178, "ZELVO_READ_SYSTEM_REG", "ZELVO_ReadSystemReg"), 0, {In64(0)}, {Fixed(8)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadSystemReg(V64(c, 0), P<uint64_t>(c, 0)); }, {I32, Bytes(0)},
     nullptr},
    {ROW(1179, "ZELVO_WRITE_SYSTEM_REG", "ZELVO_WriteSystemReg"), 0, {In64(0), In64(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteSystemReg(V64(c, 0), V64(c, 1)); }, {I32}, nullptr},
    WRITE2(1256, "ZELVO_WRITE_DEBUG_PORT", "ZELVO_WriteDebugPort", ZELVO_WriteDebugPort),
    READ_OUT(1257, "ZELVO_READ_DEBUG_PORT", "ZELVO_ReadDebugPort", ZELVO_ReadDebugPort),
    CALL1(1259, "ZELVO_SIMULATE_INSTRUCTION", "ZELVO_SimulateInstruction", ZELVO_SimulateInstruction, U8R),
    CALL1(1264, "ZELVO_ENABLE_CHECK_MODE_AFTER_WRITE", "ZELVO_EnableCheckModeAfterWrite",
          ZELVO_EnableCheckModeAfterWrite, I32),
    READ_OUT(1265, "ZELVO_READ_CONFIG_REG", "ZELVO_ReadConfigReg", ZELVO_ReadConfigReg),
    WRITE2(1266, "ZELVO_WRITE_CONFIG_REG", "ZELVO_WriteConfigReg", ZELVO_WriteConfigReg),
    /* u32 MaxNumItems; 4 x result bytes of indices after a positive result, within the list */
    {ROW(1267, "ZELVO_GET_REGISTER_LIST", "ZELVO_GetRegisterList"), 0, {In32(0)}, {Out(0, 4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_GetRegisterList(P<uint32_t>(c, 0), (int32_t)V32(c, 0)); },
     {I32, BytesOfResult(0, 4)}, nullptr},
    /* the library answers the value itself: it goes out as the output, the result is 0 */
    {ROW(1315, "ZELVO_READ_CONTROL_REG", "ZELVO_ReadControlReg"), 0, {In32(0)}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) {
       // The returned word is pure data: 0xFFFFFFFF can be a real register value, so it must not
       // reach the result field, where I32 would show it as -1.
       uint32_t v = ZELVO_ReadControlReg(V32(c, 0));
       memcpy(c.apArea[0], &v, 4);
       c.Result = 0;
     },
     {I32, Bytes(0)}, nullptr},
    WRITE2(1316, "ZELVO_WRITE_CONTROL_REG", "ZELVO_WriteControlReg", ZELVO_WriteControlReg),
    READ_OUT(1317, "ZELVO_READ_DEBUG_REG", "ZELVO_ReadDebugReg", ZELVO_ReadDebugReg),
    WRITE2(1318, "ZELVO_WRITE_DEBUG_REG", "ZELVO_WriteDebugReg", ZELVO_WriteDebugReg),
    CALL1(1319, "ZELVO_READ_ICE_REG", "ZELVO_ReadICEReg", (int32_t)ZELVO_ReadICEReg, I32),
    {ROW(1320, "ZELVO_WRITE_ICE_REG", "ZELVO_WriteICEReg"), 0, {In32(0), In32(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_WriteICEReg(V32(c, 0), V32(c, 1), V32(c, 2)); }, {}, nullptr},
    {ROW(1327, "ZELVO_CP15_IS_PRESENT", "ZELVO_CP15_IsPresent"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_CP15_IsPresent(); }, {I32}, nullptr},
    /* the four selector bytes in the order they are passed */
    {ROW(1328, "ZELVO_CP15_READ_EX", "ZELVO_CP15_ReadEx"), 0, {In8(0), In8(1), In8(2), In8(3)}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) {
       // The values sit in slots wider than the selectors, hence the casts. Bytes(0) has no
       // condition, so the word goes out after an error too and the client has to look at the
       // result first.
       c.Result = ZELVO_CP15_ReadEx((uint8_t)c.aValue[0], (uint8_t)c.aValue[1], (uint8_t)c.aValue[2],
                                    (uint8_t)c.aValue[3], P<uint32_t>(c, 0));
     },
     {I32, Bytes(0)}, nullptr},
    READ_OUT(1329, "ZELVO_CP15_READ_REG", "ZELVO_CP15_ReadReg", ZELVO_CP15_ReadReg),
    {ROW(1330, "ZELVO_CP15_WRITE_EX", "ZELVO_CP15_WriteEx"), 0, {In8(0), In8(1), In8(2), In8(3), In32(4)}, {}, 0,
     [](DLLSRV_CALL& c) {
       // The value to write is the fifth field, index 4, and keeps its 32 bits while the selectors
       // are narrowed to 8.
       c.Result = ZELVO_CP15_WriteEx((uint8_t)c.aValue[0], (uint8_t)c.aValue[1], (uint8_t)c.aValue[2],
                                     (uint8_t)c.aValue[3], V32(c, 4));
     },
     {I32}, nullptr},
    WRITE2(1331, "ZELVO_CP15_WRITE_REG", "ZELVO_CP15_WriteReg", ZELVO_CP15_WriteReg),
};

}  // namespace

// Runs the row for the value size against the current request; it reads no field itself, so the
// stream must still stand at NumRegs when it is called.
int DLLSRV_CallReadRegs(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ValueSize) {
  // Without this check a size of 2 would fall through to index 0 below and be handled as 4-byte
  // values.
  if (ValueSize != 4 && ValueSize != 8) {
    return DLLSRV_UnsupportedItemSize(pConn, ValueSize);
  }
  return DLLSRV_RunRowOf(&_aReadRegs[ValueSize == 8 ? 1 : 0], pState, pConn);
}

// Counterpart of DLLSRV_CallReadRegs with the same precondition. A size other than 4 or 8 is
// turned down before any index or value is read, so no register is written.
int DLLSRV_CallWriteRegs(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, unsigned ValueSize) {
  if (ValueSize != 4 && ValueSize != 8) {
    return DLLSRV_UnsupportedItemSize(pConn, ValueSize);
  }
  return DLLSRV_RunRowOf(&_aWriteRegs[ValueSize == 8 ? 1 : 0], pState, pConn);
}

// The count comes from the array, so a new row needs no change here. A const at namespace scope is
// local to its file unless declared extern beforehand; the call table takes this object's address,
// so that declaration must be in view.
const DLLSRV_ROW_FAMILY DLLSRV_RowsRegs = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
