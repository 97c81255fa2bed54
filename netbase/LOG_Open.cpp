/*
 * Opening and closing the log file of a program that uses the standard
 * records: the file header, and the probe library's log callback.
 */
#include "LOG.h"
#include "OUT.h"
#include "PROBE.h"
#include "SYS.h"
#include "UTIL.h"

void LOG_WriteHeader(const char* sTitle, const SYS_TIME* pTime) {
  char ac[160];
  int  n = PRINTF_Snprintf(ac, (int32_t)sizeof(ac), "%s LogFile\r\n", sTitle != nullptr ? sTitle : "");
  LOG_WriteRaw(ac, (uint32_t)(n < (int)sizeof(ac) ? n : (int)sizeof(ac) - 1));
  n = PRINTF_Snprintf(ac, (int32_t)sizeof(ac), "Logging started @ %.4d-%.2d-%.2d %.2d:%.2d\r\n", pTime->Year,
                      pTime->Month, pTime->Day, pTime->Hour, pTime->Minute);
  LOG_WriteRaw(ac, (uint32_t)(n < (int)sizeof(ac) ? n : (int)sizeof(ac) - 1));
}

void LOG_Open(const char* sPath) {
  int Locked = LOG_Lock() == 0;
  LOG_CloseFile();
  if (LOG_OpenFile(sPath) == 0) {
    SYS_TIME Now;
    SYS_GetLocalTime(&Now);
    LOG_WriteHeader(PROGINFO_GetFullName(), &Now);
  }
  if (Locked) {
    LOG_Unlock();
  }
  VEZOREVI_EnableLogCom(LOG_OnDLLLog);
}

void LOG_Close(void) {
  int Locked = LOG_Lock() == 0;
  LOG_CloseFile();
  if (Locked) {
    LOG_Unlock();
  }
}
