/* The script engine behind entries 61-65 and 73: the language (one table
 * of functions and their results), the syntax errors with their lines, the
 * containers, the built-ins on target memory and the data block, the
 * failures that end a call, the trace, the "ScriptFile" command and device
 * scripts. */
#include <gtest/gtest.h>

#include <cstring>

#include "SP_TestLib.h"

namespace {

// Each test gets its source through Translate, which produces a container, and Load, which turns
// that into a handle; the entries then run functions by handle and name.
class Script : public ::testing::Test {
 protected:
  // The framework builds a new fixture object for each test, so handles, script files and the
  // trace start afresh and no test depends on another.
  SimLib Lib{""};
  ZELVO_ENTRY_SCRIPT_TRANSLATE* pfTranslate = nullptr;
  ZELVO_ENTRY_SCRIPT_LOAD* pfLoad = nullptr;
  ZELVO_ENTRY_SCRIPT_RELEASE* pfRelease = nullptr;
  ZELVO_ENTRY_SCRIPT_HAS_FUNC* pfHas = nullptr;
  ZELVO_ENTRY_SCRIPT_EXEC* pfExec = nullptr;
  ZELVO_ENTRY_SCRIPT_EXEC_DATA* pfExecData = nullptr;
  std::vector<std::string> Errors;

  void SetUp() override {
    // Entries are fetched by number as untyped pointers. The number and the type in each cast must
    // match, since the compiler cannot notice a mix-up and the call would go through the wrong
    // signature.
    auto GetpFunc = SIM_ZFN(Lib, GetpFunc);
    pfTranslate = reinterpret_cast<ZELVO_ENTRY_SCRIPT_TRANSLATE*>(GetpFunc(61));
    pfLoad = reinterpret_cast<ZELVO_ENTRY_SCRIPT_LOAD*>(GetpFunc(62));
    pfRelease = reinterpret_cast<ZELVO_ENTRY_SCRIPT_RELEASE*>(GetpFunc(63));
    pfHas = reinterpret_cast<ZELVO_ENTRY_SCRIPT_HAS_FUNC*>(GetpFunc(64));
    pfExec = reinterpret_cast<ZELVO_ENTRY_SCRIPT_EXEC*>(GetpFunc(65));
    pfExecData = reinterpret_cast<ZELVO_ENTRY_SCRIPT_EXEC_DATA*>(GetpFunc(73));
    // A fatal failure in SetUp keeps the test body from running, so the tests use these pointers
    // without checking them again.
    ASSERT_TRUE(pfTranslate && pfLoad && pfRelease && pfHas && pfExec && pfExecData);
    ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
    ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  }
  // Handed to the translator as its allocator. It has to be malloc because Translate releases the
  // block with free.
  static void* Alloc(uint32_t n) { return malloc(n); }
  /* Translates a source text: 0 with the container, or the result. */
  int Translate(const std::string& sSource, std::vector<uint8_t>* pCode, std::string* psError = nullptr) {
    // The error callback is a plain function pointer, so the lambda cannot capture sErr. It
    // reaches the string of the current call through this static, which is set again before each
    // translation; two translations at the same time would share it.
    static std::string* s_psError;
    std::string sErr;
    s_psError = &sErr;
    TestWriteFile(Lib.Path("s.pcs"), sSource);
    std::string sPath = Lib.Path("s.pcs");
    void* p = nullptr;
    uint32_t n = 0;
    ZELVO_SCRIPT_TRANSLATE_REQ Req = {sPath.c_str(), [](const char* s) { *s_psError = s; }, Alloc, &p, &n};
    int r = pfTranslate(&Req);
    // On failure pCode keeps its former content, so callers must look at the result before using
    // it.
    if (r == 0) {
      pCode->assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
    }
    // Runs on both paths: if nothing was allocated p is still null, and free accepts that.
    free(p);
    // The message begins with the path of the temporary file, which differs between runs. Cutting
    // it off leaves text that a table can hold. The test for an empty string matters because
    // substr throws when the start lies past the end.
    if (psError != nullptr) {
      *psError = sErr.empty() ? sErr : sErr.substr(sPath.size());  /* ":<line>: <message>" */
    }
    return r;
  }
  // A failed translation is reported but does not stop here; the loader then gets an empty block.
  // Callers therefore check that the handle is above 0.
  int32_t Load(const std::string& sSource) {
    std::vector<uint8_t> Code;
    EXPECT_EQ(Translate(sSource, &Code), 0) << sSource;
    return pfLoad(Code.data(), (uint32_t)Code.size());
  }
};

}  // namespace

// The argument a is 2 in all rows. The sum past 0x7FFFFFFF wraps to INT32_MIN, and division
// truncates towards zero, so -7 / 2 is -3 with remainder -1. A right shift fills with zeros: 1 <<
// 31 >> 31 gives 1, where a sign-extending shift would give -1. In 6 & 3 | 8 the & binds first: 2
// | 8 is 10.
TEST_F(Script, TheLanguageOnThirtyTwoBitIntegers) {
  static const struct {
    const char* sBody;
    int32_t     Result;
  } _aCase[] = {
      {"return 1 + 2 * 3;", 7},
      {"return (1 + 2) * 3;", 9},
      {"return 0x7FFFFFFF + 1;", INT32_MIN},
      {"return -7 / 2;", -3},
      {"return -7 % 2;", -1},
      {"return 1 << 31 >> 31;", 1},
      {"return ~0 ^ 0xF0;", (int32_t)0xFFFFFF0F},
      {"return 6 & 3 | 8;", 10},
      {"return -1 < 0;", 1},
      {"return 0xFFFFFFFF == -1;", 1},
      {"return !5 + !0;", 1},
      {"return 3 >= 3 && 2 != 2 || 4 <= 1;", 0},
      {"return 0 && 1 / 0;", 0},  /* the right side is not evaluated */
      {"int i = 0; int s = 0; while (i < 10) { s = s + i; i = i + 1; } return s;", 45},
      {"int x; if (a > 2) x = 1; else if (a > 1) x = 2; else x = 3; return x;", 2},
      {"return Twice(Twice(a));", 8},
      {"return Fact(10);", 3628800},
      {"// a comment\n return 5; // another", 5},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sBody);
    // The newline before the closing brace is needed: the last row ends in a // comment, which
    // would otherwise swallow the brace.
    int32_t h = Load(std::string("int Twice(int v) { return v * 2; }\n"
                                 "int Fact(int n) { if (n <= 1) return 1; return n * Fact(n - 1); }\n"
                                 "int F(int a) {\n") + c.sBody + "\n}\n");
    ASSERT_GT(h, 0);
    uint32_t Arg = 2;
    // A start value that no row expects, so a call that reports success without storing a result
    // is noticed.
    int32_t r = 12345;
    EXPECT_EQ(pfExec(h, "F", &r, &Arg, 1), 0);
    EXPECT_EQ(r, c.Result);
    EXPECT_EQ(pfRelease(h), 0);
  }
}

TEST_F(Script, SyntaxErrorsNameTheirLine) {
  static const struct {
    const char* sSource;
    const char* sError;
  } _aCase[] = {
      {"int F() {\n  return 1\n}\n", ":3: expected \";\", found \"}\""},
      {"int F() { return x; }", ":1: unknown variable \"x\""},
      {"int F() {\n return G(); }", ":2: unknown function \"G\""},
      {"int F() { return ReadU32(); }", ":1: ReadU32() takes 1 argument"},
      {"int F() { Report(5); return 0; }", ":1: expected a string, found a number"},
      {"int F() { int a = \"x\"; }", ":1: a string is only allowed as the argument of Report, Error or ConfigInt"},
      {"int F(int a, int b, int c, int d, int e, int f, int g, int h, int i) { return 0; }", ":1: more than 8 parameters"},
      {"int F() { return 0x100000000; }", ":1: number too large"},
      {"int F() { return 1 # 2; }", ":1: unexpected character '#'"},
      {"int F() { return 0; }\nint F() { return 1; }", ":2: function \"F\" defined twice"},
      {"int F() { return 0;", ":1: expected \"}\", found the end of the file"},
  };
  // Two separate limits. 300 nested parentheses exhaust the depth, while the 1500 additions in the
  // next source are flat and exhaust the length instead. Both must end in an ordinary error
  // message.
  static const std::string sDeep = "int F() { return " + std::string(300, '(') + "1" + std::string(300, ')') + "; }";
  static const std::string sLong = "int F() { return 1" + [] { std::string s; for (int i = 0; i < 1500; ++i) s += " + 1"; return s; }() + "; }";
  std::vector<uint8_t> Code;
  std::string sError;
  EXPECT_LT(Translate(sDeep, &Code, &sError), 0);
  EXPECT_EQ(sError, ":1: nested too deeply");
  EXPECT_LT(Translate(sLong, &Code, &sError), 0);
  EXPECT_EQ(sError, ":1: expression too long");
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sSource);
    std::vector<uint8_t> Code;
    std::string sError;
    EXPECT_LT(Translate(c.sSource, &Code, &sError), 0);
    EXPECT_EQ(sError, c.sError);
  }
}

TEST_F(Script, ContainersAndHandles) {
  std::vector<uint8_t> Code;
  ASSERT_EQ(Translate("int F() { return 3; }", &Code), 0);
  // Guards the fixed offsets read below; the header is 12 bytes long.
  ASSERT_GE(Code.size(), 12u);
  EXPECT_EQ(std::string(Code.begin(), Code.begin() + 4), "SPC1");
  EXPECT_EQ(Code[4], 1);  /* version */
  // Compares the single byte at offset 8 with the whole payload length, so it holds only while the
  // payload is shorter than 256 bytes.
  EXPECT_EQ(Code[8], Code.size() - 12);
  int32_t h = pfLoad(Code.data(), (uint32_t)Code.size());
  ASSERT_GT(h, 0);
  EXPECT_EQ(pfHas(h, "F"), 1);
  EXPECT_EQ(pfHas(h, "G"), 0);
  int32_t r = 0;
  EXPECT_LT(pfExec(h, "G", &r, nullptr, 0), 0);  /* no such function */
  EXPECT_EQ(pfRelease(h), 0);
  // A released handle gives a negative result, unlike the 0 for a function that a live script
  // lacks.
  EXPECT_LT(pfHas(h, "F"), 0);
  EXPECT_LT(pfExec(h, "F", &r, nullptr, 0), 0);
  // With one byte gone, the length in the header no longer agrees with the size passed in.
  std::vector<uint8_t> Cut(Code.begin(), Code.end() - 1);
  EXPECT_LT(pfLoad(Cut.data(), (uint32_t)Cut.size()), 0);
  EXPECT_LT(pfLoad(nullptr, 0), 0);
  EXPECT_LT(pfLoad("SPC2xxxxxxxxxxxx", 16), 0);
}

/* A "PCV2" container with one entry "PCODE" holding the code (the loader
 * PCode form): magic, count at 12, data area at 16, the entry table at 32,
 * the name with its data-size attribute, the data. */
static std::vector<uint8_t> Pcv2WithPCode(const std::vector<uint8_t>& Code) {
  // 32 bytes of header and an 8-byte table entry. Fields that are not set below stay 0, among them
  // the offset of the entry's data.
  std::vector<uint8_t> v(40, 0);
  std::memcpy(v.data(), "PCV2", 4);
  v[12] = 1;
  v[32] = 40;  /* name offset */
  // The array includes the terminating zero, so the name takes offsets 40 to 45 and its attribute
  // starts at 46.
  const char acName[] = "PCODE";
  v.insert(v.end(), acName, acName + sizeof(acName));
  v.push_back(6);  /* tag: data size */
  v.push_back(4);  /* four bytes */
  for (int i = 0; i < 4; ++i) {
    // Low byte first.
    v.push_back((uint8_t)(Code.size() >> (8 * i)));
  }
  // Ends the attributes at offset 52. The size is now 53, and the next line pads it to 56, a
  // multiple of 4.
  v.push_back(0);
  v.resize((v.size() + 3) & ~size_t(3), 0);
  // Must come after the padding and before the code is appended, because the current size is the
  // start of the data: 56. One byte is enough for it here.
  v[16] = (uint8_t)v.size();  /* the data area; the entry's data at offset 0 */
  v.insert(v.end(), Code.begin(), Code.end());
  return v;
}

TEST_F(Script, TheLoaderPCodeFormLoadsFromAPCV2Container) {
  std::vector<uint8_t> Code;
  ASSERT_EQ(Translate("int FLASH_Prepare() { return 11; }", &Code), 0);
  std::vector<uint8_t> Pcv2 = Pcv2WithPCode(Code);
  int32_t h = pfLoad(Pcv2.data(), (uint32_t)Pcv2.size());
  ASSERT_GT(h, 0);
  int32_t r = 0;
  EXPECT_EQ(pfExec(h, "FLASH_Prepare", &r, nullptr, 0), 0);
  EXPECT_EQ(r, 11);
  std::vector<uint8_t> Cut(Pcv2.begin(), Pcv2.end() - 4);  /* the entry's data reaches past the end */
  EXPECT_LT(pfLoad(Cut.data(), (uint32_t)Cut.size()), 0);
  // Offset 40 is the first letter of the name, so the entry is now called "XCODE" while the rest
  // of the container stays intact.
  Pcv2[40] = 'X';  /* no entry "PCODE" */
  EXPECT_LT(pfLoad(Pcv2.data(), (uint32_t)Pcv2.size()), 0);
}

// Copy stores byte by byte and then reads a word, which shows the byte order: 11 22 33 44 comes
// back as 0x44332211.
TEST_F(Script, BuiltInsReachTargetMemoryAndTheDataBlock) {
  int32_t h = Load(
      "int Copy(int Addr) { int i = 0; while (i < DataSize()) { WriteU8(Addr + i, DataU8(i)); i = i + 1; }\n"
      "  return ReadU32(Addr); }\n"
      "int Word(int k) { return DataU32(k); }\n");
  ASSERT_GT(h, 0);
  const uint8_t abData[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  uint32_t Addr = 0x20000040;
  int32_t r = 0;
  EXPECT_EQ(pfExecData(h, "Copy", &r, &Addr, 1, abData, sizeof(abData)), 0);
  EXPECT_EQ((uint32_t)r, 0x44332211u);
  uint32_t v = 0;
  uint8_t Status = 1;
  EXPECT_EQ(SIM_FN(Lib, ReadMemU32)(0x20000044, 1, &v, &Status), 1);
  EXPECT_EQ(v, 0x88776655u);
  // DataU32 counts in words: index 1 covers bytes 4 to 7, and index 2 would begin at byte 8, just
  // past the block.
  uint32_t k = 1;
  EXPECT_EQ(pfExecData(h, "Word", &r, &k, 1, abData, sizeof(abData)), 0);
  EXPECT_EQ((uint32_t)r, 0x88776655u);
  k = 2;  /* beyond the data */
  EXPECT_EQ(pfExecData(h, "Word", &r, &k, 1, abData, sizeof(abData)), -3);
  std::string sTrace = Lib.ReadFile("trace.jsonl");
  // The trace writes numbers in decimal: 536870976 is 0x20000040 and 1144201745 is 0x44332211. The
  // failed call is recorded too, with result 0 and its status.
  EXPECT_NE(sTrace.find("{\"script\":\"Copy\",\"args\":[536870976],\"result\":1144201745,\"status\":0}"),
            std::string::npos);
  EXPECT_NE(sTrace.find("{\"script\":\"Word\",\"args\":[2],\"result\":0,\"status\":-3}"), std::string::npos);
}

// Each kind of failure has its own status: -2 for a loop that does not end, -3 for memory that
// cannot be accessed, -4 for a zero divisor in / or %, -5 for endless recursion. Since a is 1, a -
// a becomes zero only at run time, while 1 % 0 has it as a literal.
TEST_F(Script, FailuresEndTheCallWithANegativeStatus) {
  static const struct {
    const char* sBody;
    int         Status;
  } _aCase[] = {
      {"while (1) { } return 0;", -2},
      {"return ReadU32(0x60000000);", -3},
      {"WriteU32(0x60000000, 1); return 0;", -3},
      {"return 1 / (a - a);", -4},
      {"return 1 % 0;", -4},
      {"return F(a);", -5},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sBody);
    int32_t h = Load(std::string("int F(int a) {\n") + c.sBody + "\n}\n");
    ASSERT_GT(h, 0);
    uint32_t Arg = 1;
    // Not 0, so the check below proves that a failed call overwrites the result with 0.
    int32_t r = 99;
    EXPECT_EQ(pfExec(h, "F", &r, &Arg, 1), c.Status);
    EXPECT_EQ(r, 0);
  }
  /* a later call of the same code runs normally */
  int32_t h = Load("int G() { return 4; }");
  int32_t r = 0;
  EXPECT_EQ(pfExec(h, "G", &r, nullptr, 0), 0);
  EXPECT_EQ(r, 4);
}

TEST_F(Script, TheScriptFileCommandCompilesTheFile) {
  TestWriteFile(Lib.Path("good.pcs"), "int F() { return 0; }\n");
  TestWriteFile(Lib.Path("bad.pcs"), "int F() {\n\n return 0 }\n");
  // Filled in beforehand so that the empty reply after the good file shows that the command
  // cleared it.
  char acReply[256] = "x";
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)(("ScriptFile = " + Lib.Path("good.pcs")).c_str(), acReply, sizeof(acReply)), 0);
  EXPECT_STREQ(acReply, "");
  // The path is in quotes here and bare above; both forms are accepted. Unlike in Translate, the
  // reply keeps the full path in front of the line number.
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)(("ScriptFile = \"" + Lib.Path("bad.pcs") + "\"").c_str(), acReply,
                                     sizeof(acReply)),
            -1);
  EXPECT_EQ(std::string(acReply), Lib.Path("bad.pcs") + ":3: expected \";\", found \"}\"");
}

TEST(ScriptDevices, DeviceScriptsAndGuideTextInTheRecord) {
  // The scripts need a folder of their own because they must exist, and their paths be known,
  // before the library is created with its configuration.
  TestTempFolder Tmp("spscript_");
  TestWriteFile(Tmp.Path("dev.pcs"), "int HandleBeforeFlashProg() { return 7; }\n");
  TestWriteFile(Tmp.Path("bad.pcs"), "int X( {\n");
  std::string sConfig = R"({"devices": [{"name": "D1", "core_id": "0x0E0000FF", "guide_text": "Press reset.",
      "scripts": {"Device": ")" + Tmp.Path("dev.pcs") + R"("}}]})";
  SimLib Lib(sConfig);
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  // Set after the memset, which would otherwise wipe it.
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(0, &Info), 0);
  EXPECT_STREQ(Info.sGuideText, "Press reset.");
  // The block holds the translated container and not the source text, so it goes straight to the
  // loader without a call of entry 61.
  const ZELVO_DEVICE_BLOCK& b = Info.aScript[ZELVO_DEVICE_SCRIPT_DEVICE];
  ASSERT_NE(b.pData, nullptr);
  auto pfLoad = reinterpret_cast<ZELVO_ENTRY_SCRIPT_LOAD*>(SIM_ZFN(Lib, GetpFunc)(62));
  auto pfExec = reinterpret_cast<ZELVO_ENTRY_SCRIPT_EXEC*>(SIM_ZFN(Lib, GetpFunc)(65));
  int32_t h = pfLoad(b.pData, b.Size);
  ASSERT_GT(h, 0);
  int32_t r = 0;
  EXPECT_EQ(pfExec(h, "HandleBeforeFlashProg", &r, nullptr, 0), 0);
  EXPECT_EQ(r, 7);
  // A script that the configuration does not give stays null in the record.
  EXPECT_EQ(Info.aScript[ZELVO_DEVICE_SCRIPT_RESET].pData, nullptr);
  /* a device script that does not compile is a configuration error */
  std::string sBad = R"({"devices": [{"name": "D1", "scripts": {"Device": ")" + Tmp.Path("bad.pcs") + R"("}}]})";
  SimLib Bad(sBad);
  const char* sOpen = SIM_FN(Bad, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sOpen, nullptr);
  EXPECT_NE(std::string(sOpen).find("script \"Device\": " + Tmp.Path("bad.pcs") + ":1:"), std::string::npos) << sOpen;
}

// F returns A * 100 + B, so one number shows both values: 0 with neither set, 300 with A at 3 and
// an unreadable B, 298 once B is -2.
TEST_F(Script, KeyValuePairsOfEntry71AreReadByConfigInt) {
  auto pfSet = reinterpret_cast<ZELVO_ENTRY_SCRIPT_SET_CONFIG*>(SIM_ZFN(Lib, GetpFunc)(71));
  ASSERT_NE(pfSet, nullptr);
  int32_t h = Load("int F() { return ConfigInt(\"A\") * 100 + ConfigInt(\"B\"); }\n"
                   "int G() { return ConfigInt(\"Big\"); }");
  ASSERT_GT(h, 0);
  int32_t Result = -1;
  EXPECT_EQ(pfExec(h, "F", &Result, nullptr, 0), 0);
  EXPECT_EQ(Result, 0) << "missing keys read 0";
  EXPECT_EQ(pfSet(h, "A", "3"), 0);
  EXPECT_EQ(pfSet(h, "B", "x7"), 0);  /* not a number: 0 */
  EXPECT_EQ(pfSet(h, "Big", "0xFFFFFFFF"), 0);
  EXPECT_EQ(pfExec(h, "F", &Result, nullptr, 0), 0);
  EXPECT_EQ(Result, 300);
  EXPECT_EQ(pfSet(h, "B", "-2"), 0);  /* a later pair replaces the value */
  EXPECT_EQ(pfExec(h, "F", &Result, nullptr, 0), 0);
  EXPECT_EQ(Result, 298);
  // 0xFFFFFFFF is taken as a 32-bit pattern and reads back as -1; it is neither clamped nor
  // rejected.
  EXPECT_EQ(pfExec(h, "G", &Result, nullptr, 0), 0);
  EXPECT_EQ(Result, -1);
  EXPECT_EQ(pfSet(h + 100, "A", "1"), -1) << "unknown handle";
  bool Traced = false;
  for (const std::string& sLine : Lib.Trace()) {
    // Comparing with 0 requires the match at the start of the line, so the same text further
    // inside another record does not count.
    Traced = Traced || sLine.find("{\"entry\":71,\"args\":[" + std::to_string(h) + ",\"A\",\"3\"],\"result\":0") == 0;
  }
  EXPECT_TRUE(Traced);
  /* another script does not see them */
  int32_t h2 = Load("int F() { return ConfigInt(\"A\"); }");
  EXPECT_EQ(pfExec(h2, "F", &Result, nullptr, 0), 0);
  EXPECT_EQ(Result, 0);
}
