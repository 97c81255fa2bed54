/*
 * Erasing and programming the sector runs of one bank, with block sizes
 * that follow the engine's CPU clock (a block never holds less than one
 * sector), and the CPU speed the algorithm reports. Every loop asks
 * TARGET_CheckContinue after each block.
 */
#include <cstdlib>
#include <cstring>

#include "APP.h"
#include "FLASH_ENGINE.h"
#include "FLASH_TYPE_Internal.h"
#include "GUI_SERVICES.h"
#include "HEXEDIT.h"
#include "PROGRESS.h"
#include "PROJ.h"

namespace {

/* Sectors of the next block of a run: the run's rest, reduced to what fits
 * the limit, at least one. */
uint32_t _BlockSectors(uint32_t Rest, uint32_t SectorSize, uint32_t Limit) {
  if ((uint64_t)Rest * SectorSize <= Limit) {
    return Rest;
  }
  uint32_t n = Limit / SectorSize;
  return n == 0 ? 1 : n;
}

const char* _Plural(uint32_t n) { return n == 1 ? "" : "s"; }

/* One block of a run: first sector, address, sectors, bytes. */
struct BLOCK {
  uint32_t Sector;
  uint32_t Addr;
  uint32_t NumSectors;
  uint32_t NumBytes;
};

/* Walks the runs in blocks of at most Limit bytes (one sector at least)
 * while TARGET_CheckContinue allows; a stop moves on to the next run, which
 * then ends the walk. The first non-zero answer of the step ends it and is
 * returned: negative a failure, positive a stop of the current run. */
template <typename STEP>
int _WalkBlocks(const FLASH_SECTOR_RUN_LIST* pList, uint32_t Limit, STEP Step) {
  for (uint32_t i = 0; i < pList->NumRuns && TARGET_CheckContinue() != 0; ++i) {
    const FLASH_SECTOR_RUN& Run = pList->paRuns[i];
    BLOCK b = {Run.FirstSector, Run.Addr, 0, 0};
    for (uint32_t Rest = Run.NumSectors; Rest != 0; Rest -= b.NumSectors) {
      b.NumSectors = _BlockSectors(Rest, Run.SectorSize, Limit);
      b.NumBytes = b.NumSectors * Run.SectorSize;
      int r = Step(b);
      if (r < 0) {
        return r;
      }
      if (r > 0) {
        break;
      }
      b.Addr += b.NumBytes;
      b.Sector += b.NumSectors;
      if (TARGET_CheckContinue() == 0) {
        break;
      }
    }
  }
  return 0;
}

void _LogRange(const char* sWhat, uint32_t Addr, uint32_t NumSectors, uint32_t NumBytes) {
  char acSize[32];
  FLASH_SizeText(NumBytes, acSize, sizeof(acSize));
  APP_LogOutf("%s range 0x%.8X - 0x%.8X (%3d Sector%s, %s)", sWhat, Addr, (uint32_t)(Addr + NumBytes - 1),
              (int)NumSectors, _Plural(NumSectors), acSize);
}

/* Replaces the runs by every sector of this bank (all sectors of all
 * enabled banks, cut to the bank's sectors). */
int _AllSectorsOfBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_SECTOR_RUN_LIST* pList) {
  FLASH_FreeSectorRuns(pList);
  MEMAREA* pAll = MEMAREA_Create();
  int r = -1;
  if (pAll != nullptr && PROJ_AddBankSectorsToMemArea(pAll, 0) >= 0) {
    r = FLASH_GetDirtySectors(pCtx, pAlgo, pAll, pList, nullptr);
  }
  MEMAREA_Delete(pAll);
  return r;
}

void _RepaintActiveWindow() {
  CHexEditor* pWin = GUI_GetActiveDataWindow(APP_GetMainWindow());
  if (pWin != nullptr) {
    HEXEDIT_NotifyDataChanged(pWin);
  }
}

}  // namespace

void FLASH_LogCPUSpeed(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo) {
  FLASH_SetCPUClock(0);
  uint32_t Hz = 0;
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  if (pOps->pfGetCPUClock != nullptr && pOps->pfGetCPUClock(pCtx, &Hz) >= 0 && Hz != 0) {
    FLASH_SetCPUClock(Hz);
    if (Hz < 1000) {
      APP_LogOutf("CPU is running at %d %s.", (int)Hz, "Hz");
    } else {
      APP_LogOutf("CPU is running at %d %s.", (int)(Hz / 1000), "kHz");
    }
    return;
  }
  APP_LogOut("CPU speed could not be measured.");
}

int FLASH_EraseRuns(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA*, FLASH_SECTOR_RUN_LIST* pList, int EraseType,
                    int BlankCheckFirst) {
  pCtx->Kind = FLASH_KIND_ERASE;
  FLASH_SetPhaseRange(FLASH_STAGE_ERASE, 0, (int)FLASH_GetSectorRunsSize(pList));
  FLASH_StartProgress("Erasing target memory ...", 1, 0);
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  if (EraseType == 3) {
    uint32_t Flags = Info.pAlgoInfo != nullptr ? Info.pAlgoInfo->Flags : 0;
    if ((Flags & FLASH_ALGO_FLAG_CHIP_ERASE) == 0) {
      APP_LogOutf("Chip erase not supported for flash bank @ 0x%.8X. Switched to sector erase", Info.BaseAddr);
      if (_AllSectorsOfBank(pCtx, pAlgo, pList) != 0) {
        return -1;
      }
      EraseType = 1;
    }
  } else if (EraseType != 1) {
    APP_ErrorOut("Internal Error: Unsupported erase type selected.");
    return -1;
  }
  const char* sWhat = EraseType == 3 ? "chip" : "sectors";
  APP_LogOutf("Start of erasing %s", sWhat);
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  int r = 0;
  if (EraseType == 3) {
    if (pOps->pfEraseChip == nullptr || pOps->pfEraseChip(pCtx) < 0) {
      r = -5;
    }
  } else {
    r = _WalkBlocks(pList, FLASH_GetEraseBlockLimit(pAlgo), [&](const BLOCK& b) {
      int Blank = FLASH_BLANK_NO;
      if (BlankCheckFirst != 0 && Info.ErasedValueValid != 0) {
        Blank = FLASH_CheckBlank(pCtx, pAlgo, b.Addr, b.Addr + b.NumBytes - 1, (uint8_t)Info.ErasedValue, nullptr,
                                 nullptr, 0);
      }
      if (Blank == FLASH_BLANK_CANCELED) {
        return 1;
      }
      if (Blank == FLASH_BLANK_YES) {
        FLASH_OnProgress(FLASH_STAGE_ERASE, nullptr, b.Addr, b.NumBytes, 0);
        return 0;
      }
      _LogRange("Erasing", b.Addr, b.NumSectors, b.NumBytes);
      if (pOps->pfEraseSectors == nullptr || pOps->pfEraseSectors(pCtx, b.Sector, b.NumSectors) < 0) {
        return -5;
      }
      return 0;
    });
  }
  APP_LogOutf("End of erasing %s", sWhat);
  return r;
}

int FLASH_ProgramRuns(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, MEMAREA* pData, FLASH_SECTOR_RUN_LIST* pList) {
  APP_LogOut("Start of flash programming");
  pCtx->Kind = FLASH_KIND_PROGRAM;
  FLASH_SetPhaseRange(FLASH_STAGE_PROGRAM, 0, (int)FLASH_GetSectorRunsSize(pList));
  FLASH_StartProgress("Programming target memory...", 1, 0);
  uint32_t BufSize = FLASH_GetProgramBlockSize();
  uint8_t* pBuf = static_cast<uint8_t*>(std::malloc(BufSize));
  if (pBuf == nullptr) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)BufSize);
    return -1;
  }
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  const uint8_t Fill = (uint8_t)Info.ErasedValue;
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  uint32_t Done = 0;
  int r = _WalkBlocks(pList, BufSize, [&](const BLOCK& b) {
    if (b.NumBytes > BufSize) {
      uint32_t NewSize = (b.NumBytes + 1023) & ~1023u;
      void* p = std::realloc(pBuf, NewSize);
      if (p == nullptr) {
        APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)NewSize);
        return -3;
      }
      pBuf = static_cast<uint8_t*>(p);
      BufSize = NewSize;
    }
    MEMAREA_Read(pData, b.Addr, b.NumBytes, pBuf, Fill);
    _LogRange("Programming", b.Addr, b.NumSectors, b.NumBytes);
    int Status = 0;
    int Res = pOps->pfProgram != nullptr ? pOps->pfProgram(pCtx, b.Sector, b.NumSectors, pBuf, &Status) : -1;
    if (Status > 0 && MEMAREA_UpdateData(pData, b.Addr, b.NumBytes, pBuf) == 1) {
      _RepaintActiveWindow();
    }
    if (Status < 0) {
      /* a negative status is a failure even when the call itself answered 0 */
      APP_ErrorOutf("Flash algorithm failed programming 0x%.8X - 0x%.8X (status %d).", b.Addr,
                    (uint32_t)(b.Addr + b.NumBytes - 1), Status);
      PROGRESS_Close(FLASH_GetProgressInst());
      return -3;
    }
    if (Res < 0) {
      return -3;
    }
    Done += b.NumBytes;
    return 0;
  });
  if (r < 0) {
    APP_LogOut("End of flash programming");
    std::free(pBuf);
    return r;
  }
  APP_LogOut("End of flash programming");
  if (Done != 0) {
    APP_LogOutf("Flash programming performed for %d range%s (%d byte%s)", (int)pList->NumRuns,
                _Plural(pList->NumRuns), (int)Done, _Plural(Done));
    for (uint32_t i = 0; i < pList->NumRuns; ++i) {
      const FLASH_SECTOR_RUN& Run = pList->paRuns[i];
      uint32_t NumBytes = Run.NumSectors * Run.SectorSize;
      char acSize[32];
      FLASH_SizeText(NumBytes, acSize, sizeof(acSize));
      APP_LogOutf("0x%.4X - 0x%.4X (%3d Sector%s, %s)", Run.Addr, (uint32_t)(Run.Addr + NumBytes - 1),
                  (int)Run.NumSectors, _Plural(Run.NumSectors), acSize);
    }
  }
  std::free(pBuf);
  return 0;
}
