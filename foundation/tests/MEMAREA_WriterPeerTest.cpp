/* Data-file writers checked against outside tools: srec_cat and srec_cmp
 * (srecord), objcopy (binutils) and gcc compiling the C array. One image is
 * written in every format by fdn gen; each tool must read back exactly the
 * bytes of our binary file of the same image. */
#include "MEMAREA_TestSupport.h"

namespace {

struct PEER_IMAGE {
  const char* sName;
  const char* sPieces;   /* fdn gen pieces */
  uint64_t    First;     /* lowest address */
  uint64_t    End;       /* one past the highest address */
};

const PEER_IMAGE _aImage[] = {
  {"flash image with a gap and a record across a 64 KB boundary",
   "0x08000000:40:inc 0x08000100:0x30:rand:7 0x0800FFF0:0x40:rand:3 0x08020000:0x1000:rand:9", 0x08000000,
   0x08021000},
  {"low addresses, odd start", "0x101:0x205:rand:1 0x1000:3:00", 0x101, 0x1003},
  {"S2 and S3 address ranges", "0xFFFFE0:0x20:rand:2 0x01000000:0x41:rand:4", 0xFFFFE0, 0x01000041},
};

class MEMAREA_WriterPeer : public MemTempDir {
protected:
  /* Writes the image in every format; false on a failure. */
  bool Generate(const PEER_IMAGE& Img) {
    for (const char* sExt : {"bin", "hex", "mot", "txt", "c"}) {
      std::string Out;
      if (Shell(Fdn() + " gen " + Img.sPieces + " -o " + P(std::string("img.") + sExt), &Out) != 0) {
        ADD_FAILURE() << "fdn gen ." << sExt << ": " << Out;
        return false;
      }
    }
    return true;
  }
  /* Equal byte strings, or the first difference (never the whole files). */
  static ::testing::AssertionResult Same(const std::string& Want, const std::string& Got) {
    if (Want == Got) {
      return ::testing::AssertionSuccess();
    }
    size_t i = 0;
    while (i < Want.size() && i < Got.size() && Want[i] == Got[i]) i++;
    return ::testing::AssertionFailure() << "sizes " << Want.size() << " and " << Got.size()
                                         << ", first difference at offset 0x" << std::hex << i;
  }
  static std::string Hex(uint64_t v) {
    char ac[24];
    snprintf(ac, sizeof(ac), "0x%llX", (unsigned long long)v);
    return ac;
  }
};

}  // namespace

TEST_F(MEMAREA_WriterPeer, SrecordReadsOurFilesAsOurBinary) {
  ASSERT_TRUE(HaveTool("srec_cat") && HaveTool("srec_cmp")) << "srecord is part of the set-up";
  for (const PEER_IMAGE& Img : _aImage) {
    SCOPED_TRACE(Img.sName);
    ASSERT_TRUE(Generate(Img));
    const std::string Bin = ReadFile(P("img.bin"));
    ASSERT_EQ(Img.End - Img.First, Bin.size());
    // srec_cat writes a binary from address 0: keep the image's span (TI-TXT
    // starts at an even address), fill its gaps as we do and move it down.
    const std::string Span = Hex(Img.First) + " " + Hex(Img.End);
    const std::string Shape = " -crop " + Span + " -fill 0xFF " + Span + " -offset -" + Hex(Img.First);
    for (const char* sIn : {"img.hex -intel", "img.mot -motorola", "img.txt -ti-txt"}) {
      SCOPED_TRACE(sIn);
      std::string Out;
      ASSERT_EQ(0, Shell("srec_cat " + P(sIn) + Shape + " -o " + P("sc.bin") + " -binary", &Out)) << Out;
      EXPECT_TRUE(Same(Bin, ReadFile(P("sc.bin"))));
    }
    std::string Out;
    EXPECT_EQ(0, Shell("srec_cmp " + P("img.hex") + " -intel " + P("img.mot") + " -motorola", &Out)) << Out;
    // TI-TXT blocks start at even addresses: an odd first address brings an
    // extra 0xFF byte in front, which the comparison leaves out.
    EXPECT_EQ(0, Shell("srec_cmp " + P("img.hex") + " -intel " + P("img.txt") + " -ti-txt -crop " + Span, &Out))
        << Out;
  }
}

TEST_F(MEMAREA_WriterPeer, ObjcopyReadsOurHexAndSrecordAsOurBinary) {
  ASSERT_TRUE(HaveTool("objcopy")) << "binutils is part of the set-up";
  for (const PEER_IMAGE& Img : _aImage) {
    SCOPED_TRACE(Img.sName);
    ASSERT_TRUE(Generate(Img));
    const std::string Bin = ReadFile(P("img.bin"));
    for (const char* sIn : {"ihex img.hex", "srec img.mot"}) {
      SCOPED_TRACE(sIn);
      std::string In = sIn;
      std::string Out;
      ASSERT_EQ(0, Shell("objcopy -I " + In.substr(0, In.find(' ')) + " -O binary --gap-fill 0xFF " +
                             P(In.substr(In.find(' ') + 1)) + " " + P("oc.bin"),
                         &Out))
          << Out;
      EXPECT_TRUE(Same(Bin, ReadFile(P("oc.bin"))));
    }
  }
}

TEST_F(MEMAREA_WriterPeer, CArrayCompilesAndHoldsOurBinary) {
  ASSERT_TRUE(HaveTool("gcc")) << "gcc is part of the set-up";
  for (const PEER_IMAGE& Img : _aImage) {
    SCOPED_TRACE(Img.sName);
    ASSERT_TRUE(Generate(Img));
    WriteFile(P("dump.c"),
              "#include <stdio.h>\n"
              "#include \"img.c\"\n"
              "int main(void) { fwrite(_acimg, 1, sizeof(_acimg), stdout); return 0; }\n");
    std::string Out;
    ASSERT_EQ(0, Shell("gcc -std=c99 -Wall -Wextra -Werror -Wno-unused-variable -o " + P("dump") + " " + P("dump.c"),
                       &Out))
        << Out;
    ASSERT_EQ(0, Shell(P("dump") + " > " + P("dump.bin"), &Out)) << Out;
    EXPECT_TRUE(Same(ReadFile(P("img.bin")), ReadFile(P("dump.bin"))));
  }
}
