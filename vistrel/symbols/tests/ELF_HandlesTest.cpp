// The handle, type and location questions: layouts against gdb and nm,
// hand-built location expressions, type texts, bit offsets, arrays,
// handles that resolve to nothing, source files and the call-frame rule
// against readelf.
#include "ELF_Internal.h"
#include "ELF_TestSupport.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace {

// The tests ask the database about variables, members and functions and check the answers against
// gdb, nm, readelf or tables of expected values. A typical path goes from a variable found by name
// to its type handle, then to a member, and ends at a size, an offset, a text or a location. The
// lookup helpers return 0 when nothing matches, and handle 0 answers with empty values, so a
// missing name fails an expectation. Handles answer for as long as their file is open, so the
// queries come before the close. The hand-built "exprs" fixture covers shapes outside the compiled
// fixtures, such as cycles and cut-off operands.
ELF_SYM_HANDLE FindVar(ELF_FILE* pFile, const char* sName) {
  for (uint64_t i = 0; i < ELF_GetNumGlobalVars(pFile); i++) {
    ELF_SYM_HANDLE h = ELF_GetGlobalVarHandle(pFile, i);
    const char*    s = ELF_GetName(h);
    if (s != nullptr && std::strcmp(s, sName) == 0) {
      return h;
    }
  }
  return 0;
}

// Returns the first member of that name, or 0. Members may have no name, hence the null test
// before strcmp.
ELF_SYM_HANDLE FindMember(ELF_SYM_HANDLE hType, const char* sName) {
  for (uint32_t i = 0; i < ELF_GetNumMembers(hType); i++) {
    ELF_SYM_HANDLE h = ELF_GetMember(hType, i);
    const char*    s = ELF_GetName(h);
    if (s != nullptr && std::strcmp(s, sName) == 0) {
      return h;
    }
  }
  return 0;
}

// Keeps the order of the member indexes and puts an empty string for an unnamed member, so a
// comparison covers order and count as well as the names.
std::vector<std::string> MemberNames(ELF_SYM_HANDLE hType) {
  std::vector<std::string> a;
  for (uint32_t i = 0; i < ELF_GetNumMembers(hType); i++) {
    const char* s = ELF_GetName(ELF_GetMember(hType, i));
    a.push_back(s ? s : "");
  }
  return a;
}

//
// Every answer that decides what is sampled, against gdb and nm
//
class ElfGdb : public ::testing::TestWithParam<const char*> {};

// The comparison itself is done by the Python script, which gets the dump tool and the fixture as
// arguments. Besides exit status 0, the output has to contain "checked ", so a run without that
// report does not pass.
TEST_P(ElfGdb, AddressesSizesAndLayoutsEqualGdbAndNm) {
  std::string sOut;
  int Exit = TestRunCommand(std::string("python3 " ELF_TEST_DIR "/gdb_layout.py " ELF_VZSYMDUMP " ") +
                                ElfFixture(GetParam()),
                            &sOut);
  EXPECT_EQ(0, Exit) << sOut;
  EXPECT_NE(std::string::npos, sOut.find("checked ")) << sOut;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ElfGdb,
                         ::testing::Values("dwarf2", "dwarf3", "dwarf4", "dwarf4types", "dwarf5", "gz", "bigendian",
                                           "clang5", "decl1", "decl2", "relative", "host"));

//
// Type units and declarations
//
/* vzsymdump's layout lines with the member offset and bit offset folded
 * into one absolute bit position (DWARF 4 and 5 split them differently). */
std::string Layout(const std::string& sFixture) {
  // Runs the dump tool on a fixture and rewrites its member lines. The other lines are copied
  // unchanged, so a comparison of two results covers them too.
  std::string sOut;
  EXPECT_EQ(0, TestRunCommand(std::string(ELF_VZSYMDUMP " ") + ElfFixture(sFixture), &sOut)) << sFixture;
  std::istringstream In(sOut);
  std::string        sLine, sResult;
  while (std::getline(In, sLine)) {
    std::vector<std::string> f;
    std::istringstream       Fields(sLine.substr(sLine.find_first_not_of(' ')));
    std::string              s;
    while (std::getline(Fields, s, '\t')) {
      f.push_back(s);
    }
    // A member line has 11 tab-separated fields counting the word "member". The position becomes 8
    // x absolute offset plus the bit offset: offset 4 with bit 3 and offset 0 with bit 35 both
    // give 35. The tag and the relative offset are dropped from the result.
    if (f[0] == "member") {
      // path tag static absoffset offset bitsize bitoffset size text signed
      uint64_t Bit = 8 * std::stoull(f[4]) + (std::stoull(f[6]) ? std::stoull(f[7]) : 0);
      // (the size of a bit-field member is its DW_AT_byte_size, or its bits / 8 in DWARF 5)
      std::string sSize = std::stoull(f[6]) ? "-" : f[8];
      // A member without a bit size keeps its byte size. gNs.b, 4 bytes into its structure, comes
      // out as "member gNs.b 0 32 0 4 float 0".
      sResult += "member " + f[1] + " " + f[3] + " " + std::to_string(Bit) + " " + f[6] + " " + sSize + " " + f[9] +
                 " " + f[10] + "\n";
    } else {
      sResult += sLine + "\n";
    }
  }
  return sResult;
}

TEST(ElfHandles, TypeUnitSignaturesResolveToTheStructure) {
  ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4types").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  ELF_SYM_HANDLE hType = ELF_GetTypeHandle(FindVar(pFile, "gNs"), 1);
  EXPECT_EQ(0x13u, ELF_GetTag(hType));  // not the namespace that comes first in the unit
  EXPECT_STREQ("S", ELF_GetName(hType));
  EXPECT_EQ(8u, ELF_GetSize(hType));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), MemberNames(hType));
  ELF_Close(pFile);
  // Every variable whose type lives in a type unit answers as without them.
  std::string sTypes = Layout("dwarf4types"), sPlain = Layout("dwarf5");
  // The helper returns an empty string for equal texts. The check after it looks for a known line,
  // so that two empty dumps cannot pass.
  EXPECT_EQ("", ElfFirstDifference(sPlain, sTypes));
  EXPECT_NE(std::string::npos, sTypes.find("member gNs.b 0 32 0 4 float 0"));
}

TEST(ElfHandles, ADeclaredTypeTakesTheDefinitionOfItsNameNotOfItsKey) {
  for (const char* sName : {"decl1", "decl2"}) {
    ELF_FILE* pFile = ELF_Open(ElfFixture(sName).c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    ELF_SYM_HANDLE h = FindVar(pFile, "gBA");
    ASSERT_NE(0u, h) << sName;
    // ELF_FindDefinition goes by the key and answers "Ab" for BA in decl2. The way through the
    // type handle has to arrive at BA itself, with its members x and y.
    ELF_SYM_HANDLE hType = ELF_GetTypeHandle(h, 1);
    EXPECT_STREQ("BA", ELF_GetName(hType)) << sName;  // decl2: "Ab" has the same key
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), MemberNames(hType)) << sName;
    // The size is asked of the variable, whose type may be a bare declaration in its own unit. The
    // 8 bytes have to come from the definition.
    EXPECT_EQ(8u, ELF_GetSize(h)) << sName;
    EXPECT_EQ(4u, ELF_GetMemberOffset(FindMember(hType, "y"))) << sName;
    ELF_Close(pFile);
  }
}

//
// Location expressions built by hand (tests/fixtures/gen_exprs.py)
//
struct ExprCase {
  const char*      sVar;       // e_<case> of the fixture
  std::vector<int> Codes;      // reports expected
  uint32_t         NumPieces;
  // In this table 1 is a constant, 2 an address, 4 a register, 6 a location whose address is
  // described by the nested part, 11 an offset from the frame base, and 16 a computed value. A
  // nested kind of 5 is a register plus offset.
  uint32_t         Kind0;      // kind of the first piece
  uint64_t         Value0;     // its address, register or constant (by kind)
  int64_t          Offset0;    // its offset, or the nested offset
  uint64_t         Size0;      // its size
  uint32_t         NestedKind;
};

/* Opens a fixture for a test and closes it however the test ends. */
struct OpenFixture {
  explicit OpenFixture(const char* sName) : pFile(ELF_Open(ElfFixture(sName).c_str(), 1)) {}
  ~OpenFixture() { ELF_Close(pFile); }
  ELF_FILE* pFile;
};

TEST(ElfLocation, HandBuiltExpressions) {
  // A report does not have to mean an empty answer. e_three_pieces gives code 48 and keeps two
  // pieces, and e_unknown_op gives code 50 and still answers address 0x100. e_entry5 reports 47
  // five times and yields no piece. For e_addr_plus the result is 0x20000010 + 8 = 0x20000018.
  const ExprCase aCase[] = {
      {"e_addr", {}, 1, 2, 0x20000010, 0, 0, 0},
      {"e_addr_plus", {}, 1, 2, 0x20000018, 0, 0, 0},  // DW_OP_plus_uconst folded into the address
      {"e_breg13", {}, 1, 6, 13, 16, 0, 5},
      {"e_bregx", {}, 1, 6, 13, 16, 0, 5},
      {"e_two_pieces", {}, 2, 4, 0, 0, 4, 0},
      {"e_three_pieces", {48}, 2, 4, 0, 0, 4, 0},
      {"e_implicit12", {46}, 1, 1, 0x0807060504030201ull, 0, 8, 0},
      {"e_implicit2", {}, 1, 1, 0x1234, 0, 2, 0},
      {"e_const_type", {}, 1, 1, 0x5678, 0, 2, 0},  // type offset, then length and bytes
      {"e_stack_value", {}, 1, 16, 0, 0, 0, 4},
      {"e_entry1", {}, 1, 15, 0, 0, 0, 4},
      {"e_entry4", {}, 1, 15, 0, 0, 0, 15},
      {"e_entry5", {47, 47, 47, 47, 47}, 0, 0, 0, 0, 0, 0},
      {"e_fbreg", {}, 1, 11, 0, -4, 0, 0},
      {"e_constu", {}, 1, 1, 42, 0, 0, 0},
      {"e_unknown_op", {50}, 1, 2, 0x100, 0, 0, 0},
      {"e_bit_piece", {49}, 1, 4, 0, 0, 0, 0},
  };
  OpenFixture f("exprs");
  ASSERT_NE(nullptr, f.pFile);
  for (const ExprCase& c : aCase) {
    ELF_SYM_HANDLE h = FindVar(f.pFile, c.sVar);
    ASSERT_NE(0u, h) << c.sVar;
    // A new capture for each case, made after the lookup, so Codes holds the reports of this one
    // expression.
    ElfCapture   Cap;
    ELF_LOCATION l = ELF_GetLocation(h, ~0ull);
    // A failure here may mean that no report came at all, so the first error is read only when
    // there is one.
    EXPECT_EQ(c.Codes, Cap.Codes) << c.sVar << (Cap.Errors.empty() ? "" : ": " + Cap.Errors[0]);
    ASSERT_EQ(c.NumPieces, l.NumPieces) << c.sVar;
    if (l.NumPieces == 0) {
      continue;
    }
    const ELF_LOC_PIECE& p = l.aPiece[0];
    EXPECT_EQ(c.Kind0, p.Kind) << c.sVar;
    // The kind decides which field holds the value. Kinds other than 1 and 2 fall through to
    // Register, which is why the table expects 0 there for kinds that name no register.
    uint64_t Value = p.Kind == 2 ? p.Address : p.Kind == 1 ? p.Constant : p.Register;
    EXPECT_EQ(c.Value0, p.Kind == 6 ? p.Nested.Register : Value) << c.sVar;
    EXPECT_EQ(c.Offset0, p.Kind == 6 ? p.Nested.Offset : p.Offset) << c.sVar;
    EXPECT_EQ(c.Size0, p.Size) << c.sVar;
    EXPECT_EQ(c.NestedKind, p.Nested.Kind) << c.sVar;
    // Both cases with two pieces continue in register 1 with another 4 bytes.
    if (l.NumPieces == 2) {
      EXPECT_EQ(4u, l.aPiece[1].Kind) << c.sVar;
      EXPECT_EQ(1u, l.aPiece[1].Register) << c.sVar;
      EXPECT_EQ(4u, l.aPiece[1].Size) << c.sVar;
    }
  }
  {
    // A truncated operand is refused by the reader and reported, never read past.
    ElfCapture   Cap;
    ELF_LOCATION l = ELF_GetLocation(FindVar(f.pFile, "e_truncated"), ~0ull);
    EXPECT_EQ(0u, l.NumPieces);
    EXPECT_FALSE(Cap.Codes.empty());
  }
  // The same DW_OP_breg13 16 as a frame base is a register plus offset.
  for (uint64_t i = 0; i < ELF_GetListCount(f.pFile, ELF_LIST_FUNCTIONS); i++) {
    ELF_SYM_HANDLE h = ELF_GetListEntry(f.pFile, ELF_LIST_FUNCTIONS, i);
    // The location of a function is its frame base. As a variable's location the same expression
    // names the memory at r13 + 16, so there the register form is nested inside kind 6; here it is
    // the outer piece.
    ELF_LOCATION   l = ELF_GetLocation(h, ~0ull);
    ASSERT_EQ(1u, l.NumPieces);
    EXPECT_EQ(5u, l.aPiece[0].Kind);
    EXPECT_EQ(13u, l.aPiece[0].Register);
    EXPECT_EQ(16, l.aPiece[0].Offset);
  }
}

TEST(ElfLocation, CyclesOfLinksEndTheSearch) {
  OpenFixture f("exprs");
  ASSERT_NE(nullptr, f.pFile);
  ElfCapture     Cap;
  ELF_SYM_HANDLE hCycle = FindVar(f.pFile, "cycA");
  ASSERT_NE(0u, hCycle);
  EXPECT_EQ(0, ELF_IsStatic(hCycle));  // the class-member search meets cycA again
  EXPECT_EQ(std::vector<int>{44}, Cap.Codes);
  // The loop below asks about all variables, and its reports are no part of the check above.
  Cap.Codes.clear();
  for (uint64_t i = 0; i < ELF_GetNumGlobalVars(f.pFile); i++) {
    ELF_SYM_HANDLE h = ELF_GetGlobalVarHandle(f.pFile, i);
    ELF_LOCATION   l = ELF_GetLocation(h, ~0ull);
    // This variable is recognised by its address because its name does not resolve, so FindVar
    // could not return it. The name is a null pointer, while the type text is an empty string.
    if (l.NumPieces == 1 && l.aPiece[0].Address == 0x20000200) {
      EXPECT_EQ(nullptr, ELF_GetName(h));  // orgA: four levels of abstract origin, then nothing
      EXPECT_STREQ("", ELF_GetTypeName(h));
      EXPECT_EQ(0u, ELF_GetSize(h));
    }
  }
}

TEST(ElfTypes, DamagedArrayShapes) {
  OpenFixture f("exprs");
  ASSERT_NE(nullptr, f.pFile);
  struct Case {
    const char* sVar;
    uint64_t    NumDims, Dim0, NumElements, Total;
  };
  // For "twelve" the ten dimensions of 2 give 2^10 = 1024 elements, at 4 bytes each 4096. "rank2"
  // has 3 x 3 = 9 elements and 36 bytes. When the product overflows, the dimensions are still
  // reported but both totals are 0.
  const Case aCase[] = {
      {"huge", 3, 0xFFFFFFFFu, 0, 0},  // the element count overflows: no elements, no size
      {"twelve", 10, 2, 1024, 4096},    // the first 10 subranges
      {"rank10", 0, 0, 0, 0},           // a rank of 10 or more is ignored
      {"rank2", 2, 3, 9, 36},
  };
  for (const Case& c : aCase) {
    ELF_SYM_HANDLE  h = FindVar(f.pFile, c.sVar);
    ELF_ARRAY_SHAPE s = ELF_GetArrayShape(ELF_GetTypeHandle(h, 1));
    EXPECT_EQ(c.NumDims, s.NumDimensions) << c.sVar;
    EXPECT_EQ(c.Dim0, s.aDimension[0]) << c.sVar;
    EXPECT_EQ(c.NumElements, s.NumElements) << c.sVar;
    EXPECT_EQ(c.Total, s.TotalSize) << c.sVar;
    // The size of the variable has to follow the shape, including the 0 for an overflowing or
    // ignored one.
    EXPECT_EQ(c.Total, ELF_GetSize(h)) << c.sVar;
  }
}

/* readelf's CFA column at a pc ("r13+8"): the last row at or below the pc
 * of the FDE that covers it, else its CIE's initial rule. */
std::string ReadelfCfa(const std::string& sFrames, uint64_t Pc) {
  std::istringstream                 In(sFrames);
  std::string                        sLine, sCfa, sEntry;
  std::map<std::string, std::string> CieCfa;
  bool                               Covering = false, IsCie = false;
  while (std::getline(In, sLine)) {
    if (sLine.find(" CIE ") != std::string::npos) {
      // The first 8 characters are the entry's offset in hexadecimal. An FDE names its CIE by the
      // same 8 digits, so the text serves as the map key.
      sEntry = sLine.substr(0, 8);
      IsCie = true;
      Covering = false;
      continue;
    }
    size_t i = sLine.find(" FDE cie=");
    if (i != std::string::npos) {
      size_t   p = sLine.find("pc=");
      // The range is written as pc=low..high. std::stoull stops at the first dot, and high is
      // exclusive.
      uint64_t Lo = std::stoull(sLine.substr(p + 3), nullptr, 16);
      uint64_t Hi = std::stoull(sLine.substr(sLine.find("..", p) + 2), nullptr, 16);
      IsCie = false;
      if (Pc >= Lo && Pc < Hi) {
        Covering = true;
        // The initial rule applies until a row of the FDE replaces it. This needs the CIE's rows
        // to have been read before the FDE that refers to it.
        sCfa = CieCfa[sLine.substr(i + 9, 8)];
      } else {
        Covering = false;
      }
      continue;
    }
    // Rows of the table start with a hexadecimal address. Blank lines and the column titles are
    // skipped.
    if (sLine.empty() || sLine.find("LOC") != std::string::npos || !std::isxdigit((unsigned char)sLine[0])) {
      continue;
    }
    std::istringstream Row(sLine);
    std::string        sLoc, s;
    Row >> sLoc >> s;
    if (IsCie) {
      CieCfa[sEntry] = s;
    } else if (Covering && std::stoull(sLoc, nullptr, 16) <= Pc) {
      sCfa = s;
    }
  }
  return sCfa;
}

TEST(ElfLocation, CallFrameCfaEqualsReadelfAtPcsInsideAFunction) {
  std::string sFrames;
  ASSERT_EQ(0, TestRunCommand("readelf --debug-dump=frames-interp " + ElfFixture("dwarf4"), &sFrames));
  OpenFixture f("dwarf4");
  ASSERT_NE(nullptr, f.pFile);
  std::set<std::string> Seen;
  for (uint64_t i = 0; i < ELF_GetListCount(f.pFile, ELF_LIST_FUNCTIONS); i++) {
    ELF_SYM_HANDLE h = ELF_GetListEntry(f.pFile, ELF_LIST_FUNCTIONS, i);
    ELF_ADDR_RANGE r = {};
    // The return value is the number of ranges found. A function without a range of its own has no
    // pc to test.
    if (ELF_GetAddrRanges(h, 1, &r) == 0) {
      continue;  // only inlined
    }
    for (uint64_t Pc = r.Start; Pc < r.End; Pc += 2) {
      // gcc's frame base is DW_OP_call_frame_cfa: the CFA rule at the pc.
      std::string  sWant = ReadelfCfa(sFrames, Pc);
      // Asking for the location at a pc makes the database pick the call-frame row for that pc.
      // Register and offset are then put together in readelf's notation, for example r13+8.
      ELF_LOCATION l = ELF_GetLocation(h, Pc);
      ASSERT_EQ(1u, l.NumPieces) << Pc;
      ASSERT_EQ(5u, l.aPiece[0].Kind) << Pc;
      EXPECT_EQ(sWant, "r" + std::to_string(l.aPiece[0].Register) + "+" + std::to_string(l.aPiece[0].Offset)) << Pc;
      Seen.insert(sWant);
      ELF_LOCATION Again = ELF_GetFrameCfa(f.pFile, Pc);  // the cached rule
      EXPECT_EQ(0, std::memcmp(&l.aPiece[0], &Again.aPiece[0], sizeof(ELF_LOC_PIECE)));
    }
  }
  // With one rule throughout, a lookup that ignored the pc would pass as well.
  EXPECT_GE(Seen.size(), 2u);  // the rule changes inside a function
  // No frame entry covers the highest possible address, so the answer has no piece.
  EXPECT_EQ(0u, ELF_GetFrameCfa(f.pFile, ~0ull).NumPieces);
}

/* gdb's "info scope" ranges of the locals of a function: name -> {low,
 * high, register or -1 for a computed value}. */
struct ScopeRange {
  uint64_t Low, High;
  int      Register;
};
std::map<std::string, std::vector<ScopeRange>> GdbScope(const std::string& sPath, const std::string& sFunction) {
  std::string sOut;
  EXPECT_EQ(0, TestRunCommand("gdb-multiarch -nx -batch -ex 'info scope " + sFunction + "' " + sPath, &sOut));
  std::map<std::string, std::vector<ScopeRange>> Result;
  std::istringstream                             In(sOut);
  std::string                                    sLine, sName;
  while (std::getline(In, sLine)) {
    // Symbols with a single location have no ranges. Clearing sName for them makes the lines that
    // follow be skipped until the next multi-location symbol.
    if (sLine.compare(0, 7, "Symbol ") == 0) {
      sName = sLine.find(" is multi-location:") != std::string::npos ? sLine.substr(7, sLine.find(' ', 7) - 7) : "";
      continue;
    }
    size_t i = sLine.find("Range 0x");
    if (sName.empty() || i == std::string::npos) {
      // gdb prints the expression on lines below the range it belongs to, so this marks the range
      // stored last as a computed value.
      if (sLine.find("DW_OP_stack_value") != std::string::npos && !sName.empty() && !Result[sName].empty()) {
        Result[sName].back().Register = -1;
      }
      continue;
    }
    ScopeRange r;
    size_t     Dash = sLine.find('-', i);
    // i + 6 steps over "Range " to the 0x, which std::stoull accepts in base 16; it stops at the
    // dash.
    r.Low = std::stoull(sLine.substr(i + 6), nullptr, 16);
    r.High = std::stoull(sLine.substr(Dash + 1), nullptr, 16);
    size_t Reg = sLine.find("a variable in $r");
    // The search text is 16 characters long, so the register number starts right behind it: "a
    // variable in $r3" gives 3. Ranges marked -2 are left out of the comparison by the caller.
    r.Register = Reg != std::string::npos ? std::stoi(sLine.substr(Reg + 16)) : -2;  // -2: other
    Result[sName].push_back(r);
  }
  return Result;
}

TEST(ElfLocation, LocationListsChooseTheEntryOfThePcAsGdbDoes) {
  int Checked = 0;
  for (const char* sFixture : {"dwarf2", "dwarf4", "dwarf5", "clang5", "bigendian"}) {
    OpenFixture f(sFixture);
    ASSERT_NE(nullptr, f.pFile);
    for (uint64_t i = 0; i < ELF_GetListCount(f.pFile, ELF_LIST_FUNCTIONS); i++) {
      ELF_SYM_HANDLE h = ELF_GetListEntry(f.pFile, ELF_LIST_FUNCTIONS, i);
      std::string    sFunction = ELF_GetName(h);
      if (sFunction != "c_counter" && sFunction != "fn5") {
        continue;
      }
      // By address: a name may also stand for the function's inlined copies.
      ELF_ADDR_RANGE Range = {};
      if (ELF_GetAddrRanges(h, 1, &Range) != 1) {
        continue;  // only inlined
      }
      // The leading * makes gdb take the number as an address instead of a name.
      auto          Scope = GdbScope(ElfFixture(sFixture), "*" + std::to_string(Range.Start));
      // The low 49 bits of a function handle are the key of its DIE; the bits above them have to
      // be masked off for this lookup.
      ELF_DIE_INFO* pInfo = ELF_GetDieInfo(f.pFile, h & ((1ull << 49) - 1));
      ASSERT_NE(nullptr, pInfo);
      for (uint32_t l = 0; l < pInfo->Locals.Count; l++) {
        // A stored key combines the DIE's offset with a bit that says whether it lies in
        // .debug_info. Both parts are needed to get from the key to a handle.
        uint64_t       Key = pInfo->Locals.paItem[l];
        ELF_SYM_HANDLE hLocal = ELF_GetDieHandle(
            f.pFile, ELF_GetDieByOffset(f.pFile, ELF_KEY_OFFSET(Key), (Key & ELF_KEY_INFO_BIT) != 0));
        const char* sName = ELF_GetName(hLocal);
        if (sName == nullptr || Scope.count(sName) == 0) {
          continue;
        }
        for (const ScopeRange& r : Scope[sName]) {
          // Tests both ends of the range, as a wrong comparison shows there first. High is
          // exclusive, so for 0x100 to 0x108 the pcs are 0x100 and 0x106.
          for (uint64_t Pc : {r.Low, r.High - 2}) {
            ElfCapture   Cap;
            ELF_LOCATION Loc = ELF_GetLocation(hLocal, Pc);
            std::string  sWhere = std::string(sFixture) + " " + sName + " at " + std::to_string(Pc);
            if (r.Register >= 0) {
              ASSERT_EQ(1u, Loc.NumPieces) << sWhere << (Cap.Errors.empty() ? "" : ": " + Cap.Errors[0]);
              EXPECT_EQ(4u, Loc.aPiece[0].Kind) << sWhere;
              EXPECT_EQ((uint32_t)r.Register, Loc.aPiece[0].Register) << sWhere;
              Checked++;
            } else if (r.Register == -1 && Cap.Codes.empty()) {
              ASSERT_EQ(1u, Loc.NumPieces) << sWhere;
              EXPECT_EQ(16u, Loc.aPiece[0].Kind) << sWhere;  // a computed value
              Checked++;
            }
          }
        }
      }
    }
  }
  // Several conditions above skip a function, a local or a range. The minimum keeps the test from
  // passing with hardly anything compared.
  EXPECT_GE(Checked, 10);
}

//
// Type texts, arrays, signedness, bit offsets
//
TEST(ElfTypes, TypeTexts) {
  struct Case {
    const char* sVar;
    const char* sText;
  };
  const Case aCase[] = {
      {"gText", "const char*"},          {"gU2D", "unsigned int[3][4]"}, {"gAnon", "struct ANON_T"},
      {"gU32", "unsigned int"},          {"g23", "int[2][3]"},           {"gVolatile", "volatile int"},
      {"gOuter", "struct OUTER"},        {"sShared", "static int"},      {"gChain30", ""},  // cut after 25 DIEs
      {"gHolderInt", "struct Holder<int>"},
  };
  ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  for (const Case& c : aCase) {
    ELF_SYM_HANDLE h = FindVar(pFile, c.sVar);
    ASSERT_NE(0u, h) << c.sVar;
    EXPECT_STREQ(c.sText, ELF_GetTypeName(h)) << c.sVar;
    // EXPECT_EQ on two char pointers compares the addresses, so the second call has to return the
    // same string and not an equal copy.
    EXPECT_EQ(ELF_GetTypeName(h), ELF_GetTypeName(h)) << c.sVar;  // built once, kept in the file
  }
  ELF_SYM_HANDLE hShape = ELF_GetTypeHandle(FindVar(pFile, "gShape"), 1);
  // Member functions are reached through the same member list as data members. Their text has the
  // parentheses and the virtual prefix.
  EXPECT_STREQ("virtual int()", ELF_GetTypeName(FindMember(hShape, "Area")));
  EXPECT_EQ(1, ELF_GetVirtuality(FindMember(hShape, "Area")));
  ELF_Close(pFile);
}

TEST(ElfTypes, ArraysAndSignedness) {
  ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf5").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  ELF_SYM_HANDLE  h = FindVar(pFile, "g23");
  ELF_ARRAY_SHAPE s = ELF_GetArrayShape(ELF_GetTypeHandle(h, 1));
  EXPECT_EQ(2u, s.NumDimensions);
  EXPECT_EQ(2u, s.aDimension[0]);
  EXPECT_EQ(3u, s.aDimension[1]);
  // 2 x 3 = 6 elements of 4 bytes give 24, and the variable has to report the same size.
  EXPECT_EQ(6u, s.NumElements);
  EXPECT_EQ(4u, s.ElementSize);
  EXPECT_EQ(24u, s.TotalSize);
  EXPECT_EQ(24u, ELF_GetSize(h));
  // For an array the answer follows the element type: int[2][3] is signed, unsigned int[3][4] is
  // not.
  EXPECT_EQ(1, ELF_IsSigned(h));
  EXPECT_EQ(0, ELF_IsSigned(FindVar(pFile, "gU2D")));
  EXPECT_EQ(0, ELF_IsSigned(FindVar(pFile, "gText")));  // a pointer
  EXPECT_EQ(1, ELF_IsSigned(FindVar(pFile, "gShort")));
  // A flexible array member without bounds has one dimension of 1.
  ELF_SYM_HANDLE  hData = FindMember(ELF_GetTypeHandle(FindVar(pFile, "gFlex"), 1), "data");
  ELF_ARRAY_SHAPE f = ELF_GetArrayShape(ELF_GetTypeHandle(hData, 1));
  EXPECT_EQ(1u, f.NumDimensions);
  EXPECT_EQ(1u, f.aDimension[0]);
  // Not an array: all zero.
  ELF_ARRAY_SHAPE z = ELF_GetArrayShape(ELF_GetTypeHandle(FindVar(pFile, "gInt"), 1));
  EXPECT_EQ(0u, z.NumDimensions + z.NumElements + z.TotalSize + z.ElementSize);
  ELF_Close(pFile);
}

TEST(ElfTypes, BitOffsetsCountFromTheLeastSignificantBit) {
  {
    // DWARF 2: bit offset 29 from the top of a 4-byte storage unit.
    ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf2").c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    ELF_SYM_HANDLE h = FindMember(ELF_GetTypeHandle(FindVar(pFile, "gOuter"), 1), "bits3");
    uint64_t       Old = 0;
    ASSERT_TRUE(ELF_DW_Unsigned(pFile, ELF_GetDieOfHandle(h), 0x0c, &Old));
    EXPECT_EQ(29u, Old);
    EXPECT_EQ(3u, ELF_GetBitSize(h));
    // The old attribute counts from the top of the storage unit, so it has to be turned round: 32
    // - 29 - 3 = 0, the lowest bits.
    EXPECT_EQ(0, ELF_GetBitOffset(h));
    ELF_Close(pFile);
  }
  {
    // DWARF 5: DW_AT_data_bit_offset, taken as it is in a little-endian file.
    ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf5").c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    ELF_SYM_HANDLE hType = ELF_GetTypeHandle(FindVar(pFile, "gBits0"), 1);
    ELF_SYM_HANDLE hFirst = FindMember(hType, "first");
    // Starts at a value the fixture does not contain, so that the 0 checked below must have been
    // written by the read.
    uint64_t       Data = 99;
    ASSERT_TRUE(ELF_DW_Unsigned(pFile, ELF_GetDieOfHandle(hFirst), 0x6b, &Data));
    EXPECT_EQ(0u, Data);
    EXPECT_EQ(0, ELF_GetBitOffset(hFirst));
    // "first" starts at bit 0 and "second" at bit 3, where its 5 bits begin.
    EXPECT_EQ(3, ELF_GetBitOffset(FindMember(hType, "second")));
    EXPECT_EQ(5u, ELF_GetBitSize(FindMember(hType, "second")));
    // A member of a union without DW_AT_data_member_location is at offset 0.
    ELF_SYM_HANDLE hOuter = ELF_GetTypeHandle(FindVar(pFile, "gOuter"), 1);
    ELF_SYM_HANDLE hUnion = 0;
    // The union is found by the tag 0x17 of the member's type, without relying on a member name.
    for (uint32_t i = 0; i < ELF_GetNumMembers(hOuter); i++) {
      if (ELF_GetTag(ELF_GetTypeHandle(ELF_GetMember(hOuter, i), 1)) == 0x17) {
        hUnion = ELF_GetTypeHandle(ELF_GetMember(hOuter, i), 1);
      }
    }
    ELF_SYM_HANDLE hF32 = FindMember(hUnion, "f32");
    ASSERT_NE(0u, hF32);
    // Confirms that the attribute is really missing, so the offset of 0 checked below is the
    // default and no stored value.
    EXPECT_FALSE(ELF_DW_HasAttr(pFile, ELF_GetDieOfHandle(hF32), 0x38));
    ELF_LOCATION l = ELF_GetLocation(hF32, ~0ull);
    ASSERT_EQ(1u, l.NumPieces);
    EXPECT_EQ(14u, l.aPiece[0].Kind);
    EXPECT_EQ(0u, ELF_GetMemberOffset(hF32));
    ELF_Close(pFile);
  }
}

//
// Handles that resolve to nothing; symbol handles
//
TEST(ElfHandles, InvalidHandlesGiveEmptyValuesWithoutAReport) {
  ElfCapture     Cap;
  ELF_FILE*      pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 1);
  ASSERT_NE(nullptr, pFile);
  ELF_SYM_HANDLE hVar = FindVar(pFile, "g23");
  ASSERT_NE(0u, hVar);
  ASSERT_EQ(52u, ELF_GetTag(hVar));
  // Drops what opening the file may have reported, so the final check covers the queries alone.
  Cap.Codes.clear();
  // Each handle breaks one part of a good one: the top 12 bits are replaced, bit 50 is set, the
  // whole handle is zero, or the offset points one past the start of the DIE.
  const ELF_SYM_HANDLE aBad[] = {(hVar & ~(0xFFFull << 52)) | (0xB22ull << 52), hVar | (1ull << 50), 0,
                                 hVar + 1 /* no DIE starts there */};
  // The empty answers differ by function: the name is a null pointer, while type text and source
  // file are empty strings that can be used without a null test. A range query with no room and no
  // buffer is allowed and returns the count.
  auto Empty = [](ELF_SYM_HANDLE h, const char* sWhat) {
    EXPECT_EQ(0xFFFFu, ELF_GetTag(h)) << sWhat;
    EXPECT_EQ(0u, ELF_GetSize(h)) << sWhat;
    EXPECT_EQ(nullptr, ELF_GetName(h)) << sWhat;
    EXPECT_STREQ("", ELF_GetTypeName(h)) << sWhat;
    EXPECT_STREQ("", ELF_GetSourceFile(h)) << sWhat;
    EXPECT_EQ(0u, ELF_GetLocation(h, ~0ull).NumPieces) << sWhat;
    EXPECT_EQ(0u, ELF_GetTypeHandle(h, 1)) << sWhat;
    EXPECT_EQ(0u, ELF_GetNumMembers(h) + ELF_GetNumBaseClasses(h)) << sWhat;
    EXPECT_EQ(0u, ELF_GetMemberOffset(h) + ELF_GetBitSize(h)) << sWhat;
    ELF_ARRAY_SHAPE s = ELF_GetArrayShape(h);
    ELF_ARRAY_SHAPE Zero = {};
    EXPECT_EQ(0, std::memcmp(&Zero, &s, sizeof(s))) << sWhat;
    EXPECT_EQ(0u, ELF_GetAddrRanges(h, 0, nullptr)) << sWhat;
  };
  for (ELF_SYM_HANDLE h : aBad) {
    Empty(h, std::to_string(h).c_str());
  }
  // Symbol handles answer from the symbol table.
  int Checked = 0;
  for (uint32_t i = 0; i < ELF_GetNumSymbols(pFile); i++) {
    ELF_SYM_HANDLE    h = ELF_GetSymbolHandle(pFile, i);
    const ELF_SYMBOL* p = ELF_GetSymbol(pFile, i);
    ELF_LOCATION      l = ELF_GetLocation(h, ~0ull);
    // The low 4 bits of st_info are the symbol type, which takes the place of a DIE tag for symbol
    // handles. Type 0 answers its value as a constant and type 1 as an address; the others have no
    // location here.
    EXPECT_EQ((uint32_t)(p->st_info & 0xF), ELF_GetTag(h));
    if ((p->st_info & 0xF) == 0) {
      ASSERT_EQ(1u, l.NumPieces);
      EXPECT_EQ(1u, l.aPiece[0].Kind);
      EXPECT_EQ(p->st_value, l.aPiece[0].Constant);
      Checked |= 1;
    } else if ((p->st_info & 0xF) == 1) {
      ASSERT_EQ(1u, l.NumPieces);
      EXPECT_EQ(2u, l.aPiece[0].Kind);
      EXPECT_EQ(p->st_value, l.aPiece[0].Address);
      Checked |= 2;
    } else {
      EXPECT_EQ(0u, l.NumPieces);
    }
  }
  // The two bits add up to 3 only if symbols of both types were met, so neither branch can have
  // been skipped unnoticed.
  EXPECT_EQ(3, Checked);
  ELF_Close(pFile);
  // This handle was good until the close. It has to be recognised as stale and give the same empty
  // answers as the damaged ones.
  Empty(hVar, "after the close");
  EXPECT_TRUE(Cap.Codes.empty());
}

TEST(ElfHandles, ClangAddressIndexesResolveToAddresses) {
  // clang's DWARF 5 writes DW_AT_low_pc as DW_FORM_addrx and locations as
  // DW_OP_addrx: both must give the address, not the index.
  OpenFixture f("clang5");
  ASSERT_NE(nullptr, f.pFile);
  std::set<uint64_t> Functions;
  for (uint32_t i = 0; i < ELF_GetNumSymbols(f.pFile); i++) {
    if ((ELF_GetSymbol(f.pFile, i)->st_info & 0xF) == 2) {
      // On ARM, bit 0 of a function symbol's value marks Thumb code. The ranges from the debug
      // information hold the plain address, so the bit is cleared before comparing.
      Functions.insert(ELF_GetSymbol(f.pFile, i)->st_value & ~1ull);
    }
  }
  int Checked = 0;
  for (uint64_t i = 0; i < ELF_GetListCount(f.pFile, ELF_LIST_FUNCTIONS); i++) {
    ELF_SYM_HANDLE h = ELF_GetListEntry(f.pFile, ELF_LIST_FUNCTIONS, i);
    ELF_ADDR_RANGE r = {};
    if (ELF_GetAddrRanges(h, 1, &r) == 1) {
      // An index taken for an address would be a small number that is not among the function
      // symbols.
      EXPECT_EQ(1u, Functions.count(r.Start)) << ELF_GetName(h) << " " << r.Start;
      Checked++;
    }
  }
  EXPECT_GE(Checked, 3);
  ELF_LOCATION l = ELF_GetLocation(FindVar(f.pFile, "gInt"), ~0ull);
  ASSERT_EQ(1u, l.NumPieces);
  EXPECT_EQ(2u, l.aPiece[0].Kind);
  EXPECT_GE(l.aPiece[0].Address, 0x20000000u);
}

//
// Source files
//
TEST(ElfHandles, SourceFiles) {
  const std::string sDir = ELF_FIXTURE_SRC;
  {
    ELF_FILE* pFile = ELF_Open(ElfFixture("relative").c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    ELF_SYM_HANDLE h = FindVar(pFile, "gInt");
    // Checks that the unit's name is relative, since joining it with the compilation directory is
    // what the next line is about.
    EXPECT_STREQ("c_unit.c", ELF_DW_Name(pFile, ELF_GetUnitDie(pFile, ELF_GetDieOfHandle(h))));
    EXPECT_EQ(sDir + "/c_unit.c", ELF_GetSourceFile(h));  // joined with the absolute DW_AT_comp_dir
    ELF_Close(pFile);
  }
  {
    ELF_FILE* pFile = ELF_Open(ElfFixture("dwarf4").c_str(), 1);
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ(sDir + "/c_unit.c", ELF_GetSourceFile(FindVar(pFile, "gInt")));  // absolute: as it stands
    EXPECT_EQ(sDir + "/cpp_unit.cpp", ELF_GetSourceFile(FindVar(pFile, "gNs")));
    // Inlined functions name the file of their DW_AT_call_file.
    uint64_t n = ELF_GetListCount(pFile, ELF_LIST_INLINED_FUNCS);
    ASSERT_GT(n, 0u);
    for (uint64_t i = 0; i < n; i++) {
      ELF_SYM_HANDLE h = ELF_GetListEntry(pFile, ELF_LIST_INLINED_FUNCS, i);
      EXPECT_EQ(sDir + "/cpp_unit.cpp", ELF_GetSourceFile(h)) << ELF_GetName(h);
    }
    ELF_Close(pFile);
  }
  {
    // DW_AT_call_file 1 names the file table's entry, 99 is beyond it: the unit's name.
    OpenFixture f("exprs");
    ASSERT_NE(nullptr, f.pFile);
    // One of the two functions has a valid file number and the other one beyond the table; both
    // must be present for the loop to cover the two ways.
    ASSERT_EQ(2u, ELF_GetListCount(f.pFile, ELF_LIST_INLINED_FUNCS));
    for (uint64_t i = 0; i < 2; i++) {
      ELF_SYM_HANDLE h = ELF_GetListEntry(f.pFile, ELF_LIST_INLINED_FUNCS, i);
      bool           Beyond = std::strcmp(ELF_GetName(h), "beyond_table") == 0;
      std::string    s = ELF_GetSourceFile(h);
      // Compares the end of the path: "/fixtures/exprs.c" has 17 characters and "exprs.c" has 7.
      EXPECT_EQ(Beyond ? "/fixtures/exprs.c" : "exprs.c", s.substr(s.size() - (Beyond ? 17 : 7))) << s;
      if (Beyond) {
        EXPECT_EQ("/fixtures/exprs.c", s);  // "exprs.c" joined with DW_AT_comp_dir
      }
    }
  }
}

}  // namespace
