/* FLASH_INTERN_Verify: comparing flash with the host's data through the
 * library's RAM code (a CRC over one range or over items of equal size, a
 * 32-bit word sum) and blank-checking it. In single-buffer mode the RAM
 * code chains the CRC over the items and leaves each item's CRC at the
 * start of its buffer, which is read only when the chained total differs;
 * in double-buffer mode it answers a {state, CRC} pair per item. */
#include <string.h>

#include <vector>

#include "CRC.h"
#include "FLASH_INTERN_Internal.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

const uint32_t kTimeoutMs = 10000, kSlowTimeoutMs = 30000;
// FLASH_INTERN_CalcCRC and FLASH_INTERN_BlankCheck return -1 for this core type.
const uint32_t kCoreTypeNoRun = 21;

uint32_t _Timeout(const FLASH_INTERN_INST* p) { return FLASH_IsSlowClock(p->CPUClock) ? kSlowTimeoutMs : kTimeoutMs; }

/* Progress of a CRC or checksum command: a compare (kind 2) or a verify. */
struct CRC_CB {
  FLASH_TYPE_TIMING T;
  uint32_t          Addr;
  uint32_t          NumBytes;
  // Points to the result variable of the method that called _Run, which stays alive until the wait
  // there is over.
  RAMCODE_RESULT*   pResult;
};

void _Before(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  const CRC_CB* c = static_cast<CRC_CB*>(pData);
  FLASH_TypeCheckStart(&c->T, c->Addr, c->NumBytes);
}

// Hands the result over without judging its status, so the callers have to draw their conclusions
// from the result words.
int _After(RAMCODE_CMD* pCmd, void* pData) {
  const CRC_CB* c = static_cast<CRC_CB*>(pData);
  *c->pResult = pCmd->Result;
  FLASH_TypeProgress(&c->T, FLASH_TypeCheckStage(&c->T), nullptr, c->Addr, c->NumBytes);
  return 0;
}

/* Queues a CRC or checksum command with the progress callbacks and waits. */
int _Run(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p, RAMCODE_CMD* pReq, uint32_t Addr, uint32_t NumBytes,
         RAMCODE_RESULT* pResult) {
  CRC_CB Cb = {FLASH_TypeTiming(pCtx), Addr, NumBytes, pResult};
  pReq->pfBefore = _Before;
  pReq->pBeforeData = &Cb;
  pReq->BeforeDataLen = sizeof(Cb);
  pReq->pfAfter = _After;
  pReq->pAfterData = &Cb;
  pReq->AfterDataLen = sizeof(Cb);
  if (RAMCODE_Exec(&p->RC, pReq) < 0) {
    return -1;
  }
  return RAMCODE_WaitAll(&p->RC) < 0 ? -1 : 0;
}

/* The erased value of a range by ALGO_API slot 11: 0..255, or -1 unknown. */
int _ErasedValue(const FLASH_INTERN_INST* p, uint32_t First, uint32_t Last) {
  ALGO_LIB_ERASED_VALUE_FUNC* pf = FLASH_ApiLibErasedValue(p->pAlgoInfo->pAPI);
  // Without the slot the value is unknown here, unlike in programming, where a default takes its
  // place.
  int v = pf != nullptr ? pf(First, Last) : -1;
  return v >= 0 ? (v & 0xFF) : -1;
}

/* Single-buffer items: the chained CRCs, the list read only when needed. */
int _SingleItems(FLASH_INTERN_INST* p, FLASH_CRC_PARA* q, uint32_t Addr, uint32_t s, uint32_t n, uint32_t Total) {
  const uint8_t* pData = static_cast<const uint8_t*>(q->pData);
  // The host's CRCs are chained as in the RAM code: each item starts from the CRC of the one
  // before, so c ends as the CRC over all items and one comparison can settle them all.
  uint32_t c = 0;
  for (uint32_t i = 0; i < n; ++i) {
    c = CRC_Calc(pData + (size_t)i * s, s, c, q->Polynomial);
    q->paHost[i].State = q->paTarget[i].State = 0;
    q->paHost[i].CRC = q->paTarget[i].CRC = c;
  }
  int v = -1;
  if ((p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_NO_BLANK_CHECK) == 0) {
    v = _ErasedValue(p, Addr, Addr + s - 1);
  }
  // With a single item the total is already its CRC, so no list has to be read. State becomes 1
  // when that CRC equals the one of an item filled with the erased value.
  if (n == 1) {
    q->paTarget[0].CRC = Total;
    q->paTarget[0].State = (v >= 0 && CRC_CalcFill((uint8_t)v, s, q->paTarget[0].StartValue, q->Polynomial) == Total);
    return 0;
  }
  // The loop above has already put the host's CRCs into paTarget, so nothing is left to fill in.
  if (c == Total) {
    return 0;  /* every item matches */
  }
  std::vector<uint32_t> List(n);
  const uint32_t NumBytes = 4 * n;
  // A short read counts as failure, since the missing CRCs would spoil the items behind them.
  if (RAMCODE_ReadBuffer(&p->RC, 0, NumBytes, List.data()) != (int)NumBytes) {
    return -1;
  }
  if (p->Target.BigEndian != 0) {
    UTIL_Swap32Array(List.data(), List.data(), n);
  }
  for (uint32_t i = 0; i < n; ++i) {
    // Both sides start from the target's previous CRC, so a difference doesn't spread: if just
    // item 1 of three differs, the host's CRC for item 2 starts from List[1] and matches List[2]
    // again.
    const uint32_t Prev = i == 0 ? 0 : List[i - 1];
    q->paTarget[i].State = (v >= 0 && CRC_CalcFill((uint8_t)v, s, Prev, q->Polynomial) == List[i]) ? 1 : 0;
    q->paTarget[i].CRC = List[i];
    q->paHost[i].CRC = CRC_Calc(pData + (size_t)i * s, s, Prev, q->Polynomial);
  }
  return 0;
}

}  // namespace

// Calculates the target's CRCs, and the host's where there is data for them. The top-level choice
// is the item bit in Size: one range with a start value, or NumItems items of equal size. The
// comparison itself is left to the caller.
int FLASH_INTERN_CalcCRC(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  auto* q = static_cast<FLASH_CRC_PARA*>(pPara);
  if (p == nullptr || FLASH_INTERN_CoreType(p) == kCoreTypeNoRun || q == nullptr || q->paTarget == nullptr) {
    return -1;
  }
  const bool Items = (q->Size & FLASH_CRC_SIZE_ITEMS) != 0;
  const uint32_t n = Items ? q->NumItems : 1, s = q->Size & ~FLASH_CRC_SIZE_ITEMS;
  // Items need host data and a place for the host's CRCs; a single range can do without both.
  if (Items && (q->pData == nullptr || q->paHost == nullptr)) {
    return -1;
  }
  const uint32_t Total = (uint32_t)((uint64_t)n * s);
  const uint32_t Addr = FLASH_INTERN_HookAddr(p, q->Addr);
  int v = _ErasedValue(p, Addr, Addr + Total - 1);
  // An unknown erased value falls back to 0xFF for the command, while _SingleItems asks again and
  // leaves State at 0 when it is unknown.
  const uint8_t E = v >= 0 ? (uint8_t)v : 0xFF;
  const uint8_t* pData = static_cast<const uint8_t*>(q->pData);
  std::vector<uint32_t> List;
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_CRC, "calculating CRC", _Timeout(p));
  if (Items) {
    List.resize((size_t)n * 2);
    for (uint32_t i = 0; i < n; ++i) {
      // State and CRC briefly carry the request: the item's offset and the first word of its host
      // data. Item 2 of size 0x100 has offset 0x200. Both are overwritten once results are in.
      q->paTarget[i].State = i * s;
      // Items shorter than a word send 0, so the load doesn't reach past the item.
      q->paTarget[i].CRC = s >= 4 ? UTIL_LoadU32LE(pData + (size_t)i * s) : 0;
      List[2 * i] = q->paTarget[i].State;
      List[2 * i + 1] = q->paTarget[i].CRC;
    }
    Req.pData = List.data();
    // The same list goes out and comes back, two words per item in each direction.
    Req.WriteLen = Req.ReadLen = 8 * n;
  }
  Req.Params.BaseAddr = p->BaseAddr;
  Req.Params.Offset = Addr - p->BaseAddr;
  // Size goes out with its item bit still set, which is how the command differs from one over a
  // single range.
  Req.Params.Length = q->Size;
  // The first extra parameter has two meanings: the number of items, or the CRC's start value for
  // a single range.
  Req.Params.aExtra[0] = Items ? n : q->paTarget[0].StartValue;
  Req.Params.aExtra[1] = q->Polynomial;
  // Repeats the byte in all four lanes: 0xFF becomes 0xFFFFFFFF.
  Req.Params.aExtra[2] = E * 0x01010101u;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (_Run(pCtx, p, &Req, Addr, Total, &Res) < 0) {
    return -1;
  }
  if (!Items) {
    q->paTarget[0].State = 0;
    q->paTarget[0].CRC = Res.Word2;
    // The host's side is optional for a range; without data just the target's CRC is returned.
    if (pData != nullptr && q->paHost != nullptr) {
      q->paHost[0].State = 0;
      q->paHost[0].CRC = CRC_Calc(pData, s, q->paHost[0].StartValue, q->Polynomial);
    }
    return 0;
  }
  if (!FLASH_INTERN_IsDouble(p)) {
    // Word 2 is the CRC chained over all items, which _SingleItems compares with the host's.
    return _SingleItems(p, q, Addr, s, n, Res.Word2);
  }
  FLASH_TypeItemPairs(q, List.data(), pData, s, n, E);
  for (uint32_t i = 0; i < n; ++i) {
    q->paTarget[i].State = q->paTarget[i].State == 1 ? 1 : 0;  /* the RAM code knows states 0 and 1 only */
  }
  return 0;
}

// Sums little-endian words on the host for comparison with the target's sum in word 2. Unlike the
// CRC it handles one range and needs host data; an item bit in Size is masked off.
int FLASH_INTERN_CalcChecksum(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  auto* q = static_cast<FLASH_CRC_PARA*>(pPara);
  if (p == nullptr || q == nullptr || q->paTarget == nullptr || q->paHost == nullptr || q->pData == nullptr) {
    return -1;
  }
  const uint32_t s = q->Size & ~FLASH_CRC_SIZE_ITEMS;
  const uint32_t Addr = FLASH_INTERN_HookAddr(p, q->Addr);
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_CHECKSUM, "calculating checksum", _Timeout(p));
  Req.Params.BaseAddr = p->BaseAddr;
  Req.Params.Offset = Addr - p->BaseAddr;
  Req.Params.Length = s;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (_Run(pCtx, p, &Req, Addr, s, &Res) < 0) {
    return -1;
  }
  q->paTarget[0].State = 0;
  q->paTarget[0].CRC = Res.Word2;
  uint32_t Sum = 0;
  const uint8_t* pData = static_cast<const uint8_t*>(q->pData);
  // Whole words alone are added, modulo 2^32: for 10 bytes the loads are at 0 and 4, and the last
  // two bytes are left out.
  for (uint32_t i = 0; i + 4 <= s; i += 4) {
    Sum += UTIL_LoadU32LE(pData + i);
  }
  q->paHost[0].State = 0;
  q->paHost[0].CRC = Sum;
  return 0;
}

// Reports how much of the range isn't known to be blank. A range with content is still a success
// with 0 returned; -1 means that the check couldn't be made.
int FLASH_INTERN_BlankCheck(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  auto* q = static_cast<FLASH_BLANK_PARA*>(pPara);
  if (p == nullptr || FLASH_INTERN_CoreType(p) == kCoreTypeNoRun ||
      (p->pAlgoInfo->Flags & FLASH_ALGO_FLAG_NO_BLANK_CHECK) != 0 || q == nullptr) {
    return -1;
  }
  const uint32_t Addr = FLASH_INTERN_HookAddr(p, q->Addr);
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_BLANK_CHECK, "blank checking", _Timeout(p));
  Req.Params.BaseAddr = p->BaseAddr;
  Req.Params.Offset = Addr - p->BaseAddr;
  Req.Params.Length = q->NumBytes;
  Req.Params.aExtra[0] = q->ErasedValue * 0x01010101u;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  FLASH_RESULT_COPY Copy = {&Res};
  Req.pfAfter = FLASH_CopyResult;
  Req.pAfterData = &Copy;
  Req.AfterDataLen = sizeof(Copy);
  int r = RAMCODE_Exec(&p->RC, &Req);
  // The wait follows even a failed RAMCODE_Exec, because the callback data lives on this stack.
  int w = RAMCODE_WaitAll(&p->RC);
  uint32_t Left = q->NumBytes;
  bool Ok = r >= 0 && w >= 0;
  if (Ok && FLASH_INTERN_IsDouble(p)) {
    if (Res.Status == 0) {
      Left = 0;
    } else if (Res.Status == 1) {  /* word 2: the first non-blank address, inside the range */
      // One unsigned comparison tests both ends. With Addr 0x1000 and 0x100 bytes, word 2 of
      // 0x1040 gives 0x40 and leaves 0xC0; 0x0FF0 wraps to 0xFFFFFFF0 and is refused.
      Ok = Res.Word2 - Addr < q->NumBytes;
      Left = q->NumBytes - (Res.Word2 - Addr);
    }
  } else if (Ok) {
    // More bytes left than were asked for can't be a valid answer, so it is treated as a failed
    // check.
    Ok = Res.Word2 <= q->NumBytes;  /* the words left, as bytes */
    Left = Res.Word2;
  }
  if (!Ok) {
    FLASH_TypeError(&p->Head, "Failed to blank checking.\nFailed to execute RAMCode for blank check!");
    return -1;
  }
  // Both outputs are optional and stay untouched on failure. With double buffering the count runs
  // from the first non-blank address to the end of the range, so blank bytes behind that address
  // are included; 0 means all blank.
  if (q->pNumNonBlank != nullptr) {
    *q->pNumNonBlank = Left;
  }
  if (q->pValue != nullptr) {
    *q->pValue = Res.Word3;
  }
  return 0;
}
