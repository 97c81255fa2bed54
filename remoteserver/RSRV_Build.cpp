/*
 * The build's date and time, in one place for the banner and the greeting,
 * and the greeting text made from them.
 */
#include "RSRV.h"
#include "RSRV_Session.h"
#include "PRINTF.h"

const char* RSRV_GetBuildDate(void) {
  return __DATE__;  /* "Mmm dd yyyy", the day blank-padded */
}

const char* RSRV_GetBuildTime(void) {
  return __TIME__;  /* "hh:mm:ss" */
}

uint32_t RSRV_BuildGreetingText(char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return 0;
  }
  uint32_t Size = BufferSize < RSRV_MAX_GREETING ? BufferSize : RSRV_MAX_GREETING;
  int      n = PRINTF_Snprintf(sBuffer, (int32_t)Size, "%s compiled %s on %s", APP_GetAppTitle(), RSRV_GetBuildTime(),
                               RSRV_GetBuildDate());
  return n < 0 ? 0 : (uint32_t)n < Size ? (uint32_t)n : Size - 1;
}
