/* MON_Reply: small helpers of the monitor handlers' replies and arguments. */
#include "MON_Internal.h"

// Formats the monitor handlers' replies and reads their numeric arguments. The number helpers
// write an error reply themselves and return false, so a handler can just return on failure.
void MON_Reply(char* sOut, uint32_t OutSize, const char* sFormat, ...) {
  if (sOut == nullptr || OutSize == 0) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  vsnprintf(sOut, OutSize, sFormat, Args);
  va_end(Args);
}

// Passes at most one separator, so for two commas in a row the second stays; c = 0 skips blanks
// only.
const char* MON_SkipSep(const char* s, char c) {
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  if (c != 0 && *s == c) {
    ++s;
    while (*s == ' ' || *s == '\t') {
      ++s;
    }
  }
  return s;
}

bool MON_Number(const char** ps, uint64_t* pValue, char* sOut, uint32_t OutSize) {
  char acErr[128];
  *pValue = MON_ParseNumber(ps, acErr, sizeof(acErr));
  if (acErr[0] != '\0') {
    MON_Reply(sOut, OutSize, "%s", acErr);
    return false;
  }
  return true;
}

bool MON_NumberUpTo(const char** ps, uint64_t Max, uint64_t* pValue, char* sOut, uint32_t OutSize) {
  if (!MON_Number(ps, pValue, sOut, OutSize)) {
    return false;
  }
  // Max itself is accepted. On failure *pValue still holds the rejected number.
  if (*pValue > Max) {
    MON_Reply(sOut, OutSize, "ERROR: Value out of range");
    return false;
  }
  return true;
}

void MON_SyntaxReply(const char* sName, char* sOut, uint32_t OutSize) {
  const char* s = sName;
  uint32_t Slot = 0;
  // Slot picks the name that matched, so the reply shows the alias asked for.
  const GDB_MON_CMD* pRow = GDB_FindMonitorCommand(nullptr, &s, &Slot);
  if (pRow == nullptr || pRow->sSyntax == nullptr) {
    MON_Reply(sOut, OutSize, "ERROR: Value out of range");
    return;
  }
  MON_Reply(sOut, OutSize, "Syntax: %s %s", pRow->asName[Slot], pRow->sSyntax);
}
