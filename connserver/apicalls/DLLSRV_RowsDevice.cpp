/*
 * Rows of the device database: the selection dialog, lookup by name, the
 * loader name, and three records the library fills and the server
 * flattens: every pointer becomes the bytes it points to, announced by
 * their sizes before any data, so that a client can allocate the whole
 * record before it reads it. A text is its bytes with the NUL (size 0 for
 * none), a list its 12-byte entries up to and with the first whose second
 * u32 is 0, a block its bytes (size 0 for a null pointer, whatever size
 * the record gives it, so that the stream never announces bytes it cannot
 * send).
 */
#include <cstring>
#include <initializer_list>

#include "DLLSRV_ROWS.h"
#include "OUT.h"

namespace {

using namespace dllsrv_rows;

constexpr uint32_t _ListEntrySize = 12;

uint32_t _BlockSize(const void* p, uint32_t Size) { return p != nullptr ? Size : 0; }

void _Text(SOCKSTREAM* s, const char* sText) { SOCKSTREAM_Write(s, sText, DLLSRV_StringSize(sText)); }
void _List(SOCKSTREAM* s, const void* pList) {
  SOCKSTREAM_Write(s, pList, _ListEntrySize * DLLSRV_CountListEntries(pList));
}
void _Block(SOCKSTREAM* s, const void* p, uint32_t Size) { SOCKSTREAM_Write(s, p, _BlockSize(p, Size)); }

/* The five blocks of a loader or bank record: four pointers at 48 to 72
 * with their sizes at 80 to 92, the fifth at 96 with its size at 104. */
struct BLOCKS {
  const void* ap[5];
  uint32_t    aSize[5];
};
BLOCKS _Blocks(const void* pFirst4, const uint32_t* paSize4, const void* pFifth, uint32_t Size5) {
  BLOCKS b;
  const void* const* pap = static_cast<const void* const*>(pFirst4);
  for (int i = 0; i < 4; ++i) {
    b.ap[i] = pap[i];
    b.aSize[i] = _BlockSize(pap[i], paSize4[i]);
  }
  b.ap[4] = pFifth;
  b.aSize[4] = _BlockSize(pFifth, Size5);
  return b;
}
void _BlockSizes(SOCKSTREAM* s, const BLOCKS& b) {
  for (uint32_t n : b.aSize) {
    SOCKSTREAM_WriteU32(s, n);
  }
}
void _BlockData(SOCKSTREAM* s, const BLOCKS& b) {
  for (int i = 0; i < 5; ++i) {
    SOCKSTREAM_Write(s, b.ap[i], b.aSize[i]);
  }
}

/* A loader or bank record: the sizes of T1, T2 (and T3 of a loader), the
 * list's count and the five block sizes; then T1, T2, the values between,
 * the list, the blocks, T3 and the values at the end. */
void _Flatten(SOCKSTREAM* s, const char* sT1, const char* sT2, const char* const* psT3, const void* pList,
              const BLOCKS& b, std::initializer_list<uint32_t> aMid, std::initializer_list<uint32_t> aEnd) {
  SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sT1));
  SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sT2));
  if (psT3 != nullptr) {
    SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(*psT3));
  }
  SOCKSTREAM_WriteU32(s, DLLSRV_CountListEntries(pList));
  _BlockSizes(s, b);
  _Text(s, sT1);
  _Text(s, sT2);
  for (uint32_t v : aMid) {
    SOCKSTREAM_WriteU32(s, v);
  }
  _List(s, pList);
  _BlockData(s, b);
  if (psT3 != nullptr) {
    _Text(s, *psT3);
  }
  for (uint32_t v : aEnd) {
    SOCKSTREAM_WriteU32(s, v);
  }
}

/* 1359: u32 Arg1, u64 Addr, u32 NameSize, the loader name */
int _GetLoaderInfo(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Arg1, NameSize;
  uint64_t Addr;
  if (!ReadFields(s, &Arg1, &Addr, &NameSize)) {
    return -1;
  }
  char* sName = reinterpret_cast<char*>(DLLSRV_GetAreas(pConn, (uint64_t)NameSize + 1));
  if (sName == nullptr) {
    return -1;
  }
  if (SOCKSTREAM_Read(s, sName, NameSize) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  sName[NameSize] = 0;  /* the name always ends */
  auto* pf = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(DLLSRV_GetEntry(pConn, 59));
  if (pf == nullptr) {
    return -1;
  }
  ZELVO_LOADER_INFO Info = {};
  Info.SizeOfStruct = sizeof(Info);
  int r = pf((int32_t)Arg1, Addr, sName, &Info);
  WriteResult(s, r);
  if (r < 0) {
    return 0;
  }
  _Flatten(s, Info.sName, Info.sLoader, &Info.sScriptRef, Info.paRegions,
           _Blocks(&Info.pSecondLE, &Info.SizeSecondLE, Info.pPCV2, Info.SizePCV2), {Info.AlgoType}, {Info.Flags});
  return 0;
}

/* 1360: u32 Arg1, u64 Addr */
int _GetFlashBankInfo(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Arg1;
  uint64_t Addr;
  if (!ReadFields(s, &Arg1, &Addr)) {
    return -1;
  }
  auto* pf = reinterpret_cast<ZELVO_ENTRY_BANK_INFO*>(DLLSRV_GetEntry(pConn, 70));
  if (pf == nullptr) {
    return -1;
  }
  ZELVO_BANK_INFO Info = {};
  Info.SizeOfStruct = sizeof(Info);
  int r = pf((int32_t)Arg1, Addr, &Info);
  WriteResult(s, r);
  if (r < 0) {
    return 0;
  }
  _Flatten(s, Info.sName, Info.sLoader, nullptr, Info.paRegions,
           _Blocks(&Info.pSecondLE, &Info.SizeSecondLE, Info.pPCV2, Info.SizePCV2), {Info.BaseAddr, Info.Size},
           {Info.Flags});
  return 0;
}

/* The five blocks of a part record (the loader images of a bank). */
BLOCKS _PartBlocks(const ZELVO_DEVICE_BANK_IMAGES& p) {
  return _Blocks(&p.pSecondLE, &p.SizeSecondLE, p.pPCV2, p.SizePCV2);
}

/* 1362: u32 DeviceIndex; the record only after a result of exactly 0 */
int _GetInfo(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t DeviceIndex;
  if (!ReadFields(s, &DeviceIndex)) {
    return -1;
  }
  static_assert(sizeof(ZELVO_DEVICE_INFO) == 2424, "the device record");
  ZELVO_DEVICE_INFO Info;
  memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  int r = ZELVO_DEVICE_GetInfo((int32_t)DeviceIndex, &Info);
  WriteResult(s, r);
  if (r != 0) {
    return 0;
  }
  /* all sizes */
  for (const char* sText : {Info.sName, Info.sManu, Info.sScriptFile, Info.sGuideText, Info.sT5}) {
    SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sText));
  }
  for (const ZELVO_DEVICE_BANK& g : Info.aBank) {
    SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(g.sName));
    SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(g.sLoader));
    SOCKSTREAM_WriteU32(s, DLLSRV_CountListEntries(g.paRegions));
  }
  for (const ZELVO_DEVICE_BLOCK& b : Info.aScript) {
    SOCKSTREAM_WriteU32(s, _BlockSize(b.pData, b.Size));
  }
  for (const ZELVO_DEVICE_BANK_IMAGES& p : Info.aBankImages) {
    _BlockSizes(s, _PartBlocks(p));
  }
  /* then the data */
  _Text(s, Info.sName);
  SOCKSTREAM_WriteU32(s, Info.ExpectedCoreId);
  SOCKSTREAM_WriteU32(s, Info.FlashAddr);
  SOCKSTREAM_WriteU32(s, Info.RAMAddr);
  SOCKSTREAM_WriteU8(s, Info.Endian);
  SOCKSTREAM_WriteU32(s, Info.V32);
  SOCKSTREAM_WriteU32(s, Info.RAMSize);
  _Text(s, Info.sManu);
  SOCKSTREAM_Write(s, Info.aFlashArea, sizeof(Info.aFlashArea));
  SOCKSTREAM_Write(s, Info.aRAMArea, sizeof(Info.aRAMArea));
  SOCKSTREAM_WriteU32(s, Info.Core);
  for (const ZELVO_DEVICE_BANK& g : Info.aBank) {
    _Text(s, g.sName);
    _Text(s, g.sLoader);
    SOCKSTREAM_WriteU32(s, g.AlgoType);
    SOCKSTREAM_WriteU32(s, g.BaseAddr);
    _List(s, g.paRegions);
  }
  for (const ZELVO_DEVICE_BLOCK& b : Info.aScript) {
    _Block(s, b.pData, b.Size);
  }
  for (const ZELVO_DEVICE_BANK_IMAGES& p : Info.aBankImages) {
    _BlockData(s, _PartBlocks(p));
  }
  _Text(s, Info.sScriptFile);
  _Text(s, Info.sGuideText);
  SOCKSTREAM_WriteU32(s, Info.V2408);
  _Text(s, Info.sT5);
  return 0;
}

/* 1344: u32 Arg1, u32 HasPara, the 8-byte structure only with HasPara; no parent window */
int _SelectDialog(DLLSRV_CONTEXT*, CONN_INFO* pConn) {
  SOCKSTREAM* s = &pConn->Stream;
  uint32_t Arg1, HasPara;
  if (!ReadFields(s, &Arg1, &HasPara)) {
    return -1;
  }
  uint32_t aPara[2] = {};
  if (HasPara != 0 && SOCKSTREAM_ReadSizedStruct(s, aPara, sizeof(aPara)) < 0) {
    return -1;  /* the stream has logged the broken communication */
  }
  int r = ZELVO_DEVICE_SelectDialog(nullptr, Arg1, HasPara != 0 ? aPara : nullptr);
  WriteResult(s, r);
  if (HasPara != 0) {
    if (aPara[0] < 4 || aPara[0] > sizeof(aPara)) {
      aPara[0] = sizeof(aPara);  /* never more than the structure the server has */
    }
    SOCKSTREAM_WriteSizedStruct(s, aPara);
  }
  return 0;
}

#define HANDLER(Cmd, Name, Api, Fn) {ROW(Cmd, Name, Api), 0, {}, {}, 0, nullptr, {}, Fn}

const DLLSRV_ROW _aRow[] = {
    HANDLER(1344, "ZELVO_DEVICE_SELECT_DIALOG", "ZELVO_DEVICE_SelectDialog", _SelectDialog),
    {ROW(1345, "ZELVO_DEVICE_GET_INDEX", "ZELVO_DEVICE_GetIndex"), 0, {In32(0), InBytes(0, 0)}, {Text(0)}, 1,
     [](DLLSRV_CALL& c) { c.Result = ZELVO_DEVICE_GetIndex(S(c, 0)); }, {I32}, nullptr},
    HANDLER(1359, "IFUNC_ZELVO_DEVICE_GET_LOADER_INFO", "IFUNC_ZELVO_DEVICE_GetLoaderInfo", _GetLoaderInfo),
    HANDLER(1360, "IFUNC_ZELVO_DEVICE_GET_FLASH_BANK_INFO", "IFUNC_ZELVO_DEVICE_GetFlashBankInfo", _GetFlashBankInfo),
    {ROW(1361, "ZELVO_DEVICE_GET_LOADER_NAME", "ZELVO_DEVICE_GetLoaderName"), 0, {In32(0), In64(1), In32(2)}, {}, 0,
     [](DLLSRV_CALL& c) { c.sResult = ZELVO_DEVICE_GetLoaderName((int32_t)V32(c, 0), V64(c, 1), V32(c, 2)); },
     {StrResult}, nullptr},
    HANDLER(1362, "ZELVO_DEVICE_GET_INFO", "ZELVO_DEVICE_GetInfo", _GetInfo),
};

}  // namespace

const DLLSRV_ROW_FAMILY DLLSRV_RowsDevice = {_aRow, sizeof(_aRow) / sizeof(_aRow[0])};
