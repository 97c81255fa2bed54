/* FLASH_INTERN_Erase: erasing through the library's RAM code (one command
 * per sector, or one for a whole range when the algorithm erases several
 * sectors at once), through its host-side sector erase (ALGO_API slot 4)
 * when it has no sector erase of its own, or by its chip erase. Statuses
 * that fail are reported with the failing sector, or the bank for the chip. */
#include "FLASH_INTERN_Internal.h"
#include "PRINTF.h"

namespace {

// This is the floor of FLASH_INTERN_EraseTimeout: at 2500 ms a sector, up to four sectors end at
// this value, and at 7500 ms a single one does.
const uint32_t kMinEraseTimeoutMs = 10000;
// A second status that _Check takes as success beside 0.
const uint32_t kEraseOKAlt = 0x40000001u;

// What the before and after callbacks need to describe one erase. Chip selects the chip wording
// over the sector wording, both in the stage text and in the failure message.
struct ERASE_CB {
  FLASH_TYPE_TIMING T;
  const ALGO_INFO*  pAlgoInfo;
  uint32_t          Addr;
  uint32_t          NumBytes;
  uint32_t          NumSectors;
  uint32_t          FirstSector;
  uint8_t           Chip;
};

void _Text(const ERASE_CB* c, char* sBuf, uint32_t BufSize) {
  FLASH_TypeEraseText(c->Chip, c->Addr, c->NumBytes, c->NumSectors, sBuf, BufSize);
}

void _Before(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  const ERASE_CB* c = static_cast<ERASE_CB*>(pData);
  char ac[128];
  _Text(c, ac, sizeof(ac));
  FLASH_TypeStartStage(&c->T, FLASH_STAGE_ERASE_PREP, FLASH_STAGE_ERASE, ac, c->Addr);
}

/* A failed status with the erase messages: 0 or -1. */
int _Check(const ERASE_CB* c, int32_t s) {
  // The status is signed, so it is cast before it is compared with the unsigned constant.
  if (s == 0 || (uint32_t)s == kEraseOKAlt) {
    return 0;
  }
  char ac[384];
  FLASH_INTERN_StatusText(c->pAlgoInfo, c->Chip ? FLASH_INTERN_OP_CHIP_ERASE : FLASH_INTERN_OP_SECTOR_ERASE, s,
                          c->Addr, c->FirstSector, ac, sizeof(ac));
  FLASH_TypeError(c->T.pHead, "%s", ac);
  return -1;
}

// Progress is reported before the status is judged, so a failed erase gets its progress call as
// well. The return value of _Check becomes the callback's own.
int _After(RAMCODE_CMD* pCmd, void* pData) {
  const ERASE_CB* c = static_cast<ERASE_CB*>(pData);
  FLASH_TypeProgress(&c->T, FLASH_STAGE_ERASE, nullptr, c->Addr, c->NumBytes);
  return _Check(c, pCmd->Result.Status);
}

// Fills in what sector and chip erase share. Offset and Length stay with the caller: a sector
// erase sets the offset from the bank's base and a sector count, a chip erase sets both to 0.
RAMCODE_CMD _Request(const FLASH_OP_CONTEXT* pCtx, const FLASH_INTERN_INST* p, const char* sMessage,
                     uint32_t TimeoutMs, uint32_t Sector, ERASE_CB* pCb) {
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_ERASE, sMessage, TimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  FLASH_INTERN_Params(p, p->pAlgoInfo->EraseParam, Sector, Req.Params.aExtra);
  Req.pfBefore = _Before;
  Req.pBeforeData = pCb;
  Req.BeforeDataLen = sizeof(*pCb);
  Req.pfAfter = _After;
  Req.pAfterData = pCb;
  Req.AfterDataLen = sizeof(*pCb);
  return Req;
}

/* One sector through ALGO_API slot 4 on the host. */
int _HostErase(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p, uint32_t Sector) {
  uint32_t Addr = 0, Size = 0;
  FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, Sector, &Addr, &Size);
  // No RAMCODE_CMD exists on this path, so the steps that _Before and _After take around a command
  // are made by hand, with the same ERASE_CB and the same _Check.
  ERASE_CB Cb = {FLASH_TypeTiming(pCtx), p->pAlgoInfo, Addr, Size, 1, Sector, 0};
  char ac[128];
  _Text(&Cb, ac, sizeof(ac));
  FLASH_TypeStartStage(&Cb.T, FLASH_STAGE_ERASE_PREP, FLASH_STAGE_ERASE, ac, Addr);
  ALGO_LIB_ERASE_FUNC* pf = FLASH_ApiLibErase(p->pAlgoInfo->pAPI);
  int32_t s = pf(p->BaseAddr, Addr, Sector, FLASH_IsSlowClock(p->CPUClock) ? 60000 : 20000);
  FLASH_TypeProgress(&Cb.T, FLASH_STAGE_ERASE, nullptr, Addr, Size);
  return _Check(&Cb, s);
}

/* Erases NumSectors from FirstSector. */
int _EraseRange(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p, uint32_t FirstSector, uint32_t NumSectors) {
  const uint16_t Flags = p->pAlgoInfo->Flags;
  // An algorithm that erases while it programs needs no separate erase, so the range counts as
  // done unless the operation is an erase alone.
  if ((Flags & FLASH_ALGO_FLAG_AUTO_ERASE) != 0 && pCtx->EraseOnly == 0) {
    return 0;
  }
  const bool RAMCode = (Flags & FLASH_ALGO_FLAG_SECTOR_ERASE) != 0;
  // With neither a sector erase in the RAM code nor one on the host there is no way to erase the
  // range.
  if (!RAMCode && FLASH_ApiLibErase(p->pAlgoInfo->pAPI) == nullptr) {
    return -1;
  }
  int r = 0;
  uint32_t s = FirstSector, End = FirstSector + NumSectors;
  while (s < End && r == 0) {
    uint32_t n = 1;
    if (RAMCode) {
      // With multi-erase one command takes the rest of the range: first sector 4 and three sectors
      // give End 7 and n 3, and the loop runs once. Without it n is 1 and each sector gets its own
      // command.
      n = (Flags & FLASH_ALGO_FLAG_MULTI_ERASE) != 0 ? End - s : 1;
      uint32_t Addr = 0, Size = 0, Total = 0;
      FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, s, &Addr, &Size);
      // Sector sizes may differ across regions, so the byte total is summed sector by sector. It
      // serves the progress and the text; the command's own Length is the sector count n.
      for (uint32_t i = 0; i < n; ++i) {
        FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, s + i, nullptr, &Size);
        Total += Size;
      }
      // The address is mapped before the offset is derived, so the progress, the messages and the
      // command agree on it.
      Addr = FLASH_INTERN_HookAddr(p, Addr);
      ERASE_CB Cb = {FLASH_TypeTiming(pCtx), p->pAlgoInfo, Addr, Total, n, s, 0};
      RAMCODE_CMD Req = _Request(pCtx, p, "erasing sectors", FLASH_INTERN_EraseTimeout(n, p->CPUClock), s, &Cb);
      Req.Params.Offset = Addr - p->BaseAddr;
      Req.Params.Length = n;
      r = RAMCODE_Exec(&p->RC, &Req) < 0 ? -1 : 0;
    } else {
      r = _HostErase(pCtx, p, s);
    }
    s += n;
    // The cancel is looked at after a command has been issued, and the waits below still let
    // issued commands finish.
    if (FLASH_INTERN_Canceled(p)) {
      break;
    }
  }
  if (r < 0) {
    // Outstanding commands are waited for even though the range has failed already; their result
    // can't change the -1.
    RAMCODE_WaitAll(&p->RC);
    return -1;
  }
  // In double-buffer mode a failed status may surface here, after the loop has ended with r still
  // 0.
  if (RAMCODE_WaitAll(&p->RC) < 0) {
    FLASH_TypeError(&p->Head, "Failed to erase sectors.\n");
    return -1;
  }
  return 0;
}

/* ALGO_API slot 7 for each sector: 0, or -1 when one refuses. */
int _EraseCheck(FLASH_INTERN_INST* p, uint32_t FirstSector, uint32_t NumSectors) {
  // Without the slot, pf is null, the loop body doesn't run and the check passes.
  ALGO_LIB_ERASE_CHECK_FUNC* pf = FLASH_ApiLibEraseCheck(p->pAlgoInfo->pAPI);
  for (uint32_t s = FirstSector; pf != nullptr && s < FirstSector + NumSectors; ++s) {
    if (FLASH_INTERN_Canceled(p)) {
      break;
    }
    uint32_t Addr = 0;
    FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, s, &Addr, nullptr);
    if (pf(p->BaseAddr, Addr, s) != 0) {
      return -1;
    }
  }
  return 0;
}

}  // namespace

// The product is formed in 64 bits: 1,000,000 sectors at 7500 ms are 7,500,000,000, which 32 bits
// can't hold. It is then capped at 0x7FFFFFFF, the largest positive signed 32-bit value.
uint32_t FLASH_INTERN_EraseTimeout(uint32_t NumSectors, uint32_t CPUClock) {
  uint64_t t = (uint64_t)NumSectors * (FLASH_IsSlowClock(CPUClock) ? 7500 : 2500);
  if (t > 0x7FFFFFFFu) {
    t = 0x7FFFFFFFu;
  }
  return t < kMinEraseTimeoutMs ? kMinEraseTimeoutMs : (uint32_t)t;
}

int FLASH_INTERN_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  const uint32_t Total = FLASH_GetNumSectors(p->paRegions);
  // An empty request, or one that starts behind the last sector, is no error: a target that is
  // still prepared is restored and 0 is returned.
  if (NumSectors == 0 || FirstSector >= Total) {
    FLASH_INTERN_RestoreTarget(pCtx);
    return 0;
  }
  // Cuts the count at the end of the bank: with 16 sectors, a first sector of 14 and a count of 5
  // leave 2. Comparing with the difference avoids a sum of first sector and count that could
  // overflow.
  NumSectors = NumSectors > Total - FirstSector ? Total - FirstSector : NumSectors;
  if (FLASH_INTERN_PrepareTarget(pCtx, 0, nullptr, 1) < 0 || _EraseCheck(p, FirstSector, NumSectors) < 0) {
    return -1;
  }
  return _EraseRange(pCtx, p, FirstSector, NumSectors);
}

int FLASH_INTERN_EraseChip(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr || FLASH_INTERN_PrepareTarget(pCtx, 0, nullptr, 1) < 0) {
    return -1;
  }
  const uint32_t NumSectors = FLASH_GetNumSectors(p->paRegions);
  if (_EraseCheck(p, 0, NumSectors) < 0) {
    return -1;
  }
  // Without a chip erase the whole bank goes through the sector path, including its rule for
  // algorithms that erase by themselves.
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_CHIP_ERASE) == 0) {
    return _EraseRange(pCtx, p, 0, NumSectors);
  }
  ERASE_CB Cb = {FLASH_TypeTiming(pCtx), p->pAlgoInfo, p->BaseAddr, FLASH_GetRegionsSize(p->paRegions, 1, 0),
                 NumSectors, 0, 1};
  RAMCODE_CMD Req =
      _Request(pCtx, p, "erasing chip", FLASH_IsSlowClock(p->CPUClock) ? 60000 : 20000, 0, &Cb);
  Req.Params.Offset = 0;
  Req.Params.Length = 0;
  int r = RAMCODE_Exec(&p->RC, &Req);
  // RAMCODE_WaitAll stands first so that it runs even when RAMCODE_Exec has failed; in the other
  // order the short-circuit would skip the wait.
  if (RAMCODE_WaitAll(&p->RC) < 0 || r < 0) {
    FLASH_TypeError(&p->Head, "Failed to erase chip.\nFailed to execute RAMCode for chip erase!");
    return -1;
  }
  return 0;
}
