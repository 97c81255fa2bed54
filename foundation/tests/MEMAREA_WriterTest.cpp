/* Data-file writers: exact records of each format (through fdn gen and
 * directly), save failures that keep the old file, and refused data. */
#include "MEMAREA_TestSupport.h"

#include "MEMAREA_WRITE.h"
#include "OUTFILE.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace {

/* An Intel HEX record built independently of the writer. */
std::string _HexRecord(unsigned Type, unsigned Addr, const std::vector<uint8_t>& Data) {
  // The header is the byte count, the low 16 bits of the address with the high byte first, and the
  // type. Higher address bits are dropped here, so a caller has to add a type-4 record for them.
  std::vector<uint8_t> b = {(uint8_t)Data.size(), (uint8_t)(Addr >> 8), (uint8_t)Addr, (uint8_t)Type};
  b.insert(b.end(), Data.begin(), Data.end());
  unsigned Sum = 0;
  std::string s = ":";
  char ac[3];
  for (uint8_t x : b) {
    Sum += x;
    snprintf(ac, sizeof(ac), "%02X", x);
    s += ac;
  }
  // The checksum is the two's complement of the byte sum, so a whole record adds up to 0 modulo
  // 256. Example: 02 00 00 04 08 00 sums to 0x0E, which gives F2.
  snprintf(ac, sizeof(ac), "%02X", (unsigned)(-Sum & 0xFF));
  return s + ac + "\r\n";
}

// Gives n bytes counting up from From; the cast wraps the values after 0xFF back to 0.
std::vector<uint8_t> _Inc(unsigned From, unsigned n) {
  std::vector<uint8_t> v;
  for (unsigned i = 0; i < n; i++) v.push_back((uint8_t)(From + i));
  return v;
}

/* True when every LF of the text follows a CR and the text ends with CR LF. */
bool _AllLinesEndCrLf(const std::string& s) {
  // The size test has to come first: with fewer than two characters, size() - 2 would wrap and
  // compare() would throw. An empty text therefore counts as false.
  if (s.size() < 2 || s.compare(s.size() - 2, 2, "\r\n") != 0) {
    return false;
  }
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    // A CR without a following LF fails too, so the two checks together allow the characters as
    // pairs only.
    if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
  }
  return true;
}

// One run of fdn gen and the file it must produce. Expected is compared as a whole, so a surplus
// record or a missing line end fails as well as a wrong byte.
struct GEN_CASE {
  const char* sName;
  const char* sPieces;  /* fdn gen arguments */
  const char* sFile;    /* output name (its extension picks the writer) */
  std::string Expected; /* whole file */
};

}  // namespace

class MEMAREA_Writer : public MemTempDir {};

TEST_F(MEMAREA_Writer, FormatsThroughFdnGen) {
  // HEX starts in window 0, so a type-4 record appears only when the upper 16 address bits change:
  // 0x20000 gives 0002 and record address 0. The S-record type follows the last address of a
  // record: 0xFFF8 + 15 = 0x10007 needs S2 although the start would fit S1. TI-TXT blocks start at
  // even addresses, so 0x1001 becomes @1000 with a leading FF.
  const GEN_CASE aCase[] = {
    {"HEX of 40 bytes at 0x08000000", "0x08000000:40:inc", "a.hex",
     ":020000040800F2\r\n" + _HexRecord(0, 0, _Inc(0, 32)) + _HexRecord(0, 0x20, _Inc(32, 8)) + ":00000001FF\r\n"},
    {"HEX below 0x10000 has no type-4 record", "0x1000:3:inc", "b.hex",
     _HexRecord(0, 0x1000, _Inc(0, 3)) + ":00000001FF\r\n"},
    {"HEX: a new 64 KB window gets its type-4 record", "0xFFFF:1:AA 0x20000:1:BB", "w.hex",
     _HexRecord(0, 0xFFFF, {0xAA}) + _HexRecord(4, 0, {0x00, 0x02}) + _HexRecord(0, 0, {0xBB}) + ":00000001FF\r\n"},
    {"S-record of 16 bytes at 0xFFF8 is one S2 record", "0xFFF8:16:inc", "c.mot",
     "S21400FFF8000102030405060708090A0B0C0D0E0F7C\r\nS9030000FC\r\n"},
    {"S-record types by last address", "0x10:2:11 0xFFFFF0:2:22 0x12345678:2:33", "t.srec",
     "S10500101111C8\r\nS206FFFFF02222C7\r\nS3071234567833337E\r\nS9030000FC\r\n"},
    {"TI-TXT of 3 bytes at 0x1001", "0x1001:1:01 0x1002:1:02 0x1003:1:03", "d.txt", "@1000\r\nFF 01 02 03\r\nQ\r\n"},
    {"TI-TXT: 16 bytes a line, new address after a gap", "0x2000:18:FF 0x3000:1:5a", "e.txt",
     "@2000\r\nFF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF\r\nFF FF\r\n@3000\r\n5A\r\nQ\r\n"},
    {"binary from the lowest address, gaps 0xFF", "0x100:2:01 0x104:1:02", "f.bin",
     std::string("\x01\x01\xFF\xFF\x02", 5)},
  };
  for (const GEN_CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    std::string Out;
    ASSERT_EQ(0, Shell(Fdn() + " gen " + c.sPieces + " -o " + P(c.sFile), &Out)) << Out;
    std::string Got = ReadFile(P(c.sFile));
    EXPECT_EQ(c.Expected, Got);
    // A binary has no lines, so the line-end check applies to the text formats only.
    if (std::string(c.sFile).find(".bin") == std::string::npos) {
      EXPECT_TRUE(_AllLinesEndCrLf(Got));
    }
  }
}

TEST_F(MEMAREA_Writer, CArrayHeaderLinesAndLastByteWithoutComma) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MEMAREA_AddData(pImg, 0, 17, _Inc(0, 17).data()));
  // The last address is inclusive: 0 to 0x10 covers 17 bytes, hence [0x11] in the text below. The
  // array name comes from the file name, with the '-' turned into '_' to make it a valid
  // identifier.
  ASSERT_EQ(0, MEMAREA_WriteCFile(pImg, P("my-data.c").c_str(), 0, 0x10, nullptr, nullptr));
  std::string s = ReadFile(P("my-data.c"));
  EXPECT_TRUE(_AllLinesEndCrLf(s));
  EXPECT_EQ(0u, s.find("/***"));
  EXPECT_NE(std::string::npos, s.find("Generated C-File"));
  EXPECT_NE(std::string::npos,
            s.find("\r\nMemory image: 0x0000 - 0x0010\r\n*/\r\n\r\nstatic const unsigned char _acmy_data[0x11] = {\r\n"
                   "  0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,\r\n"
                   "  0x10\r\n};\r\n\r\n/*** end of file ***/\r\n"));
  // Missing addresses are 0xFF; the range may start before the data.
  ASSERT_EQ(0, MEMAREA_WriteCFile(pImg, P("gap.c").c_str(), 0x10, 0x12, nullptr, nullptr));
  // Of the three addresses only 0x10 holds data, the last of the 17 bytes; 0x11 and 0x12 are
  // filled up to the end of the range.
  EXPECT_NE(std::string::npos, ReadFile(P("gap.c")).find("_acgap[0x3] = {\r\n  0x10, 0xFF, 0xFF\r\n};"));
  MEMAREA_Delete(pImg);
}

TEST_F(MEMAREA_Writer, BinaryOfARangeFillsWithFF) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MEMAREA_AddData(pImg, 0x1800, 16, _Inc(1, 16).data()));
  ASSERT_EQ(0, MEMAREA_AddData(pImg, 0x3000, 16, _Inc(1, 16).data()));  // beyond the range
  ASSERT_EQ(0, MEMAREA_WriteBinFile(pImg, P("a.bin").c_str(), 0x1000, 0x1FFF, nullptr, nullptr));
  std::string s = ReadFile(P("a.bin"));
  // The file starts at the range's first address but stops behind the last data inside it: 0x800
  // filler bytes plus 16 data bytes. Nothing is padded up to 0x1FFF, and the data at 0x3000 does
  // not count.
  ASSERT_EQ(0x810u, s.size());
  EXPECT_EQ(std::string(0x800, '\xFF'), s.substr(0, 0x800));
  EXPECT_EQ(std::string((const char*)_Inc(1, 16).data(), 16), s.substr(0x800));
  // A range without data gives an empty file; a range cut inside data ends there.
  ASSERT_EQ(0, MEMAREA_WriteBinFile(pImg, P("empty.bin").c_str(), 0x2000, 0x2FFF, nullptr, nullptr));
  EXPECT_EQ("", ReadFile(P("empty.bin")));
  ASSERT_EQ(0, MEMAREA_WriteBinFile(pImg, P("cut.bin").c_str(), 0x1804, 0x1806, nullptr, nullptr));
  // The data counts up from 1 at 0x1800, so 0x1804 to 0x1806, both included, hold 5, 6 and 7.
  EXPECT_EQ(std::string("\x05\x06\x07"), ReadFile(P("cut.bin")));
  // More than one 64 KB block with a large hole.
  MEMAREA* pBig = MEMAREA_Create();
  ASSERT_EQ(0, MEMAREA_AddFill(pBig, 0x0, 0x18000, 0x11));
  ASSERT_EQ(0, MEMAREA_AddFill(pBig, 0x1100000, 0x10, 0x22));
  // UINT64_MAX as the last address sets no upper limit; the file still ends with the last data
  // byte, at 0x110000F.
  ASSERT_EQ(0, MEMAREA_WriteBinFile(pBig, P("big.bin").c_str(), 0, UINT64_MAX, nullptr, nullptr));
  std::string b = ReadFile(P("big.bin"));
  ASSERT_EQ(0x1100010u, b.size());
  EXPECT_EQ(std::string(0x18000, '\x11'), b.substr(0, 0x18000));
  EXPECT_EQ(std::string(0x1100000 - 0x18000, '\xFF'), b.substr(0x18000, 0x1100000 - 0x18000));
  EXPECT_EQ(std::string(0x10, '\x22'), b.substr(0x1100000));
  MEMAREA_Delete(pBig);
  MEMAREA_Delete(pImg);
}

TEST_F(MEMAREA_Writer, BinaryOfLargeRangesIsTheImageByteForByte) {
  // ranges of every size around the output buffer's, written from their
  // own bytes behind partly filled buffers, with holes between them
  MEMAREA* pImg = MEMAREA_Create();
  std::string Want;
  uint64_t Addr = 0x100;
  const uint32_t aSize[] = {100, 32768, 200001, 1, 32767, 65536 + 5};
  for (uint32_t Size : aSize) {
    std::vector<uint8_t> Data(Size);
    for (uint32_t i = 0; i < Size; i++) {
      // Mixing in Size starts each range at a different value, so bytes taken from the wrong range
      // show up in the comparison.
      Data[i] = (uint8_t)(i * 7 + Size);
    }
    ASSERT_EQ(0, MEMAREA_AddData(pImg, Addr, Size, Data.data()));
    Want.append((const char*)Data.data(), Size);
    // Want grows by the same 0x33 filler bytes that Addr skips, which keeps an offset in Want
    // equal to the address minus 0x100.
    Want.append(0x33, '\xFF');
    Addr += Size + 0x33;
  }
  // The loop also adds a hole behind the last range; the file ends with data, so that hole is
  // taken off again.
  Want.resize(Want.size() - 0x33);
  ASSERT_EQ(0, MEMAREA_WriteBinFile(pImg, P("large.bin").c_str(), 0x100, UINT64_MAX, nullptr, nullptr));
  // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of kilobytes.
  EXPECT_TRUE(ReadFile(P("large.bin")) == Want);
  // cut inside the second range and inside the third
  ASSERT_EQ(0, MEMAREA_WriteBinFile(pImg, P("mid.bin").c_str(), 0x100 + 150, 0x100 + 100 + 0x33 + 32768 + 0x33 + 5000,
                                    nullptr, nullptr));
  // The end address is inclusive, so the third range contributes 5001 bytes, offsets 0 to 5000.
  EXPECT_TRUE(ReadFile(P("mid.bin")) == Want.substr(150, 100 + 0x33 + 32768 + 0x33 + 5001 - 150));
  MEMAREA_Delete(pImg);
}

TEST_F(MEMAREA_Writer, EmptyImageAndCommittedEdits) {
  MEMAREA* pImg = MEMAREA_Create();
  // An image without data still gives a valid file that holds just the format's end mark.
  ASSERT_EQ(0, MEMAREA_WriteHexFile(pImg, P("e.hex").c_str(), nullptr, nullptr));
  EXPECT_EQ(":00000001FF\r\n", ReadFile(P("e.hex")));
  ASSERT_EQ(0, MEMAREA_WriteMotFile(pImg, P("e.mot").c_str(), nullptr, nullptr));
  EXPECT_EQ("S9030000FC\r\n", ReadFile(P("e.mot")));
  ASSERT_EQ(0, MEMAREA_WriteTxtFile(pImg, P("e.txt").c_str(), nullptr, nullptr));
  EXPECT_EQ("Q\r\n", ReadFile(P("e.txt")));
  // Pending edits are committed and written; the image counts as saved.
  ASSERT_EQ(0, MEMAREA_AddFill(pImg, 0x0, 2, 0x00));
  MEMAREA_WriteU8(pImg, 0x1, 0x7F);
  // Address 0x1 lies inside the fill and is overwritten, while 0x2 lies behind it and makes the
  // image one byte longer. The saved record therefore has three bytes.
  MEMAREA_WriteU8(pImg, 0x2, 0x80);
  ASSERT_NE(0u, MEMAREA_GetChangeCnt(pImg));
  // The buffer starts with a text so that the check below proves a successful save clears it.
  char acErr[256] = "x";
  ASSERT_EQ(0, MEMAREA_SaveHexFile(pImg, P("sub/dir/s.hex").c_str(), acErr, sizeof(acErr)));
  EXPECT_STREQ("", acErr);
  EXPECT_EQ(_HexRecord(0, 0, {0x00, 0x7F, 0x80}) + ":00000001FF\r\n", ReadFile(P("sub/dir/s.hex")));
  EXPECT_EQ(0u, MEMAREA_GetChangeCnt(pImg));
  EXPECT_EQ(0u, pImg->NumEdits);
  EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_WriteHexFile(nullptr, P("n.hex").c_str(), nullptr, nullptr));
  MEMAREA_Delete(pImg);
}

TEST_F(MEMAREA_Writer, TxtAddressLinesAndLongBlocks) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MEMAREA_AddFill(pImg, 0x0, 0x211, 0xAB));             // two blocks of 512, then 17
  ASSERT_EQ(0, MEMAREA_AddFill(pImg, 0x1ABCDEF012ull, 1, 0xCD));      // above 32 bits, lower-case address
  ASSERT_EQ(0, MEMAREA_WriteTxtFile(pImg, P("t.txt").c_str(), nullptr, nullptr));
  std::string s = ReadFile(P("t.txt"));
  std::string Line16 = "AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB\r\n";
  std::string Exp = "@0\r\n";
  // 0x211 bytes are 33 full lines of 16 and one byte more. The address line must appear once: a
  // block boundary inside contiguous data does not start a new section.
  for (int i = 0; i < 0x21; i++) Exp += Line16;
  // The address digits are lower case while the data bytes stay upper case.
  Exp += "AB\r\n@1abcdef012\r\nCD\r\nQ\r\n";
  EXPECT_EQ(Exp, s);
  MEMAREA_Delete(pImg);
}

TEST_F(MEMAREA_Writer, MotRecordLineWriter) {
  char acErr[256];
  OUTFILE* pOut = OUTFILE_Create(P("r.mot").c_str(), acErr, sizeof(acErr));
  ASSERT_NE(nullptr, pOut);
  const uint8_t ab[4] = {1, 2, 3, 4};
  // The result is the number of characters written, line end included: 2 for the type, 2 for the
  // count, 4 for the address, 8 for the data, 2 for the checksum and CR LF make 20. S2 and S3 add
  // two address digits each.
  EXPECT_EQ(20, MEMAREA_WriteMotRecord(pOut, 1, 0x1234, 4, ab));
  EXPECT_EQ(22, MEMAREA_WriteMotRecord(pOut, 2, 0x123456, 4, ab));
  EXPECT_EQ(24, MEMAREA_WriteMotRecord(pOut, 3, 0x12345678, 4, ab));
  EXPECT_EQ(12, MEMAREA_WriteMotRecord(pOut, 9, 0, 0, nullptr));
  EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_WriteMotRecord(pOut, 5, 0, 0, nullptr));
  EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_WriteMotRecord(pOut, 1, 0x10000, 4, ab));    // too wide for S1
  // The count covers address, data and checksum: 2 + 253 + 1 = 256. The refusal must come before
  // the data is read, since ab holds only 4 bytes.
  EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_WriteMotRecord(pOut, 1, 0, 253, ab));        // count does not fit a byte
  EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_WriteMotRecord(nullptr, 1, 0, 4, ab));
  EXPECT_EQ(0, OUTFILE_Close(pOut));
  // The file holds just the four accepted records, so a refused call leaves no partial line
  // behind.
  EXPECT_EQ("S107123401020304A8\r\nS2081234560102030451\r\nS3091234567801020304D8\r\nS9030000FC\r\n",
            ReadFile(P("r.mot")));
}

TEST_F(MEMAREA_Writer, FailedSavesKeepTheOldFileAndTheModifiedState) {
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(0, MEMAREA_AddFill(pImg, 0x1000, 4, 0x11));
  // This edit makes the image modified; after the failed saves it must still count as modified and
  // keep its value.
  MEMAREA_WriteU8(pImg, 0x1000, 0x22);
  const std::string Old = "old contents\r\n";
  WriteFile(P("ro.hex"), Old);
  ASSERT_EQ(0, chmod(P("ro.hex").c_str(), 0444));
  mkdir(P("folder.hex").c_str(), 0755);
  // Path is the target and Text the complete message expected for it, through the buffer and
  // through the callback alike.
  struct FAIL_CASE {
    std::string Path;
    std::string Text;
  } aCase[] = {
    {P("ro.hex"), "Could not write file. File has read only attribute.\n" + P("ro.hex")},
    {P("folder.hex"), "Could not write file. Access denied.\n" + P("folder.hex")},
    {"", "Could not write file. Invalid filename."},
  };
  for (const FAIL_CASE& c : aCase) {
    SCOPED_TRACE(c.Path);
    char acErr[1024] = "stale";
    EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_SaveHexFile(pImg, c.Path.c_str(), acErr, sizeof(acErr)));
    EXPECT_EQ(c.Text, acErr);
    EXPECT_NE(0u, MEMAREA_GetChangeCnt(pImg));
    // The report callback sees the same text at level 2.
    std::vector<std::pair<int, std::string>> aReport;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through pCtx.
    auto pfReport = [](void* pCtx, int Level, const char* sText) {
      static_cast<std::vector<std::pair<int, std::string>>*>(pCtx)->push_back({Level, sText});
    };
    EXPECT_EQ(MEMAREA_WRITE_ERR_GENERAL, MEMAREA_WriteMotFile(pImg, c.Path.c_str(), pfReport, &aReport));
    ASSERT_EQ(1u, aReport.size());
    EXPECT_EQ(2, aReport[0].first);
    EXPECT_EQ(c.Text, aReport[0].second);
  }
  EXPECT_EQ(Old, ReadFile(P("ro.hex")));
  // The edit was committed into the data by the first try.
  EXPECT_EQ(0u, pImg->NumEdits);
  uint8_t v;
  // The value is read back from the image to show that committing the edit did not lose it
  // although no file was written.
  EXPECT_EQ(0, MEMAREA_API_ReadU8(pImg, 0x1000, &v));
  EXPECT_EQ(0x22, v);
  EXPECT_TRUE(Temporaries().empty());
  MEMAREA_Delete(pImg);
}

TEST_F(MEMAREA_Writer, HexAndMotRefuseDataAbove4GiB) {
  const std::string Old = "previous file\r\n";
  for (const char* sName : {"big.hex", "big.mot"}) {
    SCOPED_TRACE(sName);
    WriteFile(P(sName), Old);
    std::string Out;
    // The piece starts below 4 GiB and runs past it: the whole write is refused.
    EXPECT_NE(0, Shell(Fdn() + " gen 0x1000:16:inc 0xFFFFFFF0:0x20:inc -o " + P(sName), &Out));
    // The piece runs from 0xFFFFFFF0 to 0x10000000F; the message names the first address that does
    // not fit into 32 bits.
    EXPECT_NE(std::string::npos, Out.find("Could not write file. Data at 0x100000000 lies above 0xFFFFFFFF")) << Out;
    EXPECT_EQ(Old, ReadFile(P(sName)));
    EXPECT_TRUE(Temporaries().empty());
  }
  // Up to 0xFFFFFFFF is fine for both; TI-TXT and binary take any address.
  std::string Out;
  EXPECT_EQ(0, Shell(Fdn() + " gen 0xFFFFFFF0:0x10:inc -o " + P("top.hex"), &Out)) << Out;
  EXPECT_EQ(0, Shell(Fdn() + " gen 0xFFFFFFF0:0x10:inc -o " + P("top.s37"), &Out)) << Out;
  // The count 0x15 is 21: 4 address bytes, 16 data bytes and the checksum.
  EXPECT_NE(std::string::npos, ReadFile(P("top.s37")).find("S315FFFFFFF0"));
  EXPECT_EQ(0, Shell(Fdn() + " gen 0x100000000:1:01 -o " + P("high.txt"), &Out)) << Out;
  EXPECT_EQ("@100000000\r\n01\r\nQ\r\n", ReadFile(P("high.txt")));
  // TI-TXT addresses have no width: a block across 4 GiB reads back where it was.
  EXPECT_EQ(0, Shell(Fdn() + " gen 0xFFFFFFF8:16:inc -o " + P("across.txt"), &Out)) << Out;
  EXPECT_EQ(0, Shell(Fdn() + " ranges " + P("across.txt"), &Out));
  // The ranges command prints first and last address: 0xFFFFFFF8 + 16 - 1 = 0x100000007. One line
  // of output means the block was not split at 4 GiB.
  EXPECT_EQ("0xFFFFFFF8 0x100000007\n", Out);
}

/* A file longer than a file may be is refused at once, before gigabytes
 * of filler are written for nothing; the old file stays. */
TEST_F(MEMAREA_Writer, TooLongFilesAreRefusedBeforeWriting) {
  // Two small pieces at both ends of the 32-bit space keep the HEX file short, while their span is
  // 4294967296 bytes, one more than a file may have.
  ASSERT_EQ(0, Shell(Fdn() + " gen 0:16:inc 0xFFFFFFF0:16:inc -o " + P("span.hex")));
  for (const char* sName : {"span.bin", "span.c"}) {
    SCOPED_TRACE(sName);
    WriteFile(P(sName), "old");
    std::string Out;
    auto Start = std::chrono::steady_clock::now();
    EXPECT_NE(0, Shell(Fdn() + " convert " + P("span.hex") + " " + P(sName), &Out));
    // The time limit shows that the length is checked up front; writing 4 GiB of filler first
    // would normally take longer.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
    EXPECT_EQ("Could not write file [" + P(sName) + "]: the file would be longer than 4294967295 bytes.\n", Out);
    EXPECT_EQ("old", ReadFile(P(sName)));
  }
  EXPECT_TRUE(Temporaries().empty());
}

/* Missing folders of a relative path are made, however deep; a folder that
 * cannot be made is named. */
TEST_F(MEMAREA_Writer, MissingFoldersOfTheTargetAreMadeOrNamed) {
  ASSERT_EQ(0, Shell(Fdn() + " gen 0x1000:16:inc -o " + P("a.hex")));
  WriteFile(P("afile"), "x");
  std::string Out;
  // The command runs inside the test folder so that the target path is relative.
  EXPECT_EQ(0, Shell("cd " + Dir + " && " + Fdn() + " convert a.hex missing/sub/out.mot", &Out)) << Out;
  EXPECT_NE("<missing>", ReadFile(P("missing/sub/out.mot")));
  // Here afile is a regular file, so no folder can be made below it; the message repeats the
  // folder as it was given, not as an absolute path.
  EXPECT_NE(0, Shell("cd " + Dir + " && " + Fdn() + " convert a.hex afile/sub/out.mot", &Out));
  EXPECT_EQ("Could not write file [afile/sub/out.mot]: the folder [afile/sub] does not exist and cannot be created.\n",
            Out);
}

TEST_F(MEMAREA_Writer, FdnGenRejectsBadInput) {
  const char* aBad[] = {
    "0x1000:16 -o x.hex",                 // no pattern
    "0x1000:16:zz -o x.hex",              // unknown pattern
    "0x1000:16:inc 0x100F:1:00 -o x.hex", // overlap
    "0x1000:16:inc -o x.unknown",         // no format
    "0x1000:0:inc -o x.hex",              // empty piece
  };
  for (const char* sArgs : aBad) {
    SCOPED_TRACE(sArgs);
    std::string Out;
    EXPECT_NE(0, Shell("cd " + Dir + " && " + Fdn() + " gen " + sArgs, &Out));
    // The output must contain the command's name, which shows that fdn itself refused the
    // arguments and the shell did not fail for another reason.
    EXPECT_NE(std::string::npos, Out.find("fdn gen")) << Out;
  }
  std::string Out;
  // The number behind rand is a seed: 5 twice must give equal files, and 6 a different one.
  ASSERT_EQ(0, Shell(Fdn() + " gen 0:8:rand:5 -o " + P("r1.bin") + " && " + Fdn() + " gen 0:8:rand:5 -o " +
                         P("r2.bin") + " && " + Fdn() + " gen 0:8:rand:6 -o " + P("r3.bin"),
                     &Out))
      << Out;
  EXPECT_EQ(ReadFile(P("r1.bin")), ReadFile(P("r2.bin")));
  EXPECT_NE(ReadFile(P("r1.bin")), ReadFile(P("r3.bin")));
}

TEST_F(MEMAREA_Writer, DiskFullHalfwayKeepsTheOldFile) {
  const std::string Old(5000, 'o');
  WriteFile(P("full.bin"), Old);
  fflush(nullptr);
  // The file size limit applies to a whole process, so the save runs in a child and the test
  // process keeps its own limit.
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    // The child may write files of 40000 bytes at most: the 100000-byte
    // image fails after 40000 bytes, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit Limit = {40000, 40000};
    // Going over the limit raises SIGXFSZ, which would end the child. With the signal ignored, the
    // write fails with an error instead, and the save can report "File too large".
    setrlimit(RLIMIT_FSIZE, &Limit);
    MEMAREA* pImg = MEMAREA_Create();
    MEMAREA_AddFill(pImg, 0, 100000, 0x5A);
    char acErr[256];
    // The last address is inclusive, so 0 to 99999 asks for the whole 100000 bytes.
    int r = MEMAREA_SaveBinFile(pImg, P("full.bin").c_str(), acErr, sizeof(acErr), 0, 99999);
    // The text names the file and the reason.
    bool Ok = r == MEMAREA_WRITE_ERR_GENERAL && std::string(acErr) == "Could not write file [" + P("full.bin") + "]: File too large" &&
              MEMAREA_GetChangeCnt(pImg) != 0;
    if (!Ok) {
      fprintf(stderr, "save gave %d: %s\n", r, acErr);
    }
    // _exit skips the exit handlers and the test framework's clean-up, which belong to the parent.
    // A failed expectation in the child would not reach the parent, so the exit status carries the
    // result.
    _exit(Ok ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(Pid, waitpid(Pid, &Status, 0));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "save did not fail with the file and the reason";
  // The old 5000 bytes must survive although part of the new file was already written, and the
  // partly written temporary file must be gone.
  EXPECT_EQ(Old, ReadFile(P("full.bin")));
  EXPECT_TRUE(Temporaries().empty());
}
