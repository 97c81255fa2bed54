/*
 * The operation callbacks of one bank (erase-program-verify, blank check,
 * read back, secure) and the drivers that run the per-bank loop with them.
 * A failing step reports its text as an error: the target operations
 * decide success by the collected errors alone.
 */
#include <cstdio>
#include <cstring>

#include "APP.h"
#include "FLASH_ENGINE.h"
#include "PROGRESS.h"
#include "PROJ.h"
#include "TARGET.h"
#include "ZELVO_API.h"

namespace {

/* The project's index of the bank at BaseAddr (-1 when none). */
int _BankIndex(uint32_t BaseAddr) {
  // Only an enabled bank that starts exactly at BaseAddr matches; an address inside a bank gives
  // -1. The index is used for error texts.
  for (int i = 0; i < (int)PROJ_GetNumBanks(); ++i) {
    uint32_t First = 0;
    uint32_t Last = 0;
    PROJ_GetBankRange(i, &First, &Last);
    if (PROJ_IsBankDisabled(i) == 0 && First == BaseAddr) {
      return i;
    }
  }
  return -1;
}

/* The loop with indicator 0 blinking On/Off ms (0: none). */
int _Run(FLASH_BANK_FUNC* pf, FLASH_OP_PARAMS* pReq, uint32_t* pBytesDone, uint16_t BlinkMs) {
  if (BlinkMs != 0) {
    TARGET_SetIndicator(0, 1, 0, BlinkMs, BlinkMs);
  }
  // The image goes in twice, inside the request and as the loop's filter. The two ones ask for the
  // flash info to be determined and for prepare and restore around each bank.
  int r = FLASH_ProcessBanks(pf, pReq, pReq->pImage, pBytesDone, 1, 1);
  if (BlinkMs != 0) {
    TARGET_SetIndicator(0, 0, 0, 0, 0);
  }
  PROGRESS_Close(FLASH_GetProgressInst());
  return r;
}

}  // namespace

// Finds the sectors that hold data in the slice, then erases, programs and verifies them as the
// request's flags ask. Each step runs only if the one before it returned 0, and the first failure
// decides the text reported at the end. The run lists are freed on both paths.
int FLASH_OnBankProgram(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                        const MCUDB_BANK_INFO*) {
  char acReply[256] = "";
  VEZOREVI_ExecCommand("SetIsParvi", acReply, sizeof(acReply));
  // Set before any step runs, so that the whole pass knows no programming will follow the erase.
  if (pReq->Erase != 0 && pReq->Program == 0) {
    pCtx->EraseOnly = 1;
  }
  FLASH_SECTOR_RUN_LIST Runs, Erase, Program, Verify;
  FLASH_InitSectorRuns(&Runs);
  FLASH_InitSectorRuns(&Erase);
  FLASH_InitSectorRuns(&Program);
  FLASH_InitSectorRuns(&Verify);
  const char* sFailure = nullptr;
  int r = FLASH_GetDirtySectors(pCtx, pAlgo, pSlice, &Runs, nullptr);
  // Each step works on a copy of its own, so whatever it does to its list cannot change the
  // sectors the next step sees.
  if (r == 0 && (FLASH_CopySectorRuns(&Erase, &Runs) != 0 || FLASH_CopySectorRuns(&Program, &Runs) != 0 ||
                 FLASH_CopySectorRuns(&Verify, &Runs) != 0)) {
    r = -1;
  }
  if (r != 0) {
    APP_ErrorOutf("Flash bank %d @ 0x%.8X: Failed to determine the sectors that hold data.",
                  _BankIndex(pAlgo->Bank.Info.BaseAddr), pAlgo->Bank.Info.BaseAddr);
  } else {
    FLASH_StartProgress("Start of flash programming.", 1, FLASH_GetSectorRunsSize(&Runs));
    FLASH_LogCPUSpeed(pCtx, pAlgo);
    // The request's own data, when given, replaces the slice as the source of bytes. The sectors
    // still come from the slice.
    MEMAREA* pData = pReq->pData != nullptr ? pReq->pData : pSlice;
    // sFailure is set after each step whatever its result; it is printed only when r is negative,
    // and then it names the last step that ran.
    if (pReq->Erase != 0) {
      r = FLASH_EraseRuns(pCtx, pAlgo, pData, &Erase, pReq->EraseType, pReq->BlankCheckBeforeErase);
      sFailure = "Erase failed";
    }
    if (r == 0 && pReq->Program != 0) {
      r = FLASH_ProgramRuns(pCtx, pAlgo, pData, &Program);
      sFailure = "Program failed";
    }
    if (r == 0 && pReq->Verify != 0) {
      r = FLASH_VerifyRuns(pCtx, pAlgo, pReq, pData, &Verify, pReq->VerifyType);
      sFailure = "Verify failed";
    }
    FLASH_EndProgress("Finished verifying flash memory.");
  }
  FLASH_FreeSectorRuns(&Runs);
  FLASH_FreeSectorRuns(&Erase);
  FLASH_FreeSectorRuns(&Program);
  FLASH_FreeSectorRuns(&Verify);
  if (r < 0) {
    // Null means no step ran, and the error about the sectors has already been reported above.
    if (sFailure != nullptr) {
      APP_ErrorOut(sFailure);
    }
    PROGRESS_Close(FLASH_GetProgressInst());
  }
  return r;
}

// Checks each data range of the slice against the erased value. The return value is 0 even when a
// range is not blank; the outcome reaches the caller through the collected errors.
int FLASH_OnBankBlankCheck(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS*, MEMAREA* pSlice,
                           const MCUDB_BANK_INFO*) {
  PROGRESS_INST* pProgress = FLASH_GetProgressInst();
  PROGRESS_SetRange(pProgress, 0, (int)MEMAREA_GetNumBytes(pSlice));
  pCtx->Kind = FLASH_KIND_ERASE;
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  int NumRanges = MEMAREA_GetNumRanges(pSlice);
  for (int i = 0; i < NumRanges && TARGET_CheckContinue() != 0; ++i) {
    uint64_t Addr = 0;
    uint64_t n = 0;
    MEMAREA_GetRange(pSlice, i, &Addr, &n);
    // Last is inclusive: a range at 0x08000000 with 0x400 bytes ends at 0x080003FF.
    uint64_t Last = Addr + n - 1;
    char ac[128];
    std::snprintf(ac, sizeof(ac), "Range %d/%d, 0x%llX - 0x%llX", i + 1, NumRanges, (unsigned long long)Addr,
                  (unsigned long long)Last);
    PROGRESS_SetText(pProgress, ac);
    // Without a known erased value there is nothing to compare with, so the range is logged as
    // skipped and no error is raised.
    if (Info.ErasedValueValid == 0) {
      if (Addr > 0xFFFFFFFFu || Last > 0xFFFFFFFFu) {
        APP_LogOutf("Blank check not available for range 0x%.16llX - 0x%.16llX - skipped.", (unsigned long long)Addr,
                    (unsigned long long)Last);
      } else {
        APP_LogOutf("Blank check not available for range 0x%.8llX - 0x%.8llX - skipped.", (unsigned long long)Addr,
                    (unsigned long long)Last);
      }
      continue;
    }
    uint32_t At = 0;
    uint8_t Value = 0;
    int b = FLASH_CheckBlank(pCtx, pAlgo, (uint32_t)Addr, (uint32_t)Last, (uint8_t)Info.ErasedValue, &At, &Value, 1);
    // A failed read or a bad range has already reported its own error, so this text is added only
    // when none is pending. That also limits the output to the first mismatch, although later
    // ranges are still checked.
    if (b == FLASH_BLANK_NO && APP_HasError() == 0) {
      uint32_t e = Info.ErasedValue & 0xFF;
      APP_ErrorOutf("Blank check failed @ addr 0x%.8X (Read: 0x%.2X, Expected: 0x%.2X)", At, Value,
                    e | (e << 8) | (e << 16) | (e << 24));
    }
    if (b == FLASH_BLANK_CANCELED) {
      break;
    }
  }
  return 0;
}

// Reads each range of the slice into pReq->pReadBack. As with the blank check, the return value is
// 0 and failures show up as errors. The slice therefore only says which addresses to read.
int FLASH_OnBankReadBack(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS* pReq, MEMAREA* pSlice,
                         const MCUDB_BANK_INFO*) {
  pCtx->Kind = FLASH_KIND_READ_BACK;
  PROGRESS_INST* pProgress = FLASH_GetProgressInst();
  PROGRESS_SetRange(pProgress, 0, (int)MEMAREA_GetNumBytes(pSlice));
  int NumRanges = MEMAREA_GetNumRanges(pSlice);
  for (int i = 0; i < NumRanges && TARGET_CheckContinue() != 0; ++i) {
    uint64_t Addr = 0;
    uint64_t n = 0;
    MEMAREA_GetRange(pSlice, i, &Addr, &n);
    char ac[128];
    std::snprintf(ac, sizeof(ac), "Range %d/%d, 0x%llX - 0x%llX", i + 1, NumRanges, (unsigned long long)Addr,
                  (unsigned long long)(Addr + n - 1));
    PROGRESS_SetText(pProgress, ac);
    // The last address is inclusive. FLASH_ReadBackRange widens both ends to whole words, so the
    // destination can receive a few bytes beyond the slice.
    FLASH_ReadBackRange(pCtx, pAlgo, pReq->pReadBack, (uint32_t)Addr, (uint32_t)(Addr + n - 1));
  }
  return 0;
}

// Calls the algorithm library's secure function for the bank. An algorithm type outside 1 to 4, or
// one without an API, is passed over with 0; an API that lacks the function is an error.
int FLASH_OnBankSecure(FLASH_OP_CONTEXT*, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS*, MEMAREA*, const MCUDB_BANK_INFO*) {
  PROGRESS_INST* pProgress = FLASH_GetProgressInst();
  PROGRESS_SetRange(pProgress, 0, 1);
  int r = 0;
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  if (pAlgo->AlgoType >= 1 && pAlgo->AlgoType <= 4 && Info.pAlgoInfo != nullptr && Info.pAlgoInfo->pAPI != nullptr) {
    ALGO_LIB_SECURE_FUNC* pf = FLASH_ApiLibSecure(Info.pAlgoInfo->pAPI);
    if (pf == nullptr) {
      APP_ErrorOut("Could not secure chip. No secure function implemented.");
      r = -1;
    } else {
      uint32_t RAMAddr = 0;
      PROJ_GetRAMAddr(&RAMAddr);
      // The clock known to the flash engine goes first; the target's clock is used only when that
      // one is 0.
      uint32_t Hz = FLASH_GetCPUClock() != 0 ? FLASH_GetCPUClock() : TARGET_GetCPUClock();
      // Flash download is off only around the library call. It is enabled again before Res is
      // looked at, so a failed call does not leave it disabled.
      VEZOREVI_ExecCommand("DisableFlashDL", nullptr, 0);
      int Res = pf(Info.BaseAddr, RAMAddr, Hz, Info.pAlgoInfo->pAPI);
      VEZOREVI_ExecCommand("EnableFlashDL", nullptr, 0);
      if (Res != 0) {
        APP_ErrorOutf("Failed to secure flash bank %d @ 0x%.8X (%d).", _BankIndex(Info.BaseAddr), Info.BaseAddr, Res);
        r = -1;
      }
    }
  }
  PROGRESS_SetValue(pProgress, 1);
  return r;
}

// The bytes of each successful bank are added to BytesDone, which is not cleared here; the caller
// sets its starting value.
int FLASH_RunProgram(FLASH_OP_PARAMS* pReq) { return _Run(FLASH_OnBankProgram, pReq, &pReq->BytesDone, 300); }

// Erase shares the program callback, so the request's Erase, Program and Verify flags decide what
// is done. No bytes are counted.
int FLASH_RunErase(FLASH_OP_PARAMS* pReq) { return _Run(FLASH_OnBankProgram, pReq, nullptr, 80); }

int FLASH_RunReadBack(FLASH_OP_PARAMS* pReq) { return _Run(FLASH_OnBankReadBack, pReq, nullptr, 0); }
