/* Binary reader: chunks joined into one range, overlap and open errors. */
#include "MEMAREA_ReadTestSupport.h"

namespace {

using readtest::Image;
using readtest::Reports;


// Two full chunks of 32768 bytes make 65536, so 70000 bytes need a third, shorter chunk. The
// single range shows that the chunks were joined to each other.
TEST(BinReader, SeventyThousandBytesGiveOneRange) {
  TestTempFolder       Dir{"zelvo_read_"};
  std::vector<uint8_t> Data = readtest::Seq(70000, 3);
  std::string          Path = Dir.Write("a.bin", std::string(Data.begin(), Data.end()));
  Image                Img;
  Reports              Rep;
  ASSERT_EQ(MEMAREA_ReadBinFile(Img, Path.c_str(), 0x20000000, Reports::Func, &Rep), 0);
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Addr, 0x20000000u);
  EXPECT_EQ(r[0].Data, Data);
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
  EXPECT_TRUE(Rep.a.empty());
  // The error-buffer form, and an empty file that adds nothing.
  Image Empty;
  // Filled beforehand, so that the empty string expected below proves that a successful read
  // clears the buffer.
  char  ac[100] = "old";
  EXPECT_EQ(MEMAREA_ReadBinFile(Empty, Dir.Write("e.bin", "").c_str(), ac, (uint32_t)sizeof(ac), 0), 0);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(MEMAREA_GetNumRanges(Empty), 0);
}

TEST(BinReader, OverlapAndOpenErrors) {
  TestTempFolder Dir{"zelvo_read_"};
  Image      Img;
  uint8_t    b = 0;
  // The byte sits at 0x38000 + 0x8000, exactly where the second chunk of the 40000-byte file would
  // begin. The first chunk ends at 0x3FFFF and fits, the second is refused as a whole.
  ASSERT_EQ(MEMAREA_AddData(Img, 0x40000, 1, &b), 0);
  std::string Path = Dir.Write("o.bin", std::string(40000, 'x'));
  Reports     Rep;
  EXPECT_EQ(MEMAREA_ReadBinFile(Img, Path.c_str(), 0x38000, Reports::Func, &Rep), MEMAREA_READ_ERR_GENERAL);
  EXPECT_EQ(Rep.Error(), "Could not read file. Areas overlap.");
  EXPECT_EQ(MEMAREA_GetNumBytes(Img), 32768u + 1u);  // the first chunk stayed
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
  char ac[200];
  EXPECT_EQ(MEMAREA_ReadBinFile(Img, Dir.Path("none.bin").c_str(), ac, (uint32_t)sizeof(ac), 0),
            MEMAREA_READ_ERR_GENERAL);
  EXPECT_EQ(std::string(ac), "Could not open file [" + Dir.Path("none.bin") + "]\nFile not found!");
  // A folder exists but cannot be read as a file, so the reason in the text differs from the one
  // for a missing file.
  EXPECT_EQ(MEMAREA_ReadBinFile(Img, Dir.Dir().c_str(), ac, (uint32_t)sizeof(ac), 0), MEMAREA_READ_ERR_GENERAL);
  EXPECT_EQ(std::string(ac), "Could not open file [" + Dir.Dir() + "]\nAccess is denied!");
  EXPECT_EQ(MEMAREA_ReadBinFile(nullptr, Path.c_str(), 0, nullptr, nullptr), MEMAREA_READ_ERR_GENERAL);
}

}  // namespace
