/* FLASH_RAMLESS_Type: the "Internal (RAMLess)" algorithm type's instance:
 * the operations table, Create, the first-use step, the small operations,
 * and preparing and restoring the target around the loader's script
 * functions (ALGO_API slots 0 and 1). A restoration always runs to its end:
 * a failing script restore still gives the target its RAM and registers
 * back and clears the prepared flag, and is reported. */
#include <string.h>

#include "FLASH_RAMLESS_Internal.h"
#include "RAMCODE_Internal.h"
#include "SYS_MEM.h"

// The entries are matched by position, so they must follow the member order of FLASH_ALGO_OPS. A
// null entry marks an operation this type does not have.
const FLASH_ALGO_OPS FLASH_RAMLESS_Ops = {
    "Internal (RAMLess)",
    FLASH_RAMLESS_GetFunc,
    FLASH_RAMLESS_Program,
    FLASH_RAMLESS_EraseSectors,
    FLASH_RAMLESS_EraseChip,
    FLASH_RAMLESS_GetSectorInfo,
    FLASH_RAMLESS_Create,
    FLASH_Destroy,
    FLASH_RAMLESS_Prepare,
    FLASH_RAMLESS_Restore,
    FLASH_RAMLESS_ProgramBlock,
    nullptr,
    FLASH_RAMLESS_GetCPUClock,
    FLASH_SetProgressHandler,
    FLASH_SetLogHandler,
    FLASH_SetErrorHandler,
    FLASH_SetIsCanceledHandler,
    FLASH_SetReadMemHandler,
    FLASH_SetGetTargetInfoHandler,
    FLASH_RAMLESS_GetErasedValue,
};

namespace {

FLASH_RAMLESS_INST* _Inst(const FLASH_OP_CONTEXT* pCtx) {
  return pCtx != nullptr ? static_cast<FLASH_RAMLESS_INST*>(pCtx->pInst) : nullptr;
}

// Needs a non-null pAlgoInfo, which FLASH_RAMLESS_Create guarantees. A null result means the
// loader has no script function for the slot.
FLASH_SCRIPT_FUNC* _Slot(const FLASH_RAMLESS_INST* p, uint32_t Slot) {
  return FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, Slot);
}

/* The steps of a preparation; what was preserved goes to *pUndo. */
int _Prepare(const FLASH_OP_CONTEXT* pCtx, FLASH_RAMLESS_INST* p, FLASH_PREPARE_UNDO* pUndo) {
  FLASH_TARGET_INFO T;
  memset(&T, 0, sizeof(T));
  T.CoreId = p->CoreId;
  T.RAMAddr = p->RAMAddr;
  T.RAMSize = p->RAMSize;
  // Registers are saved before the clock is measured and before the script prepares the target.
  // RegsSaved is set only after success, so that a failure later on undoes just what was done.
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Preserving CPU registers");
    if (FLASH_SaveRegs(&p->Head, FLASH_RAMLESS_PREFIX, p->CoreId, 0, p->aRegCache) < 0) {
      return -1;
    }
    pUndo->RegsSaved = 1;
  }
  if (FLASH_AlgoUsesCPUClock(p->pAlgoInfo) != 0) {
    FLASH_TypeLog(&p->Head, "Determining CPU clock frequency");
    // The measurement is given the work RAM address, so the RAM it uses is preserved first.
    if (FLASH_PreserveClockRAM(pCtx, &p->Head, &T, pUndo) < 0) {
      return -1;
    }
    // Zero and negative results are told apart only for the error text, and both fail the
    // preparation. A result of 48000000 is stored in Hz and logged as 48000 kHz.
    int Hz = RAMCODE_Probe()->pfMeasureCPUSpeedEx(p->RAMAddr, 0, 0);
    if (Hz == 0) {
      FLASH_TypeError(&p->Head, "Auto detection of CPU clock frequency is not supported for this core");
      return -1;
    }
    if (Hz < 0) {
      FLASH_TypeError(&p->Head, "Failed to measure CPU clock frequency");
      return -1;
    }
    p->CPUClock = (uint32_t)Hz;
    FLASH_TypeLog(&p->Head, "CPU frequency = %d kHz", Hz / 1000);
  }
  // Size 0 means there is no additional memory. That is the case with FLASH_GetTargetInfo as
  // handler, since it leaves these fields zero.
  if (pCtx->KeepRAM == 0 && p->AddMemSize != 0) {
    FLASH_TypeLog(&p->Head, "Preserving additional used target memory");
    if (FLASH_PreserveRAM(p->AddMemAddr, p->AddMemSize) < 0) {
      FLASH_ReportPreserveRAM(&p->Head, p->RAMAddr, p->RAMSize);
      return -1;
    }
    pUndo->RAMSaved = 1;
  }
  // The hook is optional. It runs once the target's state has been preserved and before the
  // script's prepare function, and its result is not used.
  if (p->pfEntry19 != nullptr) {
    p->pfEntry19(p, nullptr);
  }
  FLASH_TypeLog(&p->Head, "Preparing RAMCode");
  FLASH_SCRIPT_FUNC* pf = _Slot(p, FLASH_API_HOST_PREPARE);
  if (pf != nullptr) {
    FLASH_SCRIPT_CALL Call;
    memset(&Call, 0, sizeof(Call));
    Call.pScript = p->pScript;
    Call.CPUClock = p->CPUClock;
    int r = pf(&Call);
    if (r < 0) {
      FLASH_TypeError(&p->Head, "Failed to prepare RAMCode using RAM");
      return -1;
    }
    // A positive result is the clock in Hz the script has set up and replaces the measured one.
    // Zero keeps the earlier value.
    if (r > 0) {
      p->CPUClock = (uint32_t)r;
    }
  }
  return 0;
}

}  // namespace

// Only stores what it is given and does not touch the target: the handlers are installed after
// this call, so the target data is fetched on first use. Regions, description and script are kept
// as pointers and must outlive the instance. pPara->pInst is set only on success.
int FLASH_RAMLESS_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError) {
  if (pPara == nullptr) {
    return -1;
  }
  auto* p = static_cast<FLASH_RAMLESS_INST*>(SYS_MEM_Alloc(sizeof(FLASH_RAMLESS_INST), "FLASH_RAMLESS: Instance"));
  if (p == nullptr) {
    return -1;
  }
  memset(p, 0, sizeof(*p));
  p->Head.pfError = pfError;
  if (pPara->paRegions == nullptr || pPara->pAlgoInfo == nullptr) {
    SYS_MEM_Free(p);
    return -1;
  }
  p->pScript = pPara->pScript;
  p->BaseAddr = pPara->BaseAddr;
  p->paRegions = pPara->paRegions;
  p->pAlgoInfo = pPara->pAlgoInfo;
  p->Created = 1;
  pPara->pInst = p;
  return 0;
}

// Entry point of nearly all operations. The first call fetches the target data through the
// installed handler and looks up the two library hooks. Later calls reuse them, so a change of the
// RAM settings is not seen by an existing instance. TargetFetched stays 0 after a failure, so the
// next call tries again.
FLASH_RAMLESS_INST* FLASH_RAMLESS_Use(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_RAMLESS_INST* p = _Inst(pCtx);
  if (p == nullptr) {
    return nullptr;
  }
  if (p->TargetFetched == 0) {
    if (p->Head.pfGetTargetInfo == nullptr) {
      return nullptr;
    }
    FLASH_TARGET_INFO T;
    memset(&T, 0, sizeof(T));
    if (p->Head.pfGetTargetInfo(&T) < 0) {
      return nullptr;
    }
    p->CoreId = T.CoreId;
    p->RAMAddr = T.RAMAddr;
    p->RAMSize = T.RAMSize;
    p->AddMemAddr = T.AddMemAddr;
    p->AddMemSize = T.AddMemSize;
    p->TargetFetched = 1;
    p->pfEntry19 = FLASH_GetLibHook(19);
    p->pfEntry20 = FLASH_GetLibHook(20);
  }
  return p->Created != 0 ? p : nullptr;
}

void* FLASH_RAMLESS_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId) {
  const FLASH_RAMLESS_INST* p = _Inst(pCtx);
  if (FuncId == FLASH_FUNC_VERIFY && p != nullptr && p->pAlgoInfo != nullptr &&
      _Slot(p, FLASH_API_SCRIPT_VERIFY) != nullptr) {
    // The inner cast lets the compiler check the function's signature, which the cast to void*
    // alone would not do.
    return reinterpret_cast<void*>(static_cast<FLASH_OPT_FUNC*>(FLASH_RAMLESS_VerifyNative));
  }
  return nullptr;  /* no blank check, CRC or read: the engine reads back */
}

int FLASH_RAMLESS_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                                int* pNumSectors) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  // Sectors are looked up in the table handed to Create, with addresses counted from the bank's
  // base.
  FLASH_TypeSectorInfo(p->paRegions, p->BaseAddr, Sector, pAddr, pSize, pNumSectors);
  return 0;
}

int FLASH_RAMLESS_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  // The value is 0 until a preparation has measured the clock or the script has returned one.
  if (pHz != nullptr) {
    *pHz = p->CPUClock;
  }
  return 0;
}

// Does not go through FLASH_RAMLESS_Use, so it needs no target data. Without an instance it gives
// -1, which FLASH_LoadAlgo records as an unknown erased value.
int FLASH_RAMLESS_GetErasedValue(const FLASH_OP_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return FLASH_ERASED_VALUE_DEFAULT;
  }
  return _Inst(pCtx) == nullptr ? -1 : FLASH_ERASED_VALUE_DEFAULT;
}

// Can be called repeatedly: Prepared lets only the first call do the work until
// FLASH_RAMLESS_Restore clears it. A repeated call leaves *pBufferSize untouched.
int FLASH_RAMLESS_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize) {
  (void)Hint;
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (p->Prepared != 0) {
    return 0;
  }
  if (pBufferSize != nullptr) {
    *pBufferSize = p->pAlgoInfo->ExtraRAM;
  }
  p->MaxBlock = p->pAlgoInfo->ExtraRAM;
  FLASH_PREPARE_UNDO Undo = {0, 0};
  if (_Prepare(pCtx, p, &Undo) < 0) {
    // A failed preparation is taken back at once and Prepared stays 0, so the caller does not have
    // to restore.
    FLASH_UndoPrepare(&Undo, &p->Head, FLASH_RAMLESS_PREFIX, p->CoreId, 0, p->aRegCache);
    return -1;
  }
  p->Prepared = 1;
  return 0;
}

// Works in reverse: script restore first, while the target is still as prepared, then the hook,
// then RAM, and registers last. Without a preparation it does nothing and succeeds.
int FLASH_RAMLESS_Restore(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (p->Prepared == 0) {
    return 0;
  }
  int r = 0;
  if (pCtx->SkipRAMCodeRestore != 0) {
    FLASH_TypeLog(&p->Head, "Restoring RAMCode skipped");
  } else {
    FLASH_TypeLog(&p->Head, "Restoring RAMCode");
    FLASH_SCRIPT_FUNC* pf = _Slot(p, FLASH_API_HOST_RESTORE);
    if (pf != nullptr) {
      FLASH_SCRIPT_CALL Call;
      memset(&Call, 0, sizeof(Call));
      Call.pScript = p->pScript;
      r = pf(&Call) < 0 ? -1 : 0;  /* the target is restored all the same */
    }
  }
  if (p->pfEntry20 != nullptr) {
    p->pfEntry20(p, nullptr);
  }
  // What was saved is not recorded in the instance, so KeepRAM and KeepRegisters must have the
  // same values here as in the context that prepared the target.
  if (pCtx->KeepRAM == 0) {
    FLASH_TypeLog(&p->Head, "Restoring target memory");
    FLASH_RestoreRAM();
  }
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Restoring CPU registers");
    int w = FLASH_RestoreRegs(&p->Head, FLASH_RAMLESS_PREFIX, p->CoreId, 0, p->aRegCache);
    // The first failure is kept, so a register restore that works does not hide a failed script
    // restore.
    r = r != 0 ? r : w;
  }
  p->Prepared = 0;
  if (r != 0) {
    FLASH_TypeError(&p->Head, "Could not restore target.");
    return -1;
  }
  return 0;
}
