/* GDB_MonRegs: the monitor command "regs" (every register of the core in
 * one text, by core family) and the mode texts of CPSR and PSTATE. */
#include <cstring>

#include "MON_Internal.h"
#include "TGT.h"

namespace {

/* Probe registers read one by one. */
template <size_t N>
void _Read(const uint32_t (&aIndex)[N], uint32_t (&aValue)[N]) {
  // Both arrays are taken by reference with the same N, so a value array whose length differs from
  // its index table does not compile.
  for (size_t i = 0; i < N; ++i) {
    aValue[i] = TGT_ReadRegRaw(aIndex[i]);
  }
}

// The table lists probe register numbers in the order the reply prints them, so v[i] belongs to
// the i-th %.8X. An entry that is added or moved needs the same change in the format string and
// the argument list. In the banked sets the SPSR has the lowest number but is printed last: SVC is
// 26, 27, 25 for R13, R14, SPSR.
void _ClassicARM(char* sOut, uint32_t OutSize) {
  static const uint32_t a[] = {9, 8, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23,
                               24, 17, 26, 27, 25, 29, 30, 28, 32, 33, 31, 35, 36, 34};
  uint32_t v[sizeof(a) / sizeof(a[0])];
  _Read(a, v);
  // v[1] is used twice, once as the CPSR number and once for its mode text, so there is one more
  // argument than there are registers.
  MON_Reply(sOut, OutSize,
            "PC = %.8X, CPSR = %.8X (%s)\nR0 = %.8X, R1 = %.8X, R2 = %.8X, R3 = %.8X\n"
            "R4 = %.8X, R5 = %.8X, R6 = %.8X, R7 = %.8X\n"
            "USR: R8 =%.8X, R9 =%.8X, R10=%.8X, R11 =%.8X, R12 =%.8X\n     R13=%.8X, R14=%.8X\n"
            "FIQ: R8 =%.8X, R9 =%.8X, R10=%.8X, R11 =%.8X, R12 =%.8X\n     R13=%.8X, R14=%.8X, SPSR=%.8X\n"
            "SVC: R13=%.8X, R14=%.8X, SPSR=%.8X\nABT: R13=%.8X, R14=%.8X, SPSR=%.8X\n"
            "IRQ: R13=%.8X, R14=%.8X, SPSR=%.8X\nUND: R13=%.8X, R14=%.8X, SPSR=%.8X",
            v[0], v[1], GDB_ARMModeText(v[1]), v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
            v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26], v[27],
            v[28], v[29], v[30], v[31], v[32], v[33], v[34], v[35], v[36]);
}

// As in _ClassicARM, table order is print order. The numbers leave the natural sequence where the
// text does: 17 and 18 (MSP, PSP) come before 14 and 15 (LR, PC), and CONTROL to PRIMASK run down
// from 27 to 24.
void _CortexM(char* sOut, uint32_t OutSize) {
  static const uint32_t a[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 17, 18,
                               14, 15, 16, 21, 22, 23, 20, 27, 26, 25, 24};
  uint32_t v[sizeof(a) / sizeof(a[0])];
  _Read(a, v);
  MON_Reply(sOut, OutSize,
            "R0 = %.8X, R1 = %.8X, R2 = %.8X, R3 = %.8X\nR4 = %.8X, R5 = %.8X, R6 = %.8X, R7 = %.8X\n"
            "R8 = %.8X, R9 = %.8X, R10= %.8X, R11= %.8X\nR12= %.8X, R13= %.8X, MSP= %.8X, PSP= %.8X\n"
            "R14(LR) = %.8X, R15(PC) = %.8X\nXPSR %.8X, APSR %.8X, EPSR %.8X, IPSR %.8X\n"
            "CFBP %.8X, CONTROL %.2X, FAULTMASK %.2X, BASEPRI %.2X, PRIMASK %.2X",
            v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15],
            v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26]);
  // Pairs each stack pointer with its limit register, secure set first: 68 is MSP_S and 70 is
  // MSPLIM_S. This block is added for each core that gets here.
  static const uint32_t s[] = {68, 70, 69, 71, 66, 72, 67, 73, 84, 83, 82, 81, 79, 78, 77, 76};
  uint32_t w[sizeof(s) / sizeof(s[0])];
  _Read(s, w);
  // Formatted in its own buffer and then appended, so that the first part of the reply in sOut is
  // kept. %.2X is a minimum width, and larger values print in full.
  char acSec[1024];
  MON_Reply(acSec, sizeof(acSec),
            "\n\nSecurity extension regs:\nMSP_S  = %.8X, MSPLIM_S  = %.8X\nPSP_S  = %.8X, PSPLIM_S  = %.8X\n"
            "MSP_NS = %.8X, MSPLIM_NS = %.8X\nPSP_NS = %.8X, PSPLIM_NS = %.8X\n"
            "CONTROL_S  %.2X, FAULTMASK_S  %.2X, BASEPRI_S  %.2X, PRIMASK_S  %.2X\n"
            "CONTROL_NS %.2X, FAULTMASK_NS %.2X, BASEPRI_NS %.2X, PRIMASK_NS %.2X\n",
            w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]);
  UTIL_AppendString(sOut, acSec, OutSize);
}

// Both widths fill the same v, with X0 to X31 in 0 to 31 and the PC in 32. Only the way of reading
// and the number of digits depend on Is64.
void _RISCV(char* sOut, uint32_t OutSize, bool Is64) {
  uint64_t v[33] = {};
  uint32_t aIndex[50] = {};
  for (uint32_t i = 0; i < 32; ++i) {
    // General registers are numbered from 0x1000, so X10 is 0x100A.
    aIndex[i] = 0x1000 + i;
  }
  aIndex[32] = 0x1080;
  if (Is64) {
    // The block read covers 50 entries, but only the first 33 are set up in aIndex and the rest
    // stay 0. The memcpy takes sizeof(v), 264 bytes, and so drops the results of the unused
    // entries.
    uint64_t aData[50] = {};
    TGT_ReadRegs64(aIndex, aData, 50);
    std::memcpy(v, aData, sizeof(v));
  } else {
    for (uint32_t i = 0; i < 33; ++i) {
      v[i] = TGT_ReadRegRaw(aIndex[i]);
    }
  }
  // The loop below only appends, so the text has to be emptied first.
  sOut[0] = '\0';
  static const char* const asName[] = {"X0 ", "X1 ", "X2 ", "X3 ", "X4 ", "X5 ", "X6 ", "X7 ", "X8 ", "X9 ", "X10",
                                       "X11", "X12", "X13", "X14", "X15", "X16", "X17", "X18", "X19", "X20", "X21",
                                       "X22", "X23", "X24", "X25", "X26", "X27", "X28", "X29", "X30", "X31"};
  char acItem[48];
  for (uint32_t i = 0; i < 32; ++i) {
    if (Is64) {
      // Four registers go on a line. X31 has i % 4 == 3 and ends its line, which puts the PC on a
      // line of its own.
      snprintf(acItem, sizeof(acItem), "%s= %.16llX%s", asName[i], (unsigned long long)v[i], i % 4 == 3 ? "\n" : ", ");
    } else {
      snprintf(acItem, sizeof(acItem), "%s= %.8X%s", asName[i], (unsigned)v[i], i % 4 == 3 ? "\n" : ", ");
    }
    UTIL_AppendString(sOut, acItem, OutSize);
  }
  if (Is64) {
    snprintf(acItem, sizeof(acItem), "PC = %.16llX", (unsigned long long)v[32]);
  } else {
    snprintf(acItem, sizeof(acItem), "PC = %.8X", (unsigned)v[32]);
  }
  UTIL_AppendString(sOut, acItem, OutSize);
}

// Same pairing of table and format string as in _ClassicARM. R0 to R7 are 116 to 123, but R8 to
// R12 continue at 189, and SP and LR are 194 and 195. The last six entries are the SPSRs in
// printed order, ABT first.
void _AArch32(char* sOut, uint32_t OutSize) {
  static const uint32_t a[] = {147, 149, 194, 195, 116, 117, 118, 119, 120, 121, 122, 123,
                               189, 190, 191, 192, 193, 150, 151, 152, 153, 154, 155};
  uint32_t v[sizeof(a) / sizeof(a[0])];
  _Read(a, v);
  MON_Reply(sOut, OutSize,
            "PC = %.8X, CPSR = %.8X (AArch32, %s)\nSP (R13) = %.8X\nLR (R14) = %.8X\n"
            "R0  = %.8X R1  = %.8X R2  = %.8X  R3 = %.8X\nR4  = %.8X R5  = %.8X R6  = %.8X  R7 = %.8X\n"
            "R8  = %.8X R9  = %.8X R10 = %.8X R11 = %.8X\nR12 = %.8X\n"
            "SPSR_ABT = %.8X SPSR_SVC = %.8X SPSR_HYP = %.8X\nSPSR_FIQ = %.8X SPSR_IRQ = %.8X SPSR_UND = %.8X\n",
            v[0], v[1], GDB_ARMModeText(v[1]), v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
            v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22]);
}

void _AArch64(char* sOut, uint32_t OutSize) {
  // The steps below add 34 + 1 + 7 + 7 + 1 = 50 entries, which fills the array exactly and matches
  // the count given to TGT_ReadRegs64. A further register needs all three sizes raised.
  uint32_t aIndex[50];
  uint32_t n = 0;
  for (uint32_t i = 0; i <= 33; ++i) {
    aIndex[n++] = i;
  }
  // Number 41 is put in early so that CPSR follows the PC at position 34. This shifts 34 to 40 one
  // place up, to positions 35 to 41; from 42 on, number and position agree again.
  aIndex[n++] = 41;
  for (uint32_t i = 34; i <= 40; ++i) {
    aIndex[n++] = i;
  }
  // These seven are read along with the others, but no line of the reply prints them.
  for (uint32_t i = 42; i <= 48; ++i) {
    aIndex[n++] = i;
  }
  aIndex[n++] = 115;
  uint64_t v[50] = {};
  TGT_ReadRegs64(aIndex, v, 50);
  /* positions in the list: R0-R31 0-31, SP 32, PC 33, CPSR 34, ELR_EL1-3 35-37, SP_EL0-3 38-41, JMISC 49 */
  typedef unsigned long long U;
  // The head is built in a local buffer and copied to sOut as the start of the reply; the register
  // lines are appended behind it.
  char acHead[512];
  MON_Reply(acHead, sizeof(acHead),
            "PC = %.16llX, CPSR = %.16llX (AArch64, %s)\nSP = %.16llX\nELR_EL1 = %.16llX\nELR_EL2 = %.16llX\n"
            "ELR_EL3 = %.16llX\nSP_EL0 = %.16llX\nSP_EL1 = %.16llX\nSP_EL2 = %.16llX\nSP_EL3 = %.16llX\n",
            (U)v[33], (U)v[34], GDB_AArch64ModeText(v[34]), (U)v[32], (U)v[35], (U)v[36], (U)v[37], (U)v[38],
            (U)v[39], (U)v[40], (U)v[41]);
  UTIL_CopyString(sOut, acHead, OutSize);
  char acItem[40];
  for (uint32_t i = 0; i < 32; ++i) {
    // %-2u pads one-digit numbers to two columns so that the '=' signs line up. R31 ends its line,
    // so JMISC starts a new one.
    snprintf(acItem, sizeof(acItem), "R%-2u%s= %.16llX%s", i, i < 10 ? " " : " ", (U)v[i], i % 4 == 3 ? "\n" : " ");
    UTIL_AppendString(sOut, acItem, OutSize);
  }
  snprintf(acItem, sizeof(acItem), "JMISC = %.16llX\n", (U)v[49]);
  UTIL_AppendString(sOut, acItem, OutSize);
}

}  // namespace

void MON_Regs(GDB_CONTEXT*, const char*, char* sOut, uint32_t OutSize) {
  // The family number alone selects the layout, and a family not listed gets "Unsupported CPU!"
  // without any register being read.
  switch (TGT_GetFamily()) {
    case 0: case 7: case 8: case 9: case 11: case 12: case 15:
      _ClassicARM(sOut, OutSize);
      break;
    case 1: case 3: case 6: case 14:
      _CortexM(sOut, OutSize);
      break;
    case 19:
      _RISCV(sOut, OutSize, TGT_IsRV64() != 0);
      break;
    case 20:
      // Family 20 can be in either execution state, so the state is asked for on each command. The
      // two layouts use different register numbers and widths.
      if (TGT_IsAArch32State()) {
        _AArch32(sOut, OutSize);
      } else {
        _AArch64(sOut, OutSize);
      }
      break;
    default:
      MON_Reply(sOut, OutSize, "Unsupported CPU!");
      break;
  }
}

// The returned text is in a thread_local buffer: it outlives the call and is separate for each
// thread, but the next call on the same thread overwrites it. Use or copy it before calling again.
const char* GDB_ARMModeText(uint32_t CPSR) {
  thread_local char s_acText[256];
  const char* sMode = "Unknown mode";
  // Bit 4 is set in all the modes named below, so a value without it stays "Unknown mode", as do
  // unlisted modes such as 22 and 26.
  if (CPSR & 0x10u) {
    switch (CPSR & 0x1Fu) {
      case 16: sMode = "User mode"; break;
      case 17: sMode = "FIQ mode"; break;
      case 18: sMode = "IRQ mode"; break;
      case 19: sMode = "SVC mode"; break;
      case 23: sMode = "ABORT mode"; break;
      case 27: sMode = "UNDEF mode"; break;
      case 31: sMode = "System mode"; break;
      default: break;
    }
  }
  // Example: 0xD3 has mode bits 0x13 (19), bit 5 clear and bits 6 and 7 set, which gives "SVC
  // mode, ARM FIQ dis. IRQ dis.".
  snprintf(s_acText, sizeof(s_acText), "%s%s%s%s", sMode, (CPSR & 0x20u) ? ", THUMB" : ", ARM",
           (CPSR & 0x40u) ? " FIQ dis." : "", (CPSR & 0x80u) ? " IRQ dis." : "");
  return s_acText;
}

// Returns a thread_local buffer under the same rule as GDB_ARMModeText: valid until the next call
// on the same thread.
const char* GDB_AArch64ModeText(uint64_t PState) {
  thread_local char s_acText[64];
  const char* sMode = "Unknown mode";
  // Bits 3 and 2 hold the exception level, and bit 0 tells whether SP_EL0 (t) or the level's own
  // stack pointer (h) is in use. 0x3C5 ends in 5, so it is EL1h, and its bits 6 and 7 add "FIQ
  // masked, IRQ masked".
  switch (PState & 0xFu) {
    case 0: sMode = "EL0t (SP_EL0)"; break;
    case 4: sMode = "EL1t (SP_EL0)"; break;
    case 5: sMode = "EL1h (SP_EL1)"; break;
    case 8: sMode = "EL2t (SP_EL0)"; break;
    case 9: sMode = "EL2h (SP_EL2)"; break;
    case 12: sMode = "EL3t (SP_EL0)"; break;
    case 13: sMode = "EL3h (SP_EL3)"; break;
    default: break;
  }
  snprintf(s_acText, sizeof(s_acText), "%s mode, %s, %s", sMode, (PState & 0x40u) ? "FIQ masked" : "FIQ enabled",
           (PState & 0x80u) ? "IRQ masked" : "IRQ enabled");
  return s_acText;
}
