/*
 * Plain text to label HTML: the conversions, the two link forms, and the
 * output bound (whole pieces only, always terminated).
 */
#include <string.h>

#include <memory>
#include <string>

#include "GUITEST.h"
#include "QTUTIL.h"

namespace {

std::string Convert(const char* s, unsigned Size, int* pResult) {
  std::unique_ptr<char[]> Out(new char[Size]);
  *pResult = QTUTIL_TextToHtml(s, Out.get(), Size);
  return Out.get();
}

TEST(QTUTIL_TextToHtml, ConversionTable) {
  struct {
    const char* sIn;
    const char* sOut;
    int         Result;
  } aCase[] = {
    {"a<b", "a&lt;b", 0},
    {"a\r\nb", "a<br>b", 0},
    {"a\rb", "a<br>b", 0},
    {"a\nb", "a<br>b", 0},
    {"a\r", "a<br>", 0},
    {"a\n\nb", "a<br><br>b", 0},
    {"x>y&\"z'", "x&gt;y&amp;&quot;z&apos;", 0},
    {"See https://x.example/p, then", "See <a href=\"https://x.example/p\">https://x.example/p</a>, then", 1},
    {"[https://x.example/p Manual]", "<a href=\"https://x.example/p\">Manual</a>", 1},
    {"[no link] & more", "[no link] &amp; more", 0},
    {"[http://x.example]", "<a href=\"http://x.example\">http://x.example</a>", 1},
    {"a http://x.example/1 b https://y.example/2", "a <a href=\"http://x.example/1\">http://x.example/1</a> b "
                                                   "<a href=\"https://y.example/2\">https://y.example/2</a>", 1},
    {"\rhttps://x.example", "<br><a href=\"https://x.example\">https://x.example</a>", 1},
    {"", "", 0},
  };
  for (const auto& c : aCase) {
    int Result = -1;
    EXPECT_EQ(c.sOut, Convert(c.sIn, 256, &Result)) << c.sIn;
    EXPECT_EQ(c.Result, Result) << c.sIn;
  }
}

TEST(QTUTIL_TextToHtml, SmallOutputKeepsNineCharacters) {
  char ac[16];
  memset(ac, 'X', sizeof(ac));
  QTUTIL_TextToHtml("abcdefghijklmnopqrstuvwxyz", ac, 10);
  EXPECT_STREQ("abcdefghi", ac);
  EXPECT_EQ('X', ac[10]);
}

TEST(QTUTIL_TextToHtml, SizeZeroWritesNothing) {
  char c = 'X';
  EXPECT_EQ(1, QTUTIL_TextToHtml("https://x.example", &c, 0));
  EXPECT_EQ('X', c);
}

/* Every output size from 1 to 48 in a heap block of exactly that size
 * (ASan sees any byte past it): terminated, a prefix of the full output,
 * and not ending inside an entity or a tag. */
TEST(QTUTIL_TextToHtml, EveryOutputSizeStaysInsideItsBlock) {
  const char* sSource = "a&b\"c'd<e>f\r\ng https://x.example/q";
  int Result;
  std::string Full = Convert(sSource, 256, &Result);
  ASSERT_EQ(1, Result);
  for (unsigned Size = 1; Size <= 48; Size++) {
    std::string Out = Convert(sSource, Size, &Result);
    EXPECT_LT(Out.size(), Size);
    EXPECT_EQ(0u, Full.find(Out)) << Size << ": " << Out;
    size_t Amp = Out.rfind('&');
    EXPECT_TRUE(Amp == std::string::npos || Out.find(';', Amp) != std::string::npos) << Size << ": " << Out;
    size_t Open = Out.rfind('<');
    EXPECT_TRUE(Open == std::string::npos || Out.find('>', Open) != std::string::npos) << Size << ": " << Out;
    EXPECT_EQ(1, Result);
  }
}

}  // namespace
