/* FLASH_TypeSupport: what the algorithm types that run code on the target
 * share: texts, progress, time-out rules, and preserving the registers and
 * work RAM around their code. All probe calls go through the RAM-code
 * engines' probe table. */
#include <stdarg.h>
#include <string.h>

#include "CRC.h"
#include "FLASH_TYPE_Internal.h"
#include "PRINTF.h"
#include "RAMCODE_Internal.h"
#include "SYS.h"

namespace {

// Gives the algorithm types one shared way to report, time and bracket their work on the target.
// Texts and progress go through the callbacks in the instance head, with elapsed times taken from
// the start ticks of the current operation kind. Before target code runs, registers and RAM are
// saved through the probe table, and FLASH_PREPARE_UNDO records the saved parts so that
// FLASH_UndoPrepare can put back just those. Saving and restoring registers must use the same core
// id and width, since the cache holds bare values in list order.
const uint32_t kTextSize = 512;

// A missing callback drops the text before any formatting. The callback gets a stack buffer that
// is gone after the call, so it must copy what it wants to keep.
void _Text(FLASH_TEXT_FUNC* pf, const char* sFormat, va_list Args) {
  if (pf == nullptr) {
    return;
  }
  char ac[kTextSize];
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  pf(ac);
}

/* The register list of the core id, checked against the cache. */
int _List(const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix, uint32_t CoreId, const uint32_t** ppaList,
          uint32_t* pNum) {
  if (FLASH_GetPreserveRegList(CoreId, ppaList, pNum) != 0 || *ppaList == nullptr) {
    FLASH_TypeError(pHead, "%s: The connected CPU core is not supported by this flash module.", sPrefix);
    return -1;
  }
  // FLASH_SaveRegs and FLASH_RestoreRegs use stack arrays of FLASH_REG_CACHE_SIZE entries; a
  // longer list would overrun them.
  if (*pNum > FLASH_REG_CACHE_SIZE) {
    FLASH_TypeError(pHead, "%s: Internal error. Number of registers to preserve exceeds internal register cache.",
                    sPrefix);
    return -1;
  }
  return 0;
}

}  // namespace

void FLASH_TypeLog(const FLASH_INSTANCE_HEAD* pHead, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Text(pHead != nullptr ? pHead->pfLog : nullptr, sFormat, Args);
  va_end(Args);
}

void FLASH_TypeError(const FLASH_INSTANCE_HEAD* pHead, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Text(pHead != nullptr ? pHead->pfError : nullptr, sFormat, Args);
  va_end(Args);
}

// Up to and including 1024 the size is shown in bytes; above that it is cut to whole KB, so 1536
// reads "1 KB".
void FLASH_SizeText(uint32_t NumBytes, char* sBuf, uint32_t BufSize) {
  if (NumBytes <= 1024) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d Bytes", (int)NumBytes);
  } else {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d KB", (int)(NumBytes / 1024));
  }
}

// NumBytes must not be 0, because the text shows the inclusive end: 0x1000 bytes at 0x08000000 end
// at 0x08000FFF. Starting to program also closes the erase stage.
void FLASH_TypeProgramStart(const FLASH_TYPE_TIMING* pT, uint32_t Addr, uint32_t NumBytes) {
  char acSize[32], ac[96];
  FLASH_SizeText(NumBytes, acSize, sizeof(acSize));
  PRINTF_Snprintf(ac, sizeof(ac), "Programming range 0x%08X - 0x%08X (%s)", Addr, Addr + NumBytes - 1, acSize);
  FLASH_TypeStartStage(pT, FLASH_STAGE_ERASE, FLASH_STAGE_PROGRAM, ac, Addr);
}

void FLASH_TypeCheckStart(const FLASH_TYPE_TIMING* pT, uint32_t Addr, uint32_t NumBytes) {
  char acSize[32], ac[96];
  FLASH_SizeText(NumBytes, acSize, sizeof(acSize));
  const bool Compare = pT->Kind == FLASH_KIND_COMPARE;
  PRINTF_Snprintf(ac, sizeof(ac), Compare ? "Comparing range 0x%08X - 0x%08X (%s)" : "Verifying range 0x%08X - 0x%08X (%s)",
                  Addr, Addr + NumBytes - 1, acSize);
  // A compare has no program stage before it to close, so it reports directly under its own stage.
  if (Compare) {
    FLASH_TypeProgress(pT, FLASH_STAGE_ERASE_PREP, ac, Addr, 0);
  } else {
    FLASH_TypeStartStage(pT, FLASH_STAGE_PROGRAM, FLASH_STAGE_VERIFY, ac, Addr);
  }
}

// Has to name the stage that FLASH_TypeCheckStart opens, or later progress would be booked under a
// different one.
uint32_t FLASH_TypeCheckStage(const FLASH_TYPE_TIMING* pT) {
  return pT->Kind == FLASH_KIND_COMPARE ? FLASH_STAGE_ERASE_PREP : FLASH_STAGE_VERIFY;
}

void FLASH_TypeEraseText(int Chip, uint32_t Addr, uint32_t NumBytes, uint32_t NumSectors, char* sBuf, uint32_t BufSize) {
  char acSize[32];
  FLASH_SizeText(NumBytes, acSize, sizeof(acSize));
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, Chip ? "Erasing chip 0x%08X - 0x%08X (%d sector%s, %s)"
                                               : "Erasing range 0x%08X - 0x%08X (%d sector%s, %s)",
                  Addr, Addr + NumBytes - 1, (int)NumSectors, NumSectors == 1 ? "" : "s", acSize);
}

// Each output pointer may be null. Address and size start at 0, and the lookup's status is
// returned unchanged.
int FLASH_TypeSectorInfo(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t Sector, uint32_t* pAddr,
                         uint32_t* pSize, int* pNumSectors) {
  uint32_t Addr = 0, Size = 0;
  int r = FLASH_GetSectorInfo(paRegions, BaseAddr, 1, Sector, &Addr, &Size);
  if (pAddr != nullptr) {
    *pAddr = Addr;
  }
  if (pSize != nullptr) {
    *pSize = Size;
  }
  if (pNumSectors != nullptr) {
    *pNumSectors = (int)FLASH_GetNumSectors(paRegions);
  }
  return r;
}

// paList holds a state word and a CRC word per item, so item 2 is read from words 4 and 5 and its
// host data starts at pData + 2 * s. The caller provides 2 * n words, n * s data bytes and room
// for n items on both sides.
void FLASH_TypeItemPairs(FLASH_CRC_PARA* q, const uint32_t* paList, const uint8_t* pData, uint32_t s, uint32_t n,
                         uint8_t Erased) {
  for (uint32_t i = 0; i < n; ++i) {
    q->paTarget[i].State = paList[2 * i];
    q->paTarget[i].CRC = paList[2 * i + 1];
    q->paHost[i].State = 0;
    q->paHost[i].CRC = CRC_Calc(pData + (size_t)i * s, s, 0, q->Polynomial);
    // State 1 stands for an item that is erased throughout; its CRC is computed here from s bytes
    // of the erased value, so that it can be compared like the others.
    if (q->paTarget[i].State == 1) {
      q->paTarget[i].CRC = CRC_CalcFill(Erased, s, 0, q->Polynomial);
    }
  }
}

// Kind is copied while the start ticks stay shared, so a later change of the context's kind needs
// a new timing record.
FLASH_TYPE_TIMING FLASH_TypeTiming(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_TYPE_TIMING t = {static_cast<const FLASH_INSTANCE_HEAD*>(pCtx->pInst), pCtx->paStartTicks, pCtx->Kind};
  return t;
}

uint32_t FLASH_ElapsedMs(const FLASH_TYPE_TIMING* pT) {
  // Kind indexes the start ticks and is checked first. 0xFFFFFFFF means that no time is known.
  if (pT->paStartTicks == nullptr || pT->Kind >= FLASH_NUM_KINDS) {
    return 0xFFFFFFFFu;
  }
  return (uint32_t)(SYS_GetElapsedUs((int64_t)pT->paStartTicks[pT->Kind]) / 1000);
}

void FLASH_TypeProgress(const FLASH_TYPE_TIMING* pT, uint32_t Stage, const char* sText, uint32_t Addr,
                        uint32_t Count) {
  if (pT->pHead != nullptr && pT->pHead->pfProgress != nullptr) {
    pT->pHead->pfProgress(Stage, sText, Addr, Count, FLASH_ElapsedMs(pT));
  }
}

// The old stage is closed before the new one opens; the closing call carries no text and is marked
// by FLASH_PROGRESS_CLOSE in place of a byte count.
void FLASH_TypeStartStage(const FLASH_TYPE_TIMING* pT, uint32_t CloseStage, uint32_t Stage, const char* sText,
                          uint32_t Addr) {
  FLASH_TypeProgress(pT, CloseStage, nullptr, 0, FLASH_PROGRESS_CLOSE);
  FLASH_TypeProgress(pT, Stage, sText, Addr, 0);
}

// Zeroing first gives each field not set below a defined 0. The message and the time stamps are
// kept as pointers and must outlive the request.
RAMCODE_CMD FLASH_TypeRequest(const FLASH_OP_CONTEXT* pCtx, uint32_t Type, const char* sMessage, uint32_t TimeoutMs) {
  RAMCODE_CMD r;
  memset(&r, 0, sizeof(r));
  r.sMessage = sMessage;
  r.Phase = (int32_t)pCtx->Kind;
  r.paStamps = pCtx->paStartTicks;
  r.Params.CmdType = Type;
  r.TimeoutMs = TimeoutMs;
  r.pOwner = pCtx->pInst;
  return r;
}

// Completion callback: pData must point to a FLASH_RESULT_COPY. A null pResult means that the
// caller does not want the result.
int FLASH_CopyResult(RAMCODE_CMD* pCmd, void* pData) {
  RAMCODE_RESULT* p = static_cast<FLASH_RESULT_COPY*>(pData)->pResult;
  if (p != nullptr) {
    *p = pCmd->Result;
  }
  return 0;
}

// paKind selects which value goes into each of the three outputs, so both arrays need three
// entries. The values are zeroed first, as the result of the sector lookup is not checked.
void FLASH_TypeParams(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t CPUClock, uint32_t TypeValue,
                      const uint32_t* paKind, uint32_t Sector, uint32_t* paOut) {
  FLASH_PARAM_VALUES v;
  memset(&v, 0, sizeof(v));
  v.BaseAddr = BaseAddr;
  v.Arg = Sector;
  FLASH_GetSectorInfo(paRegions, BaseAddr, 1, Sector, &v.SectorAddr, &v.SectorSize);
  v.CPUClock = CPUClock;
  v.TotalSize = FLASH_GetRegionsSize(paRegions, 1, 0);
  v.TypeValue = TypeValue;
  for (uint32_t i = 0; i < 3; ++i) {
    paOut[i] = FLASH_GetParamValue(paKind[i], &v);
  }
}

// Sizes are summed sector by sector because regions can differ: sectors of 16, 16 and 64 KB give
// 96 KB. The caller keeps First and NumSectors within the bank.
void FLASH_TypeSectorSpan(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t First,
                          uint32_t NumSectors, uint32_t* pAddr, uint32_t* pNumBytes) {
  uint32_t Size = 0, Bytes = 0;
  FLASH_GetSectorInfo(paRegions, BaseAddr, 1, First, pAddr, &Size);
  for (uint32_t i = 0; i < NumSectors; ++i) {
    FLASH_GetSectorInfo(paRegions, BaseAddr, 1, First + i, nullptr, &Size);
    Bytes += Size;
  }
  *pNumBytes = Bytes;
}

// Returns 1 when the caller has to erase the sectors itself, 0 when there is nothing left to
// erase, and -1 on failure. *pNumSectors is cut to the bank: with 8 sectors, First 6 and 5
// requested, 2 remain.
int FLASH_TypeEraseGate(const FLASH_OP_CONTEXT* pCtx, const FLASH_ALGO_OPS* pOps, const FLASH_SECTOR_REGION* paRegions,
                        uint16_t Flags, uint32_t First, uint32_t* pNumSectors) {
  const uint32_t Total = FLASH_GetNumSectors(paRegions);
  // This test also keeps Total - First below from wrapping. With nothing to erase, the target is
  // restored instead of prepared.
  if (*pNumSectors == 0 || First >= Total) {
    pOps->pfRestore(pCtx);
    return 0;
  }
  *pNumSectors = *pNumSectors > Total - First ? Total - First : *pNumSectors;
  if (pOps->pfPrepare(pCtx, 0, nullptr) < 0) {
    return -1;
  }
  // An algorithm that erases by itself while programming needs no separate step, unless the
  // request is just to erase.
  if ((Flags & FLASH_ALGO_FLAG_AUTO_ERASE) != 0 && pCtx->EraseOnly == 0) {
    return 0;
  }
  return (Flags & FLASH_ALGO_FLAG_SECTOR_ERASE) != 0 ? 1 : -1;
}

// A clock of 0 does not count as slow; the range is 1 to 499999.
int FLASH_IsSlowClock(uint32_t CPUClock) { return CPUClock >= 1 && CPUClock <= 499999 ? 1 : 0; }

// paCache needs room for the whole register list. Its contents count only after a return of 0, as
// they are written before the read's status is checked.
int FLASH_SaveRegs(const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix, uint32_t CoreId, int Use64,
                   uint64_t* paCache) {
  const uint32_t* paList = nullptr;
  uint32_t n = 0;
  if (_List(pHead, sPrefix, CoreId, &paList, &n) < 0) {
    return -1;
  }
  int r = 0;
  if (Use64 != 0) {
    r = RAMCODE_Probe()->pfReadRegs64(paList, paCache, nullptr, n);
  } else {
    // The 32-bit read needs an array of 32-bit values; each one is then widened, so the cache has
    // one layout for both widths.
    uint32_t a[FLASH_REG_CACHE_SIZE];
    r = RAMCODE_Probe()->pfReadRegs(paList, a, nullptr, n);
    for (uint32_t i = 0; i < n; ++i) {
      paCache[i] = a[i];
    }
  }
  if (r != 0) {
    FLASH_TypeError(pHead, "%s: Failed to preserve CPU registers. Could not prepare target for flash programming.",
                    sPrefix);
    return -1;
  }
  return 0;
}

int FLASH_RestoreRegs(const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix, uint32_t CoreId, int Use64,
                      const uint64_t* paCache) {
  const uint32_t* paList = nullptr;
  uint32_t n = 0;
  if (_List(pHead, sPrefix, CoreId, &paList, &n) < 0) {
    return -1;
  }
  if (Use64 != 0) {
    return RAMCODE_Probe()->pfWriteRegs64(paList, paCache, nullptr, n) != 0 ? -1 : 0;
  }
  uint32_t a[FLASH_REG_CACHE_SIZE];
  for (uint32_t i = 0; i < n; ++i) {
    a[i] = (uint32_t)paCache[i];
  }
  return RAMCODE_Probe()->pfWriteRegs(paList, a, nullptr, n) != 0 ? -1 : 0;
}

// Only the low byte of the probe's answer is tested; a nonzero one means failure and becomes -1.
int FLASH_PreserveRAM(uint32_t Addr, uint32_t NumBytes) {
  return (RAMCODE_Probe()->pfWAAddRange(Addr, NumBytes) & 0xFF) != 0 ? -1 : 0;
}

int FLASH_RestoreRAM(void) { return (RAMCODE_Probe()->pfWARestore() & 0xFF) != 0 ? -1 : 0; }

void FLASH_ReportPreserveRAM(const FLASH_INSTANCE_HEAD* pHead, uint32_t RAMAddr, uint32_t RAMSize) {
  FLASH_TypeError(pHead, "Failed to preserve target RAM @ 0x%08X-0x%08X.\nFailed to prepare for programming.",
                  RAMAddr, RAMAddr + RAMSize - 1);
}

int FLASH_PreserveWorkRAM(const FLASH_OP_CONTEXT* pCtx, const FLASH_INSTANCE_HEAD* pHead, const FLASH_TARGET_INFO* pT,
                          uint32_t RAMUsage, FLASH_PREPARE_UNDO* pUndo) {
  if (pCtx->KeepRAM != 0) {
    return 0;
  }
  FLASH_TypeLog(pHead, "Preserving target RAM temporarily used for programming");
  int r = FLASH_PreserveRAM(pT->RAMAddr, RAMUsage);
  if (r == 0) {
    // Set before the second range is tried: if that one fails, FLASH_UndoPrepare still restores
    // the first.
    pUndo->RAMSaved = 1;
    if (pT->AddMemSize != 0) {
      FLASH_TypeLog(pHead, "Preserving additional used target memory");
      r = FLASH_PreserveRAM(pT->AddMemAddr, pT->AddMemSize);
    }
  }
  if (r < 0) {
    FLASH_ReportPreserveRAM(pHead, pT->RAMAddr, pT->RAMSize);
    return -1;
  }
  return 0;
}

// Saves just the first 64 bytes of work RAM, since at this point only the clock measurement is
// going to use it.
int FLASH_PreserveClockRAM(const FLASH_OP_CONTEXT* pCtx, const FLASH_INSTANCE_HEAD* pHead, const FLASH_TARGET_INFO* pT,
                           FLASH_PREPARE_UNDO* pUndo) {
  const uint32_t kClockRAM = 64;  /* what the library's measurement uses */
  if (pCtx->KeepRAM != 0) {
    return 0;
  }
  if (FLASH_PreserveRAM(pT->RAMAddr, kClockRAM) < 0) {
    FLASH_ReportPreserveRAM(pHead, pT->RAMAddr, pT->RAMSize);
    return -1;
  }
  pUndo->RAMSaved = 1;
  return 0;
}

// Meant for a prepare that failed halfway. Results are ignored because the caller already has an
// error to return. RegsSaved has to be set by the caller, as FLASH_SaveRegs does not touch the
// record.
void FLASH_UndoPrepare(const FLASH_PREPARE_UNDO* pUndo, const FLASH_INSTANCE_HEAD* pHead, const char* sPrefix,
                       uint32_t CoreId, int Use64, const uint64_t* paCache) {
  if (pUndo->RAMSaved != 0) {
    FLASH_RestoreRAM();
  }
  if (pUndo->RegsSaved != 0) {
    FLASH_RestoreRegs(pHead, sPrefix, CoreId, Use64, paCache);
  }
}

FLASH_LIB_HOOK_FUNC* FLASH_GetLibHook(uint32_t Entry) {
  return reinterpret_cast<FLASH_LIB_HOOK_FUNC*>(RAMCODE_Probe()->pfGetpFunc(Entry));
}
