/*
 * MEMAREA queries: first and last address, sizes, indexed range access,
 * containment tests and the image CRCs.
 *
 * The range cache (last visited range and its index) makes upward scans
 * cost one step per call; it is dropped by every change of the list.
 */
#include "MEMAREA_Internal.h"

#include "CRC.h"

MEMAREA_RANGE* MEMAREA__FindFrom(MEMAREA* pImg, uint64_t Addr) {
  MEMAREA_RANGE* pRange = pImg->pFirst;
  int64_t Index = 0;
  if (pImg->CacheIndex >= 0 && pImg->pCacheRange != nullptr && pImg->pCacheRange->Addr <= Addr) {
    pRange = pImg->pCacheRange;
    Index = pImg->CacheIndex;
  }
  while (pRange != nullptr && MEMAREA__End(pRange) < Addr) {
    if (pRange->pNext == nullptr) {
      // Keep the cache on the last range: later searches start there.
      pImg->pCacheRange = pRange;
      pImg->CacheIndex = Index;
      return nullptr;
    }
    pRange = pRange->pNext;
    Index++;
  }
  if (pRange != nullptr) {
    pImg->pCacheRange = pRange;
    pImg->CacheIndex = Index;
  }
  return pRange;
}

uint64_t MEMAREA_GetStartAddr(MEMAREA* pImg) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok() || pImg->pFirst == nullptr) {
    return 0;
  }
  return pImg->pFirst->Addr;
}

uint64_t MEMAREA_GetEndAddr(MEMAREA* pImg) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return 0;
  }
  MEMAREA_RANGE* pLast = MEMAREA__GetLast(pImg);
  return pLast == nullptr ? 0 : MEMAREA__End(pLast);
}

uint64_t MEMAREA_GetNumBytes(MEMAREA* pImg) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return 0;
  }
  uint64_t Sum = 0;
  for (const MEMAREA_RANGE* p = pImg->pFirst; p != nullptr; p = p->pNext) {
    Sum += p->NumBytes;
  }
  return Sum;
}

int MEMAREA_GetNumRanges(MEMAREA* pImg) {
  if (pImg == nullptr) {
    return 0;
  }
  int n = 0;
  for (const MEMAREA_RANGE* p = pImg->pFirst; p != nullptr; p = p->pNext) {
    n++;
  }
  return n;
}

uint8_t* MEMAREA_GetRange(MEMAREA* pImg, int Index, uint64_t* pAddr, uint64_t* pNumBytes) {
  if (pAddr != nullptr) {
    *pAddr = 0;
  }
  if (pNumBytes != nullptr) {
    *pNumBytes = 0;
  }
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok() || Index < 0) {
    return nullptr;
  }
  MEMAREA_RANGE* pRange = pImg->pFirst;
  int64_t i = 0;
  if (pImg->CacheIndex >= 0 && pImg->pCacheRange != nullptr && pImg->CacheIndex <= Index) {
    pRange = pImg->pCacheRange;
    i = pImg->CacheIndex;
  }
  while (pRange != nullptr && i < Index) {
    pRange = pRange->pNext;
    i++;
  }
  if (pRange == nullptr) {
    return nullptr;
  }
  pImg->pCacheRange = pRange;
  pImg->CacheIndex = i;
  if (pAddr != nullptr) {
    *pAddr = pRange->Addr;
  }
  if (pNumBytes != nullptr) {
    *pNumBytes = pRange->NumBytes;
  }
  return pRange->pData;
}

int MEMAREA_ContainsRange(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  uint64_t End;
  if (__builtin_add_overflow(Addr, NumBytes - 1, &End)) {
    return 0;
  }
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return 0;
  }
  const MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Addr);
  return (pRange != nullptr && pRange->Addr <= Addr && MEMAREA__End(pRange) >= End) ? 1 : 0;
}

int MEMAREA_HasDataInRange(MEMAREA* pImg, uint64_t First, uint64_t Last) {
  if (First > Last) {
    return 0;
  }
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return 0;
  }
  const MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, First);
  return (pRange != nullptr && pRange->Addr <= Last) ? 1 : 0;
}

namespace {

typedef uint32_t CRC_FUNC(const void* pData, uint32_t NumBytes, uint32_t Start);

/* One CRC chained over all data ranges; pieces stay below 4 GiB. */
uint32_t _ChainCRC(const MEMAREA* pImg, CRC_FUNC* pfCRC) {
  uint32_t CRC = 0;
  for (const MEMAREA_RANGE* p = pImg->pFirst; p != nullptr; p = p->pNext) {
    if (p->pData == nullptr) {
      continue;  // address sets carry no bytes to check
    }
    const uint8_t* pData = p->pData;
    uint64_t Left = p->NumBytes;
    while (Left > 0) {
      uint32_t Piece = Left > 0x40000000u ? 0x40000000u : (uint32_t)Left;
      CRC = pfCRC(pData, Piece, CRC);
      pData += Piece;
      Left -= Piece;
    }
  }
  return CRC;
}

uint32_t _CRC32(const void* pData, uint32_t NumBytes, uint32_t Start) {
  return CRC_Calc32(pData, NumBytes, Start);
}

uint32_t _CRC32C(const void* pData, uint32_t NumBytes, uint32_t Start) {
  return CRC_Calc32C(pData, NumBytes, Start);
}

}  // namespace

uint32_t MEMAREA_CalcCRC(MEMAREA* pImg, uint32_t* pCRC32C) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return 0;
  }
  // One polynomial at a time: the CRC table is rebuilt whenever it changes.
  uint32_t CRC = _ChainCRC(pImg, _CRC32);
  if (pCRC32C != nullptr) {
    *pCRC32C = _ChainCRC(pImg, _CRC32C);
  }
  return CRC;
}
