/*
 * The console program's output: standard output and the program log file.
 * Standard output gets this system's line ends (LF); the log file gets the
 * texts as they are formed, with CR LF. A log file that cannot be opened
 * leaves that text out of the file and the run goes on.
 */
#include "OUT_CONSOLE.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "APP.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

void _AppendToLog(const char* sText, size_t Len) {
  if (!SETUP_GetEnableParviLog(1)) {
    return;
  }
  char acPath[512];
  SETUP_GetParviLogFile(acPath, sizeof(acPath));
  std::FILE* f = acPath[0] != 0 ? std::fopen(acPath, "ab") : nullptr;
  if (f == nullptr) {
    return;
  }
  std::fwrite(sText, 1, Len, f);
  std::fclose(f);
}

}  // namespace

void OUT_Print(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  size_t Len = strlen(sText);
  _AppendToLog(sText, Len);
  std::string Out;
  Out.reserve(Len);
  for (size_t i = 0; i < Len; ++i) {
    if (!(sText[i] == '\r' && sText[i + 1] == '\n')) {
      Out += sText[i];
    }
  }
  std::fwrite(Out.data(), 1, Out.size(), stdout);
  std::fflush(stdout);
}

void OUT_PrintLines(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  std::string s;
  try {
    for (const char* p = sText; *p != 0; ++p) {
      if (*p == '\n' && (p == sText || p[-1] != '\r')) {
        s += '\r';
      }
      s += *p;
    }
  } catch (const std::bad_alloc&) {
    APP_ErrorOut("Out of memory");
    return;
  }
  OUT_Print(s.c_str());
}

void OUT_PrintIndented(const char* sText) {
  int n = APP_GetLogIndent();
  std::string s;
  if (n >= 1) {
    s.assign((size_t)(n - 1) * 2, ' ');
    s += "- ";
  }
  s += sText != nullptr ? sText : "";
  OUT_PrintLines(s.c_str());
}

void APP_LogLine(const char* sText) {
  OUT_PrintIndented(sText);
  OUT_PrintLines("\n");
}

void OUT_Warning(const char* sFormat, ...) {
  if (sFormat == nullptr || strnlen(sFormat, 2048) >= 2048) {
    return;
  }
  char ac[4096];
  int n = PRINTF_Snprintf(ac, sizeof(ac), "WARNING: ");
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac + n, (int32_t)(sizeof(ac) - (size_t)n - 1), sFormat, Args);
  va_end(Args);
  size_t Len = strlen(ac);
  if (Len == 0 || ac[Len - 1] != '\n') {
    ac[Len] = '\n';
    ac[Len + 1] = 0;
  }
  std::fputs(ac, stdout);
  std::fflush(stdout);
}
