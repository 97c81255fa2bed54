/* FLASH_EXT_Prepare: the RAM usage of the NOR RAM code, preparing the
 * target (registers and work RAM preserved, CPU clock known, RAM code
 * downloaded, the host-side prepare and the RAM code's own prepare run) and
 * restoring it. There is no nesting: a second preparation is a no-op until
 * the restoration. A preparation that fails undoes what it preserved. A
 * target without work RAM is prepared and restored without being touched. */
#include <string.h>

#include "FLASH_EXT_Internal.h"
#include "RAMCODE_Internal.h"

namespace {

const uint32_t kMaxWorkRAM = 0x100000;
const uint32_t kMinWorkRAM = 2048;
const uint32_t kCmdTimeoutMs = 2000;

void _Undo(FLASH_EXT_INST* p, const FLASH_PREPARE_UNDO* pUndo) {
  RAMCODE_Unload(&p->RC);
  FLASH_UndoPrepare(pUndo, &p->Head, FLASH_EXT_PREFIX, p->Target.CoreId, 0, p->aRegCache);
}

int _CalcRAMUsage(FLASH_EXT_INST* p, uint32_t Hint) {
  p->RAMUsage = p->BufferAreaOff = p->BufferSize = 0;
  if (p->Target.RAMSize == 0) {
    return 0;
  }
  uint32_t Off = 0, AreaSize = 0, Buf = 0;
  if (RAMCODE_CalcLayout(&p->RC, FLASH_EXT_UsableRAM(&p->Target, Hint), &Off, &AreaSize, &Buf, nullptr,
                         p->PageSizeShift) < 0) {
    return -1;
  }
  p->BufferAreaOff = Off;
  p->BufferSize = Buf;
  p->RAMUsage = Off + Buf;
  return 0;
}

/* Steps 1 to 9 of a first preparation; what was preserved goes to *pUndo. */
int _Prepare(const FLASH_OP_CONTEXT* pCtx, FLASH_EXT_INST* p, uint32_t Hint, FLASH_PREPARE_UNDO* pUndo) {
  const FLASH_TARGET_INFO& T = p->Target;
  FLASH_TypeLog(&p->Head, "Calculating RAM usage");
  if (_CalcRAMUsage(p, Hint) < 0 || T.AddMemSize > FLASH_EXT_MAX_ADD_MEM) {
    FLASH_TypeError(&p->Head, "RAM area configured for this target is too small.");
    return -1;
  }
  FLASH_TypeLog(&p->Head, "RAM usage = %d Bytes", (int)p->RAMUsage);
  if (T.RAMSize == 0) {
    return 0;
  }
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Preserving CPU registers");
    if (FLASH_SaveRegs(&p->Head, FLASH_EXT_PREFIX, T.CoreId, 0, p->aRegCache) < 0) {
      return -1;
    }
    pUndo->RegsSaved = 1;
  }
  if (FLASH_AlgoUsesCPUClock(p->pAlgoInfo) != 0) {
    FLASH_TypeLog(&p->Head, "Determining CPU clock frequency");
    if (FLASH_PreserveClockRAM(pCtx, &p->Head, &T, pUndo) < 0) {
      return -1;
    }
    int Hz = RAMCODE_Probe()->pfMeasureCPUSpeedEx(T.RAMAddr, 0, 0);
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
  if (FLASH_PreserveWorkRAM(pCtx, &p->Head, &T, p->RAMUsage, pUndo) < 0) {
    return -1;
  }
  FLASH_TypeLog(&p->Head, "Downloading RAMCode");
  if (RAMCODE_Download(&p->RC, T.RAMAddr) < 0) {
    FLASH_TypeError(&p->Head, "Failed to prepare for programming.\nFailed to download RAMCode!");
    return -1;
  }
  if (FLASH_EXT_HostPrepare(p) < 0) {
    return -1;
  }
  FLASH_TypeLog(&p->Head, "Not first flash download, checking target RAM skipped");
  FLASH_TypeLog(&p->Head, "Preparing RAMCode");
  RAMCODE_PARAMS Params;
  memset(&Params, 0, sizeof(Params));
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (FLASH_EXT_Exec(p, RAMCODE_CMD_PREPARE, "preparing target", kCmdTimeoutMs, &Params, &Res) < 0 ||
      Res.Status != 0) {
    FLASH_EXT_HostRestore(p);
    FLASH_TypeError(&p->Head, "Failed to prepare RAMCode using RAM");
    return -1;
  }
  if ((int32_t)Res.Word3 > 0) {
    p->CPUClock = Res.Word3;
  }
  return 0;
}

}  // namespace

uint32_t FLASH_EXT_UsableRAM(const FLASH_TARGET_INFO* pT, uint32_t Hint) {
  uint64_t n = pT->RAMSize;
  if (pT->BufferHint == 0) {
    n = Hint != 0 ? (uint64_t)Hint + kMinWorkRAM : kMaxWorkRAM;
    n = n > kMaxWorkRAM ? kMaxWorkRAM : n;
    n = n < kMinWorkRAM ? kMinWorkRAM : n;
    n = n > pT->RAMSize ? pT->RAMSize : n;
  }
  if (pT->RAMLimit != 0 && pT->RAMLimit <= n) {
    n = pT->RAMLimit;
  }
  return (uint32_t)n;
}

int FLASH_EXT_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (p->Prepared == 0) {
    FLASH_PREPARE_UNDO Undo = {0, 0};
    if (_Prepare(pCtx, p, Hint, &Undo) < 0) {
      _Undo(p, &Undo);
      return -1;
    }
    ++p->NumPrepares;
    p->Prepared = 1;
  }
  if (pBufferSize != nullptr) {
    *pBufferSize = p->BufferSize;
  }
  return 0;
}

/* The restoration runs to its end: a failed host-side restore still gives
 * the target its RAM and registers back and clears the prepared flag; only
 * a RAM code that cannot restore leaves it prepared, so a later call tries
 * again. */
int FLASH_EXT_Restore(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_EXT_INST* p = FLASH_EXT_UseValid(pCtx);
  if (p == nullptr) {
    return -1;
  }
  if (p->Prepared == 0) {
    return 0;
  }
  if (p->Target.RAMSize == 0) {
    p->Prepared = 0;
    return 0;
  }
  FLASH_TypeLog(&p->Head, pCtx->SkipRAMCodeRestore != 0 ? "Restoring RAMCode skipped" : "Restoring RAMCode");
  p->RC.SkipRestore = pCtx->SkipRAMCodeRestore;
  FLASH_TYPE_TIMING Timing = FLASH_TypeTiming(pCtx);
  FLASH_TypeProgress(&Timing, FLASH_STAGE_ERASE_PREP, nullptr, 0, FLASH_PROGRESS_CLOSE);
  RAMCODE_PARAMS Params;
  memset(&Params, 0, sizeof(Params));
  if (FLASH_EXT_Exec(p, RAMCODE_CMD_RESTORE, "restoring target", kCmdTimeoutMs, &Params, nullptr) < 0) {
    return -1;
  }
  int r = FLASH_EXT_HostRestore(p);
  RAMCODE_Unload(&p->RC);
  if (pCtx->KeepRAM == 0) {
    FLASH_TypeLog(&p->Head, "Restoring target memory");
    FLASH_RestoreRAM();
  }
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Restoring CPU registers");
    int w = FLASH_RestoreRegs(&p->Head, FLASH_EXT_PREFIX, p->Target.CoreId, 0, p->aRegCache);
    r = r != 0 ? r : w;
  }
  p->Prepared = 0;
  if (r != 0) {
    FLASH_TypeError(&p->Head, "Could not restore target.");
  }
  return r;
}
