/*
 * MEMAREA block search: finding the next data at or after an address and
 * cutting the image into blocks with gap merging, alignment and a length
 * cap, as the writers and the flash engine consume it.
 *
 * The search starts from the range cache, so an upward scan costs one step
 * per range. All address arithmetic is 64-bit; a block never reaches past
 * the top of the address space.
 */
#include "MEMAREA_Internal.h"

namespace {

typedef unsigned __int128 U128;

const U128 _AddrSpace = (U128)1 << 64;  // one past the last address

uint64_t _Mask(unsigned Bits) {
  if (Bits > 63) {
    Bits = 63;
  }
  return ((uint64_t)1 << Bits) - 1;
}

}  // namespace

uint64_t MEMAREA__FindData(MEMAREA* pImg, uint64_t Start, uint64_t End, uint64_t* pPos) {
  if (End < Start) {
    return 0;
  }
  const MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Start);
  if (pRange == nullptr) {
    return 0;
  }
  uint64_t C = pRange->Addr;
  uint64_t F = MEMAREA__End(pRange);
  if (C <= Start) {
    *pPos = Start;
    return (F < End ? F : End) - Start + 1;
  }
  *pPos = C;
  if (C > End) {
    return 0;
  }
  return (F < End ? F : End) - C + 1;
}

int32_t MEMAREA_FindData(MEMAREA* pImg, uint64_t Start, uint64_t End, uint64_t* pPos) {
  if (pImg == nullptr || pPos == nullptr) {
    return 0;
  }
  uint64_t Pos = 0;
  uint64_t n = MEMAREA__FindData(pImg, Start, End, &Pos);
  if (n == 0) {
    return 0;
  }
  *pPos = Pos;
  return n > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)n;
}

uint64_t MEMAREA_GetNextBlockNoLock(MEMAREA* pImg, uint64_t StartAddr, uint64_t EndAddr, uint64_t MaxGap,
                                    uint8_t Fill, uint8_t* pData, uint8_t* pValid, uint64_t* pBlockAddr,
                                    uint64_t MaxLen, unsigned AlignStartBits, unsigned AlignLenBits) {
  if (pImg == nullptr || MaxLen == 0) {
    return 0;
  }
  uint64_t Start = 0;
  uint64_t Len = MEMAREA__FindData(pImg, StartAddr, EndAddr, &Start);
  if (Len == 0) {
    return 0;
  }
  //
  // Take following data in while the gap before it is at most MaxGap.
  //
  if (MaxGap > 0) {
    while (Len < MaxLen) {
      uint64_t BlockEnd = Start + (Len - 1);
      if (BlockEnd == UINT64_MAX || BlockEnd >= EndAddr) {
        break;
      }
      uint64_t Pos = 0;
      uint64_t n = MEMAREA__FindData(pImg, BlockEnd + 1, EndAddr, &Pos);
      if (n == 0 || Pos - (BlockEnd + 1) > MaxGap) {
        break;
      }
      Len = (Pos - Start) + n;
    }
  }
  //
  // Alignment: start down to 2^a, end up to 2^b (64-bit masks).
  //
  U128 BlockStart = Start;
  U128 BlockLen = Len;
  if (AlignStartBits > 0) {
    uint64_t Aligned = Start & ~_Mask(AlignStartBits);
    BlockLen += Start - Aligned;
    BlockStart = Aligned;
  }
  uint64_t LenMask = AlignLenBits > 0 ? _Mask(AlignLenBits) : 0;
  if (LenMask != 0) {
    U128 BlockEnd = BlockStart + BlockLen;  // one past
    BlockEnd = (BlockEnd + LenMask) & ~(U128)LenMask;
    if (BlockEnd > _AddrSpace) {
      BlockEnd = _AddrSpace;
    }
    BlockLen = BlockEnd - BlockStart;
  }
  if (BlockLen > MaxLen) {
    // Capped blocks keep an aligned end, unless the cap is smaller than
    // the alignment itself.
    uint64_t Cut = (uint64_t)((BlockStart + MaxLen) & LenMask);
    BlockLen = Cut < MaxLen ? MaxLen - Cut : MaxLen;
  }
  if (BlockStart + BlockLen > _AddrSpace) {
    BlockLen = _AddrSpace - BlockStart;
  }
  uint64_t Result = (uint64_t)BlockLen;
  if (Result == 0) {
    return 0;
  }
  MEMAREA__ReadBlock(pImg, (uint64_t)BlockStart, Result, pData, pValid, Fill);
  if (pBlockAddr != nullptr) {
    *pBlockAddr = (uint64_t)BlockStart;
  }
  return Result;
}

uint64_t MEMAREA_GetNextBlock(MEMAREA* pImg, uint64_t StartAddr, uint64_t EndAddr, uint64_t MaxGap, uint8_t Fill,
                              uint8_t* pData, uint8_t* pValid, uint64_t* pBlockAddr, uint64_t MaxLen,
                              unsigned AlignStartBits, unsigned AlignLenBits) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    return 0;
  }
  return MEMAREA_GetNextBlockNoLock(pImg, StartAddr, EndAddr, MaxGap, Fill, pData, pValid, pBlockAddr, MaxLen,
                                    AlignStartBits, AlignLenBits);
}
