/* SVF_HexData: the hex data of a scan parameter, "(" digits ")". The
 * digits are decoded from the right end: byte 0 takes the rightmost two
 * digits, the rightmost in its low nibble; an odd leftmost digit is the low
 * nibble of the last byte. White space (line breaks too) may stand between
 * the digits. */
#include "SVF_Internal.h"

#include <string.h>

#include "PRINTF.h"
#include "SYS_MEM.h"


int SVF_ReadHexData(const char* sParam, const char* sCommand, uint32_t NumBits, uint8_t** ppData) {
  *ppData = nullptr;
  if (SVF_Lexer()->HasError) {
    return -1;
  }
  const char* pStart = SVF_Lexer()->pPos;
  uint64_t NumDigits = 0;
  for (;;) {
    SVF_SkipWhite();
    char c = SVF_Peek();
    if (c == ')' && NumDigits > 0) {
      break;
    }
    if (SVF_HexDigit(c) < 0) {
      return SVF_SyntaxError("Expected a hex value as \"%s\" data in \"%s\" command !", sParam, sCommand);
    }
    ++NumDigits;
    SVF_Advance(1);
  }
  uint64_t NumBytes = (NumDigits + 1) / 2;
  uint64_t MinBytes = ((uint64_t)NumBits + 7) / 8;
  if (NumBytes < MinBytes) {
    NumBytes = MinBytes;
  }
  uint8_t* p = NumBytes <= 0xFFFFFFFFull ? (uint8_t*)SYS_MEM_Alloc((uint32_t)NumBytes, "SVF: scan data") : nullptr;
  if (p == nullptr) {
    char ac[160];
    UTIL_Snprintf(ac, (int32_t)sizeof(ac), "Failed to allocate buffer for \"%s\" data in \"%s\" command !", sParam,
                  sCommand);
    SVF_SetError(ac, SVF_CLASS_MEMORY);
    return -1;
  }
  memset(p, 0, (size_t)NumBytes);
  uint64_t Nibble = 0;
  for (const char* q = SVF_Lexer()->pPos; q-- > pStart;) {
    int d = SVF_HexDigit(*q);
    if (d >= 0) {
      p[Nibble / 2] |= (uint8_t)(Nibble % 2 == 0 ? d : d << 4);
      ++Nibble;
    }
  }
  /* the value must fit the bit count; leading zero digits do not count */
  for (uint64_t i = NumBytes; i-- > 0;) {
    if (p[i] != 0) {
      uint64_t Top = i * 8;
      for (uint8_t b = p[i]; b > 1; b >>= 1) {
        ++Top;
      }
      if (Top >= NumBits) {
        SYS_MEM_Free(p);
        return SVF_SyntaxError("\"%s\" data is larger than specified number of bits in \"%s\" command !", sParam,
                               sCommand);
      }
      break;
    }
  }
  *ppData = p;
  return 0;
}
