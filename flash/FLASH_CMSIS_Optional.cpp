/* FLASH_CMSIS_Optional: the optional functions of the "CMSIS" type: CRC
 * (over one range or over items), the flash organisation a KFL loader
 * reports at run time, waiting for queued commands, blank check, reading
 * flash and the loader's own verify. Every one prepares the target around
 * its commands; what the loader reports is checked before it is used. */
#include <string.h>

#include <vector>

#include "CRC.h"
#include "FLASH_CMSIS_Internal.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

const uint32_t kCmdTimeoutMs = 10000;
const uint32_t kSlowCRCTimeoutMs = 30000;
const uint32_t kReadTimeoutMs = 5000;
const char* const kInfoFunc = "KOVREN_OPEN_GetFlashInfo";

// Without a handler nothing is ever cancelled.
bool _Canceled(FLASH_CMSIS_INST* p) { return p->Head.pfIsCanceled != nullptr && p->Head.pfIsCanceled(p) != 0; }

// Spreads one byte over a word: 0xA5 becomes 0xA5A5A5A5. Higher bits of the argument are dropped.
uint32_t _Repeat(uint32_t Byte) { return (Byte & 0xFFu) * 0x01010101u; }

/* Progress of a CRC command: a compare (kind 2) or a verify. */
struct CRC_CB {
  FLASH_TYPE_TIMING T;
  uint32_t          Addr;
  uint32_t          NumBytes;
  RAMCODE_RESULT*   pResult;
};

void _CRCBefore(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  const CRC_CB* c = static_cast<CRC_CB*>(pData);
  FLASH_TypeCheckStart(&c->T, c->Addr, c->NumBytes);
}

int _CRCAfter(RAMCODE_CMD* pCmd, void* pData) {
  const CRC_CB* c = static_cast<CRC_CB*>(pData);
  FLASH_TypeProgress(&c->T, FLASH_TypeCheckStage(&c->T), nullptr, c->Addr, c->NumBytes);
  *c->pResult = pCmd->Result;
  return 0;
}

// Calculates one CRC over a range, or one for each item when the flag in Size is set. The caller
// has already prepared the target and restores it afterwards, so this function may return at any
// point.
int _CalcCRC(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p, FLASH_CRC_PARA* q) {
  const bool Items = (q->Size & FLASH_CRC_SIZE_ITEMS) != 0;
  // Without the flag bit this is the number of bytes, either of the whole range or of each item.
  const uint32_t s = q->Size & ~FLASH_CRC_SIZE_ITEMS;
  const uint32_t n = Items ? q->NumItems : 1;
  const uint8_t* pData = static_cast<const uint8_t*>(q->pData);
  std::vector<uint32_t> List;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  CRC_CB Cb = {FLASH_TypeTiming(pCtx), q->Addr, (uint32_t)((uint64_t)n * s), &Res};
  // A slow CPU clock gets 30 seconds instead of 10, since the CRC is calculated on the target.
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_CRC, "calculating CRC",
                                      FLASH_IsSlowClock(p->CPUClock) ? kSlowCRCTimeoutMs : kCmdTimeoutMs);
  if (Items) {
    List.resize((size_t)n * 2);
    for (uint32_t i = 0; i < n; ++i) {
      q->paTarget[i].State = 0;
      q->paTarget[i].CRC = 0;
      // Each item takes two words, its offset and the first word of its data. With items of 0x100
      // bytes, item 2 puts 0x200 into List[4] and the data word at 0x200 into List[5]. Items
      // shorter than a word send 0 so that nothing is read past their data.
      List[2 * i] = i * s;
      List[2 * i + 1] = s >= 4 ? UTIL_LoadU32LE(pData + (size_t)i * s) : 0;
    }
    // The same list carries the items out and the answers back, 8 bytes for each item: 3 items
    // make 24 bytes in both directions.
    Req.pData = List.data();
    Req.WriteLen = Req.ReadLen = n * 8;
  }
  Req.Params.BaseAddr = p->BaseAddr;
  Req.Params.Offset = q->Addr - p->BaseAddr;
  Req.Params.Length = q->Size;
  // The word holds the number of items or, for a single range, the start value. The host's start
  // value is preferred, because the host CRC below begins with it and the two are meant to be
  // comparable.
  Req.Params.aExtra[0] = Items ? n : (q->paHost != nullptr ? q->paHost[0].StartValue : q->paTarget[0].StartValue);
  Req.Params.aExtra[1] = q->Polynomial;
  Req.Params.aExtra[2] = _Repeat(p->ErasedValue);
  Req.pfBefore = _CRCBefore;
  Req.pBeforeData = &Cb;
  Req.BeforeDataLen = sizeof(Cb);
  Req.pfAfter = _CRCAfter;
  Req.pAfterData = &Cb;
  Req.AfterDataLen = sizeof(Cb);
  int r = RAMCODE_LdrExec(&p->Ldr, &Req) < 0 ? -1 : 0;
  // Res is filled by the after hook, and the command points to the local Cb and List, so the wait
  // has to come before any of them is read or goes out of scope.
  RAMCODE_LdrWaitAll(&p->Ldr);
  if (r < 0) {
    return -1;
  }
  if (!Items) {
    q->paTarget[0].State = 0;
    q->paTarget[0].CRC = Res.Word2;
    // The host side is calculated only when the caller gave both the data and a place for the
    // result.
    if (pData != nullptr && q->paHost != nullptr) {
      q->paHost[0].State = 0;
      q->paHost[0].CRC = CRC_Calc(pData, s, q->paHost[0].StartValue, q->Polynomial);
    }
    return 0;
  }
  // An erased value that does not fit into a byte is replaced by 0xFF for the item comparison.
  const uint8_t Erased = p->ErasedValue <= 0xFF ? (uint8_t)p->ErasedValue : 0xFF;
  FLASH_TypeItemPairs(q, List.data(), pData, s, n, Erased);
  return 0;
}

/* The ranges the loader reports replace the instance's regions. */
int _DetermineOrganisation(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p) {
  if (p->Target.BigEndian != 0) {
    FLASH_TypeError(&p->Head, "%s(): Big endian targets are not supported yet.", kInfoFunc);
    return -1;
  }
  FLASH_TypeLog(&p->Head, "Loader provides %s(). Determining dynamic flash info (sectorization etc.) now", kInfoFunc);
  // From here until FLASH_CMSIS_Restore the target is prepared, so failures in between are
  // collected in r and do not return directly.
  if (FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_DEVICE_INFO, "get device description", kCmdTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  int SeqNo = -1;
  uint8_t ab[FLASH_CMSIS_INFO_SIZE];
  int r = 0;
  if (FLASH_CMSIS_RunCmd(p, &Req, &Res, &SeqNo) < 0) {
    FLASH_TypeError(&p->Head, "%s(): RAMCode never stops. failed to determine dynamic flash info.", kInfoFunc);
    r = -1;
  } else if (Res.Status < 0) {
    FLASH_TypeError(&p->Head, "%s(): Error while determining dynamic flash info. (RAMCode reported error code %d)",
                    kInfoFunc, (int)Res.Status);
    // The read below needs the sequence number of this very command to find its result data.
    r = -1;
  } else if (RAMCODE_LdrReadResult(&p->Ldr, (uint32_t)SeqNo, 0, sizeof(ab), ab) != (int)sizeof(ab)) {
    r = -1;
  }
  // The report is now in ab on the host, so the target can be restored first, and the checks that
  // follow may simply return.
  FLASH_CMSIS_Restore(pCtx);
  if (r < 0) {
    return -1;
  }
  // The number of ranges is at byte 12 and the ranges start at byte 16, with 12 bytes each for
  // offset, sector count and sector size. Range 2 therefore starts at byte 40.
  const uint32_t n = UTIL_LoadU32LE(ab + 12);
  if (n == 0) {
    FLASH_TypeError(&p->Head, "%s(): Sectorization information reported by algo is incorrect. Algo did not report any "
                              "ranges.", kInfoFunc);
    return -1;
  }
  // Must come before the loop below, because n comes from the target and indexes both ab and a.
  if (n > FLASH_CMSIS_MAX_INFO_RANGES) {
    FLASH_TypeError(&p->Head, "%s(): RAMCode reported %u sector ranges, max. supported ranges are: %u.", kInfoFunc,
                    (unsigned)n, (unsigned)FLASH_CMSIS_MAX_INFO_RANGES);
    return -1;
  }
  FLASH_TypeLog(&p->Head, "%s(): Loader detected %u sector ranges.", kInfoFunc, (unsigned)n);
  // Summed in 64 bits, so that large sector counts and sizes cannot wrap and slip past the
  // comparison.
  uint64_t Old = 0, New = 0;
  for (uint32_t i = 0; i < FLASH_CMSIS_MAX_INFO_RANGES; ++i) {
    Old += (uint64_t)p->aRegions[i].NumSectors * p->aRegions[i].SectorSize;
  }
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS + 1];
  // Entries beyond the reported ranges stay zero, and the final copy thereby clears old regions
  // that are no longer used.
  memset(a, 0, sizeof(a));
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* r3 = ab + 16 + 12 * i;
    a[i].Offset = UTIL_LoadU32LE(r3);
    a[i].NumSectors = UTIL_LoadU32LE(r3 + 4);
    a[i].SectorSize = UTIL_LoadU32LE(r3 + 8);
    New += (uint64_t)a[i].NumSectors * a[i].SectorSize;
  }
  if (New == 0) {
    FLASH_TypeError(&p->Head, "%s(): Algo reported a flash size of 0 bytes.", kInfoFunc);
    return -1;
  }
  // A loader may report less flash than the static description, but not more. With 512 KB
  // described, 256 KB is accepted and logged, while 1 MB is refused.
  if (New != Old) {
    FLASH_TypeLog(&p->Head, "%s(): Flash size changed from 0x%08X to 0x%08X according to new sector ranges.", kInfoFunc,
                  (uint32_t)Old, (uint32_t)New);
    if (New > Old) {  /* the instance keeps its regions */
      FLASH_TypeError(&p->Head,
                      "%s(): Dynamically reported flash size (0x%08X) must not be larger than statically reported "
                      "flash size (0x%08X)",
                      kInfoFunc, (uint32_t)(New > 0xFFFFFFFFu ? 0xFFFFFFFFu : New), (uint32_t)Old);
      return -1;
    }
  }
  // Done only after all checks have passed, so a refused report leaves the old regions untouched.
  memcpy(p->aRegions, a, sizeof(a));
  return 0;
}

}  // namespace

// Calculates the CRC with the target prepared around it. Items need the data and the host list as
// well, since their results are worked out in pairs. A failed restore makes the whole call fail,
// even if the CRC itself worked.
int FLASH_CMSIS_CalcCRC(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  auto* q = static_cast<FLASH_CRC_PARA*>(pPara);
  if (p == nullptr || q == nullptr || q->paTarget == nullptr) {
    return -1;
  }
  if ((q->Size & FLASH_CRC_SIZE_ITEMS) != 0 && (q->pData == nullptr || q->paHost == nullptr)) {
    return -1;
  }
  if (FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  int r = _CalcCRC(pCtx, p, q);
  int Restored = FLASH_CMSIS_Restore(pCtx);
  return (r < 0 || Restored < 0) ? -1 : 0;
}

// Fills in the flash info, first asking the loader for its sectors if it has an entry for that.
// The question is repeated on each call, and pInfo is written only after it has succeeded.
int FLASH_CMSIS_GetFlashInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 0);
  auto* pInfo = static_cast<FLASH_FLASH_INFO*>(pPara);
  if (p == nullptr || pInfo == nullptr) {
    return -1;
  }
  if (FLASH_CMSIS_Has(p, FLASH_LDR_KFL_GET_FLASH_INFO) && _DetermineOrganisation(pCtx, p) < 0) {
    return -1;
  }
  pInfo->ErasedValueValid = 1;
  pInfo->ErasedValue = p->ErasedValue;
  memcpy(pInfo->aRegions, p->aRegions, sizeof(pInfo->aRegions));
  pInfo->pAlgoInfo = p->pAlgoInfo;
  return 0;
}

int FLASH_CMSIS_Wait(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  (void)pPara;
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 0);
  if (p == nullptr) {
    return -1;
  }
  RAMCODE_LdrWaitAll(&p->Ldr);
  return 0;
}

// The answer covers the requested range as a whole: the loader's status tells blank from not
// blank, but no position within the range is passed on.
int FLASH_CMSIS_BlankCheck(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  auto* q = static_cast<FLASH_BLANK_PARA*>(pPara);
  if (p == nullptr || q == nullptr || FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_BLANK_CHECK, "blank checking", kCmdTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  Req.Params.Offset = q->Addr - p->BaseAddr;
  Req.Params.Length = q->NumBytes;
  Req.Params.aExtra[0] = _Repeat(q->ErasedValue);
  // The status starts at -1, so a result that is never filled in counts as not blank.
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  int r = FLASH_CMSIS_RunCmd(p, &Req, &Res, nullptr);
  if (r < 0) {
    FLASH_TypeError(&p->Head, "Failed to blank checking.\nFailed to execute RAMCode for blank check!");
  }
  // The target is restored after a failed command too, and the outputs are written only if both
  // steps worked.
  int Restored = FLASH_CMSIS_Restore(pCtx);
  if (r < 0 || Restored < 0) {
    return -1;
  }
  // A range that is not blank is reported with its full length. FLASH_CheckBlankNative then
  // computes the block's own start: 0x08000000 + 0x20000 - 0x20000 is 0x08000000.
  if (q->pNumNonBlank != nullptr) {
    *q->pNumNonBlank = Res.Status != 0 ? q->NumBytes : 0;
  }
  if (q->pValue != nullptr) {
    *q->pValue = Res.Word3;
  }
  return 0;
}

// Reads through the loader, with the target prepared around the read. A failed restore turns a
// good read into a failure.
int FLASH_CMSIS_Read(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 0);
  auto* q = static_cast<FLASH_READ_PARA*>(pPara);
  if (p == nullptr || q == nullptr || FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  int r = RAMCODE_LdrRead(&p->Ldr, kReadTimeoutMs, q->Addr, q->NumBytes, q->pDest);
  int Restored = FLASH_CMSIS_Restore(pCtx);
  return (r < 0 || Restored < 0) ? -1 : r;
}

// Sends the data to the loader in pieces of at most the buffer size and stops at the first
// difference. 1 stands for a mismatch or a failed command, -1 for a missing parameter or a failed
// prepare or restore. On a mismatch q->Addr is overwritten with the address found, so the caller
// must not expect its own value there.
int FLASH_CMSIS_Verify(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  auto* q = static_cast<FLASH_VERIFY_PARA*>(pPara);
  if (p == nullptr || q == nullptr || FLASH_CMSIS_Prepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  const uint8_t* pData = static_cast<const uint8_t*>(q->pData);
  const uint32_t Chunk = p->BufferSize;
  // Without a buffer no piece can be sent, and steps of 0 would never reach the end, so the loop
  // is not entered.
  int r = Chunk == 0 ? 1 : 0;
  for (uint32_t Off = 0; Off < q->NumBytes && r == 0 && !_Canceled(p); Off += Chunk) {
    // The last piece may be shorter: 0x2800 bytes with a buffer of 0x1000 go out as 0x1000, 0x1000
    // and 0x800.
    uint32_t n = q->NumBytes - Off < Chunk ? q->NumBytes - Off : Chunk;
    uint32_t Addr = q->Addr + Off;
    RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_VERIFY, "checking target RAM", kCmdTimeoutMs);
    Req.pData = const_cast<uint8_t*>(pData + Off);
    Req.WriteLen = n;
    Req.Params.BaseAddr = p->BaseAddr;
    Req.Params.Offset = Addr - p->BaseAddr;
    Req.Params.Length = n;
    RAMCODE_RESULT Res = {-1, 0, 0, 0};
    if (FLASH_CMSIS_RunCmd(p, &Req, &Res, nullptr) < 0) {
      r = 1;
    } else if ((uint32_t)Res.Status != Addr + n) {
      // The status is an address, not an error code. A piece of 0x1000 bytes at 0x08001000 has to
      // answer 0x08002000, its end; anything else is taken as the place of the difference. The
      // unsigned cast matters for addresses from 0x80000000 up, which are negative as a status.
      q->Addr = (uint32_t)Res.Status;
      r = 1;
    }
  }
  if (FLASH_CMSIS_Restore(pCtx) < 0) {
    return -1;
  }
  return r;
}
