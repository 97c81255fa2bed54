/* FLASH_INTERN_Prepare: the RAM usage of the library's RAM code, preparing
 * the target (registers and work RAM preserved, CPU clock known, RAM code
 * downloaded and initialised) and restoring it, and the device description
 * of the types that learn their flash from the RAM code (3 and 4). There is
 * no nesting: a second preparation only recalculates the RAM usage (types 3
 * and 4), one restoration undoes it. A preparation that fails undoes what it
 * did, so the target and the library's saved work areas are as before. */
#include <string.h>

#include "FLASH_INTERN_Internal.h"
#include "RAMCODE_Internal.h"
#include "UTIL.h"

namespace {

// Upper bound of the work RAM, applied in _Cap when the target gives no BufferHint.
const uint32_t kMaxWorkRAM = 0x100000;
const uint32_t kCmdTimeoutMs = 3000;
const uint32_t kUndescribedShift = 8;  /* alignment before the description is known */
const uint32_t kMaxDescRanges = FLASH_MAX_REGIONS;
// Keeps 1u << Shift inside 32 bits. A shift reported by the RAM code is checked against it too.
const uint32_t kMaxAlignShift = 30;

bool _Describes(const FLASH_INTERN_INST* p) {
  return p->AlgoType == FLASH_ALGO_TYPE_INTERN_3 || p->AlgoType == FLASH_ALGO_TYPE_INTERN_3_LARGE;
}

/* Work RAM the layout may use: RAM wanted, capped. */
uint32_t _Cap(const FLASH_INTERN_INST* p, uint64_t Wanted) {
  const FLASH_TARGET_INFO& T = p->Target;
  // The bounds apply one after the other, so the smallest wins: a wish of 0x104000 becomes
  // 0x100000, then 0x20000 with that RAMSize, then 0x8000 with that RAMLimit. A RAMLimit of 0
  // means no limit.
  if (T.BufferHint == 0 && Wanted > kMaxWorkRAM) {
    Wanted = kMaxWorkRAM;
  }
  if (Wanted > T.RAMSize) {
    Wanted = T.RAMSize;
  }
  if (T.RAMLimit != 0 && Wanted > T.RAMLimit) {
    Wanted = T.RAMLimit;
  }
  return (uint32_t)Wanted;
}

// Runs before the restore command and closes the preparation stage of the progress display.
void _CloseStage0(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  FLASH_TypeProgress(static_cast<FLASH_TYPE_TIMING*>(pData), FLASH_STAGE_ERASE_PREP, nullptr, 0, FLASH_PROGRESS_CLOSE);
}

/* Runs one command to its end: 0 with its result, or -1. */
int _Run(FLASH_INTERN_INST* p, RAMCODE_CMD* pReq, RAMCODE_RESULT* pResult) {
  // Copy and the caller's result live on the stack. The wait below comes before the return, so the
  // callback finds both alive.
  FLASH_RESULT_COPY Copy = {pResult};
  // A caller that brings its own pfAfter keeps it, and then pResult isn't filled from here.
  if (pReq->pfAfter == nullptr) {
    pReq->pfAfter = FLASH_CopyResult;
    pReq->pAfterData = &Copy;
    pReq->AfterDataLen = sizeof(Copy);
  }
  int r = RAMCODE_Exec(&p->RC, pReq);
  // The wait is made whatever RAMCODE_Exec returned, so that nothing is left running when the
  // result is formed.
  int w = RAMCODE_WaitAll(&p->RC);
  return (r < 0 || w < 0) ? -1 : 0;
}

int _PrepareCmd(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p) {
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_PREPARE, "preparing target", kCmdTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  // Status starts at -1, so a command that delivers no result counts as failed.
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (_Run(p, &Req, &Res) < 0 || Res.Status != 0) {
    return -1;
  }
  // The RAM code may report a clock of its own. Zero, or a value with the top bit set, is ignored
  // and the clock known so far stays.
  if ((int32_t)Res.Word3 > 0) {
    p->CPUClock = Res.Word3;
  }
  return 0;
}

bool _UsesClock(const FLASH_INTERN_INST* p) { return FLASH_AlgoUsesCPUClock(p->pAlgoInfo) != 0; }

/* The steps of a first preparation; what it preserved goes into *pUndo. */
int _Prepare(const FLASH_OP_CONTEXT* pCtx, FLASH_INTERN_INST* p, uint32_t Hint, int UseDescribedAlign,
             FLASH_PREPARE_UNDO* pUndo) {
  const FLASH_TARGET_INFO& T = p->Target;
  FLASH_TypeLog(&p->Head, "Calculating RAM usage");
  // This comes first because RAMUsage decides how much work RAM is preserved further down. Up to
  // the register step nothing on the target has been changed, so a failure has nothing to undo.
  if (FLASH_INTERN_CalcRAMUsage(p, Hint, UseDescribedAlign) < 0) {
    FLASH_TypeError(&p->Head, "RAM area configured for this target is too small.");
    return -1;
  }
  FLASH_TypeLog(&p->Head, "RAM usage = %d Bytes", (int)p->RAMUsage);
  if (T.AddMemSize > FLASH_INTERN_MAX_ADD_MEM) {
    FLASH_TypeError(&p->Head, "RAM area configured for this target is too small.");
    return -1;
  }
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Preserving CPU registers");
    if (FLASH_SaveRegs(&p->Head, FLASH_INTERN_PREFIX, T.CoreId, 0, p->aRegCache) < 0) {
      return -1;
    }
    // Set after the save has succeeded, so that an undo doesn't write back registers that were
    // never saved.
    pUndo->RegsSaved = 1;
  }
  if (_UsesClock(p)) {
    FLASH_TypeLog(&p->Head, "Determining CPU clock frequency");
    // The measurement is given the start of the work RAM, so that memory is preserved before it
    // runs.
    if (FLASH_PreserveClockRAM(pCtx, &p->Head, &T, pUndo) < 0) {
      return -1;
    }
    int Hz = RAMCODE_Probe()->pfMeasureCPUSpeedEx(T.RAMAddr, 0, 0);
    // Negative values are errors. A 0 passes for now, since the prepare function and the prepare
    // command below can still supply a clock; the check near the end rejects it if neither did.
    if (Hz < 0) {
      FLASH_TypeError(&p->Head, "Failed to measure CPU clock frequency");
      return -1;
    }
    p->CPUClock = (uint32_t)Hz;
  }
  FLASH_TypeLog(&p->Head, "Preparing target");
  ALGO_LIB_PREPARE_FUNC* pfPrepare = FLASH_ApiLibPrepare(p->pAlgoInfo->pAPI);
  // The function gets the address of CPUClock, so a change it makes holds for the steps that
  // follow.
  if (pfPrepare != nullptr && pfPrepare(p->BaseAddr, T.RAMAddr, &p->CPUClock) != 0) {
    FLASH_TypeError(&p->Head, "Failed to prepare target");
    return -1;
  }
  // This must stand before the download, which overwrites the memory preserved here.
  if (FLASH_PreserveWorkRAM(pCtx, &p->Head, &T, p->RAMUsage, pUndo) < 0) {
    return -1;
  }
  FLASH_TypeLog(&p->Head, "Downloading RAMCode");
  if (RAMCODE_Download(&p->RC, T.RAMAddr) < 0) {
    FLASH_TypeError(&p->Head, "Failed to prepare for programming.\nFailed to download RAMCode!");
    return -1;
  }
  // Called between the download and the first command. Its counterpart pfEntry20 is called in
  // FLASH_INTERN_RestoreTarget once the RAM code is unloaded.
  if (p->pfEntry19 != nullptr) {
    p->pfEntry19(p, nullptr);
  }
  FLASH_TypeLog(&p->Head, "Preparing RAMCode");
  if (_PrepareCmd(pCtx, p) < 0) {
    FLASH_TypeError(&p->Head, "Failed to prepare RAMCode using RAM");
    return -1;
  }
  // Set before the clock check: from here on a failure makes FLASH_INTERN_PrepareTarget run the
  // whole restoration, with the restore command, in place of the short undo.
  p->Prepared = 1;
  if (_UsesClock(p)) {
    if (p->CPUClock == 0) {
      FLASH_TypeError(&p->Head, "Algo requires CPU clock speed but CPU speed could not be determined.");
      return -1;
    }
    FLASH_TypeLog(&p->Head, "CPU frequency = %d kHz", (int)(p->CPUClock / 1000));
  }
  return 0;
}

}  // namespace

// Picks the wanted data block from the expected amount of data. A BufferHint from the target
// overrides everything. A Hint of 0x8000 gives 1024 with double buffering and 8192 without; a Hint
// of 0 gives 0x100000 in both modes.
uint32_t FLASH_INTERN_BlockSize(uint32_t Hint, uint32_t BufferHint, int Double) {
  if (BufferHint != 0) {
    return BufferHint;
  }
  if (Double != 0) {
    uint32_t h = Hint == 0 ? 0x100000 : Hint;
    return h <= 0x4000 ? 512 : h <= 0x10000 ? 1024 : h <= 0x20000 ? 2048 : 0x100000;
  }
  if (Hint == 0) {
    return 0x100000;
  }
  return Hint <= 4096 ? 2048 : Hint <= 16384 ? 4096 : Hint <= 65536 ? 8192 : 16384;
}

// Lays the RAM out twice: once with all of the target's RAM, to learn where the data area starts
// and how it is divided, then with just the RAM that the chosen block size needs. Both results are
// cleared first, so after a failure they read 0.
int FLASH_INTERN_CalcRAMUsage(FLASH_INTERN_INST* p, uint32_t Hint, int UseDescribedAlign) {
  p->RAMUsage = 0;
  p->BufferSize = 0;
  uint32_t Shift = p->pAlgoInfo->PageSizeShift;
  if (_Describes(p)) {
    // The described alignment exists once FLASH_INTERN_GetDeviceInfo has set Initialised. That
    // method itself prepares with UseDescribedAlign 0, or it could never fetch the description.
    if (UseDescribedAlign != 0 && p->Initialised == 0) {
      return -1;
    }
    Shift = UseDescribedAlign != 0 ? p->AlignShift : kUndescribedShift;
  }
  if (Shift > kMaxAlignShift) {
    return -1;
  }
  const uint32_t Align = 1u << Shift;
  const bool Double = FLASH_INTERN_IsDouble(p) != 0;
  uint32_t AreaOff = 0, AreaSize = 0, Buf = 0, NumBuf = 0;
  if (RAMCODE_CalcLayout(&p->RC, p->Target.RAMSize, &AreaOff, &AreaSize, &Buf, &NumBuf, Shift) < 0) {
    return -1;
  }
  // Rounds down to the alignment, but never to nothing: with a shift of 12 a block of 2048 becomes
  // 0 and is raised to 4096.
  uint32_t m = FLASH_INTERN_BlockSize(Hint, p->Target.BufferHint, Double) & ~(Align - 1);
  m = m < Align ? Align : m;
  uint64_t Wanted = 0;
  if (Double) {
    // Header is the part of the area that the buffers don't use. For an area of 8256 with two
    // buffers of 4096 it is 64, so blocks of 1024 want 2 * (1024 + 64) = 2176 bytes behind
    // AreaOff.
    const uint64_t Header = AreaSize - (uint64_t)NumBuf * Buf;
    Wanted = AreaOff + (uint64_t)NumBuf * (m + Header);
  } else {
    Wanted = (uint64_t)AreaOff + m;
  }
  const uint32_t RAM = _Cap(p, Wanted);
  // At least one aligned unit must fit behind AreaOff. The first comparison keeps the unsigned
  // subtraction from wrapping.
  if (!Double && (RAM < AreaOff || RAM - AreaOff < Align)) {
    return -1;
  }
  uint32_t AreaOff2 = 0, AreaSize2 = 0, Buf2 = 0;
  if (RAMCODE_CalcLayout(&p->RC, RAM, &AreaOff2, &AreaSize2, &Buf2, nullptr, Shift) < 0) {
    return -1;
  }
  // With double buffering the whole area counts, headers included; with a single buffer the usage
  // ends with that buffer.
  p->RAMUsage = Double ? AreaOff2 + AreaSize2 : AreaOff2 + Buf2;
  p->BufferSize = Buf2;
  return 0;
}

int FLASH_INTERN_PrepareTarget(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize,
                               int UseDescribedAlign) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  // The target is prepared already, so nothing is saved or downloaded again. Other types keep the
  // RAM usage of the first preparation.
  if (p->Prepared != 0) {
    if (_Describes(p)) {
      FLASH_TypeLog(&p->Head, "Recalculating RAMUsage for optimal performance during programming");
      uint32_t Old = p->RAMUsage;
      if (FLASH_INTERN_CalcRAMUsage(p, Hint, UseDescribedAlign) == 0 && p->RAMUsage != Old) {
        FLASH_TypeLog(&p->Head, "RAM usage changed from %d to %d Bytes", (int)Old, (int)p->RAMUsage);
        // Just growth needs more memory preserved; a smaller layout lies inside what was saved
        // before.
        if (p->RAMUsage > Old && pCtx->KeepRAM == 0) {
          FLASH_PreserveRAM(p->Target.RAMAddr, p->RAMUsage);
        }
      }
    }
    if (pBufferSize != nullptr) {
      *pBufferSize = p->BufferSize;
    }
    return 0;
  }
  FLASH_PREPARE_UNDO Undo = {0, 0};
  if (_Prepare(pCtx, p, Hint, UseDescribedAlign, &Undo) < 0) {
    if (p->Prepared != 0) {
      FLASH_INTERN_RestoreTarget(pCtx);  /* the RAM code ran: the whole restoration */
    } else {
      // Prepared is still 0 here, so no restore command is sent: the RAM code is unloaded and what
      // Undo recorded is put back.
      RAMCODE_Unload(&p->RC);
      FLASH_UndoPrepare(&Undo, &p->Head, FLASH_INTERN_PREFIX, p->Target.CoreId, 0, p->aRegCache);
    }
    return -1;
  }
  if (pBufferSize != nullptr) {
    *pBufferSize = p->BufferSize;
  }
  return 0;
}

// Does nothing on a target that isn't prepared, so callers may use it without asking. Once
// started, each step runs even if an earlier one failed, and the first error is the one returned.
int FLASH_INTERN_RestoreTarget(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Inst(pCtx);
  if (p->Prepared == 0) {
    return 0;
  }
  int r = 0;
  FLASH_TypeLog(&p->Head, pCtx->SkipRAMCodeRestore != 0 ? "Restoring RAMCode skipped" : "Restoring RAMCode");
  // Set before the command is issued, so that it already holds for this command and the unload.
  p->RC.SkipRestore = pCtx->SkipRAMCodeRestore;
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_RESTORE, "restoring target", kCmdTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  Req.pfBefore = _CloseStage0;
  Req.pBeforeData = &T;
  Req.BeforeDataLen = sizeof(T);
  if (RAMCODE_Exec(&p->RC, &Req) < 0) {
    r = -1;  /* the target is restored all the same */
  } else if (RAMCODE_WaitAll(&p->RC) < 0) {
    FLASH_TypeError(&p->Head, "Failed to restore target. RAMCode never stops");
    r = -1;
  }
  RAMCODE_Unload(&p->RC);
  if (p->pfEntry20 != nullptr) {
    p->pfEntry20(p, nullptr);
  }
  if (pCtx->KeepRAM == 0) {
    FLASH_TypeLog(&p->Head, "Restoring target memory");
    // The memory goes back after the RAM code has finished and been unloaded, because it lay in
    // that memory.
    FLASH_RestoreRAM();
  }
  FLASH_TypeLog(&p->Head, "Restore target");
  ALGO_LIB_RESTORE_FUNC* pfRestore = FLASH_ApiLibRestore(p->pAlgoInfo->pAPI);
  if (pfRestore != nullptr && pfRestore(p->BaseAddr, p->Target.RAMAddr, p->CPUClock) != 0) {
    FLASH_TypeError(&p->Head, "Failed to restore target");
    r = r != 0 ? r : -1;
  }
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Restoring CPU registers");
    // Registers come last, after the restore function has had its use of the target.
    int w = FLASH_RestoreRegs(&p->Head, FLASH_INTERN_PREFIX, p->Target.CoreId, 0, p->aRegCache);
    r = r != 0 ? r : w;
  }
  // Cleared even after an error, so the next operation starts with a full preparation and doesn't
  // rely on a half-restored target.
  p->Prepared = 0;
  if (r != 0) {
    FLASH_TypeError(&p->Head, "Could not restore target.");
  }
  return r;
}

// Fetches the description through the RAM code and takes over its alignment, flags and regions.
// The first preparation uses the provisional alignment of 256 bytes; later calls with
// UseDescribedAlign 1 recalculate the layout with the real one.
int FLASH_INTERN_GetDeviceInfo(const FLASH_OP_CONTEXT* pCtx, void* pPara) {
  FLASH_INTERN_INST* p = FLASH_INTERN_Use(pCtx);
  auto* pInfo = static_cast<FLASH_FLASH_INFO*>(pPara);
  if (p == nullptr || pInfo == nullptr || !_Describes(p) || FLASH_INTERN_PrepareTarget(pCtx, 0, nullptr, 0) < 0) {
    return -1;
  }
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_DEVICE_INFO, "get device description", kCmdTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (_Run(p, &Req, &Res) < 0) {
    return -1;
  }
  // The two modes return the number of ranges in different result words. Status starts at -1, so a
  // missing answer fails the test below in double-buffer mode.
  const int32_t n = FLASH_INTERN_IsDouble(p) ? Res.Status : (int32_t)Res.Word2;
  if (n <= 0) {
    FLASH_TypeError(&p->Head, "FLASH_INTERN: RAMCode reported %d sector ranges in its device description.", (int)n);
    return -1;
  }
  const uint32_t Read = (uint32_t)n < kMaxDescRanges ? (uint32_t)n : kMaxDescRanges;
  uint32_t aw[2 + 3 * kMaxDescRanges];
  // Two header words and three words per range: 3 ranges take 8 + 36 = 44 bytes.
  const uint32_t NumBytes = 8 + 12 * Read;
  if (RAMCODE_ReadBuffer(&p->RC, 0, NumBytes, aw) != (int)NumBytes) {
    return -1;
  }
  if (p->Target.BigEndian != 0) {
    UTIL_Swap32Array(aw, aw, NumBytes / 4);
  }
  const uint32_t Flags = aw[0], Shift = Flags & 0xFFu;
  // Rejected before the instance is touched, so a bad description leaves the old alignment, flags
  // and regions in place.
  if (Shift > kMaxAlignShift) {
    FLASH_TypeError(&p->Head, "FLASH_INTERN: RAMCode reported an alignment of 2^%u bytes in its device description.",
                    (unsigned)Shift);
    return -1;
  }
  uint32_t Count = aw[1] < Read ? aw[1] : Read;  /* the description's own count, never more than was read */
  p->AlignShift = Shift;
  p->AlgoInfo.PageSizeShift = Shift;
  // The four described flags are cleared first, so the description can switch them off as well as
  // on. The other flags keep their values.
  uint16_t f = (uint16_t)(p->AlgoInfo.Flags & ~(FLASH_ALGO_FLAG_MULTI_ERASE | FLASH_ALGO_FLAG_MULTI_PROGRAM |
                                                 FLASH_ALGO_FLAG_CHIP_ERASE | FLASH_ALGO_FLAG_AUTO_ERASE));
  // The low byte of the first word is the shift and bits 8 to 11 are the flags: 0x50C means an
  // alignment of 2^12 with multi-erase and chip erase.
  f |= (Flags & 0x100u) ? FLASH_ALGO_FLAG_MULTI_ERASE : 0;
  f |= (Flags & 0x200u) ? FLASH_ALGO_FLAG_MULTI_PROGRAM : 0;
  f |= (Flags & 0x400u) ? FLASH_ALGO_FLAG_CHIP_ERASE : 0;
  f |= (Flags & 0x800u) ? FLASH_ALGO_FLAG_AUTO_ERASE : 0;
  p->AlgoInfo.Flags = f;
  // Entries behind the last described range stay zero.
  memset(p->aRegions, 0, sizeof(p->aRegions));
  for (uint32_t i = 0; i < Count; ++i) {
    // Each range is a triple behind the two header words; range 1 sits in words 5, 6 and 7.
    p->aRegions[i].Offset = aw[2 + 3 * i];
    p->aRegions[i].NumSectors = aw[3 + 3 * i];
    p->aRegions[i].SectorSize = aw[4 + 3 * i];
  }
  // From now on FLASH_INTERN_CalcRAMUsage accepts requests for the described alignment.
  p->Initialised = 1;
  memcpy(pInfo->aRegions, p->aRegions, sizeof(pInfo->aRegions));
  pInfo->pAlgoInfo = p->pAlgoInfo;
  return 0;
}
