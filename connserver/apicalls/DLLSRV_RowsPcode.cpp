/*
 * Rows of P-code and scripts: compiling, downloading, loading and running
 * P-code, calling functions of loaded instances with u32 arguments,
 * running script files and reading P-code status and memory. Where a row
 * has several areas the argument array comes first. The compile row and
 * the code the library points to are handlers of their own.
 */
#include <cstdlib>
#include <cstring>

#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

constexpr uint8_t _Null0 = DLLSRV_AREA_NULL_IF_0;

typedef int _NONE(void);
typedef int _U32(uint32_t);
typedef int _DATA_SIZE(const void*, uint32_t);
typedef int _DATA_ARG_SIZE(const void*, uint32_t, uint32_t);
typedef int _DATA_OUT_OUT(const void*, uint32_t*, uint32_t*);
typedef int _CODE_OUT(const void*, void*);
typedef int _CODE_OUT_ARGS(const void*, void*, const uint32_t*, uint32_t);
typedef int _CODE_ARGS(const void*, const uint32_t*, uint32_t);
typedef int _OUT(void*);
typedef int _ADDR_SIZE_BUF(uint64_t, uint32_t, void*);
typedef int _SCRIPT_FILE(const char*, int32_t*, const uint32_t*, uint32_t);

/* 1364: u8 WantOutput, u32 SrcSize, the source with its NUL. The
 * compiler's texts reach this client as callback 8 while it runs (when
 * wanted); the block it allocates is sent after result >= 0 and freed in
 * every case. */
int _Compile(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint8_t WantOutput;
  uint32_t SrcSize;
  if (!ReadFields(s, &WantOutput, &SrcSize)) {
    return -1;
  }
  char* sSrc = nullptr;
  if (SrcSize > 0) {
    sSrc = reinterpret_cast<char*>(DLLSRV_GetAreas(pConn, (uint64_t)SrcSize + 1));
    if (sSrc == nullptr) {
      return -1;
    }
    if (SOCKSTREAM_Read(s, sSrc, SrcSize) != 0) {
      DLLSRV_LogCommBroken(s);
      return -1;
    }
    sSrc[SrcSize] = 0;  /* the source always ends */
  }
  auto* pf = reinterpret_cast<ZELVO_ENTRY_SCRIPT_TRANSLATE*>(DLLSRV_GetEntry(pConn, 61));
  if (pf == nullptr) {
    return -1;
  }
  void* pCode = nullptr;
  uint32_t CodeSize = 0;
  ZELVO_SCRIPT_TRANSLATE_REQ Req = {};
  Req.sPath = sSrc;  /* passed on as the client sent it */
  Req.pfError = WantOutput != 0 ? DLLSRV_ForwardCompilerOutput : nullptr;
  Req.pfAlloc = DLLSRV_AllocPlainBlock;
  Req.ppCode = &pCode;
  Req.pCodeSize = &CodeSize;
  int r = pf(&Req);
  if (pCode == nullptr) {
    CodeSize = 0;  /* no block: no bytes to announce */
  }
  WriteResult(s, r);
  SOCKSTREAM_WriteU32(s, CodeSize);
  if (r >= 0 && CodeSize > 0) {
    SOCKSTREAM_Write(s, pCode, CodeSize);
  }
  free(pCode);
  return 0;
}

/* 1350: u32 Index; the size of the code the library points to (0 for
 * none) and its bytes. */
int _GetPCode(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Index;
  if (!ReadFields(s, &Index)) {
    return -1;
  }
  uint32_t Size = 0;
  const void* p = ZELVO_GetPCode(Index, &Size);
  if (p == nullptr) {
    Size = 0;
  }
  SOCKSTREAM_WriteU32(s, 0);
  SOCKSTREAM_WriteU32(s, Size);
  SOCKSTREAM_Write(s, p, Size);
  return 0;
}

#define HANDLER(Cmd, Name, Api, Fn) {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, Fn}
/* u32 Size and the bytes, to entry N (data or null, Size) */
#define DATA_SIZE(Cmd, Name, Api, N)                                                         \
  {ROW(Cmd, Name, Api), 0, {In32(0), InArea(0)}, {Area(0, 1, _Null0)}, 1,                    \
   [](DLLSRV_CALL& c) {                                                                      \
     if (auto* pf = Entry<_DATA_SIZE>(c, N)) c.Result = pf(c.apArea[0], V32(c, 0));          \
   },                                                                                        \
   {I32}, nullptr}
#define NO_ARGS(Cmd, Name, Api, N)                                          \
  {ROW(Cmd, Name, Api), 0, {}, {}, 0,                                       \
   [](DLLSRV_CALL& c) {                                                     \
     if (auto* pf = Entry<_NONE>(c, N)) c.Result = pf();                    \
   },                                                                       \
   {I32}, nullptr}

const DLLSRV_ROW _aRow[] = {
    {ROW(1272, "IFUNC_ZELVO_PCODE_SET_ENTRY", "IFUNC_ZELVO_PCODE_SetEntry"), 0, {In32(0), InArea(0)},
     {Area(0, 1, _Null0), Fixed(4), Fixed(4)}, 3,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_DATA_OUT_OUT>(c, 16)) c.Result = pf(c.apArea[0], P<uint32_t>(c, 1), P<uint32_t>(c, 2));
     },
     {I32, Bytes(1), Bytes(2)}, nullptr},
    DATA_SIZE(1273, "IFUNC_ZELVO_PCODE_DOWNLOAD", "IFUNC_ZELVO_PCODE_Download", 17),
    DATA_SIZE(1274, "IFUNC_ZELVO_PCODE_DATA_DOWNLOAD", "IFUNC_ZELVO_PCODE_DataDownload", 25),
    DATA_SIZE(1275, "IFUNC_ZELVO_PCODE_INSTANCE_LOAD", "IFUNC_ZELVO_PCODE_INSTANCE_Load", 62),
    {ROW(1276, "IFUNC_ZELVO_PCODE_INSTANCE_UNLOAD", "IFUNC_ZELVO_PCODE_INSTANCE_Unload"), 0, {In32(0)}, {}, 0,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_SCRIPT_RELEASE>(c, 63)) c.Result = pf((int32_t)V32(c, 0));
     },
     {I32}, nullptr},
    {ROW(1277, "IFUNC_ZELVO_PCODE_INSTANCE_HAS_ENTRY", "IFUNC_ZELVO_PCODE_INSTANCE_HasEntry"), 0,
     {In32(0), In32(1), InBytes(0, 1)}, {Text(1)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_SCRIPT_HAS_FUNC>(c, 64)) c.Result = pf((int32_t)V32(c, 0), S(c, 0));
     },
     {I32}, nullptr},
    /* u32 Handle, u32 NameSize, u32 NumArgs, the name, the arguments; areas
     * arguments, name and the u64 output */
    {ROW(1278, "IFUNC_ZELVO_PCODE_INSTANCE_EXEC_FUNC", "IFUNC_ZELVO_PCODE_INSTANCE_ExecFunc"), 0,
     {In32(0), In32(1), In32(2), InBytes(1, 1), InArea(0)}, {Area(2, 4, _Null0), Text(1), Fixed(8)}, 3,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_SCRIPT_EXEC>(c, 65)) {
         c.Result = pf((int32_t)V32(c, 0), S(c, 1), P<int32_t>(c, 2), P<const uint32_t>(c, 0), V32(c, 2));
       }
     },
     {I32, Bytes(2)}, nullptr},
    {ROW(1279, "IFUNC_ZELVO_PCODE_INSTANCE_ADD_CONFIG_DATA", "IFUNC_ZELVO_PCODE_INSTANCE_AddConfigData"), 0,
     {In32(0), In32(1), In32(2), InArea(0), InArea(1)}, {Text(1), Text(2)}, 2,
     [](DLLSRV_CALL& c) {
       /* key and value are texts to the library: each area ends with a NUL */
       if (auto* pf = Entry<ZELVO_ENTRY_SCRIPT_SET_CONFIG>(c, 71)) c.Result = pf((int32_t)V32(c, 0), S(c, 0), S(c, 1));
     },
     {I32}, nullptr},
    /* u32 Handle, u32 NameSize, u32 NumArgs, u32 DataSize, the name, the
     * arguments, the data; areas arguments, data, name and the output */
    {ROW(1280, "IFUNC_ZELVO_PCODE_INSTANCE_EXEC_EX_FUNC", "IFUNC_ZELVO_PCODE_INSTANCE_ExecExFunc"), 0,
     {In32(0), In32(1), In32(2), In32(3), InBytes(2, 1), InArea(0), InArea(1)},
     {Area(2, 4, _Null0), Area(3, 1, _Null0), Text(1), Fixed(8)}, 4,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<ZELVO_ENTRY_SCRIPT_EXEC_DATA>(c, 73)) {
         c.Result = pf((int32_t)V32(c, 0), S(c, 2), P<int32_t>(c, 3), P<const uint32_t>(c, 0), V32(c, 2),
                       c.apArea[1], V32(c, 3));
       }
     },
     {I32, Bytes(3)}, nullptr},
    {ROW(1281, "IFUNC_ZELVO_PCODE_DATA_DOWNLOAD_EX", "IFUNC_ZELVO_PCODE_DataDownloadEx"), 0,
     {In32(0), In32(1), InArea(0)}, {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_DATA_ARG_SIZE>(c, 56)) c.Result = pf(c.apArea[0], V32(c, 0), V32(c, 1));
     },
     {I32}, nullptr},
    /* the 20-byte status block whatever the result */
    {ROW(1282, "IFUNC_ZELVO_PCODE_EXEC_EX", "IFUNC_ZELVO_PCODE_ExecEx"), 0, {In32(0), InArea(0)},
     {Area(0, 1, _Null0), Fixed(20)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_CODE_OUT>(c, 18)) c.Result = pf(c.apArea[0], c.apArea[1]);
     },
     {I32, Bytes(1)}, nullptr},
    {ROW(1283, "IFUNC_ZELVO_PCODE_EXEC_EX2", "IFUNC_ZELVO_PCODE_ExecEx2"), 0, {In32(0), In32(1), InArea(1), InArea(0)},
     {Area(1, 4, _Null0), Area(0, 1, _Null0), Fixed(20)}, 3,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_CODE_OUT_ARGS>(c, 26)) {
         c.Result = pf(c.apArea[1], c.apArea[2], P<const uint32_t>(c, 0), V32(c, 1));
       }
     },
     {I32, Bytes(2)}, nullptr},
    NO_ARGS(1284, "IFUNC_ZELVO_PCODE_FREE", "IFUNC_ZELVO_PCODE_Free", 27),
    {ROW(1285, "IFUNC_ZELVO_PCODE_EXEC_BACKGROUND", "IFUNC_ZELVO_PCODE_ExecBackground"), 0,
     {In32(0), In32(1), InArea(1), InArea(0)}, {Area(1, 4, _Null0), Area(0, 1, _Null0)}, 2,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_CODE_ARGS>(c, 75)) c.Result = pf(c.apArea[1], P<const uint32_t>(c, 0), V32(c, 1));
     },
     {I32}, nullptr},
    {ROW(1286, "IFUNC_ZELVO_PCODE_GET_STAT_EXEC_BACKGROUND", "IFUNC_ZELVO_PCODE_GetStatExecBackground"), 0, {},
     {Fixed(24)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_OUT>(c, 76)) c.Result = pf(c.apArea[0]);
     },
     {I32, Bytes(0)}, nullptr},
    {ROW(1287, "IFUNC_ZELVO_PCODE_READ_MEM_EX", "IFUNC_ZELVO_PCODE_ReadMemEx"), 0, {In64(0), In32(1)},
     {Out(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_ADDR_SIZE_BUF>(c, 77)) c.Result = pf(V64(c, 0), V32(c, 1), c.apArea[0]);
     },
     {I32, BytesOfResultIfArea(0, 1)}, nullptr},
    {ROW(1288, "IFUNC_ZELVO_PCODE_WRITE_MEM_EX", "IFUNC_ZELVO_PCODE_WriteMemEx"), 0, {In64(0), In32(1), InArea(0)},
     {Area(1, 1, _Null0)}, 1,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_ADDR_SIZE_BUF>(c, 78)) c.Result = pf(V64(c, 0), V32(c, 1), c.apArea[0]);
     },
     {I32}, nullptr},
    /* u32 NameSize, u32 NumArgs, the script file name, the arguments */
    {ROW(1289, "IFUNC_ZELVO_SCRIPTFILE_EXEC", "IFUNC_ZELVO_SCRIPTFILE_Exec"), 0,
     {In32(0), In32(1), InBytes(1, 0), InArea(0)}, {Area(1, 4), TextNotNull(0), Fixed(8)}, 3,
     [](DLLSRV_CALL& c) {
       if (auto* pf = Entry<_SCRIPT_FILE>(c, 35)) {
         c.Result = pf(S(c, 1), P<int32_t>(c, 2), P<const uint32_t>(c, 0), V32(c, 1));
       }
     },
     {I32, Bytes(2)}, nullptr},
    {ROW(1335, "ZELVO_PCODE_EXEC", "ZELVO_PCODE_Exec"), 0, {In32(0), InArea(0)}, {Area(0, 1, _Null0), Fixed(20)}, 2,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_PCODE_Exec(c.apArea[0], V32(c, 0), P<int32_t>(c, 1)); }, {I32, Bytes(1)},
     nullptr},
    {ROW(1336, "ZELVO_PCODE_GET_CAPS", "ZELVO_PCODE_GetCaps"), 0, {}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_PCODE_GetCaps(P<uint32_t>(c, 0)); }, {I32, Bytes(0)}, nullptr},
    {ROW(1337, "ZELVO_PCODE_GET_S32_VERSION", "ZELVO_PCODE_GetS32Version"), 0, {}, {Fixed(4)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_PCODE_GetS32Version(P<uint32_t>(c, 0)); }, {I32, Bytes(0)}, nullptr},
    HANDLER(1350, "ZELVO_GET_PCODE", "ZELVO_GetPCode", _GetPCode),
    HANDLER(1364, "IFUNC_ZELVO_PCODE_COMPILE", "IFUNC_ZELVO_PCODE_Compile", _Compile),
};

}  // namespace

const DLLSRV_ROW_FAMILY DLLSRV_RowsPcode = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
