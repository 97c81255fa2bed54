/* CHAINPLAY_Log: the trace file of "-LogFile". Each line is formatted into
 * a buffer of 1024 bytes, ended by "\n" within it and written at once. The
 * file is created or emptied when opened, so a shorter run never leaves the
 * tail of a longer earlier one behind. */
#include "CHAINPLAY_Internal.h"

#include "PRINTF.h"
#include "UTIL.h"

void CHAINPLAY_OpenLog(const char* sPath) {
  CHAINPLAY_CloseLog();
  CHAINPLAY_Settings()->hLog =
      SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ |
                               SYS_FILE_FLAG_SHARE_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE);
}

void CHAINPLAY_CloseLog(void) {
  CHAINPLAY_SETTINGS* p = CHAINPLAY_Settings();
  if (p->hLog != SYS_INVALID_HANDLE) {
    SYS_FILE_Close(p->hLog);
    p->hLog = SYS_INVALID_HANDLE;
  }
}

void CHAINPLAY_LogV(const char* sFormat, va_list Args) {
  SYS_HANDLE h = CHAINPLAY_Settings()->hLog;
  if (h == SYS_INVALID_HANDLE) {
    return;
  }
  char ac[1024];
  char* pEnd = UTIL_Vsnprintf(ac, (int32_t)sizeof(ac) - 1, sFormat, Args);
  *pEnd++ = '\n';
  SYS_FILE_Write(h, ac, (uint32_t)(pEnd - ac));
}

void CHAINPLAY_Log(const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  CHAINPLAY_LogV(sFormat, Args);
  va_end(Args);
}
