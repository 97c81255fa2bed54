/* Files of several MiB made by srec_cat, in every text format and address
 * size, read byte-identical to what srec_cat itself converts them to. The
 * records straddle the refill points of the sliding text buffer. */
#include "MEMAREA_ReadTestSupport.h"

#include "ELFFILE_TestSupport.h"

namespace {

using readtest::Image;
using readtest::Reports;

// The exact signature lets one table entry hold any of the readers, and it selects the callback
// form where a reader also has an error-buffer form.
typedef int READ_FUNC(MEMAREA*, const char*, MEMAREA_REPORT_FUNC*, void*);

struct Case {
  const char* sName;      /* file name */
  const char* sGenerate;  /* srec_cat data sources */
  const char* sOutput;    /* srec_cat output format */
  const char* sInput;     /* srec_cat input format for reading it back */
  READ_FUNC*  pfRead;     /* our reader */
  uint64_t    Base;       /* lowest address */
  int         NumRanges;  /* ranges the data makes */
};

// Lets srec_cat generate the text file, then has both srec_cat and our reader read that same file.
// A reference generated separately would differ, because the data is partly random.
void _Check(const Case& c) {
  TestTempFolder Dir{"zelvo_read_"};
  std::string          Path = Dir.Path(c.sName);
  std::string          Bin = Dir.Path("ref.bin");
  char                 acBase[32];
  std::snprintf(acBase, sizeof(acBase), "0x%llX", (unsigned long long)c.Base);
  ASSERT_EQ(std::system(("srec_cat " + std::string(c.sGenerate) + " -o '" + Path + "' " + c.sOutput).c_str()), 0);
  // Moving the lowest address to 0 makes an index into the reference equal to the address minus
  // Base. In the segment test, for example, the range at 0x90001 is compared from offset 0x8FF01.
  ASSERT_EQ(std::system(("srec_cat '" + Path + "' " + c.sInput + " -offset -" + acBase + " -o '" + Bin +
                         "' -binary 2>/dev/null")
                            .c_str()),
            0);
  std::vector<uint8_t> Ref = elftest::ReadAll(Bin);
  Image                Img;
  Reports              Rep;
  ASSERT_EQ(c.pfRead(Img, Path.c_str(), Reports::Func, &Rep), 0) << Rep.Error();
  auto r = readtest::Ranges(Img);
  // Must stop the test on a mismatch, as the first and last range are used below without a further
  // check.
  ASSERT_EQ((int)r.size(), c.NumRanges);
  EXPECT_EQ(r[0].Addr, c.Base);
  uint64_t Total = 0;
  for (const auto& Range : r) {
    // Checked before the comparison, since std::equal is given no end for the reference and would
    // read past it.
    ASSERT_LE(Range.Addr - c.Base + Range.Data.size(), Ref.size());
    EXPECT_TRUE(std::equal(Range.Data.begin(), Range.Data.end(), Ref.begin() + (Range.Addr - c.Base)))
        << "range at 0x" << std::hex << Range.Addr;
    Total += Range.Data.size();
  }
  // The last range has to end where the reference ends, otherwise missing data at the tail would
  // go unnoticed.
  EXPECT_EQ(r.back().Addr - c.Base + r.back().Data.size(), Ref.size());
  EXPECT_GT(Total, 0u);
}

// 1.5 MiB of random data, a gap, then a block that starts at the odd address 0x08200003, so the
// data makes two ranges and the second is not aligned.
const char* const _sTwoBlocks =
    "-generate 0x08000000 0x08180000 -random -generate 0x08200003 0x08280000 -repeat-string 'Zelvo probe '";

TEST(LargeFiles, IntelHexLinearAddresses) {
  _Check({"lin.hex", _sTwoBlocks, "-intel", "-intel", MEMAREA_ReadHexFile, 0x08000000, 2});
}

TEST(LargeFiles, IntelHexLongRecords) {
  // 255 is the largest data count that the two hex digits of a record can express.
  _Check({"lin255.hex", _sTwoBlocks, "-intel -output-block-size=255", "-intel", MEMAREA_ReadHexFile, 0x08000000, 2});
}

TEST(LargeFiles, IntelHexSegmentAddresses) {
  // The data ends below 1 MiB because segment addressing reaches little further. Records of 17
  // bytes keep shifting against any power-of-two boundary.
  _Check({"seg.hex", "-generate 0x100 0x80000 -random -generate 0x90001 0xFFF00 -repeat-data 1 2 3 4 5",
          "-intel -address-length=3 -output-block-size=17", "-intel", MEMAREA_ReadHexFile, 0x100, 2});
}

TEST(LargeFiles, S19) {
  // S1 records have 16-bit addresses, so the second block ends at 0xFFFF, the highest address they
  // can name.
  _Check({"a.s19", "-generate 0x10 0xF000 -random -generate 0xF800 0x10000 -constant 0x5A",
          "-motorola -address-length=2", "-motorola", MEMAREA_ReadMotFile, 0x10, 2});
}

TEST(LargeFiles, S28) {
  // With 3 address bytes and the checksum, 250 data bytes give a byte count of 254, just below the
  // limit of 255.
  _Check({"a.s28", "-generate 0x10000 0x190000 -random -generate 0x200100 0x280000 -repeat-string S28",
          "-motorola -address-length=3 -output-block-size=250", "-motorola", MEMAREA_ReadMotFile, 0x10000, 2});
}

TEST(LargeFiles, S37) {
  _Check({"a.s37", _sTwoBlocks, "-motorola -address-length=4", "-motorola", MEMAREA_ReadMotFile, 0x08000000, 2});
}

TEST(LargeFiles, TiTxt) {
  _Check({"a.txt", _sTwoBlocks, "-ti-txt", "-ti-txt", MEMAREA_ReadTxtFile, 0x08000000, 2});
}

}  // namespace
