/*
 * Rows of the extra entry points and the probe file system: SPI flash
 * download, CSR access, MAC address, pin override, CoreSight extras, the
 * file system and command line of the probe, the target image area, trace
 * buffer RAM, UART, recently used lists, session and command merging,
 * executable lists, probe projects, core temperature and production info.
 * Entry N is fetched after the request was read (row 1370 fetches it
 * first); a missing one ends the connection, only row 1061 answers -1.
 * The multiple SPI transfer, the pin rows, the memory-AP read, the lists
 * and the production info are handlers of their own.
 */
#include <cstring>
#include <vector>

#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

constexpr uint8_t _Null0 = DLLSRV_AREA_NULL_IF_0;
constexpr uint8_t _Always = DLLSRV_ROW_ALWAYS_BUF;

/* The entries' function types, in the order the rows call them. */
typedef int _NONE(void);
typedef int _U32(uint32_t);
typedef int _U32_U32(uint32_t, uint32_t);
typedef int _U64_U64(uint64_t, uint64_t);
typedef int _DATA_SIZE(const void*, uint32_t);        /* data or null, its size */
typedef int _BUF_SIZE(void*, uint32_t);               /* buffer or null, its size */
typedef int _OFF_SIZE_BUF(uint32_t, uint32_t, void*); /* offset, size, buffer or null */
typedef int _TEXT(const char*);
typedef int _TEXT_TEXT(const char*, const char*);
typedef int _OUT(void*);
typedef int _APDP(uint8_t, uint8_t, uint32_t*);
typedef int _FILE_INFO(const char*, ZELVO_FILE_ENTRY*);
typedef int _CMDLINE(const void*, uint32_t, void*, uint32_t);
typedef int _UART_READ(void*, uint32_t, uint32_t);
typedef int _TEXT_INFO(const char*, void*);
typedef int _TEXT_BUF_SIZE(const char*, char*, uint32_t);
typedef int _EXEC_LIST(const char**, uint32_t);
typedef int _PROD_INFO(uint32_t, uint32_t, uint32_t*);
typedef int _PIN_OVERRIDE(const uint32_t*, uint32_t*);
typedef int _PIN_CAPS(uint32_t*);

#define ZELVO_PIN_MAX_NUM_PINS 8u

uint32_t _Min(uint64_t a, uint64_t b) { return (uint32_t)(a < b ? a : b); }

/* 1215: u32 NumOps, u32 OutSpace, u32 InSpace, u32 Space3, then per
 * operation u32 Value1, u32 NumBits, u32 Value3, u32 OutSize, u32 InSize,
 * u32 Size3 and its out and third data. Records, then the out, in and
 * third regions; an operation whose data does not fit in what is left of
 * its region ends the connection before any byte of it is read. */
int _SpiTransferMultiple(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t NumOps, aSpace[3];
  if (!ReadFields(s, &NumOps, &aSpace[0], &aSpace[1], &aSpace[2])) {
    return -1;
  }
  const uint64_t RecSize = (uint64_t)NumOps * sizeof(ZELVO_SPI_CMD_DESC);
  uint8_t* pBuf = nullptr;
  uint64_t aPos[3], aEnd[3];
  if (NumOps > 0) {
    pBuf = DLLSRV_GetAreas(pConn, RecSize + aSpace[0] + aSpace[1] + aSpace[2]);
    if (pBuf == nullptr) {
      return -1;
    }
  }
  aPos[0] = RecSize;
  for (int r = 0; r < 3; ++r) {
    aEnd[r] = aPos[r] + aSpace[r];
    if (r < 2) {
      aPos[r + 1] = aEnd[r];
    }
  }
  ZELVO_SPI_CMD_DESC* paOp = reinterpret_cast<ZELVO_SPI_CMD_DESC*>(pBuf);
  for (uint32_t i = 0; i < NumOps; ++i) {
    ZELVO_SPI_CMD_DESC& Op = paOp[i];
    memset(&Op, 0, sizeof(Op));
    uint32_t Value1, aSize[3];
    if (!ReadFields(s, &Value1, &Op.NumBits, &Op.Flags, &aSize[0], &aSize[1], &aSize[2])) {
      return -1;
    }
    Op.Type = (int32_t)Value1;
    Op.ParamsSize = aSize[2];
    for (int r = 0; r < 3; ++r) {
      if (aSize[r] > aEnd[r] - aPos[r]) {
        return DLLSRV_ExceedsSpace(pConn);
      }
    }
    if (aSize[0] > 0) {
      if (SOCKSTREAM_Read(s, pBuf + aPos[0], aSize[0]) != 0) {
        DLLSRV_LogCommBroken(s);
        return -1;
      }
      Op.pOut = pBuf + aPos[0];
    }
    if (aSize[1] > 0) {
      memset(pBuf + aPos[1], 0, aSize[1]);  /* nothing of an earlier call reaches the client */
      Op.pIn = pBuf + aPos[1];
    }
    if (aSize[2] > 0) {
      if (SOCKSTREAM_Read(s, pBuf + aPos[2], aSize[2]) != 0) {
        DLLSRV_LogCommBroken(s);
        return -1;
      }
      Op.pParams = pBuf + aPos[2];
    }
    for (int r = 0; r < 3; ++r) {
      aPos[r] += aSize[r];
    }
  }
  /* what the reply reads of each operation, as the client laid it out */
  std::vector<std::pair<uint8_t*, uint32_t>> aIn(NumOps);
  for (uint32_t i = 0; i < NumOps; ++i) {
    uint64_t n = ((uint64_t)paOp[i].NumBits + 7) / 8;
    aIn[i] = {static_cast<uint8_t*>(paOp[i].pIn), paOp[i].NumBits != 0 && paOp[i].pIn != nullptr ? (uint32_t)n : 0u};
  }
  auto* pf = reinterpret_cast<ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*>(DLLSRV_GetEntry(pConn, 1));
  if (pf == nullptr) {
    return -1;
  }
  int r = pf(paOp, NumOps);
  WriteResult(s, r);
  if (r >= 0 && NumOps > 0) {
    for (uint32_t i = 0; i < NumOps; ++i) {
      SOCKSTREAM_WriteU32(s, (uint32_t)paOp[i].Result);
      if (aIn[i].second > 0) {
        /* the in data of a transfer that clocks more bits than its in area
         * holds is cut at the in region's end */
        uint64_t Left = (uint64_t)(pBuf + aEnd[1] - aIn[i].first);
        SOCKSTREAM_Write(s, aIn[i].first, _Min(aIn[i].second, Left));
      }
    }
  }
  return 0;
}

int _PinCountDiffers(const CONN_INFO* pConn) {
  OUT_Error("DLLSRV:   C%X: %s", (unsigned)pConn->Stream.Socket,
            "Internal error: ZELVO_PIN_MAX_NUM_PINS differs between client and server");
  return -1;
}

/* 1226 and 1227: u32 NumPins (8), for 1226 the 32 mode bytes */
int _PinRow(CONN_INFO* pConn, bool Override) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t NumPins;
  if (!ReadFields(s, &NumPins)) {
    return -1;
  }
  if (NumPins != ZELVO_PIN_MAX_NUM_PINS) {
    return _PinCountDiffers(pConn);
  }
  uint32_t aMode[ZELVO_PIN_MAX_NUM_PINS] = {}, aOut[ZELVO_PIN_MAX_NUM_PINS] = {};
  if (Override && SOCKSTREAM_Read(s, aMode, sizeof(aMode)) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  void* pf = DLLSRV_GetEntry(pConn, Override ? 2 : 3);
  if (pf == nullptr) {
    return -1;
  }
  int r = Override ? reinterpret_cast<_PIN_OVERRIDE*>(pf)(aMode, aOut) : reinterpret_cast<_PIN_CAPS*>(pf)(aOut);
  WriteResult(s, r);
  if (r >= 0) {
    SOCKSTREAM_Write(s, aOut, sizeof(aOut));
  }
  return 0;
}
int _PinOverride(DLLSRV_CONTEXT*, CONN_INFO* pConn) { return _PinRow(pConn, true); }
int _PinGetCaps(DLLSRV_CONTEXT*, CONN_INFO* pConn) { return _PinRow(pConn, false); }

/* 1234: u32 APIndex, u64 Addr, u32 NumItems, u32 Flags. The buffer and the
 * entry come before Flags is looked at; only Flags 0 are served. */
int _ReadMemAP(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t APIndex, NumItems, Flags;
  uint64_t Addr;
  if (!ReadFields(s, &APIndex, &Addr, &NumItems, &Flags)) {
    return -1;
  }
  const uint64_t Size = 4 * (uint64_t)NumItems;
  uint8_t* pBuf;
  if (!ZeroedAreas(pConn, Size, &pBuf)) {
    return -1;
  }
  auto* pf = reinterpret_cast<ZELVO_ENTRY_READ_MEM_AP*>(DLLSRV_GetEntry(pConn, 58));
  if (pf == nullptr) {
    return -1;
  }
  SOCKSTREAM_WriteU32(s, 0);
  if (Flags != 0) {
    SOCKSTREAM_WriteU32(s, (uint32_t)-1);
    return 0;
  }
  int r = pf(APIndex, Addr, NumItems, 0, reinterpret_cast<uint32_t*>(pBuf));
  SOCKSTREAM_WriteU32(s, (uint32_t)r);
  if (r >= 0) {
    SOCKSTREAM_WriteU32(s, 4);
    SOCKSTREAM_Write(s, pBuf, (uint32_t)Size);
  }
  return 0;
}

/* 1290: u32 Group, u32 BufSize. The list's size counts up to and with the
 * first two NULs in a row, and never beyond the buffer. */
int _MRUGetList(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Group, BufSize;
  if (!ReadFields(s, &Group, &BufSize)) {
    return -1;
  }
  uint8_t* pBuf;
  if (!ZeroedAreas(pConn, BufSize, &pBuf)) {
    return -1;
  }
  char* sBuf = reinterpret_cast<char*>(pBuf);
  auto* pf = reinterpret_cast<ZELVO_ENTRY_MRU_GETLIST*>(DLLSRV_GetEntry(pConn, 4));
  if (pf == nullptr) {
    return -1;
  }
  int r = pf(Group, sBuf, BufSize);
  WriteResult(s, r);
  if (r >= 0) {
    uint32_t n = DLLSRV_MruListSize(sBuf, BufSize);
    SOCKSTREAM_WriteU32(s, n);
    SOCKSTREAM_Write(s, sBuf, n);
  }
  return 0;
}

/* 1357: u32 MaxItems; the first min(result, MaxItems) names the library
 * points to, after the sum of their sizes. */
int _ExecGetList(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t MaxItems;
  if (!ReadFields(s, &MaxItems)) {
    return -1;
  }
  const uint64_t Size = (uint64_t)MaxItems * sizeof(const char*);
  const char** pasName = reinterpret_cast<const char**>(DLLSRV_GetAreas(pConn, Size));
  if (pasName == nullptr) {
    return -1;
  }
  memset(pasName, 0, (size_t)Size);
  auto* pf = reinterpret_cast<_EXEC_LIST*>(DLLSRV_GetEntry(pConn, 68));
  if (pf == nullptr) {
    return -1;
  }
  int r = pf(pasName, MaxItems);
  uint32_t n = r <= 0 ? 0 : _Min((uint32_t)r, MaxItems);
  WriteResult(s, r);
  SOCKSTREAM_WriteU32(s, n);
  if (n > 0) {
    uint64_t Total = 0;
    for (uint32_t i = 0; i < n; ++i) {
      Total += DLLSRV_StringSize(pasName[i]);
    }
    SOCKSTREAM_WriteU32(s, (uint32_t)Total);
    for (uint32_t i = 0; i < n; ++i) {
      SOCKSTREAM_WriteString(s, pasName[i]);
    }
  }
  return 0;
}

/* 1370: the entry first, then u32 Arg1, u32 Mask; the values of the bits set in Mask */
int _GetProdInfo(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  auto* pf = reinterpret_cast<_PROD_INFO*>(DLLSRV_GetEntry(pConn, 93));
  if (pf == nullptr) {
    return -1;
  }
  uint32_t Arg1, Mask;
  if (!ReadFields(s, &Arg1, &Mask)) {
    return -1;
  }
  uint32_t aOut[32] = {};
  int r = pf(Arg1, Mask, aOut);
  WriteResult(s, r);
  if (r >= 0) {
    SOCKSTREAM_Write(s, aOut, 4 * (uint32_t)__builtin_popcount(Mask));
  }
  return 0;
}

#define HANDLER(Cmd, Name, Api, Fn) {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, Fn}
/* an entry without arguments that answers an i32 */
#define NO_ARGS(Cmd, Name, Api, N)                                                                 \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0,                                                              \
   [](DLLSRV_CALL& c) {                                                                            \
     if (auto* pf = Entry<_NONE>(c, N)) c.Result = pf();                                           \
   },                                                                                              \
   {I32}, nullptr}
/* u32 Offset, u32 NumBytes and the data, to entry N (Offset, NumBytes, data or null) */
#define WRITE_AREA(Cmd, Name, Api, N)                                                               \
  {ROW(Cmd, Name, Api), 0, {In32(0), In32(1), InArea(0)}, {Area(1, 1, _Null0)}, 1,                  \
   [](DLLSRV_CALL& c) {                                                                             \
     if (auto* pf = Entry<_OFF_SIZE_BUF>(c, N)) c.Result = pf(V32(c, 0), V32(c, 1), c.apArea[0]);   \
   },                                                                                               \
   {I32}, nullptr}
/* u32 Offset, u32 NumBytes; NumBytes bytes whatever the result */
#define READ_AREA(Cmd, Name, Api, N)                                                                \
  {ROW(Cmd, Name, Api), 0, {In32(0), In32(1)}, {Out(1, 1, _Null0)}, 1,                              \
   [](DLLSRV_CALL& c) {                                                                             \
     if (auto* pf = Entry<_OFF_SIZE_BUF>(c, N)) c.Result = pf(V32(c, 0), V32(c, 1), c.apArea[0]);   \
   },                                                                                               \
   {I32, Bytes(0)}, nullptr}
/* u64 Addr, u32 NumBytes and the data, to a flash-download job */
#define SCHED_JOB(Cmd, Name, Api, N)                                                                          \
  {ROW(Cmd, Name, Api), 0, {In64(0), In32(1), InArea(0)}, {Area(1, 1, _Null0)}, 1,                            \
   [](DLLSRV_CALL& c) {                                                                                       \
     if (auto* pf = Entry<ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB>(c, N)) c.Result = pf(V64(c, 0), V32(c, 1), c.apArea[0]); \
   },                                                                                                         \
   {I32}, nullptr}
/* an entry with one output of Size bytes, sent after the result under Cond */
#define OUT_ONLY(Cmd, Name, Api, N, Size, Cond)                                                    \
  {ROW(Cmd, Name, Api), 0, {}, {Fixed(Size)}, 1,                                                   \
   [](DLLSRV_CALL& c) {                                                                            \
     if (auto* pf = Entry<_OUT>(c, N)) c.Result = pf(c.apArea[0]);                                 \
   },                                                                                              \
   {I32, Bytes(0, Cond)}, nullptr}

const DLLSRV_ROW _aRow[] = {
    /* the one row that answers a missing entry: -1, and the connection stays */
    {ROW(1061, "IFUNC_ZELVO_EMU_GET_CURR_CONN_INFO", "IFUNC_ZELVO_EMU_GetCurrConnInfo"), 0, {},
     {Fixed(sizeof(ZELVO_PROBE_INFO))}, 1,
     [](DLLSRV_CALL& c) {
       auto* pf = reinterpret_cast<ZELVO_ENTRY_PROBE_INFO*>(ZELVO_GetpFunc(33));
       c.Result = pf != nullptr ? pf(P<ZELVO_PROBE_INFO>(c, 0)) : -1;
     },
     {I32, Bytes(0, GE0)}, nullptr},
    /* u32 NameSize, u32 Offset, u32 NumBytes, the name, the data */
    {ROW(1210, "ZELVO_EMU_FILE_WRITE", "ZELVO_EMU_FILE_Write"), 0,
     {In32(0), In32(1), In32(2), InBytes(0, 0), InArea(1)}, {Text(0), Area(2, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_FILE_Write(S(c, 0), c.apArea[1], V32(c, 1), V32(c, 2)); }, {I32},
     nullptr},
    {ROW(1211, "ZELVO_EMU_FILE_READ", "ZELVO_EMU_FILE_Read"), 0, {In32(0), In32(1), In32(2), InBytes(0, 0)},
     {Text(0), Out(2, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_FILE_Read(S(c, 0), c.apArea[1], V32(c, 1), V32(c, 2)); },
     {I32, BytesOfResultIfArea(1, 1)}, nullptr},
    {ROW(1212, "ZELVO_EMU_FILE_DELETE", "ZELVO_EMU_FILE_Delete"), _Always, {In32(0), InBytes(0, 0)},
     {TextNotNull(0)}, 1, [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_FILE_Delete(S(c, 0)); }, {I32}, nullptr},
    {ROW(1213, "ZELVO_EMU_FILE_GET_SIZE", "ZELVO_EMU_FILE_GetSize"), _Always, {In32(0), InBytes(0, 0)},
     {TextNotNull(0)}, 1, [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_FILE_GetSize(S(c, 0)); }, {I32}, nullptr},
    /* u32 PatternSize, u32 BufSize, the pattern; min(result, BufSize) bytes */
    {ROW(1214, "ZELVO_EMU_FILE_GET_LIST", "ZELVO_EMU_FILE_GetList"), _Always, {In32(0), In32(1), InBytes(0, 0)},
     {TextNotNull(0), Out(1, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_EMU_FILE_GetList(S(c, 0), P<char>(c, 1), V32(c, 1)); },
     {I32, BytesOfResultIfArea(1, 1)}, nullptr},
    HANDLER(1215, "IFUNC_ZELVO_SPI_TRANSFER_MULTIPLE", "IFUNC_ZELVO_SPI_TransferMultiple", _SpiTransferMultiple),
    {ROW(1216, "IFUNC_ZELVO_FLASHDL_SPI_SETUP", "IFUNC_ZELVO_FLASHDL_SPI_Setup"), 0, {InArea(0)},
     {Fixed(56, 0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_FLASHDL_SPI_SETUP>(c, 45)) {
         c.Result = pf(P<const ZELVO_SPI_FLASHDL_SETUP>(c, 0));
       }
     },
     {I32}, nullptr},
    {ROW(1217, "IFUNC_ZELVO_FLASHDL_SPI_SETUP_EX", "IFUNC_ZELVO_FLASHDL_SPI_SetupEx"), 0, {InSized(0)},
     {Fixed(64, DLLSRV_AREA_OUT)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_FLASHDL_SPI_SETUP_EX>(c, 72)) {
         c.Result = pf(P<const ZELVO_SPI_FLASHDL_SETUP_EX>(c, 0));
       }
     },
     {I32}, nullptr},
    SCHED_JOB(1218, "IFUNC_ZELVO_FLASHDL_SPI_SCHED_PROGRAM_JOB", "IFUNC_ZELVO_FLASHDL_SPI_SchedProgJob", 46),
    SCHED_JOB(1219, "IFUNC_ZELVO_FLASHDL_SPI_SCHED_VERIFY_JOB", "IFUNC_ZELVO_FLASHDL_SPI_SchedVerifyJob", 47),
    {ROW(1220, "IFUNC_ZELVO_FLASHDL_SPI_SCHED_ERASE_JOB", "IFUNC_ZELVO_FLASHDL_SPI_SchedEraseJob "), 0,
     {In64(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_FLASHDL_SPI_SCHED_ERASE_JOB>(c, 48)) c.Result = pf(V64(c, 0), V32(c, 1));
     },
     {I32}, nullptr},
    {ROW(1221, "IFUNC_ZELVO_FLASHDL_GET_STATUS", "IFUNC_ZELVO_FLASHDL_GetStatus"), 0, {}, {Fixed(8)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_FLASHDL_GET_STATUS>(c, 43)) c.Result = pf(P<uint64_t>(c, 0));
     },
     {I32, Bytes(0)}, nullptr},
    NO_ARGS(1222, "IFUNC_ZELVO_FLASHDL_FREE_RESOURCES", "IFUNC_ZELVO_FLASHDL_FreeResources", 44),
    {ROW(1223, "IFUNC_ZELVO_READ_CSR", "IFUNC_ZELVO_ReadCSR"), 0, {In32(0), In32(1)}, {Fixed(8)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_READ_CSR>(c, 37)) c.Result = pf(V32(c, 0), P<uint64_t>(c, 0), V32(c, 1));
     },
     {I32, Bytes(0, GE0)}, nullptr},
    {ROW(1224, "IFUNC_ZELVO_WRITE_CSR", "IFUNC_ZELVO_WriteCSR"), 0, {In32(0), In64(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_WRITE_CSR>(c, 38)) c.Result = pf(V32(c, 0), V64(c, 1), V32(c, 2));
     },
     {I32}, nullptr},
    /* u32 BufSize; the whole buffer after result >= 0 */
    {ROW(1225, "IFUNC_ZELVO_EMU_GET_MAC_ADDR", "IFUNC_ZELVO_EMU_GetMACAddr"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_BUF_SIZE>(c, 60)) c.Result = pf(c.apArea[0], V32(c, 0));
     },
     {I32, Bytes(0, GE0)}, nullptr},
    HANDLER(1226, "IFUNC_ZELVO_PIN_OVERRIDE", "IFUNC_ZELVO_PIN_Override", _PinOverride),
    HANDLER(1227, "IFUNC_ZELVO_PIN_GET_CAPS", "IFUNC_ZELVO_PIN_GetCaps", _PinGetCaps),
    {ROW(1228, "IFUNC_ZELVO_CORESIGHT_TRIGGER_READ_APDP_REG", "IFUNC_ZELVO_CORESIGHT_TriggerReadAPDPReg"), 0,
     {In8(0), In8(1)}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_APDP>(c, 9)) c.Result = pf((uint8_t)V32(c, 0), (uint8_t)V32(c, 1), P<uint32_t>(c, 0));
     },
     {I32, Bytes(0, GE0)}, nullptr},
    NO_ARGS(1229, "IFUNC_ZELVO_GET_CURRENT_ENDIANNESS", "IFUNC_ZELVO_GetCurrentEndianness", 12),
    NO_ARGS(1230, "IFUNC_ZELVO_CAN_ACC_MEM_WHILE_RUNNING", "IFUNC_ZELVO_CanAccMemWhileRunning", 10),
    /* u32 BufSize; the text after a positive result */
    {ROW(1231, "IFUNC_ZELVO_EMU_GET_NICKNAME", "IFUNC_ZELVO_EMU_GetNickname"), 0, {In32(0)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_BUF_SIZE>(c, 66)) c.Result = pf(c.apArea[0], V32(c, 0));
     },
     {I32, Str(0, GT0Area)}, nullptr},
    {ROW(1232, "IFUNC_ZELVO_EMU_SET_NICKNAME", "IFUNC_ZELVO_EMU_SetNickname"), 0, {In32(0), InBytes(0, 0)},
     {Text(0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_TEXT>(c, 67)) c.Result = pf(S(c, 0));
     },
     {I32}, nullptr},
    {ROW(1233, "IFUNC_ZELVO_ERASE", "IFUNC_ZELVO_Erase"), 0, {In64(0), In64(1)}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_U64_U64>(c, 40)) c.Result = pf(V64(c, 0), V64(c, 1));
     },
     {I32}, nullptr},
    HANDLER(1234, "IFUNC_ZELVO_CORESIGHT_READ_MEM_AP", "IFUNC_ZELVO_CORESIGHT_ReadMemAP", _ReadMemAP),
    /* u32 NumOps and 24 x NumOps bytes of operations, sent back whatever the result */
    {ROW(1235, "IFUNC_ZELVO_CORESIGHT_ACC_AP_DP_REG_MULTIPLE", "IFUNC_ZELVO_CORESIGHT_AccAPDPRegMultiple"), 0,
     {In32(0), InArea(0)}, {Area(0, 24, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_BUF_SIZE>(c, 24)) c.Result = pf(c.apArea[0], V32(c, 0));
     },
     {I32, Bytes(0)}, nullptr},
    {ROW(1236, "IFUNC_ZELVO_EMU_FILE_GET_FILE_INFO", "IFUNC_ZELVO_EMU_FILE_GetFileInfo"), 0, {In32(0), InBytes(0, 0)},
     {Text(0), Fixed(sizeof(ZELVO_FILE_ENTRY))}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_FILE_INFO>(c, 49)) c.Result = pf(S(c, 0), P<ZELVO_FILE_ENTRY>(c, 1));
     },
     {I32, Bytes(1, GE0)}, nullptr},
    /* u32 PathSize, u32 MaxEntries, the path; areas entries, then the path */
    {ROW(1237, "IFUNC_ZELVO_EMU_FILE_GET_DIR_ENTRIES", "IFUNC_ZELVO_EMU_FILE_GET_DIR_ENTRIES"), 0,
     {In32(0), In32(1), InBytes(1, 0)}, {Out(1, sizeof(ZELVO_FILE_ENTRY), _Null0), TextNotNull(0)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_FILE_LIST>(c, 50)) {
         c.Result = pf(S(c, 1), P<ZELVO_FILE_ENTRY>(c, 0), V32(c, 1));
       }
     },
     {I32, BytesOfResultIfArea(0, sizeof(ZELVO_FILE_ENTRY))}, nullptr},
    /* u32 FromSize, u32 ToSize, the old name, the new name; the library's
     * entry takes the new path first */
    {ROW(1238, "IFUNC_ZELVO_EMU_FILE_MOVE", "IFUNC_ZELVO_EMU_FILE_MOVE"), _Always,
     {In32(0), In32(1), InBytes(0, 0), InBytes(1, 1)}, {TextNotNull(0), TextNotNull(1)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_FILE_MOVE>(c, 51)) c.Result = pf(S(c, 1), S(c, 0));
     },
     {I32}, nullptr},
    NO_ARGS(1239, "IFUNC_ZELVO_EMU_FILE_FORMAT", "IFUNC_ZELVO_EMU_FILE_FORMAT", 74),
    {ROW(1240, "IFUNC_ZELVO_EMU_FILE_GET_VOLUME_INFO", "IFUNC_ZELVO_EMU_FILE_GET_VOLUME_INFO"), 0, {},
     {Fixed(20, DLLSRV_AREA_OUT | DLLSRV_AREA_SIZE_FIELD)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_OUT>(c, 39)) c.Result = pf(c.apArea[0]);
     },
     {I32, Sized(0)}, nullptr},
    /* u32 CmdSize, u32 RespSize, the command; result bytes of the response */
    {ROW(1241, "IFUNC_ZELVO_EMU_COMMANDLINE_WRITE_READ", "IFUNC_ZELVO_EMU_COMMANDLINE_WRITE_READ"), 0,
     {In32(0), In32(1), InArea(0)}, {Area(0, 1, _Null0), Out(1, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_CMDLINE>(c, 28)) c.Result = pf(c.apArea[0], V32(c, 0), c.apArea[1], V32(c, 1));
     },
     {I32, BytesOfResultIfArea(1, 1)}, nullptr},
    HANDLER(1290, "IFUNC_ZELVO_MRU_GET_LIST", "IFUNC_ZELVO_MRU_GetList", _MRUGetList),
    NO_ARGS(1291, "IFUNC_ZELVO_GET_SESSION_ID", "IFUNC_ZELVO_GetSessionId", 8),
    NO_ARGS(1292, "IFUNC_ZELVO_UPDATE_BTL", "IFUNC_ZELVO_UpdateBTL", 11),
    {ROW(1293, "IFUNC_ZELVO_START_MERGE_COMMANDS", "IFUNC_ZELVO_StartMergeCommands"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_MERGE_HOOK>(c, 19)) c.Result = pf(nullptr, nullptr);
     },
     {I32}, nullptr},
    {ROW(1294, "IFUNC_ZELVO_END_MERGE_COMMANDS", "IFUNC_ZELVO_EndMergeCommands"), 0, {}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_MERGE_HOOK>(c, 20)) c.Result = pf(nullptr, nullptr);
     },
     {I32}, nullptr},
    {ROW(1295, "IFUNC_ZELVO_RAWTRACE_BIST_READ_ERR_STATS", "IFUNC_ZELVO_RAWTRACE_BIST_ReadErrStats"), 0, {In32(0)},
     {Out(0, 32, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_BUF_SIZE>(c, 22)) c.Result = pf(c.apArea[0], V32(c, 0));
     },
     {I32, BytesOfResult(0, 32)}, nullptr},
    {ROW(1296, "IFUNC_ZELVO_RAWTRACE_BIST_START_STOP", "IFUNC_ZELVO_RAWTRACE_BIST_StartStop"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_U32>(c, 21)) c.Result = pf(V32(c, 0));
     },
     {I32}, nullptr},
    OUT_ONLY(1297, "IFUNC_ZELVO_EMU_GET_INFO_TARGET_IMG_AREA", "IFUNC_ZELVO_EMU_GetInfoTargetImgArea", 30, 8,
             DLLSRV_ALWAYS),
    READ_AREA(1298, "IFUNC_ZELVO_EMU_READ_TARGET_IMG_AREA", "IFUNC_ZELVO_EMU_ReadTargetImgArea", 31),
    WRITE_AREA(1299, "IFUNC_ZELVO_EMU_WRITE_TARGET_IMG_AREA", "IFUNC_ZELVO_EMU_WriteTargetImgArea", 32),
    WRITE_AREA(1300, "IFUNC_ZELVO_EMU_WRITE_TRACE_BUF_RAM", "IFUNC_ZELVO_EMU_WriteTraceBufRAM", 41),
    READ_AREA(1301, "IFUNC_ZELVO_EMU_READ_TRACE_BUF_RAM", "IFUNC_ZELVO_EMU_ReadTraceBufRAM", 42),
    {ROW(1302, "IFUNC_ZELVO_UART_INIT", "IFUNC_ZELVO_UART_Init"), 0, {In32(0), In32(1)}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_U32_U32>(c, 52)) c.Result = pf(V32(c, 0), V32(c, 1));
     },
     {I32}, nullptr},
    {ROW(1303, "IFUNC_ZELVO_UART_WRITE", "IFUNC_ZELVO_UART_Write"), 0, {In32(0), InArea(0)}, {Area(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_DATA_SIZE>(c, 53)) c.Result = pf(c.apArea[0], V32(c, 0));
     },
     {I32}, nullptr},
    {ROW(1304, "IFUNC_ZELVO_UART_READ", "IFUNC_ZELVO_UART_Read"), 0, {In32(0), In32(1)}, {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_UART_READ>(c, 54)) c.Result = pf(c.apArea[0], V32(c, 0), V32(c, 1));
     },
     {I32, BytesOfResult(0, 1)}, nullptr},
    NO_ARGS(1305, "IFUNC_ZELVO_UART_DEINIT", "IFUNC_ZELVO_UART_DeInit", 55),
    NO_ARGS(1354, "IFUNC_ZELVO_GET_CONTROL_PANEL_PORT", "IFUNC_ZELVO_GetControlPanelPort", 84),
    {ROW(1355, "IFUNC_ZELVO_EXP_DEV_LIST_XML", "IFUNC_ZELVO_ExpDevListXML"), _Always, {In32(0), InBytes(0, 0)},
     {TextNotNull(0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_TEXT>(c, 34)) c.Result = pf(S(c, 0));
     },
     {I32}, nullptr},
    {ROW(1356, "IFUNC_ZELVO_CORESIGHT_READ_ITEM_AP_SPACE", "IFUNC_ZELVO_CORESIGHT_ReadItemAPSpace"), 0,
     {In32(0), In32(1)}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_READ_ITEM_AP_SPACE>(c, 57)) c.Result = pf(V32(c, 0), V32(c, 1), P<uint32_t>(c, 0));
     },
     {I32, Bytes(0)}, nullptr},
    HANDLER(1357, "IFUNC_ZELVO_EXEC_GET_LIST", "IFUNC_ZELVO_EXEC_GetList", _ExecGetList),
    /* u32 NameSize, the name; the 8-byte record after result >= 0 */
    {ROW(1358, "IFUNC_ZELVO_EXEC_GET_INFO", "IFUNC_ZELVO_EXEC_GetInfo"), _Always, {In32(0), InBytes(0, 0)},
     {TextNotNull(0), Fixed(8, DLLSRV_AREA_OUT | DLLSRV_AREA_SIZE_FIELD)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_TEXT_INFO>(c, 69)) c.Result = pf(S(c, 0), c.apArea[1]);
     },
     {I32, {DLLSRV_OUT_SIZED_AREA, GE0, 1, 0, 0}}, nullptr},
    {ROW(1366, "IFUNC_ZELVO_EMU_PROJECT_GET_LIST", "IFUNC_ZELVO_EMU_PROJECT_GetList"), 0, {In32(0)},
     {Out(0, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_BUF_SIZE>(c, 79)) c.Result = pf(c.apArea[0], V32(c, 0));
     },
     {I32, Str(0, GE0)}, nullptr},
    {ROW(1367, "IFUNC_ZELVO_EMU_PROJECT_GET_JOB_LIST", "IFUNC_ZELVO_EMU_PROJECT_GetJobList"), 0,
     {In32(0), In32(1), InBytes(0, 0)}, {Text(0), Out(1, 1)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_TEXT_BUF_SIZE>(c, 80)) c.Result = pf(S(c, 0), P<char>(c, 1), V32(c, 1));
     },
     {I32, Str(1, GE0)}, nullptr},
    OUT_ONLY(1368, "IFUNC_ZELVO_EMU_GET_CORE_TEMPERATURE", "IFUNC_ZELVO_EMU_GET_CORE_TEMPERATURE", 92, 4, GE0),
    HANDLER(1370, "IFUNC_ZELVO_GET_PROD_INFO", "IFUNC_ZELVO_GET_PROD_INFO", _GetProdInfo),
};

}  // namespace

uint32_t DLLSRV_MruListSize(const char* sBuf, uint32_t BufSize) {
  for (uint32_t n = 1; sBuf != nullptr && n < BufSize; ++n) {
    if (sBuf[n] == 0 && sBuf[n - 1] == 0) {
      return n + 1;
    }
  }
  return BufSize;
}

const DLLSRV_ROW_FAMILY DLLSRV_RowsEntries = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
