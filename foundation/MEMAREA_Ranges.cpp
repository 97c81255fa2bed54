/*
 * MEMAREA range list: adding, deleting, writing into and moving ranges.
 *
 * Invariants kept here: ranges are sorted by start, never overlap and never
 * wrap past 2^64 - 1; touching ranges of the same kind (data or
 * address-only) are joined; a failing operation leaves the list as it was.
 * Every change increments the change counter and drops the range cache.
 *
 * Records come from the system heap; data buffers come from the C heap,
 * because a range may hold more than the 4 GiB a heap block can.
 */
#include "MEMAREA_Internal.h"

#include <cstdlib>
#include <cstring>

namespace {

const uint64_t _MinBufSize = 128;

/* a + b, or false when it does not fit into 64 bits. */
bool _Add(uint64_t a, uint64_t b, uint64_t* pSum) {
  return !__builtin_add_overflow(a, b, pSum);
}

/* Capacity for appending NumMore bytes to a range of Len bytes in Cap. */
bool _GrowCapacity(uint64_t Cap, uint64_t Len, uint64_t NumMore, uint64_t* pNewCap) {
  uint64_t Need;
  if (!_Add(Len, NumMore, &Need)) {
    return false;
  }
  if (Cap >= Need) {
    *pNewCap = Cap;
    return true;
  }
  uint64_t NewCap;
  if (!_Add(Cap / 8, Cap, &NewCap) || !_Add(NewCap, NumMore, &NewCap) || !_Add(NewCap, _MinBufSize, &NewCap)) {
    NewCap = Need;  // the rule's slack does not fit: ask for exactly what is needed
  }
  *pNewCap = NewCap < Need ? Need : NewCap;
  return true;
}

/* Reallocates the range buffer to NewCap bytes; false (buffer kept) on failure. */
bool _Resize(MEMAREA_RANGE* pRange, uint64_t NewCap) {
  if (NewCap == pRange->Capacity) {
    return true;
  }
  if (NewCap > (uint64_t)PTRDIFF_MAX) {
    return false;
  }
  void* p = std::realloc(pRange->pData, (size_t)NewCap);
  if (p == nullptr) {
    return false;
  }
  pRange->pData = static_cast<uint8_t*>(p);
  pRange->Capacity = NewCap;
  return true;
}

/* Shrinks the buffer of a data range to exactly its length (kept as it is
 * when the system refuses). */
void _ShrinkToFit(MEMAREA_RANGE* pRange) {
  if (pRange->pData != nullptr) {
    _Resize(pRange, pRange->NumBytes);
  }
}

void _PutBytes(uint8_t* pDest, uint64_t NumBytes, int SrcKind, const uint8_t* pSrc, uint8_t Fill) {
  if (SrcKind == MEMAREA_SRC_DATA || SrcKind == MEMAREA_SRC_TAKE) {
    std::memcpy(pDest, pSrc, (size_t)NumBytes);
  } else if (SrcKind == MEMAREA_SRC_FILL) {
    std::memset(pDest, Fill, (size_t)NumBytes);
  }
}

/* Frees a taken-over buffer once its bytes were copied into a range. */
void _DropTaken(int SrcKind, const uint8_t* pSrc) {
  if (SrcKind == MEMAREA_SRC_TAKE) {
    std::free(const_cast<uint8_t*>(pSrc));
  }
}

/* A zeroed range record from the heap; null when out of memory. */
MEMAREA_RANGE* _NewRange() {
  MEMAREA_RANGE* p = static_cast<MEMAREA_RANGE*>(SYS_MEM_Alloc(sizeof(MEMAREA_RANGE), "MEMAREA: Range"));
  if (p != nullptr) {
    std::memset(p, 0, sizeof(*p));
  }
  return p;
}

/* Nonzero counter that marks a change (0 is kept for "not modified"). */
void _Changed(MEMAREA* pImg) {
  MEMAREA__Touch(pImg);
  if (pImg->ChangeCnt == 0) {
    pImg->ChangeCnt = 1;
  }
  MEMAREA__InvalidateCache(pImg);
}

}  // namespace

MEMAREA_RANGE* MEMAREA__GetLast(MEMAREA* pImg) {
  if (pImg->pLast == nullptr && pImg->pFirst != nullptr) {
    MEMAREA_RANGE* p = pImg->pFirst;
    while (p->pNext != nullptr) {
      p = p->pNext;
    }
    pImg->pLast = p;
  }
  return pImg->pLast;
}

int MEMAREA__AddRange(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, int SrcKind, const uint8_t* pSrc,
                      uint8_t Fill) {
  if (NumBytes == 0) {
    return 0;
  }
  uint64_t End;
  if (!_Add(Addr, NumBytes - 1, &End)) {
    return MEMAREA_ERR_RANGE;
  }
  _Changed(pImg);
  const bool HasData = SrcKind != MEMAREA_SRC_NONE;
  //
  // Find the neighbours: pPrev starts below Addr, pNext at or above it.
  //
  MEMAREA_RANGE* pPrev = nullptr;
  MEMAREA_RANGE* pNext = pImg->pFirst;
  MEMAREA_RANGE* pLast = MEMAREA__GetLast(pImg);
  if (pLast != nullptr && pLast->Addr < Addr) {
    pPrev = pLast;
    pNext = nullptr;
  } else {
    while (pNext != nullptr && pNext->Addr < Addr) {
      pPrev = pNext;
      pNext = pNext->pNext;
    }
  }
  if (pPrev != nullptr && MEMAREA__End(pPrev) >= Addr) {
    return MEMAREA_ERR_OVERLAP;
  }
  if (pNext != nullptr && pNext->Addr <= End) {
    return MEMAREA_ERR_OVERLAP;
  }
  const bool JoinPrev = pPrev != nullptr && MEMAREA__End(pPrev) + 1 == Addr && (pPrev->pData != nullptr) == HasData;
  const bool JoinNext = pNext != nullptr && End + 1 == pNext->Addr && (pNext->pData != nullptr) == HasData;
  if (JoinPrev) {
    //
    // Append to pPrev, then take pNext in when the new bytes reach it.
    //
    uint64_t Total = pPrev->NumBytes + NumBytes + (JoinNext ? pNext->NumBytes : 0);
    if (HasData) {
      uint64_t NewCap;
      if (!_GrowCapacity(pPrev->Capacity, pPrev->NumBytes, NumBytes, &NewCap)) {
        return MEMAREA_ERR_NOMEM;
      }
      if (NewCap < Total) {
        NewCap = Total > UINT64_MAX / 2 ? Total : 2 * (Total < _MinBufSize ? _MinBufSize : Total);
      }
      if (!_Resize(pPrev, NewCap)) {
        return MEMAREA_ERR_NOMEM;
      }
      _PutBytes(pPrev->pData + pPrev->NumBytes, NumBytes, SrcKind, pSrc, Fill);
      if (JoinNext) {
        std::memcpy(pPrev->pData + pPrev->NumBytes + NumBytes, pNext->pData, (size_t)pNext->NumBytes);
      }
      _DropTaken(SrcKind, pSrc);
    }
    pPrev->NumBytes = Total;
    if (JoinNext) {
      pPrev->pNext = pNext->pNext;
      if (pImg->pLast == pNext) {
        pImg->pLast = pPrev;
      }
      std::free(pNext->pData);
      SYS_MEM_Free(pNext);
      pImg->NumRanges--;
    }
    return 0;
  }
  if (JoinNext) {
    //
    // Prepend to pNext: its data moves up by NumBytes.
    //
    if (HasData) {
      uint64_t NewCap;
      if (!_GrowCapacity(pNext->Capacity, pNext->NumBytes, NumBytes, &NewCap) || !_Resize(pNext, NewCap)) {
        return MEMAREA_ERR_NOMEM;
      }
      std::memmove(pNext->pData + NumBytes, pNext->pData, (size_t)pNext->NumBytes);
      _PutBytes(pNext->pData, NumBytes, SrcKind, pSrc, Fill);
      _DropTaken(SrcKind, pSrc);
    }
    pNext->Addr = Addr;
    pNext->NumBytes += NumBytes;
    return 0;
  }
  //
  // A range of its own between pPrev and pNext.
  //
  MEMAREA_RANGE* pNew = _NewRange();
  if (pNew == nullptr) {
    return MEMAREA_ERR_NOMEM;
  }
  pNew->Addr = Addr;
  pNew->NumBytes = NumBytes;
  if (SrcKind == MEMAREA_SRC_TAKE) {
    pNew->pData = const_cast<uint8_t*>(pSrc);  // the caller's buffer becomes the range's
    pNew->Capacity = NumBytes;
  } else if (HasData) {
    uint64_t Cap = NumBytes < _MinBufSize ? _MinBufSize : NumBytes;
    if (!_Resize(pNew, Cap)) {
      SYS_MEM_Free(pNew);
      return MEMAREA_ERR_NOMEM;
    }
    _PutBytes(pNew->pData, NumBytes, SrcKind, pSrc, Fill);
  }
  pNew->pNext = pNext;
  if (pPrev != nullptr) {
    pPrev->pNext = pNew;
  } else {
    pImg->pFirst = pNew;
  }
  if (pNext == nullptr) {
    pImg->pLast = pNew;
  }
  pImg->NumRanges++;
  return 0;
}

int MEMAREA__DelRange(MEMAREA* pImg, uint64_t First, uint64_t Last) {
  if (First > Last) {
    return 0;
  }
  _Changed(pImg);
  MEMAREA_RANGE* pPrev = nullptr;
  MEMAREA_RANGE* pRange = pImg->pFirst;
  while (pRange != nullptr) {
    uint64_t S = pRange->Addr;
    uint64_t E = MEMAREA__End(pRange);
    if (E < First) {
      pPrev = pRange;
      pRange = pRange->pNext;
      continue;
    }
    if (S > Last) {
      break;
    }
    MEMAREA_RANGE* pNext = pRange->pNext;
    if (S >= First && E <= Last) {
      // Wholly inside: unlink and free.
      if (pPrev != nullptr) {
        pPrev->pNext = pNext;
      } else {
        pImg->pFirst = pNext;
      }
      if (pImg->pLast == pRange) {
        pImg->pLast = pPrev;
      }
      std::free(pRange->pData);
      SYS_MEM_Free(pRange);
      pImg->NumRanges--;
      pRange = pNext;
      continue;
    }
    if (S >= First) {
      // Cut at the front: [S, Last] goes.
      uint64_t Cut = Last - S + 1;
      if (pRange->pData != nullptr) {
        std::memmove(pRange->pData, pRange->pData + Cut, (size_t)(pRange->NumBytes - Cut));
      }
      pRange->NumBytes -= Cut;
      pRange->Addr = Last + 1;
      _ShrinkToFit(pRange);
      break;  // ranges above start beyond Last
    }
    if (E <= Last) {
      // Cut at the end: [First, E] goes.
      pRange->NumBytes = First - S;
      _ShrinkToFit(pRange);
      pPrev = pRange;
      pRange = pNext;
      continue;
    }
    // Split: [S, First-1] stays here, [Last+1, E] becomes a new range.
    uint64_t UpperLen = E - Last;
    MEMAREA_RANGE* pUpper = _NewRange();
    if (pUpper == nullptr) {
      return MEMAREA_ERR_NOMEM;
    }
    pUpper->Addr = Last + 1;
    pUpper->NumBytes = UpperLen;
    if (pRange->pData != nullptr) {
      if (!_Resize(pUpper, UpperLen < _MinBufSize ? _MinBufSize : UpperLen)) {
        SYS_MEM_Free(pUpper);
        return MEMAREA_ERR_NOMEM;
      }
      std::memcpy(pUpper->pData, pRange->pData + (Last + 1 - S), (size_t)UpperLen);
    }
    pRange->NumBytes = First - S;
    _ShrinkToFit(pRange);
    pUpper->pNext = pNext;
    pRange->pNext = pUpper;
    if (pImg->pLast == pRange) {
      pImg->pLast = pUpper;
    }
    pImg->NumRanges++;
    break;
  }
  return 0;
}

int MEMAREA_AddData(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const void* pData) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  return MEMAREA__AddRange(pImg, Addr, NumBytes, pData != nullptr ? MEMAREA_SRC_DATA : MEMAREA_SRC_NONE,
                           static_cast<const uint8_t*>(pData), 0);
}

int MEMAREA_AddBuffer(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, void* pBuf) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pBuf == nullptr) {
    return 0;
  }
  int r = 0;
  if (pImg == nullptr || NumBytes == 0) {
    r = 0;
  } else if (!Lock.Ok()) {
    r = MEMAREA_ERR_GENERAL;
  } else {
    r = MEMAREA__AddRange(pImg, Addr, NumBytes, MEMAREA_SRC_TAKE, static_cast<const uint8_t*>(pBuf), 0);
    if (r == 0) {
      return 0;  // kept by the new range, or copied into a neighbour and freed
    }
  }
  std::free(pBuf);
  return r;
}

int MEMAREA_AddFill(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, uint8_t Fill) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  return MEMAREA__AddRange(pImg, Addr, NumBytes, MEMAREA_SRC_FILL, nullptr, Fill);
}

int MEMAREA_DelRange(MEMAREA* pImg, uint64_t First, uint64_t Last) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  return MEMAREA__DelRange(pImg, First, Last);
}

int MEMAREA_WriteData(MEMAREA* pImg, uint64_t Addr, uint64_t NumBytes, const void* pData) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr || NumBytes == 0) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  uint64_t End;
  if (!_Add(Addr, NumBytes - 1, &End)) {
    return MEMAREA_ERR_RANGE;
  }
  if (pData == nullptr) {
    return 0;
  }
  _Changed(pImg);
  const uint8_t* pSrc = static_cast<const uint8_t*>(pData);
  int Result = 0;
  auto fPiece = [&](MEMAREA_RANGE* pRange, uint64_t Pos, uint64_t n, uint64_t Done) {
    if (pRange == nullptr) {
      return MEMAREA__AddRange(pImg, Pos, n, MEMAREA_SRC_DATA, pSrc + Done, 0);
    }
    if (pRange->pData != nullptr) {
      std::memcpy(pRange->pData + (Pos - pRange->Addr), pSrc + Done, (size_t)n);
    } else {
      Result = MEMAREA_ERR_OVERLAP;  // an address set takes no data; the rest is still written
    }
    return 0;
  };
  int r = MEMAREA__WalkPieces(pImg, Addr, NumBytes, fPiece);
  return r != 0 ? r : Result;
}

int MEMAREA_Relocate(MEMAREA* pImg, uint64_t Offset) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (pImg == nullptr || Offset == 0) {
    return 0;
  }
  if (!Lock.Ok()) {
    return MEMAREA_ERR_GENERAL;
  }
  MEMAREA_RANGE* pLast = MEMAREA__GetLast(pImg);
  if (pLast != nullptr) {
    // The whole span moves as one piece; it must not cross the top of the
    // address space, or the moved list would be out of order.
    uint64_t Span = MEMAREA__End(pLast) - pImg->pFirst->Addr;
    uint64_t NewFirst = pImg->pFirst->Addr + Offset;
    uint64_t NewEnd;
    if (!_Add(NewFirst, Span, &NewEnd)) {
      return MEMAREA_ERR_GENERAL;
    }
  }
  _Changed(pImg);
  for (MEMAREA_RANGE* p = pImg->pFirst; p != nullptr; p = p->pNext) {
    p->Addr += Offset;
  }
  for (uint64_t i = 0; i < pImg->NumEdits; i++) {
    pImg->paEdit[i].Addr += Offset;
  }
  return 0;
}
