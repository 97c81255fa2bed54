/*
 * Character classes and cursor parsing of protocol text. Every parser leaves
 * the cursor where it was when it fails, and never reads past the NUL.
 */
#include "UTIL_NET.h"

#include <cstring>

namespace {

// Classifies characters and takes tokens off a text through a cursor the caller owns, so that
// calls can be chained, each starting where the last one stopped. The longer parsers scan with a
// local pointer and store it back once the token is accepted. NUL is neither a blank nor a hex
// digit, which is what stops the scanning loops at the end of the text. When a token is too long,
// UTIL_ParseQuotedString cuts it, while UTIL_ParseHostName and UTIL_ParseToken refuse it.
bool _IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int _HexVal(char c) {
  return UTIL_HexCharToVal((unsigned char)c);
}

}  // namespace

int UTIL_IsAlpha(int c) {
  // Masking undoes the sign extension of a negative char, such as -23 for 0xE9.
  c &= 0xFF;
  return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? 1 : 0;
}

int UTIL_IsAlnum(int c) {
  return (UTIL_IsAlpha(c) || UTIL_IsDigit(c & 0xFF)) ? 1 : 0;
}

int UTIL_IsIdentChar(int c) {
  return (UTIL_IsAlnum(c) || (c & 0xFF) == '_') ? 1 : 0;
}

int UTIL_IsPrintable(int c) {
  c &= 0xFF;
  return (c >= 0x20 && c <= 0x7E) ? 1 : 0;
}

const char* UTIL_SkipWhite(const char** ppCursor) {
  return UTIL_EatWhite(ppCursor);
}

int UTIL_EatChar(const char** ppCursor, char c) {
  // A NUL as c is refused, since matching it would move the cursor past the end of the text.
  if (ppCursor == nullptr || *ppCursor == nullptr || **ppCursor != c || c == '\0') {
    return UTIL_NET_ERR_GENERAL;
  }
  (*ppCursor)++;
  return 0;
}

int UTIL_ParseHexU32(const char** ppCursor, uint32_t* pValue) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return UTIL_NET_ERR_GENERAL;
  }
  const char* s = *ppCursor;
  while (_IsBlank(*s)) {
    s++;
  }
  if (_HexVal(*s) < 0) {
    return UTIL_NET_ERR_GENERAL;
  }
  uint32_t v = 0;
  for (int d; (d = _HexVal(*s)) >= 0; s++) {
    // Keeps the last eight digits: "123456789" gives 0x23456789. A "0x" prefix is not known here:
    // "0x10" gives 0 and leaves the cursor on the "x".
    v = (v << 4) | (uint32_t)d;
  }
  if (pValue) {
    *pValue = v;
  }
  *ppCursor = s;
  return 0;
}

int UTIL_ParseNumberU64(const char** ppCursor, uint64_t* pValue) {
  return UTIL_ParseNumber(ppCursor, pValue, UTIL_BASE_DEC);
}

int UTIL_ParseAddrLen(const char** ppCursor, uint64_t* pAddr, uint32_t* pLen) {
  uint64_t Addr = 0;
  uint32_t Len  = 0;
  int      r    = UTIL_NET_ERR_GENERAL;
  if (ppCursor && *ppCursor) {
    const char* s = *ppCursor;
    for (int d; (d = _HexVal(*s)) >= 0; s++) {
      Addr = (Addr << 4) | (uint64_t)d;
    }
    // No digit is required, so an empty text succeeds with address 0 and length 0.
    if (*s == '\0') {
      r = 0;
    } else if (*s == ',') {
      s++;
      for (int d; (d = _HexVal(*s)) >= 0; s++) {
        Len = (Len << 4) | (uint32_t)d;
      }
      if (*s == ':') {
        s++;
        r = 0;
      } else if (*s == '\0') {
        r = 0;
      }
    }
    if (r == 0) {
      *ppCursor = s;
    } else {
      // "20,4;" fails at the ";" and reports address 0x20 with length 0, because the outputs below
      // are stored on failure too.
      Len = 0;
    }
  }
  if (pAddr) {
    *pAddr = Addr;
  }
  if (pLen) {
    *pLen = Len;
  }
  return r;
}

int UTIL_ParseQuotedString(const char** ppCursor, char* sBuffer, uint32_t BufferSize) {
  if (ppCursor == nullptr || *ppCursor == nullptr || sBuffer == nullptr || BufferSize == 0) {
    return UTIL_NET_ERR_GENERAL;
  }
  const char* s = *ppCursor;
  while (_IsBlank(*s)) {
    s++;
  }
  bool Quoted = (*s == '"');
  if (Quoted) {
    s++;
  }
  uint32_t n = 0;
  for (;; s++) {
    char c = *s;
    if (c == '\0' || c == '\r' || c == '\n') {
      break;
    }
    if (c == '"') {
      s++;
      break;
    }
    if (!Quoted && (c == ' ' || c == '\t')) {
      break;
    }
    // Keeps one place for the NUL, yet the scan goes on to the token's end: "abcdef" with size 4
    // stores "abc", returns 3 and leaves nothing of the token for the next call.
    if (n + 1 < BufferSize) {
      sBuffer[n++] = c;
    }
  }
  sBuffer[n] = '\0';
  while (_IsBlank(*s)) {
    s++;
  }
  // A comma counts only behind a finished token: after "a" in quotes it is skipped, but an
  // unquoted a,b is read as one token.
  if (*s == ',') {
    s++;
  }
  *ppCursor = s;
  return (int)n;
}

int UTIL_ParseHostName(const char** ppCursor, char* sBuffer, uint32_t BufferSize) {
  if (ppCursor == nullptr || *ppCursor == nullptr || sBuffer == nullptr || BufferSize == 0) {
    return UTIL_NET_ERR_GENERAL;
  }
  sBuffer[0] = '\0';
  const char* s = *ppCursor;
  while (_IsBlank(*s)) {
    s++;
  }
  const char* pStart = s;
  const char* pEnd;
  const char* pNext;
  if (*s == '"') {
    pStart = s + 1;
    // Blanks, line ends and colons are part of a quoted host, so "::1":80 gives ::1 with the
    // cursor on :80.
    pEnd   = strchr(pStart, '"');
    if (pEnd == nullptr) {
      return UTIL_NET_ERR_QUOTE;
    }
    pNext = pEnd + 1;
  } else {
    pEnd = s;
    while (*pEnd != '\0' && *pEnd != ':' && !_IsBlank(*pEnd)) {
      pEnd++;
    }
    pNext = pEnd;
  }
  size_t Len = (size_t)(pEnd - pStart);
  // Equality fails as well, as the NUL needs a place; the buffer is still empty from the start of
  // the function.
  if (Len >= BufferSize) {
    return UTIL_NET_ERR_NO_ROOM;
  }
  memcpy(sBuffer, pStart, Len);
  sBuffer[Len] = '\0';
  *ppCursor    = pNext;
  return 0;
}

const char* UTIL_ParseToken(const char** ppCursor, char* sBuffer, uint32_t BufferSize, char Delimiter) {
  if (sBuffer && BufferSize) {
    sBuffer[0] = '\0';
  }
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return "Expected a string";
  }
  const char* s = *ppCursor;
  while (_IsBlank(*s)) {
    s++;
  }
  const char* pEnd = s;
  while (*pEnd != '\0' && *pEnd != Delimiter && !_IsBlank(*pEnd)) {
    pEnd++;
  }
  uint32_t Len = (uint32_t)(pEnd - s);
  // Tested before the buffer, so an empty token is reported as such even when sBuffer is null.
  if (Len == 0) {
    return "Expected a string";
  }
  if (sBuffer == nullptr || Len >= BufferSize) {
    return "Maximum string length exceeded";
  }
  for (uint32_t i = 0; i < Len; i++) {
    sBuffer[i] = s[i];
  }
  sBuffer[Len] = '\0';
  *ppCursor    = pEnd;
  return nullptr;
}
