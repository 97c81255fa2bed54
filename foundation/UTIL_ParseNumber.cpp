/*
 * Numbers from text. A cursor only moves on success. Digits are taken until
 * the first other character; values wider than the result wrap (unsigned
 * arithmetic, never undefined behaviour).
 */
#include "UTIL.h"

namespace {

int _DecVal(char c) {
  return (c >= '0' && c <= '9') ? c - '0' : -1;
}

int _HexVal(char c) {
  return UTIL_HexCharToVal((unsigned char)c);
}

// Reads digits of the base at s; returns the number of digits read.
int _ReadDigits(const char** ps, int Hex, uint64_t* pValue) {
  const char* s = *ps;
  uint64_t    v = 0;
  int         n = 0;
  for (;; s++, n++) {
    int d = Hex ? _HexVal(*s) : _DecVal(*s);
    if (d < 0) {
      break;
    }
    v = Hex ? (v << 4) | (uint64_t)d : v * 10u + (uint64_t)d;
  }
  *ps    = s;
  *pValue = v;
  return n;
}

}  // namespace

int UTIL_ParseNumber(const char** ppCursor, uint64_t* pValue, int DefaultBase) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    if (pValue != nullptr) {
      *pValue = 0;
    }
    return -1;
  }
  const char* s = *ppCursor;
  while (UTIL_IsSpace((unsigned char)*s)) {
    s++;
  }
  int Negative = 0;
  if (*s == '-') {
    Negative = 1;
    s++;
  }
  int Hex = DefaultBase == UTIL_BASE_HEX;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    Hex = 1;
    s += 2;
  }
  uint64_t v;
  if (_ReadDigits(&s, Hex, &v) == 0) {
    if (pValue != nullptr) {
      *pValue = 0;
    }
    return -1;
  }
  if (Negative) {
    v = 0u - v;
  }
  if (pValue != nullptr) {
    *pValue = v;
  }
  *ppCursor = s;
  return 0;
}

int UTIL_ParseInt(const char** ppCursor, uint32_t* pValue) {
  uint64_t v;
  int r = UTIL_ParseNumber(ppCursor, &v, UTIL_BASE_DEC);
  if (pValue != nullptr) {
    *pValue = (uint32_t)v;
  }
  return r;
}

int UTIL_ParseHex(const char** ppCursor, int32_t* pValue) {
  uint64_t v;
  int r = UTIL_ParseNumber(ppCursor, &v, UTIL_BASE_HEX);
  if (pValue != nullptr) {
    *pValue = (int32_t)(uint32_t)v;
  }
  return r;
}

int UTIL_ParseHex64(const char** ppCursor, uint64_t* pValue) {
  return UTIL_ParseNumber(ppCursor, pValue, UTIL_BASE_HEX);
}

int UTIL_StrToU32(const char* s, uint32_t* pValue) {
  if (s == nullptr) {
    return -1;
  }
  uint64_t v;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
    if (_ReadDigits(&s, 1, &v) == 0) {
      return -1;
    }
  } else if (_ReadDigits(&s, 0, &v) == 0) {
    return -1;
  }
  if (pValue != nullptr) {
    *pValue = (uint32_t)v;
  }
  return 0;
}

uint32_t UTIL_DecodeULEB128(const uint8_t** ppCursor, const uint8_t* pEnd) {
  if (ppCursor == nullptr || *ppCursor == nullptr || pEnd == nullptr) {
    return 0;
  }
  const uint8_t* p     = *ppCursor;
  uint32_t       v     = 0;
  uint32_t       Shift = 0;
  while (p < pEnd) {
    uint8_t b = *p++;
    v |= (uint32_t)(b & 0x7Fu) << (Shift & 31u);
    Shift += 7;
    if ((b & 0x80u) == 0) {
      break;
    }
  }
  *ppCursor = p;
  return v;
}
