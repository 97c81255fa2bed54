/* FLASH_CMSIS_Create: the "CMSIS" algorithm type's instance: what Create
 * checks of a CMSIS flash algorithm or KFL loader, the first-use step that
 * sets up the loader engine from the target, the small operations and the
 * operations table. The instance holds an ALGO_INFO of its own that shows
 * the loader to the engine (image, page shift, flags). */
#include <string.h>

#include "FLASH_CMSIS_Internal.h"
#include "PRINTF.h"
#include "RAMCODE_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const uint32_t kRegA64State = 41;  /* bit 4 set: AArch32 */

void _Refuse(FLASH_TEXT_FUNC* pfError, const char* sText) {
  if (pfError != nullptr) {
    pfError(sText);
  }
}

/* The flags of the held ALGO_INFO. */
uint16_t _HeldFlags(const FLASH_ALGO_CREATE_PARA* pPara) {
  // Bit 0 of the KFL flags turns on auto erase and bit 1 interrupts; interrupts can also be asked
  // for by IntEnabled alone.
  uint32_t KFL = pPara->u.Loader.KFLFlags;
  uint16_t f = FLASH_ALGO_FLAG_CLOCK_KIND9;
  if (KFL & 1u) {
    f |= FLASH_ALGO_FLAG_AUTO_ERASE;
  }
  if (KFL & 2u) {
    f |= FLASH_ALGO_FLAG_INT_ENABLED;
  }
  // COPY is the one flag taken over from the caller's ALGO_INFO. Its other flags are ignored,
  // because the held info describes the loader.
  if (pPara->pAlgoInfo != nullptr && (pPara->pAlgoInfo->Flags & FLASH_ALGO_FLAG_COPY) != 0) {
    f |= FLASH_ALGO_FLAG_COPY;
  }
  if (pPara->u.Loader.IntEnabled != 0) {
    f |= FLASH_ALGO_FLAG_INT_ENABLED;
  }
  return f;
}

// The prepare and restore entries must come as a pair, or both be absent, in which case Init and
// UnInit are both needed. A loader with only one half of the KFL pair is refused even if it has
// Init and UnInit. Erase and program each need one entry of either kind.
int _CheckEntries(const FLASH_CMSIS_INST* p, FLASH_TEXT_FUNC* pfError) {
  const bool Prepare = FLASH_CMSIS_Has(p, FLASH_LDR_KFL_PREPARE), Restore = FLASH_CMSIS_Has(p, FLASH_LDR_KFL_RESTORE);
  const bool Init = FLASH_CMSIS_Has(p, FLASH_LDR_INIT), UnInit = FLASH_CMSIS_Has(p, FLASH_LDR_UNINIT);
  if (Prepare != Restore || (!Prepare && !(Init && UnInit))) {
    _Refuse(pfError, "KFL algo error: Neither KOVREN_FL_Prepare() / KOVREN_FL_Restore() nor CMSIS Init() / UnInit() "
                     "entry point pair found");
    return -1;
  }
  if (!FLASH_CMSIS_Has(p, FLASH_LDR_ERASE_SECTOR) && !FLASH_CMSIS_Has(p, FLASH_LDR_KFL_ERASE)) {
    _Refuse(pfError, "KFL algo error: Neither KOVREN_FL_Erase() nor CMSIS EraseSector() found");
    return -1;
  }
  if (!FLASH_CMSIS_Has(p, FLASH_LDR_PROGRAM_PAGE) && !FLASH_CMSIS_Has(p, FLASH_LDR_KFL_PROGRAM)) {
    _Refuse(pfError, "KFL algo error: Neither KOVREN_FL_Program() nor CMSIS ProgramPage() found");
    return -1;
  }
  return 0;
}

// Checks the loader's description and copies it into the zeroed instance. Each refusal reports its
// text and returns -1, and FLASH_CMSIS_Create then frees the instance, so nothing is undone here.
int _Create(FLASH_CMSIS_INST* p, FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError) {
  const auto& L = pPara->u.Loader;
  char ac[160];
  p->pScript = pPara->pScript;
  // The instance keeps this pointer, not a copy of the image, so the image has to outlive the
  // instance.
  p->pImage = L.pImage;
  p->ImageSize = L.ImageSize;
  p->BaseAddr = pPara->BaseAddr;
  p->IsAArch64Loader = L.IsAArch64;
  p->ErasedValue = L.ErasedValue;
  // Points into the instance itself, so regions that the loader reports later, copied over
  // aRegions, are seen by FLASH_CMSIS_GetSectorInfo without further steps. For the same reason the
  // instance must not be moved in memory.
  p->paRegions = p->aRegions;
  p->pAlgoInfo = &p->AlgoInfo;
  p->Valid = 1;
  if (L.KFLFlags > FLASH_CMSIS_KFL_FLAGS_MAX) {
    PRINTF_Snprintf(ac, sizeof(ac), "KFL algo error: Unsupported KFL flags detected. (Supported = 0x%08X; Detected = 0x%08X)",
                  (unsigned)FLASH_CMSIS_KFL_FLAGS_MAX, (unsigned)L.KFLFlags);
    _Refuse(pfError, ac);
    return -1;
  }
  // A size is a power of two when its lowest set bit is its only one. 256 gives shift 8 and
  // passes; 384 gives shift 7, and 128 is not 384, so it is refused.
  int Shift = UTIL_FindLowestBit(L.PageSize);
  if (Shift < 0 || (1u << Shift) != L.PageSize) {
    PRINTF_Snprintf(ac, sizeof(ac),
                  "KFL algo error: Only power of 2 are supported for FlashDevice.szPage / FlashDevice.PageSize (found: %u)",
                  (unsigned)L.PageSize);
    _Refuse(pfError, ac);
    return -1;
  }
  p->PageShift = (uint32_t)Shift;
  ALGO_INFO& A = p->AlgoInfo;
  A.pImageLE = L.pImage;
  A.SizeImageLE = L.ImageSize;
  // Falls back to the instance's own NullApi, so the held info has an API pointer in either case.
  A.pAPI = (pPara->pAlgoInfo != nullptr && pPara->pAlgoInfo->pAPI != nullptr) ? pPara->pAlgoInfo->pAPI : &p->NullApi;
  A.PageSizeShift = p->PageShift;
  A.Flags = _HeldFlags(pPara);
  memcpy(p->aRegions, L.aRegions, sizeof(L.aRegions));
  p->ProgramTimeout = L.ProgramTimeout;
  p->EraseTimeout = L.EraseTimeout;
  if (p->ProgramTimeout == 0) {
    _Refuse(pfError, "KFL algo error: FlashDevice.toProg / FlashDevice.TimeoutProgram must not be == 0");
    return -1;
  }
  if (p->EraseTimeout == 0) {
    _Refuse(pfError, "KFL algo error: FlashDevice.toErase / FlashDevice.TimeoutErase must not be == 0");
    return -1;
  }
  // The offsets must be in place before _CheckEntries and the chip erase test below, since
  // FLASH_CMSIS_Has reads them from the instance.
  memcpy(p->aEntryOff, L.aEntryOff, sizeof(p->aEntryOff));
  if (_CheckEntries(p, pfError) < 0) {
    return -1;
  }
  if (FLASH_CMSIS_Has(p, FLASH_LDR_ERASE_CHIP) || FLASH_CMSIS_Has(p, FLASH_LDR_KFL_ERASE_CHIP)) {
    A.Flags |= FLASH_ALGO_FLAG_CHIP_ERASE;
  }
  /* The engine's static base is an offset from the image start: the data
   * segment's address less the address the image starts at. */
  p->DataSegOff = L.DataAddr - L.ImageAddr;
  RAMCODE_LdrReset(&p->Ldr);
  p->CPUClock = 0;
  return 0;
}

void* _Func(FLASH_OPT_FUNC* pf) { return reinterpret_cast<void*>(pf); }

}  // namespace

// The initializers are positional, so their order must follow the fields of FLASH_ALGO_OPS. A null
// entry marks an operation this type does not offer.
const FLASH_ALGO_OPS FLASH_CMSIS_Ops = {
    "CMSIS",
    FLASH_CMSIS_GetFunc,
    FLASH_CMSIS_Program,
    FLASH_CMSIS_EraseSectors,
    FLASH_CMSIS_EraseChip,
    FLASH_CMSIS_GetSectorInfo,
    FLASH_CMSIS_Create,
    FLASH_Destroy,
    FLASH_CMSIS_Prepare,
    FLASH_CMSIS_Restore,
    nullptr,  /* ProgramBlock */
    nullptr,  /* WriteRAMCodeBuffer */
    FLASH_CMSIS_GetCPUClock,
    FLASH_SetProgressHandler,
    FLASH_SetLogHandler,
    FLASH_SetErrorHandler,
    FLASH_SetIsCanceledHandler,
    FLASH_SetReadMemHandler,
    FLASH_SetGetTargetInfoHandler,
    FLASH_CMSIS_GetErasedValue,
};

FLASH_CMSIS_INST* FLASH_CMSIS_Inst(const FLASH_OP_CONTEXT* pCtx) {
  return pCtx != nullptr ? static_cast<FLASH_CMSIS_INST*>(pCtx->pInst) : nullptr;
}

// Translates the entry into its place in the create order and looks at the offset there. Offset 0
// is a valid entry at the start of the image; only a negative offset means absent.
int FLASH_CMSIS_Has(const FLASH_CMSIS_INST* p, FLASH_LDR_ENTRY Entry) {
  int i = FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CREATE, (uint32_t)Entry);
  return (i >= 0 && p->aEntryOff[i] >= 0) ? 1 : 0;
}

// Hands the new instance over in pPara->pInst, and only on success; on failure that field is left
// as it was. A missing image is refused without a text.
int FLASH_CMSIS_Create(FLASH_ALGO_CREATE_PARA* pPara, FLASH_TEXT_FUNC* pfError) {
  if (pPara == nullptr) {
    return -1;
  }
  auto* p = static_cast<FLASH_CMSIS_INST*>(SYS_MEM_Alloc(sizeof(FLASH_CMSIS_INST), "FLASH_CMSIS: Instance"));
  if (p == nullptr) {
    return -1;
  }
  // Zeroing also leaves FirstUseDone at 0, so the target setup is put off until FLASH_CMSIS_Use is
  // called.
  memset(p, 0, sizeof(*p));
  p->Head.pfError = pfError;
  if (pPara->u.Loader.pImage == nullptr || _Create(p, pPara, pfError) < 0) {
    SYS_MEM_Free(p);
    return -1;
  }
  pPara->pInst = p;
  return 0;
}

// Returns the instance ready for use and sets up the loader engine on the first call. A failure
// during setup leaves FirstUseDone at 0, so the next call tries again from the start. NeedValid
// set to 0 also lets an instance through whose Valid is 0.
FLASH_CMSIS_INST* FLASH_CMSIS_Use(const FLASH_OP_CONTEXT* pCtx, int NeedValid) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Inst(pCtx);
  if (p == nullptr) {
    return nullptr;
  }
  if (p->FirstUseDone == 0) {
    // The handlers have to be set before the first use: this one supplies the target info, and the
    // others are copied into the engine below.
    if (p->Head.pfGetTargetInfo == nullptr) {
      return nullptr;
    }
    FLASH_TARGET_INFO Info;
    memset(&Info, 0, sizeof(Info));
    if (p->Head.pfGetTargetInfo(&Info) < 0) {
      return nullptr;
    }
    uint8_t A64State = 0;
    // Only cores with 0x14 in the top byte of CoreId are asked for their execution state. For
    // others A64State stays 0 and the loader's kind is not compared.
    if ((Info.CoreId >> 24) == 0x14) {
      uint32_t Reg = kRegA64State;
      uint64_t v = 0;
      RAMCODE_Probe()->pfReadRegs64(&Reg, &v, nullptr, 1);
      // A clear bit 4 means AArch64: 0x3C5 gives 1, while 0x1D3 has the bit set and gives 0.
      A64State = (v & 0x10u) == 0 ? 1 : 0;
      // Loader and core must agree, because code for one state cannot run in the other. Both
      // refusals come before anything is stored in the instance.
      if (p->IsAArch64Loader != 0 && A64State == 0) {
        FLASH_TypeError(&p->Head, "Core is in AArch32 mode but passed RAMCode is for AArch64");
        return nullptr;
      }
      if (p->IsAArch64Loader == 0 && A64State != 0) {
        FLASH_TypeError(&p->Head, "Core is in AArch64 mode but passed RAMCode is for AArch32");
        return nullptr;
      }
    }
    p->IsAArch64State = A64State;
    p->Target = Info;
    p->FirstUseDone = 1;
    p->InitType = 0;
    RAMCODE_LDR_CONTEXT& L = p->Ldr;
    // Copied once during setup. A handler that is set in the instance afterwards is not picked up
    // by this code again.
    L.Handlers.pfIsCanceled = p->Head.pfIsCanceled;
    L.Handlers.pfError = p->Head.pfError;
    /* the loader's read needs the read handler (without it every read fails) */
    L.Handlers.pfReadMem = p->Head.pfReadMem;
    L.Handlers.pOwner = p;
    L.pAlgoInfo = p->pAlgoInfo;
    L.DataSegOff = p->DataSegOff;
    L.CoreId = Info.CoreId;
    L.CPUClock = p->CPUClock;
    L.InitType = 0;
    // The create parameters and the engine list the entry points in different orders, so the
    // offsets are mapped and not copied. This comes before RAMCODE_LdrCanLoop, which is handed the
    // same context.
    FLASH_MapLoaderEntries(L.aEntryOff, FLASH_LDR_ORDER_ENGINE, p->aEntryOff, FLASH_LDR_ORDER_CREATE);
    L.DoubleBuffer = RAMCODE_LdrCanLoop(&L) ? 1 : 0;
    L.IsAArch64 = A64State;
    p->pfEntry19 = FLASH_GetLibHook(19);
    p->pfEntry20 = FLASH_GetLibHook(20);
  }
  if (NeedValid != 0 && p->Valid == 0) {
    return nullptr;
  }
  return p;
}

// Goes through FLASH_CMSIS_Inst and not FLASH_CMSIS_Use, so asking for a function never touches
// the target. CRC, blank check and verify are offered only if the loader has an entry for them. A
// null for blank check makes FLASH_CheckBlank read and compare instead.
void* FLASH_CMSIS_GetFunc(const FLASH_OP_CONTEXT* pCtx, uint32_t FuncId) {
  const FLASH_CMSIS_INST* p = FLASH_CMSIS_Inst(pCtx);
  if (p == nullptr) {
    return nullptr;
  }
  switch (FuncId) {
    case FLASH_FUNC_CRC:
      return FLASH_CMSIS_Has(p, FLASH_LDR_KFL_CALC_CRC) ? _Func(FLASH_CMSIS_CalcCRC) : nullptr;
    case FLASH_FUNC_FLASH_INFO:
      return _Func(FLASH_CMSIS_GetFlashInfo);
    case FLASH_FUNC_WAIT:
      return _Func(FLASH_CMSIS_Wait);
    case FLASH_FUNC_BLANK_CHECK:
      return (FLASH_CMSIS_Has(p, FLASH_LDR_KFL_CHECK_BLANK) || FLASH_CMSIS_Has(p, FLASH_LDR_BLANK_CHECK))
                 ? _Func(FLASH_CMSIS_BlankCheck)
                 : nullptr;
    case FLASH_FUNC_READ:
      return _Func(FLASH_CMSIS_Read);
    case FLASH_FUNC_VERIFY:
      return (FLASH_CMSIS_Has(p, FLASH_LDR_KFL_VERIFY) || FLASH_CMSIS_Has(p, FLASH_LDR_VERIFY))
                 ? _Func(FLASH_CMSIS_Verify)
                 : nullptr;
    default:
      return nullptr;
  }
}

int FLASH_CMSIS_GetSectorInfo(const FLASH_OP_CONTEXT* pCtx, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize,
                              int* pNumSectors) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  if (p == nullptr) {
    return -1;
  }
  return FLASH_TypeSectorInfo(p->paRegions, p->BaseAddr, Sector, pAddr, pSize, pNumSectors);
}

int FLASH_CMSIS_GetCPUClock(const FLASH_OP_CONTEXT* pCtx, uint32_t* pHz) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  if (p == nullptr) {
    return -1;
  }
  if (pHz != nullptr) {
    *pHz = p->CPUClock;
  }
  return 0;
}

// Needs no target access. A null context gives the default value, a context without an instance
// -1.
int FLASH_CMSIS_GetErasedValue(const FLASH_OP_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return FLASH_ERASED_VALUE_DEFAULT;
  }
  const FLASH_CMSIS_INST* p = FLASH_CMSIS_Inst(pCtx);
  return p != nullptr ? (int)(p->ErasedValue & 0xFFu) : -1;
}

// Runs one command and waits until all queued commands are done, so pResult can be read on return.
// A negative answer means the command could not be run; what the loader itself reported is in the
// result and is left to the caller.
int FLASH_CMSIS_RunCmd(FLASH_CMSIS_INST* p, RAMCODE_CMD* pReq, RAMCODE_RESULT* pResult, int* pSeqNo) {
  FLASH_RESULT_COPY Copy = {pResult};
  // The result is fetched through the after hook. If the request already brings its own hook, that
  // one is kept and pResult is not filled here.
  if (pReq->pfAfter == nullptr && pResult != nullptr) {
    pReq->pfAfter = FLASH_CopyResult;
    pReq->pAfterData = &Copy;
    pReq->AfterDataLen = sizeof(Copy);
  }
  int s = RAMCODE_LdrExec(&p->Ldr, pReq);
  if (pSeqNo != nullptr) {
    *pSeqNo = s;
  }
  if (s < 0 || RAMCODE_LdrWaitAll(&p->Ldr) < 0) {
    return -1;
  }
  return 0;
}
