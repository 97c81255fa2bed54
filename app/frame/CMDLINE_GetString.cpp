/*
 * One string argument of an option (a file name, say): plain up to a
 * comma, CR or LF, or quoted (and then with commas) up to the closing
 * double quote. A string that is missing or does not fit is an error of
 * the command line.
 */
#include "CMDLINE.h"

#include <cstring>

#include "APP.h"
#include "UTIL.h"

namespace {

void _Fail(const char* sText) {
  APP_ErrorOut(sText);
  APP_SetCmdLineError(1);
}

}  // namespace

int CMDLINE_GetString(const char** ppText, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return 0;
  }
  sBuf[0] = 0;
  const char* p = (ppText != nullptr && *ppText != nullptr) ? *ppText : "";
  UTIL_EatWhite(&p);
  bool Quoted = *p == '"';
  p += Quoted ? 1 : 0;
  uint32_t n = 0;
  for (; *p != 0 && *p != '\r' && *p != '\n'; ++p) {
    if (*p == '"') {
      ++p;  /* the closing quote ends the string and is dropped */
      break;
    }
    if (*p == ',' && !Quoted) {
      break;
    }
    if (n >= BufSize - 1) {
      sBuf[0] = 0;
      _Fail("CMDLINE_GetString: String to long");
      return -1;
    }
    sBuf[n++] = *p;
  }
  sBuf[n] = 0;
  UTIL_EatWhite(&p);
  if (ppText != nullptr) {
    *ppText = p;
  }
  if (n == 0) {
    _Fail("CMDLINE_GetString:  Missing string");
    return -1;
  }
  return 0;
}

const char* CMDLINE_Unquote(const char* sText, char* sBuf, uint32_t BufSize) {
  if (sText == nullptr || sBuf == nullptr || BufSize == 0) {
    return sText;
  }
  const char* p = sText;
  UTIL_EatWhite(&p);
  uint32_t n = UTIL_StrLen(p);
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) {
    --n;
  }
  if (n < 2 || p[0] != '"' || p[n - 1] != '"' || n - 2 >= BufSize) {
    return sText;
  }
  memcpy(sBuf, p + 1, n - 2);
  sBuf[n - 2] = 0;
  return sBuf;
}
