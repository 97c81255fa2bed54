/* FLASH_INTERN_Create: the "Internal (Normal)" algorithm type's instance:
 * Create, the first-use step that sets up the RAMCode engine from the
 * target, the operations table, the small operations and optional
 * functions, and the helpers of the type's commands (parameter words, the
 * address hook, the texts of failed statuses). Types 3 and 4 keep private
 * copies of their sector table and description, which the device
 * description replaces. */
#include <string.h>

#include "FLASH_INTERN_Internal.h"
#include "PRINTF.h"
#include "RAMCODE_Internal.h"
#include "SYS_MEM.h"

namespace {

const uint32_t kRegA64State = 41;  /* bit 4 set: AArch32 */
// For this core type FLASH_INTERN_QueueInfo answers 0 and leaves the caller's size unwritten.
const uint32_t kCoreTypeNoRun = 21;

// True for the types that own their description. It decides both the copying in Create and whether
// GetFunc offers the device information.
bool _Describes(uint32_t AlgoType) {
  return AlgoType == FLASH_ALGO_TYPE_INTERN_3 || AlgoType == FLASH_ALGO_TYPE_INTERN_3_LARGE;
}

// The pointer must be cast back to FLASH_OPT_FUNC before it is called.
void* _Func(FLASH_OPT_FUNC* pf) { return reinterpret_cast<void*>(pf); }

}  // namespace

// The entries are matched by position, so their order must follow the members of FLASH_ALGO_OPS.
// Two entries of the same signature could be swapped without a compiler error.
const FLASH_ALGO_OPS FLASH_INTERN_Ops = {
    "Internal (Normal)",
    FLASH_INTERN_GetFunc,
    FLASH_INTERN_Program,
    FLASH_INTERN_EraseSectors,
    FLASH_INTERN_EraseChip,
    FLASH_INTERN_GetSectorInfo,
    FLASH_INTERN_Create,
    FLASH_Destroy,
    FLASH_INTERN_Prepare,
    FLASH_INTERN_Restore,
    FLASH_INTERN_ProgramBlock,
    FLASH_INTERN_WriteRAMCodeBuffer,
    FLASH_INTERN_GetCPUClock,
    FLASH_SetProgressHandler,
    FLASH_SetLogHandler,
    FLASH_SetErrorHandler,
    FLASH_SetIsCanceledHandler,
    FLASH_SetReadMemHandler,
    FLASH_SetGetTargetInfoHandler,
    FLASH_INTERN_GetErasedValue,
};

// Fetches the instance without the first-use step, for callers that must work before the target is
// known.
FLASH_INTERN_INST* FLASH_INTERN_Inst(const FLASH_OP_CONTEXT* pCtx) {
  return pCtx != nullptr ? static_cast<FLASH_INTERN_INST*>(pCtx->pInst) : nullptr;
}

// Builds the instance from the parameters alone; the target is first asked in FLASH_INTERN_Use.
// pInst is written only on success.
int FLASH_INTERN_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError) {
  // The type is checked as a range, which relies on the numeric order of the constants, from
  // FLASH_ALGO_TYPE_INTERN up to FLASH_ALGO_TYPE_INTERN_3_LARGE.
  if (pPara == nullptr || pPara->AlgoType < FLASH_ALGO_TYPE_INTERN || pPara->AlgoType > FLASH_ALGO_TYPE_INTERN_3_LARGE ||
      pPara->paRegions == nullptr || pPara->pAlgoInfo == nullptr || pPara->pAlgoInfo->pAPI == nullptr) {
    return -1;
  }
  auto* p = static_cast<FLASH_INTERN_INST*>(SYS_MEM_Alloc(sizeof(FLASH_INTERN_INST), "FLASH_INTERN: Instance"));
  if (p == nullptr) {
    return -1;
  }
  memset(p, 0, sizeof(*p));
  p->Head.pfError = pfError;
  p->AlgoType = pPara->AlgoType;
  p->BaseAddr = pPara->BaseAddr;
  if (_Describes(p->AlgoType)) {
    // Copying stops before the entry with no sectors. That end entry need not be copied, since the
    // memset above left zeros behind the last region.
    for (uint32_t i = 0; i < FLASH_MAX_REGIONS && pPara->paRegions[i].NumSectors != 0; ++i) {
      p->aRegions[i] = pPara->paRegions[i];
    }
    // Working on a copy lets ExtraRAM be raised to the minimum without changing the caller's
    // description.
    p->AlgoInfo = *pPara->pAlgoInfo;
    if (p->AlgoInfo.ExtraRAM < FLASH_INTERN_MIN_EXTRA_RAM) {
      p->AlgoInfo.ExtraRAM = FLASH_INTERN_MIN_EXTRA_RAM;
    }
    p->paRegions = p->aRegions;
    p->pAlgoInfo = &p->AlgoInfo;
  } else {
    // These types keep the caller's pointers, so the table and the description must outlive the
    // instance.
    p->paRegions = pPara->paRegions;
    p->pAlgoInfo = pPara->pAlgoInfo;
  }
  p->AlignShift = p->pAlgoInfo->PageSizeShift;
  p->Initialised = 1;
  RAMCODE_Init(&p->RC);
  pPara->pInst = p;
  return 0;
}

// Returns the instance ready for use and sets up the RAMCode engine on the first successful call.
// If the target information cannot be had, FirstUseDone stays 0 and the next call tries again.
FLASH_INTERN_INST* FLASH_INTERN_Use(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  if (p == nullptr) {
    return nullptr;
  }
  if (p->FirstUseDone == 0) {
    if (p->Head.pfGetTargetInfo == nullptr) {
      return nullptr;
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
    // The handlers are copied into the engine once, during this step, so they have to be installed
    // before the first operation that comes through here.
    c.Handlers.pfIsCanceled = p->Head.pfIsCanceled;
    c.Handlers.pfError = p->Head.pfError;
    c.Handlers.pfReadMem = p->Head.pfReadMem;
    c.Handlers.pOwner = p;
    c.pAlgoInfo = p->pAlgoInfo;
    c.CoreId = Info.CoreId;
    c.DoubleBuffer = (p->AlgoType == FLASH_ALGO_TYPE_INTERN_LARGE || p->AlgoType == FLASH_ALGO_TYPE_INTERN_3_LARGE) ? 1 : 0;
    // The top byte of the core id is the core type. For this type the processor state is read from
    // the probe; v starts at 0, which counts as not AArch32 unless the read stores bit 4.
    if ((Info.CoreId >> 24) == 0x14) {
      uint32_t Reg = kRegA64State, v = 0;
      RAMCODE_Probe()->pfReadRegs(&Reg, &v, nullptr, 1);
      c.IsAArch32 = (v & 0x10u) != 0 ? 1 : 0;
    }
    p->pfEntry19 = FLASH_GetLibHook(19);
    p->pfEntry20 = FLASH_GetLibHook(20);
  }
  return p->Initialised != 0 ? p : nullptr;
}

int FLASH_INTERN_IsDouble(const FLASH_INTERN_INST* p) { return p->RC.DoubleBuffer != 0 ? 1 : 0; }
uint32_t FLASH_INTERN_CoreType(const FLASH_INTERN_INST* p) { return p->Target.CoreId >> 24; }
// Without a handler the operation counts as not cancelled.
int FLASH_INTERN_Canceled(FLASH_INTERN_INST* p) {
  return p->Head.pfIsCanceled != nullptr && p->Head.pfIsCanceled(p) != 0 ? 1 : 0;
}

// Needs no target setup, so it can be asked right after Create. Callers must expect null, both for
// an unknown id and for the device information of a type that does not own its description.
void* FLASH_INTERN_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId) {
  const FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  switch (FuncId) {
    case FLASH_FUNC_CRC:         return _Func(FLASH_INTERN_CalcCRC);
    case FLASH_FUNC_QUEUE_INFO:  return _Func(FLASH_INTERN_QueueInfo);
    case FLASH_FUNC_FLASH_INFO:
      return (p != nullptr && _Describes(p->AlgoType)) ? _Func(FLASH_INTERN_GetDeviceInfo) : nullptr;
    case FLASH_FUNC_CONST_ONE:   return _Func(FLASH_INTERN_ConstOne);
    case FLASH_FUNC_CHECKSUM:    return _Func(FLASH_INTERN_CalcChecksum);
    case FLASH_FUNC_WAIT:        return _Func(FLASH_INTERN_Wait);
    case FLASH_FUNC_BLANK_CHECK: return _Func(FLASH_INTERN_BlankCheck);
    case FLASH_FUNC_VERSION:     return _Func(FLASH_INTERN_GetVersion);
    default:                     return nullptr;
  }
}

// Returns 1 for the core types listed below, 0 for others or when the target is not known, and -1
// for an instance that is not initialised.
int FLASH_INTERN_QueueInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  if (p == nullptr) {
    return 0;
  }
  // Called for its setup only. Its null result would not tell a failed target query from an
  // uninitialised instance, so the two fields are tested separately.
  FLASH_INTERN_Use(pCtx);
  if (p->FirstUseDone == 0) {
    return 0;
  }
  if (p->Initialised == 0) {
    return -1;
  }
  const uint32_t Type = FLASH_INTERN_CoreType(p);
  if (Type == kCoreTypeNoRun) {
    return 0;
  }
  // The size is also written for core types that then answer 0. A BufferSize of 0x2000 gives
  // 0x800, or 0x400 with the double buffer, where each half counts alone.
  if (pPara != nullptr) {
    *static_cast<uint32_t*>(pPara) = p->BufferSize / (FLASH_INTERN_IsDouble(p) ? 8 : 4);
  }
  switch (Type) {
    case 1: case 3: case 6: case 7: case 9: case 14: case 17:
      return 1;
    default:
      return 0;
  }
}

int FLASH_INTERN_ConstOne(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  (void)pCtx;
  (void)pPara;
  return 1;
}

int FLASH_INTERN_Wait(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  (void)pPara;
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  RAMCODE_WaitAll(&p->RC);
  return 0;
}

int FLASH_INTERN_GetVersion(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  (void)pPara;
  FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  return p != nullptr ? (int)RAMCODE_GetIdWord(&p->RC) : 0;
}

int FLASH_INTERN_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                               int* pNumSectors) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  return FLASH_TypeSectorInfo(p->paRegions, p->BaseAddr, Sector, pAddr, pSize, pNumSectors);
}

// FLASH_INTERN_Use comes first so that the target information and the engine are in place before
// the target is prepared.
int FLASH_INTERN_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize) {
  return FLASH_INTERN_Use(pCtx) == nullptr ? -1 : FLASH_INTERN_PrepareTarget(pCtx, Hint, pBufferSize, 1);
}

int FLASH_INTERN_Restore(const FLASH_OP_CONTEXT* pCtx) {
  return FLASH_INTERN_Use(pCtx) == nullptr ? -1 : FLASH_INTERN_RestoreTarget(pCtx);
}

int FLASH_INTERN_WriteRAMCodeBuffer(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr || pBlock == nullptr) {
    return -1;
  }
  // Addr is handed on as the position in the RAMCode buffer, with no flash base subtracted. A
  // partial write is reported as a failure.
  int n = RAMCODE_WriteBuffer(&p->RC, pBlock->Addr, pBlock->NumBytes, pBlock->pData);
  return n == (int)pBlock->NumBytes ? 0 : -1;
}

// Reports the stored clock and measures nothing itself. The value is 0 until one is stored, and
// still returns success, so callers such as FLASH_LogCPUSpeed must test for 0 Hz.
int FLASH_INTERN_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (pHz != nullptr) {
    *pHz = p->CPUClock;
  }
  return 0;
}

// A null context yields the default value, a context without an instance -1. Otherwise the
// algorithm's library is asked about the first four bytes of the bank, if it has such a function.
int FLASH_INTERN_GetErasedValue(const FLASH_OP_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return FLASH_ERASED_VALUE_DEFAULT;
  }
  const FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  if (p == nullptr) {
    return -1;
  }
  ALGO_LIB_ERASED_VALUE_FUNC* pf = FLASH_ApiLibErasedValue(p->pAlgoInfo->pAPI);
  return pf != nullptr ? pf(p->BaseAddr, p->BaseAddr + 3) : FLASH_ERASED_VALUE_DEFAULT;
}

// Collects every value a parameter word may stand for, then picks three by their kinds. paKind and
// paOut must each hold three entries.
void FLASH_INTERN_Params(const FLASH_INTERN_INST* p, const uint32_t* paKind, uint32_t Sector, uint32_t* paOut) {
  FLASH_PARAM_VALUES v;
  memset(&v, 0, sizeof(v));
  v.BaseAddr = p->BaseAddr;
  v.Arg = Sector;
  FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, Sector, &v.SectorAddr, &v.SectorSize);
  v.CPUClock = p->CPUClock;
  v.TotalSize = FLASH_GetRegionsSize(p->paRegions, 1, 0);
  ALGO_LIB_KIND9_FUNC* pf = FLASH_ApiLibKind9(p->pAlgoInfo->pAPI);
  // Needs the sector address, so the sector lookup above has to come first.
  v.TypeValue = pf != nullptr ? pf(p->BaseAddr, v.SectorAddr, Sector, p->CPUClock) : 0;
  for (uint32_t i = 0; i < 3; ++i) {
    paOut[i] = FLASH_GetParamValue(paKind[i], &v);
  }
}

// Lets the algorithm's library replace an address through the pointer it is given; without a hook
// the address comes back unchanged.
uint32_t FLASH_INTERN_HookAddr(const FLASH_INTERN_INST* p, uint32_t Addr) {
  ALGO_LIB_ADDR_HOOK_FUNC* pf = FLASH_ApiLibAddrHook(p->pAlgoInfo->pAPI);
  if (pf != nullptr) {
    // Preset to the address itself, which the hook receives if the lookup stores no sector
    // address.
    uint32_t SectorAddr = Addr;
    int Index = 0;
    FLASH_FindSector(p->paRegions, p->BaseAddr, 1, &Index, &SectorAddr, Addr);
    pf(p->BaseAddr, &Addr, &SectorAddr, 0);
  }
  return Addr;
}

// Builds the complete error message for a failed command. Negative statuses are explained by the
// algorithm's own library where it can do so, all others by the general status table.
void FLASH_INTERN_StatusText(const ALGO_INFO* pInfo, FLASH_INTERN_OP Op, int32_t Status, uint32_t Addr,
                             uint32_t Sector, char* sBuf, uint32_t BufSize) {
  // The 64 extra bytes hold the prefix and brackets added below, so the longest status text still
  // fits whole.
  char acWhy[FLASH_INTERN_ERROR_TEXT + 64];
  if (Status < 0) {
    char acText[FLASH_INTERN_ERROR_TEXT];
    ALGO_LIB_ERROR_TEXT_FUNC* pf = FLASH_ApiLibErrorText(pInfo->pAPI);
    if (pf != nullptr) {
      acText[0] = 0;
      // The library expects the positive number, so status -5 is passed as 5. The text is emptied
      // before and terminated after the call, in case the library writes nothing or fills the
      // whole buffer.
      pf(acText, sizeof(acText), -Status, Addr);
      acText[sizeof(acText) - 1] = 0;
    } else {
      FLASH_GetRAMCodeStatusText(Status, acText, sizeof(acText));
    }
    uint32_t Number = 0, Variant = 0;
    if (FLASH_GetAlgoId(pInfo, &Number, &Variant) >= 0) {
      PRINTF_Snprintf(acWhy, sizeof(acWhy), "(Algo%d: %s)", (int)Number, acText);
    } else {
      PRINTF_Snprintf(acWhy, sizeof(acWhy), "(Unknown algo: %s)", acText);
    }
  } else {
    FLASH_GetRAMCodeStatusText(Status, acWhy, sizeof(acWhy));
  }
  switch (Op) {
    case FLASH_INTERN_OP_PROGRAM:
      PRINTF_Snprintf(sBuf, (int32_t)BufSize, "Programming failed @ address 0x%08X %s", Addr, acWhy);
      break;
    case FLASH_INTERN_OP_CHIP_ERASE:
      PRINTF_Snprintf(sBuf, (int32_t)BufSize, "Failed to erase chip @ address 0x%08X %s", Addr, acWhy);
      break;
    // Every other operation is worded as a sector erase, the only message that uses Sector.
    default:
      PRINTF_Snprintf(sBuf, (int32_t)BufSize, "Failed to erase sectors %d @ address 0x%08X %s", (int)Sector, Addr,
                      acWhy);
  }
}
