/*
 * HEXEDIT_Text: hexadecimal texts of the data windows' commands. The text
 * is checked whole first; only a text that passes is converted, with the
 * foundation's UTIL_ParseHex64.
 */
#include "HEXEDIT_Text.h"

#include "UTIL.h"

static int _IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HEXEDIT_ParseHexText(const char* sText, uint64_t* pValue) {
  uint64_t Dummy;
  uint64_t* pOut = pValue != nullptr ? pValue : &Dummy;
  *pOut = 0;
  if (sText == nullptr) {
    return -1;
  }
  const char* s = sText;
  while (_IsBlank(*s)) {
    s++;
  }
  const char* pStart = s;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s += 2;
  }
  const char* pDigits = s;
  while (*s == '0') {
    s++;
  }
  int NumSignificant = 0;
  for (; UTIL_HexCharToVal((unsigned char)*s) >= 0; s++) {
    NumSignificant++;
  }
  if (s == pDigits || NumSignificant > 16) {
    return -1;
  }
  while (_IsBlank(*s)) {
    s++;
  }
  if (*s != 0) {
    return -1;
  }
  const char* pCursor = pStart;
  uint64_t Value;
  if (UTIL_ParseHex64(&pCursor, &Value) != 0) {
    return -1;
  }
  *pOut = Value;
  return 0;
}

uint64_t HEXEDIT_HexTextValue(const char* sText) {
  uint64_t Value;
  return HEXEDIT_ParseHexText(sText, &Value) == 0 ? Value : 0;
}
