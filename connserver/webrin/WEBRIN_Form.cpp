/*
 * WEBRIN form parameters and the CGI call: name=value pairs separated by
 * "&", each handed to the CGI function of its name, the rest to the
 * application's parameter function.
 */
#include <string.h>

#include "WEBRIN_Internal.h"

// Splits form text into pairs and finds the function that takes each name. WEBRIN__ParseForm
// builds name and value as two strings in one buffer and passes them to WEBRIN__CallCGI, which
// walks the CGI table; -1 from there means no taker, and the pair goes to pfParam. A listed name
// without a function still counts as taken. The include tags of HTML files use the same lookup.
int WEBRIN__CallCGI(WEBRIN_CONNECTION* pConn, const char* sName, uint32_t NameLen, const char* sParam) {
  const WEBRIN_APP_TABLES* pT = pConn->pSetup->pTables;
  const WEBRIN_CGI* p = pT ? pT->paCGI : nullptr;
  if (p == nullptr) return -1;
  for (; p->sName; ++p) {
    if (strlen(p->sName) == NameLen && memcmp(p->sName, sName, NameLen) == 0) {
      if (p->pfFunc) p->pfFunc(&pConn->Out, sParam);
      return 0;
    }
  }
  // p now stands on the nameless end row, whose pfDefault takes the names not listed.
  if (p->pfDefault == nullptr) return -1;
  char acName[128];
  if (NameLen >= sizeof(acName)) NameLen = sizeof(acName) - 1;
  memcpy(acName, sName, NameLen);
  acName[NameLen] = 0;
  p->pfDefault(&pConn->Out, acName, sParam);
  return 0;
}

static int _IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

static int _IsValueChar(char c) {
  // strchr also finds the terminating zero, so a null character must be ruled out first.
  return _IsNameChar(c) || (c && strchr("!$'()*@", c));
}

static int _Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void WEBRIN__ParseForm(WEBRIN_CONNECTION* pConn, const char* pText, uint32_t Len, int Decode) {
  char acPair[512];
  uint32_t i = 0;
  while (i < Len) {
    uint32_t n = 0;
    while (i < Len && _IsNameChar(pText[i])) {
      if (n >= 509) return;
      acPair[n++] = pText[i++];
    }
    if (n == 0 || i >= Len || pText[i] != '=') return;
    ++i;
    uint32_t NameLen = n;
    acPair[n++] = 0;
    char* sValue = acPair + n;
    int End = 0;
    while (i < Len && pText[i] != '&') {
      char c = pText[i];
      if (c == 0) {
        // A null or a bad character ends the parse, but the pair read so far is still delivered.
        End = 1;
        break;
      }
      if (Decode) {
        if (c == '%') {
          // Both digits must lie inside the text. "%41" gives 4 and 1, so 4 * 16 + 1 = 65, an "A".
          int h = i + 2 < Len ? _Hex(pText[i + 1]) : -1;
          int l = h >= 0 ? _Hex(pText[i + 2]) : -1;
          if (l < 0) {
            End = 1;
            break;
          }
          c = (char)(h * 16 + l);
          i += 2;
        } else if (c == '+') {
          c = ' ';
        } else if (!_IsValueChar(c)) {
          End = 1;
          break;
        }
      }
      // Index 511 is kept for the terminating null.
      if (n >= 511) return;
      acPair[n++] = c;
      ++i;
    }
    acPair[n] = 0;
    if (WEBRIN__CallCGI(pConn, acPair, NameLen, sValue) < 0) {
      const WEBRIN_APP_TABLES* pT = pConn->pSetup->pTables;
      if (pT && pT->pfParam) pT->pfParam(&pConn->Out, acPair, sValue);
    }
    if (End) return;
    ++i;  // the "&"
  }
}
