/*
 * INITSTEP_Run: the display of step parameters and the executor that runs
 * a project's init or exit sequence through the probe library. Reads and
 * writes use the library's unit functions and are checked; the branches
 * may loop, so a run is bounded (INITSTEP_MAX_STEPS executed steps or
 * INITSTEP_MAX_RUN_MS of wall-clock time). The MMU stub reaches the probe
 * through the RAM-code engines' probe table (tests replace it). Worker
 * thread only.
 */
#include "INITSTEP_RUN.h"

#include <chrono>
#include <cstring>

#include "APP.h"
#include "APP_DATA.h"
#include "FLASH.h"
#include "GUI_SERVICES.h"
#include "PROBEDLL.h"
#include "PROJ.h"
#include "RAMCODE_Internal.h"
#include "UTIL.h"

namespace {

// The position in the list is the value itself, so entry 15 is what a step value of 15 displays.
// The closing null is what _ListLen stops at and must stay last.
const char* const _asJTAG[] = {"0", "1", "2 (SCAN_N)", "3", "4 (RESTART)", "5", "6", "7", "8", "9", "10", "11",
                               "12 (INTEST)", "13", "14 (IDCODE)", "15 (BYPASS)", nullptr};
// The order is fixed by use: _WriteRegister passes the same index to the probe's pfWriteReg and to
// this list for its error text, so moving a name would make the message name another register.
const char* const _asRegCM[] = {"R0",  "R1",      "R2",   "R3",    "R4",          "R5",    "R6",        "R7",
                                "R8",  "R9",      "R10",  "R11",   "R12",         "SP(R13)", "R14",     "PC(R15)",
                                "XPSR", "MSP",    "PSP",  "RAZ",   "CFBP",        "APSR",  "EPSR",      "IPSR",
                                "PRIMASK", "BASEPRI", "FAULTMASK", "CONTROL", "BASEPRI_MAX", "IAPSR", "EAPSR",
                                "IEPSR", nullptr};
// Indexed like _asRegCM by the probe's register number. _RunStub relies on the same numbering when
// it writes registers 8 (CPSR) and 9 (R15, the PC) directly.
const char* const _asRegArm[] = {
    "R0",       "R1",      "R2",      "R3",       "R4",      "R5",      "R6",       "R7",      "CPSR",
    "R15 (PC)", "R8_USR",  "R9_USR",  "R10_USR",  "R11_USR", "R12_USR", "R13_USR",  "R14_USR", "SPSR_FIQ",
    "R8_FIQ",   "R9_FIQ",  "R10_FIQ", "R11_FIQ",  "R12_FIQ", "R13_FIQ", "R14_FIQ",  "SPSR_SVC", "R13_SVC",
    "R14_SVC",  "SPSR_ABT", "R13_ABT", "R14_ABT", "SPSR_IRQ", "R13_IRQ", "R14_IRQ", "SPSR_UND", "R13_UND",
    "R14_UND",  nullptr};

const char* const* _pasRegNames = nullptr;  /* chosen once per run of the program */
uint32_t _Var = 0;                          /* the step variable */
// Shared by every failure made through _Fail. A returned error text points in here and holds only
// until the next _Fail, so a caller that needs it longer must copy it.
char _acError[256];                         /* the last failing step's text */

const char kNoDataFile[] = "No data file open. Please ensure that you have opened a data file.";

// An absent parameter yields 0 whatever the project stored. Otherwise the value is pulled to the
// nearer bound: with a range of 1 to 32, 0 becomes 1 and 40 becomes 32.
uint32_t _Clamp(uint32_t v, const INITSTEP_PARA& p) {
  if (p.sName == nullptr) {
    return 0;
  }
  return v < p.Min ? p.Min : v > p.Max ? p.Max : v;
}

uint32_t _ListLen(const char* const* as) {
  uint32_t n = 0;
  while (as[n] != nullptr) {
    n++;
  }
  return n;
}

// Formats into _acError and returns it, so a handler can fail in a single return statement. Longer
// text is cut to the buffer. sFormat is parsed for conversions, so text that is not a format must
// go in through "%s".
const char* _Fail(const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(_acError, sizeof(_acError), sFormat, Args);
  va_end(Args);
  return _acError;
}

/*********************************************************************
 * Handlers: (values, next step in/out) -> null or the error text
 */
typedef const char* HANDLER(uint32_t v0, uint32_t v1, uint32_t* pNext);

// The command's result is not passed on, so for the executor such a step succeeds; only an error
// that APP_HasError sees afterwards can still end the sequence.
const char* _Command(const char* sCmd) {
  VEZOREVI_ExecCommand(sCmd, nullptr, 0);
  return nullptr;
}

// Reads one unit of 1, 2 or 4 bytes (any other Size reads 4) and widens it with zeros. Both the
// call's result and the unit's status byte must be good. The value is stored before that check, so
// *pValue, which is _Var for the read actions, changes on a failed read too.
const char* _Read(uint32_t Size, uint32_t Addr, uint32_t* pValue) {
  uint8_t Status = 0;
  int r;
  if (Size == 1) {
    uint8_t v = 0;
    r = VEZOREVI_ReadMemU8(Addr, 1, &v, &Status);
    *pValue = v;
  } else if (Size == 2) {
    uint16_t v = 0;
    r = VEZOREVI_ReadMemU16(Addr, 1, &v, &Status);
    *pValue = v;
  } else {
    uint32_t v = 0;
    r = VEZOREVI_ReadMemU32(Addr, 1, &v, &Status);
    *pValue = v;
  }
  return r < 0 || Status != 0 ? _Fail("Could not read target memory") : nullptr;
}

// Narrow writes keep only the low bits: with Size 1, 0x1234 is written as 0x34. The same three-way
// choice as in _Read applies.
const char* _Write(uint32_t Size, uint32_t Addr, uint32_t v) {
  int r = Size == 1 ? VEZOREVI_WriteU8(Addr, (uint8_t)v)
          : Size == 2 ? VEZOREVI_WriteU16(Addr, (uint16_t)v)
                      : VEZOREVI_WriteU32(Addr, v);
  return r != 0 ? _Fail("Could not write target memory") : nullptr;
}

// The comparison covers all 32 bits while the value read is widened with zeros, so Expected must
// already fit Size; the clamping in INITSTEP_ExecuteStep is where a step's range is applied.
const char* _Verify(uint32_t Size, uint32_t Addr, uint32_t Expected) {
  uint32_t v = 0;
  if (const char* s = _Read(Size, Addr, &v)) {
    return s;
  }
  if (v == Expected) {
    return nullptr;
  }
  // The message is built in two passes because the number of hex digits depends on Size. The
  // doubled percent signs survive the first pass, so Size 2 turns the value fields into 0x%.4X,
  // and _Fail then fills in the address and both values.
  char acFormat[160];
  PRINTF_Snprintf(acFormat, sizeof(acFormat),
                  "Verification failed @ addr 0x%%.8X: Expected: 0x%%.%dX, Found: 0x%%.%dX\nduring execution of user "
                  "connection sequence",
                  (int)(2 * Size), (int)(2 * Size));
  return _Fail(acFormat, Addr, Expected, v);
}

const char* _Delay(uint32_t, uint32_t v1, uint32_t*) {
  SYS_Sleep(v1);
  return nullptr;
}
const char* _DisableMMU(uint32_t, uint32_t, uint32_t*) { return INITSTEP_DisableMMU(); }
const char* _DisableChecks(uint32_t, uint32_t, uint32_t*) { return _Command("SetCheckModeAfterRead = 0"); }
const char* _EnableChecks(uint32_t, uint32_t, uint32_t*) { return _Command("SetCheckModeAfterRead = 1"); }
const char* _Go(uint32_t, uint32_t, uint32_t*) {
  VEZOREVI_Go();
  return nullptr;
}
const char* _Halt(uint32_t, uint32_t, uint32_t*) {
  VEZOREVI_Halt();
  return nullptr;
}
// Type, delay and reset pin use are settings for the reset that follows, so they have to be made
// before VEZOREVI_Reset. Value0 is the reset type and Value1 the delay.
const char* _Reset(uint32_t v0, uint32_t v1, uint32_t*) {
  VEZOREVI_SetResetType(v0);
  VEZOREVI_SetResetDelay(v1);
  VEZOREVI_ResetPullsRESET(1);
  return VEZOREVI_Reset() < 0 ? _Fail("Could not perform target reset") : nullptr;
}
const char* _Read8(uint32_t v0, uint32_t, uint32_t*) { return _Read(1, v0, &_Var); }
const char* _Read16(uint32_t v0, uint32_t, uint32_t*) { return _Read(2, v0, &_Var); }
const char* _Read32(uint32_t v0, uint32_t, uint32_t*) { return _Read(4, v0, &_Var); }
const char* _RemoteRead(uint32_t, uint32_t v1, uint32_t*) {
  char ac[64];
  PRINTF_Snprintf(ac, sizeof(ac), "SetAllowRemoteRead = %d", (int)v1);
  return _Command(ac);
}
const char* _RemoteWrite(uint32_t, uint32_t v1, uint32_t*) {
  char ac[64];
  PRINTF_Snprintf(ac, sizeof(ac), "SetAllowRemoteWrite = %d", (int)v1);
  return _Command(ac);
}
const char* _Verify8(uint32_t v0, uint32_t v1, uint32_t*) { return _Verify(1, v0, v1); }
const char* _Verify16(uint32_t v0, uint32_t v1, uint32_t*) { return _Verify(2, v0, v1); }
const char* _Verify32(uint32_t v0, uint32_t v1, uint32_t*) { return _Verify(4, v0, v1); }
const char* _Write8(uint32_t v0, uint32_t v1, uint32_t*) { return _Write(1, v0, v1); }
const char* _Write16(uint32_t v0, uint32_t v1, uint32_t*) { return _Write(2, v0, v1); }
const char* _Write32(uint32_t v0, uint32_t v1, uint32_t*) { return _Write(4, v0, v1); }
// A failed write returns at once. Going on to verify would reuse _acError and replace the write
// error with a different text.
const char* _WriteVerify8(uint32_t v0, uint32_t v1, uint32_t*) {
  const char* s = _Write(1, v0, v1);
  return s != nullptr ? s : _Verify(1, v0, v1);
}
const char* _WriteVerify16(uint32_t v0, uint32_t v1, uint32_t*) {
  const char* s = _Write(2, v0, v1);
  return s != nullptr ? s : _Verify(2, v0, v1);
}
const char* _WriteVerify32(uint32_t v0, uint32_t v1, uint32_t*) {
  const char* s = _Write(4, v0, v1);
  return s != nullptr ? s : _Verify(4, v0, v1);
}
const char* _WriteRegister(uint32_t v0, uint32_t v1, uint32_t*) {
  return RAMCODE_Probe()->pfWriteReg(v0, v1) != 0 ? _Fail("Could not write register %s", INITSTEP_GetRegisterNames()[v0])
                                                   : nullptr;
}
const char* _JtagIR(uint32_t v0, uint32_t, uint32_t*) {
  VEZOREVI_StoreCmd((uint8_t)v0);
  VEZOREVI_WriteBits();
  return nullptr;
}
// The arguments go in reversed: Value1 is the first argument of StoreData and Value0 the second.
const char* _JtagDR(uint32_t v0, uint32_t v1, uint32_t*) {
  VEZOREVI_StoreData(v1, (int32_t)v0);
  VEZOREVI_WriteBits();
  return nullptr;
}
const char* _VarAnd(uint32_t, uint32_t v1, uint32_t*) {
  _Var &= v1;
  return nullptr;
}
const char* _VarOr(uint32_t, uint32_t v1, uint32_t*) {
  _Var |= v1;
  return nullptr;
}
const char* _VarXor(uint32_t, uint32_t v1, uint32_t*) {
  _Var ^= v1;
  return nullptr;
}
// *pNext already holds the following step when a handler is called, so a branch not taken leaves
// it alone. v0 is a zero-based step index; a target at or beyond the number of steps ends the
// sequence as a normal finish, and a target at or before the current step forms a loop that only
// the run's budget bounds.
const char* _Branch(bool Take, uint32_t v0, uint32_t* pNext) {
  if (Take) {
    *pNext = v0;
    APP_LogOut("Branch operation performed");
  }
  return nullptr;
}
const char* _VarBEQ(uint32_t v0, uint32_t, uint32_t* pNext) { return _Branch(_Var == 0, v0, pNext); }
const char* _VarBNE(uint32_t v0, uint32_t, uint32_t* pNext) { return _Branch(_Var != 0, v0, pNext); }
const char* _VarWrite8(uint32_t v0, uint32_t, uint32_t*) { return _Write(1, v0, _Var); }
const char* _VarWrite16(uint32_t v0, uint32_t, uint32_t*) { return _Write(2, v0, _Var); }
const char* _VarWrite32(uint32_t v0, uint32_t, uint32_t*) { return _Write(4, v0, _Var); }
// Read, change, write back: only bit 0x80 is set or cleared and the other bits of the register
// keep their values.
const char* _Endian(bool Big) {
  uint32_t v = 0;
  if (VEZOREVI_CP15_ReadReg(2, &v) < 0) {
    return _Fail("Could not read CP15 register 2");
  }
  v = Big ? (v | 0x80u) : (v & ~0x80u);
  return VEZOREVI_CP15_WriteReg(2, v) < 0 ? _Fail("Could not write CP15 register 2") : nullptr;
}
const char* _BigEndian(uint32_t, uint32_t, uint32_t*) { return _Endian(true); }
const char* _LittleEndian(uint32_t, uint32_t, uint32_t*) { return _Endian(false); }
/* The data-image actions write into the active data window's image as
 * pending edits, lowest byte first, swapped for a big-endian project.
 * Without an open data window there is nothing to write into, and a
 * sequence that writes serial numbers or ids must not go on as if it had. */
const char* _IntoImage(uint32_t Size, uint32_t Addr, uint32_t Value) {
  MEMAREA* pImg = APP_GetActiveDataImage();
  if (pImg == nullptr) {
    return _Fail("%s", kNoDataFile);
  }
  // The loop below stores the lowest byte first, so swapping beforehand gives big-endian order:
  // 0x1234 becomes 0x3412 and lands in the image as 12 34. A single byte needs no swap.
  if (PROJ_GetEndianMode() == 1) {
    Value = Size == 2 ? (uint32_t)(((Value & 0xFFu) << 8) | ((Value >> 8) & 0xFFu))
          : Size == 4 ? (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24)
                      : Value;
  }
  // Bytes are written one at a time, so a failure part way leaves the earlier ones in the image.
  // The address is widened to 64 bits first, which keeps a value at the top of the 32-bit range
  // from wrapping round to address 0.
  for (uint32_t i = 0; i < Size; ++i) {
    if (MEMAREA_WriteU8(pImg, (uint64_t)Addr + i, (uint8_t)(Value >> (8 * i))) < 0) {
      return _Fail("Could not write into the data image @ addr 0x%.8X", Addr + i);
    }
  }
  APP_RefreshActiveDataWindow();
  return nullptr;
}
const char* _VarIntoImage8(uint32_t v0, uint32_t, uint32_t*) { return _IntoImage(1, v0, _Var); }
const char* _VarIntoImage16(uint32_t v0, uint32_t, uint32_t*) { return _IntoImage(2, v0, _Var); }
const char* _VarIntoImage32(uint32_t v0, uint32_t, uint32_t*) { return _IntoImage(4, v0, _Var); }
const char* _IntoImage8(uint32_t v0, uint32_t v1, uint32_t*) { return _IntoImage(1, v0, v1); }
const char* _IntoImage16(uint32_t v0, uint32_t v1, uint32_t*) { return _IntoImage(2, v0, v1); }
const char* _IntoImage32(uint32_t v0, uint32_t v1, uint32_t*) { return _IntoImage(4, v0, v1); }
const char* _Comment(uint32_t, uint32_t, uint32_t*) { return nullptr; }
// Fails on purpose, which lets a sequence stop itself, for example behind a conditional branch. A
// Value0 of 7 at step 3 is reported as "Could not perform step #3: Custom Error 7".
const char* _ReportError(uint32_t v0, uint32_t, uint32_t*) { return _Fail("Custom Error %u", v0); }

// Indexed by the action number, so the order must match the rows of the action table: _Halt sits
// at 5, _Reset at 6 and _Comment at 37, as the INITSTEP_ACTION_ constants say. A row inserted in
// one table only would shift every later action onto the wrong handler, and a missing last entry
// would leave a null pointer to be called.
HANDLER* const _apfHandler[INITSTEP_NUM_ACTIONS] = {
    _Delay,       _DisableMMU,  _DisableChecks, _EnableChecks,  _Go,           _Halt,        _Reset,
    _Read8,       _Read16,      _Read32,        _RemoteRead,    _RemoteWrite,  _Verify8,     _Verify16,
    _Verify32,    _Write8,      _Write16,       _Write32,       _WriteVerify8, _WriteVerify16, _WriteVerify32,
    _WriteRegister, _JtagIR,    _JtagDR,        _VarAnd,        _VarOr,        _VarXor,      _VarBEQ,
    _VarBNE,      _VarWrite8,   _VarWrite16,    _VarWrite32,    _BigEndian,    _LittleEndian, _VarIntoImage8,
    _VarIntoImage16, _VarIntoImage32, _Comment, _IntoImage8,    _IntoImage16,  _IntoImage32, _ReportError,
};

/* Swaps the stub's words for a big-endian target. */
uint32_t _Word(uint32_t w, bool Big) {
  // For a big-endian target 0x12345678 becomes 0x78563412; otherwise the word passes unchanged.
  return Big ? (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24) : w;
}

// Places four instruction words at A, runs them to a breakpoint on the last one and checks that
// the core stopped there. Saving the RAM, restoring it and clearing the breakpoint are left to
// INITSTEP_DisableMMU, so that each early return here is covered.
const char* _RunStub(uint32_t A) {
  const RAMCODE_PROBE_API* p = RAMCODE_Probe();
  static const uint32_t _aStub[4] = {0xEE111F10u, 0xE3C11005u, 0xEE011F10u, 0xEAFFFFFEu};
  bool Big = PROJ_GetEndianMode() == 1;
  uint8_t abStub[16], abBack[16];
  for (int i = 0; i < 4; ++i) {
    uint32_t w = _Word(_aStub[i], Big);
    std::memcpy(&abStub[4 * i], &w, 4);  /* little-endian host */
  }
  p->pfWriteMemEx(A, sizeof(abStub), abStub, 0);
  // The result of the write is not looked at; reading all 16 bytes back and comparing them is what
  // shows that the stub really is in RAM before the core is sent there.
  if (p->pfReadMemEx(A, sizeof(abBack), abBack, 0) != (int)sizeof(abBack)) {
    return _Fail("Failed to read memory @ address 0x%.8X when disabling MMU.", A);
  }
  if (std::memcmp(abStub, abBack, sizeof(abStub)) != 0) {
    return _Fail("Memory verification failed @ address 0x%.8X when disabling MMU.", A);
  }
  // Offset 12 is the fourth and last stub word. The breakpoint and both registers must be set
  // before the core is started.
  p->pfSetBP(0, A + 12);
  p->pfWriteReg(8, 0xD3);
  p->pfWriteReg(9, A);
  p->pfGoIntDis();
  // The steady clock keeps the 250 ms limit independent of changes to the system time. On timeout
  // the core is halted before returning, because the caller then puts back the RAM the stub is
  // running in.
  auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while ((p->pfIsHalted() & 0xFF) == 0) {
    if (std::chrono::steady_clock::now() >= Until) {
      p->pfHalt();
      return _Fail("Timeout while disabling MMU, core does not stop");
    }
  }
  uint32_t PC = p->pfReadReg(9);
  // A core can halt for other reasons, so the stop counts only at the breakpoint: for A =
  // 0x20000000 the PC must be 0x2000000C.
  if (PC != A + 12) {
    return _Fail("PC of target system has unexpected value of 0x%.8X after disabling MMU.", PC);
  }
  return nullptr;
}

}  // namespace

const char* const* INITSTEP_GetJTAGIRCmdNames(void) { return _asJTAG; }

const char* const* INITSTEP_GetRegisterNames(void) {
  if (_pasRegNames == nullptr) {
    INITSTEP_SelectRegisterNames();
  }
  return _pasRegNames;
}

void INITSTEP_SelectRegisterNames(void) {
  if (_pasRegNames == nullptr) {
    // Every family other than Cortex-M gets the ARM list.
    _pasRegNames = PROJ_GetCoreFamily() == FLASH_FAMILY_CORTEX_M ? _asRegCM : _asRegArm;
  }
}

uint32_t INITSTEP_ClampParam(uint32_t Value, const INITSTEP_PARA* pPara) {
  return pPara == nullptr ? 0 : _Clamp(Value, *pPara);
}

int INITSTEP_FormatParam(uint32_t Value, char* sBuf, uint32_t BufSize, const INITSTEP_PARA* pPara) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  sBuf[0] = 0;
  if (pPara == nullptr || pPara->sName == nullptr) {
    return -1;
  }
  uint32_t v = _Clamp(Value, *pPara);
  uint32_t Flags = pPara->Flags;
  // The order of these tests matters. The step number flag wins over all others; next, a clear
  // FORMATTED bit means a name list. Hexadecimal includes the FORMATTED bit, so it is recognised
  // by comparing the whole upper nibble, and what remains is decimal with an optional unit.
  if (Flags & INITSTEP_FLAG_STEP_NUM) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "#%d", (int)v);
  } else if ((Flags & INITSTEP_FLAG_FORMATTED) == 0) {
    const char* const* as = (Flags & 0xF0u) != 0 ? _asJTAG : INITSTEP_GetRegisterNames();
    // An index beyond the list gives an empty text but still counts as success, so the caller
    // shows an empty parameter.
    UTIL_CopyString(sBuf, v < _ListLen(as) ? as[v] : "", BufSize);
  } else if ((Flags & 0xF0u) == INITSTEP_FLAG_HEX) {
    char acFormat[16];
    // Two digits per byte: size 4 gives 0x%.8X, so 0x1F is shown as 0x0000001F.
    PRINTF_Snprintf(acFormat, sizeof(acFormat), "0x%%.%dX", (int)(2 * (Flags & INITSTEP_FLAG_SIZE_MASK)));
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, acFormat, v);
  } else {
    char acUnit[32] = "";
    if (pPara->sUnit != nullptr) {
      UTIL_CopyString(acUnit, pPara->sUnit, sizeof(acUnit));
      uint32_t n = UTIL_StrLen(acUnit);
      // Drops the plural ending for exactly one: "Bit(s)" gives "1 Bit" but "8 Bit(s)". The length
      // test keeps the pointer from going before the start of a shorter unit.
      if (v == 1 && n >= 3 && std::strcmp(acUnit + n - 3, "(s)") == 0) {
        acUnit[n - 3] = 0;
      }
    }
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, acUnit[0] != 0 ? "%d %s" : "%d", (int)v, acUnit);
  }
  return 0;
}

const char* INITSTEP_DisableMMU(void) {
  uint32_t A = 0, Size = 0;
  PROJ_GetRAMAddr(&A);
  PROJ_GetRAMSize(&Size);
  // Without work RAM there is no place for the stub; the action then does nothing and counts as
  // successful.
  if (Size == 0) {
    return nullptr;
  }
  const RAMCODE_PROBE_API* p = RAMCODE_Probe();
  /* the stub's 16 bytes and its breakpoint are the init step's own: what
   * was in work RAM comes back and the breakpoint goes, also on failure */
  bool Saved = p->pfWAAddRange(A, 16) == 0;
  const char* s = _RunStub(A);
  p->pfClrBP(0);
  if (Saved) {
    p->pfWARestore();
  }
  return s;
}

// Looks up the step, clamps its values, shows and logs what is about to run, then calls the
// handler. The caller must pass a cursor below the number of steps. The cursor moves on failure
// too, so it does not tell afterwards which step failed.
const char* INITSTEP_ExecuteStep(int List, uint32_t* pCursor) {
  uint32_t Cursor = *pCursor;
  PROJ_STEP Step;
  PROJ_GetStep(List, (int)Cursor, &Step);
  const INITSTEP_ACTION* pAction = INITSTEP_GetAction(Step.Action);
  // An action number outside the table is passed over without an error. This check also guards the
  // index into _apfHandler below.
  if (pAction == nullptr) {
    *pCursor = Cursor + 1;
    return nullptr;
  }
  uint32_t v0 = _Clamp(Step.Value0, pAction->Para0);
  uint32_t v1 = _Clamp(Step.Value1, pAction->Para1);
  char ac0[64], ac1[64], acText[128];
  bool Has0 = INITSTEP_FormatParam(v0, ac0, sizeof(ac0), &pAction->Para0) == 0;
  bool Has1 = INITSTEP_FormatParam(v1, ac1, sizeof(ac1), &pAction->Para1) == 0;
  // One byte longer than the field, so that a comment filling it completely still has room for the
  // terminator.
  char acComment[sizeof(Step.Comment) + 1];
  UTIL_CopyString(acComment, Step.Comment, sizeof(acComment));
  if (Has0 && Has1) {
    PRINTF_Snprintf(acText, sizeof(acText), "Executing %s (%s, %s)", pAction->sName, ac0, ac1);
  } else if (Has0 || Has1) {
    PRINTF_Snprintf(acText, sizeof(acText), "Executing %s (%s)", pAction->sName, Has0 ? ac0 : ac1);
  } else if (Step.Action != INITSTEP_ACTION_COMMENT) {
    PRINTF_Snprintf(acText, sizeof(acText), "Executing %s ()", pAction->sName);
  } else {
    PRINTF_Snprintf(acText, sizeof(acText), "//\r\n     // %s\r\n     //", acComment);
  }
  GUI_SetStatusText(APP_GetMainWindow(), acText, 0);
  APP_BeginOperation(acText);
  // The default successor is set before the call; only a taken branch replaces it.
  uint32_t Next = Cursor + 1;
  const char* sError = _apfHandler[Step.Action](v0, v1, &Next);
  *pCursor = Next;
  APP_EndOperationEx(nullptr);
  return sError;
}

// An empty list succeeds at once. The number of steps is read once, before the loop.
int INITSTEP_RunSequence(int List) {
  APP_BeginOperation(List == PROJ_LIST_INIT ? "Executing init sequence ..." : "Executing exit sequence ...");
  uint32_t n = PROJ_GetNumSteps(List);
  uint32_t Cursor = 0, Executed = 0;
  auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(INITSTEP_MAX_RUN_MS);
  while (Cursor < n) {
    // Kept because INITSTEP_ExecuteStep moves the cursor. Reported numbers count from 0, the same
    // as branch targets.
    uint32_t StepNo = Cursor;
    // Checked only between steps: a long delay or transfer is not interrupted and can carry the
    // run past its time limit. Exactly INITSTEP_MAX_STEPS steps may execute; the next one is
    // refused.
    if (Executed >= INITSTEP_MAX_STEPS || std::chrono::steady_clock::now() >= Until) {
      APP_ErrorOutf("Could not perform step #%d: %s", (int)StepNo, "Sequence did not end (step budget exceeded)");
      APP_EndOperation();
      return -1;
    }
    Executed++;
    const char* sError = INITSTEP_ExecuteStep(List, &Cursor);
    // Tested before sError so that an error already recorded in the application ends the run
    // without a second message on top of it.
    if (APP_HasError()) {
      APP_EndOperationEx(nullptr);
      return -1;
    }
    if (sError != nullptr) {
      APP_ErrorOutf("Could not perform step #%d: %s", (int)StepNo, sError);
      APP_EndOperation();
      return -1;
    }
  }
  APP_EndOperationEx(List == PROJ_LIST_INIT ? "Initialized successfully" : "De-initialized successfully");
  return 0;
}

uint32_t INITSTEP_GetVariable(void) { return _Var; }
void INITSTEP_SetVariable(uint32_t Value) { _Var = Value; }
