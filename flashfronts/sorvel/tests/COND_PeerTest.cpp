/* The conditioned file judged by outside programs: srec_cat writes the same
 * records when no block boundary interferes, srec_cmp and srec_cat find the
 * same bytes at the same addresses as in the input for every alignment, and
 * the block checker finds no record across a boundary. */
#include "COND_TestSupport.h"

#include <vector>

namespace {

struct INPUT {
  const char* sName;
  std::string sPieces;  /* fdn gen pieces */
};
void PrintTo(const INPUT& In, std::ostream* pOut) { *pOut << In.sName; }  /* the CTest name shows the input's name */

/* Many small ranges: 1 to 7 bytes, 1 to 40 bytes apart, around 0x10000. */
std::string ManySmallRanges() {
  std::string s;
  uint32_t Addr = 0xF000;
  for (int i = 0; i < 300; i++) {
    uint32_t Len = 1 + (uint32_t)(i * 5) % 7;
    s += std::to_string(Addr) + ":" + std::to_string(Len) + ":rand:" + std::to_string(i) + " ";
    Addr += Len + 1 + (uint32_t)(i * 13) % 40;
  }
  return s;
}

/* Inputs without a record that crosses 0x10000 or 0x1000000 (where the two
 * programs choose record types differently), and whether their binary
 * form (which fills the gaps) has none either. */
struct SAME_TYPE_INPUT {
  const char* sName;
  const char* sPieces;  /* fdn gen pieces, the lowest first */
  bool        Binary;   /* the binary form is compared too */
};

const SAME_TYPE_INPUT _aSameTypeInput[] = {
    {"one byte", "0:1:5A", true},
    {"40 bytes at 0", "0:40:inc", true},
    {"ranges at 0x1003 and 0xFFF0", "0x1003:0x100:rand:1 0xFFF0:0x10:inc", false},
    {"data above 0xFFFFFF", "0x01000000:0x41:rand:4 0x01000100:0x1000:rand:9", true},
    {"data ending at 0xFFFFFFFF", "0xFFFFFF00:0x100:rand:3", true},
    {"1 MiB random", "0x20000:0x100000:rand:7", true},
};

std::string Hex(uint64_t Value) {
  char ac[24];
  snprintf(ac, sizeof(ac), "%llX", (unsigned long long)Value);
  return ac;
}

/* Lowest address of the pieces (the first piece is the lowest). */
uint64_t FirstAddr(const std::string& sPieces) {
  return std::stoull(sPieces.substr(0, sPieces.find(':')), nullptr, 0);
}

TEST_F(CondTest, SameRecordsAsSrecCatWhenNoBlockIsFilled) {
  // A block of 1 GiB: larger than any input, so no block is ever filled.
  for (const SAME_TYPE_INPUT& In : _aSameTypeInput) {
    SCOPED_TRACE(In.sName);
    Gen(In.sPieces, "s.srec");
    Gen(In.sPieces, "h.hex");
    const std::string Want = SrecCat("s.srec");
    std::string Out;
    ASSERT_EQ(0, Sorvel("-balign 40000000 h.hex", &Out)) << Out;
    EXPECT_TRUE(Same(Want, TestReadFile(P("h.srec"))));
    ASSERT_EQ(0, Sorvel("-balign 40000000 s.srec", &Out)) << Out;  // replaces its source
    EXPECT_TRUE(Same(Want, TestReadFile(P("s.srec"))));
    if (In.Binary) {
      const std::string First = Hex(FirstAddr(In.sPieces));
      Gen(In.sPieces, "b.bin");
      ASSERT_EQ(0, Sorvel("-balign 40000000 -a " + First + " b.bin", &Out)) << Out;
      EXPECT_TRUE(Same(SrecCat("b.bin -binary -offset 0x" + First), TestReadFile(P("b.srec"))));
    }
  }
}

TEST_F(CondTest, AlignmentBesideSrecCatOutputBlockAlignment) {
  // Range starts at multiples of 32: aligning addresses (srec_cat) and
  // aligning file offsets (this program) give the same records.
  Gen("0x1000:0x100:rand:2 0x1200:0x33:inc 0x08000000:0x40:rand:5", "in.srec");
  std::string Out;
  ASSERT_EQ(0, Sorvel("-balign 40000000 in.srec", &Out)) << Out;
  Gen("0x1000:0x100:rand:2 0x1200:0x33:inc 0x08000000:0x40:rand:5", "ref.srec");
  EXPECT_TRUE(Same(SrecCat("ref.srec", " -Output_Block_Alignment"), TestReadFile(P("in.srec"))));

  // A range at 0x1003: srec_cat ends its first record at the address 0x1020
  // (29 bytes), this program cuts 32 bytes from the range start.
  Gen("0x1003:0x40:inc", "odd.srec");
  Gen("0x1003:0x40:inc", "oddref.srec");
  ASSERT_EQ(0, Sorvel("-balign 40000000 odd.srec", &Out)) << Out;
  EXPECT_EQ(0u, SrecCat("oddref.srec", " -Output_Block_Alignment")
                    .find("S1201003000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C36\r\n"));
  EXPECT_EQ(0u, TestReadFile(P("odd.srec"))
                    .find("S1231003000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FD9\r\n"));
}

/* Inputs of the content and layout test, one CTest case each. */
const INPUT _aLayoutInput[] = {
    {"FortyBytesAt0", "0:40:inc"},
    {"RangesAt0x1003And0xFFF0", "0x1003:0x3000:rand:1 0xFFF0:0x40:inc"},
    {"ManySmallRanges", ManySmallRanges()},
    {"DataAbove0xFFFFFF", "0xFFFF00:0x200:rand:4 0x08000000:0x1000:rand:9"},
    {"DataEndingAt0xFFFFFFFF", "0xFFFFF000:0x1000:rand:3"},
    {"OneMiBRandom", "0x20000:0x100000:rand:7"},
};

class CondLayout : public CondTest, public ::testing::WithParamInterface<INPUT> {};

TEST_P(CondLayout, SameContentAndNoRecordAcrossABlock) {
  const INPUT& In = GetParam();
  Gen(In.sPieces, "in.hex");
  const std::string Want = SrecCat("in.hex -intel");
  struct ALIGN {
    uint32_t Block;
    uint32_t Line;
  };
  std::vector<ALIGN> aAlign = {{8192, 8}};  // the defaults, given by no option
  for (uint32_t Block : {0x50u, 0x100u, 0x2000u}) {
    for (uint32_t Line : {2u, 8u, 0x10u}) {
      aAlign.push_back({Block, Line});
    }
  }
  for (const ALIGN& a : aAlign) {
    SCOPED_TRACE("B=" + std::to_string(a.Block) + " L=" + std::to_string(a.Line));
    const bool Defaults = a.Block == 8192 && a.Line == 8;
    std::string Args = Defaults ? "in.hex" : "-balign " + Hex(a.Block) + " -lalign " + Hex(a.Line) + " in.hex";
    std::string Out;
    ASSERT_EQ(0, Sorvel(Args, &Out)) << Out;
    EXPECT_EQ(0, Shell("timeout 60 srec_cmp in.srec in.hex -intel", &Out)) << Out;
    EXPECT_TRUE(Same(Want, SrecCat("in.srec")));
    EXPECT_TRUE(BlocksOk("in.srec", a.Block, a.Line));
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CondLayout, ::testing::ValuesIn(_aLayoutInput),
                         [](const ::testing::TestParamInfo<INPUT>& Info) { return std::string(Info.param.sName); });

/* The checker itself finds each fault it is there for (block of 0x50
 * characters, line alignment 8), so that its silence above means something. */
std::string EmptyLines(int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    s += "\r\n";
  }
  return s;
}

TEST_F(CondTest, BlockCheckerFindsBrokenLayouts) {
  const std::string R10 = "S10D010000010203040506070809C4\r\n";  // 32 characters
  const std::string R32 = "S1230000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FEC\r\n";  // 76
  const std::string End = "S9030000FC\r\n";
  const std::string Cut16 = "S1130200000102030405060708090A0B0C0D0E0F72\r\n"  // 44: 16 bytes of 32
                            "\r\n\r\n"
                            "S1130210101112131415161718191A1B1C1D1E1F62\r\n";  // the next block's first 16
  const std::string Cut18 = "S1150200000102030405060708090A0B0C0D0E0F10114F\r\n"  // 48: fills the block
                            "S111021212131415161718191A1B1C1D1E1F83\r\n";
  struct CASE {
    const char* sWhat;
    std::string sFile;
    bool        Ok;
  };
  const CASE aCase[] = {
      {"record, filler, end record", R32 + EmptyLines(2) + End, true},
      {"record cut after 16 bytes", R10 + Cut16 + End, true},
      {"end record across the boundary", R32 + End, false},
      {"filler where the end record would have fitted", R10 + EmptyLines(24) + End, false},
      {"record cut after 18 bytes, not a multiple of 8", R10 + Cut18 + End, false},
      {"record moved whole though 16 of its bytes fitted", R10 + EmptyLines(24) + R32 + EmptyLines(2) + End, false},
      {"no end record", R32 + EmptyLines(2), false},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TestWriteFile(P("c.srec"), c.sFile);
    EXPECT_EQ(c.Ok, (bool)BlocksOk("c.srec", 0x50, 8));
  }
}

}  // namespace
