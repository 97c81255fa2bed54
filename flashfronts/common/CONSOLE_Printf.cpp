/*
 * CONSOLE_Printf: one formatted text to standard output, bounded twice: the
 * format is looked at only up to CONSOLE_MAX_FORMAT characters, the output
 * never exceeds CONSOLE_BUFFER_SIZE - 1 characters.
 */
#include "CONSOLE.h"

#include "UTIL.h"

#include <stdarg.h>
#include <stdio.h>

void CONSOLE_Printf(const char* sFormat, ...) {
  if (sFormat == nullptr || UTIL_StrNLen(sFormat, CONSOLE_MAX_FORMAT) >= CONSOLE_MAX_FORMAT) {
    return;
  }
  char acText[CONSOLE_BUFFER_SIZE];
  va_list Args;
  va_start(Args, sFormat);
  const char* pEnd = UTIL_Vsnprintf(acText, (int32_t)sizeof(acText), sFormat, Args);
  va_end(Args);
  fwrite(acText, 1, (size_t)(pEnd - acText), stdout);
  fflush(stdout);
}
