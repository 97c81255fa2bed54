/* RAMCODE_Texts: the engines' failure texts and the register dumps that
 * follow them. Every text has a fixed capacity; what does not fit is cut,
 * never written past the buffer. */
#include <string.h>

#include "PRINTF.h"
#include "RAMCODE_Internal.h"

namespace {

const uint32_t kMaxText = 1536;  /* the longest capacity (1535) plus the NUL */

uint32_t _Reg(uint32_t n) { return RAMCODE_Probe()->pfReadReg(n); }

const char kFrameTop[] = "\n------------------- Registers -------------------\n";
const char kFrameEnd[] = "-------------------------------------------------";

}  // namespace

// Without an error handler the text is dropped silently. The handler gets a buffer on this
// function's stack, so it must copy a text it wants to keep.
void RAMCODE_ReportV(const RAMCODE_HANDLERS* pH, uint32_t Cap, const char* sFormat, va_list Args) {
  if (pH == nullptr || pH->pfError == nullptr) {
    return;
  }
  char ac[kMaxText];
  // A larger Cap is lowered to 1535, which leaves room for the NUL that the size argument below
  // adds.
  if (Cap >= sizeof(ac)) {
    Cap = sizeof(ac) - 1;
  }
  PRINTF_Vsnprintf(ac, (int32_t)Cap + 1, sFormat, Args);
  pH->pfError(ac);
}

void RAMCODE_Report(const RAMCODE_HANDLERS* pH, uint32_t Cap, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  RAMCODE_ReportV(pH, Cap, sFormat, Args);
  va_end(Args);
}

void RAMCODE_TextInit(RAMCODE_TEXT* pText, char* sBuf, uint32_t BufSize) {
  pText->s = sBuf;
  // Cap counts characters without the NUL. A BufSize of 0 gives Cap 0, and RAMCODE_TextAddV then
  // returns before it touches the buffer.
  pText->Cap = BufSize > 0 ? BufSize - 1 : 0;
  pText->Len = 0;
  if (BufSize > 0) {
    sBuf[0] = '\0';
  }
}

void RAMCODE_TextAddV(RAMCODE_TEXT* pText, const char* sFormat, va_list Args) {
  if (pText->s == nullptr || pText->Len >= pText->Cap) {
    return;
  }
  // The size passed is the remaining room plus the NUL: with Cap 100 and Len 90 it is 11 bytes, so
  // at most 10 more characters.
  PRINTF_Vsnprintf(pText->s + pText->Len, (int32_t)(pText->Cap - pText->Len + 1), sFormat, Args);
  // Measuring what is really in the buffer keeps Len right when the text was cut, so Len never
  // passes Cap and later additions are skipped.
  pText->Len += (uint32_t)strlen(pText->s + pText->Len);
}

void RAMCODE_TextAdd(RAMCODE_TEXT* pText, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  RAMCODE_TextAddV(pText, sFormat, Args);
  va_end(Args);
}

// Turns CPSR into readable text: 0xFF gives "System mode, THUMB, FIQ dis., IRQ dis.". Mode bits
// not in the table give "Unknown mode", still followed by state and masks.
void RAMCODE_GetModeText(uint32_t CPSR, char* sBuf, uint32_t BufSize) {
  struct MODE {
    uint32_t    Mode;
    const char* sName;
  };
  static const MODE aMode[] = {
      {0x10, "User mode"},  {0x11, "FIQ mode"},   {0x12, "IRQ mode"},    {0x13, "SVC mode"},
      {0x17, "ABORT mode"}, {0x1B, "UNDEF mode"}, {0x1F, "System mode"},
  };
  const char* sMode = "Unknown mode";
  if ((CPSR & 0x10u) != 0) {
    for (const MODE& m : aMode) {
      if (m.Mode == (CPSR & 0x1Fu)) {
        sMode = m.sName;
      }
    }
  }
  // The longest combination has 39 characters and fits; the final copy then cuts it to the
  // caller's size.
  char ac[48];
  PRINTF_Snprintf(ac, sizeof(ac), "%s%s%s%s", sMode, (CPSR & 0x20u) ? ", THUMB" : ", ARM",
                  (CPSR & 0x40u) ? ", FIQ dis." : "", (CPSR & 0x80u) ? ", IRQ dis." : "");
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s", ac);
}

// Number of the banked R14 for the mode in CPSR, in the numbering RAMCODE_AddArmDump uses. User,
// System and unknown modes get the User R14, number 16.
uint32_t RAMCODE_ModeLRReg(uint32_t CPSR) {
  switch (CPSR & 0x1Fu) {
    case 0x11: return 24;
    case 0x12: return 33;
    case 0x13: return 27;
    case 0x17: return 30;
    case 0x1B: return 36;
    default:   return 16;
  }
}

// At least eight digits, more only when the upper half is in use: 0x10 gives "00000010",
// 0x100000010 gives "100000010". A full 64-bit value needs 17 bytes with the NUL.
void RAMCODE_Hex64(uint64_t v, char* sBuf, uint32_t BufSize) {
  uint32_t Hi = (uint32_t)(v >> 32);
  if (Hi != 0) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%X%08X", Hi, (uint32_t)v);
  } else {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%08X", (uint32_t)v);
  }
}

void RAMCODE_AddArmDump(RAMCODE_TEXT* t) {
  // Read once, so that the number and the mode text in the dump describe the same value.
  uint32_t CPSR = _Reg(8);
  char acMode[48];
  RAMCODE_GetModeText(CPSR, acMode, sizeof(acMode));
  RAMCODE_TextAdd(t, "%s", kFrameTop);
  RAMCODE_TextAdd(t, "PC      = %08X\n", _Reg(9));
  RAMCODE_TextAdd(t, "CPSR = %08X (%s)\n", CPSR, acMode);
  RAMCODE_TextAdd(t, "Current:\n  R0 = %08X, R1 = %08X, R2 = %08X, R3 = %08X\n", _Reg(0), _Reg(1), _Reg(2), _Reg(3));
  RAMCODE_TextAdd(t, "  R4 = %08X, R5 = %08X, R6 = %08X, R7 = %08X\n", _Reg(4), _Reg(5), _Reg(6), _Reg(7));
  /* R8-R14 of User mode are 10-16, of FIQ mode 18-24 (SPSR 17) */
  static const struct {
    const char* sName;
    uint32_t    R8;
    int32_t     SPSR;
  } aBanked[] = {{"USR", 10, -1}, {"FIQ", 18, 17}};
  for (const auto& b : aBanked) {
    RAMCODE_TextAdd(t, "%s:\n  R8 = %08X, R9 = %08X, R10 = %08X, R11 = %08X, R12 = %08X\n", b.sName, _Reg(b.R8),
                    _Reg(b.R8 + 1), _Reg(b.R8 + 2), _Reg(b.R8 + 3), _Reg(b.R8 + 4));
    RAMCODE_TextAdd(t, "  R13 = %08X, R14 = %08X", _Reg(b.R8 + 5), _Reg(b.R8 + 6));
    // User mode has no SPSR, which the table marks with -1.
    if (b.SPSR >= 0) {
      RAMCODE_TextAdd(t, ", SPSR = %08X", _Reg((uint32_t)b.SPSR));
    }
    RAMCODE_TextAdd(t, "\n");
  }
  /* SPSR, R13, R14 of SVC 25-27, Abort 28-30, IRQ 31-33, Undefined 34-36 */
  static const char* const asMode[] = {"SVC", "ABT", "IRQ", "UND"};
  for (uint32_t i = 0; i < 4; ++i) {
    // Each mode takes three numbers in a row, starting with its SPSR: for IRQ, i = 2 gives SPSR
    // 31, R13 32 and R14 33. The order of asMode must follow this numbering.
    uint32_t r = 25 + 3 * i;
    RAMCODE_TextAdd(t, "%s: R13 = %08X, R14 = %08X, SPSR = %08X\n", asMode[i], _Reg(r + 1), _Reg(r + 2), _Reg(r));
  }
  RAMCODE_TextAdd(t, "%s", kFrameEnd);
}

// R0-R7 have the numbers 0-7; the PC goes through its named constant. The frame's last line has no
// newline, so the text ends there.
void RAMCODE_AddCortexMDump(RAMCODE_TEXT* t) {
  RAMCODE_TextAdd(t, "%s", kFrameTop);
  RAMCODE_TextAdd(t, "PC   = %08X\n", _Reg(RAMCODE_REG_CM_PC));
  RAMCODE_TextAdd(t, "Current:\n  R0 = %08X, R1 = %08X, R2 = %08X, R3 = %08X\n", _Reg(0), _Reg(1), _Reg(2), _Reg(3));
  RAMCODE_TextAdd(t, "  R4 = %08X, R5 = %08X, R6 = %08X, R7 = %08X\n", _Reg(4), _Reg(5), _Reg(6), _Reg(7));
  RAMCODE_TextAdd(t, "%s", kFrameEnd);
}

void RAMCODE_AddRXDump(RAMCODE_TEXT* t) {
  /* RX: R0-R15 0-15, ISP 16, USP 17, PC 19, PSW 20 */
  RAMCODE_TextAdd(t, "\n----------- Registers -----------\n");
  RAMCODE_TextAdd(t, "PC  = %08X,\tPSW = %08X\n", _Reg(19), _Reg(20));
  RAMCODE_TextAdd(t, "USP = %08X,\tISP = %08X\n", _Reg(17), _Reg(16));
  // Four registers to a line; r serves both as the printed name and as the register number because
  // the two are equal on this family.
  for (uint32_t r = 0; r < 16; r += 4) {
    RAMCODE_TextAdd(t, "R%u = %08X, R%u = %08X, R%u = %08X, R%u = %08X\n", r, _Reg(r), r + 1, _Reg(r + 1), r + 2,
                    _Reg(r + 2), r + 3, _Reg(r + 3));
  }
  RAMCODE_TextAdd(t, "---------------------------------");
}
