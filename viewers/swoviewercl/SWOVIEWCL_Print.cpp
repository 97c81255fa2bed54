/* SWOVIEWCL_Print: the console output of the viewer. Target text is printed
 * with its carriage returns thinned out: standard output makes its own line
 * ends, so a CR before an LF goes, and so does a CR that starts the text or
 * follows another CR; every other CR (a lone CR that returns to the start
 * of the line) stays. Each text is one write. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "PRINTF.h"
#include "SWOVIEWCL.h"
#include "UTIL.h"

namespace {

void _Write(const char* p, size_t n) {
  if (n > 0) {
    fwrite(p, 1, n, stdout);
  }
}

}  // namespace

void SWOVIEWCL_Print(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  const size_t n = strlen(sText);
  if (memchr(sText, '\r', n) == nullptr) {
    _Write(sText, n);
    return;
  }
  std::string s;
  try {
    s.reserve(n);
  } catch (const std::bad_alloc&) {
    _Write(sText, n);  /* no memory for the copy: the text as it is */
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (sText[i] == '\r' && (i == 0 || sText[i - 1] == '\r' || sText[i + 1] == '\n')) {
      continue;
    }
    s += sText[i];
  }
  _Write(s.data(), s.size());
}

void SWOVIEWCL_PrintError(const char* sText) {
  std::string s = "\nERROR: ";
  s += sText != nullptr ? sText : "";
  _Write(s.data(), s.size());
}

void SWOVIEWCL_ReportError(const char* sFormat, ...) {
  char acFormat[1024] = "";
  char acText[2048];
  UTIL_CopyString(acFormat, sFormat, sizeof(acFormat));
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(acText, sizeof(acText), acFormat, Args);
  va_end(Args);
  SWOVIEWCL_PrintError(acText);
}
