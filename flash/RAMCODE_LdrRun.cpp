/* RAMCODE_LdrRun: running a loader function on each core family. The
 * function is entered with its arguments in the argument registers, the
 * static base in the family's base register and the return address
 * pointing at the breakpoint word B = work RAM + stack-top offset (also the
 * top of the stack); it has returned when the core stops with PC = B. */
#include "RAMCODE_Internal.h"

namespace {

// Calls one loader function on the target and tells whether it came back. RAMCODE_LdrRun gathers
// the addresses in an LDR_RUN, finds the row of _aFamily for the core and leaves the sequence to
// RAMCODE_RunRule, which gets that row's set-up, stop check and time-out text. Callers load the
// arguments with RAMCODE_LdrSetArgReg before the run and fetch the function's result with
// RAMCODE_LdrGetArgReg(0) after it. The register numbers are the probe's own and differ between
// families.
const RAMCODE_PROBE_API* _P() { return RAMCODE_Probe(); }
uint32_t _R(uint32_t n) { return _P()->pfReadReg(n); }
void _W(uint32_t n, uint32_t v) { _P()->pfWriteReg(n, v); }
void _Ice(uint32_t n, uint32_t v) { _P()->pfWriteICEReg(n, v, 0); }

uint64_t _R64(uint32_t n) {
  uint64_t v = 0;
  uint8_t Status = 0;
  _P()->pfReadRegs64(&n, &v, &Status, 1);
  return v;
}

// PC and CPSR have other numbers in AArch32 than in AArch64 state, so _IsAArch64 must be tested
// before they are used.
const uint32_t kA32PC = 147, kA32CPSR = 149, kA64PC = 33, kA64CPSR = 41;

struct LDR_RUN {
  RAMCODE_LDR_CONTEXT* pCtx;
  uint32_t             A;   /* work RAM */
  uint32_t             B;   /* the breakpoint word */
  uint32_t             D;   /* static base offset */
  uint32_t             F;   /* function offset */
  const char*          sMsg;
};

bool _IsAArch64(const LDR_RUN& r) { return r.pCtx->IsAArch64 != 0; }

// Cap limits the text and must not exceed RAMCODE_LEN_DUMP_LONG, the size of ac. The finished text
// is passed through "%s", so a percent sign in it is not taken as a format.
void _Fail(const LDR_RUN& r, uint32_t Cap, void (*pfDump)(RAMCODE_TEXT*), uint32_t PC) {
  char ac[RAMCODE_LEN_DUMP_LONG + 1];
  RAMCODE_TEXT t;
  RAMCODE_TextInit(&t, ac, Cap + 1);
  RAMCODE_TextAdd(&t, "PC of target system has unexpected value after %s. (PC = 0x%08X)!", r.sMsg, PC);
  if (pfDump != nullptr) {
    pfDump(&t);
  }
  RAMCODE_Report(&r.pCtx->Handlers, Cap, "%s", ac);
}

/*********************************************************************
 * Set-ups and stop checks
 */
void _SetupArm79(LDR_RUN& r) {
  // Selects System mode and Thumb state and keeps only bit 9, the data endianness: 0x600002D3
  // becomes 0x23F.
  _W(8, (_R(8) & 0x200u) | 0x3Fu);  /* CPSR */
  _W(11, r.A + r.D);                 /* R9 of User mode: the static base */
  _W(15, r.B);                       /* R13 */
  _W(78, r.B | 1u);
  // Thumb state is already set in CPSR, so bit 0 of the entry is dropped: 0x101 is entered at
  // 0x100.
  _W(9, (r.A + r.F) & ~1u);          /* PC */
  // A mask bit of 1 means "ignore": the data does not matter, address bit 0 is left out, and the
  // control mask lets only instruction fetches match.
  _Ice(19, 0xFFFFFFFFu);             /* watchpoint 1 on the breakpoint word */
  _Ice(17, 1);
  _Ice(16, r.B);
  _Ice(20, 0x100);
  _Ice(21, 0xF7);
  // Address 0 with mask 0x1F covers 0 to 0x1F. Work RAM that starts below 32 would overlap this
  // range and stop the function itself, so the watchpoint is then switched off.
  if (r.A >= 32) {                   /* watchpoint 0 catches the exception vectors */
    _Ice(11, 0xFFFFFFFFu);
    _Ice(9, 0x1F);
    _Ice(8, 0);
    _Ice(12, 0x100);
    _Ice(13, 0xF7);
  } else {
    _Ice(12, 0);
  }
}
int _CheckArm(LDR_RUN& r) {
  uint32_t PC = _R(9);
  if (PC == r.B) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_DUMP_LONG, RAMCODE_AddArmDump, PC);
  return -1;
}
// The stack grows down and a push decrements SP first, so starting at B leaves the breakpoint word
// intact.
void _SetupCortexM(LDR_RUN& r) {
  const RAMCODE_REG_VALUE aRegs[] = {{RAMCODE_REG_CM_R9, r.A + r.D},
                                     {RAMCODE_REG_CM_SP, r.B},
                                     {RAMCODE_REG_CM_LR, r.B | 1u},
                                     {RAMCODE_REG_CM_PC, r.A + r.F}};
  RAMCODE_SetupCortexM(r.pCtx->CoreId, aRegs, 4);
}
int _CheckCortexM(LDR_RUN& r) {
  uint32_t PC = _R(RAMCODE_REG_CM_PC);
  if (PC == r.B) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_DUMP_SHORT, RAMCODE_AddCortexMDump, PC);
  return -1;
}
// Like the ARM7/9 set-up, but CPSR bit 6 (the FIQ mask) is kept too, the static base and return
// address have other register numbers, and no watchpoints are set.
void _SetupCortexAR(LDR_RUN& r) {
  _W(8, (_R(8) & 0x240u) | 0x3Fu);
  _W(75, r.A + r.D);
  _W(15, r.B);
  _W(16, r.B | 1u);
  _W(9, (r.A + r.F) & ~1u);
}
void _SetupRISCV(LDR_RUN& r) {
  // Clears the global interrupt enables: 0x1888 becomes 0x1880.
  _W(768, _R(768) & ~0xBu);  /* mstatus */
  // Lets the core resume in machine mode.
  _W(1968, _R(1968) | 3u);   /* dcsr */
  _W(4098, r.B);             /* X2 = SP */
  _W(4097, r.B);             /* X1 = return address */
  _W(4224, r.A + r.F);       /* PC */
}
int _CheckRISCV(LDR_RUN& r) {
  uint32_t PC = _R(4224);
  if (PC == r.B) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_PLAIN, nullptr, PC);
  return -1;
}
void _SetupArmV8(LDR_RUN& r) {
  if (!_IsAArch64(r)) {
    _W(kA32CPSR, (_R(kA32CPSR) & 0x240u) | 0x3Fu);
    _W(125, r.A + r.D);  /* R9 */
    _W(129, r.B);        /* SP */
    _W(130, r.B | 1u);   /* LR */
    _W(kA32PC, (r.A + r.F) & ~1u);
    return;
  }
  // A64 code has no Thumb bit, so the return address is plain B. The static base offset is not
  // used in this state.
  const uint32_t aReg[] = {30, 32, kA64PC};  /* X30, SP, PC in one call */
  const uint64_t aValue[] = {r.B, r.B, (r.A + r.F) & ~1u};
  uint8_t aStatus[3] = {0, 0, 0};
  _P()->pfWriteRegs64(aReg, aValue, aStatus, 3);
}
int _CheckArmV8(LDR_RUN& r) {
  if (!_IsAArch64(r)) {
    uint32_t PC = _R(kA32PC);
    if (PC == r.B) {
      return 0;
    }
    _Fail(r, RAMCODE_LEN_LDR_ARMV8, nullptr, PC);
    return -1;
  }
  // All 64 bits are compared, so a PC whose lower half equals B but whose upper half is not 0
  // counts as a failure.
  uint64_t PC = _R64(kA64PC);
  if (PC == r.B) {
    return 0;
  }
  char acPC[24];
  RAMCODE_Hex64(PC, acPC, sizeof(acPC));
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_LDR_ARMV8,
                 "PC of target system has unexpected value after %s. (PC = 0x%s)!", r.sMsg, acPC);
  return -1;
}

/*********************************************************************
 * Time-out texts
 */
void _TimeoutArm(const LDR_RUN& r) {
  uint32_t PC = _R(9), CPSR = _R(8);
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%08X, CPSR = 0x%08X, LR = 0x%08X)!", r.sMsg, PC, CPSR,
                 _R(RAMCODE_ModeLRReg(CPSR)));
}
void _TimeoutCortexM(const LDR_RUN& r) {
  uint32_t PC = _R(RAMCODE_REG_CM_PC), XPSR = _R(RAMCODE_REG_CM_XPSR);
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%08X, XPSR = 0x%08X, SP = 0x%08X)!", r.sMsg, PC, XPSR,
                 _R(RAMCODE_REG_CM_SP));
}
void _TimeoutRISCV(const LDR_RUN& r) {
  uint32_t PC = _R(4224), X1 = _R(4097);
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%08X, X1 = 0x%08X, X2 = 0x%08X)!", r.sMsg, PC, X1,
                 _R(4098));
}
void _TimeoutArmV8(const LDR_RUN& r) {
  if (!_IsAArch64(r)) {
    uint32_t PC = _R(kA32PC);
    RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                   "Timeout while %s, core does not stop. (PC = 0x%08X, CPSR = 0x%08X)!", r.sMsg, PC, _R(kA32CPSR));
    return;
  }
  char acPC[24], acCPSR[24];
  RAMCODE_Hex64(_R64(kA64PC), acPC, sizeof(acPC));
  RAMCODE_Hex64(_R64(kA64CPSR), acCPSR, sizeof(acCPSR));
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%s, CPSR = 0x%s)!", r.sMsg, acPC, acCPSR);
}

// A family without a row makes RAMCODE_LdrRun return -1 before it touches the core.
const RAMCODE_FAMILY_RULE<LDR_RUN> _aFamily[] = {
    {FLASH_FAMILY_ARM7_9,   _SetupArm79,    _CheckArm,      _TimeoutArm,     true},
    {FLASH_FAMILY_CORTEX_M, _SetupCortexM,  _CheckCortexM,  _TimeoutCortexM, false},
    {FLASH_FAMILY_CORTEX_R, _SetupCortexAR, _CheckArm,      _TimeoutArm,     false},
    {FLASH_FAMILY_CORTEX_A, _SetupCortexAR, _CheckArm,      _TimeoutArm,     false},
    {FLASH_FAMILY_RISCV,    _SetupRISCV,    _CheckRISCV,    _TimeoutRISCV,   false},
    {FLASH_FAMILY_ARMV8A,   _SetupArmV8,    _CheckArmV8,    _TimeoutArmV8,   false},
};

}  // namespace

// FuncOff must come from an entry already found to be present: a missing one (-1) cast to unsigned
// would enter the core at RAMAddr - 1.
int RAMCODE_LdrRun(RAMCODE_LDR_CONTEXT* pCtx, uint32_t FuncOff, uint32_t TimeoutMs, const char* sMessage) {
  if (pCtx == nullptr) {
    return -1;
  }
  const RAMCODE_FAMILY_RULE<LDR_RUN>* f = RAMCODE_FindRule(_aFamily, RAMCODE_GetFamily(pCtx->CoreId));
  if (f == nullptr) {
    return -1;
  }
  LDR_RUN r = {pCtx, pCtx->RAMAddr, pCtx->RAMAddr + pCtx->StackTopOff, pCtx->DataSegOff, FuncOff,
               sMessage != nullptr ? sMessage : ""};
  return RAMCODE_RunRule(*f, r, &pCtx->Handlers, pCtx->pAlgoInfo, TimeoutMs);
}

void RAMCODE_LdrSetArgReg(RAMCODE_LDR_CONTEXT* pCtx, uint32_t n, uint32_t Value) {
  uint32_t Family = RAMCODE_GetFamily(pCtx->CoreId);
  if (Family == FLASH_FAMILY_ARMV8A && pCtx->IsAArch64 != 0) {
    uint64_t v = Value;
    uint8_t Status = 0;
    _P()->pfWriteRegs64(&n, &v, &Status, 1);
    return;
  }
  // On these two families the argument index must be translated; on the others n is itself the
  // register number.
  bool Mapped = Family == FLASH_FAMILY_RISCV || Family == FLASH_FAMILY_ARMV8A;
  _W(Mapped ? RAMCODE_ArgRegNumber(Family, 1, n) : n, Value);
}

uint32_t RAMCODE_LdrGetArgReg(RAMCODE_LDR_CONTEXT* pCtx, uint32_t n) {
  uint32_t Family = RAMCODE_GetFamily(pCtx->CoreId);
  if (Family == FLASH_FAMILY_ARMV8A && pCtx->IsAArch64 != 0) {
    // Only the lower half counts, so a 32-bit result of 0xFFFFFFFF still reads as -1 once the
    // caller casts it to int32_t.
    return (uint32_t)_R64(n);
  }
  bool Mapped = Family == FLASH_FAMILY_RISCV || Family == FLASH_FAMILY_ARMV8A;
  return _R(Mapped ? RAMCODE_ArgRegNumber(Family, 1, n) : n);
}

// The word that belongs at B. It has to match the state the function returns in, hence the two
// ARMv8 values. On ARM7/9 the stop comes from watchpoint 1, set by _SetupArm79. An unknown family
// gives 0.
uint32_t RAMCODE_LdrBreakpointWord(const RAMCODE_LDR_CONTEXT* pCtx) {
  switch (RAMCODE_GetFamily(pCtx->CoreId)) {
    case FLASH_FAMILY_ARM7_9:   return 0xFEE7FEE7u;
    case FLASH_FAMILY_CORTEX_M:
    case FLASH_FAMILY_CORTEX_R:
    case FLASH_FAMILY_CORTEX_A: return 0xBE00BE00u;  /* two Thumb BKPT */
    case FLASH_FAMILY_RISCV:    return 0x00100073u;  /* EBREAK */
    case FLASH_FAMILY_ARMV8A:   return pCtx->IsAArch64 != 0 ? 0xD4400000u : 0x0000BA80u;  /* A64 HLT, T32 HLT */
    default:                    return 0;
  }
}
