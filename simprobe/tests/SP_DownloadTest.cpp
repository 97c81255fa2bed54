/* The file download (ZELVO_DownloadFile, ZELVO_DownloadFile64): every
 * reader by its extension with the flash read back through the back door,
 * the checks that refuse a download before any byte is written (missing
 * file, unknown format, malformed records, unmapped addresses, disabled
 * banks, locked sectors), the read-back that finds a difference, and the
 * progress and error callbacks. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SP_BackDoor.h"
#include "SP_TestLib.h"

namespace {

// Writes small image files to disk, passes them to the library's download calls on a simulated
// target, and checks the result code, the memory behind the back door and the callback texts. The
// callbacks are plain function pointers with no context argument, so they append to two vectors
// shared by the whole file. The fixture empties these vectors before each test, and a test empties
// them again before a step whose messages it inspects. File contents come from builders that
// compute checksums and offsets, so a broken file differs from a good one only where a case
// intends it.
std::vector<std::string> g_Errors;
std::vector<std::string> g_Progress;
void CaptureError(const char* s) { g_Errors.push_back(s); }
// The unnamed middle argument is dropped. Action and percentage are joined into one string, such
// as "Erase 100", so that tests can look for a whole step.
void CaptureProgress(const char* sAction, const char*, int Percent) {
  g_Progress.push_back(std::string(sAction) + " " + std::to_string(Percent));
}

/* Bank A: 4 x 4 KB at 0 (sector 1 locked, byte 0x3004 reads back inverted);
 * bank B: 2 x 4 KB at 0x10000; RAM: 4 KB at 0x20000000. */
const char* const kConfig = R"({
  "devices": [{"name": "DL-TEST", "ram": ["0x20000000", "0x1000"],
               "banks": [{"name": "A", "base": 0, "regions": [[4, "0x1000", 0]]},
                         {"name": "B", "base": "0x10000", "regions": [[2, "0x1000", 0]]}]}],
  "targets": {"b": {"device": "DL-TEST", "core": "cortex-m", "initial_state": "halted",
                    "flash_ctrl": {"locked_sectors": [1], "readback_differs_at": ["0x3004"]}}}})";

// Googletest builds a new fixture object for each test, so each one starts with its own SimLib
// built from kConfig and sees no flash contents or bank settings left by another test.
struct Download : public ::testing::Test {
  SimLib Lib{kConfig};
  void SetUp() override {
    g_Errors.clear();
    g_Progress.clear();
    // OpenEx returns null on success and an error text otherwise, hence the comparison with
    // nullptr. Its second argument installs the error handler that fills g_Errors.
    ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, CaptureError), nullptr);
    ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
    SIM_ZFN(Lib, SetFlashProgProgressCallback)(CaptureProgress);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
  // read the vector is still returned, zero-filled where nothing arrived.
  std::vector<uint8_t> Read(uint32_t Addr, uint32_t n) {
    std::vector<uint8_t> v(n);
    EXPECT_EQ((int)n, Lib.Fn<SIMPROBE_PF_ReadMem>("SIMPROBE_ReadMem")(Addr, n, v.data()));
    return v;
  }
  // A failing ASSERT leaves only this helper; the calling test carries on.
  void Fill(uint32_t Addr, uint32_t n, uint8_t Value) {
    std::vector<uint8_t> v(n, Value);
    ASSERT_EQ((int)n, Lib.Fn<SIMPROBE_PF_WriteMem>("SIMPROBE_WriteMem")(Addr, n, v.data()));
  }
  // The 32-bit call gets the address cut to its low half: 0x100000000 would arrive as 0. A case
  // above 4 GB therefore has to set Use64.
  int Run(const std::string& sName, const std::string& sData, uint64_t Addr, bool Use64 = false) {
    Lib.WriteFile(sName, sData);
    std::string sPath = Lib.Path(sName);
    return Use64 ? SIM_ZFN(Lib, DownloadFile64)(sPath.c_str(), Addr)
                 : SIM_ZFN(Lib, DownloadFile)(sPath.c_str(), (uint32_t)Addr);
  }
};

/* An Intel HEX record with its checksum. */
std::string HexRec(uint8_t Type, uint16_t Off, const std::vector<uint8_t>& Data) {
  // The order matters: count, offset high byte, offset low byte, type, then data. The loop below
  // both prints these bytes and sums them for the checksum.
  std::vector<uint8_t> b = {(uint8_t)Data.size(), (uint8_t)(Off >> 8), (uint8_t)Off, Type};
  b.insert(b.end(), Data.begin(), Data.end());
  uint8_t Sum = 0;
  char ac[4];
  std::string s = ":";
  for (uint8_t v : b) {
    Sum = (uint8_t)(Sum + v);
    snprintf(ac, sizeof(ac), "%02X", v);
    s += ac;
  }
  // Two's complement of the sum, so that all bytes of a record add up to 0 modulo 256. HexRec(1,
  // 0, {}) has the bytes 00 00 00 01, sum 1, and becomes ":00000001FF". A sum of 0 gives 0x100,
  // which the cast turns into 00.
  snprintf(ac, sizeof(ac), "%02X", (uint8_t)(0x100 - Sum));
  return s + ac + "\r\n";
}

/* An S-record of type 1, 2 or 3 (0 and 5 to 9 with Type's address size). */
std::string SRec(int Type, uint32_t Addr, const std::vector<uint8_t>& Data) {
  // Type 7 takes the last branch together with type 3 and gets four address bytes.
  size_t AddrBytes = Type == 0 || Type == 1 || Type == 5 || Type == 9 ? 2 : (Type == 2 || Type == 8 ? 3 : 4);
  // The count covers the address, the data and the checksum byte itself: type 1 with four data
  // bytes gives 2 + 4 + 1 = 7.
  std::vector<uint8_t> b = {(uint8_t)(AddrBytes + Data.size() + 1)};
  // Emits the address with its high byte first. The test i-- > 0 compares before decrementing, so
  // the unsigned index ends after 0 without wrapping inside the body.
  for (size_t i = AddrBytes; i-- > 0;) {
    b.push_back((uint8_t)(Addr >> (8 * i)));
  }
  b.insert(b.end(), Data.begin(), Data.end());
  uint8_t Sum = 0;
  char ac[4];
  std::string s = "S" + std::to_string(Type);
  for (uint8_t v : b) {
    Sum = (uint8_t)(Sum + v);
    snprintf(ac, sizeof(ac), "%02X", v);
    s += ac;
  }
  // One's complement, unlike Intel HEX. SRec(9, 0, {}) has the bytes 03 00 00, sum 3, and becomes
  // "S9030000FC".
  snprintf(ac, sizeof(ac), "%02X", (uint8_t)~Sum);
  return s + ac + "\n";
}

struct READER_CASE {
  std::string sName;
  std::string sData;
  uint64_t    Addr;  // used by raw files only
  uint32_t    At;    // where the bytes 11 22 33 44 land
};

TEST_F(Download, EveryReaderWritesItsBytesWhereTheFileSays) {
  const std::vector<uint8_t> k4 = {0x11, 0x22, 0x33, 0x44};
  const std::string sRaw(k4.begin(), k4.end());
  // The landing addresses all differ, so bytes left by one case cannot satisfy a later one. In
  // c.hex the record of type 4 sets the upper half to 0x0001, so offset 0x20 lands at 0x10020 and
  // the argument 0x2000 has no effect. In d.Hex segment 0x1000 times 16 gives 0x10000, plus 0x40.
  // The last three files have no end record and must still load.
  const READER_CASE aCases[] = {
    {"a.bin", sRaw, 0x2010, 0x2010},
    {"b.RAW", sRaw, 0x20000100, 0x20000100},  // RAM, extension in capitals
    {"c.hex", HexRec(4, 0, {0x00, 0x01}) + HexRec(0, 0x0020, k4) + HexRec(1, 0, {}), 0x2000, 0x10020},
    {"d.Hex", HexRec(2, 0, {0x10, 0x00}) + HexRec(0, 0x0040, k4) + HexRec(1, 0, {}), 0, 0x10040},  // segment base
    {"e.s19", SRec(0, 0, {'h', 'd', 'r'}) + SRec(1, 0x2100, k4) + SRec(5, 1, {}) + SRec(9, 0, {}), 0, 0x2100},
    {"f.s28", SRec(2, 0x010100, k4) + SRec(8, 0, {}), 0, 0x10100},
    {"g.s37", SRec(3, 0x20000200, k4) + SRec(7, 0, {}), 0, 0x20000200},
    {"h.mot", SRec(1, 0x2200, k4), 0, 0x2200},
    {"i.srec", SRec(2, 0x002300, k4), 0, 0x2300},
    {"j.s", SRec(3, 0x00002400, k4), 0, 0x2400},
  };
  for (const READER_CASE& c : aCases) {
    SCOPED_TRACE(c.sName);
    // Any result from 0 up counts as success; errors are negative.
    EXPECT_GE(Run(c.sName, c.sData, c.Addr), 0);
    EXPECT_EQ(k4, Read(c.At, 4));
    EXPECT_TRUE(g_Errors.empty()) << g_Errors.front();
  }
  EXPECT_EQ(0, Run("k.bin", "", 0x2000));  // an empty file writes nothing
}

TEST_F(Download, TouchedSectorsAreReprogrammedAroundTheNewBytesWithProgress) {
  // 0xA5 is neither the erased value 0xFF nor one of the new bytes, so a sector that was erased
  // without having its old contents restored shows up.
  Fill(0x10000, 0x2000, 0xA5);
  g_Progress.clear();
  // The first run starts at 0x10FFE and ends at 0x11001, crossing the sector boundary at 0x11000.
  // The single byte at 0x11800 falls into the second of these sectors, so both pieces must survive
  // the same reprogramming.
  std::string sHex = HexRec(4, 0, {0x00, 0x01}) + HexRec(0, 0x0FFE, {1, 2, 3, 4}) + HexRec(0, 0x1800, {9}) +
                     HexRec(1, 0, {});
  ASSERT_GE(Run("x.hex", sHex, 0), 0);  // a run across the two sectors of bank B and a byte behind it
  std::vector<uint8_t> v = Read(0x10000, 0x2000);
  EXPECT_EQ(0xA5, v[0x0FFD]);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), std::vector<uint8_t>(v.begin() + 0xFFE, v.begin() + 0x1002));
  EXPECT_EQ(0xA5, v[0x1002]);
  EXPECT_EQ(9, v[0x1800]);
  EXPECT_EQ(0xA5, v[0x1FFF]);
  // Compares whole strings, so "Erase 0" is not satisfied by "Erase 100".
  auto Has = [](const std::string& s) {
    return std::find(g_Progress.begin(), g_Progress.end(), s) != g_Progress.end();
  };
  EXPECT_TRUE(Has("Erase 0") && Has("Erase 100") && Has("Program 100") && Has("Verify 100")) << g_Progress.size();
  g_Progress.clear();
  ASSERT_GE(Run("ram.bin", "xyz", 0x20000000), 0);  // RAM: no flash steps
  EXPECT_FALSE(Has("Erase 0"));
}

struct FAIL_CASE {
  const char* sWhat;
  std::string sName;     // empty: a file that does not exist
  std::string sData;
  uint64_t    Addr;
  bool        Use64;
  const char* sCommand;  // run before the download, or null
  int         Result;
  const char* sError;    // part of the error handler's text
};

TEST_F(Download, RefusedDownloadsWriteNothingAndNameTheCause) {
  // Sector 1 is locked in the configuration, yet this fill has to succeed: the back door writes
  // the array without regard to the controller's locks.
  Fill(0x0, 0x4000, 0x5A);
  Fill(0x10000, 0x2000, 0x5A);
  const std::string s8(8, '\x77');
  // Several cases put a good part before the bad one, which proves that the check covers the whole
  // file before writing starts. The bad hex line sums to 0x25 and would need DB, not 0B. The eight
  // bytes at 0x3FFC run to 0x4003, so the first unmapped address, 0x4000, is reported. The eight
  // bytes at 0x1FFC begin in locked sector 1 and continue in unlocked sector 2, which must stay
  // unchanged too.
  const FAIL_CASE aCases[] = {
    {"missing file", "", "", 0x2000, false, nullptr, ZELVO_ERR_DL_OPEN_FILE, "nosuchfile.bin"},
    {"unknown extension", "data.txt", s8, 0x2000, false, nullptr, ZELVO_ERR_DL_FORMAT, "\".txt\""},
    {"no extension", "data", s8, 0x2000, false, nullptr, ZELVO_ERR_DL_FORMAT, "unknown file format"},
    {"hex checksum", "bad.hex", HexRec(0, 0x2000, {1, 2}) + ":0220000001020B\n", 0, false, nullptr,
     ZELVO_ERR_DL_FORMAT, "line 2: checksum error"},
    {"hex garbage", "bad2.hex", "hello\n", 0, false, nullptr, ZELVO_ERR_DL_FORMAT, "line 1: not an Intel HEX record"},
    {"hex record type", "bad3.hex", HexRec(6, 0, {}), 0, false, nullptr, ZELVO_ERR_DL_FORMAT, "unknown record type"},
    {"srec checksum", "bad.s19", SRec(1, 0x2000, {1}) + "S1042000010A\n", 0, false, nullptr, ZELVO_ERR_DL_FORMAT,
     "line 2: checksum error"},
    {"srec odd digits", "bad.mot", "S10420000\n", 0, false, nullptr, ZELVO_ERR_DL_FORMAT, "line 1: not an S-record"},
    {"unmapped", "far.bin", s8, 0x30000000, false, nullptr, ZELVO_ERR_DL_WRITE_MEM, "no memory at 0x30000000"},
    {"past the bank's end", "end.bin", s8, 0x3FFC, false, nullptr, ZELVO_ERR_DL_WRITE_MEM, "no memory at 0x00004000"},
    {"beyond 32 bits", "big.bin", s8, 0x100000000ull, true, nullptr, ZELVO_ERR_DL_WRITE_MEM, "0x100000000"},
    {"disabled bank", "both.hex",
     HexRec(0, 0x2000, {1, 2}) + HexRec(4, 0, {0x00, 0x01}) + HexRec(0, 0x0010, {3, 4}) + HexRec(1, 0, {}), 0, false,
     "SetEnableFlashbank 0x00010000=0", ZELVO_ERR_DL_WRITE_MEM, "the flash bank at 0x00010000 is disabled"},
    {"locked sector", "lock.bin", s8, 0x1FFC, false, nullptr, ZELVO_ERR_DL_PROGRAM, "0x00001FFC: the flash is write protected"},
  };
  for (const FAIL_CASE& c : aCases) {
    SCOPED_TRACE(c.sWhat);
    g_Errors.clear();
    if (c.sCommand != nullptr) {
      ASSERT_EQ(0, SIM_FN(Lib, ExecCommand)(c.sCommand, nullptr, 0));
    }
    int r;
    if (c.sName.empty()) {
      r = SIM_ZFN(Lib, DownloadFile)(Lib.Path("nosuchfile.bin").c_str(), (uint32_t)c.Addr);
    } else {
      r = Run(c.sName, c.sData, c.Addr, c.Use64);
    }
    EXPECT_EQ(c.Result, r);
    // Must be an ASSERT, since back() on an empty vector is undefined. Only the last message is
    // compared, so earlier ones may precede it.
    ASSERT_FALSE(g_Errors.empty());
    EXPECT_NE(std::string::npos, g_Errors.back().find(c.sError)) << g_Errors.back();
    // The range includes 0x3004, whose read-back is configured to differ. It must still read 0x5A
    // here, because the back door shows the array itself.
    EXPECT_EQ(std::vector<uint8_t>(0x4000, 0x5A), Read(0, 0x4000));  // nothing written
    EXPECT_EQ(std::vector<uint8_t>(0x2000, 0x5A), Read(0x10000, 0x2000));
    // The bank setting outlasts the case, so bank B is enabled again for those that follow. The
    // undo command is fixed: a new case with another command needs its own.
    if (c.sCommand != nullptr) {
      ASSERT_EQ(0, SIM_FN(Lib, ExecCommand)("SetEnableFlashbank 0x00010000=1", nullptr, 0));
    }
  }
  EXPECT_EQ(ZELVO_ERR_DL_OPEN_FILE, SIM_ZFN(Lib, DownloadFile)(nullptr, 0));
  EXPECT_EQ(ZELVO_ERR_DL_OPEN_FILE, SIM_ZFN(Lib, DownloadFile)(Lib.Path("").c_str(), 0));  // a folder
}

TEST_F(Download, AReadBackThatDiffersFailsTheVerify) {
  g_Errors.clear();
  // The eight bytes cover 0x3000 to 0x3007 and so include the inverted byte at 0x3004.
  EXPECT_EQ(ZELVO_ERR_DL_VERIFY, Run("v.bin", "abcdefgh", 0x3000));
  ASSERT_FALSE(g_Errors.empty());
  EXPECT_NE(std::string::npos, g_Errors.back().find("verify failed at 0x00003004")) << g_Errors.back();
  EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e'}), Read(0x3000, 5));  // the array holds the bytes
  EXPECT_GE(Run("w64.bin", "abcd", 0x2000, true), 0);  // the 64-bit call below 4 GB
  EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c', 'd'}), Read(0x2000, 4));
}

/* A segment of a small ELF file: its type, physical address and file bytes. */
struct ELF_SEG {
  uint32_t             Type;
  uint32_t             PAddr;
  std::vector<uint8_t> Data;
};

// Overwrites four bytes in little-endian order without growing the string, so At + 4 must not
// exceed its size.
void Put32(std::string* ps, size_t At, uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    (*ps)[At + i] = (char)(v >> (8 * i));
  }
}

/* An ELF32 file of the given class, byte order and machine with the
 * segments' bytes after the header and program headers. */
std::string Elf(const std::vector<ELF_SEG>& aSeg, uint8_t Class = 1, uint8_t Data = 1, uint16_t Machine = 40) {
  std::string s(52 + 32 * aSeg.size(), '\0');
  s[0] = 0x7F, s[1] = 'E', s[2] = 'L', s[3] = 'F', s[4] = (char)Class, s[5] = (char)Data, s[6] = 1;
  s[16] = 2;  // ET_EXEC
  s[18] = (char)Machine, s[19] = (char)(Machine >> 8);
  Put32(&s, 28, 52);  // e_phoff
  s[40] = 52, s[42] = 32, s[44] = (char)aSeg.size();
  for (size_t i = 0; i < aSeg.size(); ++i) {
    size_t ph = 52 + 32 * i;
    Put32(&s, ph, aSeg[i].Type);
    // The data is appended at the end of this pass, so the current size is the offset where it
    // will start. With one segment that is 52 + 32 = 84.
    Put32(&s, ph + 4, (uint32_t)s.size());
    Put32(&s, ph + 8, aSeg[i].PAddr + 0x1000);  // a virtual address that is not where it loads
    Put32(&s, ph + 12, aSeg[i].PAddr);
    Put32(&s, ph + 16, (uint32_t)aSeg[i].Data.size());
    // The size in memory exceeds the size in the file by 16. A loader that zeroed this tail would
    // change the 0x5A that the test expects behind the segment at 0x2004.
    Put32(&s, ph + 20, (uint32_t)aSeg[i].Data.size() + 16);
    s.append(aSeg[i].Data.begin(), aSeg[i].Data.end());
  }
  return s;
}

TEST_F(Download, AnElfFileLoadsItsSegmentsAtTheirPhysicalAddressesWhateverItsName) {
  Fill(0x2000, 0x10, 0x5A);
  const std::vector<uint8_t> k4 = {0x11, 0x22, 0x33, 0x44};
  // Type 6 is not a loadable segment, so its copy of the data must not appear at 0x2008. The last
  // segment is loadable but empty and must not cause an error.
  std::string sElf = Elf({{1, 0x2004, k4}, {6, 0x2008, k4}, {1, 0x20000040, {7, 8}}, {1, 0x2800, {}}});
  for (const char* sName : {"app.elf", "app.bin", "noext"}) {
    SCOPED_TRACE(sName);
    g_Errors.clear();
    ASSERT_EQ(0, Run(sName, sElf, 0x10000)) << (g_Errors.empty() ? "" : g_Errors.back());
    EXPECT_EQ((std::vector<uint8_t>{0x5A, 0x5A, 0x5A, 0x5A, 0x11, 0x22, 0x33, 0x44, 0x5A}), Read(0x2000, 9))
        << "PT_LOAD only, the address argument unused";
    EXPECT_EQ((std::vector<uint8_t>{7, 8}), Read(0x20000040, 2));
    EXPECT_EQ(std::vector<uint8_t>(0x2000, 0xFF), Read(0x10000, 0x2000));
  }
}

TEST_F(Download, ElfFilesThatDoNotFitTheTargetAreRefusedBeforeAByteIsWritten) {
  Fill(0x0, 0x4000, 0x5A);
  const std::vector<uint8_t> k4 = {1, 2, 3, 4};
  // Cutting at 40 bytes ends inside the 52-byte header. Cutting at 86 keeps the headers, which end
  // at 84, and two of the four data bytes. The last case has a valid first segment, which must not
  // be written either.
  struct { const char* sWhat; std::string sData; int Result; const char* sError; } aCases[] = {
    {"64-bit", Elf({{1, 0x2000, k4}}, 2), ZELVO_ERR_DL_FORMAT, "not a 32-bit ELF file"},
    {"big endian", Elf({{1, 0x2000, k4}}, 1, 2), ZELVO_ERR_DL_FORMAT, "not a little-endian ELF file"},
    {"machine", Elf({{1, 0x2000, k4}}, 1, 1, 62), ZELVO_ERR_DL_FORMAT, "machine 62"},
    {"cut short", Elf({{1, 0x2000, k4}}).substr(0, 40), ZELVO_ERR_DL_FORMAT, "ELF header cut short"},
    {"segment beyond the file", Elf({{1, 0x2000, k4}}).substr(0, 86), ZELVO_ERR_DL_FORMAT, "segment 0 lies outside"},
    {"unmapped segment", Elf({{1, 0x2000, k4}, {1, 0x30000000, k4}}), ZELVO_ERR_DL_WRITE_MEM, "no memory at 0x30000000"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.sWhat);
    g_Errors.clear();
    EXPECT_EQ(c.Result, Run("t.elf", c.sData, 0));
    ASSERT_FALSE(g_Errors.empty());
    EXPECT_NE(std::string::npos, g_Errors.back().find(c.sError)) << g_Errors.back();
    EXPECT_EQ(std::vector<uint8_t>(0x4000, 0x5A), Read(0, 0x4000));
  }
  // An empty .elf is a format error, whereas an empty .bin is a download of nothing that returns
  // 0.
  EXPECT_EQ(ZELVO_ERR_DL_FORMAT, Run("empty.elf", "", 0)) << "0 bytes";
  // Six bytes are needed to reach 0x3004; the usual four would end at 0x3003 and verify.
  EXPECT_EQ(ZELVO_ERR_DL_VERIFY, Run("v.elf", Elf({{1, 0x3000, {1, 2, 3, 4, 5, 6}}}), 0)) << "read-back differs";
}

TEST(DownloadProgramError, TheFlashControllersProgrammingErrorFailsTheDownload) {
  SimLib Lib{R"({"targets": {"b": {"core": "cortex-m", "initial_state": "halted",
                 "flash_ctrl": {"program_error_at": ["0x4010"]}}}})"};
  g_Errors.clear();
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, CaptureError), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  // The 32 bytes span 0x4000 to 0x401F and so include the failing address 0x4010. The later
  // download at 0x4020 starts just behind them.
  Lib.WriteFile("p.elf", Elf({{1, 0x4000, std::vector<uint8_t>(32, 0)}}));
  EXPECT_EQ(ZELVO_ERR_DL_PROGRAM, SIM_ZFN(Lib, DownloadFile)(Lib.Path("p.elf").c_str(), 0));
  ASSERT_FALSE(g_Errors.empty());
  EXPECT_NE(std::string::npos, g_Errors.back().find("programming error")) << g_Errors.back();
  Lib.WriteFile("q.bin", "abcd");
  EXPECT_EQ(0, SIM_ZFN(Lib, DownloadFile)(Lib.Path("q.bin").c_str(), 0x4020)) << "elsewhere it programs";
}

TEST(DownloadWithoutTarget, FailsWithoutAnOpenProbe) {
  SimLib Lib{kConfig};
  g_Errors.clear();
  // Without OpenEx there is no other place to pass the handler, so it is installed directly. Only
  // the sign of the result is checked afterwards.
  SIM_FN(Lib, SetErrorOutHandler)(CaptureError);
  Lib.WriteFile("a.bin", "abcd");
  EXPECT_LT(SIM_ZFN(Lib, DownloadFile)(Lib.Path("a.bin").c_str(), 0x2000), 0);
}

}  // namespace
