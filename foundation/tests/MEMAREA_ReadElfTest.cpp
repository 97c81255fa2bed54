/* ELF reader of the memory image: ranges at their load addresses with the
 * bytes objcopy extracts, progress and warning texts, and failures. */
#include "ELFFILE.h"
#include "MEMAREA_ReadTestSupport.h"

#include "ELFFILE_TestSupport.h"

#include <sys/stat.h>

namespace {

using readtest::Image;
using readtest::Reports;

TEST(ElfFileReader, CortexMImageAtLoadAddresses) {
  std::string Dir = elftest::FixtureDir();
  ASSERT_FALSE(Dir.empty());
  Image   Img;
  Reports Rep;
  ASSERT_EQ(MEMAREA_ReadElfFile(Img, (Dir + "/cortexm.elf").c_str(), Reports::Func, &Rep), 0) << Rep.Error();
  // .text+.rodata and the .data load image are contiguous in flash: one range.
  std::vector<uint8_t> Bin = elftest::ReadAll(Dir + "/cortexm.bin");
  auto                 r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Addr, 0x08000000u);
  EXPECT_EQ(r[0].Data, Bin);
  std::vector<std::string> Progress = Rep.Of(MEMAREA_REPORT_PROGRESS);
  ASSERT_EQ(Progress.size(), 3u);
  EXPECT_EQ(Progress[0], "Parsing ELF file...");
  EXPECT_EQ(Progress[1].rfind("Reading data range 0x08000000 - 0x08", 0), 0u) << Progress[1];
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img), 0u);
}

TEST(ElfFileReader, WarningsFailuresAndManyRanges) {
  TestTempFolder Tmp{"zelvo_read_"};
  // Six sections with gaps: more ranges than the reader keeps on its stack;
  // one of them in no segment gives the warning at level 1.
  elftest::MiniElf m;
  for (int i = 0; i < 6; i++) {
    m.AddProgbits(".s" + std::to_string(i), 0x1000 + 0x100 * i, elftest::Bytes(16 + i, (uint8_t)i));
  }
  m.AddProgbits(".far", 0x9000, elftest::Bytes(2000, 5));  // longer than the 1024-byte buffer
  m.AddSegment(0x1000, 0x8001000, 0x600, 0x600);
  std::vector<uint8_t> f = m.Build();
  std::string          Path = Tmp.Path("m.elf");
  elftest::WriteAll(Path, f.data(), f.size());
  Image   Img;
  Reports Rep;
  ASSERT_EQ(MEMAREA_ReadElfFile(Img, Path.c_str(), Reports::Func, &Rep), 0) << Rep.Error();
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].Addr, 0x9000u);  // no segment: at its own address, lowest of all
  EXPECT_EQ(r[0].Data, elftest::Bytes(2000, 5));
  EXPECT_EQ(r[1].Addr, 0x8001000u);
  EXPECT_EQ(r[6].Addr, 0x8001500u);
  EXPECT_EQ(r[6].Data, elftest::Bytes(21, 5));
  ASSERT_EQ(Rep.Of(MEMAREA_REPORT_WARNING).size(), 1u);
  EXPECT_EQ(Rep.Of(MEMAREA_REPORT_WARNING)[0],
            "No segment found for section '.far' (VAddr = 0x9000, Size = 0x7D0). Assuming PAddr == VAddr.");
  // The same file again: everything overlaps.
  Reports Rep2;
  EXPECT_EQ(MEMAREA_ReadElfFile(Img, Path.c_str(), Reports::Func, &Rep2), MEMAREA_READ_ERR_GENERAL);
  EXPECT_EQ(Rep2.Error(), "Failed to create memory area for ELF file!");
  // Not an ELF file.
  std::string Hex = Tmp.Write("x.elf", ":00000001FF\n");
  Image       Img2;
  EXPECT_EQ(MEMAREA_ReadElfFile(Img2, Hex.c_str(), Reports::Func, &Rep2), MEMAREA_READ_ERR_GENERAL);
  EXPECT_EQ(Rep2.Error(), "Failed to read ELF file [" + Hex + "]. Invalid ELFId at start of file.");
  EXPECT_EQ(MEMAREA_GetChangeCnt(Img2), 0u);
  // fdn shows the readers' warnings, not only their errors.
  std::string Out;
  EXPECT_EQ(TestRunCommand(std::string(ZELVO_BIN_DIR) + "/fdn convert " + Path + " " + Tmp.Path("m.hex") + " 2>&1", &Out), 0);
  EXPECT_EQ(Out, "WARNING: No segment found for section '.far' (VAddr = 0x9000, Size = 0x7D0). Assuming PAddr == VAddr.\n");
}

/* A file the ELF reader cannot read: the text names the file and why. */
TEST(ElfFileReader, FailuresNameTheReason) {
  TestTempFolder Tmp{"zelvo_read_"};
  ASSERT_EQ(mkdir(Tmp.Path("folder.elf").c_str(), 0755), 0);
  elftest::MiniElf m;
  m.AddProgbits(".text", 0x1000, elftest::Bytes(16, 1));
  std::vector<uint8_t> Whole = m.Build();
  struct CASE {
    const char* sName;
    std::string Content;  /* "-" for no file at all */
    const char* sReason;
  } aCase[] = {
      {"empty.elf", "", "The file is empty"},
      {"folder.elf", "-", "It is a folder"},
      {"missing.elf", "-", "File not found"},
      {"garbage.elf", std::string(64, 'g'), "Invalid ELFId at start of file"},
      {"cut.elf", std::string(reinterpret_cast<const char*>(Whole.data()), 20),
       "Invalid ELF file. File too small for an ELF header (20 bytes)"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    if (c.Content != "-") {
      Tmp.Write(c.sName, c.Content);
    }
    Image   Img;
    Reports Rep;
    std::string Path = Tmp.Path(c.sName);
    EXPECT_EQ(MEMAREA_ReadElfFile(Img, Path.c_str(), Reports::Func, &Rep), MEMAREA_READ_ERR_GENERAL);
    EXPECT_EQ(Rep.Error(), "Failed to read ELF file [" + Path + "]. " + c.sReason + ".");
  }
}

TEST(ElfFileReader, LongRangesLoadedNextToEachOtherJoin) {
  TestTempFolder Tmp{"zelvo_read_"};
  // Three ranges longer than the stack buffer whose load addresses touch:
  // the first stays a range of its own, the second is appended to it and
  // the third, loaded just below, is prepended.
  elftest::MiniElf m;
  m.AddProgbits(".a", 0x1000, elftest::Bytes(1500, 1));
  m.AddProgbits(".b", 0x2000, elftest::Bytes(1500, 2));
  m.AddProgbits(".c", 0x3000, elftest::Bytes(1500, 3));
  m.AddSegment(0x1000, 0x8000000, 1500, 1500);
  m.AddSegment(0x2000, 0x8000000 + 1500, 1500, 1500);
  m.AddSegment(0x3000, 0x8000000 - 1500, 1500, 1500);
  std::vector<uint8_t> f = m.Build();
  std::string          Path = Tmp.Path("j.elf");
  elftest::WriteAll(Path, f.data(), f.size());
  Image   Img;
  Reports Rep;
  ASSERT_EQ(MEMAREA_ReadElfFile(Img, Path.c_str(), Reports::Func, &Rep), 0) << Rep.Error();
  auto r = readtest::Ranges(Img);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Addr, 0x8000000u - 1500);
  std::vector<uint8_t> Want = elftest::Bytes(1500, 3);
  for (uint8_t First : {1, 2}) {
    std::vector<uint8_t> b = elftest::Bytes(1500, First);
    Want.insert(Want.end(), b.begin(), b.end());
  }
  EXPECT_EQ(r[0].Data, Want);
  EXPECT_EQ(Rep.Of(MEMAREA_REPORT_PROGRESS).size(), 4u);
  // Read again into the same image: the first long range overlaps, is
  // refused, and the image keeps what it had.
  Reports Rep2;
  EXPECT_EQ(MEMAREA_ReadElfFile(Img, Path.c_str(), Reports::Func, &Rep2), MEMAREA_READ_ERR_GENERAL);
  EXPECT_EQ(Rep2.Error(), "Failed to create memory area for ELF file!");
  auto r2 = readtest::Ranges(Img);
  ASSERT_EQ(r2.size(), 1u);
  EXPECT_EQ(r2[0].Data, Want);
}

}  // namespace
