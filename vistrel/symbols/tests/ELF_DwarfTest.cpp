// The DWARF parse against readelf's counts, the collectors on small
// fixtures, and the same answers from every debug format.
#include "ELF_Internal.h"
#include "ELF_TestSupport.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The tests open small ELF fixtures and compare what the symbol database reports with readelf,
// objcopy, the same program in other debug formats, or fixed numbers. Where a test looks at the
// diagnostics of the parse, its ElfCapture is constructed before ELF_Open, since the lines and
// error codes arise during that call. The damage tests read a fixture into a string, use a first
// open to find a section's file offset, change a few bytes and open the changed copy from a
// temporary folder. Handles and section pointers are used before ELF_Close.
struct ParseResult {
  ElfCapture*              pCap;
  std::vector<std::string> Lines;
};

/* The counts of our diagnostic lines in readelf_tables.py's form. */
std::string OurCounts(const ElfCapture& Cap) {
  std::string s;
  // The result is compared with the script's output as one string, so the order of the lines,
  // their labels and the final newline all have to match.
  s += "C units " + std::to_string(Cap.Count("Compilation units")) + "\n";
  s += "C fdes " + std::to_string(Cap.Count("FDEs")) + "\n";
  s += "C cies " + std::to_string(Cap.Count("CIEs")) + "\n";
  s += "C lines " + std::to_string(Cap.Count("SrcLines")) + "\n";
  s += "C macros " + std::to_string(Cap.Count("Macros")) + "\n";
  s += "C version " + Cap.Value("DWARF Version: ") + "\n";
  return s;
}

// Both readelf comparisons run over this list. The name matters: "bigendian" selects the byte
// order expected, and a name starting with "decl" is expected to report C instead of C++.
const char* const kDwarfFixtures[] = {"dwarf2",    "dwarf3", "dwarf4", "dwarf4types", "dwarf5", "macro", "macinfo",
                                      "gz",        "bigendian", "clang5", "decl1",   "decl2",  "host"};

TEST(ElfDwarf, CountsEqualReadelf) {
  for (const char* sName : kDwarfFixtures) {
    std::string sPath = ElfFixture(sName);
    ElfCapture  Cap;
    // The second argument 1 asks for the parse of the debug information. The damage tests pass 0
    // where they need no more than the section headers.
    ELF_FILE*   pFile = ELF_Open(sPath.c_str(), 1);
    ASSERT_NE(nullptr, pFile) << sName;
    EXPECT_EQ(ElfReadelf("counts", sPath), OurCounts(Cap)) << sName;
    EXPECT_TRUE(Cap.Errors.empty()) << sName << ": " << (Cap.Errors.empty() ? "" : Cap.Errors[0]);
    // The Part's order, the five timing lines first.
    ASSERT_EQ(27u, Cap.Lines.size()) << sName;
    // Finding the label at position 0 is a prefix test, as the milliseconds behind it differ from
    // run to run. The line count asserted above keeps the indexes 0, 4, 5 and 26 in range.
    EXPECT_EQ(0u, Cap.Lines[0].find("parsed debug types section in ms: "));
    EXPECT_EQ(0u, Cap.Lines[4].find("parsed call frame info in ms: "));
    EXPECT_EQ("File Size: " + std::to_string(TestReadFile(sPath).size()), Cap.Lines[5]);
    EXPECT_EQ(0u, Cap.Lines[26].find("Total init time: "));
    bool Big = std::strcmp(sName, "bigendian") == 0;
    EXPECT_EQ(Big ? "Big Endian" : "Little Endian", Cap.Value("Data Encoding: ")) << sName;
    bool Cpp = std::strncmp(sName, "decl", 4) != 0;
    EXPECT_EQ(Cpp ? "C++" : "C", Cap.Value("Source Language: ")) << sName;
    EXPECT_EQ(std::to_string(ELF_GetNumSymbols(pFile)), Cap.Value("ELF symbols"));
    ELF_Close(pFile);
  }
}

/* Unit by unit: each line program's rows, counted on the .debug_line the
 * database reads (inflated where the file compresses it), equal the rows of
 * readelf's decoded dump for that program; the programs' offsets come from
 * readelf's raw dump. The section bytes equal what objcopy dumps of the
 * decompressed file, so the count does not rest on our inflater alone. */
TEST(ElfDwarf, LineRowsPerUnitEqualReadelf) {
  TestTempFolder Tmp("elf_line_rows");
  for (const char* sName : kDwarfFixtures) {
    std::string sPath = ElfFixture(sName);
    ElfCapture  Cap;
    ELF_FILE*   pFile = ELF_Open(sPath.c_str(), 1);  // the parse inflates the debug sections
    ASSERT_NE(nullptr, pFile) << sName;
    int iSec = ELF_FindSectionIndex(pFile, ".debug_line");
    ASSERT_GE(iSec, 0) << sName;
    const uint8_t* p = pFile->papSectionData[iSec];
    uint64_t       Size = pFile->paSectionSize[iSec];
    ASSERT_NE(nullptr, p) << sName;
    std::string sDump = Tmp.Path(std::string(sName) + ".line");
    // objcopy rewrites its input when no output file is named, so out.elf is given to keep the
    // fixture unchanged.
    std::string sArgs = " --decompress-debug-sections --dump-section .debug_line=" + sDump + " " + sPath + " " +
                        Tmp.Path("out.elf") + " 2>/dev/null";
    std::string Out;  // the ARM tools first, the host's for the host fixture
    // The second command runs when the first one fails, and the error text of that failure is
    // thrown away by the redirection in sArgs.
    ASSERT_EQ(0, TestRunCommand("arm-none-eabi-objcopy" + sArgs + " || objcopy" + sArgs, &Out)) << sName << Out;
    // Comparing inside EXPECT_TRUE keeps the raw section bytes out of the failure message.
    EXPECT_TRUE(TestReadFile(sDump) == std::string((const char*)p, Size)) << sName;
    std::string Expected = ElfReadelf("linerows", sPath), Ours;
    size_t      NumPrograms = 0;
    // Walks the lines that start with "L ". For "L 0 12\nL 5a 7\n" the first offset is read at
    // position 2, the search moves to the newline at 6 and finds the next entry at 7. A last line
    // without a newline ends the loop, because a search from npos finds nothing.
    for (size_t i = 0; (i = Expected.find("L ", i)) != std::string::npos; i = Expected.find('\n', i)) {
      uint64_t Off = std::stoull(Expected.substr(i + 2), nullptr, 16);
      char     ac[64];
      // The offset is written back as it was read, so a difference between the two texts is a
      // difference in the row count.
      std::snprintf(ac, sizeof(ac), "L %llx %lld\n", (unsigned long long)Off,
                    (long long)ELF_CountLineRows(p, Size, Off, std::strcmp(sName, "bigendian") == 0));
      Ours += ac;
      NumPrograms++;
    }
    // Two empty texts would compare equal, so at least one program is required.
    EXPECT_LE(1u, NumPrograms) << sName;
    EXPECT_EQ(Expected, Ours) << sName;
    ELF_Close(pFile);
  }
}

/* Names of the DIEs of a list, sorted. */
std::vector<std::string> Names(ELF_FILE* pFile, int Selector) {
  std::vector<std::string> a;
  for (uint64_t i = 0; i < ELF_GetListCount(pFile, Selector); i++) {
    const char* s = ELF_GetName(ELF_GetListEntry(pFile, Selector, i));
    // A std::string must not be built from a null pointer. The placeholder also keeps unnamed
    // entries in the comparison.
    a.push_back(s ? s : "<unnamed>");
  }
  std::sort(a.begin(), a.end());
  return a;
}

bool Has(const std::vector<std::string>& a, const std::string& s) {
  return std::find(a.begin(), a.end(), s) != a.end();
}

TEST(ElfDwarf, SameAnswersForEveryFormat) {
  const char* const aName[] = {"dwarf2", "dwarf3", "dwarf4", "dwarf4types", "dwarf5", "gz", "clang5"};
  std::vector<std::string> Vars0, Types0;
  std::string              Members0;
  bool                     First = true;
  for (const char* sName : aName) {
    ElfCapture Cap;
    ELF_FILE*  pFile = ELF_Open(ElfFixture(sName).c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    std::vector<std::string> Vars = Names(pFile, ELF_LIST_GLOBAL_VARS);
    std::vector<std::string> Types = Names(pFile, ELF_LIST_TYPES);
    // std::unique removes adjacent duplicates, which is enough because Names returns a sorted
    // list.
    Types.erase(std::unique(Types.begin(), Types.end()), Types.end());  // type units repeat a type per unit
    std::set<std::string> MemberCounts;  // "name count" per type (type units repeat a type)
    for (uint64_t i = 0; i < ELF_GetListCount(pFile, ELF_LIST_TYPES); i++) {
      ELF_SYM_HANDLE h = ELF_GetListEntry(pFile, ELF_LIST_TYPES, i);
      const char*    s = ELF_GetName(h);
      // The member count is part of the entry, so a type that loses a member in one format shows
      // up as a different string, such as "OUTER 6" instead of "OUTER 7".
      MemberCounts.insert(std::string(s ? s : "<unnamed>") + " " + std::to_string(ELF_GetNumDieMembers(h)));
    }
    std::string Members;
    for (const std::string& m : MemberCounts) {
      Members += m + "\n";
    }
    // The first fixture becomes the reference for the others. Known names are looked up in it,
    // since lists that are empty in all formats would also be equal. The newline in "OUTER 7\n"
    // keeps 7 from matching 70.
    if (First) {
      First = false;
      Vars0 = Vars, Types0 = Types, Members0 = Members;
      EXPECT_NE(std::string::npos, Members.find("OUTER 7\n")) << Members;
      EXPECT_NE(std::string::npos, Members.find("Derived 3\n")) << Members;
      EXPECT_TRUE(Has(Vars, "gInt") && Has(Vars, "gBig") && Has(Vars, "gS7") && Has(Vars, "sShared")) << sName;
      EXPECT_TRUE(Has(Types, "OUTER") && Has(Types, "ANON_T") && Has(Types, "Derived")) << sName;
    }
    EXPECT_EQ(Vars0, Vars) << sName;
    EXPECT_EQ(Types0, Types) << sName;
    EXPECT_EQ(Members0, Members) << sName;
    ELF_Close(pFile);
  }
}

TEST(ElfDwarf, StaticLocalsAreGlobalsStackLocalsAreNot) {
  ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  std::vector<std::string> Vars = Names(pFile, ELF_LIST_GLOBAL_VARS);
  EXPECT_TRUE(Has(Vars, "sCount"));  // DW_OP_addr
  EXPECT_TRUE(Has(Vars, "st5"));
  EXPECT_FALSE(Has(Vars, "local"));  // DW_OP_fbreg or a register
  EXPECT_FALSE(Has(Vars, "step"));
  // The stack local and the parameter are locals of their function.
  for (uint64_t i = 0; i < ELF_GetListCount(pFile, ELF_LIST_FUNCTIONS); i++) {
    ELF_SYM_HANDLE h = ELF_GetListEntry(pFile, ELF_LIST_FUNCTIONS, i);
    if (std::strcmp(ELF_GetName(h), "c_counter") == 0) {
      // sCount is in both lists: among the globals because it has a fixed address, and here
      // because it is declared inside the function.
      EXPECT_EQ(3u, ELF_GetNumDieLocals(h));  // step, sCount, local
    }
  }
  ELF_Close(pFile);
}

TEST(ElfDwarf, DeclarationsResolveToTheirDefinition) {
  ELF_FILE* pFile = ELF_Open(ElfFixture("decl1").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  // One definition of BA (t.c's), the declaration (a.c's) is no type.
  std::vector<std::string> Types = Names(pFile, ELF_LIST_TYPES);
  EXPECT_EQ(1, std::count(Types.begin(), Types.end(), "BA"));
  // Find a.c's declaration: the type of the pointer gBaPtr.
  ELF_DIE pDecl = nullptr;
  for (uint64_t i = 0; i < ELF_GetNumGlobalVars(pFile) && !pDecl; i++) {
    ELF_SYM_HANDLE h = ELF_GetGlobalVarHandle(pFile, i);
    if (std::strcmp(ELF_GetName(h), "gBaPtr") == 0) {
      // Attribute 0x49 is followed twice: from the variable to its pointer type, then from there
      // to the type pointed to. A reference yields an offset, which has to be turned into a DIE
      // before the next step.
      uint64_t Ptr, Base;
      ASSERT_TRUE(ELF_DW_Reference(pFile, ELF_GetDieOfHandle(h), 0x49, &Ptr));
      ASSERT_TRUE(ELF_DW_Reference(pFile, ELF_GetDieByOffset(pFile, Ptr, 1), 0x49, &Base));
      pDecl = ELF_GetDieByOffset(pFile, Base, 1);
    }
  }
  ASSERT_NE(nullptr, pDecl);
  // Checks that the search starts from a mere declaration; starting from the definition would
  // prove nothing about finding it.
  ASSERT_EQ(1, ELF_DW_Flag(pFile, pDecl, 0x3c));
  ELF_DIE pDef = ELF_FindDefinition(pFile, pDecl);
  ASSERT_NE(nullptr, pDef);
  EXPECT_EQ(0, ELF_DW_Flag(pFile, pDef, 0x3c));
  EXPECT_STREQ("BA", ELF_DW_Name(pFile, pDef));
  uint64_t Size = 0;
  EXPECT_TRUE(ELF_DW_Unsigned(pFile, pDef, 0x0b, &Size));
  EXPECT_EQ(8u, Size);
  ELF_Close(pFile);
}

TEST(ElfDwarf, CoincidingKeysAnswerTheLaterDie) {
  // Two different names can share a key, so a lookup by key alone cannot tell them apart. The
  // third argument goes into the key as well and separates otherwise equal names.
  EXPECT_EQ(ELF_NameKey("Ab", 0x13, 0), ELF_NameKey("BA", 0x13, 0));
  EXPECT_NE(ELF_NameKey("Ab", 0x13, 0), ELF_NameKey("Ab", 0x13, 1));
  ELF_FILE* pFile = ELF_Open(ElfFixture("decl2").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  for (uint64_t i = 0; i < ELF_GetListCount(pFile, ELF_LIST_TYPES); i++) {
    ELF_SYM_HANDLE h = ELF_GetListEntry(pFile, ELF_LIST_TYPES, i);
    ELF_DIE        pDef = ELF_FindDefinition(pFile, ELF_GetDieOfHandle(h));
    ASSERT_NE(nullptr, pDef);
    EXPECT_STREQ("Ab", ELF_DW_Name(pFile, pDef)) << ELF_GetName(h);  // for BA too: the unit linked last
  }
  ELF_Close(pFile);
}

TEST(ElfDwarf, NestingDeeperThan64Levels) {
  ElfCapture Cap;
  ELF_FILE*  pFile = ELF_Open(ElfFixture("deep").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  std::vector<std::string> Vars = Names(pFile, ELF_LIST_GLOBAL_VARS);
  // Entries behind the deep nesting must turn up too, so the walk has to come back to the right
  // level after passing 64. The namespaces of both counts, 66 + 70 = 136, must be listed.
  EXPECT_EQ((std::vector<std::string>{"after_skip", "after_walk", "deep_walked"}), Vars);
  EXPECT_EQ(66u + 70u, ELF_GetListCount(pFile, ELF_LIST_NAMESPACES));
  EXPECT_TRUE(Cap.Errors.empty());
  ELF_Close(pFile);
}

TEST(ElfDwarf, MacroDefinitionsAreCollectedUndefinitionsAreNot) {
  for (const char* sName : {"macro", "macinfo"}) {
    ElfCapture  Cap;
    std::string sPath = ElfFixture(sName);
    ELF_FILE*   pFile = ELF_Open(sPath.c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    std::string Dump;
    TestRunCommand("readelf --debug-dump=macro " + sPath, &Dump);
    // These checks establish that the fixture holds undefinitions and the intended kind of macro
    // section. Without them, equal counts would not show that undefinitions are left out.
    ASSERT_NE(std::string::npos, Dump.find("undef")) << sName;
    ASSERT_NE(std::string::npos, Dump.find("lineno : 52 macro : C_UNIT_MACRO")) << sName;
    ASSERT_NE(std::string::npos, Dump.find(std::strcmp(sName, "macro") == 0 ? "DW_MACRO_define_strp" : "DW_MACINFO_define"));
    long Undefs = 0;
    for (size_t p = Dump.find("undef"); p != std::string::npos; p = Dump.find("undef", p + 1)) {
      Undefs++;
    }
    EXPECT_GT(Undefs, 0);
    EXPECT_EQ(ElfReadelf("counts", sPath).find("C macros " + std::to_string(Cap.Count("Macros"))) != std::string::npos,
              true)
        << sName;
    ELF_Close(pFile);
  }
}

TEST(ElfDwarf, AFileWithoutDebugInformationParsesToEmptyTables) {
  ElfCapture Cap;
  ELF_FILE*  pFile = ELF_Open(ElfFixture("sizes").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  // Sections that are absent report a size of 0 as text, and their absence is no error.
  EXPECT_EQ("0", Cap.Value("debug_info size: "));
  EXPECT_EQ("0", Cap.Value("debug_types size: "));
  EXPECT_EQ(0, Cap.Count("Global variables"));
  EXPECT_TRUE(Cap.Errors.empty());
  ELF_Close(pFile);
}

TEST(ElfDwarf, ADamagedUnitIsReportedAndTheParseGoesOn) {
  // Abbreviation codes of the second unit that do not exist.
  std::string Image = TestReadFile(ElfFixture("dwarf4"));
  // This first open serves to look up where .debug_info lies in the file. The image in memory is
  // patched at that offset afterwards.
  ELF_FILE*   pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  int      iInfo = ELF_FindSection(".debug_info");
  uint64_t Off = ELF_GetSection(pFile, (uint32_t)iInfo)->sh_offset;
  ELF_Close(pFile);
  // Assembles the low three bytes of the little-endian unit length, enough for a unit below 16 MB.
  // The casts to uint8_t stop bytes of 0x80 and above from being sign-extended.
  uint32_t Len0 = (uint8_t)Image[Off] | ((uint8_t)Image[Off + 1] << 8) | ((uint8_t)Image[Off + 2] << 16);
  // The length does not count its own 4 bytes, so the next unit starts at Off + 4 + Len0.
  uint64_t Second = Off + 4 + Len0;
  // A DWARF 4 unit header takes 4 + 2 + 4 + 1 = 11 bytes: length, version, abbreviation offset and
  // address size. The code follows at once. 0x7F has no continuation bit, so it remains a one-byte
  // LEB128 and the bytes after it keep their meaning.
  Image[Second + 11] = (char)0x7F;  // the unit DIE's abbreviation code
  TestTempFolder Tmp("elf_damaged_");
  std::string    sPath = Tmp.Write("d.elf", Image);
  ElfCapture     Cap;
  pFile = ELF_Open(sPath.c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  EXPECT_NE(Cap.Codes.end(), std::find(Cap.Codes.begin(), Cap.Codes.end(), ELF_ERR_COMPILATION_UNIT));
  EXPECT_EQ(1, Cap.Count("Compilation units"));  // the first unit is whole
  EXPECT_TRUE(Has(Names(pFile, ELF_LIST_GLOBAL_VARS), "gInt"));
  ELF_Close(pFile);
}

}  // namespace

namespace {

TEST(ElfDwarf, ADamagedRangeListHeaderIsIgnoredNotFollowed) {
  // A unit length of 0 in .debug_rnglists: the reader would free memory twice.
  std::string Image = TestReadFile(ElfFixture("clang5"));
  ELF_FILE*   pFile = ELF_Open(ElfFixture("clang5").c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  int i = ELF_FindSection(".debug_rnglists");
  ASSERT_GE(i, 0);
  uint64_t Off = ELF_GetSection(pFile, (uint32_t)i)->sh_offset;
  ELF_Close(pFile);
  // Overwrites the 4 length bytes with as many zero bytes, so nothing behind them moves and the
  // offsets in the file headers stay valid.
  Image.replace(Off, 4, std::string(4, '\0'));
  TestTempFolder Tmp("elf_rnglists_");
  std::string    sPath = Tmp.Write("r.elf", Image);
  ElfCapture     Cap;
  pFile = ELF_Open(sPath.c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  ASSERT_FALSE(Cap.Lines.empty());
  // The report comes first, before the timing lines. The units and variables are still read, as
  // the next checks show.
  EXPECT_EQ("Section .debug_rnglists: unit headers do not hold together, section ignored", Cap.Lines[0]);
  EXPECT_EQ(2, Cap.Count("Compilation units"));
  EXPECT_TRUE(Has(Names(pFile, ELF_LIST_GLOBAL_VARS), "gInt"));
  ELF_Close(pFile);
}

TEST(ElfDwarf, ACompressedSectionThatDoesNotInflateIsAbsent) {
  std::string Image = TestReadFile(ElfFixture("gz"));
  ELF_FILE*   pFile = ELF_Open(ElfFixture("gz").c_str(), 0);
  ASSERT_NE(nullptr, pFile);
  int i = ELF_FindSection(".debug_line");
  ASSERT_GE(i, 0);
  // Makes sure the section really is compressed; otherwise the byte changed below would belong to
  // the line table itself.
  ASSERT_NE(0u, ELF_GetSection(pFile, (uint32_t)i)->sh_flags & 0x800);  // SHF_COMPRESSED
  uint64_t Off = ELF_GetSection(pFile, (uint32_t)i)->sh_offset;
  ELF_Close(pFile);
  // A compressed section starts with a header whose first word is the compression type. The file
  // is little endian, so its low byte is the first one.
  Image[Off] = 2;  // a compression type other than zlib
  TestTempFolder Tmp("elf_gz_");
  std::string    sPath = Tmp.Write("z.elf", Image);
  ElfCapture     Cap;
  pFile = ELF_Open(sPath.c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  ASSERT_FALSE(Cap.Lines.empty());
  EXPECT_EQ("Section .debug_line: compressed data could not be inflated, section ignored", Cap.Lines[0]);
  EXPECT_EQ(0, Cap.Count("SrcLines"));
  EXPECT_TRUE(Has(Names(pFile, ELF_LIST_GLOBAL_VARS), "gInt"));  // the rest still parses
  ELF_Close(pFile);
}

/* A line program of one unit as a producer writes it: the header (no
 * directories, no files) and then Ops. */
std::string LineProgram(int Version, bool Dwarf64, bool Big, uint8_t OpcodeBase, const std::string& Ops) {
  // Appends the low n bytes of v in the chosen byte order. For v = 0x0102 and n = 2 the big-endian
  // form is 01 02 and the little-endian form 02 01.
  auto Put = [Big](std::string* p, uint64_t v, int n) {
    for (int i = 0; i < n; i++) {
      p->push_back((char)(v >> (8 * (Big ? n - 1 - i : i))));
    }
  };
  const uint8_t aArgs[] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};
  std::string   Header = std::string(1, 2);  // minimum instruction length
  if (Version >= 4) Header += '\1';          // maximum operations per instruction
  Header += std::string("\1\xfb\x0e", 3);    // default is_stmt, line base -5, line range 14
  Header += (char)OpcodeBase;
  // One operand count for each standard opcode below the base: base 10 writes 9 entries, base 13
  // writes 12, base 1 writes none. A reader needs these counts to step over opcodes it does not
  // interpret.
  for (int i = 1; i < OpcodeBase; i++) Header += (char)(i <= 12 ? aArgs[i - 1] : 0);
  // Version 5 has four count bytes here, all zero; older versions have two empty lists, each ended
  // by one zero byte.
  Header += Version >= 5 ? std::string(4, '\0') : std::string(2, '\0');  // no directories, no files
  int         OffSize = Dwarf64 ? 8 : 4;
  std::string Body;
  Put(&Body, (uint64_t)Version, 2);
  if (Version >= 5) Body += std::string("\4\0", 2);  // address size, segment selector size
  // The header length covers what follows it, so Header has to be complete before this field can
  // be written. The unit length below is likewise taken from the finished Body.
  Put(&Body, Header.size(), OffSize);
  Body += Header + Ops;
  std::string Unit;
  // This escape value announces that the lengths and offsets of the unit take 8 bytes.
  if (Dwarf64) Put(&Unit, 0xFFFFFFFFu, 4);
  Put(&Unit, Body.size(), OffSize);
  return Unit + Body;
}

// The bytes of Rows3 are 14 (special), 01 (copy), 02 81 01 (advance), 09 10 00 (fixed advance), 00
// 05 02 with four address bytes, and 00 01 01 (end of sequence), which makes three rows. The
// length 18 is passed explicitly because the string contains zero bytes.
TEST(ElfDwarf, LineRowsAreCountedFromTheProgram) {
  // A special opcode, DW_LNS_copy and DW_LNE_end_sequence each add a row;
  // DW_LNS_advance_pc (LEB128), DW_LNS_fixed_advance_pc (2 bytes) and
  // DW_LNE_set_address do not.
  const std::string Rows3 = std::string("\x14\x01\x02\x81\x01\x09\x10\x00\x00\x05\x02\x00\x10\x00\x00\x00\x01\x01", 18);
  struct Case {
    const char* sName;
    std::string Section;
    uint64_t    Off;
    int         Big;
    int64_t     Rows;
  };
  std::string Two = LineProgram(2, false, false, 10, Rows3);
  // A result of 0 is a valid program without rows, while -1 is a refusal. With opcode base 1 the
  // bytes 1, 2 and 9 lose their standard meaning and add a row each. In the cut-off cases a
  // length, a continuation bit or a 2-byte operand asks for more bytes than the unit has left.
  const Case  aCase[] = {
      {"DWARF 2", Two, 0, 0, 3},
      {"DWARF 3 big endian", LineProgram(3, false, true, 13, Rows3), 0, 1, 3},
      {"DWARF 4 64-bit lengths", LineProgram(4, true, false, 13, Rows3), 0, 0, 3},
      {"DWARF 5", LineProgram(5, false, false, 13, Rows3), 0, 0, 3},
      {"the second of two units", Two + LineProgram(4, false, false, 13, Rows3 + "\x20"), Two.size(), 0, 4},
      {"opcode base 1: every opcode is special", LineProgram(4, false, false, 1, "\x01\x02\x09"), 0, 0, 3},
      {"no rows", LineProgram(4, false, false, 13, ""), 0, 0, 0},
      {"unit longer than the section", Two.substr(0, Two.size() - 1), 0, 0, -1},
      {"offset past the section", Two, Two.size(), 0, -1},
      {"version 6", LineProgram(6, false, false, 13, Rows3), 0, 0, -1},
      {"extended opcode past the unit", LineProgram(4, false, false, 13, std::string("\x00\x09\x02", 3)), 0, 0, -1},
      {"LEB128 operand cut off", LineProgram(4, false, false, 13, "\x02\x81"), 0, 0, -1},
      {"fixed advance cut off", LineProgram(4, false, false, 13, "\x09\x10"), 0, 0, -1},
  };
  for (const Case& c : aCase) {
    EXPECT_EQ(c.Rows, ELF_CountLineRows((const uint8_t*)c.Section.data(), c.Section.size(), c.Off, c.Big)) << c.sName;
  }
  EXPECT_EQ(-1, ELF_CountLineRows(nullptr, 0, 0, 0));
}

}  // namespace
