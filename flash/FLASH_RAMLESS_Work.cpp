/* FLASH_RAMLESS_Work: erasing, programming and verifying through the
 * loader's script functions (ALGO_API slots 2, 3, 4). Transfers are cut
 * into script blocks no larger than the description's block limit, in
 * units of the programming unit, the split recomputed for the rest after
 * every block; a program block that holds only erased bytes is skipped
 * unless the algorithm or the operation says otherwise. Progress is
 * reported before an error text, so the dialog shows the block that failed. */
#include <string.h>

#include "FLASH_RAMLESS_Internal.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

// Accepted as success beside 0, the first only for erasing and the second only for programming. A
// verification succeeds only with 0.
const uint32_t kEraseOK = 0x40000001u, kProgramOK = 0x40000000u;
// Caps the unit shift, because shifting a 32-bit value by 32 or more is undefined.
const uint32_t kMaxShift = 30;

/* The parameter words of a script call from the kinds for a sector. */
void _Params(const FLASH_RAMLESS_INST* p, const uint32_t* paKind, uint32_t Sector, uint32_t* paOut) {
  FLASH_TypeParams(p->paRegions, p->BaseAddr, p->CPUClock, 0, paKind, Sector, paOut);
}

bool _Canceled(FLASH_RAMLESS_INST* p) { return p->Head.pfIsCanceled != nullptr && p->Head.pfIsCanceled(p) != 0; }

/* "<what> @ address 0x%08X (<status>)" with the type's status texts; the
 * two-blank form for a status above 8; then the "FLASH_RAMLESS:" line. */
void _Fail(FLASH_RAMLESS_INST* p, const char* sWhat, const char* sWide, uint32_t Addr, int32_t Status,
           const char* sLine) {
  char acWhy[64];
  // Statuses 1 to 7 have their own texts. A negative one is printed with its sign turned, so -3
  // gives "(Unspecified error #3)". sWide may end in a blank, which together with the one in the
  // format makes the two-blank form.
  if (Status > 8) {
    FLASH_TypeError(&p->Head, "%s 0x%08X (unspecified error)", sWide, Addr);
  } else {
    if (Status >= 1 && Status <= 7) {
      FLASH_GetRAMCodeStatusText(Status, acWhy, sizeof(acWhy));
    } else {
      PRINTF_Snprintf(acWhy, (int32_t)sizeof(acWhy), "(Unspecified error #%d)", (int)-Status);
    }
    FLASH_TypeError(&p->Head, "%s 0x%08X %s", sWhat, Addr, acWhy);
  }
  FLASH_TypeError(&p->Head, "%s", sLine);
}

int32_t _Call(FLASH_RAMLESS_INST* p, uint32_t Slot, const void* pData, uint32_t NumBytes, const uint32_t* paArg,
              uint32_t NumArgs) {
  FLASH_SCRIPT_CALL Call;
  memset(&Call, 0, sizeof(Call));
  Call.pScript = p->pScript;
  Call.pData = pData;
  Call.NumBytes = NumBytes;
  Call.paArg = paArg;
  Call.NumArgs = NumArgs;
  // The slot is called without a test, so _Erase and _Transfer check it before they start.
  return FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, Slot)(&Call);
}

/* NumSectors from First through the erase slot, or (Chip) the mass erase. */
int _Erase(const FLASH_OP_CONTEXT* pCtx, FLASH_RAMLESS_INST* p, uint32_t First, uint32_t NumSectors, bool Chip) {
  const uint16_t Flags = p->pAlgoInfo->Flags;
  const FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  if (FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, FLASH_API_SCRIPT_ERASE) == nullptr) {
    return -1;
  }
  const uint32_t End = First + NumSectors;
  // In chip mode the body runs once and returns. Otherwise s moves from First to End, for example
  // over 4, 5 and 6 for three sectors from 4.
  for (uint32_t s = First; s < End || Chip;) {
    // With the multi-erase flag all remaining sectors go into one call, so the loop ends after one
    // round. Without it there is one call per sector, and cancellation can take effect between
    // them.
    const uint32_t n = Chip ? NumSectors : (Flags & FLASH_ALGO_FLAG_MULTI_ERASE) != 0 ? End - s : 1;
    uint32_t Addr = p->BaseAddr, Bytes = 0;
    if (Chip) {
      Bytes = FLASH_GetRegionsSize(p->paRegions, 1, 0);
    } else {
      FLASH_TypeSectorSpan(p->paRegions, p->BaseAddr, s, n, &Addr, &Bytes);
    }
    char ac[128];
    FLASH_TypeEraseText(Chip ? 1 : 0, Addr, Bytes, n, ac, sizeof(ac));
    // Closes the stage before, then announces the erase with 0 bytes so that only the text
    // changes. The bytes are counted after the script call.
    FLASH_TypeProgress(&T, FLASH_STAGE_ERASE_PREP, nullptr, Addr, FLASH_PROGRESS_CLOSE);
    FLASH_TypeProgress(&T, FLASH_STAGE_ERASE, ac, Addr, 0);
    // The first word is the number of sectors, with 0 standing for the mass erase. The three
    // parameter words follow.
    uint32_t aArg[4] = {Chip ? 0 : n, 0, 0, 0};
    _Params(p, p->pAlgoInfo->EraseParam, Chip ? 0 : s, aArg + 1);
    const int32_t r = _Call(p, FLASH_API_SCRIPT_ERASE, nullptr, 0, aArg, 4);
    FLASH_TypeProgress(&T, FLASH_STAGE_ERASE, nullptr, Addr, Bytes);
    if (r != 0 && (uint32_t)r != kEraseOK) {
      char acWhat[64];
      PRINTF_Snprintf(acWhat, (int32_t)sizeof(acWhat), Chip ? "Failed to erase chip %d @ address" :
                                                              "Failed to erase sectors %d @ address", (int)s);
      _Fail(p, acWhat, acWhat, Addr, r,
            Chip ? "FLASH_RAMLESS: Failed to mass erase target via Zelvo" : "FLASH_RAMLESS: Failed to erase target via Zelvo");
      return -1;
    }
    if (Chip) {
      return 0;
    }
    s += n;
    // Cancellation returns 0 like success, so a caller cannot tell from the result whether all
    // sectors were erased.
    if (_Canceled(p)) {
      return 0;
    }
  }
  return 0;
}

/* Programs (pData may be null) or verifies a byte range in script blocks. */
int _Transfer(const FLASH_OP_CONTEXT* pCtx, FLASH_RAMLESS_INST* p, bool Program, const uint8_t* pData, uint32_t Addr,
              uint32_t NumBytes, uint32_t Sector) {
  const uint32_t Slot = Program ? FLASH_API_SCRIPT_PROGRAM : FLASH_API_SCRIPT_VERIFY;
  if (FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, Slot) == nullptr) {
    return -1;
  }
  const uint32_t Shift = p->pAlgoInfo->PageSizeShift > kMaxShift ? kMaxShift : p->pAlgoInfo->PageSizeShift;
  const uint32_t Limit = p->pAlgoInfo->ExtraRAM;
  const uint16_t Flags = p->pAlgoInfo->Flags;
  const FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  const uint32_t Stage = Program ? FLASH_STAGE_PROGRAM : FLASH_STAGE_VERIFY;
  uint32_t aArg[5] = {0, 0, 0, 0, 0};
  // The parameter words are worked out once, for the sector the range starts in, and used for
  // every block. Words 0 and 1 are set per block to its address and size.
  _Params(p, p->pAlgoInfo->ProgramParam, Sector, aArg + 2);
  for (uint32_t Done = 0; Done < NumBytes;) {
    const uint32_t e = FLASH_RAMLESS_BlockSize(NumBytes - Done, Limit, Shift), At = Addr + Done;
    const uint8_t* pBlock = pData != nullptr ? pData + Done : nullptr;
    // Skipping needs data to look at, no forcing by the operation and neither of the two flags.
    // The test is for 0xFF in the whole block. A skipped block makes no script call and reports no
    // progress, but Done still moves past it. Verification never skips.
    const bool Skip = Program && pBlock != nullptr &&
                      (Flags & (FLASH_ALGO_FLAG_AUTO_ERASE | FLASH_ALGO_FLAG_NO_BLANK_CHECK)) == 0 &&
                      pCtx->ForceProgram == 0 && UTIL_IsFilled(pBlock, 0xFF, e) != 0;
    if (!Skip) {
      char acSize[32], ac[96];
      FLASH_SizeText(e, acSize, sizeof(acSize));
      PRINTF_Snprintf(ac, (int32_t)sizeof(ac), Program ? "Programming range 0x%08X - 0x%08X (%s)"
                                                       : "Verifying range 0x%08X - 0x%08X (%s)",
                      At, At + e - 1, acSize);
      FLASH_TypeProgress(&T, Stage - 1, nullptr, At, FLASH_PROGRESS_CLOSE);
      FLASH_TypeProgress(&T, Stage, ac, At, 0);
      aArg[0] = At;
      aArg[1] = e;
      // Without data the script gets a null pointer and 0 data bytes, while the argument words
      // still hold the block's address and size.
      const int32_t r = _Call(p, Slot, pBlock, pBlock != nullptr ? e : 0, aArg, 5);
      FLASH_TypeProgress(&T, Stage, nullptr, At, e);
      const bool Ok = r == 0 || (Program && (uint32_t)r == kProgramOK);
      if (!Ok) {
        if (Program) {
          _Fail(p, "Programming failed @ address", "Programming failed @ address ", At, r,
                "FLASH_RAMLESS: Failed to program target via Zelvo");
        } else {
          _Fail(p, "Verifying failed @ address", "Verifying failed @ address ", At, r,
                "FLASH_RAMLESS: Failed to verify target via Zelvo");
        }
        return -1;
      }
    }
    Done += e;
    if (_Canceled(p)) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

// Splits the rest into roughly equal blocks instead of full ones with a small tail. With 10000
// bytes, limit 4096 and shift 8, k is 3 and 3333 is rounded down to 3328. The remaining 6672 bytes
// give 3328 again, and the last 3344 fit in one block. Limit 0 means no limit.
uint32_t FLASH_RAMLESS_BlockSize(uint32_t Remaining, uint32_t Limit, uint32_t AlignShift) {
  if (Limit == 0 || Remaining <= Limit) {
    return Remaining;
  }
  const uint32_t A = 1u << (AlignShift > kMaxShift ? kMaxShift : AlignShift);
  // The sum is done in 64 bits because Remaining + Limit could wrap in 32.
  const uint32_t k = (uint32_t)(((uint64_t)Remaining + Limit - 1) / Limit);
  uint32_t e = (Remaining / k) & ~(A - 1);
  // Rounding down can give 0: 5000 bytes with limit 4096 and shift 12 have a share of 2500. One
  // whole unit of 4096 is taken instead, since a block of 0 would keep _Transfer looping forever.
  // The next line keeps the unit from running past the end of the data.
  e = e < A ? A : e;
  return e > Remaining ? Remaining : e;
}

int FLASH_RAMLESS_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  // The gate gets a pointer to the sector count and can change it. Only a positive result leads to
  // an erase, and 0 or a negative one is returned as it is.
  const int Go =
      FLASH_TypeEraseGate(pCtx, &FLASH_RAMLESS_Ops, p->paRegions, p->pAlgoInfo->Flags, FirstSector, &NumSectors);
  if (Go <= 0) {
    return Go;
  }
  return _Erase(pCtx, p, FirstSector, NumSectors, false);
}

int FLASH_RAMLESS_EraseChip(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr || FLASH_RAMLESS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  const uint32_t NumSectors = FLASH_GetNumSectors(p->paRegions);
  // Without the chip-erase flag the whole bank is erased as a sector range, with the target
  // already prepared at that point.
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_CHIP_ERASE) == 0) {
    return FLASH_RAMLESS_EraseSectors(pCtx, 0, NumSectors);
  }
  return _Erase(pCtx, p, 0, NumSectors, true);
}

int FLASH_RAMLESS_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                          int* pStatus) {
  (void)pStatus;
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr) {
    return -1;
  }
  const uint32_t Total = FLASH_GetNumSectors(p->paRegions);
  // A call with nothing to program restores the target instead. FLASH_RAMLESS_Restore does nothing
  // if it was not prepared, and its result is not passed on.
  if (NumSectors == 0 || FirstSector >= Total) {
    FLASH_RAMLESS_Restore(pCtx);
    return 0;
  }
  // Written as a subtraction so that a huge NumSectors cannot overflow: with 16 sectors and
  // FirstSector 14, at most 2 remain.
  NumSectors = NumSectors > Total - FirstSector ? Total - FirstSector : NumSectors;
  if (FLASH_RAMLESS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  uint32_t Addr = 0, Size = 0;
  // Address and size are looked up once, for the first sector, and the loop steps by that size
  // through both flash and data. The sectors of one call must therefore be of equal size.
  FLASH_GetSectorInfo(p->paRegions, p->BaseAddr, 1, FirstSector, &Addr, &Size);
  const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
  for (uint32_t s = 0; s < NumSectors; ++s) {
    if (_Transfer(pCtx, p, true, pBytes != nullptr ? pBytes + (size_t)s * Size : nullptr, Addr + s * Size, Size,
                  FirstSector + s) < 0) {
      return -1;
    }
    if (_Canceled(p)) {
      break;
    }
  }
  return 0;
}

// Does not prepare the target, unlike FLASH_RAMLESS_Program, so the caller must have done it. The
// sector found for the block's address only selects the parameter words.
int FLASH_RAMLESS_ProgramBlock(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  if (p == nullptr || pBlock == nullptr) {
    return -1;
  }
  int Index = 0;
  uint32_t SectorAddr = 0;
  FLASH_FindSector(p->paRegions, p->BaseAddr, 1, &Index, &SectorAddr, pBlock->Addr);
  return _Transfer(pCtx, p, true, static_cast<const uint8_t*>(pBlock->pData), pBlock->Addr, pBlock->NumBytes,
                   (uint32_t)Index);
}

// Handed out by FLASH_RAMLESS_GetFunc when the loader has a verify script. It prepares and
// restores the target itself.
int FLASH_RAMLESS_VerifyNative(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_RAMLESS_INST* p = FLASH_RAMLESS_Use(pCtx);
  auto* q = static_cast<FLASH_VERIFY_PARA*>(pPara);
  if (p == nullptr || q == nullptr || FLASH_RAMLESS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  int Index = 0;
  uint32_t SectorAddr = 0;
  FLASH_FindSector(p->paRegions, p->BaseAddr, 1, &Index, &SectorAddr, q->Addr);
  int r = _Transfer(pCtx, p, false, static_cast<const uint8_t*>(q->pData), q->Addr, q->NumBytes, (uint32_t)Index);
  // Restores after a failed verification too. A failed restoration turns a good verification into
  // -1.
  int w = FLASH_RAMLESS_Restore(pCtx);
  return r >= 0 && w == 0 ? r : -1;
}
