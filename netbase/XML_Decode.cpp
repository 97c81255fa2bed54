/*
 * Decoding character references in texts read from a document: the five
 * predefined entities and numeric references become the characters they
 * stand for (UTF-8); any other reference stays as written.
 */
#include "XML.h"

#include <string.h>

namespace {

struct ENTITY {
  const char* sName;
  char        c;
};
const ENTITY _aEntity[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};

// The code point of "#123;" or "#x7B;" at s (after the '&'), with its
// length; 0 when it is none or no valid character.
uint32_t _Numeric(const char* s, uint32_t* pCodePoint) {
  if (s[0] != '#') return 0;
  uint32_t i = 1;
  int      Hex = 0;
  if (s[1] == 'x') {
    Hex = 1;
    i = 2;
  }
  uint32_t v = 0;
  uint32_t Digits = 0;
  for (;; i++) {
    char    c = s[i];
    int32_t d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (Hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (Hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * (Hex ? 16 : 10) + (uint32_t)d;
    if (v > 0x10FFFF) return 0;
    Digits++;
  }
  if (Digits == 0 || s[i] != ';') return 0;
  if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *pCodePoint = v;
  return i + 1;
}

uint32_t _Utf8(uint32_t v, char* d) {
  if (v < 0x80) {
    d[0] = (char)v;
    return 1;
  }
  if (v < 0x800) {
    d[0] = (char)(0xC0 | (v >> 6));
    d[1] = (char)(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    d[0] = (char)(0xE0 | (v >> 12));
    d[1] = (char)(0x80 | ((v >> 6) & 0x3F));
    d[2] = (char)(0x80 | (v & 0x3F));
    return 3;
  }
  d[0] = (char)(0xF0 | (v >> 18));
  d[1] = (char)(0x80 | ((v >> 12) & 0x3F));
  d[2] = (char)(0x80 | ((v >> 6) & 0x3F));
  d[3] = (char)(0x80 | (v & 0x3F));
  return 4;
}

}  // namespace

uint32_t XML_DecodeEntities(char* sText) {
  if (sText == nullptr) return 0;
  // Every reference is at least as long as what it stands for, so the
  // text is decoded in place.
  char* d = sText;
  for (const char* s = sText; *s != 0;) {
    if (*s != '&') {
      *d++ = *s++;
      continue;
    }
    uint32_t Len = 0;
    for (const ENTITY& e : _aEntity) {
      size_t n = strlen(e.sName);
      if (strncmp(s + 1, e.sName, n) == 0) {
        *d++ = e.c;
        Len = (uint32_t)n + 1;
        break;
      }
    }
    if (Len == 0) {
      uint32_t v = 0;
      uint32_t n = _Numeric(s + 1, &v);
      if (n != 0) {
        d += _Utf8(v, d);
        Len = n + 1;
      }
    }
    if (Len == 0) {
      *d++ = *s++;
    } else {
      s += Len;
    }
  }
  *d = 0;
  return (uint32_t)(d - sText);
}
