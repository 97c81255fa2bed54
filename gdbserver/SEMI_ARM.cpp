/* SEMI_ARM: ARM semihosting: the enable handler, the recognition of the
 * trap (SVC at the vector, BKPT, HLT), the dispatcher of the operations
 * and the registers set after a served operation or GDB's File-I/O reply.
 * Everything runs under the probe lock (the halt poll, the "F" reply, the
 * monitor row). Probe register numbers: R0 0, R1 1, CPSR 8, PC 9 (15 on
 * Cortex-M), SPSR_svc 25, LR_svc 27; ARMv8 in AArch32 state R0 116,
 * R1 117, CPSR 149, PC 147, SPSR_svc 151, LR_svc 135; AArch64 X0 0,
 * X1 1, PC 33, PSTATE 41. */

#include "GDBSRV.h"
#include "OUT.h"
#include "SEMI_Internal.h"
#include "TGT.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

bool _IsCortexM(uint32_t Family) { return SEMI_FamilyIn(Family, {1, 3, 6, 14}); }
bool _IsClassic(uint32_t Family) { return SEMI_FamilyIn(Family, {0, 7, 8, 9, 11, 12, 15}); }

bool _IsV8A32() { return TGT_GetFamily() == 20 && TGT_IsAArch32State(); }

uint64_t _Reg(uint32_t Index) {
  uint64_t v = 0;
  TGT_ReadProbeReg64(Index, &v);
  return v;
}

/* Registers of the operation: R0 and R1 (or their AArch32 view of ARMv8). */
uint32_t _R0() { return _IsV8A32() ? 116u : 0u; }
uint32_t _R1() { return _IsV8A32() ? 117u : 1u; }
/* The probe register of the PC. */
uint32_t _PCReg() {
  if (TGT_IsAArch64()) {
    return 33u;
  }
  return _IsV8A32() ? 147u : (_IsCortexM(TGT_GetFamily()) ? 15u : 9u);
}

/* A BKPT at PC whose immediate equals the trap value of its instruction set. */
bool _IsBKPTAt(uint64_t PC, bool Thumb) {
  const GDBSRV_SETTINGS& St = *GDBSRV_GetSettings();
  if (Thumb) {
    uint16_t h = 0;
    return TGT_ReadU16(PC, &h) == 0 && (h & 0xBE00u) == 0xBE00u && (uint32_t)(h & 0xFFu) == St.SemiThumbSWI;
  }
  uint32_t w = 0;
  if (TGT_ReadU32(PC, &w) != 0 || (w & 0x01200070u) != 0x01200070u) {
    return false;
  }
  return (((w >> 4) & 0xFFF0u) | (w & 0xFu)) == St.SemiARMSWI;
}

/* 1 Thumb, 0 ARM, by the core's state. */
bool _IsThumbState(uint32_t Family) {
  if (_IsCortexM(Family)) {
    return true;
  }
  return (_Reg(_IsV8A32() ? 149u : 8u) & 0x20u) != 0;
}

bool _IsARMTrapAt(uint64_t PC, bool* pThumb) {
  uint32_t Family = TGT_GetFamily();
  *pThumb = false;
  if (!SEMI_FamilyIn(Family, {0, 1, 3, 6, 7, 8, 9, 11, 12, 14, 15, 20})) {
    return false;
  }
  if (TGT_IsAArch64()) {
    uint32_t w = 0;
    return TGT_ReadU32(PC, &w) == 0 && (w & 0xD4400000u) == 0xD4400000u &&
           ((w >> 5) & 0xFFFFu) == GDBSRV_GetSettings()->SemiAArch64HLT;
  }
  *pThumb = _IsThumbState(Family);
  return _IsBKPTAt(PC, *pThumb);
}

/* The status word to restore: SPSR_svc in SVC mode, else CPSR; 0 on
 * Cortex-M and AArch64. */
uint64_t _StatusValue() {
  uint32_t Family = TGT_GetFamily();
  if (_IsCortexM(Family) || TGT_IsAArch64()) {
    return 0;
  }
  bool v8 = _IsV8A32();
  uint64_t CPSR = _Reg(v8 ? 149u : 8u);
  return (CPSR & 0x1Fu) == 0x13u ? _Reg(v8 ? 151u : 25u) : CPSR;
}

uint32_t _StatusReg() {
  if (TGT_IsAArch64()) {
    return 41u;
  }
  return _IsV8A32() ? 149u : 8u;
}

void _WriteResult(uint64_t Value) {
  if (TGT_IsAArch64()) {
    TGT_WriteProbeReg64(0, Value);
  } else {
    TGT_WriteProbeReg32(_R0(), (uint32_t)Value);
  }
}

/* The dispatcher: 0 done, 1 forwarded, 2 unsupported, 3 waiting for
 * input, -1 failed (the core stays halted). */
int _HandleARM() {
  uint64_t Op = _Reg(_R0());
  uint64_t Param = _Reg(_R1());
  if (!TGT_IsAArch64()) {
    Op &= 0xFFFFFFFFu;
    Param &= 0xFFFFFFFFu;
  }
  return SEMI_DispatchOperation(Op, Param, "R0", _WriteResult);
}

void _Enable(const char* sArgs, char* sOut, uint32_t OutSize) {
  SEMI_STATE& S = SEMI_GetState();
  uint32_t Family = TGT_GetFamily();
  /* Cortex-M and AArch64 trap with BKPT/HLT; every other ARM core takes
   * semihosting through its SVC exception entry, as the command's help
   * says (the AArch32 flag is only ever set on ARMv8 cores). */
  if (_IsCortexM(Family)) {
    S.SVCVectorMode = 0;
  } else if (Family == 20) {
    S.SVCVectorMode = TGT_IsAArch32State();
  } else {
    S.SVCVectorMode = 1;
  }
  if (SEMI_EnableByArg(sArgs, sOut, OutSize)) {
    return;
  }
  char acAddr[24];
  TGT_EnableSemihosting(1);
  if (S.SVCVectorMode == 1) {
    TGT_SetSemihostVector(8);
    TGT_UpdateSemihostTrap();
    SEMI_FormatAddr(acAddr, sizeof(acAddr), 8);
    UTIL_Snprintf(sOut, OutSize, "Semi-hosting enabled (SVC Addr = %s)", acAddr);
    return;
  }
  TGT_SetSemihostVector(0);
  TGT_UpdateSemihostTrap();
  UTIL_Snprintf(sOut, OutSize, TGT_IsAArch64() ? "Semi-hosting enabled (Handle on HLT instruction hit)"
                                               : "Semi-hosting enabled (Handle on breakpoint instruction hit)");
}

int _OnHalt(uint32_t r, uint64_t PC) {
  uint32_t Family = TGT_GetFamily();
  bool v8 = _IsV8A32();
  bool SVCHalt = false;
  uint64_t SPSR = 0;
  uint64_t LR = 0;
  if (_IsClassic(Family) || v8) {
    if ((_Reg(v8 ? 149u : 8u) & 0x1Fu) == 0x13u) {
      SPSR = _Reg(v8 ? 151u : 25u);
      LR = _Reg(v8 ? 135u : 27u);
      SVCHalt = true;
    }
  }
  uint64_t Resume;
  uint64_t Status;
  if (!SVCHalt) {
    bool Thumb = false;
    if (!_IsARMTrapAt(PC, &Thumb)) {
      return 1;
    }
    Resume = PC + (Thumb ? 2u : 4u);
    Status = _StatusValue();
  } else {
    uint64_t Vector = TGT_GetSemihostVector();
    bool Counts = Vector != 0 ? PC == Vector : _IsBKPTAt(PC, false);
    if (!Counts) {
      return 1;
    }
    Resume = LR;
    Status = SPSR;
    bool Thumb = (SPSR & 0x20u) != 0;
    uint32_t Imm = 0;
    uint64_t At = LR - (Thumb ? 2u : 4u);
    bool Read = false;
    if (Thumb) {
      uint16_t h = 0;
      Read = TGT_ReadU16(At, &h) == 0;
      Imm = h & 0xFFu;
    } else {
      uint32_t w = 0;
      Read = TGT_ReadU32(At, &w) == 0;
      Imm = w & 0xFFFFFFu;
    }
    if (!Read) {
      /* no number to tell or ask about: the SWI handler of the target runs */
      char acAt[24];
      SEMI_FormatAddr(acAt, sizeof(acAt), At);
      OUT_Warning("Software interrupt (SWI) occured @ address %s, but its instruction could not be read.\n"
                  "Execution will be resumed.\n",
                  acAt);
      TGT_ResumeFromPC();
      return 0;
    }
    if (Imm != (Thumb ? 0xABu : 0x123456u)) {
      if (GDBSRV_OnUnusedSWI(Imm, Thumb ? 1 : 0, At, PC) == GDBSRV_SWI_STAY_HALTED) {
        SEMI_StopHalted();
        return 1;  /* reported to GDB as a halt */
      }
      TGT_ResumeFromPC();
      return 0;
    }
  }
  return SEMI_ServeTrap(r, PC, Resume, Status, _StatusReg(), _HandleARM);
}

int _OnFileIOReply(const SEMI_REPLY* pReply, int64_t RetCode, int IsError, uint32_t) {
  int64_t Result = 0;
  if (SEMI_ConvertReply(pReply, RetCode, IsError, &Result) == 0) {
    return 1;
  }
  /* as after an operation served here: the result, the saved status word
   * (SPSR_svc after an SVC, else CPSR) whenever there is one, the PC */
  SEMI_STATE& S = SEMI_GetState();
  _WriteResult((uint64_t)Result);
  if (S.SavedStatus != 0) {
    TGT_WriteProbeReg64(_StatusReg(), S.SavedStatus);
  }
  TGT_WriteProbeReg64(_PCReg(), S.ResumeAddr);
  return 0;
}

}  // namespace

const SEMI_TABLE SEMI_ARMTable = {_Enable, nullptr, _OnHalt, _OnFileIOReply};
