/* libFuzzer target: the number parsers and the tokenizer (UTIL_Parse*,
 * UTIL_StrToU32, UTIL_DecodeULEB128, every PARSE_* function) on arbitrary
 * text held in a heap block of exactly its size plus the NUL, so any read
 * past the end shows. Every step checks what its header promises: the
 * cursor stays inside the text, a failed step leaves it alone, bounded
 * values stay within their bounds and error texts are terminated within
 * their (small) buffers. */
#include "PARSE.h"
#include "UTIL.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

struct TEXT {
  char*  p;    /* the text, NUL-terminated, heap block of n + 1 bytes */
  size_t n;    /* its length (up to the first NUL of the input) */
  TEXT(const uint8_t* pData, size_t Size) {
    const void* pNul = std::memchr(pData, 0, Size);
    n = pNul != nullptr ? (size_t)(static_cast<const uint8_t*>(pNul) - pData) : Size;
    p = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(p, pData, n);
    p[n] = 0;
  }
  ~TEXT() { std::free(p); }
  void Check(const char* s) const {
    if (s < p || s > p + n) {
      std::abort();
    }
  }
};

void _CheckText(const char* s, size_t Size) {
  if (Size > 0 && std::memchr(s, 0, Size) == nullptr) {
    std::abort();  // an error text that is not terminated within its buffer
  }
}

int64_t _Bound(const uint8_t* pData, size_t Size, size_t i) {
  int64_t v = 0;
  for (size_t k = 0; k < 8 && i + k < Size; k++) {
    v = (v << 8) | pData[i + k];
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  TEXT t(pData, Size);
  // Bounds drawn from the input's first bytes (the text starts at byte 0 too).
  int64_t A = _Bound(pData, Size, 0), B = _Bound(pData, Size, 8);
  int64_t Min = A < B ? A : B, Max = A < B ? B : A;
  int32_t Min32 = (int32_t)(Min >> 32), Max32 = (int32_t)(Max >> 32);
  if (Min32 > Max32) {
    int32_t x = Min32;
    Min32 = Max32;
    Max32 = x;
  }
  uint32_t ErrSize = Size > 0 ? 1 + pData[0] % 40 : 1;

  // UTIL number parsers: 0 moves the cursor, -1 leaves it.
  for (int Base : {UTIL_BASE_DEC, UTIL_BASE_HEX}) {
    const char* s = t.p;
    uint64_t v = 1;
    int r = UTIL_ParseNumber(&s, &v, Base);
    t.Check(s);
    if (r != 0 && (s != t.p || v != 0)) {
      std::abort();
    }
  }
  {
    const char* s = t.p;
    uint32_t v;
    if (UTIL_ParseInt(&s, &v) != 0 && s != t.p) {
      std::abort();
    }
    t.Check(s);
    s = t.p;
    int32_t h;
    UTIL_ParseHex(&s, &h);
    t.Check(s);
    s = t.p;
    uint64_t h64;
    UTIL_ParseHex64(&s, &h64);
    t.Check(s);
    s = t.p;
    int64_t w = 12345;
    int r = UTIL_ParseIntInRange(&s, Min, Max, &w);
    t.Check(s);
    if (r == 0 ? (w < Min || w > Max) : (s != t.p || w != 12345)) {
      std::abort();
    }
    uint32_t u = 7;
    if (UTIL_StrToU32(t.p, &u) != 0 && u != 7) {
      std::abort();
    }
    const uint8_t* pByte = pData;
    UTIL_DecodeULEB128(&pByte, pData + Size);
    if (pByte < pData || pByte > pData + Size) {
      std::abort();
    }
  }

  // PARSE structured steps: the first error wins and stops the cursor.
  {
    char acErr[48];
    std::memset(acErr, 0, sizeof(acErr));
    const char* s = t.p;
    PARSE_SkipSpaces(&s);
    t.Check(s);
    PARSE_ExpectChar(acErr, ErrSize, &s, '=');
    PARSE_ExpectString(acErr, ErrSize, &s, "0x");
    int32_t v32 = 0;
    PARSE_GetInt(acErr, ErrSize, &s, &v32, Min32, Max32);
    t.Check(s);
    _CheckText(acErr, ErrSize);
    {
      char acErr2[48] = "";
      const char* c = t.p;
      int32_t i32 = 99;
      PARSE_GetInt(acErr2, ErrSize, &c, &i32, Min32, Max32);
      t.Check(c);
      _CheckText(acErr2, ErrSize);
      // The magnitude is at least Min and limited to Max; the sign comes after.
      if (acErr2[0] == 0 && ErrSize > 1 && Min32 >= 0 && (i32 > Max32 || i32 < -Max32)) {
        std::abort();
      }
      char acErr3[48] = "";
      c = t.p;
      int64_t i64 = 99;
      PARSE_GetI64(acErr3, ErrSize, &c, &i64, Min, Max);
      t.Check(c);
      _CheckText(acErr3, ErrSize);
      if (acErr3[0] == 0 && ErrSize > 1 && (i64 < Min || i64 > Max)) {
        std::abort();
      }
    }
    {
      int Failed = 0;
      char acBuf[16];
      const char* q = t.p;
      uint32_t BufSize = Size > 1 ? pData[1] % (sizeof(acBuf) + 1) : 0;
      std::memset(acBuf, 'x', sizeof(acBuf));
      PARSE_GetQuotedString(&Failed, &q, acBuf, BufSize);
      t.Check(q);
      if (!Failed && BufSize > 0 && std::memchr(acBuf, 0, BufSize) == nullptr) {
        std::abort();
      }
    }
    const char* l = t.p;
    for (size_t i = 0; i <= t.n && *l != 0; i++) {
      PARSE_NextLine(&l);
      t.Check(l);
    }
    for (size_t i = 0; i < t.n; i++) {
      PARSE_IsDigit((unsigned char)t.p[i]);
      PARSE_IsLineEnd((unsigned char)t.p[i]);
      PARSE_HexDigitValue((unsigned char)t.p[i]);
    }
    uint32_t Lo = (uint32_t)Min, Hi = (uint32_t)Max;
    if (Lo > Hi) {
      uint32_t x = Lo;
      Lo = Hi;
      Hi = x;
    }
    uint32_t h = PARSE_GetHexClamped(t.p, Lo, Hi);
    if (h < Lo || h > Hi) {
      std::abort();
    }
  }

  // Fields of semicolon-separated lines, cut in place in a copy of its own.
  {
    TEXT Line(pData, Size);
    char* c = Line.p;
    uint32_t Lo = (uint32_t)Min, Hi = (uint32_t)Max;
    if (Lo > Hi) {
      uint32_t x = Lo;
      Lo = Hi;
      Hi = x;
    }
    for (size_t i = 0; i <= Line.n + 1; i++) {
      char* Before = c;
      const char* f;
      switch (i % 3) {
        case 0:
          f = PARSE_GetCsvField(&c);
          // inside the text, or an empty text of its own
          if (*f != 0 && (f < Line.p || f > Line.p + Line.n || std::strlen(f) > Line.n)) {
            std::abort();
          }
          break;
        case 1: {
          uint32_t v = PARSE_GetCsvHex(&c, Lo, Hi);
          if (v < Lo || v > Hi) {
            std::abort();
          }
          break;
        }
        default:
          PARSE_GetCsvU32(&c);
          break;
      }
      Line.Check(c);
      if (c == Before && (*c == 0 || *c == '\r' || *c == '\n')) {
        if (*c == 0) {
          break;
        }
        c++;  // the next line: the field functions stop at a line end
      }
    }
  }
  return 0;
}
