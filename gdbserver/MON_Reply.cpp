/* MON_Reply: small helpers of the monitor handlers' replies and arguments. */
#include "MON_Internal.h"

void MON_Reply(char* sOut, uint32_t OutSize, const char* sFormat, ...) {
  if (sOut == nullptr || OutSize == 0) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  vsnprintf(sOut, OutSize, sFormat, Args);
  va_end(Args);
}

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
