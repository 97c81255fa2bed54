/*
 * User lines: a UTC time stamp, the message cut to one 512-byte line and a
 * line feed. The line without its time stamp is logged as a server record;
 * the whole line is shown in one piece.
 */
#include "RSRV.h"
#include "RSRV_Internal.h"
#include "PRINTF.h"
#include "SYS.h"

#include <stdarg.h>
#include <string.h>

namespace {

void _PrintLine(const char* sMarker, const char* sFormat, va_list Args) {
  char     acLine[RSRV_LINE_SIZE];
  SYS_TIME Now;
  SYS_GetSystemTime(&Now);
  int StampLen = PRINTF_Snprintf(acLine, sizeof(acLine), "%.4d-%.2d-%.2d %.2d:%.2d:%.2d - ", Now.Year, Now.Month,
                                 Now.Day, Now.Hour, Now.Minute, Now.Second);
  if (StampLen < 0 || StampLen >= (int)sizeof(acLine)) {
    return;
  }
  PRINTF_Snprintf(acLine + StampLen, sizeof(acLine) - StampLen, "%s", sMarker);
  size_t Len = strlen(acLine);
  PRINTF_Vsnprintf(acLine + Len, (int32_t)(sizeof(acLine) - Len), sFormat != nullptr ? sFormat : "", Args);
  Len = strlen(acLine);
  RSRV_LogWrite(RSRV_LOG_SERVER, acLine + StampLen, (uint32_t)(Len - StampLen));
  if (acLine[Len - 1] != '\n') {
    if (Len >= sizeof(acLine) - 1) {
      Len = sizeof(acLine) - 2;  /* the line feed takes the last character's place */
    }
    acLine[Len++] = '\n';
    acLine[Len]   = '\0';
  }
  RSRV__ShowText(acLine, (uint32_t)Len);
}

}  // namespace

void RSRV_Print(const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _PrintLine("", sFormat, Args);
  va_end(Args);
}

void RSRV_PrintError(const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _PrintLine("ERROR: ", sFormat, Args);
  va_end(Args);
}

void RSRV_PrintText(const char* sText) {
  RSRV_Print("%s", sText != nullptr ? sText : "");
}
