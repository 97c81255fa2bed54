/*
 * What the files of the application controller share and no other module
 * sees.
 */
#ifndef APP_INTERNAL_H
#define APP_INTERNAL_H

#include <stdint.h>

#include "APP.h"
#include "PROJ.h"
#include "UTIL.h"

/* The setting of a log path (LOG section), else the file sDefaultName.log
 * in the program's writable folder. */
int SETUP__GetLogFileSetting(const char* sKey, const char* sDefaultName, char* sBuf, uint32_t BufSize);

/* The device's own RAM from the probe library's device information:
 * 0, or -1 for an unknown device (outputs 0). */
int APP__GetDeviceRAM(int DeviceIndex, uint32_t* pAddr, uint32_t* pSize);

/* APP_CheckBankOverlap with the internal banks sized for a device of the
 * MCU database (a project being read is not the live one yet). */
int APP__CheckBankOverlapOn(const PROJ_FLASH* pFlash, int DeviceIndex);

/* Copies a text field of a record whose terminator is not trusted: at most
 * SrcCap - 1 characters, cut to the buffer, always terminated. */
inline void APP__CopyField(char* sDst, uint32_t DstSize, const char* sSrc, uint32_t SrcCap) {
  if (sDst == nullptr || DstSize == 0) {
    return;
  }
  uint32_t n = sSrc != nullptr && SrcCap > 0 ? UTIL_StrNLen(sSrc, SrcCap - 1) : 0;
  n = n < DstSize - 1 ? n : DstSize - 1;
  for (uint32_t i = 0; i < n; ++i) {
    sDst[i] = sSrc[i];
  }
  sDst[n] = 0;
}

#endif
