// The ELF tables of the symbol database against readelf, the byte orders
// and classes, the load codes, the size repair and the file lifetime.
#include "ELF_Internal.h"
#include "ELF_TestSupport.h"

#include "SYS_MEM.h"

#include <cstring>

namespace {

// These tests load ELF files through the symbol database and compare what its getters and dumps
// return with readelf or with values known beforehand. The input is either a prepared fixture or a
// small ARM image assembled byte by byte by ElfWriter, which LoadCodes then damages one field at a
// time. ElfCapture objects collect the codes, error texts and log lines of a load, so they are
// created before the open they observe. Files occupy a limited number of slots, and a test that
// leaves one open changes what later opens and slot checks see; successful opens are therefore
// paired with ELF_Close.
const char* const kTableFixtures[] = {"dwarf2", "dwarf3",  "dwarf4", "dwarf4types", "dwarf5", "macro",
                                      "macinfo", "gz",     "bigendian", "clang5",   "decl1",  "decl2",
                                      "host",    "sizes",  "deep"};

TEST(ElfTables, SectionsAndSymbolsEqualReadelf) {
  for (const char* sName : kTableFixtures) {
    std::string sPath = ElfFixture(sName);
    ElfCapture  Cap;
    ELF_FILE*   pFile = ELF_Open(sPath.c_str(), 0);
    // A null result ends the whole test here, so the fixtures after it are not tried and the dumps
    // never receive a null file.
    ASSERT_NE(nullptr, pFile) << sName;
    EXPECT_EQ("", ElfFirstDifference(ElfReadelf("sections", sPath), ElfDumpSections(pFile))) << sName;
    EXPECT_EQ("", ElfFirstDifference(ElfReadelf("symbols", sPath), ElfDumpSymbols(pFile))) << sName;
    ELF_Close(pFile);
  }
}

TEST(ElfTables, ExtendedNumberingTakesTheCountFromSectionHeaderZero) {
  std::string sPath = ElfFixture("many");
  ELF_FILE*   pFile = ELF_Open(sPath.c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  EXPECT_EQ("", ElfFirstDifference(ElfReadelf("sections", sPath), ElfDumpSections(pFile)));
  EXPECT_EQ("", ElfFirstDifference(ElfReadelf("symbols", sPath), ElfDumpSymbols(pFile)));
  // The 16-bit header fields cannot hold 66006 sections. The ELF standard then stores 0 in e_shnum
  // and puts the count in sh_size of section 0, while 0xFFFF in e_shstrndx sends the reader to
  // that section's sh_link. The header getter keeps these raw values; ELF_GetNumSections gives the
  // resolved count.
  EXPECT_EQ(0, ELF_GetHeader(pFile)->e_shnum);
  EXPECT_EQ(0xFFFF, ELF_GetHeader(pFile)->e_shstrndx);
  EXPECT_EQ(66006u, ELF_GetNumSections(pFile));
  EXPECT_STREQ(".shstrtab", ELF_GetSectionName(pFile, 66005));
  // This section carries the 32-bit section indices of symbols whose st_shndx is too narrow for
  // them.
  EXPECT_EQ(66003, ELF_FindSection(".symtab_shndx"));
  ELF_Close(pFile);
}

//
// A file written by the test in both classes and byte orders
//
struct ElfWriter {
  // The tests fill these by position, as in ElfWriter{false, true, ""} for 32-bit big-endian. The
  // length of s is also the current file offset during Build.
  bool        Is64, Big;
  std::string s;
  // Writes the low n bytes of v in the chosen order and drops higher bits. Put(0x1001, 4) gives 00
  // 00 10 01 when Big is set, from shifts 24, 16, 8, 0, and 01 10 00 00 otherwise.
  void Put(uint64_t v, int n) {
    for (int i = 0; i < n; i++) {
      int Shift = Big ? (n - 1 - i) * 8 : i * 8;
      s.push_back((char)(v >> Shift));
    }
  }
  /* Header, then .text (8 bytes at 0x1000), .symtab, .strtab, .shstrtab. */
  std::string Build() {
    // The explicit lengths are needed because the tables contain NUL bytes, and a plain C string
    // would end at the first one. Names are addressed by offset: gVar is at 1 and fMain at 6, so
    // changing a string means updating the numbers passed to Sym or Sh.
    const std::string Str = std::string("\0gVar\0fMain\0", 12);
    const std::string ShStr = std::string("\0.text\0.symtab\0.strtab\0.shstrtab\0", 33);
    uint64_t          EhSize = Is64 ? 64 : 52, ShEnt = Is64 ? 64 : 40, SymEnt = Is64 ? 24 : 16;
    // The offsets are fixed before anything is written, so the appends below must follow this same
    // order. In the 32-bit file they are 52, 60, 108 and 120; in the 64-bit file 64, 72, 144 and
    // 156.
    uint64_t          oText = EhSize, oSym = oText + 8, oStr = oSym + 3 * SymEnt, oShStr = oStr + Str.size();
    // Rounds up to a multiple of 8 for the section headers: the 32-bit contents end at 153 and
    // give 160, the 64-bit ones end at 189 and give 192.
    uint64_t          oSh = (oShStr + ShStr.size() + 7) & ~7ull;
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7F escape.
    s.assign("\x7F" "ELF", 4);
    s.push_back(Is64 ? 2 : 1);
    s.push_back(Big ? 2 : 1);
    s.push_back(1);
    // Fills the identification block up to its 16 bytes, so that e_type starts at offset 16.
    s.append(9, '\0');
    // Entry, program header offset and section header offset widen with the class; the other
    // fields do not. LoadCodes patches the 32-bit layout by fixed offsets, with e_type at 16,
    // e_version at 20 and e_shoff at 32, so these writes must keep their order.
    Put(2, 2), Put(40, 2), Put(1, 4), Put(0x1001, Is64 ? 8 : 4), Put(0, Is64 ? 8 : 4), Put(oSh, Is64 ? 8 : 4);
    Put(0x5000200, 4), Put(EhSize, 2), Put(0, 2), Put(0, 2), Put(ShEnt, 2), Put(5, 2), Put(4, 2);
    s.append("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // Symbols: null, gVar (object, global, 4 bytes at 0x2000 in section 1), fMain (function, 6 bytes).
    auto Sym = [&](uint32_t Name, uint64_t Value, uint64_t Size, uint8_t Info, uint16_t Shndx) {
      Put(Name, 4);
      // The classes order the fields differently: the 64-bit record has info, other and section
      // index before value and size, the 32-bit record after them. The totals must match SymEnt,
      // 24 and 16 bytes.
      if (Is64) {
        s.push_back((char)Info), s.push_back(0), Put(Shndx, 2), Put(Value, 8), Put(Size, 8);
      } else {
        Put(Value, 4), Put(Size, 4), s.push_back((char)Info), s.push_back(0), Put(Shndx, 2);
      }
    };
    // Symbol 0 is the reserved null entry.
    Sym(0, 0, 0, 0, 0);
    // In the info byte the high half is the binding and the low half the type: 0x11 is a global
    // object, 0x12 a global function. The odd value 0x1001 of fMain marks Thumb code that starts
    // at 0x1000.
    Sym(1, 0x1004, 4, 0x11, 1);
    Sym(6, 0x1001, 6, 0x12, 1);
    s += Str;
    s += ShStr;
    // Pads to the offset already stored in e_shoff, with 7 zero bytes in the 32-bit file. Without
    // it the section headers would start too early.
    s.append(oSh - s.size(), '\0');
    auto Sh = [&](uint32_t Name, uint32_t Type, uint64_t Flags, uint64_t Addr, uint64_t Off, uint64_t Size,
                  uint32_t Link, uint32_t Info, uint64_t Align, uint64_t EntSize) {
      // Flags, address, offset, size, alignment and entry size follow the class, which makes a
      // header 40 or 64 bytes, as ShEnt states.
      int w = Is64 ? 8 : 4;
      Put(Name, 4), Put(Type, 4), Put(Flags, w), Put(Addr, w), Put(Off, w), Put(Size, w), Put(Link, 4), Put(Info, 4);
      Put(Align, w), Put(EntSize, w);
    };
    Sh(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Sh(1, 1, 6, 0x1000, oText, 8, 0, 0, 4, 0);
    // Link 3 names .strtab as the string table of these symbols, and info 1 is the index of the
    // first symbol that is not local. Inserting a section before .strtab would require a new link
    // value.
    Sh(7, 2, 0, 0, oSym, 3 * SymEnt, 3, 1, 8, SymEnt);
    Sh(15, 3, 0, 0, oStr, Str.size(), 0, 0, 1, 0);
    Sh(23, 3, 0, 0, oShStr, ShStr.size(), 0, 0, 1, 0);
    return s;
  }
};

std::string Records(const ELF_FILE* pFile) {
  // The text leaves out whatever depends on the class or layout, such as section offsets, so that
  // files of different classes can be compared as strings.
  const ELF_HEADER* h = ELF_GetHeader(pFile);
  char              ac[256];
  std::snprintf(ac, sizeof(ac), "type %u machine %u version %u entry %llx shoff? flags %x shnum %u shstrndx %u\n",
                h->e_type, h->e_machine, h->e_version, (unsigned long long)h->e_entry, h->e_flags, h->e_shnum,
                h->e_shstrndx);
  std::string s = ac;
  for (uint32_t i = 0; i < ELF_GetNumSections(pFile); i++) {
    const ELF_SECTION* p = ELF_GetSection(pFile, i);
    // For .symtab both classes give 3, from 48 / 16 and 72 / 24. Sections without an entry size
    // fall back to their byte size, which also avoids a division by zero.
    uint64_t Entries = p->sh_entsize ? p->sh_size / p->sh_entsize : p->sh_size;  // entry sizes differ by class
    std::snprintf(ac, sizeof(ac), "%s type %u flags %llx addr %llx entries %llx link %u info %u align %llu\n",
                  ELF_GetSectionName(pFile, i), p->sh_type, (unsigned long long)p->sh_flags,
                  (unsigned long long)p->sh_addr, (unsigned long long)Entries, p->sh_link, p->sh_info,
                  (unsigned long long)p->sh_addralign);
    s += ac;
  }
  for (uint32_t i = 0; i < ELF_GetNumSymbols(pFile); i++) {
    const ELF_SYMBOL* p = ELF_GetSymbol(pFile, i);
    std::snprintf(ac, sizeof(ac), "%s info %x shndx %u value %llx size %llu\n",
                  ELF_GetName(ELF_GetSymbolHandle(pFile, i)), p->st_info, p->st_shndx,
                  (unsigned long long)p->st_value, (unsigned long long)p->st_size);
    s += ac;
  }
  return s;
}

TEST(ElfTables, BigEndian32AndLittleEndian64DecodeToEqualRecords) {
  TestTempFolder Tmp("elf_twin_");
  std::string    sBig = Tmp.Write("be32.elf", ElfWriter{false, true, ""}.Build());
  std::string    sLittle = Tmp.Write("le64.elf", ElfWriter{true, false, ""}.Build());
  ELF_FILE*      pBig = ELF_Open(sBig.c_str(), 1);
  ELF_FILE*      pLittle = ELF_Open(sLittle.c_str(), 1);
  ASSERT_NE(nullptr, pBig);
  ASSERT_NE(nullptr, pLittle);
  // The encoding getter returns 1 for big-endian and 0 for little-endian, unlike the file's own
  // byte, which is 2 or 1. The class getter does return the file's value.
  EXPECT_EQ(1, ELF_GetDataEncoding(pBig));
  EXPECT_EQ(0, ELF_GetDataEncoding(pLittle));
  EXPECT_EQ(1, ELF_GetClass(pBig));
  EXPECT_EQ(2, ELF_GetClass(pLittle));
  // Fixed expectations come first, because equality alone would also hold if both files were
  // decoded wrongly in the same way.
  std::string s = Records(pBig);
  EXPECT_NE(std::string::npos, s.find("gVar info 11 shndx 1 value 1004 size 4")) << s;
  EXPECT_NE(std::string::npos, s.find(".text type 1 flags 6 addr 1000 entries 8 link 0 info 0 align 4")) << s;
  EXPECT_EQ(s, Records(pLittle));
  // readelf agrees on the big-endian file too.
  EXPECT_EQ(ElfReadelf("sections", sBig), ElfDumpSections(pBig));
  EXPECT_EQ(ElfReadelf("symbols", sBig), ElfDumpSymbols(pBig));
  ELF_Close(pBig);
  ELF_Close(pLittle);
}

//
// Load codes
//
TEST(ElfTables, LoadCodes) {
  TestTempFolder    Tmp("elf_codes_");
  const std::string Good = ElfWriter{false, false, ""}.Build();
  // Returns a copy of the good image with one byte changed, so the cases stay independent of each
  // other.
  auto              Patch = [&](size_t Off, char c) {
    std::string s = Good;
    s[Off] = c;
    return s;
  };
  std::string Pie = TestReadFile(ElfFixture("host_pie").c_str());
  std::string Reloc = Patch(16, 1);
  std::string BadShoff = Good;
  // Only the low byte changes, moving the table from 160 to 240. Its five 40-byte headers would
  // then end at 440, while the file has 360 bytes.
  BadShoff[32] = (char)0xF0;  // section table far behind the end of the file
  std::string BadSymtab = Good;
  // sh_size of .symtab (section 2, at e_shoff + 2 * 40 + 20) runs past the file.
  uint32_t Shoff = (uint8_t)Good[32] | ((uint8_t)Good[33] << 8);
  // Byte 21 of the header is the second byte of the little-endian sh_size, so 48 (0x30) becomes
  // 0x7F30, or 32560.
  BadSymtab[Shoff + 80 + 21] = 0x7F;
  struct {
    const char* sName;
    std::string Content;
    int         Code;
  } aCase[] = {
      {"empty", "", ELF_ERR_FILE_SIZE},
      {"text", "just some text\n", ELF_ERR_MAGIC},
      {"relocatable", Reloc, ELF_ERR_NOT_EXECUTABLE},
      {"pie", Pie, ELF_ERR_NOT_EXECUTABLE},
      {"class0", Patch(4, 0), ELF_ERR_CLASS_NONE},
      {"data0", Patch(5, 0), ELF_ERR_DATA_NONE},
      {"data3", Patch(5, 3), ELF_ERR_DATA_NONE},
      {"eiversion2", Patch(6, 2), ELF_ERR_HEADER_VERSION},
      {"eversion0", Patch(20, 0), ELF_ERR_FILE_VERSION},
      {"short", Good.substr(0, 40), ELF_ERR_READ},
      {"shoff", BadShoff, ELF_ERR_READ},
      {"symtab", BadSymtab, ELF_ERR_READ},
  };
  for (const auto& c : aCase) {
    std::string sPath = Tmp.Write(std::string(c.sName) + ".elf", c.Content);
    // A fresh capture per case lets the checks below demand exactly one report for each failed
    // open.
    ElfCapture  Cap;
    EXPECT_EQ(nullptr, ELF_Open(sPath.c_str(), 1)) << c.sName;
    ASSERT_EQ(1u, Cap.Codes.size()) << c.sName;
    EXPECT_EQ(c.Code, Cap.Codes[0]) << c.sName;
    EXPECT_EQ(std::to_string(c.Code) + " 68 " + ELF_GetErrorText(c.Code), Cap.Errors[0]) << c.sName;
    EXPECT_EQ(nullptr, ELF_FileOfSlot(0)) << c.sName;  // no slot stays taken
  }
  ElfCapture Cap;
  EXPECT_EQ(nullptr, ELF_Open(Tmp.Path("missing.elf").c_str(), 1));
  EXPECT_EQ(std::vector<int>{ELF_ERR_OPEN}, Cap.Codes);
  EXPECT_STREQ("file could not be opened for reading", ELF_GetErrorText(70));
  EXPECT_STREQ("Invalid ELF file handle", ELF_GetErrorText(43));
  EXPECT_STREQ("failed to initialize libdwarf library", ELF_GetErrorText(74));
  // An unlisted code yields an empty string rather than null, so callers can print the result
  // directly.
  EXPECT_STREQ("", ELF_GetErrorText(42));
  EXPECT_STREQ("", ELF_GetErrorText(75));
}

TEST(ElfTables, AFileAboveTwoGibibytesIsRefused) {
  TestTempFolder Tmp("elf_huge_");
  std::string    sPath = Tmp.Write("huge.elf", ElfWriter{false, false, ""}.Build());
  // The cast comes before the shift because 3 << 30 does not fit a 32-bit int. Only the length
  // grows; the ELF contents at the front stay valid, so the size alone causes the refusal.
  ASSERT_EQ(0, truncate(sPath.c_str(), (off_t)3 << 30));  // sparse: takes no disk space
  ElfCapture Cap;
  EXPECT_EQ(nullptr, ELF_Open(sPath.c_str(), 1));
  EXPECT_EQ(std::vector<int>{ELF_ERR_FILE_SIZE}, Cap.Codes);
}

TEST(ElfTables, AThirdFileIsRefusedBeforeItIsTouched) {
  std::string sPath = ElfFixture("dwarf4");
  // Opening the same path twice uses two slots; files are not shared by name.
  ELF_FILE*   p1 = ELF_Open(sPath.c_str(), 1);
  ELF_FILE*   p2 = ELF_Open(sPath.c_str(), 1);
  ASSERT_NE(nullptr, p1);
  ASSERT_NE(nullptr, p2);
  ElfCapture Cap;
  EXPECT_EQ(nullptr, ELF_Open("/no/such/file.elf", 1));  // 69, not 70: the path is never opened
  EXPECT_EQ(std::vector<int>{ELF_ERR_TOO_MANY_FILES}, Cap.Codes);
  // Each file has its own memory: closing one leaves the other whole.
  uint32_t NumSymbols = ELF_GetNumSymbols(p1);
  // Keeps the later comparison meaningful: a closed file reports 0 symbols, and two zeros would
  // compare equal.
  EXPECT_GT(NumSymbols, 80u);
  ELF_Close(p1);
  EXPECT_EQ(NumSymbols, ELF_GetNumSymbols(p2));
  EXPECT_STREQ("gInt", ELF_GetName(ELF_GetGlobalVarHandle(p2, 4)));
  ELF_Close(p2);
}

//
// Size repair
//
TEST(ElfTables, SizeRepairOfTheHandMadeFile) {
  ElfCapture Cap;
  ELF_FILE*  pFile = ELF_Open(ElfFixture("sizes").c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  auto Size = [&](const char* sName) -> int64_t {
    for (uint32_t i = 0; i < ELF_GetNumSymbols(pFile); i++) {
      ELF_SYM_HANDLE h = ELF_GetSymbolHandle(pFile, i);
      if (std::strcmp(ELF_GetName(h), sName) == 0) {
        // The condition is true when a symbol other than the two named ones has a nonzero size in
        // its record, and it must be false. The repaired size is visible only through
        // ELF_GetSymbolSize, while st_size stays 0 as in the file.
        EXPECT_EQ(0u, ELF_GetSymbol(pFile, i)->st_size != 0 && std::strcmp(sName, "objB") != 0 &&
                              std::strcmp(sName, "objHugeNext") != 0)
            << sName << ": the record keeps the file's size";
        return (int64_t)ELF_GetSymbolSize(h);
      }
    }
    // No size can be negative, so a misspelled or absent symbol fails its check instead of passing
    // as size 0.
    return -1;
  };
  EXPECT_EQ(12, Size("objA"));    // up to the next symbol, 12 bytes higher
  EXPECT_EQ(8, Size("objB"));     // has its size
  EXPECT_EQ(20, Size("objEnd"));  // up to its section's end
  EXPECT_EQ(8, Size("fnA"));      // up to the next function (both addresses odd)
  // The odd address lies one byte past the real start, so the distance to the section end comes
  // out one smaller. Between two functions, as for fnA, the odd bits cancel.
  EXPECT_EQ(3, Size("fnB"));      // from its stored (Thumb, odd) address up to the end of .text
  EXPECT_EQ(16, Size("objHuge"));  // capped at its section's end, not at the far symbol
  ELF_Close(pFile);
  // readelf shows the file's sizes: 0 where .size was left out.
  std::string Raw = ElfReadelf("symbols", ElfFixture("sizes"));
  EXPECT_NE(std::string::npos, Raw.find(" 0 1 1 2 objA\n")) << Raw;
}

TEST(ElfTables, ARepairedSizeAboveTheLimitBecomesZero) {
  // A data object at the start of a 10,000,001-byte NOBITS section.
  TestTempFolder Tmp("elf_limit_");
  std::string    sElf = Tmp.Path("big.elf");
  // The types are written with % because @ starts a comment in ARM assembler source. Neither
  // symbol gets a .size, so start has to be sized from its section.
  Tmp.Write("big.s", ".data\n.globl huge\n.type huge, %object\nhuge:\n.section .huge,\"aw\",%nobits\n"
                     ".globl start\n.type start, %object\nstart: .space 10000001\n");
  ASSERT_EQ(0, TestRunCommand("arm-none-eabi-as " + Tmp.Path("big.s") + " -o " + Tmp.Path("big.o") +
                              " && arm-none-eabi-ld -e 0 --section-start=.huge=0x30000000 " + Tmp.Path("big.o") +
                              " -o " + sElf));
  ElfCapture Cap;
  ELF_FILE*  pFile = ELF_Open(sElf.c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  for (uint32_t i = 0; i < ELF_GetNumSymbols(pFile); i++) {
    ELF_SYM_HANDLE h = ELF_GetSymbolHandle(pFile, i);
    if (std::strcmp(ELF_GetName(h), "start") == 0) {
      EXPECT_EQ(0u, ELF_GetSymbolSize(h));
    }
  }
  // This also proves that the start symbol was reached, since the loop above passes silently when
  // no name matches.
  EXPECT_EQ(std::vector<std::string>{"Symbol at address 30000000: did not pass allocation size sanity check"},
            Cap.Lines);
  ELF_Close(pFile);
}

//
// Lifetime
//
TEST(ElfTables, ASecondOpenGivesTheSameTablesAndCounts) {
  std::string Dump[2];
  std::string Lines[2];
  for (int k = 0; k < 2; k++) {
    ElfCapture Cap;
    ELF_FILE*  pFile = ELF_Open(ElfFixture("dwarf5").c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    Dump[k] = ElfDumpSections(pFile) + ElfDumpSymbols(pFile);
    for (size_t i = 5; i < Cap.Lines.size() - 1; i++) {  // without the times
      Lines[k] += Cap.Lines[i] + "\n";
    }
    ELF_Close(pFile);
    EXPECT_EQ(nullptr, ELF_FileOfSlot(0));
    // The count is asked through the handle that was just closed, and the getter must answer 0
    // instead of old data.
    EXPECT_EQ(0u, ELF_GetNumSymbols(pFile));  // closed: the empty value
  }
  EXPECT_EQ(Dump[0], Dump[1]);
  EXPECT_EQ(Lines[0], Lines[1]);
}

TEST(ElfTables, OpenWhileALoadRunsReturnsNullWithoutAReport) {
  // The statics are there because the hook is a lambda without captures. The starting value 1 is
  // neither null nor a real file, so the null check below fails if the hook never ran.
  static ELF_FILE* s_pInner = (ELF_FILE*)1;
  static size_t    s_NumErrors = 0;
  static ElfCapture* s_pCap = nullptr;
  ElfCapture Cap;
  s_pCap = &Cap;
  ElfCapture::s_pfDuring = [] {
    // The count is taken before the inner open, so an error reported by that open or by the rest
    // of the outer load shows up as a difference at the end.
    s_NumErrors = s_pCap->Errors.size();
    s_pInner = ELF_Open(ElfFixture("dwarf4").c_str(), 1);
  };
  ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  EXPECT_EQ(nullptr, s_pInner);
  EXPECT_EQ(s_NumErrors, Cap.Errors.size());
  ELF_Close(pFile);
}

TEST(ElfTables, DemangledLookup) {
  ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  int64_t i = ELF_FindSymbolByName("ns5::fn5");
  // The lookup returns a signed index with -1 for no match, so it must be checked before the cast
  // to uint32_t.
  ASSERT_GE(i, 0);
  ELF_SYM_HANDLE h = ELF_GetSymbolHandle(pFile, (uint32_t)i);
  EXPECT_STREQ("_ZN3ns53fn5Ei", ELF_GetName(h));
  EXPECT_EQ(-1, ELF_FindSymbolByName("ns5::fn5(int)"));  // names without parameter lists
  // A prefix does not match; the lookup needs the whole qualified name.
  EXPECT_EQ(-1, ELF_FindSymbolByName("ns5::fn"));
  int64_t k = ELF_FindSymbolByName("gInt");  // C names are their own
  ASSERT_GE(k, 0);
  EXPECT_STREQ("gInt", ELF_GetDemangledName(ELF_GetSymbolHandle(pFile, (uint32_t)k)));
  // For a static inside a function, the enclosing function keeps its parameter list, because it is
  // part of the variable's scope. Only the symbol's own list is left out, as with fn5 above.
  int64_t st = ELF_FindSymbolByName("ns5::fn5(int)::st5");
  ASSERT_GE(st, 0);
  EXPECT_STREQ("_ZZN3ns53fn5EiE3st5", ELF_GetName(ELF_GetSymbolHandle(pFile, (uint32_t)st)));
  EXPECT_EQ(nullptr, ELF_GetDemangledName(0));
  ELF_Close(pFile);
}

TEST(ElfTables, AFailedAllocationIsOutOfMemoryAndLeavesNothing) {
  for (uint32_t Pass = 0; Pass < 6; Pass++) {
    ElfCapture Cap;
    SYS_TEST_FailAllocationsAfter(Pass, 1);
    ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 0);
    // Reset right after the open, whatever its outcome, so that the injected failure cannot reach
    // the next pass or another test.
    SYS_TEST_FailAllocations(0);
    // A pass whose open succeeds has nothing to check and only gives its slot back.
    if (pFile != nullptr) {
      ELF_Close(pFile);
      continue;
    }
    ASSERT_FALSE(Cap.Codes.empty()) << Pass;
    // Only the last code is compared, so other reports may come before the out-of-memory one.
    EXPECT_EQ(ELF_ERR_NO_MEMORY, Cap.Codes.back()) << Pass;
    EXPECT_EQ(nullptr, ELF_FileOfSlot(0));
  }
}

}  // namespace
