/* SEMI_Dispatch: what the semihosting tables share: the dispatch of the ARM
 * operation numbers (ARM and RISC-V: the I/O client rule, the operation,
 * the unsupported warning, the result register), the argument forms of
 * "semihosting enable", and serving a recognised trap (ARM, RISC-V,
 * Xtensa). Everything runs under the probe lock. */
#include "GDBSRV.h"
#include "OUT.h"
#include "SEMI_Internal.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

int _FinishTrap(int Result, uint32_t PCRegIndex, uint64_t PC, uint32_t StatusRegIndex) {
  SEMI_STATE& S = SEMI_GetState();
  if (Result < 0) {
    return 1;
  }
  if (Result == SEMI_OP_FORWARDED) {
    OUT_Printf("Semihosting: Waiting for GDB handling\n");
    TGT_SetRunState(TGT_RUNSTATE_WAIT_FILEIO);
    return 0;
  }
  if (Result == SEMI_OP_WAIT_INPUT) {
    S.WaitInputPC = PC;
    return 0;
  }
  if (Result == SEMI_OP_DONE) {
    OUT_Printf("Semihosting: Operation was handled by GDB Server. Resuming target execution.\n");
    if (S.SavedStatus != 0) {
      TGT_WriteProbeReg64(StatusRegIndex, S.SavedStatus);
    }
    TGT_WriteProbeReg64(PCRegIndex, S.ResumeAddr);
  } else if (S.SavedStatus == 0) {
    TGT_WriteProbeReg64(PCRegIndex, S.ResumeAddr);
  }
  TGT_ResumeFromPC();
  return 0;
}

}  // namespace

void SEMI_StopHalted(void) {
  TGT_STOP_INFO Stop;
  TGT_GetStopInfo(&Stop);
  if (Stop.Signal != TGT_SIGNAL_EXIT) {
    Stop.Signal = TGT_SIGNAL_TRAP;
    Stop.Kind = TGT_KIND_HALT;
    TGT_SetStopInfo(&Stop);
  }
}

int SEMI_EnableByArg(const char* sArgs, char* sOut, uint32_t OutSize) {
  const char* s = sArgs != nullptr ? sArgs : "";
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  if (*s == '=') {
    ++s;
    while (*s == ' ' || *s == '\t') {
      ++s;
    }
  }
  if (*s == '\0') {
    return 0;
  }
  uint64_t Addr = 0;
  bool Soft = UTIL_CompareNoCase(s, "soft") == 0;
  if (!Soft && UTIL_ParseNumberU64(&s, &Addr) != 0) {
    UTIL_Snprintf(sOut, OutSize, "Could not parse parameter <VectorAddr>");
    return 1;
  }
  TGT_EnableSemihosting(1);
  TGT_SetSemihostVector(Addr);
  TGT_UpdateSemihostTrap();
  if (Soft) {
    UTIL_Snprintf(sOut, OutSize, "Semi-hosting enabled (Handle on BKPT)");
  } else {
    char acAddr[24];
    SEMI_FormatAddr(acAddr, sizeof(acAddr), Addr);
    UTIL_Snprintf(sOut, OutSize, "Semi-hosting enabled (Break on %s)", acAddr);
  }
  return 1;
}

void SEMI_FormatAddr(char* s, uint32_t n, uint64_t Addr) {
  if (Addr > 0xFFFFFFFFull) {
    UTIL_Snprintf(s, n, "0x%.16llX", (unsigned long long)Addr);
  } else {
    UTIL_Snprintf(s, n, "0x%.8X", (uint32_t)Addr);
  }
}

int SEMI_DispatchOperation(uint64_t Op, uint64_t Param, const char* sOpReg, void (*pfWriteResult)(uint64_t Value)) {
  SEMI_CALL Call = {};
  Call.Param = Param;
  uint32_t IOClient = (uint32_t)GDBSRV_GetSettings()->SemiTermIOClientMode;
  if (IOClient == 0) {
    pfWriteResult(Op);
    SEMI_StopHalted();
    return SEMI_OP_FAILED;
  }
  Call.Term = (IOClient & 1u) != 0;
  Call.GDB = (IOClient & 2u) != 0;
  int r = Op <= 0xFFu ? SEMI_RunOperation((uint32_t)Op, &Call) : SEMI_OP_UNSUPPORTED;
  if (r == SEMI_OP_UNSUPPORTED) {
    if (Op != 0x17) {
      SEMI_SetErrNo(SEMI_ERR_UNSUPPORTED);
      GDBSRV_OnUnsupportedSemihosting(sOpReg, Op);  /* a warning, or the GUI edition's question */
    }
    return SEMI_OP_UNSUPPORTED;
  }
  if (r == SEMI_OP_FORWARDED || r == SEMI_OP_WAIT_INPUT) {
    return r;
  }
  pfWriteResult((uint64_t)Call.Result);
  if (r == SEMI_OP_DONE) {
    return SEMI_OP_DONE;
  }
  SEMI_StopHalted();
  return SEMI_OP_FAILED;
}

int SEMI_ServeTrap(uint32_t PCRegIndex, uint64_t PC, uint64_t ResumeAddr, uint64_t SavedStatus,
                   uint32_t StatusRegIndex, int (*pfDispatch)(void)) {
  SEMI_STATE& S = SEMI_GetState();
  /* a read that waits for terminal input runs again at every poll: its
   * halt is reported once */
  if (S.WaitInputPC != PC) {
    char acPC[24];
    SEMI_FormatAddr(acPC, sizeof(acPC), PC);
    OUT_Printf("...Target halted for semihosting operation @ %s\n", acPC);
  }
  S.WaitInputPC = ~0ull;
  S.ResumeAddr = ResumeAddr;
  S.SavedStatus = SavedStatus;
  return _FinishTrap(pfDispatch(), PCRegIndex, PC, StatusRegIndex);
}
