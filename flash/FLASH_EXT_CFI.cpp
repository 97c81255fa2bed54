/* FLASH_EXT_CFI: finding out which NOR flash sits at the chip base: the
 * CFI query of each organisation (one or two chips of 8 or 16 bits side by
 * side) through the probe, the parse of each chip's query table, and the
 * probe library's algorithm for what was found. Everything read from the
 * chips is checked before it is used: a table without "QRY", a device size
 * or region count out of range, or a region size that is no power of two
 * never becomes a sector table. */
#include <string.h>

#include "APP.h"
#include "FLASH_EXT_Internal.h"
#include "SYS_MEM.h"
#include "ZELVO_API.h"

namespace {

const uint32_t kQueryBase = 0x10;  /* query address of the first table byte */
const uint32_t kMaxDeviceExp = 31;

/* A query byte by its query address. */
uint32_t _Q(const uint8_t* t, uint32_t QueryAddr) {
  return QueryAddr >= kQueryBase && QueryAddr - kQueryBase < FLASH_EXT_QUERY_BYTES ? t[QueryAddr - kQueryBase] : 0;
}
uint32_t _Q16(const uint8_t* t, uint32_t QueryAddr) { return _Q(t, QueryAddr) | _Q(t, QueryAddr + 1) << 8; }

bool _PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

/* One organisation's query: the command, where the table is read and how. */
struct ORG {
  uint32_t Chips, Bits;
  uint32_t QueryOff;    /* from the chip base: where the query command and the read-mode commands go */
  uint32_t ReadOff;     /* where the table is read */
  uint32_t ItemBytes;   /* access width */
  uint32_t NumItems;
  uint32_t Step;        /* bytes per query address in the buffer */
  uint32_t Query, ReadMode, Reset;
};

const ORG _aOrg[] = {
    {1, 8, 0xAA, 0x20, 1, 512, 2, 0x98, 0xFF, 0xF0},
    {1, 16, 0xAA, 0x20, 2, 256, 2, 0x98, 0xFF, 0xF0},
    {2, 8, 0xAA, 0x20, 2, 256, 2, 0x9898, 0xFFFF, 0xF0F0},
    {2, 16, 0x154, 0x40, 4, 256, 4, 0x00980098, 0x00FF00FF, 0x00F000F0},
};

int _Write(uint32_t Addr, uint32_t Bytes, uint32_t Value) {
  switch (Bytes) {
    case 1:  return VEZOREVI_WriteU8(Addr, (uint8_t)Value);
    case 2:  return VEZOREVI_WriteU16(Addr, (uint16_t)Value);
    default: return VEZOREVI_WriteU32(Addr, Value);
  }
}

int _Read(uint32_t Addr, uint32_t Bytes, uint32_t NumItems, uint8_t* pBuf) {
  switch (Bytes) {
    case 1:  return VEZOREVI_ReadMemU8(Addr, NumItems, pBuf, nullptr);
    case 2:  return VEZOREVI_ReadMemU16(Addr, NumItems, reinterpret_cast<uint16_t*>(pBuf), nullptr);
    default: return VEZOREVI_ReadMemU32(Addr, NumItems, reinterpret_cast<uint32_t*>(pBuf), nullptr);
  }
}

/* Query, read, back to read mode: 0 or -1 (an access failed). */
int _Query(const ORG& o, uint32_t Base, uint8_t* pBuf) {
  int r = _Write(Base + o.QueryOff, o.ItemBytes, o.Query);
  r |= _Read(Base + o.ReadOff, o.ItemBytes, o.NumItems, pBuf) < 0 ? -1 : 0;
  r |= _Write(Base + o.QueryOff, o.ItemBytes, o.ReadMode);
  r |= _Write(Base + o.QueryOff, o.ItemBytes, o.Reset);
  return r != 0 ? -1 : 0;
}

/* The query of a 16-bit chip that answers only after the unlock cycles. */
int _QueryUnlocked(const ORG& o, uint32_t Base, uint8_t* pBuf) {
  int r = _Write(Base + 0xAAAA, 2, 0xAA);
  r |= _Write(Base + 0x5554, 2, 0x55);
  r |= _Write(Base + 0xAAAA, 2, 0x98);
  r |= _Read(Base + o.ReadOff, o.ItemBytes, o.NumItems, pBuf) < 0 ? -1 : 0;
  r |= _Write(Base + o.QueryOff, o.ItemBytes, o.ReadMode);
  r |= _Write(Base + o.QueryOff, o.ItemBytes, o.Reset);
  return r != 0 ? -1 : 0;
}

/* The algorithm for what was found becomes the one in use: 0 or -1. */
int _Apply(FLASH_EXT_INST* p, const FLASH_EXT_CFI_INFO& Info, const ORG& o) {
  memset(p->aRegions, 0, sizeof(p->aRegions));
  memcpy(p->aRegions, Info.aRegions, sizeof(Info.aRegions));
  const ALGO_INFO* pNew = FLASH_GetExtAlgoInfo(Info.AlgoKind, Info.ExtraCode, o.Chips, o.Bits,
                                               FLASH_GetCoreFamily(p->Target.CoreId >> 24));
  if (pNew == nullptr) {
    return -1;
  }
  if (p->pAlgoInfo != nullptr) {
    /* keep the host-side prepare and restore of the algorithm in use */
    auto* pCopy = static_cast<ALGO_INFO*>(SYS_MEM_Alloc(sizeof(ALGO_INFO), "AlgoInfoCFI"));
    auto* pAPI = static_cast<ALGO_API*>(SYS_MEM_Alloc(sizeof(ALGO_API), "AlgoAPICFI"));
    if (pCopy == nullptr || pAPI == nullptr) {
      SYS_MEM_Free(pCopy);
      SYS_MEM_Free(pAPI);
      return -1;
    }
    *pCopy = *pNew;
    memset(pAPI, 0, sizeof(*pAPI));
    pAPI->apSlot[FLASH_API_HOST_PREPARE] = FLASH_ApiSlot(p->pAlgoInfo->pAPI, FLASH_API_HOST_PREPARE);
    pAPI->apSlot[FLASH_API_HOST_RESTORE] = FLASH_ApiSlot(p->pAlgoInfo->pAPI, FLASH_API_HOST_RESTORE);
    pCopy->pAPI = pAPI;
    pCopy->Flags = (uint16_t)(pCopy->Flags | FLASH_ALGO_FLAG_COPY);
    FLASH_EXT_SetAlgo(p, pCopy, 1);
  } else {
    FLASH_EXT_SetAlgo(p, pNew, 0);
  }
  p->PageSizeShift = Info.PageSizeShift != 0 ? Info.PageSizeShift : pNew->PageSizeShift;
  p->Valid = 1;
  return 0;
}

/* Reads and checks the chips' tables and applies them: 0, -1, or -2 for the
 * organisation and probe failures. */
int _ReadCFIInfo(FLASH_EXT_INST* p) {
  const ORG* pOrg = nullptr;
  for (const ORG& o : _aOrg) {
    if (o.Chips == p->OrgNumChips && o.Bits == p->OrgNumBits) {
      pOrg = &o;
    }
  }
  if (pOrg == nullptr) {
    FLASH_TypeError(&p->Head, "Read CFI info: Unsupported flash config (%d x %d bits).\n%s", (int)p->OrgNumChips,
                    (int)p->OrgNumBits, APP_HELP_TEXT);
    return -2;
  }
  const ORG& o = *pOrg;
  auto* pBuf = static_cast<uint8_t*>(SYS_MEM_Alloc(FLASH_EXT_CFI_BUFFER, "FLASH_EXT: CFI buffer"));
  if (pBuf == nullptr) {
    FLASH_TypeError(&p->Head, "Read CFI info: Failed to allocate memory buffer.");
    return -1;
  }
  memset(pBuf, 0, FLASH_EXT_CFI_BUFFER);
  int r = _Query(o, p->ChipBase, pBuf);
  if (r == 0 && o.Chips == 1 && o.Bits == 16 && pBuf[0] != 'Q') {
    memset(pBuf, 0, FLASH_EXT_CFI_BUFFER);
    r = _QueryUnlocked(o, p->ChipBase, pBuf);
  }
  if (r != 0 || VEZOREVI_HasError() != 0) {
    SYS_MEM_Free(pBuf);
    FLASH_TypeError(&p->Head, "Read CFI info: Failed to read CFI info");
    return -2;
  }
  FLASH_EXT_CFI_INFO aInfo[2];
  memset(aInfo, 0, sizeof(aInfo));
  for (uint32_t i = 0; i < o.Chips && r == 0; ++i) {
    uint8_t aTable[FLASH_EXT_QUERY_BYTES];
    for (uint32_t j = 0; j < FLASH_EXT_QUERY_BYTES; ++j) {
      const uint32_t At = i * (o.Bits / 8) + j * o.Step;
      aTable[j] = At < FLASH_EXT_CFI_BUFFER ? pBuf[At] : 0;
    }
    aInfo[i].ExtraCode = p->ExtraCode;
    if (FLASH_EXT_ParseQuery(&p->Head, aTable, o.Chips, &aInfo[i]) < 0) {
      FLASH_TypeError(&p->Head, "Could not find CFI compliant flash device");
      r = -1;
    } else if (i > 0 && memcmp(&aInfo[i], &aInfo[0], sizeof(aInfo[0])) != 0) {
      FLASH_TypeError(&p->Head, "Flash devices differs in multi-chip flash configuration");
      r = -1;
    }
  }
  SYS_MEM_Free(pBuf);
  if (r != 0) {
    return r;
  }
  if (_Apply(p, aInfo[0], o) < 0) {
    FLASH_TypeError(&p->Head,
                    "Read CFI info: No flash algorithm available for the detected flash device (command set %d).",
                    (int)aInfo[0].CommandSet);
    return -1;
  }
  if (aInfo[0].AlgoKind == 2 || aInfo[0].AlgoKind == 10) {
    _Write(p->ChipBase + o.QueryOff, o.ItemBytes, o.ReadMode);
  }
  return 0;
}

}  // namespace

int FLASH_EXT_ParseQuery(const FLASH_INSTANCE_HEAD* pHead, const uint8_t* t, uint32_t NumChips,
                         FLASH_EXT_CFI_INFO* pInfo) {
  if (_Q(t, 0x10) != 'Q' || _Q(t, 0x11) != 'R' || _Q(t, 0x12) != 'Y') {
    return -1;
  }
  const uint32_t CommandSet = _Q16(t, 0x13), BufferExp = _Q(t, 0x2A), DeviceExp = _Q(t, 0x27);
  pInfo->CommandSet = (uint16_t)CommandSet;
  pInfo->AlgoKind = CommandSet == 1 ? 10 : CommandSet == 3 ? 2 : 1;
  pInfo->PageSizeShift = 0;
  if (pInfo->AlgoKind == 1 && BufferExp > 4 && BufferExp <= kMaxDeviceExp) {
    pInfo->AlgoKind = 16;
    pInfo->PageSizeShift = BufferExp + NumChips / 2;
  }
  if (DeviceExp > kMaxDeviceExp) {
    return -1;
  }
  const uint64_t DeviceSize = 1ull << DeviceExp;
  const uint32_t Ext = _Q16(t, 0x15);
  const bool Reversed = (Ext == 0x40 && _Q(t, 0x4F) == 3) || (Ext == 0x41 && _Q(t, 0x47) == 1);
  const uint32_t n = _Q(t, 0x2C);
  memset(pInfo->aRegions, 0, sizeof(pInfo->aRegions));
  if (n == 0) {
    if (DeviceSize * NumChips > 0xFFFFFFFFull) {
      return -1;
    }
    pInfo->aRegions[0] = {1, (uint32_t)(DeviceSize * NumChips), 0};
    return 0;
  }
  if (n > FLASH_MAX_REGIONS) {
    return -1;  /* more regions than a sector table holds */
  }
  uint64_t Total = 0;
  uint32_t Count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = Reversed ? n - 1 - i : i;
    const uint64_t Blocks = (uint64_t)_Q16(t, 0x2D + 4 * e) + 1;
    const uint64_t Size = (uint64_t)_Q16(t, 0x2F + 4 * e) * 256;
    if (!_PowerOfTwo((uint32_t)Size)) {
      break;
    }
    Total += Blocks * Size * NumChips;
    if (Total > 0xFFFFFFFFull) {
      return -1;
    }
    pInfo->aRegions[Count++] = {(uint32_t)Blocks, (uint32_t)(Size * NumChips), 0};
    if (Blocks * Size == DeviceSize && n >= 2) {
      FLASH_TypeLog(pHead, "Found %d regions, but region %d already occupies the whole flash.", (int)n, (int)i);
      break;
    }
  }
  return Count != 0 ? 0 : -1;
}

int FLASH_EXT_DetectCFI(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_EXT_INST* p = FLASH_EXT_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (p->AutoDetect == 0) {
    return 0;
  }
  auto* pReq = static_cast<FLASH_FLASH_INFO*>(pPara);
  if (pReq == nullptr) {
    return -1;
  }
  if (pReq->pAlgoInfo != nullptr) {
    FLASH_EXT_SetAlgo(p, pReq->pAlgoInfo, 0);
    if (FLASH_EXT_HostPrepare(p) < 0) {
      return -1;
    }
  }
  if (_ReadCFIInfo(p) != 0) {
    FLASH_EXT_HostRestore(p);  /* the host side is left as it was found */
    return -1;
  }
  memcpy(pReq->aRegions, p->aRegions, sizeof(pReq->aRegions));
  pReq->pAlgoInfo = p->pAlgoInfo;
  return FLASH_EXT_HostRestore(p) < 0 ? -1 : 0;
}
