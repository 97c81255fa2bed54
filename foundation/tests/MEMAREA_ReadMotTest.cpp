/* S-record reader: address sizes, checksum text, records that are too
 * short, end-of-file marks, and records without line ends. */
#include "MEMAREA_ReadTestSupport.h"

namespace {

using readtest::Image;
using readtest::MotRecord;
using readtest::Reports;


TEST(MotReader, AddressSizesAndIgnoredTypes) {
  TestTempFolder Dir{"zelvo_read_"};
  // The last record starts at 0x1236, directly behind the two bytes at 0x1234, so it extends that
  // range although other records stand between them. The S0, S5 and S9 records add no data, which
  // leaves three ranges. The address 0x89ABCDEF has its top bit set and must come back unchanged,
  // not sign-extended.
  std::string Text = MotRecord('0', 2, 0, {'h', 'd', 'r'}) + "\n" + MotRecord('1', 2, 0x1234, {1, 2}) + "\n" +
                     MotRecord('2', 3, 0x123456, {3}) + "\n" + MotRecord('3', 4, 0x89ABCDEF, {4, 5, 6}) + "\n" +
                     MotRecord('5', 2, 3, {}) + "\n" + MotRecord('9', 2, 0, {}) + "\n" +
                     MotRecord('1', 2, 0x1236, {7}) + "\n";  // behind the end record: still read
  Image   Img;
  Reports Rep;
  ASSERT_EQ(MEMAREA_ReadMotFile(Img, Dir.Write("a.mot", Text).c_str(), Reports::Func, &Rep), 0) << Rep.Error();
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Addr, 0x1234u);
  EXPECT_EQ(r[0].Data, (std::vector<uint8_t>{1, 2, 7}));
  EXPECT_EQ(r[1].Addr, 0x123456u);
  EXPECT_EQ(r[2].Addr, 0x89ABCDEFu);
  EXPECT_EQ(r[2].Data, (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
}

TEST(MotReader, RecordsNeedNoLineEnds) {
  TestTempFolder Dir{"zelvo_read_"};
  // The byte count alone tells where a record ends, so the next S may follow at once or after
  // blanks.
  std::string Text = MotRecord('1', 2, 0x100, {1}) + MotRecord('1', 2, 0x101, {2}) + "  \t" +
                     MotRecord('1', 2, 0x102, {3}) + "S 9030000FC";  // blank between S and type is skipped
  Image Img;
  ASSERT_EQ(MEMAREA_ReadMotFile(Img, Dir.Write("b.mot", Text).c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(MEMAREA_GetNumBytes(Img), 3u);
}

TEST(MotReader, ErrorTexts) {
  // The first checksum case worked out: 0x06 + 0x10 + 0x00 + 1 + 2 + 3 = 0x1C, and its complement
  // is 0xE3. The records that are too short carry correct checksums, such as 0x02 + 0xFF = 0x101
  // with complement 0xFE, so only their length can be the reason for the error. The least count is
  // the address bytes plus one for the checksum: 3 for S1, 5 for S3. A wrong first character of
  // the file means "not a mot file", while the same mistake in a later line is an error with a
  // line number.
  struct Case {
    const char* sWhat;
    std::string Text;
    int         Result;
    const char* sWant;
  } aCase[] = {
      {"checksum in line 1", MotRecord('1', 2, 0x1000, {1, 2, 3}, 0x12) + "\n", MEMAREA_MOT_ERR_OTHER,
       "Error in line 1: Checksum error! Checksum in file: 0x12, checksum calculated 0xE3"},
      {"checksum in line 3 (CR LF)",
       MotRecord('1', 2, 0, {1}) + "\r\n" + MotRecord('1', 2, 1, {1}) + "\r\n" + MotRecord('1', 2, 2, {1}, 0) + "\r\n",
       MEMAREA_MOT_ERR_OTHER, "Error in line 3: Checksum error! Checksum in file: 0x00, checksum calculated 0xF8"},
      {"type", "S" + std::string("X") + "0300", MEMAREA_MOT_ERR_OTHER, "Error in line 1: Unexpected character"},
      {"hex", "S1030G00FC", MEMAREA_MOT_ERR_OTHER, "Error in line 1: Expected Hex character : 0..9, A..F"},
      {"not S", MotRecord('1', 2, 0, {1}) + "\nT1", MEMAREA_MOT_ERR_OTHER,
       "Error in line 2: Unexpected character (Expected: S, Found: T)"},
      {"S1 count 2", "S102FFFE\n", MEMAREA_MOT_ERR_OTHER,
       "Error in line 1: S1 record too short: byte count 2, at least 3 needed"},
      {"S3 count 3", "S303FFFFFE\n", MEMAREA_MOT_ERR_OTHER,
       "Error in line 1: S3 record too short: byte count 3, at least 5 needed"},
      {"S2 count 0", "S200FF\n", MEMAREA_MOT_ERR_OTHER, "Error in line 1: S2 record without byte count"},
      {"cut record", "S1130000", MEMAREA_MOT_ERR_OTHER, "Error in line 1: Expected Hex character : 0..9, A..F"},
      {"not a mot file", ":00000001FF\n", MEMAREA_MOT_ERR_NOT_MOT, "Not a mot file"},
      {"empty", "", MEMAREA_MOT_ERR_NOT_MOT, "Not a mot file"},
      {"NUL then records", MotRecord('1', 2, 0, {1}) + "\n" + std::string("\0", 1) + MotRecord('1', 2, 1, {1}),
       MEMAREA_MOT_ERR_OTHER,
       "Error in line 2: Unexpected NUL character in the middle of the file (more records follow it)"},
      {"0x1A at the end", MotRecord('1', 2, 0, {1}) + "\n\x1A\n\n", 0, ""},
      {"NULs at the end", MotRecord('1', 2, 0, {1}) + std::string(2000, '\0'), 0, ""},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TestTempFolder Dir{"zelvo_read_"};
    Image      Img;
    Reports    Rep;
    EXPECT_EQ(MEMAREA_ReadMotFile(Img, Dir.Write("e.mot", c.Text).c_str(), Reports::Func, &Rep), c.Result);
    // Error() gives an empty string when nothing was reported, so the cases that succeed also
    // prove that no error text was sent.
    EXPECT_EQ(Rep.Error(), c.sWant);
    // Holds for failed reads as well, including those that had already stored records before the
    // error.
    EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
  }
}

TEST(MotReader, ErrorBufferFormAndOpenError) {
  TestTempFolder Dir{"zelvo_read_"};
  Image      Img;
  char       ac[200];
  std::string Missing = Dir.Path("none.s19");
  EXPECT_EQ(MEMAREA_ReadMotFile(Img, Missing.c_str(), ac, (uint32_t)sizeof(ac)), MEMAREA_READ_ERR_OPEN);
  EXPECT_EQ(std::string(ac), "Could not open file [" + Missing + "]\nFile not found!");
  uint8_t b = 0;
  // Occupies the single address that the record below writes to, so the read fails by overlap and
  // its text replaces the open error still in the buffer.
  MEMAREA_AddData(Img, 0x10, 1, &b);
  EXPECT_EQ(MEMAREA_ReadMotFile(Img, Dir.Write("o.s19", MotRecord('1', 2, 0x10, {1}) + "\n").c_str(), ac,
                                (uint32_t)sizeof(ac)),
            MEMAREA_MOT_ERR_OTHER);
  EXPECT_STREQ(ac, "Error in line 1: Areas overlap");
}

}  // namespace

namespace {

TEST(MotReader, OverlapInsideALongRunNamesItsLine) {
  std::string Text;
  // 300 records of 32 bytes without a gap and without a header record, so the record with index i
  // stands in line i + 1.
  for (unsigned i = 0; i < 300; i++) {
    Text += readtest::MotRecord('3', 4, 0x08000000 + i * 32, readtest::Seq(32, (uint8_t)i)) + "\r\n";
  }
  TestTempFolder Dir{"zelvo_read_"};
  readtest::Image      Img;
  uint8_t              b = 0;
  ASSERT_EQ(MEMAREA_AddData(Img, 0x08000000 + 250 * 32, 1, &b), 0);  // first byte of line 251
  readtest::Reports Rep;
  EXPECT_EQ(MEMAREA_ReadMotFile(Img, Dir.Write("r.s37", Text).c_str(), readtest::Reports::Func, &Rep),
            MEMAREA_MOT_ERR_OTHER);
  EXPECT_EQ(Rep.Error(), "Error in line 251: Areas overlap");
  EXPECT_EQ(MEMAREA_GetNumBytes(Img), 250u * 32u + 1u);
  EXPECT_EQ(MEMAREA_GetNumRanges(Img), 1);  // the records joined the byte that was there
}

}  // namespace
