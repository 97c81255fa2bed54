/*
 * The per-bank loop every flash operation runs through, with the prepare
 * and restore around each bank's callback.
 */
#include <cstring>

#include "APP.h"
#include "APP_PROJECT.h"
#include "FLASH_ENGINE.h"
#include "PROJ.h"

namespace {

// One instance serves every bank: FLASH_ProcessBanks loads and unloads it on each pass, so a
// callback must not start another bank loop, which would overwrite the algorithm still in use.
FLASH_ALGO _Algo;  /* the one loaded algorithm */

/* The bank's share of the image: the parts inside the loaded sectors.
 * 1 with a slice, 0 without data there, negative when an image cannot be made. */
int _CutSlice(const FLASH_ALGO& Algo, MEMAREA* pImage, MEMAREA** ppSlice) {
  *ppSlice = nullptr;
  MEMAREA* pMask = MEMAREA_Create();
  MEMAREA* pSlice = MEMAREA_Create();
  int r = -1;
  if (pMask != nullptr && pSlice != nullptr &&
      FLASH_AddSectorsToMemArea(Algo.Bank.Info.aRegions, Algo.Bank.Info.BaseAddr, 1, pMask, nullptr, 0) >= 0) {
    int64_t n = MEMAREA_Intersect(pSlice, pImage, pMask);
    r = n > 0 ? 1 : (n == 0 ? 0 : -1);
  }
  MEMAREA_Delete(pMask);
  // Only on 1 does the slice pass to the caller, who must delete it. Otherwise it is freed here
  // and *ppSlice stays null.
  if (r == 1) {
    *ppSlice = pSlice;
  } else {
    MEMAREA_Delete(pSlice);
  }
  return r;
}

}  // namespace

// A missing table or prepare function counts as failure, and a positive answer is folded to 0, so
// the caller only has to compare with 0.
int FLASH_PrepareBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, uint32_t NumBytes) {
  APP_LogOut("Start of preparing flash programming");
  pCtx->Kind = FLASH_KIND_PREPARE;
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  int r = (pOps != nullptr && pOps->pfPrepare != nullptr) ? pOps->pfPrepare(pCtx, NumBytes, nullptr) : -1;
  APP_LogOut("End of preparing flash programming");
  return r < 0 ? -1 : 0;
}

int FLASH_RestoreBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo) {
  APP_LogOut("Start of restoring");
  pCtx->Kind = FLASH_KIND_RESTORE;
  const FLASH_ALGO_OPS* pOps = pAlgo->Bank.pOps;
  int r = (pOps != nullptr && pOps->pfRestore != nullptr) ? pOps->pfRestore(pCtx) : -1;
  APP_LogOut("End of restoring");
  return r < 0 ? -1 : 0;
}

int FLASH_ProcessBanks(FLASH_BANK_FUNC* pfBank, FLASH_OP_PARAMS* pReq, MEMAREA* pImage, uint32_t* pBytesDone,
                       int DetermineInfo, int Prepare) {
  PROJ_FLASH Flash;
  PROJ_GetFlashSettings(&Flash);
  // Overlapping banks are refused before any algorithm is loaded or the target is prepared.
  if (APP_CheckBankOverlap(&Flash) > 0) {
    return -1;
  }
  PROJ_PERFORMANCE Perf;
  PROJ_GetPerformanceSettings(&Perf);
  int r = 0;
  for (uint32_t i = 0; i < Flash.NumBanks; ++i) {
    if (TARGET_CheckContinue() == 0) {
      return -1;
    }
    const PROJ_FLASH_BANK& B = Flash.aBanks[i];
    if (B.Disabled != 0) {
      APP_LogOutf("WARNING: Flash bank %d disabled, skipped.", (int)i);
      // A later bank that gets loaded overwrites this 1. The loop returns whatever the last bank
      // to set r left there.
      r = 1;
      continue;
    }
    uint32_t First = 0;
    uint32_t Last = 0;
    PROJ_GetBankRange((int)i, &First, &Last);
    // Without an image this test is skipped and each enabled bank is processed.
    if (pImage != nullptr && MEMAREA_HasDataInRange(pImage, First, Last) == 0) {
      continue;
    }
    // Both ends are inclusive, hence the + 1: 0x08000000 to 0x0807FFFF gives 0x80000 bytes.
    r = FLASH_LoadAlgo(&_Algo, (int)i, Last - First + 1, DetermineInfo);
    if (r < 0) {
      return r;
    }
    MEMAREA* pSlice = nullptr;
    // Data within the bank's range can still lie outside the loaded sectors, so an empty slice is
    // possible here. The algorithm is already loaded and must be unloaded on this path too.
    if (pImage != nullptr) {
      int c = _CutSlice(_Algo, pImage, &pSlice);
      if (c <= 0) {
        if (c < 0) {
          APP_ErrorOutf("Flash bank %d @ 0x%.8X: Failed to create memory image.", (int)i, B.BaseAddr);
        }
        FLASH_UnloadAlgo(&_Algo);
        r = c;
        if (c < 0) {
          return r;
        }
        continue;
      }
    }
    // Built anew for each bank, so Kind or EraseOnly set by one callback does not carry over to
    // the next bank.
    FLASH_OP_CONTEXT Ctx;
    std::memset(&Ctx, 0, sizeof(Ctx));
    Ctx.KeepRegisters = 1;
    Ctx.KeepRAM = 1;
    Ctx.ForceProgram = Perf.DisableSkipBlankDataOnProgram;
    Ctx.BaseAddr = _Algo.Bank.Info.BaseAddr;
    Ctx.Size = _Algo.BankSize;
    Ctx.pInst = _Algo.pInst;
    uint32_t n = pSlice != nullptr ? (uint32_t)MEMAREA_GetNumBytes(pSlice) : 0;
    int Prepared = Prepare != 0 ? FLASH_PrepareBank(&Ctx, &_Algo, n) : 0;
    if (Prepared == 0) {
      PROJ_CPU Cpu;
      PROJ_GetCpuSettings(&Cpu);
      r = pfBank(&Ctx, &_Algo, pReq, pSlice, MCUDB_GetBankInfo((int)Cpu.DeviceIndex, i));
      if (r == 0 && pBytesDone != nullptr) {
        *pBytesDone += n;
      }
    } else {
      r = Prepared;
    }
    // Restore also follows a failed prepare or callback, and comes before the unload because it
    // still needs the algorithm's table.
    if (Prepare != 0) {
      FLASH_RestoreBank(&Ctx, &_Algo);
    }
    MEMAREA_Delete(pSlice);
    FLASH_UnloadAlgo(&_Algo);
    if (r < 0) {
      return r;
    }
  }
  return r;
}
