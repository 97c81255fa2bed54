/* RAMCODE_RunWait: starting the core and waiting for it, shared by both
 * engines. The waits poll without sleeping against millisecond deadlines
 * of FLASH_GetTime and always end: halted, cancelled (the core is halted)
 * or timed out (the core is halted). */
#include "RAMCODE_Internal.h"

namespace {

const uint32_t kMaxTimeoutMs = 0x7FFFFFFF;  /* deadlines compare as signed distances */

uint32_t _Deadline(uint32_t TimeoutMs) {
  return FLASH_GetTime() + (TimeoutMs < kMaxTimeoutMs ? TimeoutMs : kMaxTimeoutMs);
}
bool _DeadlinePassed(uint32_t Deadline) { return (int32_t)(FLASH_GetTime() - Deadline) > 0; }

bool _IsCanceled(const RAMCODE_HANDLERS* pH) {
  return pH != nullptr && pH->pfIsCanceled != nullptr && pH->pfIsCanceled(pH->pOwner) != 0;
}

/* Cortex-M cores with stack-limit registers (ARMv8-M). */
bool _HasStackLimits(uint32_t CoreId) {
  return CoreId == 0x060100FFu || (CoreId >= 0x0E0200FFu && CoreId <= 0x0E0700FFu);
}

}  // namespace

void RAMCODE_StartCore(const ALGO_INFO* pInfo) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  if (pInfo != nullptr && (pInfo->Flags & FLASH_ALGO_FLAG_INT_ENABLED) != 0) {
    P->pfGo();
  } else {
    P->pfGoIntDis();
  }
}

int RAMCODE_RunAndWait(const RAMCODE_HANDLERS* pH, const ALGO_INFO* pInfo, uint32_t TimeoutMs) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  RAMCODE_StartCore(pInfo);
  uint32_t Deadline = _Deadline(TimeoutMs);
  for (;;) {
    if ((uint8_t)P->pfIsHalted() != 0) {
      return RAMCODE_RUN_HALTED;
    }
    if (_IsCanceled(pH)) {
      P->pfHalt();
      return RAMCODE_RUN_CANCELED;
    }
    if (_DeadlinePassed(Deadline)) {
      P->pfHalt();
      return RAMCODE_RUN_TIMEOUT;
    }
  }
}

int RAMCODE_PollResult(const RAMCODE_HANDLERS* pH, RAMCODE_CMD* pCmd, uint32_t ResultAddr, uint32_t DataAddr,
                       int* pAfterResult) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  RAMCODE_CallBefore(pCmd);
  uint32_t Deadline = _Deadline(pCmd->TimeoutMs);
  for (;;) {
    RAMCODE_RESULT r;
    if (P->pfReadMemEx(ResultAddr, sizeof(r), &r, 0) != (int)sizeof(r)) {
      return RAMCODE_POLL_SHORT;
    }
    pCmd->Result = r;
    if (RAMCODE_IsDone(r.Status)) {
      if (pCmd->ReadLen != 0 && P->pfReadMemEx(DataAddr, pCmd->ReadLen, pCmd->pData, 0) != (int)pCmd->ReadLen) {
        return RAMCODE_POLL_SHORT;
      }
      RAMCODE_StampPhases(pCmd);
      *pAfterResult = RAMCODE_CallAfter(pCmd);
      return RAMCODE_POLL_DONE;
    }
    if (_IsCanceled(pH)) {
      return RAMCODE_POLL_CANCELED;
    }
    if (_DeadlinePassed(Deadline)) {
      return RAMCODE_POLL_TIMEOUT;
    }
  }
}

void RAMCODE_SetupCortexM(uint32_t CoreId, const RAMCODE_REG_VALUE* paRegs, uint32_t NumRegs) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  P->pfWriteReg(RAMCODE_REG_CM_XPSR, 0x01000000u);
  for (uint32_t i = 0; i < NumRegs; ++i) {
    P->pfWriteReg(paRegs[i].Reg, paRegs[i].Value);
  }
  if (_HasStackLimits(CoreId)) {
    static const uint32_t aLimit[] = {70, 72, 71, 73};  /* MSPLIM_S, MSPLIM_NS, PSPLIM_S, PSPLIM_NS */
    for (uint32_t r : aLimit) {
      P->pfWriteReg(r, 0);
    }
  }
}

void RAMCODE_ClearArmWatchpoints(void) {
  const RAMCODE_PROBE_API* P = RAMCODE_Probe();
  P->pfWriteICEReg(12, 0, 0);  /* watchpoint 0 control value */
  P->pfWriteICEReg(20, 0, 0);  /* watchpoint 1 control value */
}
