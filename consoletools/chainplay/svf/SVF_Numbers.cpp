/* SVF_Numbers: integers, real numbers and state names of the SVF text.
 * Integers are decimal or "0x" hexadecimal and must fit 32 bits (a bit or
 * clock count beyond that would silently become another number). A real
 * number is converted exactly: its digits and exponent give a decimal
 * string that is shifted by the exponent, truncated towards 0, and must fit
 * 63 bits. */
#include "SVF_Internal.h"

#include <string>

#include "TAP.h"

namespace {
bool _IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* const kNotInteger = "Expected an integer value";

/* An optional "+" or "-": -1 after "-", else 1. */
int _TakeSign() {
  char c = SVF_Peek();
  if (c != '+' && c != '-') {
    return 1;
  }
  SVF_Advance(1);
  return c == '-' ? -1 : 1;
}

/* Decimal digits without leading zeros into a 63-bit value. */
bool _DigitsToValue(const std::string& sDigits, int64_t* pValue) {
  uint64_t v = 0;
  for (char c : sDigits) {
    if (v > (uint64_t)INT64_MAX / 10 || v * 10 + (uint64_t)(c - '0') > (uint64_t)INT64_MAX) {
      return false;
    }
    v = v * 10 + (uint64_t)(c - '0');
  }
  *pValue = (int64_t)v;
  return true;
}
}  // namespace

int SVF_ReadInteger(uint32_t* pValue) {
  *pValue = 0;
  if (SVF_Lexer()->HasError) {
    return -1;
  }
  SVF_SkipWhite();
  uint64_t v = 0;  /* stops growing once past 32 bits */
  if (SVF_Peek() == '0' && SVF_PeekAt(1) == 'x') {
    SVF_Advance(2);
    if (SVF_HexDigit(SVF_Peek()) < 0) {
      return SVF_SyntaxError("Expected a hexadecimal digit (0..9, A..F) after hex specified \"0x\"");
    }
    for (int d; (d = SVF_HexDigit(SVF_Peek())) >= 0; SVF_Advance(1)) {
      v = v > 0xFFFFFFFFull ? v : v * 16 + (uint64_t)d;
    }
  } else if (_IsDigit(SVF_Peek())) {
    for (; _IsDigit(SVF_Peek()); SVF_Advance(1)) {
      v = v > 0xFFFFFFFFull ? v : v * 10 + (uint64_t)(SVF_Peek() - '0');
    }
  } else {
    return SVF_SyntaxError("%s", kNotInteger);
  }
  if (v > 0xFFFFFFFFull) {
    return SVF_SyntaxError("%s", kNotInteger);
  }
  *pValue = (uint32_t)v;
  return 0;
}

int SVF_ReadReal(int Scale, int64_t* pValue) {
  *pValue = 0;
  if (SVF_Lexer()->HasError) {
    return -1;
  }
  SVF_SkipWhite();
  int Sign = _TakeSign();
  if (!_IsDigit(SVF_Peek())) {
    return SVF_SyntaxError("%s", kNotInteger);
  }
  std::string sDigits;  /* all digits of the mantissa, leading zeros left out */
  int64_t NumFraction = 0;
  auto Take = [&]() {
    if (!sDigits.empty() || SVF_Peek() != '0') {
      sDigits += SVF_Peek();
    }
    SVF_Advance(1);
  };
  while (_IsDigit(SVF_Peek())) {
    Take();
  }
  if (SVF_Peek() == '.') {
    SVF_Advance(1);
    if (!_IsDigit(SVF_Peek())) {
      return SVF_SyntaxError("%s", kNotInteger);
    }
    for (; _IsDigit(SVF_Peek()); ++NumFraction) {
      Take();
    }
  }
  int64_t Exp = 0;
  if (SVF_Peek() == 'E' || SVF_Peek() == 'e') {
    SVF_Advance(1);
    int ExpSign = _TakeSign();
    if (!_IsDigit(SVF_Peek())) {
      return SVF_SyntaxError("%s", kNotInteger);
    }
    for (; _IsDigit(SVF_Peek()); SVF_Advance(1)) {
      if (Exp < 1000000000) {  /* far beyond any digit count: the value is 0 or does not fit */
        Exp = Exp * 10 + (SVF_Peek() - '0');
      }
    }
    Exp *= ExpSign;
  }
  /* the value is sDigits * 10^Shift */
  int64_t Shift = Exp + Scale - NumFraction;
  if (sDigits.empty()) {
    return 0;
  }
  if (Shift >= 0) {
    if ((int64_t)sDigits.size() + Shift > 19) {
      return SVF_SyntaxError("%s", kNotInteger);
    }
    sDigits.append((size_t)Shift, '0');
  } else if (-Shift >= (int64_t)sDigits.size()) {
    return 0;  /* below one unit */
  } else {
    sDigits.resize(sDigits.size() - (size_t)-Shift);
  }
  int64_t v = 0;
  if (!_DigitsToValue(sDigits, &v)) {
    return SVF_SyntaxError("%s", kNotInteger);
  }
  *pValue = Sign * v;
  return 0;
}

int SVF_ReadState(int* pState) {
  static const int aOrder[] = {TAP_RESET,    TAP_IDLE,     TAP_DRSELECT, TAP_DRCAPTURE, TAP_DRSHIFT,  TAP_DREXIT1,
                               TAP_DRPAUSE,  TAP_DREXIT2,  TAP_DRUPDATE, TAP_IRSELECT,  TAP_IRCAPTURE, TAP_IRSHIFT,
                               TAP_IREXIT1,  TAP_IRPAUSE,  TAP_IREXIT2,  TAP_IRUPDATE};
  *pState = TAP_UNKNOWN;
  if (SVF_Lexer()->HasError) {
    return -1;
  }
  for (int State : aOrder) {
    if (SVF_MatchWord(TAP_GetSVFName(State))) {
      *pState = State;
      return 0;
    }
  }
  return SVF_SyntaxError("Invalid state identifier !");
}

int SVF_ReadStableState(int* pState) {
  if (SVF_ReadState(pState) != 0) {
    return -1;
  }
  if (!TAP_IsStable(*pState)) {
    return SVF_SyntaxError("\"%s\" is not a stable JTAG state !", TAP_GetSVFName(*pState));
  }
  return 0;
}
