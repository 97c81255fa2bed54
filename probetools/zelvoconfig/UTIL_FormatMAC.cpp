/* UTIL_FormatMAC: a MAC address as six upper-case hex pairs with a separator. */
#include "APP_CFG.h"
#include "PRINTF.h"

void UTIL_FormatMAC(const uint8_t* pMAC, char Separator, char* sBuf, uint32_t BufSize) {
  if (sBuf == NULL || BufSize == 0) {
    return;
  }
  if (pMAC == NULL) {
    sBuf[0] = '\0';
    return;
  }
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%02X%c%02X%c%02X%c%02X%c%02X%c%02X", pMAC[0], Separator, pMAC[1],
                  Separator, pMAC[2], Separator, pMAC[3], Separator, pMAC[4], Separator, pMAC[5]);
}
