/*
 * The server log: netbase's log file (shared lock, size limit) with the
 * remote server's header and records. Only server records (kind 5) are
 * written; connection traffic, probe transfers and the probe library's
 * own log lines are offered with the other kinds and dropped.
 */
#include "RSRV.h"
#include "LOG.h"
#include "PRINTF.h"
#include "PROBE.h"
#include "SYS.h"

#include <stdarg.h>
#include <string.h>

#include <mutex>

namespace {

const char* const _asKindName[] = {"IP_IN  ", "IP_OUT ", "USB_IN ", "USB_OUT", "ZELVO  ", "SERVER "};

std::mutex   _DLLTextLock;  /* guards _DLLText; the library calls from its own threads */
LOG_LINE_BUF _DLLText;

void _DropLibraryLine(const char* pText, uint32_t NumBytes) {
  RSRV_LogWrite(RSRV_LOG_ZELVO, pText, NumBytes);
}

void _OnLibraryLog(const char* sText) {
  std::lock_guard<std::mutex> Guard(_DLLTextLock);
  LOG_CollectLines(&_DLLText, sText, _DropLibraryLine);
}

}  // namespace

void RSRV_LogWrite(int Kind, const void* pData, uint32_t NumBytes) {
  if (Kind != RSRV_LOG_SERVER || pData == nullptr || NumBytes == 0 || LOG_IsOn() == 0) {
    return;
  }
  char acHead[64];
  PRINTF_Snprintf(acHead, sizeof(acHead), "%.8u - %s (0x%.4X bytes): ", SYS_GetTickMs(), _asKindName[Kind], NumBytes);
  LOG_WriteRecord(acHead, pData, NumBytes);
}

void RSRV_LogWriteText(int Kind, const char* sText) {
  if (sText != nullptr) {
    RSRV_LogWrite(Kind, sText, (uint32_t)strlen(sText));
  }
}

void RSRV_LogPrintf(int Kind, const char* sFormat, ...) {
  char    ac[2048];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat != nullptr ? sFormat : "", Args);
  va_end(Args);
  RSRV_LogWriteText(Kind, ac);
}

void RSRV_LogOpen(const char* sPath) {
  if (LOG_Lock() == 0) {
    if (sPath != nullptr) {
      if (LOG_OpenFile(sPath) == 0) {
        SYS_TIME Now;
        SYS_GetSystemTime(&Now);
        LOG_WriteHeader(APP_GetAppTitle(), &Now);
      }
    } else {
      LOG_CloseFile();
    }
    LOG_Unlock();
  }
  VEZOREVI_EnableLogCom(_OnLibraryLog);
}
