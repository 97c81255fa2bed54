// Webrin's text helpers: header dates, MIME types, URL coding, the path check.
#include <gtest/gtest.h>

#include <string>

#include "WEBRIN.h"
#include "WEBRIN_Internal.h"

// Checks the text helpers and the path check against fixed inputs and exact expected results,
// mostly in tables with one row per case. The dates make a round trip through packing and
// printing, so both functions must agree on the bit layout. The leap day row also covers the
// January and February shift in the weekday formula.
TEST(WebrinDate, StandardFormFromDosTime) {
  struct Case { int y, mo, d, h, mi, s; const char* sWant; };
  const Case aCase[] = {
    {2099, 1, 1, 0, 0, 0, "Thu, 01 Jan 2099 00:00:00 GMT"},
    {1995, 1, 1, 0, 0, 0, "Sun, 01 Jan 1995 00:00:00 GMT"},
    {2024, 2, 29, 23, 59, 58, "Thu, 29 Feb 2024 23:59:58 GMT"},
    {2026, 12, 28, 9, 5, 7, "Mon, 28 Dec 2026 09:05:06 GMT"},  // seconds are kept halved
  };
  for (const Case& c : aCase) {
    char ac[32];
    WEBRIN_FormatDate(WEBRIN_MakeDosTime(c.y, c.mo, c.d, c.h, c.mi, c.s), ac);
    EXPECT_STREQ(ac, c.sWant);
  }
}

TEST(WebrinMime, TableByExtension) {
  struct Case { const char* sName; const char* sWant; };
  // The rows cover upper case, a second dot in the name, and the three ways to get null: an empty
  // extension, no dot, and an unknown extension.
  const Case aCase[] = {
    {"/a.gif", "image/gif"}, {"/a.PNG", "image/png"}, {"/a.jpg", "image/jpeg"}, {"/a.jpeg", "image/jpeg"},
    {"/a.svg", "image/svg+xml"}, {"/a.htm", "text/html"}, {"/a.html", "text/html"}, {"/x.cgi", "text/html"},
    {"/a.css", "text/css"}, {"/a.txt", "text/plain"}, {"/a.b.js", "application/x-javascript"},
    {"/a.xml", "text/xml; charset=\"utf-8\""}, {"/a.", nullptr}, {"/noext", nullptr}, {"/a.bin", nullptr},
  };
  for (const Case& c : aCase) {
    const char* s = WEBRIN_GetMimeType(c.sName);
    if (c.sWant == nullptr) {
      EXPECT_EQ(s, nullptr) << c.sName;
    } else {
      ASSERT_NE(s, nullptr) << c.sName;
      EXPECT_STREQ(s, c.sWant) << c.sName;
    }
  }
}

TEST(WebrinUrl, DecodeAndEncode) {
  char ac[64];
  EXPECT_EQ(WEBRIN_URLDecode("a%20b+c", ac, sizeof(ac)), 5);
  EXPECT_STREQ(ac, "a b c");
  EXPECT_EQ(WEBRIN_URLDecode("a%00b", ac, sizeof(ac)), 3);  // the NUL stays inside
  EXPECT_EQ(ac[1], 0);
  EXPECT_EQ(WEBRIN_URLDecode("ab%4", ac, sizeof(ac)), 2);  // an incomplete sequence ends the text
  // Three kept characters and four escapes of three give 15; "~" is not in the kept set.
  EXPECT_EQ(WEBRIN_URLEncode("a b&=~!", 7, ac, sizeof(ac)), 15);
  EXPECT_STREQ(ac, "a%20b%26%3D%7E!");
  // Two escapes take 6 of the 8 bytes; a third would need 10 with the NUL.
  EXPECT_EQ(WEBRIN_URLEncode("&&&&", 4, ac, 8), 6);  // stops when full
  EXPECT_STREQ(ac, "%26%26");
}

TEST(WebrinPath, WalksOutOfTheFilesAreRefused) {
  struct Case { std::string s; int Safe; };
  // std::string with an explicit length keeps the embedded NUL, so the check receives all 4 bytes
  // of that path.
  const Case aCase[] = {
    {"/index.htm", 1}, {"/a.b/c", 1}, {"/../secret", 0}, {"/a/..", 0}, {"/a\\b", 0},
    {std::string("/a\0b", 4), 0}, {"/a//b", 0}, {"//a", 0},
  };
  for (const Case& c : aCase) EXPECT_EQ(WEBRIN__PathIsSafe(c.s.data(), (int)c.s.size()), c.Safe) << c.s;
}
