/* The number reader: decimal, or hex after a lower-case "0x", at most 64
 * bits; the cursor stays put and the text names the fault on an error. */
#include <gtest/gtest.h>

#include "MON_NUMBER.h"

namespace {

TEST(MonNumber, DecimalUnlessLowerCaseHexPrefix) {
  struct CASE { const char* sText; uint64_t Want; const char* sErr; const char* sRest; };
  static const char sHex[] = "Expected a hexadecimal digit (0-9, A-F) after hex specified \"0x\"";
  static const char sDec[] = "Expected an decimal digit (0-9)";
  const CASE aCase[] = {
      {" 123,4", 123, "", ",4"},
      {"0x1F = 2", 0x1F, "", " = 2"},
      {"0xffffffffffffffff", UINT64_MAX, "", ""},
      {"0X10", 0, "", "X10"},  /* "X" is not the prefix: the number 0, then a letter */
      {"0x", 0, sHex, "0x"},
      {"0xg", 0, sHex, "0xg"},
      {"0x10000000000000000", 0, sHex, "0x10000000000000000"},
      {"18446744073709551616", 0, sDec, "18446744073709551616"},
      {"abc", 0, sDec, "abc"},
      {"", 0, sDec, ""},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    const char* s = c.sText;
    char acErr[128] = "stale";
    uint64_t v = MON_ParseNumber(&s, acErr, sizeof(acErr));
    EXPECT_EQ(v, c.Want);
    EXPECT_STREQ(acErr, c.sErr);
    if (c.sErr[0] == '\0') {
      EXPECT_STREQ(s, c.sRest);
    }
  }
}

}  // namespace
