// Bounded copies and appends, case handling and comparisons.
#include "UTIL.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

TEST(UTIL_Text, CopyString) {
  char ac[8];
  memset(ac, 'x', sizeof(ac));
  EXPECT_EQ(7, UTIL_CopyString(ac, "abcdef", 4));  // cut: result above the size
  EXPECT_STREQ("abc", ac);
  EXPECT_EQ('x', ac[4]);
  EXPECT_EQ(4, UTIL_CopyString(ac, "abc", sizeof(ac)));
  EXPECT_STREQ("abc", ac);
  memset(ac, 'x', sizeof(ac));
  EXPECT_EQ(UTIL_ERR_GENERAL, UTIL_CopyString(ac, "abc", 0));
  EXPECT_EQ(UTIL_ERR_GENERAL, UTIL_CopyString(ac, nullptr, sizeof(ac)));
  EXPECT_EQ(UTIL_ERR_GENERAL, UTIL_CopyString(nullptr, "abc", sizeof(ac)));
  EXPECT_EQ('x', ac[0]);  // nothing written
  EXPECT_EQ(7, UTIL_CopyStringN(ac, "abcdef", 2, sizeof(ac)));
  EXPECT_STREQ("ab", ac);
  EXPECT_EQ(7, UTIL_CopyStringN(ac, "abcdef", 0xFFFFFFFFu, 4));  // count + 1 does not wrap
  EXPECT_STREQ("abc", ac);
}

TEST(UTIL_Text, AppendString) {
  char ac[8] = "abc";
  EXPECT_EQ(3, UTIL_AppendString(ac, "de", sizeof(ac)));
  EXPECT_STREQ("abcde", ac);
  EXPECT_EQ(5, UTIL_AppendString(ac, "wxyz", sizeof(ac)));
  EXPECT_STREQ("abcdewx", ac);
  EXPECT_EQ(4, UTIL_AppendString(ac, "123", sizeof(ac)));  // full: unchanged, still source length + 1
  EXPECT_STREQ("abcdewx", ac);

  char acN[8] = "ab";
  EXPECT_EQ(4, UTIL_AppendStringN(acN, "cdef", 2, sizeof(acN)));  // new length
  EXPECT_STREQ("abcd", acN);
  EXPECT_EQ(7, UTIL_AppendStringN(acN, "123456", 10, sizeof(acN)));
  EXPECT_STREQ("abcd123", acN);
  EXPECT_EQ(3, UTIL_AppendStringN(acN, "xyz", 3, sizeof(acN)));  // nothing appended: source length
  EXPECT_STREQ("abcd123", acN);
}

TEST(UTIL_Text, AppendNeverReadsPastAnUnterminatedBuffer) {
  // The buffer sits at the end of a heap block so that AddressSanitizer
  // sees any read or write beyond it.
  for (int Variant = 0; Variant < 2; Variant++) {
    char* p = new char[6];
    memcpy(p, "abcdef", 6);  // no NUL inside the size
    int r = Variant == 0 ? UTIL_AppendString(p, "xy", 6) : UTIL_AppendStringN(p, "xy", 2, 6);
    EXPECT_EQ(Variant == 0 ? 3 : 2, r);
    EXPECT_STREQ("abcde", p);  // terminated at its last place, nothing appended
    delete[] p;
  }
}

TEST(UTIL_Text, StrNLenCountsAtMostMax) {
  EXPECT_EQ(3u, UTIL_StrNLen("abc", 10));
  EXPECT_EQ(3u, UTIL_StrNLen("abc", 3));
  EXPECT_EQ(2u, UTIL_StrNLen("abc", 2));
  EXPECT_EQ(0u, UTIL_StrNLen("abc", 0));
  EXPECT_EQ(0u, UTIL_StrNLen("", 5));
  EXPECT_EQ(0u, UTIL_StrNLen(nullptr, 5));
  // No NUL within Max: at the end of a heap block, so that AddressSanitizer
  // sees a read beyond it.
  char* p = new char[4];
  memcpy(p, "wxyz", 4);
  EXPECT_EQ(4u, UTIL_StrNLen(p, 4));
  delete[] p;
}

TEST(UTIL_Text, CaseAndCompare) {
  char ac[] = "Dev-\xC4ice_9";
  UTIL_StrToLower(ac);
  EXPECT_STREQ("dev-\xC4ice_9", ac);
  UTIL_StrToUpper(ac);
  EXPECT_STREQ("DEV-\xC4ICE_9", ac);
  EXPECT_EQ('a', UTIL_ToLower('A'));
  EXPECT_EQ('[', UTIL_ToLower('['));
  EXPECT_EQ(0xC4, UTIL_CharToLower(0xC4));
  EXPECT_EQ('Z', UTIL_ToUpper('z'));

  struct {
    const char* a;
    const char* b;
    int         Sign;
  } aCase[] = {
    {"Device", "DEVICE", 0}, {"abc", "abd", -1}, {"abd", "ABC", 1}, {"ab", "abc", -1}, {"abc", "ab", 1},
    {"", "", 0},             {"x\x80", "x\x81", -1},  // bytes of 0x80 and above stay distinct
    {"x\xC4", "x\xE4", -1},  // no case folding outside ASCII; signed 8-bit difference
  };
  for (const auto& c : aCase) {
    int r = UTIL_CompareNoCase(c.a, c.b);
    EXPECT_EQ(c.Sign, (r > 0) - (r < 0)) << c.a << " / " << c.b;
  }
  EXPECT_EQ(0, UTIL_CompareNoCaseN("Device=x", "DEVICE=y", 7));
  EXPECT_NE(0, UTIL_CompareNoCaseN("Device=x", "DEVICE=y", 8));
  EXPECT_EQ(0, UTIL_CompareNoCaseN("ab", "AB", 100));  // stops after the NUL that matched
}

TEST(UTIL_Text, EditsAndClasses) {
  char ac[] = "a,b,,c";
  UTIL_ReplaceChar(ac, ',', ';');
  EXPECT_STREQ("a;b;;c", ac);
  EXPECT_EQ(1, UTIL_FindChar(ac, ';'));
  EXPECT_EQ(UTIL_NOT_FOUND, UTIL_FindChar(ac, 'z'));
  const char* s = " \t\r\n x";
  EXPECT_EQ('x', *UTIL_EatWhite(&s));
  EXPECT_EQ('x', *s);
  EXPECT_EQ(1, UTIL_IsDecString(""));
  EXPECT_EQ(1, UTIL_IsDecString("0123"));
  EXPECT_EQ(0, UTIL_IsDecString("12a"));
  EXPECT_EQ(11, UTIL_HexCharToVal('b'));
  EXPECT_EQ(15, UTIL_HexCharToVal('F'));
  EXPECT_EQ(UTIL_NOT_FOUND, UTIL_HexCharToVal('g'));
  EXPECT_EQ('c', UTIL_HexDigitChar(0x1C, 1));
  EXPECT_EQ('C', UTIL_HexDigitChar(0x1C, 0));
  EXPECT_EQ(3u, UTIL_StrLen("abc"));
  EXPECT_EQ(0u, UTIL_StrLen(nullptr));
}

TEST(UTIL_Text, AsciiWithoutDoubleQuote) {
  struct CASE {
    const char* s;
    int         Expected;
  } aCase[] = {
    {"", 1}, {"lab", 1}, {"a\"b", 0}, {"\"", 0}, {"caf\x80", 0}, {"\xFF", 0}, {"tab\there\x01\x7F", 1},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(c.Expected, UTIL_IsAsciiNoQuote(c.s));
  }
  EXPECT_EQ(0, UTIL_IsAsciiNoQuote(nullptr));
}

}  // namespace
