/* fdn convert and fdn ranges: conversions between every format agree with
 * srec_cat, ranges are listed, reader errors reach stderr with a non-zero
 * exit code. */
#include "MEMAREA_ReadTestSupport.h"

#include "ELFFILE_TestSupport.h"

namespace {

std::string _Fdn() { return std::string(ZELVO_BIN_DIR) + "/fdn"; }

// Each step reads what the step before it wrote, so a byte lost or moved in one format still shows
// in the final comparison of c.bin.
TEST(FdnConvert, ChainOfFormatsMatchesSrecCat) {
  ASSERT_EQ(access(_Fdn().c_str(), X_OK), 0) << _Fdn() << " is not built";
  TestTempFolder Dir{"zelvo_read_"};
  std::string          In = Dir.Path("in.hex");
  // End addresses are exclusive: 0x10000 random bytes, a gap of 0x10000, then 0x100 constant
  // bytes. Because of the random part the reference must be made from this same file, not from a
  // second generate.
  ASSERT_EQ(std::system(("srec_cat -generate 0x08000000 0x08010000 -random -generate 0x08020000 0x08020100 "
                         "-constant 0x11 -o '" + In + "' -intel")
                            .c_str()),
            0);
  // hex -> s37 -> txt -> bin
  const char* const apStep[] = {"a.s37", "b.txt", "c.bin"};
  std::string       Prev = In;
  for (const char* sStep : apStep) {
    std::string Out = Dir.Path(sStep);
    ASSERT_EQ(std::system((_Fdn() + " convert '" + Prev + "' '" + Out + "'").c_str()), 0) << sStep;
    Prev = Out;
  }
  std::string Ref = Dir.Path("ref.bin");
  // The fill closes the gap, as the binary output of fdn does, and the offset makes the reference
  // start at the first data byte.
  ASSERT_EQ(std::system(("srec_cat '" + In + "' -intel -fill 0xFF 0x08000000 0x08020100 -offset -0x08000000 -o '" +
                         Ref + "' -binary")
                            .c_str()),
            0);
  EXPECT_EQ(elftest::ReadAll(Prev), elftest::ReadAll(Ref));
  // The binary read back at its base gives the filled image as one range.
  std::string Back = Dir.Path("back.hex");
  // A binary file carries no addresses, so the base has to be given. The filled gap is data now,
  // hence one range, listed with an inclusive end.
  ASSERT_EQ(std::system((_Fdn() + " convert '" + Prev + "' '" + Back + "' --base 0x08000000").c_str()), 0);
  EXPECT_EQ(elftest::RunOutput(_Fdn() + " ranges '" + Back + "'"), "0x08000000 0x080200FF\n");
  EXPECT_EQ(elftest::RunOutput(_Fdn() + " ranges '" + In + "'"), "0x08000000 0x0800FFFF\n0x08020000 0x080200FF\n");
}

TEST(FdnConvert, ReaderErrorsGoToStderr) {
  ASSERT_EQ(access(_Fdn().c_str(), X_OK), 0) << _Fdn() << " is not built";
  TestTempFolder Dir{"zelvo_read_"};
  std::string          Bad = Dir.Write("bad.hex", ":0100000001FF\n");
  // The order of the redirections matters: stderr takes over the captured stream first, then
  // stdout is dropped. The echo appends the exit code of convert.
  std::string          Err = elftest::RunOutput(_Fdn() + " convert '" + Bad + "' '" + Dir.Path("x.bin") + "' 2>&1 >/dev/null; echo rc=$?");
  EXPECT_EQ(Err, "Error in line 1: Checksum error !\nExpected: 0xFE, found: 0xFF\nrc=1\n");
  Err = elftest::RunOutput(_Fdn() + " ranges '" + Dir.Path("none.mot") + "' 2>&1; echo rc=$?");
  EXPECT_EQ(Err, "Could not open file [" + Dir.Path("none.mot") + "]\nFile not found!\nrc=1\n");
  EXPECT_NE(std::system((_Fdn() + " convert '" + Bad + "' out.unknown 2>/dev/null").c_str()), 0);
}

}  // namespace
