/* TI-TXT reader: sections, the closing q, record-buffer flushes, and error
 * texts with line numbers. */
#include "MEMAREA_ReadTestSupport.h"

namespace {

using readtest::Image;
using readtest::Reports;


// Both halves read the same text, once with the closing q and once without it, so the missing q
// alone turns a good load into MEMAREA_TXT_ERR_OTHER.
TEST(TxtReader, ThreeBytesAndTheClosingQ) {
  TestTempFolder Dir{"zelvo_read_"};
  Image      Img;
  Reports    Rep;
  ASSERT_EQ(MEMAREA_ReadTxtFile(Img, Dir.Write("a.txt", "@1000\n01 02 03\nq\n").c_str(), Reports::Func, &Rep), 0);
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Addr, 0x1000u);
  EXPECT_EQ(r[0].Data, (std::vector<uint8_t>{1, 2, 3}));
  // Loading must not count as a change, or a freshly read image would look modified.
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
  Image Img2;
  EXPECT_EQ(MEMAREA_ReadTxtFile(Img2, Dir.Write("b.txt", "@1000\n01 02 03\n").c_str(), Reports::Func, &Rep),
            MEMAREA_TXT_ERR_OTHER);
  EXPECT_EQ(Rep.Error(), "Error in line 3: EOF while parsing");
}

TEST(TxtReader, SectionsCaseAndLongSections) {
  TestTempFolder Dir{"zelvo_read_"};
  std::string Text = "@abCD\r\n0a 0B\r\n@10000000f\r\n";
  for (int i = 0; i < 1300; i++) {  // more than two record buffers
    Text += readtest::Hex2((unsigned)i) + ((i % 16) == 15 ? "\r\n" : " ");
  }
  // The 1300 bytes end in a short line of 4 (81 * 16 = 1296), which this break closes. Address 0
  // comes last in the text but must come back as range 0, because ranges are ordered by address.
  Text += "\r\n@0\r\nFF\r\nQ";
  Image Img;
  ASSERT_EQ(MEMAREA_ReadTxtFile(Img, Dir.Write("c.txt", Text).c_str(), nullptr, nullptr), 0);
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Addr, 0u);
  EXPECT_EQ(r[1].Addr, 0xABCDu);
  EXPECT_EQ(r[1].Data, (std::vector<uint8_t>{0x0A, 0x0B}));
  EXPECT_EQ(r[2].Addr, 0x10000000Fu);
  ASSERT_EQ(r[2].Data.size(), 1300u);
  for (int i = 0; i < 1300; i++) {
    ASSERT_EQ(r[2].Data[i], (uint8_t)i) << i;
  }
}

TEST(TxtReader, ErrorTexts) {
  struct Case {
    const char* sWhat;
    std::string Text;
    int         Result;
    const char* sWant;
  } aCase[] = {
      {"no @", "1000\n01\nq\n", MEMAREA_TXT_ERR_OTHER, "Error in line 1: Unexpected character (Expected: @, Found: 1)"},
      {"bad hex", "@1000\n01 0G\nq\n", MEMAREA_TXT_ERR_OTHER, "Error in line 2: Expected Hex character : 0..9, A..F"},
      {"single digit", "@1000\n01 2\nq\n", MEMAREA_TXT_ERR_OTHER,
       "Error in line 2: Expected Hex character : 0..9, A..F"},
      {"empty file", "", MEMAREA_TXT_ERR_OTHER, "Error in line 1: EOF while parsing"},
      {"address too long", "@12345678901234567\n00\nq", MEMAREA_TXT_ERR_OTHER,
       "Error in line 1: Address with more than 16 hex digits"},
      {"NUL then data", std::string("@1000\n01\n\0\n@2000\n02\nq\n", 21), MEMAREA_TXT_ERR_OTHER,
       "Error in line 3: Unexpected NUL character in the middle of the file"},
      {"NUL at the end", std::string("@1000\n01 02\n\0\0\n", 15), 0, ""},
      {"0x1A at the end", "@1000\n01 02\nq\x1A", 0, ""},
      {"overlap", "@1000\n01 02\n@1001\n03\nq\n", MEMAREA_TXT_ERR_OTHER, "Error in line 5: Areas overlap"},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TestTempFolder Dir{"zelvo_read_"};
    Image      Img;
    Reports    Rep;
    EXPECT_EQ(MEMAREA_ReadTxtFile(Img, Dir.Write("e.txt", c.Text).c_str(), Reports::Func, &Rep), c.Result);
    EXPECT_EQ(Rep.Error(), c.sWant);
  }
  TestTempFolder Dir{"zelvo_read_"};
  Image      Img;
  char       ac[100];
  // This form takes a text buffer instead of a callback, and a file that cannot be opened has its
  // own result code, apart from parse errors.
  EXPECT_EQ(MEMAREA_ReadTxtFile(Img, Dir.Path("missing.txt").c_str(), ac, (uint32_t)sizeof(ac)), MEMAREA_READ_ERR_OPEN);
  EXPECT_EQ(std::string(ac), "Could not open file [" + Dir.Path("missing.txt") + "]\nFile not found!");
}

}  // namespace
