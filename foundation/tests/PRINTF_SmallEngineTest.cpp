// The small formatting engine: 64-bit arguments with "ll", padding without
// flags, the end pointer, and agreement with the C library where both
// define the same output.
#include "PRINTF.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

namespace {

std::string Str(const char* sFormat, ...) {
  char    ac[256];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  return ac;
}

TEST(PRINTF_SmallEngine, LongLongAndLong) {
  unsigned long long v = (1ULL << 32) + 5;
  EXPECT_EQ("4294967301", Str("%llu", v));
  EXPECT_EQ("5", Str("%lu", v));  // one "l" changes nothing: 32 bits
  EXPECT_EQ("-5000000000", Str("%lld", -5000000000LL));
  EXPECT_EQ("-9223372036854775808", Str("%lli", (long long)INT64_MIN));
  EXPECT_EQ("123456789", Str("%llx", 0x123456789ULL));
  EXPECT_EQ("FFFFFFFFFFFFFFFF", Str("%llX", ~0ULL));
  EXPECT_EQ("00000000042", Str("%.11llu", 42ULL));
}

TEST(PRINTF_SmallEngine, PaddingWithoutFlags) {
  struct {
    const char* sFormat;
    int         Value;
    const char* sExpected;
  } aCase[] = {
    {"%08X", 0x1234, "    1234"},  // a leading 0 is only a digit of the width
    {"%5d", -42, "-   42"},        // the minus sign comes before the blanks
    {"%.5u", 42, "00042"},
    {"%7.4x", 0xAB, "   00ab"},
    {"%X", 0xAB, "AB"},
    {"%i", -7, "-7"},
    {"%c", 'Q', "Q"},
    {"%%", 0, "%"},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(c.sExpected, Str(c.sFormat, c.Value)) << c.sFormat;
  }
  EXPECT_EQ("ab", Str("%10.1s", "ab"));  // width and precision ignored for strings
  EXPECT_EQ("(null)", Str("%s", (const char*)nullptr));
  EXPECT_EQ("    1234", Str("%p", (void*)0x1234));
  EXPECT_EQ("[]7", Str("[%q]%d", 7));  // unknown: no output, no argument
}

TEST(PRINTF_SmallEngine, CutsAndPointsAtTheNul) {
  char  ac[4];
  char* pEnd = UTIL_Snprintf(ac, 4, "%s", "123456789");
  EXPECT_EQ(ac + 3, pEnd);
  EXPECT_EQ(0, *pEnd);
  EXPECT_STREQ("123", ac);
  char One[1] = {'x'};
  EXPECT_EQ(One, UTIL_Snprintf(One, 1, "%u", 12345u));
  EXPECT_EQ(0, One[0]);
  char ac8[8];
  EXPECT_EQ(ac8 + 7, UTIL_Snprintf(ac8, 8, "%08X%u", 0x12u, 77u));
  EXPECT_STREQ("      1", ac8);
}

TEST(PRINTF_SmallEngine, AgreesWithCLibrary) {
  const unsigned aValues[] = {0u, 1u, 42u, 65535u, 0x80000000u, 0xFFFFFFFFu};
  for (const char* f : {"%u", "%10u", "%x", "%X", "%.8X", "%12.9x", "%3u"}) {
    for (unsigned v : aValues) {
      char acOurs[64], acC[64];
      UTIL_Snprintf(acOurs, sizeof(acOurs), f, v);
      snprintf(acC, sizeof(acC), f, v);
      EXPECT_STREQ(acC, acOurs) << f << " of " << v;
    }
  }
  for (int v : {0, 5, -5, INT_MAX, INT_MIN}) {
    char acOurs[64], acC[64];
    UTIL_Snprintf(acOurs, sizeof(acOurs), "%d|%i", v, v);
    snprintf(acC, sizeof(acC), "%d|%i", v, v);
    EXPECT_STREQ(acC, acOurs);
  }
  for (long long v : {0LL, 1LL << 40, -(1LL << 40), (long long)INT64_MAX}) {
    char acOurs[64], acC[64];
    UTIL_Snprintf(acOurs, sizeof(acOurs), "%lld %llu %llx", v, (unsigned long long)v, (unsigned long long)v);
    snprintf(acC, sizeof(acC), "%lld %llu %llx", v, (unsigned long long)v, (unsigned long long)v);
    EXPECT_STREQ(acC, acOurs);
  }
}

}  // namespace
