/* TGT_Semihosting: what semihosting needs of the target layer: the trap
 * breakpoint, its resumes, plain memory writes and probe registers by
 * their library numbers. */
#include "PROBE.h"
#include "SYS.h"
#include "TGT_Internal.h"

// Only records the address. The breakpoint is placed by the next TGT_UpdateSemihostTrap, and one
// that is already set is not moved.
void TGT_SetSemihostVector(uint64_t Addr) {
  TGT_LOCK_GUARD Lock;
  TGT_State().SemiVectorAddr = Addr;
}

uint64_t TGT_GetSemihostVector(void) {
  TGT_LOCK_GUARD Lock;
  return TGT_State().SemiVectorAddr;
}

// Brings the trap in line with the semihosting flag and may be called repeatedly, since a non-zero
// handle prevents a second breakpoint. Switching off also forgets the address, so it must be set
// again later.
void TGT_UpdateSemihostTrap(void) {
  TGT_LOCK_GUARD Lock;
  TGT_STATE& S = TGT_State();
  if (S.SemihostingOn.load()) {
    if (S.SemiVectorAddr != 0 && S.SemiTrapBPHandle == 0) {
      int h = VEZOREVI_SetBPEx((uint32_t)S.SemiVectorAddr, 1);
      // A failed set is kept as 0, meaning no trap, so the next call tries again.
      S.SemiTrapBPHandle = h > 0 ? (uint32_t)h : 0;
    }
    return;
  }
  if (S.SemiTrapBPHandle != 0) {
    VEZOREVI_ClrBPEx((int32_t)S.SemiTrapBPHandle);
  }
  S.SemiTrapBPHandle = 0;
  S.SemiVectorAddr = 0;
}

// Leaves the run state alone, so TGT_PollHalted goes on watching for the next halt.
void TGT_ResumeFromPC(void) {
  TGT_LOCK_GUARD Lock;
  VEZOREVI_GoEx(0, 1);
}

void TGT_ResumeAfterFileIO(void) {
  TGT_LOCK_GUARD Lock;
  TGT_State().ResumeTimeMs.store(SYS_GetTickMs());
  VEZOREVI_Go();
  // Ends the file I/O wait state, in which TGT_PollHalted returns 0 without asking the probe.
  TGT_State().RunState.store(TGT_RUNSTATE_RUNNING_GDB);
}

uint32_t TGT_WriteMem(uint64_t Addr, const void* pData, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return 0;
  }
  TGT_LOCK_GUARD Lock;
  int r = ZELVO_WriteMemEx_64(Addr, NumBytes, pData, 0);
  return r < 0 ? 0 : ((uint32_t)r < NumBytes ? (uint32_t)r : NumBytes);
}

int TGT_ReadProbeReg64(uint32_t ProbeRegIndex, uint64_t* pValue) {
  TGT_LOCK_GUARD Lock;
  *pValue = 0;
  return ZELVO_ReadRegs_64(&ProbeRegIndex, pValue, nullptr, 1) < 0 ? -1 : 0;
}

int TGT_WriteProbeReg64(uint32_t ProbeRegIndex, uint64_t Value) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_WriteRegs_64(&ProbeRegIndex, &Value, nullptr, 1) < 0 ? -1 : 0;
}

int TGT_WriteProbeReg32(uint32_t ProbeRegIndex, uint32_t Value) {
  TGT_LOCK_GUARD Lock;
  return ZELVO_WriteReg(ProbeRegIndex, Value) != 0 ? -1 : 0;
}
