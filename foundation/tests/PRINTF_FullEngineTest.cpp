// The full formatting engine: cutting and result, padding rules, one
// argument slot per conversion, flushing and custom conversions, and
// agreement with the C library where both define the same output.
#include "PRINTF.h"

#include <cstring>

#include <gtest/gtest.h>

#include <limits.h>
#include <stdio.h>

#include <string>

namespace {

// Without the format attribute, so that the engine's own rules (which differ
// from the C library's) can be exercised without compiler complaints.
int Fmt(char* sBuf, int32_t Size, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  int r = PRINTF_Vsnprintf(sBuf, Size, sFormat, Args);
  va_end(Args);
  return r;
}

std::string Str(const char* sFormat, ...) {
  char    ac[256];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  return ac;
}

TEST(PRINTF_FullEngine, CutsToSizeAndReturnsFullLength) {
  char ac[5] = {'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(9, PRINTF_Snprintf(ac, 5, "%s%d", "12345", 6789));
  EXPECT_STREQ("1234", ac);
  char One[1] = {'x'};
  EXPECT_EQ(3, PRINTF_Snprintf(One, 1, "abc"));
  EXPECT_EQ(0, One[0]);
}

TEST(PRINTF_FullEngine, PaddedNumbersCutAtEverySize) {
  // padding, zeros and digits go into the buffer as runs: each run is cut
  // where the buffer ends, and the result still counts all of it
  for (const char* f : {"%08X|%-6u|%5d", "%+.6d|%9X", "%-9u|%.3u"}) {
    for (int32_t Size = 1; Size <= 24; Size++) {
      char acOurs[32], acC[32];
      std::memset(acOurs, 'x', sizeof(acOurs));
      int r = PRINTF_Snprintf(acOurs, Size, f, 0xBEEFu, 42u, -7);
      int rc = snprintf(acC, (size_t)Size, f, 0xBEEFu, 42u, -7);
      EXPECT_EQ(rc, r) << f << " in " << Size;
      EXPECT_STREQ(acC, acOurs) << f << " in " << Size;
      EXPECT_EQ('x', acOurs[Size]) << f << " in " << Size;  // nothing past the buffer
    }
  }
}

TEST(PRINTF_FullEngine, PaddingRules) {
  EXPECT_EQ("   42|42   |-0042|00042|00001234|+7",
            Str("%5d|%-5d|%05d|%.5u|%08X|%+u", 42, 42, -42, 42, 0x1234, 7));
  struct {
    const char* sFormat;
    int         Value;
    const char* sExpected;
  } aCase[] = {
    {"%x", 255, "FF"},          // hex digits are always upper case
    {"%0d", 42, "42"},          // zero flag without a width prints as %d
    {"%5.3d", 42, "  042"},
    {"%05.3d", 42, "00042"},    // zero padding with a precision fills with zeros
    {"% d", 42, " 42"},
    {"% u", 42, " 42"},         // blank and plus signs also for unsigned
    {"%+d", -3, "-3"},
    {"%-+5d|", 3, "+3   |"},
    {"%#x", 255, "FF"},         // "#" has no effect
    {"%o", 8, "10"},
    {"%hhd", 5, "5"},
    {"%d", INT_MIN, "-2147483648"},
    {"%c", 0x141, "A"},         // low byte
    {"%5%", 0, "%"},            // width ignored, no argument
    {"%-7.3d|", 42, "042     |"},  // left-justified: the zeros do not shorten the padding
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(c.sExpected, Str(c.sFormat, c.Value)) << c.sFormat;
  }
}

TEST(PRINTF_FullEngine, StarWidthAndPrecision) {
  EXPECT_EQ("   42", Str("%*d", 5, 42));
  EXPECT_EQ("42   |", Str("%*d|", -5, 42));  // negative width: left-justify
  EXPECT_EQ("00042", Str("%.*d", 5, 42));
  EXPECT_EQ("abcdef", Str("%.*s", -1, "abcdef"));  // negative: no precision
  EXPECT_EQ("abc", Str("%.*s", 3, "abcdef"));
  EXPECT_EQ("", Str("%.s", "abc"));  // "." alone is precision 0
}

TEST(PRINTF_FullEngine, Strings) {
  EXPECT_EQ("(null)", Str("%s", (const char*)nullptr));
  EXPECT_EQ("   ab", Str("%.5s", "ab"));  // without a width the precision is the width
  EXPECT_EQ("ab   |", Str("%-5s|", "ab"));
}

TEST(PRINTF_FullEngine, OneSlotPerArgument) {
  long long v = (1LL << 32) + 5;
  EXPECT_EQ("5 next", Str("%lld %s", v, "next"));
  EXPECT_EQ("00000005", Str("%.08llX", v));
  // "%i" is no conversion of this engine: nothing printed, no argument taken.
  EXPECT_EQ("[]7", Str("[%i]%d", 7));
  EXPECT_EQ("[]7", Str("[%q]%d", 7));
  EXPECT_EQ("00001234", Str("%p", (void*)0x1234));
  EXPECT_EQ("ab", Str("ab%"));  // a format that ends inside a conversion
}

TEST(PRINTF_FullEngine, AgreesWithCLibrary) {
  const int aSigned[] = {0, 1, 7, 42, -42, 1000000, INT_MAX, INT_MIN, -1};
  for (const char* f : {"%d", "%5d", "%-5d|", "%05d", "%.3d", "%8.5d", "%+d", "% d", "%+6d"}) {
    for (int v : aSigned) {
      char acOurs[64], acC[64];
      Fmt(acOurs, sizeof(acOurs), f, v);
      snprintf(acC, sizeof(acC), f, v);
      EXPECT_STREQ(acC, acOurs) << f << " of " << v;
    }
  }
  const unsigned aUnsigned[] = {0u, 9u, 0x1234u, 0x80000000u, 0xFFFFFFFFu};
  for (const char* f : {"%u", "%9u", "%-10u|", "%.7u", "%o", "%012o", "%X", "%08X", "%.10X", "%-6X|", "%3X"}) {
    for (unsigned v : aUnsigned) {
      char acOurs[64], acC[64];
      Fmt(acOurs, sizeof(acOurs), f, v);
      snprintf(acC, sizeof(acC), f, v);
      EXPECT_STREQ(acC, acOurs) << f << " of " << v;
    }
  }
  for (const char* f : {"%s", "%10s", "%-10s|", "%.3s", "%8.3s", "%-8.3s|", "%c", "%%"}) {
    char acOurs[64], acC[64];
    if (f[1] == 'c') {
      Fmt(acOurs, sizeof(acOurs), f, 'Z');
      snprintf(acC, sizeof(acC), f, 'Z');
    } else {
      Fmt(acOurs, sizeof(acOurs), f, "abcdef");
      snprintf(acC, sizeof(acC), f, "abcdef");
    }
    EXPECT_STREQ(acC, acOurs) << f;
  }
}

struct FLUSH_SINK {
  PRINTF_BUF* pBuf;
  std::string Out;
  int         NumCalls;
};

void _FlushToString(PRINTF_FLUSH_DESC* pDesc) {
  FLUSH_SINK* pSink = (FLUSH_SINK*)pDesc->pContext0;
  pSink->Out.append(pSink->pBuf->pBuffer, (size_t)pSink->pBuf->Count);
  pSink->pBuf->Count = 0;
  pSink->NumCalls++;
}

int FormatFlushed(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  int r = PRINTF_Format(pBuf, pDesc, sFormat, Args);
  va_end(Args);
  return r;
}

TEST(PRINTF_FullEngine, FlushPassesEverythingOn) {
  char       ac[8];
  PRINTF_BUF Buf  = {ac, sizeof(ac), 0};
  FLUSH_SINK Sink = {&Buf, "", 0};
  PRINTF_FLUSH_DESC Desc = {&Sink, nullptr, _FlushToString};
  FormatFlushed(&Buf, &Desc, "Value %08X, name %s, count %d.", 0xCAFEu, "flash", 12345);
  EXPECT_EQ("Value 0000CAFE, name flash, count 12345.", Sink.Out);
  EXPECT_GE(Sink.NumCalls, 5);
}

void _Binary(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const PRINTF_OUTPUT_API* pAPI, va_list* pArgs, uint32_t,
             int32_t, int32_t) {
  unsigned v = va_arg(*pArgs, unsigned);
  pAPI->pfPutUnsigned(pBuf, pDesc, v, 2, 0, -1, -1);
}

TEST(PRINTF_FullEngine, CustomConversionTakesItsArgument) {
  static PRINTF_FORMATTER Node = {nullptr, _Binary, 'b'};
  PRINTF_AddFormatter(&Node);
  EXPECT_EQ("101-110-7", Str("%b-%_b-%d", 5u, 6u, 7));
}

}  // namespace
