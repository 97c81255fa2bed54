/* FLASH_INTERN_Program: programming through the library's RAM code. A
 * range is cut into equal pieces that fit the data buffer (rounded down to
 * the programming unit), so the last piece is never a small remainder; a
 * piece that holds only the erased value is not programmed unless the
 * algorithm erases by itself, cannot be blank-checked or the operation
 * forces it. In double-buffer mode commands complete later (the next wait,
 * buffer read or restoration), where a failed status is reported. */
#include <string.h>

#include "FLASH_INTERN_Internal.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

const uint32_t kMaxPieceLimit = 0x100000;
// From this buffer size on, FLASH_INTERN_PieceLimit holds pieces to kMaxPieceLimit; smaller
// buffers are their own limit.
const uint32_t kHugeBuffer = 0x1000000;
const uint32_t kTimeoutMs = 10000, kSlowTimeoutMs = 30000;
// A second status that _After takes as success beside 0.
const uint32_t kProgramOKAlt = 0x40000000u;

struct PROGRAM_CB {
  FLASH_TYPE_TIMING T;
  const ALGO_INFO*  pAlgoInfo;
  uint32_t          Addr;
  uint32_t          NumBytes;
};

void _Before(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  const PROGRAM_CB* c = static_cast<PROGRAM_CB*>(pData);
  FLASH_TypeProgramStart(&c->T, c->Addr, c->NumBytes);
}

// Reports progress first and judges the status second. The address in the failure message comes
// from result word 2, not from the start of the piece.
int _After(RAMCODE_CMD* pCmd, void* pData) {
  const PROGRAM_CB* c = static_cast<PROGRAM_CB*>(pData);
  FLASH_TypeProgress(&c->T, FLASH_STAGE_PROGRAM, nullptr, c->Addr, c->NumBytes);
  int32_t s = pCmd->Result.Status;
  if (s == 0 || (uint32_t)s == kProgramOKAlt) {
    return 0;
  }
  char ac[384];
  FLASH_INTERN_StatusText(c->pAlgoInfo, FLASH_INTERN_OP_PROGRAM, s, pCmd->Result.Word2, 0, ac, sizeof(ac));
  FLASH_TypeError(c->T.pHead, "%s", ac);
  return -1;
}

// Rounds down to the unit but returns at least one unit: with a shift of 8, 1000 becomes 768 and
// 100 becomes 256. The result can therefore exceed v, and callers must cut it where that matters.
uint32_t _Floor(uint32_t v, uint32_t AlignShift) {
  const uint32_t Align = 1u << AlignShift;
  v &= ~(Align - 1);
  return v < Align ? Align : v;
}

/* The data hook (ALGO_API slot 1): its result, 0 without it. */
int _DataHook(const FLASH_INTERN_INST* p, uint32_t Addr, uint32_t NumBytes, const void* pData) {
  ALGO_LIB_DATA_HOOK_FUNC* pf = FLASH_ApiLibDataHook(p->pAlgoInfo->pAPI);
  if (pf == nullptr || pData == nullptr) {
    return 0;
  }
  void* pBuf = const_cast<void*>(pData);
  // The same buffer goes in for both pointer arguments, so what the hook writes lands in the
  // caller's data and is then programmed.
  return pf(Addr, NumBytes, pBuf, pBuf);
}

/* 1 when the piece need not be programmed. */
bool _Skip(const FLASH_OP_CONTEXT* pCtx, const FLASH_INTERN_INST* p, const uint8_t* pData, uint32_t Addr, uint32_t n) {
  const uint16_t Flags = p->pAlgoInfo->Flags;
  // Without host data there is nothing to compare, so such a piece is left to the RAM code.
  if (pData == nullptr || (Flags & (FLASH_ALGO_FLAG_AUTO_ERASE | FLASH_ALGO_FLAG_NO_BLANK_CHECK)) != 0 ||
      pCtx->ForceProgram != 0) {
    return false;
  }
  ALGO_LIB_ERASED_VALUE_FUNC* pf = FLASH_ApiLibErasedValue(p->pAlgoInfo->pAPI);
  // The function takes the last address inclusively. A negative answer means the erased value is
  // unknown, and the piece is programmed.
  int v = pf != nullptr ? pf(Addr, Addr + n - 1) : FLASH_ERASED_VALUE_DEFAULT;
  return v >= 0 && UTIL_IsFilled(pData, v & 0xFF, n) != 0;
}

}  // namespace

uint32_t FLASH_INTERN_PieceLimit(uint32_t BufferSize, uint32_t AlignShift, uint32_t CPUClock, int HasData) {
  uint32_t L = BufferSize >= kHugeBuffer ? kMaxPieceLimit : BufferSize;
  // On a slow clock, pieces with host data shrink to a 32nd of the buffer, but not below one unit:
  // 32768 gives 1024, while 4096 gives 128, raised to 256 with a shift of 8.
  if (FLASH_IsSlowClock(CPUClock) && HasData != 0) {
    L = _Floor(L / 32, AlignShift);
  }
  return L;
}

// Divides by the number of pieces still needed, and the caller asks again after each one. For
// 10000 bytes, a limit of 4096 and a shift of 8, that is 3 pieces: 3333 is rounded to 3328, then
// 3328 again, and the last takes 3344.
uint32_t FLASH_INTERN_PieceSize(uint32_t Remaining, uint32_t Limit, uint32_t AlignShift) {
  // A limit of 0 would divide by zero below, so everything goes out as one piece.
  if (Remaining <= Limit || Limit == 0) {
    return Remaining;
  }
  // Rounds the quotient up; the 64-bit sum can't wrap for a Remaining close to the 32-bit maximum.
  const uint32_t k = (uint32_t)(((uint64_t)Remaining + Limit - 1) / Limit);
  return _Floor(Remaining / k, AlignShift);
}

int FLASH_INTERN_ProgramRange(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p, const uint8_t* pData,
                              uint32_t Addr, uint32_t NumBytes, uint32_t Sector) {
  const uint32_t Shift = p->AlignShift > 30 ? 30 : p->AlignShift;
  const uint32_t Limit = FLASH_INTERN_PieceLimit(p->BufferSize, Shift, p->CPUClock, pData != nullptr);
  const uint32_t TimeoutMs = FLASH_IsSlowClock(p->CPUClock) ? kSlowTimeoutMs : kTimeoutMs;
  uint32_t aExtra[3];
  FLASH_INTERN_Params(p, p->pAlgoInfo->ProgramParam, Sector, aExtra);
  uint32_t Done = 0;
  while (Done < NumBytes) {
    uint32_t n = FLASH_INTERN_PieceSize(NumBytes - Done, Limit, Shift);
    // _Floor may have raised the size to a whole unit beyond the end, so it is cut to the bytes
    // that are left.
    n = n > NumBytes - Done ? NumBytes - Done : n;
    const uint8_t* pPiece = pData != nullptr ? pData + Done : nullptr;
    if (!_Skip(pCtx, p, pPiece, Addr + Done, n)) {
      RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_PROGRAM, "programming sector", TimeoutMs);
      // Without host data the request carries no write buffer, just the address and length.
      if (pPiece != nullptr) {
        Req.pData = const_cast<uint8_t*>(pPiece);
        Req.WriteLen = n;
      }
      Req.Params.BaseAddr = p->BaseAddr;
      Req.Params.Offset = Addr + Done - p->BaseAddr;
      Req.Params.Length = n;
      memcpy(Req.Params.aExtra, aExtra, sizeof(aExtra));
      PROGRAM_CB Cb = {FLASH_TypeTiming(pCtx), p->pAlgoInfo, Addr + Done, n};
      Req.pfBefore = _Before;
      Req.pBeforeData = &Cb;
      Req.BeforeDataLen = sizeof(Cb);
      Req.pfAfter = _After;
      Req.pAfterData = &Cb;
      Req.AfterDataLen = sizeof(Cb);
      if (RAMCODE_Exec(&p->RC, &Req) < 0) {
        return -1;
      }
    }
    // A skipped piece advances the position too.
    Done += n;
    if (FLASH_INTERN_Canceled(p)) {
      // A cancel isn't a failure: pieces already issued stand and the result is 0.
      return 0;
    }
  }
  return 0;
}

int FLASH_INTERN_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                         int* pStatus) {
  if (pStatus != nullptr) {
    *pStatus = 0;
  }
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (NumSectors == 0 || FirstSector >= FLASH_GetNumSectors(p->paRegions)) {
    FLASH_INTERN_RestoreTarget(pCtx);
    return 0;
  }
  if (FLASH_INTERN_PrepareTarget(pCtx, 0, nullptr, 1) < 0) {
    return -1;
  }
  uint32_t Addr = 0, Size = 0;
  // The size of the first sector is used for all of them, in the hook's length and in each chunk's
  // address. A call must therefore stay within sectors of equal size.
  FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, FirstSector, &Addr, &Size);
  // The hook sees the whole range once, before anything is programmed. A negative result stops the
  // operation; the caller gets the value through pStatus.
  int Hook = _DataHook(p, Addr, NumSectors * Size, pData);
  if (pStatus != nullptr) {
    *pStatus = Hook;
  }
  if (Hook < 0) {
    return -1;
  }
  const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
  uint32_t PerChunk = 1;
  // As many whole sectors as fit the buffer go into one chunk: a buffer of 16384 and sectors of
  // 4096 give 4. If the buffer is smaller than a sector, the chunk stays at one sector and is cut
  // into pieces further down.
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_MULTI_PROGRAM) != 0 && Size != 0 && p->BufferSize >= Size) {
    PerChunk = p->BufferSize / Size;
  }
  for (uint32_t s = 0; s < NumSectors; s += PerChunk) {
    uint32_t n = NumSectors - s < PerChunk ? NumSectors - s : PerChunk;
    // The address is mapped for each chunk, not once for the range.
    uint32_t ChunkAddr = FLASH_INTERN_HookAddr(p, Addr + s * Size);
    if (FLASH_INTERN_ProgramRange(pCtx, p, pBytes != nullptr ? pBytes + (size_t)s * Size : nullptr, ChunkAddr,
                                  n * Size, FirstSector + s) < 0) {
      return -1;
    }
    if (FLASH_INTERN_Canceled(p)) {
      return 0;
    }
  }
  return 0;
}

// Programs bytes at an address rather than whole sectors. It doesn't prepare the target itself, so
// BufferSize must come from an earlier FLASH_INTERN_PrepareTarget.
int FLASH_INTERN_ProgramBlock(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr || pBlock == nullptr) {
    return -1;
  }
  int Hook = _DataHook(p, pBlock->Addr, pBlock->NumBytes, pBlock->pData);
  if (pBlock->pStatus != nullptr) {
    *pBlock->pStatus = Hook;
  }
  if (Hook < 0) {
    return -1;
  }
  int Index = 0;
  uint32_t SectorAddr = 0;
  // The sector is looked up with the address as given; the mapped address serves just the
  // programming. Index goes into the command parameters.
  FLASH_FindSector(p->paRegions, p->BaseAddr, 1, &Index, &SectorAddr, pBlock->Addr);
  uint32_t Addr = FLASH_INTERN_HookAddr(p, pBlock->Addr);
  return FLASH_INTERN_ProgramRange(pCtx, p, static_cast<const uint8_t*>(pBlock->pData), Addr, pBlock->NumBytes,
                                   (uint32_t)Index);
}
