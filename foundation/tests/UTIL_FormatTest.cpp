// Byte counts, addresses and version numbers as text.
#include "UTIL.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Compares the text and the return value of the formatters with tables of expected results, and
// the parts of a decoded version number likewise. The return values follow different rules: a size
// gives its text length, while an address gives 0 when lower case is asked for.
TEST(UTIL_Format, FormatSize) {
  // The largest unit that gives a whole or half number is used, so no digits are lost: 1536 is
  // "1.5 KB", but 1280 would be 1.25 KB and stays in bytes. GB is the largest unit here, hence
  // "5120 GB".
  struct {
    uint64_t    NumBytes;
    const char* sText;
  } aCase[] = {
    {0, "0 Bytes"},
    {1, "1 Byte"},
    {2, "2 Bytes"},
    {512, "512 Bytes"},
    {1000, "1000 Bytes"},
    {1024, "1 KB"},
    {1536, "1.5 KB"},
    {1537, "1537 Bytes"},
    {2048, "2 KB"},
    {1024 + 256, "1280 Bytes"},
    {3u << 20, "3 MB"},
    {(3u << 20) + (1u << 19), "3.5 MB"},
    {(1u << 19), "512 KB"},  // half a MB below 1 MB stays in KB
    {0x40100000, "1025 MB"},
    {1ull << 30, "1 GB"},
    {3ull << 29, "1.5 GB"},
    {1ull << 29, "512 MB"},
    {5000000001ull, "5000000001 Bytes"},  // the whole 64-bit count
    {5ull << 40, "5120 GB"},
  };
  for (const auto& c : aCase) {
    char ac[32];
    int  r = UTIL_FormatSize(c.NumBytes, ac, sizeof(ac));
    EXPECT_STREQ(c.sText, ac) << c.NumBytes;
    EXPECT_EQ((int)strlen(c.sText), r);
  }
  char acSmall[4];
  EXPECT_EQ(6, UTIL_FormatSize(1536, acSmall, sizeof(acSmall)));  // full length, text cut
  EXPECT_STREQ("1.5", acSmall);
}

TEST(UTIL_Format, FormatAddr) {
  // Values that fit 32 bits are padded to 8 digits, larger ones to 16. The upper-case result
  // counts the prefix: 2 + 8 = 10.
  struct {
    uint64_t    Value;
    int         Flags;
    const char* sText;
    int         Result;
  } aCase[] = {
    {0x12345678, 0, "0x12345678", 10},
    {0x100000000ull, 0, "0x0000000100000000", 18},
    {0xABCDEF, UTIL_FORMAT_ADDR_NO_0X, "00ABCDEF", 8},
    {0xABCDEF, UTIL_FORMAT_ADDR_LOWER, "0x00abcdef", 0},
    {0xFFFFFFFFFFFFFFFFull, UTIL_FORMAT_ADDR_NO_0X | UTIL_FORMAT_ADDR_LOWER, "ffffffffffffffff", 0},
  };
  for (const auto& c : aCase) {
    char ac[32];
    EXPECT_EQ(c.Result, UTIL_FormatAddr(ac, sizeof(ac), c.Value, c.Flags));
    EXPECT_STREQ(c.sText, ac);
  }
}

TEST(UTIL_Format, DecodeVersion) {
  // The last two decimal digits are the revision: 1 to 26 give a to z, and above that z is
  // followed by the excess over 26. So 123456 is 12, 34 and 56 - 26 = 30, "z30".
  struct {
    uint32_t    Version;
    int         Major, Minor;
    const char* sRevision;
  } aCase[] = {
    {96400, 9, 64, ""}, {96427, 9, 64, "z01"}, {96405, 9, 64, "e"}, {96426, 9, 64, "z"},
    {96499, 9, 64, "z73"}, {80000, 8, 0, ""}, {123456, 12, 34, "z30"},
  };
  for (const auto& c : aCase) {
    UTIL_VERSION_INFO Info;
    // The filler makes a field that was not written show up, including a missing terminator of an
    // empty revision.
    memset(&Info, 0x55, sizeof(Info));
    UTIL_DecodeVersion(&Info, c.Version);
    EXPECT_EQ(c.Major, Info.Major) << c.Version;
    EXPECT_EQ(c.Minor, Info.Minor) << c.Version;
    EXPECT_STREQ(c.sRevision, Info.acRevision) << c.Version;
  }
  UTIL_DecodeVersion(nullptr, 96400);  // nothing happens
}

TEST(UTIL_Format, MakerConstants) {
  EXPECT_STRNE("", UTIL_GetCompanyName());
  int Year = UTIL_GetBuildYear();
  EXPECT_GE(Year, 2024);
  EXPECT_LE(Year, 9999);
}

}  // namespace
