/*
 * ASCII case handling, comparisons that ignore ASCII case, and in-place
 * character edits. Only 'A'..'Z' and 'a'..'z' change case; every other
 * byte, also those of 0x80 and above, stays what it is.
 */
#include "UTIL.h"

namespace {

inline int _Lower(int c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Folded byte as a signed 8-bit value, as the comparisons report it.
inline int _Folded(char c) {
  return (int)(signed char)(char)_Lower((unsigned char)c);
}

}  // namespace

int UTIL_ToLower(int c) {
  return _Lower(c);
}

int UTIL_CharToLower(int c) {
  return _Lower(c);
}

int UTIL_ToUpper(int c) {
  return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

int UTIL_StrToLower(char* s) {
  for (; s != nullptr && *s != 0; s++) {
    *s = (char)_Lower((unsigned char)*s);
  }
  return 0;
}

int UTIL_StrLwr(char* s) {
  return UTIL_StrToLower(s);
}

int UTIL_StrToUpper(char* s) {
  for (; s != nullptr && *s != 0; s++) {
    *s = (char)UTIL_ToUpper((unsigned char)*s);
  }
  return 0;
}

void UTIL_ReplaceChar(char* s, char OldChar, char NewChar) {
  if (s == nullptr || OldChar == 0) {
    return;
  }
  for (; *s != 0; s++) {
    if (*s == OldChar) {
      *s = NewChar;
    }
  }
}

int UTIL_CompareNoCase(const char* s0, const char* s1) {
  if (s0 == nullptr) {
    s0 = "";
  }
  if (s1 == nullptr) {
    s1 = "";
  }
  for (;; s0++, s1++) {
    int d = _Folded(*s0) - _Folded(*s1);
    if (d != 0 || *s0 == 0) {
      return d;
    }
  }
}

int UTIL_CompareNoCaseN(const char* s0, const char* s1, uint32_t Count) {
  if (s0 == nullptr) {
    s0 = "";
  }
  if (s1 == nullptr) {
    s1 = "";
  }
  for (uint32_t i = 0; i < Count; i++) {
    int d = _Folded(s0[i]) - _Folded(s1[i]);
    if (d != 0 || s0[i] == 0) {
      return d;
    }
  }
  return 0;
}

const char* UTIL_EatWhite(const char** ppCursor) {
  if (ppCursor == nullptr || *ppCursor == nullptr) {
    return nullptr;
  }
  const char* s = *ppCursor;
  while (UTIL_IsSpace((unsigned char)*s)) {
    s++;
  }
  *ppCursor = s;
  return s;
}
