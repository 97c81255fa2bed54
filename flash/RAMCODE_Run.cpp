/* RAMCODE_Run: running the RAMCode engine's code on each core family. A
 * family's row sets the stack pointer, the program counter and the state
 * register before the start, and judges the stop afterwards: the RAMCode
 * ends every command at its breakpoint at offset 0 (A), some families also
 * at A - 2 or A + 1. A failed stop is reported with the family's register
 * dump; a core that does not stop is halted and reported. */
#include "RAMCODE_Internal.h"

namespace {

const RAMCODE_PROBE_API* _P() { return RAMCODE_Probe(); }
uint32_t _R(uint32_t n) { return _P()->pfReadReg(n); }
void _W(uint32_t n, uint32_t v) { _P()->pfWriteReg(n, v); }
void _Ice(uint32_t n, uint32_t v) { _P()->pfWriteICEReg(n, v, 0); }

/* EmbeddedICE: watchpoint 0 at 8.., watchpoint 1 at 16.. */
const uint32_t kWP0Addr = 8, kWP0AddrMask = 9, kWP0DataMask = 11, kWP0Ctrl = 12, kWP0CtrlMask = 13;
const uint32_t kWP1Addr = 16, kWP1AddrMask = 17, kWP1DataMask = 19, kWP1Ctrl = 20, kWP1CtrlMask = 21;
const uint32_t kWPEnable = 0x100;

/* ARM register numbers (families 0, 5, 6, 8). */
const uint32_t kArmCPSR = 8, kArmPC = 9, kArmSP = 15, kArmLRAbort = 30;
/* ARMv8-A */
const uint32_t kA32PC = 147, kA32CPSR = 149, kA32SP = 129, kA64SP = 32, kA64PC = 33, kA64CPSR = 41, kA64LR = 195;
const uint32_t k8051Byte = 0x020000A8u;

// State of one run, handed from the set-up to the stop check or the time-out text. Byte8051 is the
// one field a set-up changes; 0 means there is nothing to restore.
struct RUN {
  RAMCODE_CONTEXT* pCtx;
  uint32_t         A;     /* work RAM */
  uint32_t         S;     /* stack-top offset */
  uint32_t         E;     /* entry offset */
  const char*      sMsg;
  uint8_t          Byte8051;  /* the byte at 0x020000A8 before the run */
};

// With A = 0x20000000 both 0x20000000 and 0x1FFFFFFE are accepted. Families that can stop
// elsewhere add their own test to this one.
bool _AtBreakpoint(uint32_t PC, uint32_t A) { return PC == A || PC == A - 2; }

/* The message of a failed stop: the text with the family's dump, cut to Cap. */
void _Fail(const RUN& r, uint32_t Cap, void (*pfDump)(RAMCODE_TEXT*), const char* sFormat, ...) {
  // The buffer holds the longest dump, so Cap must not exceed RAMCODE_LEN_DUMP_LONG.
  char ac[RAMCODE_LEN_DUMP_LONG + 1];
  RAMCODE_TEXT t;
  RAMCODE_TextInit(&t, ac, Cap + 1);
  va_list Args;
  va_start(Args, sFormat);
  RAMCODE_TextAddV(&t, sFormat, Args);
  va_end(Args);
  if (pfDump != nullptr) {
    pfDump(&t);
  }
  // The finished text goes out through "%s", so a percent sign in it is not taken as a format
  // again.
  RAMCODE_Report(&r.pCtx->Handlers, Cap, "%s", ac);
}

/*********************************************************************
 * Set-ups
 */
void _WatchArm(const RUN& r) {
  // In the EmbeddedICE mask registers a set bit means "ignore this bit". Data is ignored
  // throughout, so the watchpoints react to addresses and bus control signals alone.
  uint16_t Flags = r.pCtx->pAlgoInfo != nullptr ? r.pCtx->pAlgoInfo->Flags : 0;
  if ((Flags & 0x0100u) != 0 && r.A != 0) {  /* the watchpoint variant of some ARM7/ARM9 RAMCodes */
    _Ice(kWP1DataMask, 0xFFFFFFFFu);
    // Ignoring the low 12 address bits makes watchpoint 1 match the 4 KB block at A. It is not
    // enabled itself; its match serves as an input to watchpoint 0.
    _Ice(kWP1AddrMask, 0xFFF);
    _Ice(kWP1Addr, r.A);
    _Ice(kWP1CtrlMask, 0xF7);
    _Ice(kWP1Ctrl, 0);
    _Ice(kWP0DataMask, 0xFFFFFFFFu);
    _Ice(kWP0AddrMask, 0xFFFFFFFFu);
    // Unlike 0xF7, this mask also compares bit 7, the range input from watchpoint 1. With a
    // control value of 0 there, watchpoint 0 fires on an instruction fetch outside the 4 KB block.
    _Ice(kWP0CtrlMask, 0x77);
    _Ice(kWP0Ctrl, kWPEnable);
    return;
  }
  _Ice(kWP1DataMask, 0xFFFFFFFFu);
  // Ignoring address bit 0 leaves a match on the halfword at A, where the RAMCode ends.
  _Ice(kWP1AddrMask, 1);
  _Ice(kWP1Addr, r.A);
  _Ice(kWP1Ctrl, kWPEnable);
  _Ice(kWP1CtrlMask, 0xF7);
  if (r.A >= 32) {  /* watchpoint 0 catches the exception vectors */
    _Ice(kWP0DataMask, 0xFFFFFFFFu);
    // Ignoring the low five bits covers addresses 0x00 to 0x1F. With A below 32 the RAMCode itself
    // would lie in that range and trip the watchpoint, hence the branch that turns it off.
    _Ice(kWP0AddrMask, 0x1F);
    _Ice(kWP0Addr, 0);
    _Ice(kWP0Ctrl, kWPEnable);
    _Ice(kWP0CtrlMask, 0xF7);
  } else {
    _Ice(kWP0Ctrl, 0);
  }
}

void _SetupArm79(RUN& r) {
  // 0xFF is System mode (0x1F) with Thumb state (0x20) and both FIQ and IRQ masked (0xC0). System
  // mode shares the User registers, so the stack pointer to set is the User R13, number 15.
  _W(kArmCPSR, 0xFF);
  _W(kArmSP, r.A + r.S);
  _W(kArmPC, r.A + r.E);
  _WatchArm(r);
}
void _SetupArm11(RUN& r) {
  _W(kArmCPSR, 0xFF);
  _W(kArmSP, r.A + r.S);
  _W(kArmPC, r.A + r.E);
}
void _SetupCortexAR(RUN& r) {
  // Bits 9 (data endianness) and 6 (FIQ mask) keep the target's setting; the rest becomes System
  // mode in Thumb state. A CPSR of 0x1D3 gives 0x40 | 0x3F = 0x7F.
  _W(kArmCPSR, (_R(kArmCPSR) & 0x240u) | 0x3Fu);
  _W(kArmSP, r.A + r.S);
  _W(kArmPC, r.A + r.E);
}
void _SetupArmV8(RUN& r) {
  // The two execution states use different register numbers for PC and SP, so IsAArch32 must match
  // the core's present state.
  if (r.pCtx->IsAArch32 != 0) {
    _W(kA32CPSR, (_R(kA32CPSR) & 0x240u) | 0x3Fu);
    _W(kA32SP, r.A + r.S);
    _W(kA32PC, r.A + r.E);
  } else {
    _W(kA64SP, r.A + r.S);
    _W(kA64PC, r.A + r.E);
  }
}
void _SetupCortexM(RUN& r) {
  const RAMCODE_REG_VALUE aRegs[] = {{RAMCODE_REG_CM_SP, r.A + r.S}, {RAMCODE_REG_CM_PC, r.A + r.E}};
  // The helper writes XPSR before these two registers and afterwards clears the stack limits on
  // cores that have them.
  RAMCODE_SetupCortexM(r.pCtx->CoreId, aRegs, 2);
}
void _SetupRX(RUN& r) {
  // Sets interrupt priority level 7 and the U bit, which selects USP as the active stack pointer;
  // that is why the stack top goes to register 17 and not to ISP.
  _W(20, 0x07020000u);  /* PSW */
  _W(17, r.A + r.S);    /* USP */
  _W(19, r.A + r.E);    /* PC */
}
void _SetupPowerPC(RUN& r) {
  _W(1, r.A + r.S);   /* r1 */
  _W(36, r.A + r.E);  /* PC */
}
void _SetupMIPS(RUN& r) {
  _W(29, r.A + r.S);
  // The entry offset counts 4-byte words here: E = 0x10 starts at A + 0x40. Bit 0 of the PC would
  // select the compressed instruction set, so it is cleared.
  _W(54, (r.A + 4 * r.E) & ~1u);
}
void _SetupRISCV(RUN& r) {
  // Clears the interrupt enable bits 0, 1 and 3, of which bit 3 is the machine-mode one.
  _W(768, _R(768) & ~0xBu);  /* mstatus */
  // The low two bits hold the privilege level the core resumes with; 3 is machine mode.
  _W(1968, _R(1968) | 3u);   /* dcsr */
  _W(4098, r.A + r.S);       /* X2 */
  // The entry offset counts halfwords: E = 0x20 starts at A + 0x40.
  _W(4224, r.A + 2 * r.E);   /* PC */
}
void _Setup8051(RUN& r) {
  // Addresses are cut to 24 bits; _Check8051 must cut A the same way or its PC comparison would
  // not match.
  uint32_t A = r.A & 0xFFFFFFu;
  _W(37, 0);
  _W(46, 0);
  _W(35, A + r.S);      /* DPTR */
  _W(32, A + 2 * r.E);  /* PC */
  uint8_t b = 0;
  // Bit 7 is cleared for the run only if the byte could be read and has it set. A byte of 0x85
  // becomes 0x05 on the target and 0x85 is kept in r; otherwise r.Byte8051 stays 0 and the check
  // writes nothing back.
  if (_P()->pfReadMemEx(k8051Byte, 1, &b, 0) == 1 && (b & 0x80u) != 0) {
    uint8_t c = (uint8_t)(b & 0x7Fu);
    _P()->pfWriteMemEx(k8051Byte, 1, &c, 0);
    r.Byte8051 = b;
  }
}

/*********************************************************************
 * Stop checks (0 success, else the report and -1)
 */
int _CheckArm79(RUN& r) {
  // Mode takes eight bits, so the interrupt masks and the Thumb bit must still be as the set-up
  // wrote them, not just the processor mode. ARM11 shares this check.
  uint32_t PC = _R(kArmPC), CPSR = _R(kArmCPSR), Mode = CPSR & 0xFFu;
  if (_AtBreakpoint(PC, r.A) && Mode == 0xFF) {
    return 0;
  }
  // 0xD7 is Abort mode in ARM state with interrupts masked; the two addresses are the prefetch
  // abort vector in the low and the high vector table. The link register proves that the abort
  // came from the breakpoint and not from a stray jump.
  if (Mode == 0xD7 && (PC == 0x0000000Cu || PC == 0xFFFF000Cu) && _R(kArmLRAbort) == r.A + 2) {
    return 0;  /* the prefetch abort of the breakpoint watchpoint: a clean return */
  }
  // R14 is banked, so the register to read depends on the mode the core stopped in.
  uint32_t LR = _R(RAMCODE_ModeLRReg(CPSR));
  if (Mode == 0xD7 && (PC == 0x00000010u || PC == 0xFFFF0010u)) {
    _Fail(r, RAMCODE_LEN_DUMP_LONG, RAMCODE_AddArmDump, "Data abort occurred while %s.\n", r.sMsg);
  } else if (_AtBreakpoint(PC, r.A)) {
    _Fail(r, RAMCODE_LEN_DUMP_LONG, RAMCODE_AddArmDump,
          "CPSR of target system has unexpected value after %s. (PC = 0x%08X, CPSR = 0x%08X, LR = 0x%08X)!", r.sMsg,
          PC, CPSR, LR);
  } else {
    _Fail(r, RAMCODE_LEN_DUMP_LONG, RAMCODE_AddArmDump,
          "PC of target system has unexpected value after %s. (PC = 0x%08X, CPSR = 0x%08X, LR = 0x%08X)!", r.sMsg, PC,
          CPSR, LR);
  }
  return -1;
}
/* Families 5, 6 and 11 in AArch32 state: System mode, Thumb. */
int _CheckCortexARRegs(RUN& r, uint32_t RegPC, uint32_t RegCPSR, void (*pfDump)(RAMCODE_TEXT*), uint32_t Cap) {
  uint32_t PC = _R(RegPC), CPSR = _R(RegCPSR);
  // Only mode and Thumb state are compared. The interrupt masks may differ, as the set-up carries
  // over the target's FIQ bit.
  if (_AtBreakpoint(PC, r.A) && (CPSR & 0x3Fu) == 0x3Fu) {
    return 0;
  }
  if (_AtBreakpoint(PC, r.A)) {
    _Fail(r, Cap, pfDump, "CPSR of target system has unexpected value after %s. (PC = 0x%08X, CPSR = 0x%08X)!",
          r.sMsg, PC, CPSR);
  } else {
    _Fail(r, Cap, pfDump, "PC of target system has unexpected value after %s. (PC = 0x%08X, CPSR = 0x%08X)!", r.sMsg,
          PC, CPSR);
  }
  return -1;
}
int _CheckCortexAR(RUN& r) { return _CheckCortexARRegs(r, kArmPC, kArmCPSR, RAMCODE_AddArmDump, RAMCODE_LEN_DUMP_LONG); }
int _CheckArmV8(RUN& r) {
  if (r.pCtx->IsAArch32 != 0) {
    // No dump here: RAMCODE_AddArmDump reads PC and CPSR as registers 9 and 8, while this family
    // has them at 147 and 149.
    return _CheckCortexARRegs(r, kA32PC, kA32CPSR, nullptr, RAMCODE_LEN_PLAIN);
  }
  // In AArch64 state the PC alone decides; the processor state is not examined.
  uint32_t PC = _R(kA64PC);
  if (_AtBreakpoint(PC, r.A)) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_PLAIN, nullptr, "PC of target system has unexpected value after %s. (PC = 0x%08X)!", r.sMsg,
        PC);
  return -1;
}
int _CheckCortexM(RUN& r) {
  uint32_t PC = _R(RAMCODE_REG_CM_PC);
  if (_AtBreakpoint(PC, r.A)) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_DUMP_SHORT, RAMCODE_AddCortexMDump,
        "PC of target system has unexpected value after %s. (PC = 0x%08X)!", r.sMsg, PC);
  return -1;
}
int _CheckRX(RUN& r) {
  uint32_t PC = _R(19);
  // This family may also stop one byte past the breakpoint's address.
  if (_AtBreakpoint(PC, r.A) || PC == r.A + 1) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_DUMP_SHORT, RAMCODE_AddRXDump,
        "PC of target system has unexpected value after %s. (PC = 0x%08X)!", r.sMsg, PC);
  return -1;
}
int _CheckPowerPC(RUN& r) {
  uint32_t PC = _R(36);
  // Here a PC two bytes past the breakpoint is accepted too.
  if (_AtBreakpoint(PC, r.A) || PC == r.A + 2) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_DUMP_SHORT, nullptr,
        "PC of target system has unexpected value after %s. (PC = 0x%08X, MSR = 0x%08X)!", r.sMsg, PC, _R(37));
  return -1;
}
int _CheckMIPS(RUN& r) {
  uint32_t PC = _R(54);
  // Only the exact address counts, without the A - 2 tolerance of other families.
  if (PC == r.A) {
    return 0;
  }
  // The dump is part of the format, and its registers are read only on this failure path. R4-R7,
  // R2, R3, R16 and R17 are the argument registers 0 to 7 of RAMCODE_ArgRegNumber.
  _Fail(r, RAMCODE_LEN_DUMP_LONG, nullptr,
        "PC of target system has unexpected value after %s. (PC = 0x%08X)!\n---- Registers ----\n"
        "R2 = %08X, R3 = %08X, R4 = %08X, R5 = %08X,\nR6 = %08X, R7 = %08X, R16 = %08X, R17 = %08X,\n"
        "R29 (SP) = %08X, ErrorPC = %08X, Status = %08X, Cause = %08X",
        r.sMsg, PC, _R(2), _R(3), _R(4), _R(5), _R(6), _R(7), _R(16), _R(17), _R(29), _R(55), _R(36), _R(40));
  return -1;
}
int _CheckRISCV(RUN& r) {
  uint32_t PC = _R(4224);
  if (PC == r.A) {
    return 0;
  }
  // Xn has register number 4096 + n, so X10 is 4106 and X5 is 4101. Apart from SP these are the
  // eight argument registers.
  _Fail(r, RAMCODE_LEN_DUMP_LONG, nullptr,
        "PC of target system has unexpected value after %s. (PC = 0x%08X, SP/X2 = %08X)!\n---- Registers ----\n"
        "X10 = %08X, X11 = %08X, X12 = %08X, X13 = %08X\nX14 = %08X, X15 = %08X, X5 = %08X, X6 = %08X",
        r.sMsg, PC, _R(4098), _R(4106), _R(4107), _R(4108), _R(4109), _R(4110), _R(4111), _R(4101), _R(4102));
  return -1;
}
int _Check8051(RUN& r) {
  uint32_t A = r.A & 0xFFFFFFu;
  // This comes before the PC test so that the byte is restored after a bad stop as well as after a
  // good one.
  if ((r.Byte8051 & 0x80u) != 0) {  /* the core stopped: the byte gets its value back */
    _P()->pfWriteMemEx(k8051Byte, 1, &r.Byte8051, 0);
  }
  uint32_t PC = _R(32);
  if (PC == A) {
    return 0;
  }
  _Fail(r, RAMCODE_LEN_PLAIN, nullptr,
        "PC of target system has unexpected value after %s. (PC = 0x%08X, DPTR = %08X)!\n---- Registers ----\n"
        "R0 = %02X, R1 = %02X, R2 = %02X, R3 = %02X,\nR4 = %02X, R5 = %02X, R6 = %02X, R7 = %02X",
        r.sMsg, PC, _R(35), _R(0), _R(1), _R(2), _R(3), _R(4), _R(5), _R(6), _R(7));
  return -1;
}

/*********************************************************************
 * Time-out texts
 */
void _TimeoutArm(const RUN& r, uint32_t RegPC, uint32_t RegCPSR, int32_t RegLR) {
  uint32_t PC = _R(RegPC), CPSR = _R(RegCPSR);
  uint32_t LR = _R(RegLR >= 0 ? (uint32_t)RegLR : RAMCODE_ModeLRReg(CPSR));
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%08X, CPSR = 0x%08X, LR = 0x%08X)!", r.sMsg, PC, CPSR,
                 LR);
}
void _TimeoutPlain(const RUN& r) {
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT, "Timeout while %s, core does not stop.!", r.sMsg);
}
void _TimeoutArm79(const RUN& r) { _TimeoutArm(r, kArmPC, kArmCPSR, -1); }
void _TimeoutArmV8(const RUN& r) {
  if (r.pCtx->IsAArch32 != 0) {
    _TimeoutArm(r, kA32PC, kA32CPSR, kA64LR);
  } else {
    _TimeoutArm(r, kA64PC, kA64CPSR, kA64LR);
  }
}
void _TimeoutCortexM(const RUN& r) {
  uint32_t PC = _R(RAMCODE_REG_CM_PC), XPSR = _R(RAMCODE_REG_CM_XPSR);
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%08X, XPSR = 0x%08X, SP = 0x%08X)!", r.sMsg, PC, XPSR,
                 _R(RAMCODE_REG_CM_SP));
}
void _TimeoutPowerPC(const RUN& r) {
  uint32_t PC = _R(36);
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_TIMEOUT,
                 "Timeout while %s, core does not stop. (PC = 0x%08X, MSR = 0x%08X)!", r.sMsg, PC, _R(37));
}
// Sends two reports, the time-out line and then the dump, each with its own capacity.
void _TimeoutRX(const RUN& r) {
  _TimeoutPlain(r);
  char ac[RAMCODE_LEN_DUMP_SHORT + 1];
  RAMCODE_TEXT t;
  RAMCODE_TextInit(&t, ac, sizeof(ac));
  RAMCODE_AddRXDump(&t);
  RAMCODE_Report(&r.pCtx->Handlers, RAMCODE_LEN_DUMP_SHORT, "%s", ac);
}

// One row per family: set-up, stop check, time-out text and a flag set only for ARM7/9, the one
// family whose set-up programs watchpoints. ARM11 shares the ARM7/9 stop check but not the set-up.
// A family without a row makes RAMCODE_Run fail.
const RAMCODE_FAMILY_RULE<RUN> _aFamily[] = {
    {FLASH_FAMILY_ARM7_9,   _SetupArm79,    _CheckArm79,    _TimeoutArm79,   true},
    {FLASH_FAMILY_CORTEX_M, _SetupCortexM,  _CheckCortexM,  _TimeoutCortexM, false},
    {FLASH_FAMILY_RX,       _SetupRX,       _CheckRX,       _TimeoutRX,      false},
    {FLASH_FAMILY_POWERPC,  _SetupPowerPC,  _CheckPowerPC,  _TimeoutPowerPC, false},
    {FLASH_FAMILY_CORTEX_R, _SetupCortexAR, _CheckCortexAR, _TimeoutArm79,   false},
    {FLASH_FAMILY_CORTEX_A, _SetupCortexAR, _CheckCortexAR, _TimeoutArm79,   false},
    {FLASH_FAMILY_MIPS,     _SetupMIPS,     _CheckMIPS,     _TimeoutPlain,   false},
    {FLASH_FAMILY_ARM11,    _SetupArm11,    _CheckArm79,    _TimeoutArm79,   false},
    {FLASH_FAMILY_RISCV,    _SetupRISCV,    _CheckRISCV,    _TimeoutPlain,   false},
    {FLASH_FAMILY_8051,     _Setup8051,     _Check8051,     _TimeoutPlain,   false},
    {FLASH_FAMILY_ARMV8A,   _SetupArmV8,    _CheckArmV8,    _TimeoutArmV8,   false},
};

}  // namespace

int RAMCODE_Run(RAMCODE_CONTEXT* pCtx, uint32_t EntryOff, uint32_t TimeoutMs, const char* sMessage) {
  if (pCtx == nullptr) {
    return -1;
  }
  const RAMCODE_FAMILY_RULE<RUN>* f = RAMCODE_FindRule(_aFamily, RAMCODE_GetFamily(pCtx->CoreId));
  if (f == nullptr) {
    return -1;
  }
  // The initialisers follow the field order of RUN. A null message becomes empty text because it
  // is later printed with "%s".
  RUN r = {pCtx, pCtx->RAMAddr, pCtx->StackTopOff, EntryOff, sMessage != nullptr ? sMessage : "", 0};
  return RAMCODE_RunRule(*f, r, &pCtx->Handlers, pCtx->pAlgoInfo, TimeoutMs);
}

// Starts the core and returns at once; waiting and judging the result are left to the caller. It
// checks neither pCtx nor the core family, and the 0 it returns says nothing about the run.
int RAMCODE_StartCortexM(RAMCODE_CONTEXT* pCtx, uint32_t EntryOff) {
  RUN r = {pCtx, pCtx->RAMAddr, pCtx->StackTopOff, EntryOff, "", 0};
  _SetupCortexM(r);
  RAMCODE_StartCore(pCtx->pAlgoInfo);
  return 0;
}

/*********************************************************************
 * Argument registers
 */
uint32_t RAMCODE_ArgRegNumber(uint32_t Family, int IsAArch32, uint32_t n) {
  switch (Family) {
    case FLASH_FAMILY_RX:      return n + 1;
    case FLASH_FAMILY_POWERPC: return n + 3;
    // Arguments 0-3 go to R4-R7, 4 and 5 to R2 and R3, 6 and 7 to R16 and R17.
    case FLASH_FAMILY_MIPS:    return n <= 3 ? n + 4 : (n <= 5 ? n - 2 : n + 10);
    // Argument 5 is 4111 (X15), argument 6 is 4101 (X5) and argument 7 is 4102 (X6).
    case FLASH_FAMILY_RISCV:   return n <= 5 ? 4106 + n : 4095 + n;  /* X10-X15, X5, X6 */
    case FLASH_FAMILY_ARMV8A:  return IsAArch32 ? n + 116 : n;
    default:                   return n;
  }
}

void RAMCODE_SetArgReg(RAMCODE_CONTEXT* pCtx, uint32_t n, uint32_t Value) {
  uint32_t Family = RAMCODE_GetFamily(pCtx->CoreId);
  if (Family == FLASH_FAMILY_8051) {
    for (uint32_t i = 0; i < 4; ++i) {  /* four byte registers, lowest byte first */
      // Argument 1 with the value 0x11223344 puts 0x44 in R4, 0x33 in R5, 0x22 in R6 and 0x11 in
      // R7. R0-R7 therefore hold two arguments, n = 0 and n = 1.
      _W(4 * n + i, (Value >> (8 * i)) & 0xFFu);
    }
    return;
  }
  _W(RAMCODE_ArgRegNumber(Family, pCtx->IsAArch32, n), Value);
}

uint32_t RAMCODE_GetArgReg(RAMCODE_CONTEXT* pCtx, uint32_t n) {
  uint32_t Family = RAMCODE_GetFamily(pCtx->CoreId);
  if (Family == FLASH_FAMILY_8051) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      // Reverses the split of RAMCODE_SetArgReg. Masking to eight bits keeps anything above the
      // byte from spilling into its neighbours.
      v |= (_R(4 * n + i) & 0xFFu) << (8 * i);
    }
    return v;
  }
  return _R(RAMCODE_ArgRegNumber(Family, pCtx->IsAArch32, n));
}
