/*
 * Rows of the memory family: plain, zoned and item reads and writes (the
 * shared routines), the zone list and the multiple write (handlers of
 * their own), download, erase and the work area.
 */
#include <cstring>
#include <vector>

#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

// Maps memory command numbers to library calls and collects them in one table that leaves the file
// as a family object. Most rows either list request fields, areas and reply parts around a small
// call, or hand the connection to a shared routine. Two commands with record lists of variable
// length have handlers here, which read the request, build the records in the connection's buffer,
// call the library once and write the reply. Both return -1 when a request can't be read or gets
// no buffer, and 0 once the reply has been written.
constexpr uint8_t _Null0 = DLLSRV_AREA_NULL_IF_0;

/* 1062: u32 MaxZones; MaxZones records of 40 bytes (null for 0). The reply
 * after the result (>= 0, MaxZones > 0): for each of the first
 * min(result, MaxZones) records the sizes of both texts, the texts with
 * their NULs, the value and the 16 further bytes. */
int _GetMemZones(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t MaxZones;
  if (SOCKSTREAM_ReadU32(s, &MaxZones) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  ZELVO_MEM_ZONE_INFO* paZone = nullptr;
  // MaxZones 0 still reaches the library, with a null array, so a client can get the bare result
  // without room for records. No records follow in that case.
  if (MaxZones > 0) {
    // Widened before the multiplication so that a large count can't wrap where size_t has 32 bits:
    // 0x10000000 records of 40 bytes need 10737418240 bytes, which would come out as 2147483648.
    uint64_t Size = (uint64_t)MaxZones * sizeof(ZELVO_MEM_ZONE_INFO);
    paZone = reinterpret_cast<ZELVO_MEM_ZONE_INFO*>(DLLSRV_GetAreas(pConn, Size));
    if (paZone == nullptr) {
      return -1;
    }
    // The reply loop reads the records by the library's result alone. A record the library counts
    // but leaves unfilled must therefore hold null texts and zeros, not bytes from earlier use of
    // the buffer.
    memset(paZone, 0, (size_t)Size);
  }
  int r = ZELVO_GetMemZones(paZone, MaxZones);
  SOCKSTREAM_WriteU32(s, 0);
  SOCKSTREAM_WriteU32(s, (uint32_t)r);
  // The sign test has to come before the casts: -1 as u32 is 4294967295 and would select all
  // MaxZones records. With MaxZones 3, a result of 5 sends 3 records, 2 sends 2 and -1 sends none.
  // The client still sees the unclamped result, so it has to apply the same minimum to know how
  // many records follow.
  uint32_t n = r < 0 || MaxZones == 0 ? 0 : ((uint32_t)r < MaxZones ? (uint32_t)r : MaxZones);
  for (uint32_t i = 0; i < n; ++i) {
    const ZELVO_MEM_ZONE_INFO& z = paZone[i];
    // The size includes the NUL, so the client can tell a missing text from an empty one: null
    // gives 0, "" gives 1 and "abc" gives 4.
    uint32_t NameSize = z.sName != nullptr ? (uint32_t)strlen(z.sName) + 1 : 0;
    uint32_t DescSize = z.sDesc != nullptr ? (uint32_t)strlen(z.sDesc) + 1 : 0;
    // Both sizes go out before either text, so the client knows the length of the whole text part
    // before it reads it.
    SOCKSTREAM_WriteU32(s, NameSize);
    SOCKSTREAM_WriteU32(s, DescSize);
    SOCKSTREAM_Write(s, z.sName, NameSize);
    SOCKSTREAM_Write(s, z.sDesc, DescSize);
    SOCKSTREAM_WriteU64(s, z.VirtAddr);
    SOCKSTREAM_Write(s, z.abDummy, sizeof(z.abDummy));
  }
  return 0;
}

/* 1245: u32 NumOps, u32 DataSpace, then per operation u32 Addr, u32
 * NumBytes, u32 Value1, u32 Value2 and its data. The records lie at the
 * start of the buffer, the data region behind them: each operation's data
 * and then its result area of NumBytes. An operation whose two areas do
 * not fit in what is left of DataSpace ends the connection before
 * anything is called. */
int _WriteMemMultiple(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t NumOps, DataSpace;
  if ((SOCKSTREAM_ReadU32(s, &NumOps) | SOCKSTREAM_ReadU32(s, &DataSpace)) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  // Both sums are made in 64 bits. Two u32 values from the client can't wrap them into a small
  // total that would pass for enough room.
  const uint64_t RecSize = (uint64_t)NumOps * sizeof(ZELVO_WRITE_MEM_DESC);
  const uint64_t Total = RecSize + DataSpace;
  uint8_t* pBuf = DLLSRV_GetAreas(pConn, Total);
  if (pBuf == nullptr) {
    return -1;
  }
  ZELVO_WRITE_MEM_DESC* paOp = reinterpret_cast<ZELVO_WRITE_MEM_DESC*>(pBuf);
  memset(pBuf, 0, (size_t)RecSize);
  // Pos is an offset from the start of the buffer and stays between RecSize and Total, because
  // each step forward is checked first. That keeps Total - Pos from wrapping below zero.
  uint64_t Pos = RecSize;
  // The library gets the records writable, so sizes and result offsets are also kept here, out of
  // its reach, for the reply.
  std::vector<uint32_t> aNumBytes(NumOps);
  std::vector<uint64_t> aResult(NumOps);
  for (uint32_t i = 0; i < NumOps; ++i) {
    ZELVO_WRITE_MEM_DESC& Op = paOp[i];
    Op.Status = 0;
    if ((SOCKSTREAM_ReadU32(s, &Op.Addr) | SOCKSTREAM_ReadU32(s, &Op.NumBytes) | SOCKSTREAM_ReadU32(s, &Op.Value1) |
         SOCKSTREAM_ReadU32(s, &Op.Value2)) != 0) {
      DLLSRV_LogCommBroken(s);
      return -1;
    }
    // Each operation needs room twice, for data and result. With DataSpace 16, an operation of 4
    // bytes takes 8 and leaves 8; a next one of 5 bytes needs 10 and is refused. The doubling is
    // done in 64 bits, since 0x80000000 doubled in 32 bits would be 0 and pass.
    if (2 * (uint64_t)Op.NumBytes > Total - Pos) {
      OUT_Error("DLLSRV:   C%X: Internal error: Request exceeds announced buffer space", (unsigned)s->Socket);
      return -1;
    }
    // For the first operation with 4 bytes, data lies at RecSize to RecSize + 3, its result at
    // RecSize + 4 to RecSize + 7, and the next operation starts at RecSize + 8.
    Op.pData = pBuf + Pos;
    Op.pResult = pBuf + Pos + Op.NumBytes;
    memset(Op.pResult, 0, Op.NumBytes);  /* nothing of an earlier call reaches the client */
    if (SOCKSTREAM_Read(s, pBuf + Pos, Op.NumBytes) != 0) {
      DLLSRV_LogCommBroken(s);
      return -1;
    }
    aNumBytes[i] = Op.NumBytes;
    aResult[i] = Pos + Op.NumBytes;
    Pos += 2 * (uint64_t)Op.NumBytes;
  }
  // One call for the whole list, made only after every operation has been received and checked, so
  // a broken request writes nothing to the target.
  int r = VEZOREVI_WriteMemMultiple(paOp, NumOps);
  SOCKSTREAM_WriteU32(s, 0);
  SOCKSTREAM_WriteU32(s, (uint32_t)r);
  /* the result areas where the client's sizes put them: a library that
   * changed a record does not move the reply out of the buffer */
  for (uint32_t i = 0; i < NumOps; ++i) {
    // The status is taken from the record after the call, as this is where the library reports it.
    // The full result area follows whatever r or the status says; bytes the library didn't fill
    // are zero.
    SOCKSTREAM_WriteU32(s, (uint32_t)paOp[i].Status);
    SOCKSTREAM_Write(s, pBuf + aResult[i], aNumBytes[i]);
  }
  return 0;
}

// Rows come mostly in pairs that differ in this flag alone: 1017 passes item size 4 and 0, 1018
// passes 4 and _Ro64.
constexpr uint8_t _Ro64 = 1;  /* the routines' 64-bit flag */

// Call is pasted into a lambda, so a row has to use its parameter names: s is the context here,
// not the stream as in the handlers above, and c is the connection. The lambda captures nothing,
// which lets it become a plain function pointer; Call can use only s, c and constants.
#define MEM(Cmd, Name, Api, Call) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return Call; }}

// After the identity, a row holds flags, request fields in wire order, areas, the number of areas,
// the call, the reply parts and the handler. Either the call or the handler is set, the other is
// null, and the area number has to match the list. Wire order and argument order may differ: 1246
// receives its third u32 before the data but passes it last. Area(1, 1) takes its size from value
// 1, so renumbering the fields means changing the areas and the call too.
const DLLSRV_ROW _aRow[] = {
    /* u32 Addr, u32 NumBytes; the bytes only after result 0 */
    {ROW(1008, "ZELVO_READ_MEM", "ZELVO_ReadMem"), DLLSRV_ROW_ALWAYS_BUF, {In32(0), In32(1)}, {Out(1, 1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadMem(V32(c, 0), V32(c, 1), c.apArea[0]); },
     {I32, Bytes(0, DLLSRV_IF_RESULT_EQ0)}, nullptr},
    MEM(1009, "ZELVO_READ_MEM_EX", "ZELVO_ReadMemEx", DLLSRV_CallReadMemEx(s, c, 0)),
    MEM(1010, "ZELVO_READ_MEM_EX_64", "ZELVO_ReadMemEx_64", DLLSRV_CallReadMemEx(s, c, _Ro64)),
    MEM(1011, "ZELVO_READ_MEM_ZONED_EX", "ZELVO_ReadMemZonedEx", DLLSRV_CallReadMemZonedEx(s, c, 0)),
    MEM(1012, "ZELVO_READ_MEM_ZONED_EX_64", "ZELVO_ReadMemZonedEx_64", DLLSRV_CallReadMemZonedEx(s, c, _Ro64)),
    MEM(1013, "ZELVO_READ_MEM_U8", "ZELVO_ReadMemU8", DLLSRV_CallReadMemItems(s, c, 1, 0)),
    MEM(1014, "ZELVO_READ_MEM_U8_64", "ZELVO_ReadMemU8_64", DLLSRV_CallReadMemItems(s, c, 1, _Ro64)),
    MEM(1015, "ZELVO_READ_MEM_U16", "ZELVO_ReadMemU16", DLLSRV_CallReadMemItems(s, c, 2, 0)),
    MEM(1016, "ZELVO_READ_MEM_U16_64", "ZELVO_ReadMemU16_64", DLLSRV_CallReadMemItems(s, c, 2, _Ro64)),
    MEM(1017, "ZELVO_READ_MEM_U32", "ZELVO_ReadMemU32", DLLSRV_CallReadMemItems(s, c, 4, 0)),
    MEM(1018, "ZELVO_READ_MEM_U32_64", "ZELVO_ReadMemU32_64", DLLSRV_CallReadMemItems(s, c, 4, _Ro64)),
    MEM(1019, "ZELVO_READ_MEM_U64", "ZELVO_ReadMemU64", DLLSRV_CallReadMemItems(s, c, 8, 0)),
    MEM(1020, "ZELVO_READ_MEM_U64_64", "ZELVO_ReadMemU64_64", DLLSRV_CallReadMemItems(s, c, 8, _Ro64)),
    MEM(1021, "ZELVO_READ_MEM_ZONED_U16", "ZELVO_ReadMemZonedU16", DLLSRV_CallReadMemZonedItems(s, c, 2, 0)),
    MEM(1022, "ZELVO_READ_MEM_ZONED_U16_64", "ZELVO_ReadMemZonedU16_64", DLLSRV_CallReadMemZonedItems(s, c, 2, _Ro64)),
    MEM(1023, "ZELVO_READ_MEM_ZONED_U32", "ZELVO_ReadMemZonedU32", DLLSRV_CallReadMemZonedItems(s, c, 4, 0)),
    MEM(1024, "ZELVO_READ_MEM_ZONED_U32_64", "ZELVO_ReadMemZonedU32_64", DLLSRV_CallReadMemZonedItems(s, c, 4, _Ro64)),
    {ROW(1025, "ZELVO_WRITE_MEM", "ZELVO_WriteMem"), DLLSRV_ROW_ALWAYS_BUF, {In32(0), In32(1), InArea(0)},
     {Area(1, 1)}, 1, [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteMem(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32},
     nullptr},
    MEM(1026, "ZELVO_WRITE_MEM_EX", "ZELVO_WriteMemEx", DLLSRV_CallWriteMemEx(s, c, 0)),
    MEM(1027, "ZELVO_WRITE_MEM_EX_64", "ZELVO_WriteMemEx_64", DLLSRV_CallWriteMemEx(s, c, _Ro64)),
    MEM(1028, "ZELVO_WRITE_MEM_ZONED_EX", "ZELVO_WriteMemZonedEx", DLLSRV_CallWriteMemZonedEx(s, c, 0)),
    MEM(1029, "ZELVO_WRITE_MEM_ZONED_EX_64", "ZELVO_WriteMemZonedEx_64", DLLSRV_CallWriteMemZonedEx(s, c, _Ro64)),
    MEM(1030, "ZELVO_WRITE_U8", "ZELVO_WriteU8", DLLSRV_CallWriteItem(s, c, 1, 0)),
    MEM(1031, "ZELVO_WRITE_U8_64", "ZELVO_WriteU8_64", DLLSRV_CallWriteItem(s, c, 1, _Ro64)),
    MEM(1032, "ZELVO_WRITE_U16", "ZELVO_WriteU16", DLLSRV_CallWriteItem(s, c, 2, 0)),
    MEM(1033, "ZELVO_WRITE_U16_64", "ZELVO_WriteU16_64", DLLSRV_CallWriteItem(s, c, 2, _Ro64)),
    MEM(1034, "ZELVO_WRITE_U32", "ZELVO_WriteU32", DLLSRV_CallWriteItem(s, c, 4, 0)),
    MEM(1035, "ZELVO_WRITE_U32_64", "ZELVO_WriteU32_64", DLLSRV_CallWriteItem(s, c, 4, _Ro64)),
    MEM(1036, "ZELVO_WRITE_U64", "ZELVO_WriteU64", DLLSRV_CallWriteItem(s, c, 8, 0)),
    MEM(1037, "ZELVO_WRITE_U64_64", "ZELVO_WriteU64_64", DLLSRV_CallWriteItem(s, c, 8, _Ro64)),
    MEM(1038, "ZELVO_WRITE_ZONED_U16", "ZELVO_WriteZonedU16", DLLSRV_CallWriteZonedItem(s, c, 2, 0)),
    MEM(1039, "ZELVO_WRITE_ZONED_U16_64", "ZELVO_WriteZonedU16_64", DLLSRV_CallWriteZonedItem(s, c, 2, _Ro64)),
    MEM(1040, "ZELVO_WRITE_ZONED_U32", "ZELVO_WriteZonedU32", DLLSRV_CallWriteZonedItem(s, c, 4, 0)),
    MEM(1041, "ZELVO_WRITE_ZONED_U32_64", "ZELVO_WriteZonedU32_64", DLLSRV_CallWriteZonedItem(s, c, 4, _Ro64)),
    MEM(1042, "ZELVO_WRITE_ZONED_U64_64", "ZELVO_WriteZonedU64_64", DLLSRV_CallWriteZonedItem(s, c, 8, _Ro64)),
    {ROW(1043, "ZELVO_SET_ENDIAN", "ZELVO_SetEndian"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_SetEndian(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1062, "ZELVO_GET_MEM_ZONES", "ZELVO_GetMemZones"), 0, {}, {}, 0, nullptr, {}, _GetMemZones},
    {ROW(1112, "ZELVO_BEGIN_DOWNLOAD", "ZELVO_BeginDownload"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_BeginDownload(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1113, "ZELVO_END_DOWNLOAD", "ZELVO_EndDownload"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EndDownload(); }, {I32}, nullptr},
    {ROW(1140, "ZELVO_ERASE_CHIP", "ZELVO_EraseChip"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EraseChip(); }, {I32}, nullptr},
    /* u64 Addr, u32 NameSize, the file name with its NUL (null when empty) */
    {ROW(1141, "ZELVO_DOWNLOAD_FILE_64", "ZELVO_DownloadFile64"), 0, {In64(0), In32(1), InBytes(0, 1)}, {Text(1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_DownloadFile64(S(c, 0), V64(c, 0)); }, {I32}, nullptr},
    {ROW(1245, "ZELVO_WRITE_MEM_MULTIPLE", "ZELVO_WriteMemMultiple"), 0, {}, {}, 0, nullptr, {}, _WriteMemMultiple},
    {ROW(1246, "ZELVO_WRITE_VERIFY_MEM", "ZELVO_WriteVerifyMem"), 0, {In32(0), In32(1), In32(2), InArea(0)},
     {Area(1, 1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteVerifyMem(V32(c, 0), V32(c, 1), c.apArea[0], V32(c, 2)); }, {I32},
     nullptr},
    {ROW(1247, "ZELVO_WRITE_MEM_HW", "ZELVO_WriteMemHW"), 0, {In32(0), In32(1), InArea(0)}, {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteMemHW(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32}, nullptr},
    {ROW(1255, "ZELVO_ENABLE_FLASH_CACHE", "ZELVO_EnableFlashCache"), 0, {In8(0)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_EnableFlashCache((uint8_t)c.aValue[0]); }, {}, nullptr},
    {ROW(1268, "ZELVO_WA_ADD_RANGE", "ZELVO_WA_AddRange"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (uint8_t)ZELVO_WA_AddRange(V32(c, 0), V32(c, 1)); }, {I8R}, nullptr},
    {ROW(1269, "ZELVO_WA_RESTORE", "ZELVO_WA_Restore"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (uint8_t)ZELVO_WA_Restore(); }, {I8R}, nullptr},
    /* the bytes whatever the result */
    {ROW(1312, "ZELVO_READ_MEM_INDIRECT", "ZELVO_ReadMemIndirect"), 0, {In32(0), In32(1)}, {Out(1, 1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadMemIndirect(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32, Bytes(0)},
     nullptr},
    {ROW(1313, "ZELVO_READ_CODE_MEM", "ZELVO_ReadCodeMem"), 0, {In32(0), In32(1)}, {Out(1, 1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadCodeMem(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32, Bytes(0)},
     nullptr},
    {ROW(1314, "ZELVO_READ_MEM_HW", "ZELVO_ReadMemHW"), 0, {In32(0), In32(1)}, {Out(1, 1)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_ReadMemHW(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32, Bytes(0)},
     nullptr},
    {ROW(1348, "ZELVO_WRITE_MEM_DELAYED", "ZELVO_WriteMemDelayed"), 0, {In32(0), In32(1), InArea(0)},
     {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_WriteMemDelayed(V32(c, 0), V32(c, 1), c.apArea[0]); }, {I32}, nullptr},
};

}  // namespace

// The count is computed from the array, so a new row needs no change here. This works only where
// the array itself is visible, as a pointer would lose its length.
const DLLSRV_ROW_FAMILY DLLSRV_RowsMemory = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
