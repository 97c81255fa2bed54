/*
 * Formatted output: plain, log-only, and the prefixed error and warning
 * lines. Text is formatted with the small engine into 4096 characters; a
 * prefixed line keeps one place for its line feed, so it always ends with
 * one and fits with its NUL.
 */
#include "OUT.h"
#include "UTIL.h"

#include <cstdarg>
#include <cstring>

namespace {

const uint32_t _BufSize     = 4096;
const size_t   _MaxFormatLen = 2048;  /* formats of this length or more are dropped */

bool _IsFormatOk(const char* sFormat) {
  return sFormat != nullptr && strnlen(sFormat, _MaxFormatLen) < _MaxFormatLen;
}

void _PrintPrefixed(const char* sPrefix, const char* sColor, const char* sFormat, va_list Args) {
  char ac[_BufSize];
  size_t PrefixLen = strlen(sPrefix);
  memcpy(ac, sPrefix, PrefixLen);
  /* Leave room for the line feed behind the text and the NUL. */
  char* pEnd = UTIL_Vsnprintf(ac + PrefixLen, (int32_t)(_BufSize - PrefixLen - 1), sFormat, Args);
  if (pEnd[-1] != '\n') {
    *pEnd++ = '\n';
    *pEnd   = '\0';
  }
  OUT_WriteColored(ac, sColor);
}

void _Print(int LogOnly, const char* sFormat, va_list Args) {
  char ac[_BufSize];
  UTIL_Vsnprintf(ac, (int32_t)sizeof(ac), sFormat, Args);
  OUT_Write(LogOnly, ac);
}

}  // namespace

void OUT_Printf(const char* sFormat, ...) {
  if (!_IsFormatOk(sFormat)) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  _Print(0, sFormat, Args);
  va_end(Args);
}

void OUT_PrintfEx(int LogOnly, const char* sFormat, ...) {
  if (!_IsFormatOk(sFormat)) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  _Print(LogOnly, sFormat, Args);
  va_end(Args);
}

void OUT_Error(const char* sFormat, ...) {
  if (!_IsFormatOk(sFormat)) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  _PrintPrefixed("ERROR: ", OUT_COLOR_ERROR, sFormat, Args);
  va_end(Args);
}

void OUT_Warning(const char* sFormat, ...) {
  if (!_IsFormatOk(sFormat)) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  _PrintPrefixed("WARNING: ", OUT_COLOR_WARNING, sFormat, Args);
  va_end(Args);
}

void OUT_DebugPrintf(const char*, ...) {
}

void OUT_PrintLine(const char* sFormat, ...) {
  if (!_IsFormatOk(sFormat)) {
    return;
  }
  char ac[_BufSize];
  va_list Args;
  va_start(Args, sFormat);
  char* pEnd = UTIL_Vsnprintf(ac, (int32_t)(_BufSize - 1), sFormat, Args);  /* room for the line feed */
  va_end(Args);
  *pEnd++ = '\n';
  *pEnd = '\0';
  OUT_Write(0, ac);
}

void OUT_WriteLine(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  OUT_PrintLine("%s", sText);
}

void OUT_ErrorText(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  OUT_Error("%s", sText);
}
