// Tokenizer: structured steps with first-error-wins, bounded numbers,
// quoted strings, CSV fields (quotes, lone quotes, blanks) and line skipping.
#include "PARSE.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

TEST(PARSE, FirstErrorWinsAndCursorStays) {
  char        acErr[64] = "";
  const char* s         = "  Key = 12x";
  PARSE_SkipSpaces(&s);
  PARSE_ExpectString(acErr, sizeof(acErr), &s, "Key");
  PARSE_SkipSpaces(&s);
  PARSE_ExpectChar(acErr, sizeof(acErr), &s, '=');
  int32_t v = -1;
  PARSE_GetInt(acErr, sizeof(acErr), &s, &v, 0, 100);
  EXPECT_STREQ("", acErr);
  EXPECT_EQ(12, v);
  PARSE_ExpectChar(acErr, sizeof(acErr), &s, ';');
  EXPECT_STREQ("Expected ';', got 'x'", acErr);
  const char* pAt = s;
  PARSE_ExpectChar(acErr, sizeof(acErr), &s, 'x');  // would match, but an error is set
  PARSE_ExpectString(acErr, sizeof(acErr), &s, "x");
  EXPECT_EQ(pAt, s);
  EXPECT_STREQ("Expected ';', got 'x'", acErr);

  char acShort[10] = "";
  s = "abc";
  PARSE_ExpectString(acShort, sizeof(acShort), &s, "Device");
  EXPECT_STREQ("Expected ", acShort);  // cut to the buffer
  char acErr2[32] = "";
  s = "device";
  PARSE_ExpectString(acErr2, sizeof(acErr2), &s, "Device");  // case counts
  EXPECT_STREQ("Expected \"Device\"", acErr2);
}

TEST(PARSE, GetInt) {
  struct {
    const char* sText;
    int32_t     Min, Max;
    const char* sErr;
    int32_t     Value;
    int         Consumed;
  } aCase[] = {
    {"300", 0, 255, "", 255, 3},
    {" -7;", 0, 255, "", -7, 3},  // min applies to the magnitude
    {"+5", 0, 255, "", 5, 2},
    {"3", 5, 255, "Expected a value >= 5", 99, 0},
    {"x", 0, 255, "Expecting a number", 99, 0},
    {"", 0, 255, "Expecting a number", 99, 0},
    {"99999999999999999999", 0, INT32_MAX, "", INT32_MAX, 20},  // saturates, no overflow
    {"-99999999999999999999", 0, INT32_MAX, "", -INT32_MAX, 21},
  };
  for (const auto& c : aCase) {
    char        acErr[64] = "";
    const char* s         = c.sText;
    int32_t     v         = 99;
    PARSE_GetInt(acErr, sizeof(acErr), &s, &v, c.Min, c.Max);
    EXPECT_STREQ(c.sErr, acErr) << c.sText;
    EXPECT_EQ(c.Value, v) << c.sText;
    if (c.sErr[0] == 0) {
      EXPECT_EQ(c.sText + c.Consumed, s) << c.sText;
    }
  }
}

TEST(PARSE, GetI64) {
  struct {
    const char* sText;
    int64_t     Min, Max;
    const char* sErr;
    int64_t     Value;
    int         Consumed;
  } aCase[] = {
    {"0X10", 0, 100, "", 0, 1},  // only a lower-case x starts a hex number
    {"0x10", 0, 100, "", 16, 4},
    {" -12", -100, 100, "", -12, 4},
    {"abc", -100, 100, "", 0, 0},  // no digit reads as 0
    {"5000000000", 0, 4000000000LL, "Expected a value <= 4000000000", 7, 0},
    {"-5000000000", -4000000000LL, 0, "Expected a value >= -4000000000", 7, 0},
    {"99999999999999999999", 0, INT64_MAX, "", INT64_MAX, 20},
    {"-9223372036854775808", INT64_MIN, 0, "", INT64_MIN, 20},
    {"-99999999999999999999", INT64_MIN, 0, "", INT64_MIN, 21},
    {"0xFFFFFFFFFFFFFFFFFF", 0, INT64_MAX, "", INT64_MAX, 20},
  };
  for (const auto& c : aCase) {
    char        acErr[64] = "";
    const char* s         = c.sText;
    int64_t     v         = 7;
    PARSE_GetI64(acErr, sizeof(acErr), &s, &v, c.Min, c.Max);
    EXPECT_STREQ(c.sErr, acErr) << c.sText;
    EXPECT_EQ(c.Value, v) << c.sText;
    if (c.sErr[0] == 0) {
      EXPECT_EQ(c.sText + c.Consumed, s) << c.sText;
    }
  }
}

TEST(PARSE, GetHex) {
  struct {
    const char* sText;
    uint32_t    Min, Max;
    const char* sErr;
    uint32_t    Value;
    int         Consumed;
  } aCase[] = {
    {"1E240", 0, 0xFFFFFFFF, "", 0x1E240, 5},
    {" \tffZ", 0, 0xFFFFFFFF, "", 0xFF, 4},
    {"x1", 0, 0xFFFFFFFF, "Expecting a number", 7, 0},
    {"", 0, 0xFFFFFFFF, "Expecting a number", 7, 0},
    {"0x10", 0, 0xFFFFFFFF, "", 0, 1},  // no "0x": the digit 0, then the cursor stops at the x
    {"F", 0x10, 0xFFFFFFFF, "Expected a value >= 10", 7, 0},
    {"200", 0, 0xFF, "", 0xFF, 3},  // limited to the maximum
    {"123456789ABC", 0, 0xFFFFFFFF, "", 0xFFFFFFFF, 12},  // saturates, no wrap
  };
  for (const auto& c : aCase) {
    char        acErr[64] = "";
    const char* s         = c.sText;
    uint32_t    v         = 7;
    PARSE_GetHex(acErr, sizeof(acErr), &s, &v, c.Min, c.Max);
    EXPECT_STREQ(c.sErr, acErr) << c.sText;
    EXPECT_EQ(c.Value, v) << c.sText;
    EXPECT_EQ(c.sText + (c.sErr[0] == 0 ? c.Consumed : 0), s) << c.sText;
  }
  char acErr[64] = "set";
  const char* s = "12";
  uint32_t v = 7;
  PARSE_GetHex(acErr, sizeof(acErr), &s, &v, 0, 0xFF);  // an error is set: nothing
  EXPECT_EQ(7u, v);
}

TEST(PARSE, GetQuotedString) {
  struct {
    const char* sText;
    uint32_t    Size;
    int         Failed;
    const char* sValue;
    int         Consumed;
  } aCase[] = {
    {" \"abc\" rest", 16, 0, "abc", 6},
    {"\"\"", 16, 0, "", 2},
    {"abc", 16, 1, "", 0},
    {"\"abc", 16, 1, "abc", 4},
    {"\"abcdef\"", 4, 1, "abc", 4},  // longer than the buffer
    {"\"abc\"", 4, 0, "abc", 5},
  };
  for (const auto& c : aCase) {
    char        ac[17];
    int         Failed = 0;
    const char* s      = c.sText;
    memset(ac, 'x', sizeof(ac));
    PARSE_GetQuotedString(&Failed, &s, ac, c.Size);
    EXPECT_EQ(c.Failed, Failed) << c.sText;
    EXPECT_STREQ(c.sValue, ac) << c.sText;
    if (!c.Failed) {
      EXPECT_EQ(c.sText + c.Consumed, s) << c.sText;
    }
    EXPECT_EQ('x', ac[c.Size]) << c.sText;  // nothing beyond the size
  }
  int         Failed = 1;
  const char* s      = "\"abc\"";
  char        ac[8]  = "keep";
  PARSE_GetQuotedString(&Failed, &s, ac, sizeof(ac));
  EXPECT_STREQ("keep", ac);
}

std::vector<std::string> Fields(const char* sLine, size_t* pConsumed = nullptr) {
  // A heap copy of exactly the line, so any write before or after it is seen.
  size_t Len = strlen(sLine);
  char*  p   = new char[Len + 1];
  memcpy(p, sLine, Len + 1);
  char*                    s = p;
  std::vector<std::string> v;
  while (*s != 0 && *s != '\r' && *s != '\n') {
    v.push_back(PARSE_GetCsvField(&s));
  }
  if (pConsumed != nullptr) {
    *pConsumed = (size_t)(s - p);
  }
  delete[] p;
  return v;
}

TEST(PARSE, CsvFields) {
  using V = std::vector<std::string>;
  struct {
    const char* sLine;
    V           Want;
  } aCase[] = {
    {"a;b;c", V{"a", "b", "c"}},
    {"  a ; b\t;c  ", V{"a", "b", "c"}},
    {"   ;x", V{"", "x"}},  // only blanks: empty
    {"\"a;b\";c", V{"a;b", "c"}},
    {"\"say \"\"hi\"\"\";2", V{"say \"hi\"", "2"}},
    {"\"a;b\"  ;c", V{"a;b", "c"}},  // blanks behind the closing quote
    {"\"", V{""}},                   // a lone quote
    {"\";x", V{";x"}},               // unclosed: the rest of the line is the field
    {"\"\"", V{""}},
    {"\"abc", V{"abc"}},             // no closing quote: nothing else is lost
    {"x;\"", V{"x", ""}},
    {"1;2\r\n3", V{"1", "2"}},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(c.Want, Fields(c.sLine)) << c.sLine;
  }
  size_t Consumed = 0;
  Fields("a;b\r\nc", &Consumed);
  EXPECT_EQ(4u, Consumed);  // behind the CR, which became the end of the field
  char  acEmpty[] = "\nx";
  char* s         = acEmpty;
  EXPECT_STREQ("", PARSE_GetCsvField(&s));
  EXPECT_EQ(acEmpty, s);  // a line end leaves the cursor
}

TEST(PARSE, CsvNumbers) {
  char  ac[] = " 1F ;G;0x10;-3;;FFFFFFFFFF;12";
  char* s    = ac;
  EXPECT_EQ(0x1Fu, PARSE_GetCsvHex(&s, 0, 0xFFFF));
  EXPECT_EQ(0x5u, PARSE_GetCsvHex(&s, 5, 0xFFFF));  // no digits: 0, then the minimum
  EXPECT_EQ(16u, PARSE_GetCsvU32(&s));
  EXPECT_EQ((uint32_t)-3, PARSE_GetCsvU32(&s));
  EXPECT_EQ(0u, PARSE_GetCsvU32(&s));
  EXPECT_EQ(0xFFFFFFFFu, PARSE_GetCsvHex(&s, 0, 0xFFFFFFFFu));  // beyond 32 bits: the maximum
  EXPECT_EQ(12u, PARSE_GetCsvHex(&s, 0, 12));
  EXPECT_EQ(1u, PARSE_GetHexClamped("1G", 0, 100));
  EXPECT_EQ(100u, PARSE_GetHexClamped("  FFF", 0, 100));
  EXPECT_EQ(0u, PARSE_GetHexClamped("0x10", 0, 100));  // no prefix accepted
}

TEST(PARSE, LinesAndClasses) {
  const char* s = "first line\r\n\r\n\nsecond\nthird";
  PARSE_NextLine(&s);
  EXPECT_EQ(0, strncmp(s, "second", 6));
  PARSE_NextLine(&s);
  PARSE_NextLine(&s);
  EXPECT_EQ(0, *s);
  PARSE_NextLine(&s);  // at the end: stays
  EXPECT_EQ(0, *s);
  EXPECT_EQ(1, PARSE_IsDigit('7'));
  EXPECT_EQ(0, PARSE_IsDigit('a'));
  EXPECT_EQ(1, PARSE_IsLineEnd('\r'));
  EXPECT_EQ(0, PARSE_IsLineEnd(' '));
  EXPECT_EQ(12, PARSE_HexDigitValue('c'));
  EXPECT_LT(PARSE_HexDigitValue('g'), 0);
  const char* t = " \t x";
  PARSE_SkipSpaces(&t);
  EXPECT_EQ('x', *t);
}

}  // namespace
