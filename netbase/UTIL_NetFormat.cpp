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

/* One number of an address at *pp: at most 255, so a long run of digits
 * stops counting once it is too large instead of wrapping. */
static int _DigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
    // Setting bit 0x20 folds upper case to lower: 'B' becomes 'b' and gives 11.
    return (c | 0x20) - 'a' + 10;
  }
  return -1;
}

static int _ParseOctet(const char** pp, uint32_t* pValue) {
  const char* p = *pp;
  uint32_t    Base = 10;
  // A leading zero alone does not change the base: "010" is 10, "0x10" is 16.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    Base = 16;
    p += 2;
  }
  uint32_t v = 0;
  int      NumDigits = 0;
  for (;; p++, NumDigits++) {
    int d = _DigitValue(*p);
    if (d < 0 || (uint32_t)d >= Base) {
      break;
    }
    v = v * Base + (uint32_t)d;
    // Testing after each digit keeps v at 255 or less before the next step, so it reaches at most
    // 255 * 16 + 15 = 4095.
    if (v > 255) {
      return -1;
    }
  }
  if (NumDigits == 0) {
    return -1;
  }
  *pp = p;
  *pValue = v;
  return 0;
}

int UTIL_ParseIPv4(const char* sText, uint32_t* pAddr) {
  if (sText == nullptr) {
    return -1;
  }
  const char* p = sText;
  uint32_t    Addr = 0;
  for (int i = 0; i < 4; i++) {
    if (i > 0) {
      if (*p != '.') {
        return -1;
      }
      p++;
    }
    uint32_t v;
    if (_ParseOctet(&p, &v) != 0) {
      return -1;
    }
    Addr |= v << (8 * i);
  }
  if (pAddr != nullptr) {
    *pAddr = Addr;
  }
  return 0;
}

int UTIL_FormatIPv6(const uint8_t* pAddr16, char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return 0;
  }
  // Holds 32 digits, 7 colons and the NUL.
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
  // Stays 39 when the copy was cut, so a result of BufferSize or more tells the caller that the
  // text did not fit.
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
