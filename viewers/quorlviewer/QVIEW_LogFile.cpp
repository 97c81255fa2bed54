/* QVIEW_LogFile: the terminal and data log files, each with a header of
 * three lines (program title and kind, the build's time and date, the
 * start) and a footer line (the stop). A file whose header could not be
 * written whole is closed again: logging never starts half-way. */
#include "PRINTF.h"  /* the full engine: zero-padded fields */
#include "QVIEW.h"
#include "QVIEW_LOG.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

const char* _Month(uint16_t m) {
  static const char* const as[] = {"---", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return m <= 12 ? as[m] : as[0];
}

/* The compiler's "Mmm dd yyyy", a one-digit day without its padding blank ("Jul  9 2026" as "Jul 9 2026"). */
void _BuildDate(char* s, uint32_t Size) {
  const char* sDate = __DATE__;  /* "Jul 29 2026" or "Jul  9 2026" */
  char ac[16];
  uint32_t n = 0;
  for (const char* p = sDate; *p != '\0' && n + 1 < sizeof(ac); ++p) {
    if (!(*p == ' ' && p[1] == ' ')) {
      ac[n++] = *p;
    }
  }
  ac[n] = '\0';
  UTIL_CopyString(s, ac, Size);
}

bool _WriteAll(SYS_HANDLE h, const char* s) {
  uint32_t n = UTIL_StrLen(s);
  return SYS_FILE_Write(h, s, n) == (int)n;
}

}  // namespace

int QVIEW_OpenLogFile(SYS_HANDLE* phFile, const char* sPath, const char* sKind) {
  *phFile = SYS_INVALID_HANDLE;
  SYS_HANDLE h = SYS_FILE_Open(sPath, SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE |
                                          SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) {
    return -1;
  }
  SYS_TIME T;
  SYS_GetLocalTime(&T);
  char acDate[16];
  _BuildDate(acDate, sizeof(acDate));
  char acHead[512];
  PRINTF_Snprintf(acHead, sizeof(acHead),
                "# KOVREN %s %s Log File\r\n# Compiled: %s on %s\r\n# Logging started @ %02d %s %04d %02d:%02d:%02d\r\n",
                QVIEW_GetProgramTitle(), sKind, __TIME__, acDate, T.Day, _Month(T.Month), T.Year, T.Hour, T.Minute,
                T.Second);
  if (!_WriteAll(h, acHead)) {
    SYS_FILE_Close(h);
    return -2;
  }
  *phFile = h;
  return 0;
}

int QVIEW_CloseLogFile(SYS_HANDLE* phFile) {
  if (*phFile == SYS_INVALID_HANDLE) {
    return -1;
  }
  SYS_TIME T;
  SYS_GetLocalTime(&T);
  char acFoot[128];
  PRINTF_Snprintf(acFoot, sizeof(acFoot), "\r\n# Logging stopped @ %02d %s %04d %02d:%02d:%02d\r\n", T.Day,
                _Month(T.Month), T.Year, T.Hour, T.Minute, T.Second);
  bool Ok = _WriteAll(*phFile, acFoot);
  SYS_FILE_Close(*phFile);
  *phFile = SYS_INVALID_HANDLE;
  return Ok ? 0 : -2;
}

int QVIEW_WriteLogFile(SYS_HANDLE hFile, const void* pData, uint32_t NumBytes) {
  if (hFile == SYS_INVALID_HANDLE) {
    return -1;
  }
  return SYS_FILE_Write(hFile, pData, NumBytes) == (int)NumBytes ? 0 : -2;
}
