/* Intel HEX reader: address records, records behind the end record, error
 * texts with physical line numbers, end-of-file marks, and records that are
 * too short to be used. */
#include "MEMAREA_ReadTestSupport.h"

#include <cstring>

namespace {

using readtest::HexRecord;
using readtest::Image;
using readtest::Reports;


TEST(HexReader, LinearAddressRecordMovesTheData) {
  TestTempFolder Dir{"zelvo_read_"};
  // The type 4 record supplies the upper 16 address bits: 0x0800 becomes the base 0x08000000, to
  // which the offset 0 of the data record is added.
  std::string Path = Dir.Write("a.hex", ":020000040800F2\n" + HexRecord(0, 0, {0xDE, 0xAD, 0xBE, 0xEF}) + "\n" +
                                            ":00000001FF\n");
  Image       Img;
  Reports     Rep;
  ASSERT_EQ(MEMAREA_ReadHexFile(Img, Path.c_str(), Reports::Func, &Rep), 0) << Rep.Error();
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Addr, 0x08000000u);
  EXPECT_EQ(r[0].Data, (std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
  EXPECT_TRUE(Rep.Of(MEMAREA_REPORT_ERROR).empty());
}

TEST(HexReader, SegmentRecordsAndRecordsAfterTheEndRecord) {
  TestTempFolder Dir{"zelvo_read_"};
  // Type 2 shifts its value left by 4 bits, type 4 by 16. The later type 4 record replaces the
  // segment base instead of adding to it, otherwise the last data byte would not land at 0x2FFFF.
  std::string Text = HexRecord(2, 0, {0x12, 0x34}) + "\r\n" +           // base 0x12340
                     HexRecord(0, 0x0010, {1, 2}) + "\r\n" +             // 0x12350
                     ":00000001FF\r\n" +                                 // end record: reading goes on
                     HexRecord(4, 0, {0x00, 0x02}) + "\r\n" +            // base 0x20000
                     HexRecord(0, 0xFFFF, {9}) + "\r\n" +                // 0x2FFFF
                     HexRecord(3, 0, {0, 0, 0, 0}) + "\r\n";             // start address: ignored
  std::string Path = Dir.Write("b.hex", Text);
  Image       Img;
  // Both callback arguments may be null; the reader then works without reporting.
  ASSERT_EQ(MEMAREA_ReadHexFile(Img, Path.c_str(), nullptr, nullptr), 0);
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Addr, 0x12350u);
  EXPECT_EQ(r[0].Data, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(r[1].Addr, 0x2FFFFu);
}

/* Errors name the physical line, for LF, CR LF and CR line ends alike. */
TEST(HexReader, ErrorTextsNameThePhysicalLine) {
  const std::string Good0 = HexRecord(0, 0, {1, 2, 3});
  const std::string Good1 = HexRecord(0, 3, {4});
  // The checksum case worked out: 0x02 + 0x10 + 0xAA + 0xBB = 0x177, and 0x100 - 0x77 = 0x89 is
  // the value the text must name. The cut record announces 16 data bytes but has 3, so the reader
  // meets the line end where it needs a hex digit.
  struct Case {
    const char* sWhat;
    std::string Line3;
    std::string Want;
  } aCase[] = {
      {"checksum", HexRecord(0, 0x10, {0xAA, 0xBB}, 0x00),
       "Error in line 3: Checksum error !\nExpected: 0x89, found: 0x00"},
      {"hex digit", ":0100200G00", "Error in line 3: Expected Hex character : 0..9, A..F"},
      {"colon", "X0100000000", "Error in line 3: Unexpected character (Expected: :, Found: X)"},
      {"line end", HexRecord(0, 0x20, {5}) + "zz", "Error in line 3: Expected CR or LF"},
      {"short type 4", HexRecord(4, 0, {0x08}),
       "Error in line 3: Extended address record (type 4) with 1 data bytes (2 needed)"},
      {"short type 2", HexRecord(2, 0, {}),
       "Error in line 3: Extended address record (type 2) with 0 data bytes (2 needed)"},
      {"cut record", ":10000000010203", "Error in line 3: Expected Hex character : 0..9, A..F"},
  };
  for (const char* sEol : {"\n", "\r\n", "\r"}) {
    for (const Case& c : aCase) {
      // The second character tells the two forms that start with CR apart: it is the terminating
      // NUL for a lone CR and LF for CR LF.
      SCOPED_TRACE(std::string(c.sWhat) + (sEol[0] == '\n' ? " LF" : sEol[1] ? " CRLF" : " CR"));
      TestTempFolder Dir{"zelvo_read_"};
      std::string Path = Dir.Write("e.hex", Good0 + sEol + Good1 + sEol + c.Line3 + sEol + Good1 + sEol);
      Image       Img;
      Reports     Rep;
      EXPECT_EQ(MEMAREA_ReadHexFile(Img, Path.c_str(), Reports::Func, &Rep), MEMAREA_HEX_ERR_OTHER);
      EXPECT_EQ(Rep.Error(), c.Want);
      // What came before the error stays (the record before a bad line end is complete).
      EXPECT_EQ(MEMAREA_GetNumBytes(Img), c.Want.find("CR or LF") != std::string::npos ? 5u : 4u);
      EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
      // The result does not depend on the callback.
      Image Img2;
      EXPECT_EQ(MEMAREA_ReadHexFile(Img2, Path.c_str(), nullptr, nullptr), MEMAREA_HEX_ERR_OTHER);
    }
  }
}

TEST(HexReader, NotAHexFileAndOpenErrors) {
  TestTempFolder Dir{"zelvo_read_"};
  Image      Img;
  Reports    Rep;
  // The first character decides between "not a hex file" and an error in a line: an S, an empty
  // file and even a blank before the colon give the former.
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, Dir.Write("s.hex", "S00600004844521B\n").c_str(), Reports::Func, &Rep),
            MEMAREA_HEX_ERR_NOT_HEX);
  EXPECT_EQ(Rep.Error(), "Not a hex file");
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, Dir.Write("empty.hex", "").c_str(), nullptr, nullptr), MEMAREA_HEX_ERR_NOT_HEX);
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, Dir.Write("blank.hex", " :00000001FF").c_str(), nullptr, nullptr),
            MEMAREA_HEX_ERR_NOT_HEX);
  std::string Missing = Dir.Path("missing.hex");
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, Missing.c_str(), Reports::Func, &Rep), MEMAREA_READ_ERR_OPEN);
  EXPECT_EQ(Rep.Error(), "Could not open file [" + Missing + "]\nFile not found!");
  std::string NoDir = Dir.Path("nodir/x.hex");
  // A missing folder in the path gives the same result code as a missing file, but a text of its
  // own.
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, NoDir.c_str(), Reports::Func, &Rep), MEMAREA_READ_ERR_OPEN);
  EXPECT_EQ(Rep.Error(), "Could not open file [" + NoDir + "]\nPath not found!");
  // With a null image the result is the general error, although the file is missing too and would
  // give the open error.
  EXPECT_EQ(MEMAREA_ReadHexFile(nullptr, Missing.c_str(), nullptr, nullptr), MEMAREA_READ_ERR_GENERAL);
}

/* A NUL or 0x1A with only white space behind it ends the file; with more
 * records behind it, it is an error (the image would be incomplete). */
TEST(HexReader, EndOfFileMarks) {
  // Rec fills addresses 0 to 3 and Rec2 address 4, so 5 bytes mean that both were read and 4 that
  // reading stopped at the mark between them.
  const std::string Rec = HexRecord(0, 0, {1, 2, 3, 4}) + "\r\n";
  const std::string Rec2 = HexRecord(0, 4, {5}) + "\r\n";
  struct Case {
    const char* sWhat;
    std::string Text;
    int         Result;
    uint64_t    NumBytes;
    const char* sError;
  } aCase[] = {
      {"0x1A at the end", Rec + Rec2 + "\x1A", 0, 5, ""},
      {"0x1A, blanks, NULs", Rec + Rec2 + std::string("\x1A\r\n\0\0 \t\n", 8), 0, 5, ""},
      {"NULs padding", Rec + Rec2 + std::string(300, '\0'), 0, 5, ""},
      {"mark right behind a record", HexRecord(0, 0, {1, 2, 3, 4}) + "\x1A", 0, 4, ""},
      {"NUL then records", Rec + std::string("\0", 1) + Rec2, MEMAREA_HEX_ERR_OTHER, 4,
       "Error in line 2: Unexpected NUL character in the middle of the file (more records follow it)"},
      {"0x1A then records", Rec + "\x1A\r\n" + Rec2, MEMAREA_HEX_ERR_OTHER, 4,
       "Error in line 2: Unexpected end-of-file (0x1A) character in the middle of the file (more records follow "
       "it)"},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TestTempFolder Dir{"zelvo_read_"};
    Image      Img;
    Reports    Rep;
    EXPECT_EQ(MEMAREA_ReadHexFile(Img, Dir.Write("m.hex", c.Text).c_str(), Reports::Func, &Rep), c.Result);
    EXPECT_EQ(MEMAREA_GetNumBytes(Img), c.NumBytes);
    EXPECT_EQ(Rep.Error(), c.sError);
  }
}

TEST(HexReader, DataOverExistingDataOverlaps) {
  TestTempFolder Dir{"zelvo_read_"};
  Image      Img;
  uint8_t    ac[4] = {};
  ASSERT_EQ(MEMAREA_AddData(Img, 0x08000002, 4, ac), 0);
  Reports Rep;
  EXPECT_EQ(MEMAREA_ReadHexFile(Img,
                                Dir.Write("o.hex", ":020000040800F2\n" + HexRecord(0, 0, {1, 2, 3, 4}) + "\n").c_str(),
                                Reports::Func, &Rep),
            MEMAREA_HEX_ERR_OTHER);
  EXPECT_EQ(Rep.Error(), "Error in line 2: Areas overlap");
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
}

TEST(HexReader, ErrorBufferForm) {
  TestTempFolder Dir{"zelvo_read_"};
  std::string Path = Dir.Write("c.hex", HexRecord(0, 0, {1}, 0x55) + "\n");
  Image       Img;
  char        ac[80];
  // No terminator is left in the buffer, so the comparison below holds only if the reader writes
  // one itself.
  std::memset(ac, 'x', sizeof(ac));
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, Path.c_str(), ac, (uint32_t)sizeof(ac)), MEMAREA_HEX_ERR_OTHER);
  EXPECT_STREQ(ac, "Error in line 1: Checksum error !\nExpected: 0xFE, found: 0x55");
  // Ten bytes leave room for nine characters and the terminator, which is exactly "Error in " with
  // its trailing blank.
  char acShort[10];
  EXPECT_EQ(MEMAREA_ReadHexFile(Img, Path.c_str(), acShort, (uint32_t)sizeof(acShort)), MEMAREA_HEX_ERR_OTHER);
  EXPECT_STREQ(acShort, "Error in ");  // cut to the buffer, terminated
  Image Good;
  // The buffer still holds the error text of the first call; a successful read must replace it
  // with an empty string.
  EXPECT_EQ(MEMAREA_ReadHexFile(Good, Dir.Write("g.hex", HexRecord(0, 0, {1}) + "\n").c_str(), ac,
                                (uint32_t)sizeof(ac)),
            0);
  EXPECT_STREQ(ac, "");
}

}  // namespace

namespace {

/* Contiguous records go into the image in blocks; an overlap inside a block
 * still names the line of the record that overlaps and keeps every record
 * before it, also when a later line has an error of its own. */
TEST(HexReader, OverlapInsideALongRunNamesItsLine) {
  std::string Text = readtest::HexRecord(4, 0, {0x20, 0x00}) + "\n";
  for (unsigned i = 0; i < 100; i++) {
    Text += readtest::HexRecord(0, i * 16, readtest::Seq(16, (uint8_t)i)) + "\n";  // lines 2..101
  }
  struct Case {
    const char* sWhat;
    std::string Tail;
  } aCase[] = {{"end of file", ""}, {"later checksum error", readtest::HexRecord(0, 0x4000, {1}, 0) + "\n"}};
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TestTempFolder Dir{"zelvo_read_"};
    readtest::Image      Img;
    uint8_t              b = 0;
    // 50 * 16 + 3 = 803 puts the byte at 0x20000323, the fourth byte of the record with index 50.
    ASSERT_EQ(MEMAREA_AddData(Img, 0x20000000 + 50 * 16 + 3, 1, &b), 0);  // inside the record of line 52
    readtest::Reports Rep;
    EXPECT_EQ(MEMAREA_ReadHexFile(Img, Dir.Write("r.hex", Text + c.Tail).c_str(), readtest::Reports::Func, &Rep),
              MEMAREA_HEX_ERR_OTHER);
    EXPECT_EQ(Rep.Error(), "Error in line 52: Areas overlap");
    auto r = readtest::Ranges(Img);
    // The overlapping record is refused whole, even its first three bytes that would fit. That
    // leaves a gap from 0x20000320 to 0x20000322 between the 800 bytes read and the byte that was
    // there before.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Addr, 0x20000000u);
    EXPECT_EQ(r[0].Data.size(), 50u * 16u);
    // Offset 49 * 16 = 784 is the start of the last record kept, whose first byte equals its
    // index.
    EXPECT_EQ(r[0].Data[49 * 16], readtest::Seq(16, 49)[0]);
  }
}

}  // namespace
