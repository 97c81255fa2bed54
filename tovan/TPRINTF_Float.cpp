/* TPRINTF_Float: one double in the f, e and g styles of C. The value's
 * first 16 significant digits are taken from the C library's correctly
 * rounded "%.15e"; the layout, the rounding (half up at the last printed
 * digit), the signs and the padding are done here, so that digit positions
 * beyond the 16th are always 0. */
#include <math.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "TPRINTF.h"

namespace {

constexpr int kDigits = 16;

/* Significant digits with an implicit tail of zeros; the value is
 * 0.d0 d1 d2 ... times 10^(Exp + 1), i.e. d0 stands at 10^Exp. */
struct Decimal {
  std::string Digits;  /* empty: the value is 0 */
  int Exp = 0;
  char At(int i) const { return (i >= 0 && i < (int)Digits.size()) ? Digits[(size_t)i] : '0'; }
};

Decimal Digits16(double a) {
  Decimal d;
  if (a == 0.0) {
    return d;
  }
  char s[40];
  snprintf(s, sizeof(s), "%.15e", a);  /* d.ddddddddddddddde+XX */
  d.Digits.push_back(s[0]);
  d.Digits.append(s + 2, kDigits - 1);
  d.Exp = atoi(s + 2 + kDigits - 1 + 1);
  return d;
}

/* Keeps Keep significant digits, rounding half up at the last one. */
Decimal RoundTo(const Decimal& In, int Keep) {
  Decimal d = In;
  if (d.Digits.empty() || Keep >= (int)d.Digits.size()) {
    return d;
  }
  if (Keep < 0) {
    return Decimal{};
  }
  bool Up = d.Digits[(size_t)Keep] >= '5';
  d.Digits.resize((size_t)Keep);
  if (!Up) {
    if (d.Digits.empty()) {
      return Decimal{};
    }
    return d;
  }
  int i = Keep - 1;
  while (i >= 0 && d.Digits[(size_t)i] == '9') {
    d.Digits[(size_t)i] = '0';
    i--;
  }
  if (i >= 0) {
    d.Digits[(size_t)i]++;
  } else {
    d.Digits.insert(d.Digits.begin(), '1');
    d.Exp++;
  }
  return d;
}

std::string StyleF(const Decimal& In, int Prec, bool Alt) {
  Decimal d = RoundTo(In, In.Exp + 1 + Prec);
  std::string s;
  if (d.Digits.empty() || d.Exp < 0) {
    s = "0";
  } else {
    for (int i = 0; i <= d.Exp; i++) {
      s.push_back(d.At(i));
    }
  }
  if (Prec > 0 || Alt) {
    s.push_back('.');
  }
  for (int j = 1; j <= Prec; j++) {
    s.push_back(d.Digits.empty() ? '0' : d.At(d.Exp + j));
  }
  return s;
}

std::string StyleE(const Decimal& In, int Prec, bool Alt, bool Upper) {
  Decimal d = RoundTo(In, Prec + 1);
  std::string s(1, d.At(0));
  if (Prec > 0 || Alt) {
    s.push_back('.');
  }
  for (int i = 1; i <= Prec; i++) {
    s.push_back(d.At(i));
  }
  int e = d.Digits.empty() ? 0 : d.Exp;
  char t[16];
  snprintf(t, sizeof(t), "%c%c%02d", Upper ? 'E' : 'e', e < 0 ? '-' : '+', e < 0 ? -e : e);
  return s + t;
}

/* Without "#", trailing zeros of the fraction go, and a point left alone. */
void StripZeros(std::string& s) {
  size_t Point = s.find('.');
  if (Point == std::string::npos) {
    return;
  }
  size_t End = s.find_first_of("eE", Point);
  std::string Tail = End == std::string::npos ? "" : s.substr(End);
  std::string Head = s.substr(0, End);
  while (!Head.empty() && Head.back() == '0') {
    Head.pop_back();
  }
  if (!Head.empty() && Head.back() == '.') {
    Head.pop_back();
  }
  s = Head + Tail;
}

std::string StyleG(const Decimal& In, int Prec, bool Alt, bool Upper) {
  int P = Prec == 0 ? 1 : Prec;
  Decimal r = RoundTo(In, P);
  int X = r.Digits.empty() ? 0 : r.Exp;
  std::string s = (X < P && X >= -4) ? StyleF(In, P - 1 - X, Alt) : StyleE(In, P - 1, Alt, Upper);
  if (!Alt) {
    StripZeros(s);
  }
  return s;
}

}  // namespace

int TPRINTF_SnprintfFloat(char* sBuf, size_t Size, const char* sFormat, double Value) {
  const char* p = sFormat;
  if (*p++ != '%') {
    return -1;
  }
  bool Left = false, Plus = false, Space = false, Zero = false, Alt = false;
  for (;; p++) {
    if (*p == '-') Left = true;
    else if (*p == '+') Plus = true;
    else if (*p == ' ') Space = true;
    else if (*p == '0') Zero = true;
    else if (*p == '#') Alt = true;
    else break;
  }
  int Width = 0;
  while (*p >= '0' && *p <= '9') {
    Width = Width * 10 + (*p++ - '0');
    if (Width > 4096) {
      return -1;
    }
  }
  int Prec = 6;
  if (*p == '.') {
    p++;
    Prec = 0;
    while (*p >= '0' && *p <= '9') {
      Prec = Prec * 10 + (*p++ - '0');
      if (Prec > 4096) {
        return -1;
      }
    }
  }
  char Conv = *p;
  if (!Conv || !strchr("feEgGF", Conv) || p[1]) {
    return -1;
  }
  bool Upper = Conv == 'E' || Conv == 'G' || Conv == 'F';
  std::string Sign = signbit(Value) ? "-" : Plus ? "+" : Space ? " " : "";
  std::string Body;
  bool Finite = isfinite(Value);
  if (isnan(Value)) {
    Body = Upper ? "NAN" : "nan";
  } else if (isinf(Value)) {
    Body = Upper ? "INF" : "inf";
  } else {
    Decimal d = Digits16(fabs(Value));
    char c = (char)(Conv | 0x20);
    Body = c == 'f' ? StyleF(d, Prec, Alt) : c == 'e' ? StyleE(d, Prec, Alt, Upper) : StyleG(d, Prec, Alt, Upper);
  }
  std::string s;
  size_t Len = Sign.size() + Body.size();
  size_t Pad = (size_t)Width > Len ? (size_t)Width - Len : 0;
  if (Left) {
    s = Sign + Body + std::string(Pad, ' ');
  } else if (Zero && Finite) {
    s = Sign + std::string(Pad, '0') + Body;
  } else {
    s = std::string(Pad, ' ') + Sign + Body;
  }
  if (Size > 0) {
    size_t n = s.size() < Size - 1 ? s.size() : Size - 1;
    memcpy(sBuf, s.data(), n);
    sBuf[n] = 0;
  }
  return (int)s.size();
}
