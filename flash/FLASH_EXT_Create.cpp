/* FLASH_EXT_Create: the "External (Normal)" algorithm type's instance:
 * Create and Destroy, the first-use step that sets up the RAMCode engine,
 * the operations table, the small operations and the helpers of the
 * type's commands. The algorithm in use is the one of the create
 * parameters, or (AutoDetect) the one the CFI detection found. Type 6 runs
 * the description's second RAM-code image: the engine is given a copy of
 * the description whose first image is the second one. */
#include <string.h>

#include "FLASH_EXT_Internal.h"
#include "RAMCODE_Internal.h"
#include "SYS_MEM.h"

namespace {

// Bounds, both inclusive, of the core ids that FLASH_EXT_Use marks as AArch32 for the engine:
// every id whose top byte is 0x14.
const uint32_t kFirstAArch = 0x14000000u, kLastAArch = 0x14FFFFFFu;
// Largest value a signed 32-bit integer holds; FLASH_EXT_Exec cuts longer timeouts down to it.
const uint32_t kMaxExecTimeoutMs = 0x7FFFFFFF;

// FLASH_EXT_GetFunc hands out its functions as untyped pointers, so a caller has to cast the
// result back to FLASH_OPT_FUNC before calling it.
void* _Func(FLASH_OPT_FUNC* pf) { return reinterpret_cast<void*>(pf); }

}  // namespace

// The entries are matched to the fields of FLASH_ALGO_OPS by position, so their order has to
// follow that type.
const FLASH_ALGO_OPS FLASH_EXT_Ops = {
    "External (Normal)",
    FLASH_EXT_GetFunc,
    FLASH_EXT_Program,
    FLASH_EXT_EraseSectors,
    FLASH_EXT_EraseChip,
    FLASH_EXT_GetSectorInfo,
    FLASH_EXT_Create,
    FLASH_EXT_Destroy,
    FLASH_EXT_Prepare,
    FLASH_EXT_Restore,
    FLASH_EXT_ProgramBlock,
    FLASH_EXT_WriteRAMCodeBuffer,
    FLASH_EXT_GetCPUClock,
    FLASH_SetProgressHandler,
    FLASH_SetLogHandler,
    FLASH_SetErrorHandler,
    FLASH_SetIsCanceledHandler,
    FLASH_SetReadMemHandler,
    FLASH_SetGetTargetInfoHandler,
    FLASH_GetErasedValue255,
};

// Plain lookup without the first-use step, so FLASH_EXT_Destroy can work on an instance that never
// reached its target.
FLASH_EXT_INST* FLASH_EXT_Inst(const FLASH_OP_CONTEXT* pCtx) {
  return pCtx != nullptr ? static_cast<FLASH_EXT_INST*>(pCtx->pInst) : nullptr;
}

// Makes pInfo the algorithm in use and rebuilds the engine's view of it. With Owned set, the
// instance frees the description later, on the next change or in FLASH_EXT_Destroy. The previous
// description may be freed here, so whatever is still needed from it must be read before the call,
// as _Apply does with the host slots.
void FLASH_EXT_SetAlgo(FLASH_EXT_INST* p, const ALGO_INFO* pInfo, int Owned) {
  // Passing the pointer already in use must not free it, since it is stored and read again below.
  if (p->OwnsAlgoInfo != 0 && p->pAlgoInfo != pInfo) {
    FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(p->pAlgoInfo));
  }
  p->pAlgoInfo = pInfo;
  p->OwnsAlgoInfo = Owned != 0 ? 1 : 0;
  memset(&p->EngineInfo, 0, sizeof(p->EngineInfo));
  if (pInfo != nullptr) {
    p->EngineInfo = *pInfo;
    // The second image pair takes the place of the first in the instance's own copy; the
    // description behind pAlgoInfo stays unchanged, as other users may share it.
    if (p->Large != 0) {
      p->EngineInfo.pImageLE = pInfo->pImageLE2;
      p->EngineInfo.SizeImageLE = pInfo->SizeImageLE2;
      p->EngineInfo.pImageBE = pInfo->pImageBE2;
      p->EngineInfo.SizeImageBE = pInfo->SizeImageBE2;
    }
  }
  // The engine points into the instance itself, so an instance must not be moved or copied once
  // this is set.
  p->RC.pAlgoInfo = pInfo != nullptr ? &p->EngineInfo : nullptr;
}

// Builds the instance without touching the target, whose details are fetched at first use.
// pPara->pInst is written on the two success paths alone; each failure after the allocation frees
// the instance first.
int FLASH_EXT_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError) {
  if (pPara == nullptr) {
    return -1;
  }
  auto* p = static_cast<FLASH_EXT_INST*>(SYS_MEM_Alloc(sizeof(FLASH_EXT_INST), "FLASH_EXT: Instance"));
  if (p == nullptr) {
    return -1;
  }
  // Zeroing also gives the start state the other functions test: not valid, not prepared, no owned
  // description, first use still to come.
  memset(p, 0, sizeof(*p));
  p->Head.pfError = pfError;
  p->ChipBase = pPara->BaseAddr;
  p->AutoDetect = pPara->u.Ext.AutoDetect;
  p->CheckId = pPara->u.Ext.CheckId;
  p->OrgNumBits = pPara->u.Ext.OrgNumBits;
  p->OrgNumChips = pPara->u.Ext.OrgNumChips;
  p->ExtraCode = pPara->u.Ext.ExtraCode;
  p->Large = pPara->AlgoType == FLASH_ALGO_TYPE_CFI_LARGE ? 1 : 0;
  if (pPara->paRegions == nullptr) {
    SYS_MEM_Free(p);
    return -1;
  }
  p->pScript = pPara->pScript;
  p->FlashBase = pPara->BaseAddr;
  /* The regions of a chip; chips side by side make every sector that many
   * times larger (as the engine's sector table of the bank). */
  const uint32_t Chips = p->AutoDetect == 0 && p->OrgNumChips > 1 && p->OrgNumChips <= FLASH_MAX_CHIPS ? p->OrgNumChips : 1;
  // The list ends at the first entry without sectors or at FLASH_MAX_REGIONS. With two chips, a
  // region of 0x10000-byte sectors at offset 0x20000 becomes one of 0x20000-byte sectors at
  // 0x40000, with the same sector count. Under AutoDetect the factor is 1, because the regions
  // from the CFI query already include the chip count.
  for (uint32_t i = 0; i < FLASH_MAX_REGIONS && pPara->paRegions[i].NumSectors != 0; ++i) {
    p->aRegions[i] = pPara->paRegions[i];
    p->aRegions[i].SectorSize *= Chips;
    p->aRegions[i].Offset *= Chips;
  }
  p->paRegions = p->aRegions;
  RAMCODE_Init(&p->RC);
  // Valid stays 0 here, so FLASH_EXT_UseValid refuses the instance, while FLASH_EXT_DetectCFI gets
  // in through FLASH_EXT_Use.
  if (p->AutoDetect != 0) {
    pPara->pInst = p;
    return 0;  /* valid once the CFI detection found the chip's algorithm */
  }
  if (pPara->pAlgoInfo == nullptr || pPara->pAlgoInfo->pAPI == nullptr) {
    SYS_MEM_Free(p);
    return -1;
  }
  // Not owned: the caller's description has to outlive the instance or its replacement by
  // detection.
  FLASH_EXT_SetAlgo(p, pPara->pAlgoInfo, 0);
  p->PageSizeShift = pPara->pAlgoInfo->PageSizeShift;
  p->Valid = 1;
  pPara->pInst = p;
  return 0;
}

// Releases host memory and leaves the target alone. FLASH_EXT_Restore needs the instance, so it
// has to run before this.
int FLASH_EXT_Destroy(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_EXT_INST* p = FLASH_EXT_Inst(pCtx);
  if (p == nullptr) {
    return 0;
  }
  if (p->OwnsAlgoInfo != 0) {
    FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(p->pAlgoInfo));
  }
  SYS_MEM_Free(p);
  return 0;
}

// Returns the instance after fetching the target information once. A failed fetch leaves
// FirstUseDone at 0, so the next call tries again.
FLASH_EXT_INST* FLASH_EXT_Use(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_EXT_INST* p = FLASH_EXT_Inst(pCtx);
  if (p == nullptr || p->Head.pfGetTargetInfo == nullptr) {
    return nullptr;
  }
  if (p->FirstUseDone != 0) {
    return p;
  }
  FLASH_TARGET_INFO Info;
  memset(&Info, 0, sizeof(Info));
  if (p->Head.pfGetTargetInfo(&Info) < 0) {
    return nullptr;
  }
  p->Target = Info;
  p->FirstUseDone = 1;
  RAMCODE_CONTEXT& c = p->RC;
  c.DoubleBuffer = c.IsAArch32 = c.SkipRestore = c.IdWordCached = 0;
  c.IdWord = 0;
  c.StackTopOff = c.StackSize = c.BufferAreaOff = c.BufferAreaSize = 0;
  // The handlers are copied once, so they must be installed before the first operation; a later
  // change in Head does not reach the engine through this code.
  c.Handlers.pfIsCanceled = p->Head.pfIsCanceled;
  c.Handlers.pfError = p->Head.pfError;
  c.Handlers.pfReadMem = p->Head.pfReadMem;
  c.Handlers.pOwner = p;
  c.pAlgoInfo = p->pAlgoInfo != nullptr ? &p->EngineInfo : nullptr;
  c.CoreId = Info.CoreId;
  c.IsAArch32 = (Info.CoreId >= kFirstAArch && Info.CoreId <= kLastAArch) ? 1 : 0;
  return p;
}

// Gate for operations that need a known algorithm: it fails until Create or the CFI detection has
// set Valid.
FLASH_EXT_INST* FLASH_EXT_UseValid(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_EXT_INST* p = FLASH_EXT_Use(pCtx);
  return p != nullptr && p->Valid != 0 && p->pAlgoInfo != nullptr ? p : nullptr;
}

int FLASH_EXT_Canceled(FLASH_EXT_INST* p) {
  return p->Head.pfIsCanceled != nullptr && p->Head.pfIsCanceled(p) != 0 ? 1 : 0;
}

void* FLASH_EXT_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId) {
  (void)pCtx;
  switch (FuncId) {
    case FLASH_FUNC_CRC:         return _Func(FLASH_EXT_CalcCRC);
    case FLASH_FUNC_QUEUE_INFO:  return _Func(FLASH_EXT_QueueInfo);
    case FLASH_FUNC_FLASH_INFO:  return _Func(FLASH_EXT_DetectCFI);
    case FLASH_FUNC_BLANK_CHECK: return _Func(FLASH_EXT_BlankCheck);
    default:                     return nullptr;
  }
}

// Reports the RAM buffer size in 32-bit words, 8192 bytes giving 2048, and returns 1 for the core
// families listed below, otherwise 0. The size is 0 until a preparation has calculated the RAM
// layout.
int FLASH_EXT_QueueInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_EXT_INST* p = FLASH_EXT_Use(pCtx);
  if (p == nullptr) {
    return 0;
  }
  if (p->Valid == 0) {
    return -1;
  }
  if (pPara != nullptr) {
    *static_cast<uint32_t*>(pPara) = p->BufferSize / 4;
  }
  // The family is the top byte in decimal: 0x0E gives 14 and returns 1, while 0x14 gives 20 and
  // returns 0.
  switch (p->Target.CoreId >> 24) {
    case 1: case 3: case 6: case 7: case 9: case 14: case 17:
      return 1;
    default:
      return 0;
  }
}

int FLASH_EXT_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                            int* pNumSectors) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr) {
    return -1;
  }
  return FLASH_TypeSectorInfo(p->paRegions, p->FlashBase, Sector, pAddr, pSize, pNumSectors);
}

int FLASH_EXT_WriteRAMCodeBuffer(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr || pBlock == nullptr) {
    return -1;
  }
  int n = RAMCODE_WriteBuffer(&p->RC, pBlock->Addr, pBlock->NumBytes, pBlock->pData);
  // A short write counts as a failure, not as partial success.
  return n == (int)pBlock->NumBytes ? 0 : -1;
}

int FLASH_EXT_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (pHz != nullptr) {
    *pHz = p->CPUClock;
  }
  return 0;
}

void FLASH_EXT_Params(const FLASH_EXT_INST* p, const uint32_t* paKind, uint32_t Sector, uint32_t* paOut) {
  FLASH_TypeParams(p->paRegions, p->FlashBase, p->CPUClock, 0, paKind, Sector, paOut);
}

// Fills in the command and base address, so callers set just the other parameters. A return of 0
// means the engine call succeeded; the RAM code's own verdict is in pResult->Status, which the
// caller has to check. On failure *pResult is left untouched.
int FLASH_EXT_Exec(FLASH_EXT_INST* p, uint32_t Type, const char* sMessage, uint32_t TimeoutMs,
                   RAMCODE_PARAMS* pParams, RAMCODE_RESULT* pResult) {
  pParams->CmdType = Type;
  pParams->BaseAddr = p->FlashBase;
  RAMCODE_RESULT r = {-1, 0, 0, 0};
  if (RAMCODE_ExecDirect(&p->RC, TimeoutMs < kMaxExecTimeoutMs ? TimeoutMs : kMaxExecTimeoutMs, sMessage, pParams,
                         &r) < 0) {
    return -1;
  }
  if (pResult != nullptr) {
    *pResult = r;
  }
  return 0;
}

/* Only a description the program built (a copy, flag 0x2000) holds script
 * functions in slots 0 and 1; the slots of the library's own descriptions
 * mean other things (slot 0: an error text), so they are never called here. */
static FLASH_SCRIPT_FUNC* _HostSlot(const FLASH_EXT_INST* p, uint32_t Slot) {
  if (p->pAlgoInfo == nullptr || (p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_COPY) == 0) {
    return nullptr;
  }
  return FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, Slot);
}

// Runs the host-side prepare if the description has one; having none counts as success.
// FLASH_EXT_Prepare calls it after the clock measurement, so a clock returned here replaces the
// measured one.
int FLASH_EXT_HostPrepare(FLASH_EXT_INST* p) {
  FLASH_SCRIPT_FUNC* pf = _HostSlot(p, FLASH_API_HOST_PREPARE);
  if (pf == nullptr) {
    return 0;
  }
  FLASH_SCRIPT_CALL Call;
  memset(&Call, 0, sizeof(Call));
  Call.pScript = p->pScript;
  Call.CPUClock = p->CPUClock;
  int r = pf(&Call);
  if (r < 0) {
    FLASH_TypeError(&p->Head, "Failed to perform host-sided Prepare()");
    return -1;
  }
  // A positive result is the CPU clock, e.g. 48000000; 0 keeps the value already known.
  if (r > 0) {
    p->CPUClock = (uint32_t)r;
  }
  return 0;
}

// Counterpart of FLASH_EXT_HostPrepare. After a detection it looks in the new description, which
// still has the function because _Apply carried both host slots over.
int FLASH_EXT_HostRestore(FLASH_EXT_INST* p) {
  FLASH_SCRIPT_FUNC* pf = _HostSlot(p, FLASH_API_HOST_RESTORE);
  if (pf == nullptr) {
    return 0;
  }
  FLASH_SCRIPT_CALL Call;
  memset(&Call, 0, sizeof(Call));
  Call.pScript = p->pScript;
  if (pf(&Call) < 0) {
    FLASH_TypeError(&p->Head, "Failed to perform host-sided Restore()");
    return -1;
  }
  return 0;
}
