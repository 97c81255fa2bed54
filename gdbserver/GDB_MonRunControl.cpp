/* GDB_MonRunControl: the monitor commands that start, stop, step, wait for
 * and reset the core and set or remove breakpoints and data watchpoints by
 * hand, the fake-halt mode, and the target's argument text. */
#include "MON_Internal.h"
#include "OUT.h"
#include "SYS.h"
#include "TGT.h"

namespace {

// Called by the commands here that set or clear breakpoints and watchpoints, to flag the
// connection. A null context is accepted and then nothing is recorded.
void _Touched(GDB_CONTEXT* pCtx) {
  if (pCtx != nullptr) {
    pCtx->TargetTouched = 1;
  }
}

/* An optional monitor number: false after the parser's text (nothing
 * there leaves *pValue as it is). */
bool _Optional(const char** ps, uint64_t* pValue, char* sOut, uint32_t OutSize) {
  *ps = MON_SkipSep(*ps, ',');
  // The end of the text counts as success, so the caller's initial value survives as the default:
  // 1 step in MON_Step, handle 0 in _Clear, delay -1 in MON_Reset.
  if (**ps == '\0') {
    return true;
  }
  return MON_Number(ps, pValue, sOut, OutSize);
}

}  // namespace

// The reply is emptied first, so the command answers with no text; o must hold at least one byte.
void MON_Go(GDB_CONTEXT*, const char*, char* o, uint32_t) {
  o[0] = '\0';
  TGT_Go();
}

void MON_Halt(GDB_CONTEXT*, const char*, char* o, uint32_t) {
  o[0] = '\0';
  OUT_Printf("Halting target CPU...\n");
  TGT_Halt();
}

void MON_IsHalted(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  MON_Reply(o, n, "%s", TGT_PollHalted() == 1 ? "Halted" : "Not halted");
}

// Only a core that is really running can enter fake halt. The mode flag is tested before the
// target is polled, so a repeated command is answered without a probe call. Both refusals are
// ordinary replies and change nothing.
void MON_FakeHalt(GDB_CONTEXT*, const char*, char* o, uint32_t n) {
  const char* sResult = "O.K.";
  if (GDB_IsFakeHalt()) {
    sResult = "Ignored. Fake halt mode already active";
  } else if (TGT_PollHalted() == 1) {
    sResult = "Ignored. Target already halted";
  } else {
    GDB_SetFakeHalt(1);
  }
  MON_Reply(o, n, "%s", sResult);
}

void MON_Step(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  o[0] = '\0';
  // Without an argument one step is made. In parse-only mode the number is still checked, but the
  // core does not move.
  uint64_t Count = 1;
  if (!_Optional(&s, &Count, o, n) || MON_TEST_IsParseOnly()) {
    return;
  }
  // The exit flag is read before each step, so a large count such as 1000000 cannot hold up a
  // server shutdown.
  for (uint64_t i = 0; i < Count && !GDBSRV_IsExiting(); ++i) {
    TGT_Step();  /* prints "Performing single step..." */
  }
}

void MON_WaitHalt(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint64_t Ms = 0;
  // The timeout is required and limited to 32 bits, which is what makes the cast for TGT_WaitHalt
  // below lossless.
  if (!MON_NumberUpTo(&s, 0xFFFFFFFFu, &Ms, o, n) || MON_TEST_IsParseOnly()) {
    return;
  }
  int r = TGT_WaitHalt((uint32_t)Ms);
  MON_Reply(o, n, "%s", r == 0 ? "Target halted" : "Timeout while waiting for target to halt");
}

void MON_Sleep(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  uint64_t Ms = 0;
  if (!MON_NumberUpTo(&s, 0xFFFFFFFFu, &Ms, o, n)) {
    return;
  }
  // The reply is written before the wait, so parse-only mode gives the same text without sleeping.
  MON_Reply(o, n, "Sleep %dms", (int)(uint32_t)Ms);
  if (MON_TEST_IsParseOnly()) {
    return;
  }
  /* in 10 ms steps, so a server shutdown is not held up */
  for (uint64_t Left = (uint32_t)Ms; Left > 0 && !GDBSRV_IsExiting();) {
    // The last slice is the remainder: 25 ms is slept as 10, 10 and 5. Left never drops below
    // zero, because Step is at most Left.
    uint32_t Step = Left > 10 ? 10u : (uint32_t)Left;
    SYS_Sleep(Step);
    Left -= Step;
  }
}

// Shared with the Xtensa reset command. Type -1 stands for "no type given" and gets the short
// text; for another type the name and description are looked up, and a null pointer from the
// lookup is printed as empty text.
void GDB_FormatResetText(int32_t ResetType, char* sOut, uint32_t OutSize) {
  if (ResetType == -1) {
    MON_Reply(sOut, OutSize, "Resetting target");
    return;
  }
  const char* sName = "";
  const char* sDesc = "";
  if (TGT_GetResetTypeDesc((uint32_t)ResetType, &sName, &sDesc) < 0) {
    sName = sName != nullptr ? sName : "";
  }
  MON_Reply(sOut, OutSize, "Resetting target (%d = %s: %s)", (int)ResetType, sName != nullptr ? sName : "",
            sDesc != nullptr ? sDesc : "");
}

void MON_Reset(GDB_CONTEXT*, const char* s, char* o, uint32_t n) {
  // All ones in 64 bits becomes -1 after the cast to int32_t, the mark for "not given". "reset"
  // passes -1 and -1, "reset 2" passes 2 and -1, and "reset 2 50" passes 2 and 50.
  uint64_t Type = (uint64_t)-1, Delay = (uint64_t)-1;
  s = MON_SkipSep(s, 0);
  if (*s != '\0' && !MON_Number(&s, &Type, o, n)) {
    return;
  }
  if (!_Optional(&s, &Delay, o, n)) {
    return;
  }
  // The text is composed before the reset, so it announces the request and does not report the
  // result of TGT_Reset.
  GDB_FormatResetText((int32_t)Type, o, n);
  TGT_Reset((int32_t)Type, (int32_t)Delay);
}

void MON_SetBP(GDB_CONTEXT* pCtx, const char* s, char* o, uint32_t n) {
  char acErr[128];
  // The mask is optional and the address is not. The parser's own message is dropped in favour of
  // one that shows the syntax, and nothing is flagged or set until both values have parsed.
  uint64_t Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(o, n, "ERROR: %s", "setbp: Error while parsing <Address>. Syntax: setbp <Address> [<Mask>]\n");
    return;
  }
  uint64_t Mask = 3;
  s = MON_SkipSep(s, ',');
  if (*s != '\0') {
    Mask = MON_ParseNumber(&s, acErr, sizeof(acErr));
    if (acErr[0] != '\0' || Mask > 0xFFFFFFFFull) {
      MON_Reply(o, n, "ERROR: %s", "setbp: Error while parsing <Mask>. Syntax: setbp <Address> [<Mask>]\n");
      return;
    }
  }
  _Touched(pCtx);
  // Mask 1 selects size 2; any other mask, including the default 3, selects size 4.
  uint32_t Handle = TGT_SetBP(Addr, Mask == 1 ? 2u : 4u, 1, 1);
  // A handle counts as valid only when it is positive as a signed number, so both 0 and values
  // from 0x80000000 up are reported as failures.
  if (Handle != 0 && (int32_t)Handle > 0) {
    MON_Reply(o, n, "%d", (int)Handle);
  } else {
    MON_Reply(o, n, "ERROR: %s", "setbp: Breakpoint could not be set.\n");
  }
}

namespace {

/* clrbp / clrwp [handle]: that one, or all for none or 0. */
void _Clear(GDB_CONTEXT* pCtx, const char* s, char* o, uint32_t n, int (*pfByHandle)(uint32_t), void (*pfAll)(void)) {
  // Handle 0 doubles as "no argument", so "clrbp" and "clrbp 0" both clear everything. A number
  // that does not parse returns before anything is cleared, which keeps a typing error from
  // removing all of them.
  uint64_t Handle = 0;
  if (!_Optional(&s, &Handle, o, n)) {
    return;
  }
  o[0] = '\0';
  _Touched(pCtx);
  if (Handle != 0) {
    pfByHandle((uint32_t)Handle);
  } else {
    pfAll();
  }
}

}  // namespace

void MON_ClrBP(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) { _Clear(p, s, o, n, TGT_ClrBPByHandle, TGT_ClrAllBPs); }
void MON_ClrWP(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) { _Clear(p, s, o, n, TGT_ClrWPByHandle, TGT_ClrAllWPs); }

// Size is the access width in bytes and must be a power of two, since Size - 1 is used as an
// address mask; the three commands below pass 1, 2 and 4.
void GDB_MonSetDataWatch(GDB_CONTEXT* pCtx, const char* s, char* o, uint32_t n, uint32_t Size) {
  const char* sRow = Size == 1 ? "bdb" : Size == 2 ? "bdh" : "bd";
  static const char sSyntax[] = "Syntax: [R | W] <Address>[<Data>[<DataMask>]]";
  _Touched(pCtx);
  // A bit set in AccessMask is left out of the comparison. 0xF7 compares bit 3 alone; 0xF6
  // compares bit 0 as well, which is 0 in Access for R (8) and 1 for W (9).
  uint8_t Access = 8, AccessMask = 0xF7;  /* any access */
  if (SCRIPT_EatKeyword(&s, "R")) {
    AccessMask = 0xF6;
  } else if (SCRIPT_EatKeyword(&s, "W")) {
    Access = 9;
    AccessMask = 0xF6;
  }
  char acErr[128];
  s = MON_SkipSep(s, 0);
  // The sign is taken off before parsing and applied in 64 bits afterwards: -4 becomes
  // 0xFFFFFFFFFFFFFFFC.
  bool Negative = *s == '-';
  if (Negative) {
    ++s;
  }
  uint64_t Addr = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(o, n, "ERROR: %s: Error while parsing <Address>. %s", sRow, sSyntax);
    return;
  }
  if (Negative) {
    Addr = (uint64_t)(-(int64_t)Addr);
  }
  // With no data value the mask stays all ones. A data value alone turns it to 0, and a third
  // number replaces that 0.
  uint64_t Data = 0, DataMask = 0xFFFFFFFFu;
  s = MON_SkipSep(MON_SkipSep(s, ','), '=');
  if (*s != '\0') {
    Data = MON_ParseNumber(&s, acErr, sizeof(acErr));
    if (acErr[0] != '\0') {
      MON_Reply(o, n, "ERROR: %s: Error while parsing <Data>. %s", sRow, sSyntax);
      return;
    }
    DataMask = 0;
    s = MON_SkipSep(MON_SkipSep(s, ','), '=');
    if (*s != '\0') {
      DataMask = MON_ParseNumber(&s, acErr, sizeof(acErr));
      if (acErr[0] != '\0') {
        MON_Reply(o, n, "ERROR: %s: Error while parsing <DataMask>. %s", sRow, sSyntax);
        return;
      }
    }
  }
  // The address is rounded down to the access width: with Size 4, 0x20000003 becomes 0x20000000,
  // and the address mask passed on is 3.
  Addr &= ~(uint64_t)(Size - 1);
  uint32_t Handle = TGT_SetDataWP(Addr, Size - 1, (uint32_t)Data, (uint32_t)DataMask, Access, AccessMask);
  if (Handle != 0 && (int32_t)Handle > 0) {
    MON_Reply(o, n, "%d", (int)Handle);
  } else {
    MON_Reply(o, n, "ERROR: %s: Watchpoint could not be set.\n", sRow);
  }
}

void MON_DataWatch8(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) { GDB_MonSetDataWatch(p, s, o, n, 1); }
void MON_DataWatch16(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) { GDB_MonSetDataWatch(p, s, o, n, 2); }
void MON_DataWatch32(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) { GDB_MonSetDataWatch(p, s, o, n, 4); }

void MON_SetArgs(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) {
  // The size is unsigned here but handed on as an int, so it is capped to keep it from turning
  // negative. MON_GetArgs does the same.
  OUT_SetArgs(p, MON_SkipSep(s, 0), o, (int)(n > 0x7FFFFFFF ? 0x7FFFFFFF : n));
}
void MON_GetArgs(GDB_CONTEXT* p, const char* s, char* o, uint32_t n) {
  OUT_GetArgs(p, s, o, (int)(n > 0x7FFFFFFF ? 0x7FFFFFFF : n));
}
