/* GDB_MonXtensa: the monitor rows of the Xtensa debugger mode (looked up
 * before the main table for xt-gdb clients): break-in/break-out, sync and
 * force-runstall are acknowledged as not implemented, default-reset sets
 * the library's reset type, reset resets the target. */
#include "MON_Internal.h"
#include "OUT.h"
#include "PROBE.h"
#include "TGT.h"

namespace {

const char kNotImplemented[] = "Command not implemented (ignored by Zelvo GDB Server)";
constexpr uint32_t kResetTypeCore = 100;

/* An optional number (decimal or "0x" hex) and one "," behind it: false on a bad one. */
bool _Number(const char** ps, int64_t* pValue) {
  const char* s = MON_SkipSep(*ps, 0);
  if (*s == '\0') {
    return true;
  }
  char acErr[128];
  uint64_t v = MON_ParseNumber(&s, acErr, sizeof(acErr));
  if (acErr[0] != '\0' || v > 0x7FFFFFFFu) {
    return false;
  }
  *pValue = (int64_t)v;
  *ps = MON_SkipSep(s, ',');
  return true;
}

}  // namespace

void MON_XtBreakIn(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  OUT_Warning("Xtensa: Ignored monitor command: 'bi %s'", MON_SkipSep(s, 0));
  MON_Reply(sOut, OutSize, "%s", kNotImplemented);
}

void MON_XtBreakOut(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  OUT_Warning("Xtensa: Ignored monitor command: 'bo %s'", MON_SkipSep(s, 0));
  MON_Reply(sOut, OutSize, "%s", kNotImplemented);
}

void MON_XtNotImplemented(GDB_CONTEXT*, const char*, char* sOut, uint32_t OutSize) {
  MON_Reply(sOut, OutSize, "%s", kNotImplemented);
}

void MON_XtDefaultReset(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  char acArg[64];
  MON_ParseString(&s, acArg, sizeof(acArg));
  uint32_t Type = 0;
  if (UTIL_CompareNoCase(acArg, "core") == 0) {
    Type = kResetTypeCore;
  } else if (UTIL_CompareNoCase(acArg, "system") != 0) {
    OUT_Warning("Unknown reset type: %s. Defaulting to 'system' / 'normal'", acArg);
    MON_Reply(sOut, OutSize, "Unknown reset type: %s\n", acArg);
  }
  OUT_Printf("Setting reset type to: %s\n", acArg);
  if (MON_TEST_IsParseOnly()) {
    return;
  }
  TGT_AcquireLock();
  VEZOREVI_SetResetType(Type);
  TGT_ReleaseLock();
}

void MON_XtReset(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  int64_t Type = -1, Delay = -1;
  if (!_Number(&s, &Type) || !_Number(&s, &Delay)) {
    MON_Reply(sOut, OutSize, "ERROR: Expected a numerical (decimal or hexadecimal) value!");
    return;
  }
  GDB_FormatResetText((int32_t)Type, sOut, OutSize);
  if (MON_TEST_IsParseOnly()) {
    return;
  }
  TGT_Reset((int32_t)Type, (int32_t)Delay);
}
