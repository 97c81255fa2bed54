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

// The terminating NUL maps to -1 like any other non-digit, which is what stops _ReadDigits at the
// end of the text.
int _HexVal(char c) {
  return UTIL_HexCharToVal((unsigned char)c);
}

// Reads digits of the base at s; returns the number of digits read.
// *pOverflow (may be null) becomes 1 when the value did not fit 64 bits.
int _ReadDigits(const char** ps, int Hex, uint64_t* pValue, int* pOverflow = nullptr) {
  const char* s = *ps;
  uint64_t    v = 0;
  int         n = 0;
  int         Overflow = 0;
  for (;; s++, n++) {
    int d = Hex ? _HexVal(*s) : _DecVal(*s);
    if (d < 0) {
      break;
    }
    uint64_t Base = Hex ? 16u : 10u;
    // Tests before multiplying whether v * Base + d still fits. In decimal, 1844674407370955161
    // followed by 5 is exactly UINT64_MAX and passes; followed by 6 it sets Overflow. Reading goes
    // on either way, so the cursor ends behind the whole number.
    if (v > (UINT64_MAX - (uint64_t)d) / Base) {
      Overflow = 1;
    }
    v = Hex ? (v << 4) | (uint64_t)d : v * 10u + (uint64_t)d;
  }
  *ps    = s;
  *pValue = v;
  if (pOverflow != nullptr) {
    *pOverflow = Overflow;
  }
  return n;
}

// Blanks, an optional "-" and the base prefix; the cursor is left on the
// first digit.
const char* _ParsePrefix(const char* s, int DefaultBase, int* pNegative, int* pHex) {
  while (UTIL_IsSpace((unsigned char)*s)) {
    s++;
  }
  *pNegative = 0;
  if (*s == '-') {
    *pNegative = 1;
    s++;
  }
  *pHex = DefaultBase == UTIL_BASE_HEX;
  // The prefix selects hex even when the default is decimal, and it comes after the sign, as in
  // "-0x10". s[1] is read only after a '0', so never past the NUL.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    *pHex = 1;
    s += 2;
  }
  return s;
}

}  // namespace

int UTIL_ParseNumber(const char** ppCursor, uint64_t* pValue, int DefaultBase) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    if (pValue != nullptr) {
      *pValue = 0;
    }
    return -1;
  }
  int Negative;
  int Hex;
  const char* s = _ParsePrefix(*ppCursor, DefaultBase, &Negative, &Hex);
  uint64_t v;
  // Text such as "0x" or "-" has no digits and fails here; *pValue becomes 0 and the caller's
  // cursor stays put.
  if (_ReadDigits(&s, Hex, &v) == 0) {
    if (pValue != nullptr) {
      *pValue = 0;
    }
    return -1;
  }
  if (Negative) {
    // Negation wraps modulo 2^64, so "-1" yields 0xFFFFFFFFFFFFFFFF and truncating it to 32 bits
    // still gives -1.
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
  // v needs no initial value, because UTIL_ParseNumber stores 0 on failure.
  int r = UTIL_ParseNumber(ppCursor, &v, UTIL_BASE_DEC);
  if (pValue != nullptr) {
    *pValue = (uint32_t)v;
  }
  return r;
}

// Unlike UTIL_ParseNumber, a failure leaves *pValue untouched, and a number too large is reported
// rather than wrapped.
int UTIL_ParseIntInRange(const char** ppCursor, int64_t Min, int64_t Max, int64_t* pValue) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return UTIL_ERR_GENERAL;
  }
  int Negative;
  int Hex;
  const char* s = _ParsePrefix(*ppCursor, UTIL_BASE_DEC, &Negative, &Hex);
  uint64_t Magnitude;
  int      Overflow;
  if (_ReadDigits(&s, Hex, &Magnitude, &Overflow) == 0) {
    return UTIL_ERR_GENERAL;
  }
  // This limit must precede the signed conversion below, which it keeps within int64_t for both
  // signs.
  if (Overflow || Magnitude > (uint64_t)INT64_MAX) {
    return UTIL_ERR_RANGE;
  }
  int64_t v = Negative ? -(int64_t)Magnitude : (int64_t)Magnitude;
  if (v < Min || v > Max) {
    return UTIL_ERR_RANGE;
  }
  if (pValue != nullptr) {
    *pValue = v;
  }
  *ppCursor = s;
  return 0;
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

// Accepts no blanks or sign. Text after the digits is ignored, so "12ab" gives 12.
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

// Each byte adds seven bits, lowest group first, and a clear top bit ends the number: E5 8E 26
// gives 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. Input that stops early returns the bits read
// so far, with the cursor at pEnd.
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
