/* FLASH_EXT_Work: programming, erasing, the CRC verify and the blank check
 * of the "External (Normal)" type, each command run synchronously through
 * the RAMCode engine's direct mode. A chunk that holds only erased bytes
 * sends no command unless the algorithm erases while programming or the
 * operation forces it. A failed status names the address the RAM code
 * reports (programming) or the first sector (erasing). */
#include <string.h>

#include <vector>

#include "CRC.h"
#include "FLASH_EXT_Internal.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

// Only programming and erasing get the longer limit, picked by _Timeout when the CPU clock counts
// as slow. The CRC and the blank check pass kTimeoutMs directly.
const uint32_t kTimeoutMs = 10000, kSlowTimeoutMs = 30000;
// Second status that _CheckErase accepts as a successful erase, beside 0. Programming accepts 0
// alone.
const uint32_t kEraseOKAlt = 0x40000001u;
// Caps the page shift so that 1u << Shift stays defined, because shifting a 32-bit value by 32 or
// more is undefined in C++.
const uint32_t kMaxShift = 30;

uint32_t _Timeout(const FLASH_EXT_INST* p) { return FLASH_IsSlowClock(p->CPUClock) ? kSlowTimeoutMs : kTimeoutMs; }

/* "<what> (<status text>)": the texts of Part's status table, "Unspecified
 * error #%d" for a negative status. */
void _Fail(FLASH_EXT_INST* p, const char* sWhat, int32_t Status) {
  char ac[64];
  FLASH_GetRAMCodeStatusText(Status, ac, sizeof(ac));
  // A negative status gets its text in brackets; any other status has its text appended as it
  // stands.
  if (Status < 0) {
    FLASH_TypeError(&p->Head, "%s (%s)", sWhat, ac);
  } else {
    FLASH_TypeError(&p->Head, "%s %s", sWhat, ac);
  }
}

/* Programs [Addr, Addr + NumBytes) from the sectors at Sector (data may be null). */
int _ProgramRange(const FLASH_OP_CONTEXT* pCtx, FLASH_EXT_INST* p, const uint8_t* pData, uint32_t Addr,
                  uint32_t NumBytes, uint32_t Sector) {
  // Splits the range into chunks that fit the RAMCode buffer and runs one program command for each
  // chunk that is not skipped. Sector only selects the parameter words, which are computed once
  // and stay the same for every chunk of the call.
  const FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  const uint32_t Shift = p->PageSizeShift > kMaxShift ? kMaxShift : p->PageSizeShift, Page = 1u << Shift;
  uint32_t Chunk = p->BufferSize;
  // On a slow clock with data to download, a chunk is 1/32 of the buffer, rounded down to whole
  // pages but at least one page. With 256-byte pages, a 0x4000 buffer gives 512 bytes, while a
  // 0x1000 buffer gives 128, which rounds to 0 and is raised to 256. Without data nothing is
  // downloaded, so the full buffer size stays.
  if (FLASH_IsSlowClock(p->CPUClock) && pData != nullptr) {
    Chunk = (Chunk / 32) & ~(Page - 1);
    Chunk = Chunk < Page ? Page : Chunk;
  }
  // A chunk of 0 would leave Done unchanged, and the loop below would not end.
  if (Chunk == 0) {
    return -1;
  }
  uint32_t aParam[3];
  FLASH_EXT_Params(p, p->pAlgoInfo->ProgramParam, Sector, aParam);
  const uint16_t Flags = p->pAlgoInfo->Flags;
  for (uint32_t Done = 0; Done < NumBytes;) {
    const uint32_t n = NumBytes - Done < Chunk ? NumBytes - Done : Chunk, At = Addr + Done;
    const uint8_t* pPiece = pData != nullptr ? pData + Done : nullptr;
    FLASH_TypeProgramStart(&T, At, n);
    // A null piece has no bytes to judge, so its command is sent.
    const bool Skip = pPiece != nullptr && (Flags & FLASH_ALGO_FLAG_AUTO_ERASE) == 0 && pCtx->ForceProgram == 0 &&
                      UTIL_IsFilled(pPiece, 0xFF, n) != 0;
    if (!Skip) {
      // The bytes must be in the buffer, from offset 0, before the command that consumes them
      // runs. A short write counts as a failure.
      if (pPiece != nullptr && RAMCODE_WriteBuffer(&p->RC, 0, n, pPiece) != (int)n) {
        return -1;
      }
      RAMCODE_PARAMS Params;
      memset(&Params, 0, sizeof(Params));
      Params.Offset = At - p->FlashBase;
      Params.Length = n;
      memcpy(Params.aExtra, aParam, sizeof(aParam));
      // Status starts at -1, so a result that is not filled in reads as a failure and not as
      // success.
      RAMCODE_RESULT Res = {-1, 0, 0, 0};
      if (FLASH_EXT_Exec(p, RAMCODE_CMD_PROGRAM, "programming sector", _Timeout(p), &Params, &Res) < 0) {
        return -1;
      }
      FLASH_TypeProgress(&T, FLASH_STAGE_PROGRAM, nullptr, At, n);
      if (Res.Status != 0) {
        char ac[64];
        PRINTF_Snprintf(ac, (int32_t)sizeof(ac), "Programming failed @ address 0x%08X", Res.Word2);
        _Fail(p, ac, Res.Status);
        return -1;
      }
    }
    Done += n;
    // Cancelling is asked after each chunk and ends the range with 0, so a return of 0 does not
    // prove that all bytes were programmed.
    if (FLASH_EXT_Canceled(p)) {
      return 0;
    }
  }
  return 0;
}

int _CheckErase(FLASH_EXT_INST* p, int32_t Status, const char* sWhat) {
  if (Status == 0 || (uint32_t)Status == kEraseOKAlt) {
    return 0;
  }
  _Fail(p, sWhat, Status);
  return -1;
}

}  // namespace

// Programs whole sectors from a contiguous image whose first byte belongs to FirstSector. The
// outcome is told by the return value alone, as pStatus is not written.
int FLASH_EXT_Program(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors, void* pData,
                      int* pStatus) {
  (void)pStatus;
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr) {
    return -1;
  }
  const uint32_t Total = FLASH_GetNumSectors(p->paRegions);
  if (NumSectors == 0 || FirstSector >= Total) {
    FLASH_EXT_Restore(pCtx);
    return 0;
  }
  // FirstSector is below Total here, so the subtraction cannot wrap, whereas FirstSector +
  // NumSectors could. With 8 sectors in total, a request for 5 from sector 6 is cut to 2.
  NumSectors = NumSectors > Total - FirstSector ? Total - FirstSector : NumSectors;
  if (FLASH_EXT_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  uint32_t Addr = 0, Size = 0;
  // The size of the first sector is used for every sector of the call, both in the image and in
  // flash, so all sectors passed must have equal size.
  FLASH_GetSectorInfo(p->paRegions, p->FlashBase, 1, FirstSector, &Addr, &Size);
  uint32_t PerGroup = 1;
  // Groups as many whole sectors as the buffer holds. A 0x4000 buffer with 0x1000 sectors gives
  // groups of 4, so 10 sectors run as 4, 4 and 2. Otherwise each sector is a group of its own,
  // with parameter words derived for it.
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_MULTI_PROGRAM) != 0 && Size != 0 && p->BufferSize >= Size) {
    PerGroup = p->BufferSize / Size;
  }
  const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
  for (uint32_t s = 0; s < NumSectors && !FLASH_EXT_Canceled(p); s += PerGroup) {
    const uint32_t n = NumSectors - s < PerGroup ? NumSectors - s : PerGroup;
    int r = _ProgramRange(pCtx, p, pBytes != nullptr ? pBytes + (size_t)s * Size : nullptr, Addr + s * Size,
                          n * Size, FirstSector + s);
    if (r < 0) {
      return r;
    }
  }
  return 0;
}

int FLASH_EXT_ProgramBlock(const FLASH_OP_CONTEXT* pCtx, const FLASH_BLOCK* pBlock) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr || pBlock == nullptr || FLASH_EXT_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  if (pBlock->pStatus != nullptr) {
    *pBlock->pStatus = 0;
  }
  int Index = 0;
  uint32_t SectorAddr = 0;
  // The sector found here only feeds the parameter words. The block's address and length are used
  // as given and are not aligned to that sector.
  if (FLASH_FindSector(p->paRegions, p->FlashBase, 1, &Index, &SectorAddr, pBlock->Addr) < 0) {
    return -1;
  }
  return _ProgramRange(pCtx, p, static_cast<const uint8_t*>(pBlock->pData), pBlock->Addr, pBlock->NumBytes,
                       (uint32_t)Index);
}

int FLASH_EXT_EraseSectors(const FLASH_OP_CONTEXT* pCtx, uint32_t FirstSector, uint32_t NumSectors) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr) {
    return -1;
  }
  const uint16_t Flags = p->pAlgoInfo->Flags;
  // The gate receives the sector count by pointer and may change it, so End is computed only
  // afterwards. An answer of 0 or below ends the call and is returned unchanged.
  const int Go = FLASH_TypeEraseGate(pCtx, &FLASH_EXT_Ops, p->paRegions, Flags, FirstSector, &NumSectors);
  if (Go <= 0) {
    return Go;
  }
  const FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  const uint32_t End = FirstSector + NumSectors;
  for (uint32_t s = FirstSector; s < End && !FLASH_EXT_Canceled(p);) {
    // With the multi-erase flag one command takes all remaining sectors and the loop runs once.
    // Otherwise sectors 4 to 6 need three commands, with a chance to cancel before each.
    const uint32_t n = (Flags & FLASH_ALGO_FLAG_MULTI_ERASE) != 0 ? End - s : 1;
    uint32_t Addr = 0, Bytes = 0;
    FLASH_TypeSectorSpan(p->paRegions, p->FlashBase, s, n, &Addr, &Bytes);
    char ac[128];
    FLASH_TypeEraseText(0, Addr, Bytes, n, ac, sizeof(ac));
    FLASH_TypeStartStage(&T, FLASH_STAGE_ERASE_PREP, FLASH_STAGE_ERASE, ac, Addr);
    RAMCODE_PARAMS Params;
    memset(&Params, 0, sizeof(Params));
    FLASH_EXT_Params(p, p->pAlgoInfo->EraseParam, s, Params.aExtra);
    Params.Offset = Addr - p->FlashBase;
    // For erasing, Length carries the number of sectors, not bytes.
    Params.Length = n;
    RAMCODE_RESULT Res = {-1, 0, 0, 0};
    if (FLASH_EXT_Exec(p, RAMCODE_CMD_ERASE, "erasing sector", _Timeout(p), &Params, &Res) < 0) {
      return -1;
    }
    FLASH_TypeProgress(&T, FLASH_STAGE_ERASE, nullptr, Addr, Bytes);
    PRINTF_Snprintf(ac, (int32_t)sizeof(ac), "Failed to erase sectors %d @ address 0x%08X", (int)s, Addr);
    if (_CheckErase(p, Res.Status, ac) < 0) {
      return -1;
    }
    s += n;
  }
  return 0;
}

int FLASH_EXT_EraseChip(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr || FLASH_EXT_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  // An algorithm without a chip erase command has all its sectors erased instead, with the checks
  // and cancelling of FLASH_EXT_EraseSectors.
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_CHIP_ERASE) == 0) {
    return FLASH_EXT_EraseSectors(pCtx, 0, FLASH_GetNumSectors(p->paRegions));
  }
  const FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  const uint32_t Bytes = FLASH_GetRegionsSize(p->paRegions, 1, 0);
  char ac[128];
  FLASH_TypeEraseText(1, p->FlashBase, Bytes, FLASH_GetNumSectors(p->paRegions), ac, sizeof(ac));
  FLASH_TypeStartStage(&T, FLASH_STAGE_ERASE_PREP, FLASH_STAGE_ERASE, ac, p->FlashBase);
  RAMCODE_PARAMS Params;
  memset(&Params, 0, sizeof(Params));
  // Offset and Length stay 0 for the chip, while a sector erase sends a count of at least one.
  FLASH_EXT_Params(p, p->pAlgoInfo->EraseParam, 0, Params.aExtra);
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (FLASH_EXT_Exec(p, RAMCODE_CMD_ERASE, "erasing chip", _Timeout(p), &Params, &Res) < 0) {
    return -1;
  }
  FLASH_TypeProgress(&T, FLASH_STAGE_ERASE, nullptr, p->FlashBase, Bytes);
  return _CheckErase(p, Res.Status, "Failed to erase chip");
}

// Fills in target and host CRCs for the caller to compare. A mismatch still returns 0; negative
// answers mean that the request was invalid or the calculation could not be run.
int FLASH_EXT_CalcCRC(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  auto* q = static_cast<FLASH_CRC_PARA*>(pPara);
  if (p == nullptr || q == nullptr || q->paTarget == nullptr) {
    return -1;
  }
  const bool Items = (q->Size & FLASH_CRC_SIZE_ITEMS) != 0;
  if (Items && (q->pData == nullptr || q->paHost == nullptr || q->NumItems == 0)) {
    return -1;
  }
  const uint32_t s = q->Size & ~FLASH_CRC_SIZE_ITEMS, n = Items ? q->NumItems : 1;
  // The product is formed in 64 bits: 0x10000 items of 0x10000 bytes would wrap to 0 in 32 bits
  // and pass unnoticed.
  const uint64_t Total64 = (uint64_t)n * s;
  if (Total64 > 0xFFFFFFFFu) {
    return -1;
  }
  const uint32_t Total = (uint32_t)Total64;
  const FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  FLASH_TypeCheckStart(&T, q->Addr, Total);
  RAMCODE_PARAMS Params;
  memset(&Params, 0, sizeof(Params));
  Params.Offset = q->Addr - p->FlashBase;
  // Size is sent with its item flag still set; s is the same size without the flag.
  Params.Length = q->Size;
  Params.aExtra[0] = Items ? n : q->paTarget[0].StartValue;
  Params.aExtra[1] = q->Polynomial;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (FLASH_EXT_Exec(p, RAMCODE_CMD_CRC, "calculating CRC", kTimeoutMs, &Params, &Res) < 0) {
    return -1;
  }
  FLASH_TypeProgress(&T, FLASH_TypeCheckStage(&T), nullptr, q->Addr, Total);
  const uint8_t* pData = static_cast<const uint8_t*>(q->pData);
  if (!Items) {
    q->paTarget[0].State = 0;
    q->paTarget[0].CRC = Res.Word2;
    if (pData != nullptr && q->paHost != nullptr) {
      q->paHost[0].State = 0;
      q->paHost[0].CRC = CRC_Calc(pData, s, q->paHost[0].StartValue, q->Polynomial);
    }
    return 0;
  }
  uint32_t c = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Each item's CRC continues from the one before, starting at 0. The last value therefore
    // covers all the data, and one comparison with the target's result settles every item.
    c = CRC_Calc(pData + (size_t)i * s, s, c, q->Polynomial);
    q->paHost[i].State = q->paTarget[i].State = 0;
    q->paHost[i].CRC = q->paTarget[i].CRC = c;
  }
  if (n == 1) {
    q->paTarget[0].CRC = Res.Word2;
  }
  if (n == 1 || c == Res.Word2) {
    return 0;
  }
  std::vector<uint32_t> List(n);
  // Only after a mismatch are the target's CRCs for the single items fetched, one word each, from
  // the start of the buffer.
  if (RAMCODE_ReadBuffer(&p->RC, 0, 4 * n, List.data()) != (int)(4 * n)) {
    return -1;
  }
  // The words arrive in the target's byte order.
  if (p->Target.BigEndian != 0) {
    UTIL_Swap32Array(List.data(), List.data(), n);
  }
  for (uint32_t i = 0; i < n; ++i) {
    q->paTarget[i].CRC = List[i];
    // The host value is seeded with the target's CRC of the previous item, so a difference stays
    // in its own item. If only item 1 differs, item 2 starts from List[1] on both sides and
    // matches again.
    q->paHost[i].CRC = CRC_Calc(pData + (size_t)i * s, s, i == 0 ? 0 : List[i - 1], q->Polynomial);
  }
  return 0;
}

int FLASH_EXT_BlankCheck(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_EXT_INST* p = FLASH_EXT_Use(pCtx);
  auto* q = static_cast<FLASH_BLANK_PARA*>(pPara);
  if (p == nullptr || q == nullptr) {
    return -1;
  }
  RAMCODE_PARAMS Params;
  memset(&Params, 0, sizeof(Params));
  Params.Offset = q->Addr - p->FlashBase;
  // Bit 0 of the length doubles as a flag, so NumBytes must be even. 0x1000 bytes with erased
  // value 0x00 are sent as 0x1001.
  Params.Length = q->NumBytes | (q->ErasedValue != 0xFF ? 1u : 0u);  /* bit 0: an erased value other than 0xFF */
  // The multiplication repeats the byte in all four bytes of the word: 0xA5 becomes 0xA5A5A5A5.
  Params.aExtra[0] = q->ErasedValue * 0x01010101u;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (FLASH_EXT_Exec(p, RAMCODE_CMD_BLANK_CHECK, "blank checking", kTimeoutMs, &Params, &Res) < 0) {
    return -1;
  }
  if (q->pNumNonBlank != nullptr) {
    *q->pNumNonBlank = Res.Word2;
  }
  if (q->pValue != nullptr) {
    *q->pValue = Res.Word3;
  }
  return 0;
}
