/*
 * Address formatting (IPv4, IPv6, target addresses) and target-interface names.
 */
#include "UTIL_NET.h"

int UTIL_FormatAddr0x(char* sBuffer, uint32_t BufferSize, uint64_t Value) {
  return UTIL_FormatAddr(sBuffer, BufferSize, Value, 0);
}

int UTIL_FormatIPv4(uint32_t Addr, char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return 0;
  }
  return PRINTF_Snprintf(sBuffer, (int32_t)BufferSize, "%d.%d.%d.%d", (int)(Addr & 0xFF), (int)((Addr >> 8) & 0xFF),
                         (int)((Addr >> 16) & 0xFF), (int)(Addr >> 24));
}

int UTIL_FormatIPv6(const uint8_t* pAddr16, char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return 0;
  }
  char ac[40];
  int  n = 0;
  for (int i = 0; i < 16; i++) {
    uint8_t b = pAddr16 ? pAddr16[i] : 0;
    if (i > 0 && (i & 1) == 0) {
      ac[n++] = ':';
    }
    ac[n++] = UTIL_HexDigitChar(b >> 4, 1);
    ac[n++] = UTIL_HexDigitChar(b & 15, 1);
  }
  ac[n] = '\0';
  UTIL_CopyString(sBuffer, ac, BufferSize);
  return n;
}

const char* UTIL_GetTIFName(int TIF) {
  switch (TIF) {
  case 0:  return "JTAG";
  case 1:  return "SWD";
  case 3:  return "FINE";
  case 4:  return "ICSP";
  case 7:  return "cJTAG";
  default: return "Unknown TIF";
  }
}
