/* TGT_RunControl: resume, halt, the halt poll, single step, reset, and the
 * interface speed, byte order and JTAG chain settings. The run state is
 * written under the probe lock and read by other threads without it. */
#include "GDBSRV.h"
#include "OUT.h"
#include "PROBE.h"
#include "SYS.h"
#include "TGT_Internal.h"

namespace {

/* Resume with the given run state (5 or 6). */
void _Run(uint32_t RunState) {
  TGT_LOCK_GUARD Lock;
  TGT_STATE& S = TGT_State();
  OUT_Printf("Starting target CPU...\n");
  if (VEZOREVI_IsHalted() == 1) {
    if (S.pSemihosting != nullptr && S.pSemihosting->pfSyncTrap != nullptr) {
      S.pSemihosting->pfSyncTrap();
    }
    S.ResumeTimeMs.store(SYS_GetTickMs());
    VEZOREVI_GoEx(0xFFFFFFFFu, 0);
  }
  S.RunState.store(RunState);
}

}  // namespace

uint64_t TGT_ReadPC(void) {
  TGT_LOCK_GUARD Lock;
  const REGTAB* pTab = REGTAB_GetTable();
  if (pTab->PCIndex == REGTAB_NO_INDEX || pTab->PCIndex >= pTab->NumAlloc) {
    return 0;
  }
  uint32_t Index = pTab->paEntry[pTab->PCIndex].ProbeRegIndex;
  uint64_t PC = 0;
  ZELVO_ReadRegs_64(&Index, &PC, nullptr, 1);
  return PC;
}

void TGT_Continue(void) { _Run(TGT_RUNSTATE_RUNNING_GDB); }
void TGT_Go(void) { _Run(TGT_RUNSTATE_RUNNING_MON); }

uint64_t TGT_Halt(void) {
  TGT_LOCK_GUARD Lock;
  uint64_t PC = 0;
  VEZOREVI_Halt();
  if (VEZOREVI_IsHalted() == 1) {
    PC = TGT_ReadPC();
    OUT_Printf("...Target halted (PC = 0x%.16llX)\n", (unsigned long long)PC);
  }
  TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
  TGT_State().RunState.store(TGT_RUNSTATE_HALTED);
  return PC;
}

int TGT_PollHalted(void) {
  TGT_LOCK_GUARD Lock;
  TGT_STATE& S = TGT_State();
  uint32_t RunState = S.RunState.load();
  if (RunState == TGT_RUNSTATE_WAIT_FILEIO) {
    return 0;
  }
  int IsHalted = VEZOREVI_IsHalted();
  if (RunState != TGT_RUNSTATE_RUNNING_MON && RunState != TGT_RUNSTATE_RUNNING_GDB) {
    return IsHalted == 1 ? 1 : 0;
  }
  if (IsHalted != 1) {
    return 0;
  }
  uint64_t PC = TGT_ReadPC();
  if (S.SemihostingOn && S.pSemihosting != nullptr && S.pSemihosting->pfOnHalt != nullptr) {
    if (S.pSemihosting->pfOnHalt(PC) == 0) {
      return 0;  /* served: resumed, or waiting for GDB */
    }
  } else {
    TGT_AnalyseHalt(PC);
  }
  S.RunState.store(TGT_RUNSTATE_HALTED);
  return 1;
}

int TGT_WaitHalt(uint32_t TimeoutMs) {
  /* The elapsed time is summed in 64 bits, so the largest wait ends after
   * that long; between polls the probe lock is free for other clients, and
   * a server shutdown ends the wait at once. */
  uint32_t Last = SYS_GetTickMs();
  uint64_t Elapsed = 0;
  for (;;) {
    if (TGT_PollHalted() == 1) {
      return 0;
    }
    if (Elapsed > TimeoutMs || GDBSRV_IsExiting()) {
      break;
    }
    SYS_Sleep(Elapsed + 2 > TimeoutMs ? 1u : 2u);
    uint32_t Now = SYS_GetTickMs();
    Elapsed += (uint32_t)(Now - Last);
    Last = Now;
  }
  OUT_Printf("...Timeout while waiting for target to halt\n");
  return 1;
}

int TGT_Step(void) {
  TGT_LOCK_GUARD Lock;
  OUT_Printf("Performing single step...\n");
  VEZOREVI_Step();
  TGT_State().RunState.store(TGT_RUNSTATE_RUNNING_GDB);
  return TGT_PollHalted();
}

void TGT_Reset(int32_t ResetType, int32_t ResetDelayMs) {
  TGT_LOCK_GUARD Lock;
  if (ResetType >= 0) {
    VEZOREVI_SetResetType((uint32_t)ResetType);
  }
  if (ResetDelayMs >= 0) {
    VEZOREVI_SetResetDelay((uint32_t)ResetDelayMs);
  }
  VEZOREVI_ResetPullsRESET(1);
  VEZOREVI_Reset();
  TGT_State().RunState.store(TGT_RUNSTATE_HALTED);
  TGT_SetStop(TGT_SIGNAL_TRAP, TGT_KIND_HALT);
}

uint32_t TGT_SetSpeed(uint32_t SpeedKHz) {
  TGT_LOCK_GUARD Lock;
  VEZOREVI_SetSpeed(SpeedKHz);
  uint32_t Speed = VEZOREVI_GetSpeed();
  TGT_State().SpeedInEffect.store(Speed);
  return Speed;
}

uint32_t TGT_SetMaxSpeed(void) {
  TGT_LOCK_GUARD Lock;
  VEZOREVI_SetMaxSpeed();
  uint32_t Speed = VEZOREVI_GetSpeed();
  TGT_State().SpeedInEffect.store(Speed);
  return Speed;
}

int TGT_SetEndian(uint32_t BigEndian) {
  TGT_LOCK_GUARD Lock;
  TGT_GetSettings()->Endian = BigEndian != 0 ? 1 : 0;
  return VEZOREVI_SetEndian(BigEndian != 0 ? 1 : 0);
}

void TGT_ConfigJTAG(int32_t IRPre, int32_t DRPre) {
  TGT_LOCK_GUARD Lock;
  TGT_SETTINGS& St = *TGT_GetSettings();
  TGT_STATE& S = TGT_State();
  St.IRPre = IRPre;
  St.DRPre = DRPre;
  VEZOREVI_ConfigJTAG(IRPre, DRPre);
  VEZOREVI_GetConfigData(&S.NumJTAGDevices, &S.TotalIRLen);
}
