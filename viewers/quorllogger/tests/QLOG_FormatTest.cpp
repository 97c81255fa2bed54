/* The transfer sizes and the default file name of a channel. */
#include <string>

#include <gtest/gtest.h>

#include "QLOG.h"

namespace {

// Checks the pure text helpers of the logger against tables of input and expected output, with no
// probe needed. The size cases sit on both sides of the unit limits and show that fractions are
// cut, not rounded: 1023999 leaves 1023 over 999 KB, and 1023 * 100 / 1024 gives 99.
struct SizeCase {
  uint64_t NumBytes;
  const char* sText;
};

TEST(QlogFormat, SizesInBytesKilobytesAndMegabytes) {
  const uint64_t Gi = 1024ull * 1024ull * 1024ull;
  const SizeCase aCase[] = {
      {0, "0 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1.00 KB"},
      {1536, "1.50 KB"},
      {1023999, "999.99 KB"},
      {1024000, "0.976 MB"},
      {1048576, "1.000 MB"},
      {5 * Gi, "5120.000 MB"},          /* past 32 bits */
      {5 * Gi + 524288, "5120.500 MB"},
  };
  for (const SizeCase& c : aCase) {
    char ac[32];
    QLOG_FormatSize(c.NumBytes, ac, sizeof(ac));
    EXPECT_STREQ(ac, c.sText) << c.NumBytes;
  }
}

// Separators and bytes outside printable ASCII become underscores but dots stay, so "../x" ends as
// ".._x", a plain name within one folder.
TEST(QlogFormat, ChannelNamesCannotLeaveTheLogFolder) {
  const struct {
    const char* sChannel;
    const char* sFile;
  } aCase[] = {
      {"Data", "QuorlLogger_Channel_Data.log"},
      {"../x", "QuorlLogger_Channel_.._x.log"},
      {"..\\..\\y", "QuorlLogger_Channel_.._.._y.log"},
      {"a\tb\x7F" "c\xC3", "QuorlLogger_Channel_a_b_c_.log"},
      {"", "QuorlLogger_Channel_.log"},
  };
  for (const auto& c : aCase) {
    char ac[300];
    QLOG_DefaultFileName(c.sChannel, ac, sizeof(ac));
    EXPECT_STREQ(ac, c.sFile) << c.sChannel;
  }
}

// "SWDX" shows that a matching start is not enough.
TEST(QlogFormat, InterfaceNamesIgnoreCase) {
  const struct {
    const char* sName;
    int Value;
  } aCase[] = {{"jtag", 0}, {"SWD", 1}, {"uart", 3}, {"Fine", 3}, {"ICSP", 4}, {"spi", 5}, {"c2", 6}, {"SWDX", -1}, {"", -1}};
  for (const auto& c : aCase) {
    EXPECT_EQ(QLOG_ParseInterface(c.sName), c.Value) << c.sName;
  }
}

}  // namespace
