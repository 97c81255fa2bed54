/* ELF reader: sections, symbols and the application image of files made by
 * real toolchains, compared with readelf, nm and objcopy; header errors,
 * files with tables outside the file, and the image rules on small files
 * built in memory. */
#include "ELFFILE.h"

#include "ELFFILE_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Opens ELF files through the ELFFILE functions and compares the answers with independent sources:
// readelf, nm and objcopy for the toolchain fixtures, worked-out values for small images assembled
// by MiniElf. The library reports through plain callbacks, which append to three shared lists, so
// a test that looks at messages has to start from a cleared list. ElfFixture does this in SetUp;
// the tests without a fixture clear the lists they check. The refusal tests change a few bytes of
// a valid image and expect the open to fail with a given text.
std::vector<std::string> _aError;
std::vector<std::string> _aWarning;
std::vector<std::string> _aLog;

void _OnError(const char* s) { _aError.push_back(s); }
void _OnWarning(const char* s) { _aWarning.push_back(s); }
void _OnLog(const char* s) { _aLog.push_back(s); }

// The record starts with its own size, like the other records passed to the library, and the
// handlers follow in the order error, warning, log.
const ELFFILE_CALLBACKS _Callbacks = {sizeof(ELFFILE_CALLBACKS), 0, _OnError, _OnWarning, _OnLog};

class ElfFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    _aError.clear();
    _aWarning.clear();
    _aLog.clear();
    // The ASSERT below ends the test before its body when the fixtures could not be built, so the
    // tests can rely on Dir.
    Dir = elftest::FixtureDir();
    ASSERT_FALSE(Dir.empty()) << "could not build the ELF fixtures (see test-fixtures/elf-tmp-*/log.txt)";
  }
  std::string Dir;
};

// Returns a cleared record with its size field set, which has to be done before a record is passed
// in.
ELFFILE_SECTION_INFO _SecInfo() {
  ELFFILE_SECTION_INFO s = {};
  s.SizeOfStruct = sizeof(s);
  return s;
}

const char* const _apFixture[] = {"host64", "x86_32", "cortexm"};

struct ReadelfSection {
  std::string Name;
  uint64_t    Addr, Size;
};

/* Sections 1.. of `readelf -S -W`. */
std::vector<ReadelfSection> _Readelf(const std::string& sPath) {
  std::vector<ReadelfSection> v;
  std::istringstream          In(elftest::RunOutput("readelf -S -W '" + sPath + "'"));
  std::string                 Line;
  while (std::getline(In, Line)) {
    // A section line looks like "[ 1] .text PROGBITS 08000000 ...". Lines without a bracket pair
    // and the heading with "[Nr]" are skipped.
    size_t a = Line.find('[');
    size_t b = Line.find(']');
    if (a == std::string::npos || b == std::string::npos || b < a || Line.find("Nr]") != std::string::npos) {
      continue;
    }
    // atoi skips the blank that readelf puts before a one-digit index.
    int Index = std::atoi(Line.substr(a + 1, b - a - 1).c_str());
    // Section 0 has an empty name, so reading its fields by blanks would move each column one
    // place to the left.
    if (Index == 0) {
      continue;
    }
    std::istringstream Fields(Line.substr(b + 1));
    std::string        Name, Type, Addr, Off, Size;
    Fields >> Name >> Type >> Addr >> Off >> Size;
    // readelf prints address and size in hex without a prefix, hence base 16.
    v.push_back({Name, std::stoull(Addr, nullptr, 16), std::stoull(Size, nullptr, 16)});
  }
  return v;
}

TEST_F(ElfFixture, SectionsEqualReadelf) {
  for (const char* sName : _apFixture) {
    SCOPED_TRACE(sName);
    std::string   Path = Dir + "/" + sName + ".elf";
    ELFFILE_INST* p = ELFFILE_Open(Path.c_str(), &_Callbacks);
    ASSERT_NE(p, nullptr) << (_aError.empty() ? "" : _aError[0]);
    std::vector<ReadelfSection> aWant = _Readelf(Path);
    // Guards against a parser that found next to nothing, with which the loop below would prove
    // little.
    ASSERT_GE(aWant.size(), 4u);
    uint64_t n = 0;
    EXPECT_EQ(ELFFILE_GetNumSections(p, &n), 0);
    // The library counts the empty section 0, which _Readelf leaves out. For the same reason entry
    // i of the list is section i + 1.
    EXPECT_EQ(n, aWant.size() + 1);
    for (size_t i = 0; i < aWant.size(); i++) {
      ELFFILE_SECTION_INFO Info = {sizeof(Info), 0, 0, 0, 0, nullptr};
      ASSERT_EQ(ELFFILE_GetSectionInfo(p, i + 1, &Info), 0);
      EXPECT_STREQ(Info.sName, aWant[i].Name.c_str());
      EXPECT_EQ(Info.Addr, aWant[i].Addr) << aWant[i].Name;
      EXPECT_EQ(Info.NumBytes, aWant[i].Size) << aWant[i].Name;
      ELFFILE_SECTION_INFO ByName = {sizeof(ByName), 0, 0, 0, 0, nullptr};
      ASSERT_EQ(ELFFILE_GetSectionInfoByName(p, aWant[i].Name.c_str(), &ByName), 0);
      EXPECT_EQ(ByName.Addr, aWant[i].Addr);
    }
    ELFFILE_SECTION_INFO Info = {sizeof(Info), 0, 0, 0, 0, nullptr};
    // Valid indexes end at n - 1, so n is the first one refused.
    EXPECT_EQ(ELFFILE_GetSectionInfo(p, n, &Info), ELFFILE_ERR_NOT_FOUND);
    // Section 0 has an empty name, yet a search for "" must not find it. A null name is likewise
    // just not found.
    EXPECT_EQ(ELFFILE_GetSectionInfoByName(p, "", &Info), ELFFILE_ERR_NOT_FOUND);
    EXPECT_EQ(ELFFILE_GetSectionInfoByName(p, nullptr, &Info), ELFFILE_ERR_NOT_FOUND);
    EXPECT_EQ(ELFFILE_GetSectionInfoByName(p, ".no_such_section", &Info), ELFFILE_ERR_NOT_FOUND);
    // The values are those of the ELF class byte: 2 for 64-bit files, 1 for 32-bit files.
    EXPECT_EQ(ELFFILE_GetClass(p), std::string(sName) == "host64" ? 2 : 1);
    EXPECT_EQ(ELFFILE_IsBigEndian(p), 0);
    std::string sHeader = elftest::RunOutput("readelf -h '" + Path + "'");
    size_t At = sHeader.find("Entry point address:");
    ASSERT_NE(At, std::string::npos) << sHeader;
    // Starts at a value other than 0, so a call that stores nothing is not mistaken for an entry
    // point of 0.
    uint64_t Entry = 1;
    EXPECT_EQ(ELFFILE_GetEntryPoint(p, &Entry), 0);
    // 20 is the length of "Entry point address:". stoull skips the blanks behind it and accepts
    // the 0x prefix with base 16.
    EXPECT_EQ(Entry, std::stoull(sHeader.substr(At + 20), nullptr, 16));
    EXPECT_EQ(ELFFILE_GetEntryPoint(p, nullptr), ELFFILE_ERR_HANDLE);
    EXPECT_EQ(ELFFILE_Close(p), 0);
  }
}

TEST_F(ElfFixture, TenSymbolsEqualNm) {
  const char* const apSym[] = {"ro_table", "ro_text", "data_word", "data_bytes", "bss_words",
                               "local_count", "weak_value", "helper_add", "helper_local", "entry"};
  for (const char* sFix : {"host64", "cortexm"}) {
    SCOPED_TRACE(sFix);
    std::string                     Path = Dir + "/" + sFix + ".elf";
    std::map<std::string, uint64_t> Nm;
    std::istringstream              In(elftest::RunOutput("nm '" + Path + "'"));
    std::string                     Value, Kind, Name;
    // Takes three words per symbol, so the fixtures must give nm lines with value, kind and name.
    while (In >> Value >> Kind >> Name) {
      // emplace keeps the first value when a name occurs more than once.
      Nm.emplace(Name, std::stoull(Value, nullptr, 16));
    }
    ELFFILE_INST* p = ELFFILE_Open(Path.c_str(), &_Callbacks);
    ASSERT_NE(p, nullptr);
    for (const char* sSym : apSym) {
      ELFFILE_SYMBOL_INFO Info = {};
      ASSERT_EQ(ELFFILE_FindSymbol(p, sSym, &Info), 0) << sSym;
      // Checked before the lookup with [], which would add a missing name with value 0 and hide
      // the real cause.
      ASSERT_EQ(Nm.count(sSym), 1u) << sSym;
      EXPECT_EQ(Info.Value, Nm[sSym]) << sSym;
      EXPECT_STREQ(Info.sName, sSym);
    }
    ELFFILE_SYMBOL_INFO Info = {};
    // From here on type, binding and size are checked against what the fixture source defines; the
    // nm comparison above covers the values.
    ASSERT_EQ(ELFFILE_FindSymbol(p, "helper_add", &Info), 0);
    EXPECT_EQ(Info.Type, (uint32_t)ELFFILE_SYM_TYPE_FUNCTION);
    EXPECT_EQ(Info.Binding, (uint32_t)ELFFILE_SYM_BIND_GLOBAL);
    ASSERT_EQ(ELFFILE_FindSymbol(p, "data_bytes", &Info), 0);
    EXPECT_EQ(Info.Type, (uint32_t)ELFFILE_SYM_TYPE_OBJECT);
    EXPECT_EQ(Info.Size, 10u);
    ASSERT_EQ(ELFFILE_FindSymbol(p, "local_count", &Info), 0);
    EXPECT_EQ(Info.Binding, (uint32_t)ELFFILE_SYM_BIND_LOCAL);
    ASSERT_EQ(ELFFILE_FindSymbol(p, "weak_value", &Info), 0);
    EXPECT_EQ(Info.Binding, (uint32_t)ELFFILE_SYM_BIND_WEAK);
    EXPECT_EQ(ELFFILE_FindSymbol(p, "helper", &Info), ELFFILE_ERR_NOT_FOUND);  // a prefix is no match
    EXPECT_EQ(ELFFILE_FindSymbol(p, "no_such_symbol", &Info), ELFFILE_ERR_NOT_FOUND);
    ELFFILE_Close(p);
  }
}

/* Every range equals the bytes objcopy -O binary puts at its load address. */
TEST_F(ElfFixture, ImageRangesEqualObjcopyBinary) {
  for (const char* sName : _apFixture) {
    SCOPED_TRACE(sName);
    ELFFILE_INST* p = ELFFILE_Open((Dir + "/" + sName + ".elf").c_str(), &_Callbacks);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> Bin = elftest::ReadAll(Dir + "/" + sName + ".bin");
    // With no array the call returns the number of ranges, which sizes the vector for the second
    // call.
    int                  n = ELFFILE_GetImageRanges(p, nullptr, 0);
    ASSERT_GT(n, 0);
    std::vector<ELFFILE_RANGE_INFO> a(n);
    for (ELFFILE_RANGE_INFO& r : a) {
      // Each record needs its size before the call, because the library fills no more than the
      // caller says there is room for.
      r.SizeOfStruct = sizeof(r);
    }
    ASSERT_EQ(ELFFILE_GetImageRanges(p, a.data(), n), n);
    // objcopy starts the binary at the lowest load address, so this minimum corresponds to file
    // offset 0. The ranges are not assumed to be sorted by load address.
    uint64_t Base = a[0].LoadAddr;
    for (const ELFFILE_RANGE_INFO& r : a) {
      Base = std::min(Base, r.LoadAddr);
    }
    for (int i = 0; i < n; i++) {
      const ELFFILE_RANGE_INFO& r = a[i];
      EXPECT_EQ(r.Index, (uint64_t)i);
      // Must stop the test here: the comparison below would otherwise read past the end of Bin.
      ASSERT_LE(r.LoadAddr - Base + r.NumBytes, Bin.size());
      std::vector<uint8_t> Got(r.NumBytes), ByAddr(r.NumBytes);
      ASSERT_EQ(ELFFILE_ReadImageRange(p, &r, Got.data(), r.NumBytes), 0);
      EXPECT_TRUE(std::equal(Got.begin(), Got.end(), Bin.begin() + (r.LoadAddr - Base))) << "range " << i;
      // ReadImage looks up the run address, ReadImageRange the range index; both must deliver the
      // same bytes even where run and load address differ.
      ASSERT_EQ(ELFFILE_ReadImage(p, r.VAddr, r.NumBytes, ByAddr.data()), 0);
      EXPECT_EQ(ByAddr, Got);
    }
    ELFFILE_Close(p);
  }
}

/* Cortex-M: .text+.rodata contiguous = one range; .data runs in RAM and is
 * loaded into flash right behind them. */
TEST_F(ElfFixture, CortexMDataLoadedIntoFlash) {
  ELFFILE_INST* p = ELFFILE_Open((Dir + "/cortexm.elf").c_str(), &_Callbacks);
  ASSERT_NE(p, nullptr);
  ELFFILE_SECTION_INFO Text = _SecInfo(), Ro = _SecInfo(), Data = _SecInfo();
  ASSERT_EQ(ELFFILE_GetSectionInfoByName(p, ".text", &Text), 0);
  ASSERT_EQ(ELFFILE_GetSectionInfoByName(p, ".rodata", &Ro), 0);
  ASSERT_EQ(ELFFILE_GetSectionInfoByName(p, ".data", &Data), 0);
  // Confirms the layout the test builds on. With a gap between .text and .rodata they would not
  // form one range.
  ASSERT_EQ(Ro.Addr, Text.Addr + Text.NumBytes);
  ELFFILE_RANGE_INFO a[4];
  for (ELFFILE_RANGE_INFO& r : a) {
    r.SizeOfStruct = sizeof(r);
  }
  // There is room for 4 records, but the result is the number of ranges: code with constants, and
  // data.
  ASSERT_EQ(ELFFILE_GetImageRanges(p, a, 4), 2);
  EXPECT_EQ(a[0].VAddr, 0x08000000u);
  EXPECT_EQ(a[0].LoadAddr, 0x08000000u);
  EXPECT_EQ(a[0].NumBytes, Text.NumBytes + Ro.NumBytes);
  EXPECT_EQ(a[1].VAddr, 0x20000000u);
  // The run address is in RAM, while the load address is the first one behind .rodata in flash.
  EXPECT_EQ(a[1].LoadAddr, 0x08000000u + Text.NumBytes + Ro.NumBytes);
  EXPECT_EQ(a[1].NumBytes, Data.NumBytes);
  // data_word = 0x12345678 (little endian) is read by its run address.
  ELFFILE_SYMBOL_INFO Sym = {};
  ASSERT_EQ(ELFFILE_FindSymbol(p, "data_word", &Sym), 0);
  uint8_t Word[4];
  ASSERT_EQ(ELFFILE_ReadImage(p, Sym.Value, 4, Word), 0);
  // The cast keeps the top byte from being shifted into the sign bit of an int.
  EXPECT_EQ(Word[0] | (Word[1] << 8) | (Word[2] << 16) | ((uint32_t)Word[3] << 24), 0x12345678u);
  // .bss is NOBITS: read as zeros, but no part of the image.
  ELFFILE_SECTION_INFO Bss = _SecInfo();
  ASSERT_EQ(ELFFILE_GetSectionInfoByName(p, ".bss", &Bss), 0);
  EXPECT_EQ(ELFFILE_ReadImage(p, Bss.Addr, 4, Word), ELFFILE_ERR_NOT_FOUND);
  // The log line names the section that was added, not the merged range. Addresses are written
  // with 8 upper-case hex digits, which the two small lambdas reproduce.
  EXPECT_NE(std::find(_aLog.begin(), _aLog.end(),
                      "Merged to AppImg range collection: VAddr = 0x" +
                          [&] { char ac[16]; std::snprintf(ac, sizeof(ac), "%08X", (unsigned)Ro.Addr); return std::string(ac); }() +
                          ", NumBytes = 0x" +
                          [&] { char ac[16]; std::snprintf(ac, sizeof(ac), "%08X", (unsigned)Ro.NumBytes); return std::string(ac); }()),
            _aLog.end());
  ELFFILE_Close(p);
}

/* Program headers whose physical addresses are all 0: load = virtual. */
TEST_F(ElfFixture, AllZeroPhysicalAddressesGiveVirtualOnes) {
  std::vector<uint8_t> f = elftest::ReadAll(Dir + "/cortexm.elf");
  // In a 32-bit ELF header the offset of the program headers is at byte 28 and their number, two
  // bytes, at 44. The memcpy expects a little-endian host, like the file.
  uint32_t             PhOff, PhNum;
  std::memcpy(&PhOff, &f[28], 4);
  PhNum = f[44] | (f[45] << 8);
  ASSERT_GT(PhNum, 0u);
  for (uint32_t i = 0; i < PhNum; i++) {
    // A 32-bit program header has 32 bytes, with the physical address at byte 12. Entry 1, for
    // example, is cleared at PhOff + 44.
    std::memset(&f[PhOff + 32 * i + 12], 0, 4);
  }
  ELFFILE_INST* p = ELFFILE_OpenMem(f.data(), f.size(), &_Callbacks);
  ASSERT_NE(p, nullptr);
  ELFFILE_RANGE_INFO a[4];
  for (ELFFILE_RANGE_INFO& r : a) {
    r.SizeOfStruct = sizeof(r);
  }
  ASSERT_EQ(ELFFILE_GetImageRanges(p, a, 4), 2);
  EXPECT_EQ(a[0].LoadAddr, a[0].VAddr);
  // In the unchanged file .data is loaded into flash; with the physical addresses gone it falls
  // back to its run address in RAM.
  EXPECT_EQ(a[1].LoadAddr, 0x20000000u);
  ELFFILE_Close(p);
}

TEST(ElfImage, SectionOutsideEverySegmentWarnsAndKeepsItsAddress) {
  _aWarning.clear();
  elftest::MiniElf m;
  m.AddProgbits(".text", 0x1000, elftest::Bytes(16, 1));
  m.AddProgbits(".orphan", 0x9000, elftest::Bytes(8, 0x40));
  // Covers 0x1000 to 0x100F, so .text is inside and .orphan at 0x9000 is not. The second argument
  // is the physical address, chosen different from the virtual one so that the mapping shows.
  m.AddSegment(0x1000, 0x5000, 16, 16);
  std::vector<uint8_t> f = m.Build();
  ELFFILE_INST*        p = ELFFILE_OpenMem(f.data(), f.size(), &_Callbacks);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(_aWarning.size(), 1u);
  EXPECT_EQ(_aWarning[0],
            "No segment found for section '.orphan' (VAddr = 0x9000, Size = 0x8). Assuming PAddr == VAddr.");
  ELFFILE_RANGE_INFO a[3];
  for (ELFFILE_RANGE_INFO& r : a) {
    r.SizeOfStruct = sizeof(r);
  }
  ASSERT_EQ(ELFFILE_GetImageRanges(p, a, 3), 2);
  // .text takes its load address from the segment, .orphan below keeps its own. The missing
  // segment gives a warning and not an error, so the section stays in the image.
  EXPECT_EQ(a[0].LoadAddr, 0x5000u);
  EXPECT_EQ(a[1].VAddr, 0x9000u);
  EXPECT_EQ(a[1].LoadAddr, 0x9000u);
  ELFFILE_Close(p);
}

TEST(ElfImage, NobitsReadsZerosAndRecordSizesAreHonoured) {
  elftest::MiniElf m;
  m.AddProgbits(".text", 0x1000, elftest::Bytes(16, 1));
  m.AddNobits(".bss", 0x2000, 64);
  m.AddSegment(0x1000, 0x1000, 16, 16);
  std::vector<uint8_t> f = m.Build();
  ELFFILE_INST*        p = ELFFILE_OpenMem(f.data(), f.size(), nullptr);
  ASSERT_NE(p, nullptr);
  // The fill 0xEE shows that the zeros are written by the call and were not there before.
  std::vector<uint8_t> Buf(32, 0xEE);
  EXPECT_EQ(ELFFILE_ReadSection(p, 2, Buf.data(), 40, 32), 0);
  EXPECT_EQ(Buf, std::vector<uint8_t>(32, 0));
  // Bytes(16, 1) counts up from 1, so offset 4 holds 5. 4 + 12 ends exactly at the 16 bytes of
  // .text, and one byte more is refused below.
  EXPECT_EQ(ELFFILE_ReadSection(p, 1, Buf.data(), 4, 12), 0);
  EXPECT_EQ(Buf[0], 5);
  EXPECT_EQ(ELFFILE_ReadSection(p, 1, Buf.data(), 4, 13), ELFFILE_ERR_NOT_FOUND);  // past the end
  EXPECT_EQ(ELFFILE_ReadSection(p, 1, Buf.data(), 16, 0), ELFFILE_ERR_NOT_FOUND);  // offset not below the size
  // The file has no section 9; a bad index gives the same code as a bad offset.
  EXPECT_EQ(ELFFILE_ReadSection(p, 9, Buf.data(), 0, 1), ELFFILE_ERR_NOT_FOUND);
  // Count 0: the number of ranges, nothing filled.
  EXPECT_EQ(ELFFILE_GetImageRanges(p, nullptr, 0), 1);
  // A caller record of 24 bytes gets VAddr and LoadAddr only; 48 bytes: the tail is cleared.
  struct {
    // Extra lies directly behind the 40-byte record, so a stated size of 48 covers it and the
    // clearing can be seen there.
    ELFFILE_RANGE_INFO r;
    uint64_t           Extra;
  } Big;
  // The pattern marks the bytes that the library does not touch. It also overwrites the size
  // field, which is therefore set afterwards.
  std::memset(&Big, 0xAB, sizeof(Big));
  Big.r.SizeOfStruct = 24;
  ASSERT_EQ(ELFFILE_GetImageRanges(p, &Big.r, 1), 1);
  EXPECT_EQ(Big.r.LoadAddr, 0x1000u);
  // NumBytes starts at byte 24, just outside the size stated by the caller, and must keep the
  // pattern.
  EXPECT_EQ(Big.r.NumBytes, 0xABABABABABABABABull);
  Big.r.SizeOfStruct = 48;
  ASSERT_EQ(ELFFILE_GetImageRanges(p, &Big.r, 1), 1);
  EXPECT_EQ(Big.r.NumBytes, 16u);
  EXPECT_EQ(Big.Extra, 0u);
  // Reading by address: inside, across the end, and nothing at all.
  EXPECT_EQ(ELFFILE_ReadImage(p, 0x1008, 8, Buf.data()), 0);
  EXPECT_EQ(Buf[0], 9);
  EXPECT_EQ(ELFFILE_ReadImage(p, 0x1008, 9, Buf.data()), ELFFILE_ERR_NOT_FOUND);
  // A length of 0 counts as a wrong call and not as an address that was not found.
  EXPECT_EQ(ELFFILE_ReadImage(p, 0x1008, 0, Buf.data()), ELFFILE_ERR_HANDLE);
  // The last field is the index. The file has one range, so 5 is refused whatever the addresses
  // say.
  ELFFILE_RANGE_INFO r = {sizeof(r), 0, 0, 0, 0, 5};
  EXPECT_EQ(ELFFILE_ReadImageRange(p, &r, Buf.data(), 4), ELFFILE_ERR_INDEX);
  ELFFILE_Close(p);
}

TEST(ElfImage, ContiguousSectionsMergeAndGapsSplit) {
  elftest::MiniElf m;
  m.AddProgbits(".a", 0x1000, elftest::Bytes(8, 0));
  m.AddProgbits(".b", 0x1008, elftest::Bytes(8, 8));   // right behind .a in file and memory
  m.AddProgbits(".c", 0x1020, elftest::Bytes(8, 16));  // a gap in memory
  // One segment spans the three sections and the gap, 0x1000 to 0x1027, so the split must come
  // from the section addresses and not from the segments.
  m.AddSegment(0x1000, 0x1000, 0x28, 0x28);
  std::vector<uint8_t> f = m.Build();
  ELFFILE_INST*        p = ELFFILE_OpenMem(f.data(), f.size(), nullptr);
  ASSERT_NE(p, nullptr);
  ELFFILE_RANGE_INFO a[3];
  for (ELFFILE_RANGE_INFO& r : a) {
    r.SizeOfStruct = sizeof(r);
  }
  ASSERT_EQ(ELFFILE_GetImageRanges(p, a, 3), 2);
  // .a and .b, 8 bytes each, form one range; .b ends at 0x1010 and .c begins at 0x1020.
  EXPECT_EQ(a[0].NumBytes, 16u);
  EXPECT_EQ(a[1].VAddr, 0x1020u);
  uint8_t Buf[20];
  EXPECT_EQ(ELFFILE_ReadImage(p, 0x1000, 16, Buf), 0);
  // The last byte comes from .b, so a read by address may cross a section border within a range.
  EXPECT_EQ(Buf[15], 15);
  ELFFILE_Close(p);
}

/* Header checks: each mutation of a valid file gives its error text. */
TEST(ElfHeader, ErrorTexts) {
  elftest::MiniElf m;
  m.AddProgbits(".text", 0x1000, elftest::Bytes(16, 1));
  m.AddSegment(0x1000, 0x1000, 16, 16);
  const std::vector<uint8_t> Good = m.Build();
  struct Case {
    const char*                                   sWhat;
    // Each function changes one header field by its byte offset or shortens the file. The entry
    // sizes 64 and 56 are those of 64-bit files, put into a 32-bit one where 40 and 32 are
    // required.
    std::function<void(std::vector<uint8_t>&)>    Mutate;
    const char*                                   sError;
  } aCase[] = {
      {"magic", [](std::vector<uint8_t>& f) { f[1] = 'X'; }, "Invalid ELFId at start of file"},
      {"short", [](std::vector<uint8_t>& f) { f.resize(3); }, "Invalid ELFId at start of file"},
      {"class", [](std::vector<uint8_t>& f) { f[4] = 3; }, "Invalid ELF file. Unsupported ELF class field value: 3"},
      {"big endian", [](std::vector<uint8_t>& f) { f[5] = 2; }, "Big endian ELF files are not supported right now"},
      {"endianess", [](std::vector<uint8_t>& f) { f[5] = 0; }, "Invalid endianess of ELF file"},
      {"ident version", [](std::vector<uint8_t>& f) { f[6] = 2; },
       "Invalid ELF file. Invalid ELF header version number (2)"},
      {"type", [](std::vector<uint8_t>& f) { f[16] = 5; }, "Invalid ELF file. Invalid ELF file type."},
      {"version", [](std::vector<uint8_t>& f) { f[20] = 0; }, "Invalid ELF file. Invalid object file version."},
      {"section entry size", [](std::vector<uint8_t>& f) { f[46] = 64; },
       "SectionEntrySize (64) does not match size of internal struct (40)"},
      {"program entry size", [](std::vector<uint8_t>& f) { f[42] = 56; },
       "ProgramEntrySize (56) does not match size of internal struct (32)"},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    _aError.clear();
    // Each case starts from a fresh copy, so changes do not add up.
    std::vector<uint8_t> f = Good;
    c.Mutate(f);
    EXPECT_EQ(ELFFILE_OpenMem(f.data(), f.size(), &_Callbacks), nullptr);
    ASSERT_FALSE(_aError.empty());
    // Looks at the last message, so earlier ones do not disturb the comparison.
    EXPECT_EQ(_aError.back(), c.sError);
    _aError.clear();
    // Opening in place must make the same checks and give the same text as opening with a copy.
    EXPECT_EQ(ELFFILE_OpenMemInPlace(f.data(), f.size(), &_Callbacks), nullptr);
    ASSERT_FALSE(_aError.empty());
    EXPECT_EQ(_aError.back(), c.sError);
  }
  _aError.clear();
  EXPECT_EQ(ELFFILE_OpenMem(nullptr, 10, &_Callbacks), nullptr);
  ASSERT_EQ(_aError.size(), 1u);
  EXPECT_EQ(_aError[0], "Failed to open source data for reading");
  _aError.clear();
  EXPECT_EQ(ELFFILE_Open("/nonexistent/x.elf", &_Callbacks), nullptr);
  ASSERT_EQ(_aError.size(), 1u);
  EXPECT_EQ(_aError[0], "Failed to open source file [/nonexistent/x.elf] for reading");
}

/* Offsets, sizes and indexes pointing outside the file are refused at open
 * with a text, never followed. */
TEST(ElfHeader, TablesOutsideTheFileAreRefused) {
  elftest::MiniElf m;
  m.AddProgbits(".text", 0x1000, elftest::Bytes(16, 1));
  m.AddSegment(0x1000, 0x1000, 16, 16);
  const std::vector<uint8_t> Good = m.Build();
  // The offset of the section table is at byte 32 of the 32-bit header.
  uint32_t                   ShOff;
  std::memcpy(&ShOff, &Good[32], 4);
  // Section headers have 40 bytes and entry 0 is the empty section, so .text is entry 1 and the
  // name table entry 2.
  const size_t Text = ShOff + 40;       // header of .text
  const size_t Names = ShOff + 80;      // header of .shstrtab
  struct Case {
    const char*                                sWhat;
    // Within a section header the name index is at byte 0, the type at 4, the data offset at 16
    // and the size at 20. The data offset 0xFFFFFFF0 is chosen for its wrap: with the 16 bytes of
    // .text the end is 0 in 32 bits, so a check of that sum alone would accept it.
    std::function<void(std::vector<uint8_t>&)> Mutate;
    const char*                                sErrorStart;
  } aCase[] = {
      {"section table offset", [](std::vector<uint8_t>& f) { elftest::MiniElf::Put32(f, 32, 0xFFFFFF00u); },
       "Invalid ELF file. Section table"},
      {"section count", [](std::vector<uint8_t>& f) { elftest::MiniElf::Put16(f, 48, 200); },
       "Invalid ELF file. Section table"},
      {"program table offset", [](std::vector<uint8_t>& f) { elftest::MiniElf::Put32(f, 28, 0x7FFFFFF0u); },
       "Invalid ELF file. Program header table"},
      {"section data offset", [=](std::vector<uint8_t>& f) { elftest::MiniElf::Put32(f, Text + 16, 0xFFFFFFF0u); },
       "Invalid ELF file. Data of section 1"},
      {"section size", [=](std::vector<uint8_t>& f) { elftest::MiniElf::Put32(f, Text + 20, 0x10000000u); },
       "Invalid ELF file. Data of section 1"},
      {"name index", [=](std::vector<uint8_t>& f) { elftest::MiniElf::Put32(f, Text, 0x100000u); },
       "Invalid ELF file. Name of section 1"},
      {"name table index", [](std::vector<uint8_t>& f) { elftest::MiniElf::Put16(f, 50, 77); },
       "Invalid ELF file. Invalid section name table index (77)"},
      {"name table of type NULL outside the file",
       [=](std::vector<uint8_t>& f) {
         // With type NULL the section may escape checks that depend on its type, so its use as
         // name table has to be checked separately.
         elftest::MiniElf::Put32(f, Names + 4, 0);
         elftest::MiniElf::Put32(f, Names + 16, 0xFFFFFF00u);
       },
       "Invalid ELF file. Invalid section name table index (2)"},
      {"name table unterminated",
       [=](std::vector<uint8_t>& f) {
         // Reads where the name table lies from its own header, then overwrites it completely, so
         // that no name in it has an end.
         uint32_t Off, Size;
         std::memcpy(&Off, &f[Names + 16], 4);
         std::memcpy(&Size, &f[Names + 20], 4);
         std::memset(&f[Off], 'x', Size);  // no NUL anywhere in the table
       },
       "Invalid ELF file. Name of section"},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    _aError.clear();
    std::vector<uint8_t> f = Good;
    c.Mutate(f);
    EXPECT_EQ(ELFFILE_OpenMem(f.data(), f.size(), &_Callbacks), nullptr);
    ASSERT_FALSE(_aError.empty());
    // rfind with position 0 tests whether the text starts with the expected words; the details
    // behind them are left open.
    EXPECT_EQ(_aError.back().rfind(c.sErrorStart, 0), 0u) << _aError.back();
    _aError.clear();
    EXPECT_EQ(ELFFILE_OpenMemInPlace(f.data(), f.size(), &_Callbacks), nullptr);
    ASSERT_FALSE(_aError.empty());
    EXPECT_EQ(_aError.back().rfind(c.sErrorStart, 0), 0u) << _aError.back();
  }
}

/* Opened in place, names and range data point into the caller's bytes. */
TEST(ElfImage, InPlaceOpenPointsIntoTheCallersBytes) {
  elftest::MiniElf m;
  m.AddProgbits(".a", 0x1000, elftest::Bytes(8, 0));
  m.AddProgbits(".b", 0x1008, elftest::Bytes(8, 8));
  m.AddProgbits(".c", 0x1020, elftest::Bytes(8, 16));
  m.AddSegment(0x1000, 0x8000000, 0x28, 0x28);
  // Must outlive the open file, because names and range data point into it.
  const std::vector<uint8_t> f = m.Build();
  ELFFILE_INST*              p = ELFFILE_OpenMemInPlace(f.data(), f.size(), nullptr);
  ASSERT_NE(p, nullptr);
  ELFFILE_RANGE_INFO a[2];
  for (ELFFILE_RANGE_INFO& r : a) {
    r.SizeOfStruct = sizeof(r);
  }
  ASSERT_EQ(ELFFILE_GetImageRanges(p, a, 2), 2);
  for (const ELFFILE_RANGE_INFO& r : a) {
    const uint8_t* pData = (const uint8_t*)ELFFILE_GetImageRangeData(p, &r);
    ASSERT_NE(pData, nullptr);
    EXPECT_GE(pData, f.data());
    // The end may equal the end of the file, since it is one past the last byte of the range.
    EXPECT_LE(pData + r.NumBytes, f.data() + f.size());
    std::vector<uint8_t> Copy(r.NumBytes);
    EXPECT_EQ(ELFFILE_ReadImageRange(p, &r, Copy.data(), r.NumBytes), 0);
    EXPECT_EQ(std::vector<uint8_t>(pData, pData + r.NumBytes), Copy);
  }
  // .c was filled from 16 up, so this also shows that the index selects the second range.
  EXPECT_EQ(((const uint8_t*)ELFFILE_GetImageRangeData(p, &a[1]))[0], 16);
  ELFFILE_SECTION_INFO Info = {};
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(ELFFILE_GetSectionInfo(p, 1, &Info), 0);
  EXPECT_STREQ(Info.sName, ".a");
  EXPECT_TRUE((const uint8_t*)Info.sName > f.data() && (const uint8_t*)Info.sName < f.data() + f.size());
  ELFFILE_RANGE_INFO Past = a[1];
  // The two ranges have indexes 0 and 1, so 2 is the first one outside, although the addresses in
  // the record are still valid.
  Past.Index = 2;
  EXPECT_EQ(ELFFILE_GetImageRangeData(p, &Past), nullptr);
  EXPECT_EQ(ELFFILE_GetImageRangeData(p, nullptr), nullptr);
  ELFFILE_Close(p);
  EXPECT_EQ(ELFFILE_GetImageRangeData(nullptr, &a[0]), nullptr);
  EXPECT_EQ(ELFFILE_OpenMemInPlace(nullptr, 10, nullptr), nullptr);
}

TEST(ElfHeader, InvalidHandles) {
  EXPECT_EQ(ELFFILE_Close(nullptr), ELFFILE_ERR_HANDLE);
  // The class query has no error code for a null handle: it returns 0, which is neither of the two
  // classes.
  EXPECT_EQ(ELFFILE_GetClass(nullptr), 0);
  EXPECT_EQ(ELFFILE_IsBigEndian(nullptr), ELFFILE_ERR_HANDLE);
  uint64_t Entry;
  EXPECT_EQ(ELFFILE_GetEntryPoint(nullptr, &Entry), ELFFILE_ERR_HANDLE);
  uint64_t n;
  EXPECT_EQ(ELFFILE_GetNumSections(nullptr, &n), ELFFILE_ERR_HANDLE);
  EXPECT_EQ(ELFFILE_GetImageRanges(nullptr, nullptr, 0), ELFFILE_ERR_HANDLE);
  ELFFILE_SYMBOL_INFO s;
  EXPECT_EQ(ELFFILE_FindSymbol(nullptr, "x", &s), ELFFILE_ERR_HANDLE);
  // A file without section table: no sections, no symbols, no image.
  elftest::MiniElf m;
  std::vector<uint8_t> f = m.Build();
  // Sets the section count at byte 48 to 0. Such a file still opens.
  elftest::MiniElf::Put16(f, 48, 0);
  _aLog.clear();
  ELFFILE_INST* p = ELFFILE_OpenMem(f.data(), f.size(), &_Callbacks);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ELFFILE_GetNumSections(p, &n), 0);
  // 0 and not 1: without a table there is no empty section 0 to count either.
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ELFFILE_FindSymbol(p, "x", &s), ELFFILE_ERR_NOT_FOUND);
  // An image without ranges is a valid result, unlike the error code for a null handle above.
  EXPECT_EQ(ELFFILE_GetImageRanges(p, nullptr, 0), 0);
  EXPECT_NE(std::find(_aLog.begin(), _aLog.end(), "No section table found => No symbol table present"), _aLog.end());
  ELFFILE_Close(p);
}

}  // namespace
