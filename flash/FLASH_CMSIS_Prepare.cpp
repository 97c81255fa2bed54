/* FLASH_CMSIS_Prepare: preparing the target for a loader and restoring it.
 * Only the outermost Prepare preserves registers and work RAM and
 * downloads the loader; nested calls count, and in the CMSIS flow (Init /
 * UnInit) a prepare for another operation re-initialises the loader with
 * the new function code. Only the Restore that brings the count from 1 to 0
 * undoes the preparation. A preparation that fails undoes what it preserved
 * itself, so a failed Prepare leaves target and library as it found them. */
#include <string.h>

#include "FLASH_CMSIS_Internal.h"
#include "RAMCODE_Internal.h"

namespace {

// Upper bound for the work RAM offered to the layout: a target with 0x200000 bytes is treated as
// having 0x100000.
const uint32_t kMaxWorkRAM = 0x100000;
const uint32_t kPrepareTimeoutMs = 2000;

const char* _InitName(uint32_t Type) {
  static const char* const as[] = {"???", "Erase", "Program", "Verify", "Read"};
  return Type < sizeof(as) / sizeof(as[0]) ? as[Type] : as[0];
}

// Chooses the loader flow: without this entry, Init takes base, clock and function code and runs
// again when the function changes; with it, the prepare runs once per outermost preparation.
bool _Kfl(const FLASH_CMSIS_INST* p) { return FLASH_CMSIS_Has(p, FLASH_LDR_KFL_PREPARE) != 0; }

/* The RAM usage for a hint: the loader engine's layout of the work RAM. */
int _CalcRAMUsage(FLASH_CMSIS_INST* p, uint32_t Hint) {
  uint32_t Size = p->Target.RAMSize < kMaxWorkRAM ? p->Target.RAMSize : kMaxWorkRAM;
  // A limit of 0 means none, and a limit above the capped size has no effect: RAMSize 0x8000 with
  // RAMLimit 0x4000 gives 0x4000, with RAMLimit 0x10000 it stays 0x8000.
  if (p->Target.RAMLimit != 0 && p->Target.RAMLimit <= Size) {
    Size = p->Target.RAMLimit;
  }
  uint32_t Off = 0, BufSize = 0;
  int Used = RAMCODE_LdrCalcLayout(&p->Ldr, Size, Hint, &Off, &BufSize, p->Target.BufferHint);
  // The instance is written only after success, so a failed calculation keeps the earlier usage
  // and buffer; _Recalculate depends on this when it carries on with the old layout.
  if (Used < 0) {
    return -1;
  }
  p->RAMUsage = (uint32_t)Used;
  p->BufferOff = Off;
  p->BufferSize = BufSize;
  return 0;
}

// Negative fails the preparation, while zero counts as success and leaves CPUClock at the value it
// already had.
int _MeasureClock(FLASH_CMSIS_INST* p) {
  int Hz = RAMCODE_Probe()->pfMeasureCPUSpeedEx(p->Target.RAMAddr, 0, 1);
  if (Hz == 0) {
    FLASH_TypeLog(&p->Head,
                  "Auto detection of CPU clock frequency is not supported for this core. Use default value (0Hz).");
    return 0;
  }
  if (Hz < 0) {
    FLASH_TypeError(&p->Head, "Failed to measure CPU clock frequency");
    return -1;
  }
  // The clock is held twice, in the instance for Init's argument, chunk size and timeouts, and in
  // the loader record; whoever changes one must change the other.
  p->CPUClock = (uint32_t)Hz;
  p->Ldr.CPUClock = (uint32_t)Hz;
  FLASH_TypeLog(&p->Head, "CPU frequency = %d kHz", Hz / 1000);
  return 0;
}

// The top byte of CoreId must be 20, as in 0x14000000, and the core must be in AArch64 state.
// Saving and restoring registers both ask this, so the state flag has to stay the same between
// them.
bool _Use64(const FLASH_CMSIS_INST* p) { return (p->Target.CoreId >> 24) == 20 && p->IsAArch64State != 0; }

/* The outermost preparation up to the download. */
int _PrepareTarget(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p, uint32_t Hint, FLASH_PREPARE_UNDO* pUndo) {
  const FLASH_TARGET_INFO& T = p->Target;
  FLASH_TypeLog(&p->Head, "Preparing RAMCode");
  // This has to come before the work RAM is preserved, because RAMUsage decides how many bytes are
  // saved.
  if (p->Ldr.DoubleBuffer == 0 || p->RAMUsageComputed == 0) {
    FLASH_TypeLog(&p->Head, "Calculating RAM usage");
    int r = _CalcRAMUsage(p, Hint);
    if (r == 0) {
      FLASH_TypeLog(&p->Head, "RAM usage = %d Bytes", (int)p->RAMUsage);
    }
    // Two cases share this message: the layout does not fit, or the additional memory exceeds its
    // fixed maximum even though the layout was fine.
    if (r < 0 || T.AddMemSize > FLASH_CMSIS_MAX_ADD_MEM) {
      FLASH_TypeError(&p->Head, "RAM area configured for this target is too small.");
      return -1;
    }
  }
  p->RAMUsageComputed = 1;
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Preserving CPU registers");
    if (FLASH_SaveRegs(&p->Head, FLASH_CMSIS_PREFIX, T.CoreId, _Use64(p), p->aRegCache) < 0) {
      return -1;
    }
    // Set only after the save succeeded, so that an undo does not write back a cache that was
    // never filled.
    pUndo->RegsSaved = 1;
  }
  FLASH_TypeLog(&p->Head, "Preparing memory");
  // Core IDs from 0x13000000 to 0x14FFFFFF skip the measurement. Other cores need it when the
  // loader takes the clock through Init, or when the algorithm itself declares that it uses the
  // clock.
  if ((T.CoreId < 0x13000000u || T.CoreId > 0x14FFFFFFu) &&
      (!_Kfl(p) || FLASH_AlgoUsesCPUClock(p->pAlgoInfo) != 0)) {
    FLASH_TypeLog(&p->Head, "Determining CPU clock frequency");
    // The measurement is given the work RAM address, so the RAM it may touch is preserved first.
    if (FLASH_PreserveClockRAM(pCtx, &p->Head, &T, pUndo) < 0) {
      return -1;
    }
    if (_MeasureClock(p) < 0) {
      return -1;
    }
  }
  FLASH_TypeLog(&p->Head, "Preparing target");
  // Must precede the download, which overwrites this area.
  if (FLASH_PreserveWorkRAM(pCtx, &p->Head, &T, p->RAMUsage, pUndo) < 0) {
    return -1;
  }
  // Optional hook between preserving the RAM and the download; its counterpart pfEntry20 runs in
  // FLASH_CMSIS_Restore before the RAM is put back.
  if (p->pfEntry19 != nullptr) {
    p->pfEntry19(p, nullptr);
  }
  FLASH_TypeLog(&p->Head, "Downloading RAMCode");
  // No cleanup here: the -1 reaches FLASH_CMSIS_Prepare, which unloads and reverses what pUndo
  // records.
  if (RAMCODE_LdrDownload(&p->Ldr, T.RAMAddr) < 0) {
    FLASH_TypeError(&p->Head, "Failed to prepare for programming.\nFailed to download RAMCode!");
    return -1;
  }
  return 0;
}

/* A nested preparation: the usage for the new hint; a larger area is preserved too. */
void _Recalculate(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p, uint32_t Hint) {
  FLASH_TypeLog(&p->Head, "Recalculating RAMUsage for optimal performance during programming");
  uint32_t Old = p->RAMUsage;
  if (_CalcRAMUsage(p, Hint) == 0 && p->RAMUsage != Old) {
    uint32_t New = p->RAMUsage;
    FLASH_TypeLog(&p->Head, "RAM usage changed from %d to %d Bytes", (int)Old, (int)New);
    if (New > Old && pCtx->KeepRAM == 0) {
      FLASH_PreserveRAM(p->Target.RAMAddr, New);
    }
    // The usage never shrinks while nested. From 0x2000 to 0x3000 it becomes 0x3000; from 0x2000
    // to 0x1000 it stays 0x2000, although the buffer offset and size follow the new layout.
    p->RAMUsage = New > Old ? New : Old;
  }
  p->RAMUsageComputed = 1;
}

/* The loader's own prepare: Init(base, clock, function) or KOVREN_FL_Prepare. */
int _RAMCodePrepare(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p) {
  const bool Kfl = _Kfl(p);
  FLASH_TypeLog(&p->Head, "Executing %s(%u)", Kfl ? "KOVREN_FL_Prepare" : "Init", (unsigned)p->InitType);
  p->Ldr.InitType = p->InitType;
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_PREPARE, "preparing target", kPrepareTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  if (!Kfl) {
    Req.Params.aExtra[0] = p->BaseAddr;
    Req.Params.aExtra[1] = p->CPUClock;
    Req.Params.aExtra[2] = p->InitType;
  }
  // Starts as a failure, so a command that delivers no status is not mistaken for a successful
  // prepare.
  RAMCODE_RESULT Res = {-1, 0, 0, 0};
  if (FLASH_CMSIS_RunCmd(p, &Req, &Res, nullptr) < 0) {
    return -1;
  }
  // The two flows read a positive status differently: 1 from Init is an error, while 48000000 from
  // KOVREN_FL_Prepare is the new clock in Hz.
  if (!Kfl) {
    return Res.Status != 0 ? -1 : 0;
  }
  if (Res.Status < 0) {
    FLASH_TypeLog(&p->Head, "KOVREN_FL_Prepare() function returned error code: %d", (int)Res.Status);
    return -1;
  }
  if (Res.Status > 0) {
    FLASH_TypeLog(&p->Head, "KOVREN_FL_Prepare() changed clock speed to %uHz", (unsigned)Res.Status);
    p->CPUClock = (uint32_t)Res.Status;
    p->Ldr.CPUClock = p->CPUClock;
  }
  return 0;
}

void _CloseStage0(RAMCODE_CMD* pCmd, void* pData) {
  (void)pCmd;
  FLASH_TypeProgress(static_cast<FLASH_TYPE_TIMING*>(pData), FLASH_STAGE_ERASE_PREP, nullptr, 0, FLASH_PROGRESS_CLOSE);
}

/* The loader's own restore: UnInit(function) or KOVREN_FL_Restore. */
int _RAMCodeRestore(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p) {
  // Tests the restore entry, not _Kfl, so the prepare and restore flows are selected
  // independently.
  const bool Kfl = FLASH_CMSIS_Has(p, FLASH_LDR_KFL_RESTORE) != 0;
  p->Ldr.SkipRestore = pCtx->SkipRAMCodeRestore;
  FLASH_TypeLog(&p->Head, "%s %s()", pCtx->SkipRAMCodeRestore != 0 ? "Skipping" : "Executing",
                Kfl ? "KOVREN_FL_Restore" : "UnInit");
  // When the function changes, _Initialise calls this before storing the new type, so UnInit still
  // gets the code that Init was given.
  p->Ldr.InitType = p->InitType;
  RAMCODE_CMD Req = FLASH_TypeRequest(pCtx, RAMCODE_CMD_RESTORE, "restoring target", kPrepareTimeoutMs);
  Req.Params.BaseAddr = p->BaseAddr;
  FLASH_TYPE_TIMING T = FLASH_TypeTiming(pCtx);
  Req.pfBefore = _CloseStage0;
  Req.pBeforeData = &T;
  Req.BeforeDataLen = sizeof(T);
  RAMCODE_RESULT Res = {0, 0, 0, 0};  /* a skipped restore reports nothing */
  int r = 0;
  if (FLASH_CMSIS_RunCmd(p, &Req, &Res, nullptr) < 0) {
    FLASH_TypeError(&p->Head, "Failed to restore target. RAMCode never stops");
    r = -1;
  } else if (pCtx->SkipRAMCodeRestore != 0) {
    r = 0;  /* nothing ran: no status to judge */
  } else if (Kfl && Res.Status < 0) {
    FLASH_TypeLog(&p->Head, "KOVREN_FL_Restore() function returned with error code %d", (int)Res.Status);
    r = -1;
  } else if (!Kfl && Res.Status != 0) {
    r = -1;
  }
  // Reached on the failure paths too.
  RAMCODE_LdrUnload(&p->Ldr);
  return r;
}

// Runs the algorithm's optional host-side script function; having none counts as success.
int _HostPrepare(FLASH_CMSIS_INST* p) {
  FLASH_SCRIPT_FUNC* pf = FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, FLASH_API_HOST_PREPARE);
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
  // A positive result replaces the clock in Hz. As this runs before _RAMCodePrepare, Init already
  // receives the new value.
  if (r > 0) {
    p->CPUClock = (uint32_t)r;
    p->Ldr.CPUClock = p->CPUClock;
  }
  return 0;
}

/* Init type, host and loader prepare of a preparation. */
int _Initialise(const FLASH_OP_CONTEXT* pCtx, FLASH_CMSIS_INST* p) {
  uint32_t Type = FLASH_CMSIS_InitTypeOfKind(pCtx->Kind);
  if (!_Kfl(p)) {
    // An operation kind without a function code only raises the count. If it is the outermost one,
    // InitType stays 0, and a restore then has no Init to reverse.
    if (Type == 0 || Type == p->InitType) {
      ++p->NestCount;  /* nothing changes for the loader */
      return 0;
    }
    FLASH_TypeLog(&p->Head, "Initializing RAMCode (InitType: %u = %s)", (unsigned)Type, _InitName(Type));
    if (p->InitType != 0) {
      _RAMCodeRestore(pCtx, p);
    }
    p->InitType = Type;
  } else {
    if (Type == 0) {
      Type = p->InitType;
    }
    p->InitType = Type;
    // Nested in this flow: the new type is recorded, but the loader's prepare is not run again.
    if (p->NestCount != 0) {
      ++p->NestCount;
      return 0;
    }
    FLASH_TypeLog(&p->Head, "Initializing RAMCode (InitType: %u = %s)", (unsigned)Type, _InitName(Type));
  }
  if (_HostPrepare(p) < 0) {
    return -1;
  }
  if (_RAMCodePrepare(pCtx, p) < 0) {
    FLASH_TypeError(&p->Head, "Failed to perform RAMCode-sided Prepare()");
    return -1;
  }
  // Counted only after both prepares succeeded, so a failed outermost preparation leaves the count
  // at 0.
  ++p->NestCount;
  return 0;
}

}  // namespace

// Returns the function codes that _InitName spells out: 1 erase, 2 program, 3 verify, and 0 for a
// kind that needs no particular function.
uint32_t FLASH_CMSIS_InitTypeOfKind(uint32_t Kind) {
  switch (Kind) {
    case 0: case 1: case 2: case 5: case 7:
      return 3;
    case FLASH_KIND_ERASE:
      return 1;
    case FLASH_KIND_PROGRAM:
      return 2;
    default:
      return 0;
  }
}

int FLASH_CMSIS_Prepare(const FLASH_OP_CONTEXT* pCtx, uint32_t Hint, uint32_t* pBufferSize) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  if (p == nullptr) {
    return -1;
  }
  // Taken before _Initialise raises the count.
  const bool Outermost = p->NestCount == 0;
  FLASH_PREPARE_UNDO Undo = {0, 0};
  int r = 0;
  if (Outermost) {
    r = _PrepareTarget(pCtx, p, Hint, &Undo);
  } else if (p->Ldr.DoubleBuffer == 0 || p->RAMUsageComputed == 0) {
    _Recalculate(pCtx, p, Hint);
  }
  if (r == 0) {
    r = _Initialise(pCtx, p);
  }
  if (r < 0) {
    // A failed nested call skips this block, because the outer preparation still owns the RAM,
    // registers and loader.
    if (Outermost) {  /* nothing of a failed preparation stays behind */
      RAMCODE_LdrUnload(&p->Ldr);
      FLASH_UndoPrepare(&Undo, &p->Head, FLASH_CMSIS_PREFIX, p->Target.CoreId, _Use64(p), p->aRegCache);
      p->InitType = 0;
      p->RAMUsageComputed = 0;
    }
    return -1;
  }
  if (pBufferSize != nullptr) {
    *pBufferSize = p->BufferSize;
  }
  return 0;
}

int FLASH_CMSIS_Restore(const FLASH_OP_CONTEXT* pCtx) {
  FLASH_CMSIS_INST* p = FLASH_CMSIS_Use(pCtx, 1);
  if (p == nullptr) {
    return -1;
  }
  if (p->NestCount == 0) {
    return 0;
  }
  // Two prepares bring the count to 2; the first restore only lowers it to 1, and the second does
  // the work below.
  if (p->NestCount >= 2) {
    --p->NestCount;
    return 0;
  }
  int r = 0;
  if (FLASH_CMSIS_Has(p, FLASH_LDR_KFL_RESTORE) || p->InitType != 0) {
    if (_RAMCodeRestore(pCtx, p) < 0) {
      FLASH_TypeError(&p->Head, "RAMCode-sided Restore() failed");
      r = -1;
    }
    FLASH_SCRIPT_FUNC* pf = FLASH_ApiScriptFunc(p->pAlgoInfo->pAPI, FLASH_API_HOST_RESTORE);
    // Mirrors the prepare order: the host goes first there and last here. It runs even when the
    // loader's restore failed.
    if (pf != nullptr) {
      FLASH_SCRIPT_CALL Call;
      memset(&Call, 0, sizeof(Call));
      Call.pScript = p->pScript;
      int h = pf(&Call);
      if (h < 0) {
        FLASH_TypeError(&p->Head, "Host-sided Restore() failed");
        // The first error is the one returned; later steps still run.
        r = r != 0 ? r : h;
      }
    }
  }
  if (p->pfEntry20 != nullptr) {
    p->pfEntry20(p, nullptr);
  }
  p->RAMUsageComputed = 0;
  // The RAM goes back only after the loader's restore, since the loader executes from that area.
  if (pCtx->KeepRAM == 0) {
    FLASH_TypeLog(&p->Head, "Restoring target memory");
    FLASH_RestoreRAM();
  }
  // The flag must match the outermost prepare, because the register cache is filled there only
  // when KeepRegisters was 0.
  if (pCtx->KeepRegisters == 0) {
    FLASH_TypeLog(&p->Head, "Restoring CPU registers");
    int w = FLASH_RestoreRegs(&p->Head, FLASH_CMSIS_PREFIX, p->Target.CoreId, _Use64(p), p->aRegCache);
    r = r != 0 ? r : w;
  }
  if (r != 0) {
    FLASH_TypeError(&p->Head, "Could not restore target.");
    return r;
  }
  --p->NestCount;
  p->InitType = 0;
  return 0;
}
