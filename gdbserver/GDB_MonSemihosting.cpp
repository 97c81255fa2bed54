/* GDB_MonSemihosting: the semihosting rows of the monitor table: enable
 * and disable, the I/O client, BreakOnError and the trap numbers. */
#include "GDBSRV.h"
#include "MON.h"
#include "MON_Internal.h"
#include "SEMI.h"

namespace {

/* Blanks and an optional "=" before the value. */
const char* _SkipEquals(const char* s) {
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  // At most one "=" is taken; text without one is returned from its first character that is not a
  // blank.
  return *s == '=' ? s + 1 : s;
}

/* The number, or Keep when it does not parse or is not below Limit. */
uint32_t _Number(const char* s, uint64_t Limit, uint32_t Keep) {
  char acErr[64];
  // The limit is tested on the 64-bit value before the cast, so 0x100000001 is rejected and not
  // cut down to 1. Keep is either a marker the caller recognises as invalid or the setting's
  // present value.
  uint64_t v = MON_ParseNumber(&s, acErr, sizeof(acErr));
  return acErr[0] == '\0' && v < Limit ? (uint32_t)v : Keep;
}

}  // namespace

void MON_SemiEnable(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  // Leaves an empty reply in place in case SEMI_Enable writes no text.
  o[0] = '\0';
  SEMI_Enable(s, o, n);
}

void MON_SemiDisable(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  SEMI_Disable();
  MON_Reply(o, n, "Semi-hosting disabled");
}

void MON_SemiIOClient(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  static const char* const asText[] = {"TELNET Client", "GDB Client", "TELNET and GDB Client"};
  // Valid masks are 1 to 3. Zero is refused like a bad number, which also keeps the index Mask - 1
  // inside the three texts: mask 3 picks "TELNET and GDB Client".
  uint32_t Mask = _Number(_SkipEquals(s), 4, 0);
  if (Mask == 0) {
    MON_Reply(o, n, "Wrong client mask. Semihosting I/O not changed.");
    return;
  }
  GDBSRV_GetSettings()->SemiTermIOClientMode = (int32_t)Mask;
  MON_Reply(o, n, "Semihosting I/O set to %s", asText[Mask - 1]);
}

void MON_SemiBreakOnError(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  // The value 2 is both the limit and the marker for a bad number, so 0 and 1 are the only values
  // that pass the test below.
  uint32_t v = _Number(_SkipEquals(s), 2, 2);
  if (v > 1) {
    MON_Reply(o, n, "Wrong parameter. Semihosting BreakOnError not changed.");
    return;
  }
  SEMI_SetBreakOnError(v);
  MON_Reply(o, n, v ? "Semihosting BreakOnError enabled" : "Semihosting BreakOnError disabled");
}

void MON_SemiARMSWI(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  GDBSRV_SETTINGS& St = *GDBSRV_GetSettings();
  // An ARM SWI immediate has 24 bits, hence the limit. A bad or too large number keeps the present
  // setting, and the reply then shows that unchanged number.
  St.SemiARMSWI = _Number(s, 0x1000000, St.SemiARMSWI);
  MON_Reply(o, n, "Semi-hosting ARM SWI number set to 0x%.2X", St.SemiARMSWI);
}

void MON_SemiThumbSWI(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  GDBSRV_SETTINGS& St = *GDBSRV_GetSettings();
  // A Thumb SWI immediate has 8 bits, so 0xAB is accepted and 0x100 keeps the old number.
  St.SemiThumbSWI = _Number(s, 0x100, St.SemiThumbSWI);
  MON_Reply(o, n, "Semi-hosting Thumb SWI number set to 0x%.2X", St.SemiThumbSWI);
}

void MON_SemiAArch64SWI(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  GDBSRV_SETTINGS& St = *GDBSRV_GetSettings();
  // The HLT immediate has 16 bits, so 0xFFFF is the largest number accepted.
  St.SemiAArch64HLT = _Number(s, 0x10000, St.SemiAArch64HLT);
  MON_Reply(o, n, "Semi-hosting SWI number for the AArch64 HLT instruction set to 0x%.2X", St.SemiAArch64HLT);
}
