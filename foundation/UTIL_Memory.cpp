/*
 * Byte-buffer queries and character classes.
 */
#include "UTIL.h"

#include <string.h>

// Answers questions about raw bytes, strings and single characters without changing or storing
// anything. Searches give an index or -1, tests give 1 or 0, and null pointers get a defined
// answer instead of being read. The number parser takes its blank test and hex digit values from
// here.
int UTIL_IsFilled(const void* pBuffer, int Value, uint32_t NumBytes) {
  // The length is tested before the pointer, so an empty range counts as filled even when pBuffer
  // is null.
  if (NumBytes == 0) {
    return 1;
  }
  if (pBuffer == nullptr) {
    return 0;
  }
  const uint8_t* p = (const uint8_t*)pBuffer;
  uint8_t        v = (uint8_t)Value;
  // Compare the first byte, then the buffer against itself shifted by one:
  // all bytes are equal exactly when both hold.
  return (p[0] == v && memcmp(p, p + 1, NumBytes - 1) == 0) ? 1 : 0;
}

// A null side counts as differing at index 0 unless NumBytes is 0, which gives -1 like equal
// buffers.
int UTIL_FindMismatch(const void* p0, const void* p1, uint32_t NumBytes) {
  if (p0 == nullptr || p1 == nullptr) {
    return NumBytes == 0 ? -1 : 0;
  }
  const uint8_t* a = (const uint8_t*)p0;
  const uint8_t* b = (const uint8_t*)p1;
  for (uint32_t i = 0; i < NumBytes; i++) {
    if (a[i] != b[i]) {
      return (int)i;
    }
  }
  return -1;
}

int UTIL_FindChar(const char* s, char c) {
  if (s == nullptr) {
    return -1;
  }
  for (int i = 0; s[i] != 0; i++) {
    if (s[i] == c) {
      return i;
    }
  }
  return -1;
}

uint32_t UTIL_PtrDiff(const void* p0, const void* p1) {
  uintptr_t a = (uintptr_t)p0;
  uintptr_t b = (uintptr_t)p1;
  return (uint32_t)(a > b ? a - b : b - a);
}

int UTIL_IsDigit(int c) {
  return (c >= '0' && c <= '9') ? 1 : 0;
}

int UTIL_IsSpace(int c) {
  return (c == '\t' || c == '\n' || c == '\r' || c == ' ') ? 1 : 0;
}

// An empty string passes, since no character fails; a sign or blank does not.
int UTIL_IsDecString(const char* s) {
  if (s == nullptr) {
    return 0;
  }
  for (; *s != 0; s++) {
    if (!UTIL_IsDigit((unsigned char)*s)) {
      return 0;
    }
  }
  return 1;
}

int UTIL_IsAsciiNoQuote(const char* s) {
  if (s == nullptr) {
    return 0;
  }
  for (; *s != 0; s++) {
    unsigned char c = (unsigned char)*s;
    if (c >= 0x80 || c == '"') {
      return 0;
    }
  }
  return 1;
}

int UTIL_HexCharToVal(int c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Only the low four bits of Value count: 0x1A gives 'A', or 'a' with bit 0 of Flags set.
char UTIL_HexDigitChar(uint32_t Value, int Flags) {
  return ((Flags & 1) ? "0123456789abcdef" : "0123456789ABCDEF")[Value & 0xF];
}
