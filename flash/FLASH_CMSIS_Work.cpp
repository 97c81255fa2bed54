/* FLASH_CMSIS_Work: programming and erasing through a loader. Each
 * operation prepares the target (nested in the engine's own preparation),
 * queues one command per chunk or per sector range, and restores. Program
 * skips chunks that hold only the erased value unless the loader erases by
 * itself or the operation forces it; erasing is skipped for a loader that
 * erases by itself unless the operation is an explicit erase. */
#include <string.h>

#include "FLASH_CMSIS_Internal.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

const uint32_t kMaxProgramTimeoutMs = 10000;
const uint32_t kNoProgramTimeoutMs = 5000;
// A second success status of a program command, accepted from either kind of loader.
const uint32_t kProgramOKAlt = 0x40000000u;
const int32_t  kKflProgramOK = 2;   /* KOVREN_FL_Program's other success */
// A second success status of a sector erase; a chip erase does not accept it.
const uint32_t kEraseOKAlt = 0x40000001u;

// Without a handler nothing is ever cancelled. The loops ask once per sector or erase command, so
// a sector's remaining chunks are still issued after a cancel.
bool _Canceled(FLASH_CMSIS_INST* p) { return p->Head.pfIsCanceled != nullptr && p->Head.pfIsCanceled(p) != 0; }

// What the two callbacks of one program command need to report progress and judge the status.
struct PROGRAM_CB {
  FLASH_TYPE_TIMING T;
  uint32_t          Addr;
  uint32_t          NumBytes;
  uint8_t           AcceptKfl;  /* status 2 of KOVREN_FL_Program is success too */
};

void _ProgramBefore(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  const PROGRAM_CB* c = static_cast<PROGRAM_CB*>(pData);
  FLASH_TypeProgramStart(&c->T, c->Addr, c->NumBytes);
}

int _ProgramAfter(RAMCODE_CMD* pCmd, void* pData) {
  const PROGRAM_CB* c = static_cast<PROGRAM_CB*>(pData);
  // Progress is reported before the status is judged, so a failed chunk is reported as well.
  FLASH_TypeProgress(&c->T, FLASH_STAGE_PROGRAM, nullptr, c->Addr, c->NumBytes);
  int32_t s = pCmd->Result.Status;
  if (s == 0 || (uint32_t)s == kProgramOKAlt || (c->AcceptKfl != 0 && s == kKflProgramOK)) {
    return 0;
  }
  FLASH_TypeError(c->T.pHead, "Programming failed (error code = %d) for block @ address 0x%08X (%d)", (int)s, c->Addr,
                  (int)c->NumBytes);
  return -1;
}

/* Programs the chunks of one sector: 0, or -1 when a command failed. */
int _ProgramSector(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p, uint32_t Addr, uint32_t Size,
                   const uint8_t* pData, uint32_t Chunk, uint32_t TimeoutMs) {
  const uint16_t Flags = p->pAlgoInfo->Flags;
  // Skipping needs a real erased byte (a value above 0xFF means there is none to compare with) and
  // host data to look at.
  const bool MaySkip = p->ErasedValue <= 0xFF && pCtx->ForceProgram == 0 && pData != nullptr &&
                       (Flags & (FLASH_ALGO_FLAG_AUTO_ERASE | FLASH_ALGO_FLAG_NO_BLANK_CHECK)) == 0;
  for (uint32_t Off = 0; Off < Size; Off += Chunk) {
    // The last chunk may be shorter: a sector of 0x1000 bytes with chunks of 0x600 is sent as
    // 0x600, 0x600 and 0x400.
    uint32_t n = Size - Off < Chunk ? Size - Off : Chunk;
    if (MaySkip && UTIL_IsFilled(pData + Off, (int)p->ErasedValue, n) != 0) {
      continue;  /* nothing to program */
    }
    RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_PROGRAM, "programming sector", TimeoutMs);
    // Without host data the command still goes out with its offset and length, only with nothing
    // to write.
    if (pData != nullptr) {
      Req.pData = const_cast<uint8_t*>(pData + Off);
      Req.WriteLen = n;
    }
    Req.Params.BaseAddr = p->BaseAddr;
    // The loader gets an offset from the bank base: sector 0x08004000, chunk offset 0x400 and base
    // 0x08000000 give 0x4400.
    Req.Params.Offset = Addr + Off - p->BaseAddr;
    Req.Params.Length = n;
    PROGRAM_CB Cb = {FLASH_TypeTiming(pCtx), Addr + Off, n, (uint8_t)FLASH_CMSIS_Has(p, FLASH_LDR_KFL_PROGRAM)};
    Req.pfBefore = _ProgramBefore;
    Req.pBeforeData = &Cb;
    Req.BeforeDataLen = sizeof(Cb);
    Req.pfAfter = _ProgramAfter;
    Req.pAfterData = &Cb;
    Req.AfterDataLen = sizeof(Cb);
    if (RAMCODE_LdrExec(&p->Ldr, &Req) < 0) {
      return -1;
    }
  }
  return 0;
}

// Describes one erase command to its callbacks; Chip selects the text, the kind of progress call
// and the accepted statuses.
struct ERASE_CB {
  FLASH_TYPE_TIMING T;
  uint32_t          Addr;
  uint32_t          NumBytes;
  uint32_t          NumSectors;
  uint8_t           Chip;
};

void _EraseText(const ERASE_CB* c, char* sBuf, uint32_t BufSize) {
  FLASH_TypeEraseText(c->Chip, c->Addr, c->NumBytes, c->NumSectors, sBuf, BufSize);
}

void _EraseBefore(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  const ERASE_CB* c = static_cast<ERASE_CB*>(pData);
  char ac[128];
  _EraseText(c, ac, sizeof(ac));
  // A sector erase moves from the preparation stage to the erase stage, while a chip erase only
  // reports within the erase stage.
  if (c->Chip) {
    FLASH_TypeProgress(&c->T, FLASH_STAGE_ERASE, ac, c->Addr, 0);
  } else {
    FLASH_TypeStartStage(&c->T, FLASH_STAGE_ERASE_PREP, FLASH_STAGE_ERASE, ac, c->Addr);
  }
}

int _EraseAfter(RAMCODE_CMD* pCmd, void* pData) {
  const ERASE_CB* c = static_cast<ERASE_CB*>(pData);
  FLASH_TypeProgress(&c->T, FLASH_STAGE_ERASE, nullptr, c->Addr, c->NumBytes);
  int32_t s = pCmd->Result.Status;
  return (s == 0 || (c->Chip == 0 && (uint32_t)s == kEraseOKAlt)) ? 0 : -1;
}

// Holds what sector and chip erase share; the sector path adds offset, sector count and first
// sector index afterwards.
RAMCODE_CMD _EraseRequest(const FLASH_OP_CONTEXT* pCtx, const FLASH_CMSIS_INST* p, const char* sMessage,
                          uint32_t TimeoutMs, ERASE_CB* pCb) {
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_ERASE, sMessage, TimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  Req.pfBefore = _EraseBefore;
  Req.pBeforeData = pCb;
  Req.BeforeDataLen = sizeof(*pCb);
  Req.pfAfter = _EraseAfter;
  Req.pAfterData = pCb;
  Req.AfterDataLen = sizeof(*pCb);
  return Req;
}

}  // namespace

// At normal speed, or without data, the whole buffer is one chunk. With a slow clock, buffer
// 0x8000 and 0x100-byte pages give 0x8000 / 32 = 0x400; buffer 0x1800 gives 0xC0, which rounds
// down to 0 and is raised to one page.
uint32_t FLASH_CMSIS_ChunkSize(uint32_t BufferSize, uint32_t PageShift, uint32_t CPUClock, int HasData) {
  // The shift is capped at 30 because shifting a 32-bit value by 32 or more is undefined.
  const uint32_t Page = 1u << (PageShift > 30 ? 30 : PageShift);
  uint32_t Chunk = BufferSize;
  if (FLASH_IsSlowClock(CPUClock) && HasData != 0) {
    Chunk = (BufferSize / 32) & ~(Page - 1);
  }
  // At least one page is returned, so the chunk is never 0 and the loop in _ProgramSector always
  // advances.
  return Chunk < Page ? Page : Chunk;
}

// Sets pDefault to 0 for a calculated time, 1 when it was capped and 2 when no page timeout is
// configured. With 100 ms per page, chunk 0x1000 and shift 8, 16 pages give 1600 + 1000 = 2600 ms;
// 1000 ms per page would give 17000 and is capped at 10000.
uint32_t FLASH_CMSIS_ProgramTimeout(uint32_t PageTimeoutMs, uint32_t Chunk, uint32_t PageShift, int* pDefault) {
  *pDefault = 0;
  if (PageTimeoutMs == 0) {
    *pDefault = 2;
    return kNoProgramTimeoutMs;
  }
  // A shift above 31 would be undefined, so it yields 0 pages, which the next line counts as one.
  uint64_t Pages = PageShift > 31 ? 0 : Chunk >> PageShift;
  uint64_t t = (uint64_t)PageTimeoutMs * (Pages < 1 ? 1 : Pages) + 1000;
  if (t > kMaxProgramTimeoutMs) {
    *pDefault = 1;
    return kMaxProgramTimeoutMs;
  }
  return (uint32_t)t;
}

uint32_t FLASH_CMSIS_EraseTimeout(uint32_t SectorTimeoutMs, uint32_t NumSectors, uint32_t CPUClock, int Chip) {
  if (SectorTimeoutMs != 0) {
    // 500 ms for 8 sectors gives 5000 ms. The product is formed in 64 bits and capped at
    // 0x7FFFFFFF, so many sectors cannot wrap it to a short time.
    uint64_t t = (uint64_t)SectorTimeoutMs * NumSectors + 1000;
    return t > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)t;
  }
  // Chip matters only without a configured sector timeout; otherwise a chip erase is also timed by
  // its number of sectors.
  if (Chip != 0) {
    return FLASH_IsSlowClock(CPUClock) ? 60000 : 20000;
  }
  return FLASH_IsSlowClock(CPUClock) ? 30000 : 10000;
}

int FLASH_CMSIS_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                        int* pStatus) {
  if (pStatus != nullptr) {
    *pStatus = 0;
  }
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  if (p == nullptr) {
    return -1;
  }
  if (NumSectors == 0 || FirstSector >= FLASH_GetNumSectors(p->paRegions)) {
    FLASH_CMSIS_Restore(pCtx);
    return 0;
  }
  if (FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  uint32_t Addr = 0, Size = 0;
  // Only the first sector is looked up, and its size is used for all that follow, so the caller
  // must pass sectors of equal size.
  FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, FirstSector, &Addr, &Size);
  const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
  // Must follow the prepare, which sets BufferSize and may change CPUClock.
  const uint32_t Chunk = FLASH_CMSIS_ChunkSize(p->BufferSize, p->PageShift, p->CPUClock, pData != nullptr);
  int r = 0;
  // A cancel ends the loop with r still 0, so it is not reported as a failure.
  for (uint32_t i = 0; i < NumSectors && r == 0 && !_Canceled(p); ++i) {
    int Default = 0;
    uint32_t TimeoutMs = FLASH_CMSIS_ProgramTimeout(p->ProgramTimeout, Chunk, p->PageShift, &Default);
    if (Default == 1) {
      FLASH_TypeLog(&p->Head, "Program page timeout too high. Use default timeout: %d [s]", (int)TimeoutMs);
    } else if (Default == 2) {
      FLASH_TypeLog(&p->Head, "No program page timeout is set. Use default timeout: %d [s]", (int)TimeoutMs);
    }
    // The data must be contiguous from the first sector: with 0x800-byte sectors, sector 2 of the
    // run starts at byte 0x1000.
    r = _ProgramSector(pCtx, p, Addr + i * Size, Size, pBytes != nullptr ? pBytes + (size_t)i * Size : nullptr, Chunk,
                       TimeoutMs);
  }
  // Also runs after a failed sector, to balance the prepare above.
  int Restored = FLASH_CMSIS_Restore(pCtx);
  return (r < 0 || Restored < 0) ? -1 : 0;
}

// Expects a prepared target; both callers in this file prepare before and restore after.
int FLASH_CMSIS_EraseRange(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p, uint32_t FirstSector,
                           uint32_t NumSectors) {
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_AUTO_ERASE) != 0 && pCtx->EraseOnly == 0) {
    FLASH_TypeLog(&p->Head, "Skipped. KFL flag \"FLAG_SUPPORT_AUTO_ERASE\" is set.");
    return 0;
  }
  const bool All = FLASH_CMSIS_Has(p, FLASH_LDR_KFL_ERASE) != 0;
  int r = 0;
  uint32_t s = FirstSector, End = FirstSector + NumSectors;
  while (s < End && r == 0 && !_Canceled(p)) {
    // For first sector 4 and three sectors, a loader with the KFL erase entry gets one command
    // with n = 3, others get three commands for sectors 4, 5 and 6.
    uint32_t n = All ? End - s : 1;
    uint32_t Addr = 0, Size = 0, Total = 0;
    FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, s, &Addr, &Size);
    // Sector sizes may differ within the range, so the byte total for progress is summed sector by
    // sector.
    for (uint32_t i = 0; i < n; ++i) {
      FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, s + i, nullptr, &Size);
      Total += Size;
    }
    ERASE_CB Cb = {FLASH_TypeTiming(pCtx), Addr, Total, n, 0};
    RAMCODE_CMD Req =
        _EraseRequest(pCtx, p, "erasing sectors", FLASH_CMSIS_EraseTimeout(p->EraseTimeout, n, p->CPUClock, 0), &Cb);
    Req.Params.Offset = Addr - p->BaseAddr;
    // Length counts sectors here, not bytes as in a program command.
    Req.Params.Length = n;
    Req.Params.aExtra[0] = s;
    r = RAMCODE_LdrExec(&p->Ldr, &Req) < 0 ? -1 : 0;
    s += n;
  }
  // The loop only issues commands, so their outcome is known after this wait. It also covers
  // commands issued before a cancel, and is left out when issuing already failed.
  if (r < 0 || RAMCODE_LdrWaitAll(&p->Ldr) < 0) {
    FLASH_TypeError(&p->Head, "Failed to erase sectors.\n");
    return -1;
  }
  return 0;
}

int FLASH_CMSIS_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors) {
  if (NumSectors == 0) {
    return 0;
  }
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  // A failed prepare is not followed by a restore, since it did not raise the nesting count.
  if (p == nullptr || FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  int r = FLASH_CMSIS_EraseRange(pCtx, p, FirstSector, NumSectors);
  int Restored = FLASH_CMSIS_Restore(pCtx);
  return (r < 0 || Restored < 0) ? -1 : 0;
}

int FLASH_CMSIS_EraseChip(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  if (p == nullptr || FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  const uint32_t NumSectors = FLASH_GetNumSectors(p->paRegions);
  int r = 0;
  // Algorithms without the chip erase flag have all their sectors erased through
  // FLASH_CMSIS_EraseRange instead, where the rule for self-erasing loaders applies.
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_CHIP_ERASE) != 0) {
    ERASE_CB Cb = {FLASH_TypeTiming(pCtx), p->BaseAddr, FLASH_GetRegionsSize(p->paRegions, 1, 0), NumSectors, 1};
    RAMCODE_CMD Req = _EraseRequest(pCtx, p, "erasing chip",
                                    FLASH_CMSIS_EraseTimeout(p->EraseTimeout, NumSectors, p->CPUClock, 1), &Cb);
    if (FLASH_CMSIS_RunCmd(p, &Req, nullptr, nullptr) < 0) {
      FLASH_TypeError(&p->Head, "Failed to erase chip.\nFailed to execute RAMCode for chip erase!");
      r = -1;
    }
  } else {
    r = FLASH_CMSIS_EraseRange(pCtx, p, 0, NumSectors);
  }
  int Restored = FLASH_CMSIS_Restore(pCtx);
  return (r < 0 || Restored < 0) ? -1 : 0;
}
