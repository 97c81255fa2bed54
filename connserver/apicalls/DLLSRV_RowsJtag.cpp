/*
 * Rows of the JTAG, SWD, CoreSight, SPI and pin family: chain
 * configuration, raw bit streams (areas of the bytes that NumBits bits
 * fill, back to back, null when empty), single pins, SWD direction and
 * clock, CoreSight registers, SPI transfers and raw probe commands. The
 * device list of ZELVO_JTAG_ConfigDevices and the bit-position reads are
 * handlers of their own.
 */
#include <cstring>

#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

constexpr uint8_t _Null0 = DLLSRV_AREA_NULL_IF_0;

/* 1201: u32 NumDevices, u32 NameSpace, then per device u32 Value1 to
 * Value3, u32 NameSize and the name. The records lie at the start of the
 * buffer, the names behind them; a name that does not fit in what is left
 * of NameSpace ends the connection before anything is called. */
int _ConfigDevices(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t NumDevices, NameSpace;
  if (!ReadFields(s, &NumDevices, &NameSpace)) {
    return -1;
  }
  const uint64_t RecSize = (uint64_t)NumDevices * sizeof(ZELVO_JTAG_DEVICE_CONF);
  const uint64_t Total = RecSize + NameSpace;
  uint8_t* pBuf = nullptr;
  if (Total > 0) {
    pBuf = DLLSRV_GetAreas(pConn, Total);
    if (pBuf == nullptr) {
      return -1;
    }
  }
  ZELVO_JTAG_DEVICE_CONF* paConf = reinterpret_cast<ZELVO_JTAG_DEVICE_CONF*>(pBuf);
  uint64_t Pos = RecSize;
  for (uint32_t i = 0; i < NumDevices; ++i) {
    ZELVO_JTAG_DEVICE_CONF& d = paConf[i];
    memset(&d, 0, sizeof(d));
    d.SizeOfStruct = sizeof(ZELVO_JTAG_DEVICE_CONF);
    uint32_t NameSize;
    if (!ReadFields(s, &d.IRLen, &d.IRPrint, &d.Id, &NameSize)) {
      return -1;
    }
    if (NameSize > Total - Pos) {
      return DLLSRV_ExceedsSpace(pConn);
    }
    if (NameSize > 0) {
      if (SOCKSTREAM_Read(s, pBuf + Pos, NameSize) != 0) {
        DLLSRV_LogCommBroken(s);
        return -1;
      }
      pBuf[Pos + NameSize - 1] = 0;  /* a name always ends within its bytes */
      d.sName = reinterpret_cast<const char*>(pBuf + Pos);
      Pos += NameSize;
    }
  }
  ZELVO_JTAG_ConfigDevices(NumDevices, paConf);
  SOCKSTREAM_WriteU32(s, 0);
  return 0;
}

#define PIN(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, [](DLLSRV_CALL&) { Fn(); }, {}, nullptr}
/* a void call whose row answers an i32: 0 */
#define SWD(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, [](DLLSRV_CALL&) { Fn(); }, {I32}, nullptr}
#define PLAIN(Cmd, Name, Api, Fn) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, [](DLLSRV_CALL& c) { c.Result = Fn(); }, {I32}, nullptr}
#define JTAG_ITEM(Cmd, Name, Api, Size) \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, [](DLLSRV_CONTEXT* s, CONN_INFO* c) { \
     return DLLSRV_CallJTAGGetItem(s, c, Size);                                          \
   }}

const DLLSRV_ROW _aRow[] = {
    {ROW(1056, "ZELVO_CONFIG_JTAG", "ZELVO_ConfigJTAG"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_ConfigJTAG((int32_t)V32(c, 0), (int32_t)V32(c, 1)); }, {}, nullptr},
    PIN(1146, "ZELVO_CLR_RESET", "ZELVO_ClrRESET", ZELVO_ClrRESET),
    PIN(1147, "ZELVO_SET_RESET", "ZELVO_SetRESET", ZELVO_SetRESET),
    /* the pin state as a u32 holding the result's low byte */
    {ROW(1148, "ZELVO_CLR_TCK", "ZELVO_ClrTCK"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (uint8_t)ZELVO_ClrTCK(); }, {U32R}, nullptr},
    {ROW(1149, "ZELVO_SET_TCK", "ZELVO_SetTCK"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (uint8_t)ZELVO_SetTCK(); }, {U32R}, nullptr},
    PIN(1150, "ZELVO_CLR_TMS", "ZELVO_ClrTMS", ZELVO_ClrTMS),
    PIN(1151, "ZELVO_SET_TMS", "ZELVO_SetTMS", ZELVO_SetTMS),
    PIN(1152, "ZELVO_CLR_TDI", "ZELVO_ClrTDI", ZELVO_ClrTDI),
    PIN(1153, "ZELVO_SET_TDI", "ZELVO_SetTDI", ZELVO_SetTDI),
    PIN(1154, "ZELVO_CLR_TRST", "ZELVO_ClrTRST", ZELVO_ClrTRST),
    PIN(1155, "ZELVO_SET_TRST", "ZELVO_SetTRST", ZELVO_SetTRST),
    PIN(1156, "ZELVO_RESET_TRST", "ZELVO_ResetTRST", ZELVO_ResetTRST),
    {ROW(1157, "ZELVO_CLOCK", "ZELVO_Clock"), 0, {}, {}, 0, [](DLLSRV_CALL& c) { c.Result = ZELVO_Clock(); }, {U8R},
     nullptr},
    SWD(1158, "ZELVO_SWD_SET_DIR_OUT", "ZELVO_SWD_SetDirOut", ZELVO_SWD_SetDirOut),
    SWD(1159, "ZELVO_SWD_SET_DIR_IN", "ZELVO_SWD_SetDirIn", ZELVO_SWD_SetDirIn),
    SWD(1160, "ZELVO_SWD_ENABLE_SWCLK", "ZELVO_SWD_EnableSWCLK", ZELVO_SWD_EnableSWCLK),
    SWD(1161, "ZELVO_SWD_DISABLE_SWCLK", "ZELVO_SWD_DisableSWCLK", ZELVO_SWD_DisableSWCLK),
    /* u32 Arg1, u32 Arg2, u32 OutSize, u32 InSize, the out data; the in area behind it, all of it after result >= 0 */
    {ROW(1165, "ZELVO_SPI_TRANSFER", "ZELVO_SPI_Transfer"), 0, {In32(0), In32(1), In32(2), In32(3), InArea(0)},
     {Area(2, 1, _Null0), Out(3, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_SPI_Transfer(c.apArea[0], c.apArea[1], V32(c, 0), V32(c, 1)); },
     {I32, Bytes(1, GE0)}, nullptr},
    {ROW(1166, "ZELVO_CORESIGHT_CONFIGURE", "ZELVO_CORESIGHT_Configure"), 0, {In32(0), InBytes(0, 0)}, {Text(0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_CORESIGHT_Configure(S(c, 0)); }, {I32}, nullptr},
    {ROW(1167, "ZELVO_CORESIGHT_READ_APDP_REG", "ZELVO_CORESIGHT_ReadAPDPReg"), 0, {In8(0), In8(1)}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) {
       c.Result = ZELVO_CORESIGHT_ReadAPDPReg((uint8_t)V32(c, 0), (uint8_t)V32(c, 1), P<uint32_t>(c, 0));
     },
     {I32, Bytes(0, GE0)}, nullptr},
    {ROW(1168, "ZELVO_CORESIGHT_WRITE_APDP_REG", "ZELVO_CORESIGHT_WriteAPDPReg"), 0, {In8(0), In8(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_CORESIGHT_WriteAPDPReg((uint8_t)V32(c, 0), (uint8_t)V32(c, 1), V32(c, 2)); },
     {I32}, nullptr},
    /* u32 OutSize, u32 InSize, the out data; result bytes of the in area */
    {ROW(1176, "ZELVO_COMMUNICATE", "ZELVO_Communicate"), 0, {In32(0), In32(1), InArea(0)},
     {Area(0, 1, _Null0), Out(1, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) {
       c.Result = ZELVO_Communicate(c.apArea[0], (int32_t)V32(c, 0), c.apArea[1], (int32_t)V32(c, 1));
     },
     {I32, BytesOfResultIfArea(1, 1)}, nullptr},
    {ROW(1177, "ZELVO_COMMUNICATE_EX", "ZELVO_CommunicateEx"), 0, {In32(0), In32(1), In8(2), InArea(0)},
     {Area(0, 1, _Null0), Out(1, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) {
       c.Result = VEZOREVI_CommunicateEx(c.apArea[0], (int32_t)V32(c, 0), c.apArea[1], (int32_t)V32(c, 1),
                                         (uint8_t)V32(c, 2));
     },
     {I32, BytesOfResultIfArea(1, 1)}, nullptr},
    /* u32 NumBits, the TDI bytes; the TDO bytes */
    {ROW(1189, "ZELVO_JTAG_STORE_GET_DATA", "ZELVO_JTAG_StoreGetData"), 0, {In32(0), InArea(0)},
     {Bits(0), Bits(0, DLLSRV_AREA_OUT)}, 2,
     [](DLLSRV_CALL& c) { ZELVO_JTAG_StoreGetData(c.apArea[0], c.apArea[1], (int32_t)V32(c, 0)); }, {Bytes(1)},
     nullptr},
    {ROW(1190, "ZELVO_STORE_BITS", "ZELVO_StoreBits"), 0, {In32(0), In32(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { ZELVO_StoreBits(V32(c, 0), V32(c, 1), V32(c, 2)); }, {}, nullptr},
    {ROW(1191, "ZELVO_JTAG_WRITE_DATA", "ZELVO_JTAG_WriteData"), 0, {In32(0), InArea(0)},
     {Bits(0), Bits(0, DLLSRV_AREA_OUT)}, 2,
     [](DLLSRV_CALL& c) { ZELVO_JTAG_WriteData(c.apArea[0], c.apArea[1], (int32_t)V32(c, 0)); }, {I32, Bytes(1)},
     nullptr},
    {ROW(1192, "ZELVO_JTAG_STORE_DATA", "ZELVO_JTAG_StoreData"), 0, {In32(0), InArea(0)}, {Bits(0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_JTAG_StoreData(c.apArea[0], (int32_t)V32(c, 0)); }, {I32}, nullptr},
    {ROW(1193, "ZELVO_JTAG_STORE_INST", "ZELVO_JTAG_StoreInst"), 0, {In32(0), InArea(0)}, {Bits(0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_JTAG_StoreInst(c.apArea[0], (int32_t)V32(c, 0)); }, {I32}, nullptr},
    {ROW(1194, "ZELVO_JTAG_GET_DEVICE_ID", "ZELVO_JTAG_GetDeviceId"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = (int32_t)ZELVO_JTAG_GetDeviceId(V32(c, 0)); }, {I32}, nullptr},
    /* the record's two u32 and its library-owned text */
    {ROW(1195, "ZELVO_JTAG_GET_DEVICE_INFO", "ZELVO_JTAG_GetDeviceInfo"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) {
       ZELVO_JTAG_DEVICE_INFO Info = {};
       c.Result = ZELVO_JTAG_GetDeviceInfo(V32(c, 0), &Info);
       c.aValue[1] = Info.IRLen;
       c.aValue[2] = Info.Reserved;
       c.sResult = Info.sName;
     },
     {I32, U32Value(1), U32Value(2), StrResult}, nullptr},
    /* u32 NumBits, TDI, TMS; areas TDI, TMS, TDO */
    {ROW(1196, "ZELVO_JTAG_STORE_GET_RAW", "ZELVO_JTAG_StoreGetRaw"), 0, {In32(0), InArea(0), InArea(1)},
     {Bits(0), Bits(0), Bits(0, DLLSRV_AREA_OUT)}, 3,
     [](DLLSRV_CALL& c) { ZELVO_JTAG_StoreGetRaw(c.apArea[0], c.apArea[2], c.apArea[1], V32(c, 0)); }, {Bytes(2)},
     nullptr},
    {ROW(1197, "ZELVO_JTAG_STORE_RAW", "ZELVO_JTAG_StoreRaw"), 0, {In32(0), InArea(0), InArea(1)}, {Bits(0), Bits(0)},
     2, [](DLLSRV_CALL& c) { c.Result = ZELVO_JTAG_StoreRaw(c.apArea[0], c.apArea[1], V32(c, 0)); }, {I32}, nullptr},
    PIN(1198, "ZELVO_JTAG_SYNC_BYTES", "ZELVO_JTAG_SyncBytes", ZELVO_JTAG_SyncBytes),
    PIN(1199, "ZELVO_JTAG_SYNC_BITS", "ZELVO_JTAG_SyncBits", ZELVO_JTAG_SyncBits),
    /* u32 BitPos, u32 NumBits; the TDO bytes */
    {ROW(1200, "ZELVO_JTAG_GET_DATA", "ZELVO_JTAG_GetData"), 0, {In32(0), In32(1)}, {Bits(1, DLLSRV_AREA_OUT)}, 1,
     [](DLLSRV_CALL& c) { ZELVO_JTAG_GetData(c.apArea[0], (int32_t)V32(c, 0), (int32_t)V32(c, 1)); }, {Bytes(0)},
     nullptr},
    {ROW(1201, "ZELVO_JTAG_CONFIG_DEVICES", "ZELVO_JTAG_ConfigDevices"), 0, {}, {}, 0, nullptr, {}, _ConfigDevices},
    JTAG_ITEM(1202, "ZELVO_JTAG_GET_U8", "ZELVO_JTAG_GetU8", 1),
    JTAG_ITEM(1203, "ZELVO_JTAG_GET_U16", "ZELVO_JTAG_GetU16", 2),
    JTAG_ITEM(1204, "ZELVO_JTAG_GET_U32", "ZELVO_JTAG_GetU32", 4),
    PLAIN(1205, "ZELVO_JTAG_ENABLE_IF", "ZELVO_JTAG_EnableIF", ZELVO_JTAG_EnableIF),
    PLAIN(1206, "ZELVO_JTAG_DISABLE_IF", "ZELVO_JTAG_DisableIF", ZELVO_JTAG_DisableIF),
    PLAIN(1207, "ZELVO_GET_SCAN_LEN", "ZELVO_GetScanLen", ZELVO_GetScanLen),
    {ROW(1208, "ZELVO_MEASURE_SC_LEN", "ZELVO_MeasureSCLen"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_MeasureSCLen(V32(c, 0)); }, {I32}, nullptr},
    {ROW(1258, "ZELVO_MEASURE_RTCK_REACT_TIME", "ZELVO_MeasureRTCKReactTime"), 0, {},
     {Fixed(16, DLLSRV_AREA_OUT | DLLSRV_AREA_SIZE_FIELD)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_MeasureRTCKReactTime(c.apArea[0]); }, {I32, Sized(0)}, nullptr},
    PLAIN(1263, "ZELVO_GET_IR_LEN", "ZELVO_GetIRLen", ZELVO_GetIRLen),
};

}  // namespace

int DLLSRV_CallJTAGGetItem(DLLSRV_CONTEXT*, CONN_INFO* pConn, unsigned ItemSize) {
  SOCKSTREAM* s = &pConn->Stream;
  if (ItemSize != 1 && ItemSize != 2 && ItemSize != 4) {
    OUT_Error("DLLSRV:   C%X: Internal error: Unsupported <ItemSizeBytes> == %u encountered", (unsigned)s->Socket,
              ItemSize);
    return -1;
  }
  uint32_t BitPos;
  if (!ReadFields(s, &BitPos)) {
    return -1;
  }
  uint32_t v = ItemSize == 1   ? ZELVO_JTAG_GetU8((int32_t)BitPos)
               : ItemSize == 2 ? ZELVO_JTAG_GetU16((int32_t)BitPos)
                               : ZELVO_JTAG_GetU32((int32_t)BitPos);
  SOCKSTREAM_WriteU32(s, 0);
  SOCKSTREAM_WriteU32(s, v);
  return 0;
}

const DLLSRV_ROW_FAMILY DLLSRV_RowsJtag = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
