/*
 * Text tokenizer. Structured steps return at once while the caller's error
 * text is set, so the first error wins and the cursor stays where it
 * happened; numbers saturate instead of overflowing; CSV fields are cut and
 * unquoted in place without ever writing outside the field.
 */
#include "PARSE.h"
#include "PRINTF.h"
#include "UTIL.h"

#include <limits.h>
#include <string.h>

namespace {

// Buffer sizes are u32 here and i32 in the formatters; a size beyond the i32
// range is used as the largest one, never as a negative one.
inline int32_t _Size32(uint32_t Size) {
  return Size > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)Size;
}

inline int _IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A null or zero-size buffer counts as an error already set: the steps could record no failure
// there, so they do nothing, and the formatters are never called with a size of 0.
inline int _ErrorSet(const char* sErr, uint32_t ErrSize) {
  return sErr == nullptr || ErrSize == 0 || sErr[0] != 0;
}

}  // namespace

void PARSE_SkipSpaces(const char** ppCursor) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return;
  }
  while (_IsBlank(**ppCursor)) {
    (*ppCursor)++;
  }
}

void PARSE_NextLine(const char** ppCursor) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return;
  }
  const char* s = *ppCursor;
  // The NUL check must stay, since PARSE_IsLineEnd is 0 for NUL and would not end this loop.
  while (*s != 0 && !PARSE_IsLineEnd(*s)) {
    s++;
  }
  // A whole run of CR and LF goes at once, so "\r\n" counts as one line end and empty lines
  // vanish; a line of blanks only is still stopped at.
  while (PARSE_IsLineEnd(*s)) {
    s++;
  }
  *ppCursor = s;
}

int PARSE_IsDigit(int c) {
  return (c >= '0' && c <= '9') ? 1 : 0;
}

int PARSE_IsLineEnd(int c) {
  return (c == '\r' || c == '\n') ? 1 : 0;
}

// The digit loops below run until this is negative, so the terminating NUL must give a negative
// value too.
int PARSE_HexDigitValue(int c) {
  return UTIL_HexCharToVal(c);
}

void PARSE_ExpectChar(char* sErr, uint32_t ErrSize, const char** ppCursor, char Ch) {
  if (_ErrorSet(sErr, ErrSize) || ppCursor == nullptr || *ppCursor == nullptr) {
    return;
  }
  if (**ppCursor == Ch) {
    (*ppCursor)++;
    return;
  }
  PRINTF_Snprintf(sErr, _Size32(ErrSize), "Expected '%c', got '%c'", Ch, **ppCursor);
}

void PARSE_ExpectString(char* sErr, uint32_t ErrSize, const char** ppCursor, const char* sWord) {
  if (_ErrorSet(sErr, ErrSize) || ppCursor == nullptr || *ppCursor == nullptr || sWord == nullptr) {
    return;
  }
  size_t Len = strlen(sWord);
  // The comparison ends at a NUL in the text, so a text shorter than the word is not read past its
  // end. Only a prefix is compared: "Speed" also matches the start of "Speedy".
  if (strncmp(*ppCursor, sWord, Len) == 0) {
    *ppCursor += Len;
    return;
  }
  PRINTF_Snprintf(sErr, _Size32(ErrSize), "Expected \"%s\"", sWord);
}

void PARSE_GetInt(char* sErr, uint32_t ErrSize, const char** ppCursor, int32_t* pValue, int32_t Min, int32_t Max) {
  if (_ErrorSet(sErr, ErrSize) || ppCursor == nullptr || *ppCursor == nullptr) {
    return;
  }
  PARSE_SkipSpaces(ppCursor);
  // Digits are read through a copy, so after a range error the cursor still stands at the number,
  // behind the blanks.
  const char* s = *ppCursor;
  int Negative = 0;
  if (*s == '+' || *s == '-') {
    Negative = *s == '-';
    s++;
  } else if (!PARSE_IsDigit(*s)) {
    PRINTF_Snprintf(sErr, _Size32(ErrSize), "Expecting a number");
    return;
  }
  int32_t Magnitude = 0;
  for (; PARSE_IsDigit(*s); s++) {
    int d = *s - '0';
    // The test runs before the multiplication, which therefore cannot overflow. From 214748364 a 7
    // gives exactly 2147483647; for an 8 the bound drops to 214748363 and the value saturates, and
    // it stays there for further digits.
    Magnitude = Magnitude > (INT32_MAX - d) / 10 ? INT32_MAX : Magnitude * 10 + d;
  }
  // Min and Max bound the magnitude, before the sign is applied: with 0 to 255, "-300" is cut to
  // 255 and stored as -255.
  if (Magnitude < Min) {
    PRINTF_Snprintf(sErr, _Size32(ErrSize), "Expected a value >= %ld", (long)Min);
    return;
  }
  if (Magnitude > Max) {
    Magnitude = Max;
  }
  if (pValue != nullptr) {
    *pValue = Negative ? (int32_t)(0u - (uint32_t)Magnitude) : Magnitude;
  }
  *ppCursor = s;
}

void PARSE_GetI64(char* sErr, uint32_t ErrSize, const char** ppCursor, int64_t* pValue, int64_t Min, int64_t Max) {
  if (_ErrorSet(sErr, ErrSize) || ppCursor == nullptr || *ppCursor == nullptr) {
    return;
  }
  PARSE_SkipSpaces(ppCursor);
  const char* s = *ppCursor;
  int64_t     v;
  // Only a lower-case "0x" without a sign selects hex. "-0x5" takes the decimal path, reads 0 and
  // leaves the cursor on the "x".
  if (s[0] == '0' && s[1] == 'x') {
    uint64_t u = 0;
    int      d;
    for (s += 2; (d = PARSE_HexDigitValue(*s)) >= 0; s++) {
      u = u > (UINT64_MAX >> 4) ? UINT64_MAX : (u << 4) | (uint64_t)d;
    }
    v = u > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)u;
  } else {
    int Negative = 0;
    if (*s == '+' || *s == '-') {
      Negative = *s == '-';
      s++;
    }
    uint64_t u = 0;  // magnitude, saturating at 2^63
    // One more than INT64_MAX, so that the magnitude of INT64_MIN can be held exactly.
    const uint64_t Limit = (uint64_t)INT64_MAX + 1;
    for (; PARSE_IsDigit(*s); s++) {
      uint64_t d = (uint64_t)(*s - '0');
      u = u > (Limit - d) / 10 ? Limit : u * 10 + d;
    }
    if (Negative) {
      // 2^63 has no positive int64_t form, so it is mapped directly instead of being cast and
      // negated.
      v = u >= Limit ? INT64_MIN : -(int64_t)u;
    } else {
      v = u > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)u;
    }
  }
  // The full formatter prints integers as 32 bits, so 64-bit limits are
  // formatted by the small one.
  if (v < Min) {
    UTIL_Snprintf(sErr, _Size32(ErrSize), "Expected a value >= %lld", (long long)Min);
    return;
  }
  if (v > Max) {
    UTIL_Snprintf(sErr, _Size32(ErrSize), "Expected a value <= %lld", (long long)Max);
    return;
  }
  if (pValue != nullptr) {
    *pValue = v;
  }
  *ppCursor = s;
}

void PARSE_GetHex(char* sErr, uint32_t ErrSize, const char** ppCursor, uint32_t* pValue, uint32_t Min, uint32_t Max) {
  if (_ErrorSet(sErr, ErrSize) || ppCursor == nullptr || *ppCursor == nullptr) {
    return;
  }
  PARSE_SkipSpaces(ppCursor);
  const char* s = *ppCursor;
  // Without this check a text with no digits would read as 0. A "0x" prefix is not skipped: "0x1F"
  // reads the 0 and stops at the "x".
  if (PARSE_HexDigitValue(*s) < 0) {
    PRINTF_Snprintf(sErr, _Size32(ErrSize), "Expecting a number");
    return;
  }
  uint64_t v = 0;  // saturates one above 32 bits, so the clamp below still sees "too large"
  int      d;
  for (; (d = PARSE_HexDigitValue(*s)) >= 0; s++) {
    v = (v << 4) | (uint64_t)d;
    if (v > 0xFFFFFFFFu) {
      v = 0x100000000u;
    }
  }
  if (v < Min) {
    PRINTF_Snprintf(sErr, _Size32(ErrSize), "Expected a value >= %x", (unsigned)Min);
    return;
  }
  if (v > Max) {
    v = Max;
  }
  if (pValue != nullptr) {
    *pValue = (uint32_t)v;
  }
  *ppCursor = s;
}

void PARSE_GetQuotedString(int* pFailed, const char** ppCursor, char* sBuffer, uint32_t BufferSize) {
  if (pFailed == nullptr || *pFailed || BufferSize == 0 || sBuffer == nullptr || ppCursor == nullptr ||
      *ppCursor == nullptr) {
    return;
  }
  PARSE_SkipSpaces(ppCursor);
  const char* s = *ppCursor;
  sBuffer[0] = 0;
  if (*s != '"') {
    *pFailed = 1;
    return;
  }
  s++;
  uint32_t n = 0;
  // With BufferSize 4, "abc" fits and the loop stops on its closing quote; "abcd" stops on the d,
  // which the check below takes as a failure, leaving "abc" in the buffer.
  while (*s != 0 && *s != '"' && n < BufferSize - 1) {
    sBuffer[n++] = *s++;
  }
  sBuffer[n] = 0;
  if (*s == '"') {
    s++;
  } else {
    *pFailed = 1;
  }
  *ppCursor = s;
}

const char* PARSE_GetCsvField(char** ppCursor) {
  // Callers get an empty text rather than null, so the result can be parsed without a check.
  static const char _acEmpty[1] = {0};
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return _acEmpty;
  }
  char* s = *ppCursor;
  if (*s == 0 || PARSE_IsLineEnd(*s)) {
    return _acEmpty;
  }
  while (_IsBlank(*s)) {
    s++;
  }
  char* pStart = s;
  int   NumQuotes = 0;
  for (; *s != 0 && !PARSE_IsLineEnd(*s); s++) {
    if (*s == '"') {
      NumQuotes++;
    } else if (*s == ';' && (NumQuotes & 1) == 0) {
      break;
    }
  }
  char* pEnd = s;  // one past the field
  // At the end of the text the cursor stays on the NUL, so further calls return the empty text.
  if (*s != 0) {
    *s = 0;
    *ppCursor = s + 1;
  } else {
    *ppCursor = s;
  }
  if (*pStart == '"') {
    // Drop the opening quote and, when there is one, the closing quote
    // (blanks behind it do not count); then "" becomes ".
    pStart++;
    while (pEnd > pStart && _IsBlank(pEnd[-1])) {
      pEnd--;
    }
    // The length check keeps a lone opening quote from being taken as the closing one too.
    if (pEnd > pStart && pEnd[-1] == '"') {
      pEnd--;
    }
    char* d = pStart;
    // Copying in place works because d never gets ahead of r: each round writes one character and
    // reads one or two.
    for (char* r = pStart; r < pEnd; r++) {
      *d++ = *r;
      if (*r == '"' && r + 1 < pEnd && r[1] == '"') {
        r++;
      }
    }
    pEnd = d;
    *pEnd = 0;
  }
  // This also strips blanks that stood inside the quotes. The NUL at pEnd stops it, so pStart
  // cannot pass pEnd.
  while (_IsBlank(*pStart)) {
    pStart++;
  }
  while (pEnd > pStart && _IsBlank(pEnd[-1])) {
    pEnd--;
  }
  *pEnd = 0;
  return pStart;
}

uint32_t PARSE_GetHexClamped(const char* s, uint32_t Min, uint32_t Max) {
  if (s == nullptr) {
    return Min;
  }
  while (_IsBlank(*s)) {
    s++;
  }
  uint64_t v = 0;
  int      d;
  for (; (d = PARSE_HexDigitValue(*s)) >= 0; s++) {
    v = v > 0xFFFFFFFFu ? v : (v << 4) | (uint64_t)d;  // stays above 32 bits once there
  }
  // No digits leave v at 0, so an empty field yields Min when Min is above 0. Unlike PARSE_GetHex,
  // no error is reported.
  if (v < Min) {
    return Min;
  }
  if (v > Max) {
    return Max;
  }
  return (uint32_t)v;
}

uint32_t PARSE_GetCsvHex(char** ppCursor, uint32_t Min, uint32_t Max) {
  // The field is consumed whole whatever it holds, so a bad value does not shift the columns after
  // it.
  return PARSE_GetHexClamped(PARSE_GetCsvField(ppCursor), Min, Max);
}

uint32_t PARSE_GetCsvU32(char** ppCursor) {
  const char* s = PARSE_GetCsvField(ppCursor);
  uint32_t    v = 0;
  // A field without a number cannot be told from one that holds 0.
  if (UTIL_ParseInt(&s, &v) != 0) {
    return 0;
  }
  return v;
}
