/* The flash JTAG layer against the simulated STR91x: the scans' lengths in
 * the bit-stream trace before and after the chain reduction, block reads
 * across blocks, and the configuration write that survives status 0x1E
 * with every other bit kept. One library per process, so one board. */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PROBEDLL.h"
#include "STR9.h"
#include "TESTSUPPORT.h"

namespace {

// Lives from SetUp to TearDown; the helpers below keep their output files and the trace in it.
TestTempFolder* _pDir = nullptr;

// Runs once for all tests, so the chain is reduced a single time. The lowered Post lengths, the
// layout and the simulated flash, OTP and configuration contents carry over from one test to the
// next.
class LayerEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    _pDir = new TestTempFolder("str9layer-");
    mkdir(_pDir->Path("state").c_str(), 0777);
    /* sector 0 of bank 0 holds 0..255 repeated */
    std::string sFlash(0x80000 + 0x8000 + 0x2000, '\xFF');
    for (int i = 0; i < 0x10000; ++i) {
      // The cast keeps the low byte, so address 0x1006 holds 0x06.
      sFlash[i] = (char)i;
    }
    _pDir->Write("state/board_str91x_flash.bin", sFlash);
    // The chain has 8 + 4 + 5 = 17 instruction bits, the length of the pattern STR9_ReduceChain
    // shifts. The two devices behind the flash TAP explain IRPost 9 and DRPost 2.
    _pDir->Write("config.json", R"({"library": {"state_dir": "state"}, "targets": {"board": {"core": "virtual",
      "str91x": {"layout": 1, "ready_after_reads": 2, "faults": {"config_status_1e": 1}},
      "jtag_chain": [
        {"name": "flash", "irlen": 8, "idcode": "0x04570041", "idcode_ir": 254, "model": "str91x-flash"},
        {"name": "arm9", "irlen": 4, "idcode": "0x05966041"},
        {"name": "bscan", "irlen": 5, "idcode": "0x0457F041", "model": "str91x-bscan"}]}}})");
    // Set before the library is loaded, so both variables are there whenever it looks at them.
    setenv("SIMPROBE_CONFIG", _pDir->Path("config.json").c_str(), 1);
    setenv("SIMPROBE_TRACE", _pDir->Path("trace.jsonl").c_str(), 1);
    ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND);
    ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
    ASSERT_EQ(VEZOREVI_TIF_Select(0), 0);
    // The environment does not go through the connect sequence, so it sets the unreduced lengths
    // itself.
    STR9_IRPre = 0;
    STR9_IRPost = 9;
    STR9_DRPre = 0;
    STR9_DRPost = 2;
    STR9_TapReset();
    STR9_ReduceChain();
  }
  void TearDown() override {
    // Closed before the folder goes, since the simulator's state and trace are stored there.
    VEZOREVI_Close();
    delete _pDir;
  }
};

::testing::Environment* const _pEnv = ::testing::AddGlobalTestEnvironment(new LayerEnv);

/* The "bits" of the trace's jtag lines written since From. */
std::vector<int> ScanBits(size_t* pFrom) {
  std::ifstream f(_pDir->Path("trace.jsonl"));
  std::vector<int> v;
  size_t n = 0;
  for (std::string s; std::getline(f, s); ++n) {
    size_t p = s.find("{\"jtag\":{\"bits\":");
    // Lines before *pFrom are skipped, and *pFrom then moves to the end of the trace. The next
    // call therefore returns only the scans made in between.
    if (n >= *pFrom && p == 0) {
      // 16 is the length of the searched prefix; atoi stops behind the number.
      v.push_back(atoi(s.c_str() + 16));
    }
  }
  *pFrom = n;
  return v;
}

TEST(Str9Layer, InstructionScansAfterTheReduction) {
  size_t From = 0;
  // Starting from 0 this sees the scans of SetUp. The last two are the reset and the reduction
  // only as long as no test has scanned before this one.
  std::vector<int> Before = ScanBits(&From);
  /* the reduction: 6-bit TAP reset, then 4 + 17 + 1 */
  ASSERT_GE(Before.size(), 2u);
  EXPECT_EQ(Before[Before.size() - 2], 6);
  EXPECT_EQ(Before.back(), 4 + 17 + 1);
  EXPECT_EQ(STR9_IRPost, 5u);
  EXPECT_EQ(STR9_DRPost, 1u);
  STR9_IrScan(12, 1);
  // 4 bits to Shift-IR, 8 of instruction, 5 of bypass, 1 for the update and 1 idle clock make 19.
  // Five bypass bits, not nine, show that the reduced length is in use.
  EXPECT_EQ(ScanBits(&From), (std::vector<int>{4 + 8 + 5 + 1 + 1}));
  /* the flash TAP answers its IDCODE through the reduced chain */
  STR9_IrScan(254, 0);
  EXPECT_EQ(STR9_DrScan32(0, 1, 1) & 0x0FFFFFFF, 0x04570041u);
  // The second scan has 3 bits to Shift-DR, 32 of data, 1 of bypass, 1 for the update and 1 idle
  // clock, 38 in all.
  EXPECT_EQ(ScanBits(&From), (std::vector<int>{4 + 8 + 5 + 1, 3 + 32 + 1 + 1 + 1}));
}

TEST(Str9Layer, ReadsAcrossBlocksAndIdentifiesTheSize) {
  ASSERT_EQ(STR9_IdentifySize(), 0);
  EXPECT_EQ(STR9_GetLayoutIndex(), 1);
  uint8_t ab[3] = {0};
  // The three bytes straddle the 8-byte units at 0x1000 and 0x1008, so both the offset and the
  // joining of two scans are checked.
  ASSERT_EQ(STR9_ReadMemory(0x1006, 3, ab), 0);
  EXPECT_EQ(ab[0], 0x06);
  EXPECT_EQ(ab[1], 0x07);
  EXPECT_EQ(ab[2], 0x08);
  uint8_t ab2[1];
  // In layout 1 bank 1 ends at 0x88000, so STR9_SectorOf refuses the address before any scan.
  EXPECT_EQ(STR9_ReadMemory(0x90000, 1, ab2), -1) << "beyond bank 1";
}

TEST(Str9Layer, ConfigurationWriteKeepsTheOtherBitsAfterStatus1E) {
  /* the first configuration program of the run fails with status 0x1E */
  ASSERT_EQ(STR9_WriteConfig(0x5, 0x00010001, 1), 0);
  uint32_t Low = 0, High = 0;
  STR9_ReadConfig(&Low, &High);
  EXPECT_EQ(Low, 0x5u);
  EXPECT_EQ(High, 0x00010001u);
  // Clears one bit per word and expects the others to survive the erase: 0x5 becomes 0x4 and
  // 0x00010001 becomes 0x00000001.
  ASSERT_EQ(STR9_WriteConfig(0x1, 0x00010000, 0), 0);
  STR9_ReadConfig(&Low, &High);
  EXPECT_EQ(Low, 0x4u);
  EXPECT_EQ(High, 0x00000001u);
}

/* What one command line prints. */
std::string Exec(const char* sLine, int* pGoOn = nullptr) {
  // Earlier buffered output has to leave before descriptor 1 is redirected, or it would land in
  // the file.
  fflush(stdout);
  std::string sFile = _pDir->Path("out.txt");
  int Saved = dup(1);
  FILE* f = fopen(sFile.c_str(), "w");
  dup2(fileno(f), 1);
  int r = STR9_ExecCommand(sLine);
  // Flushed while descriptor 1 still points to the file; later the text would go to the real
  // output.
  fflush(stdout);
  dup2(Saved, 1);
  close(Saved);
  fclose(f);
  if (pGoOn != nullptr) {
    *pGoOn = r;
  }
  return TestReadFile(sFile, "");
}

TEST(Str9Commands, ArgumentsResultsAndTheirTexts) {
  // The address cases rest on this layout: bank 1 ends at 0x80000 + 4 * 0x2000 = 0x88000. One byte
  // at 0x87FFF is therefore the last that can be read, and two run over the end.
  STR9_SetLayoutIndex(1);
  struct Case {
    const char* sLine;
    const char* sOut;
    int Failed;
  } aCases[] = {
      {"fsize 4", "Unsupported flash size.\n", 1},
      {"fsize", "Syntax: fsize 0|1|2|3\n", 1},
      {"mem 0x1006, 3", "00001006 = 06 07 08 \n", 0},
      {"mem 0x1006 3", "00001006 = 06 07 08 \n", 0},
      {"mem 0x88000, 1", "Addr 00088000 is out of range\n", 1},
      {"mem 0x87FFF, 2", "Too many bytes to read, out of address range.\n", 1},
      {"mem 0x87FFF, 1", "00087FFF = FF \n", 0},
      {"mem 0, 10001", "NumBytes should be <= 0x10000\n", 1},
      {"mem 123456789, 1", "Syntax: mem <Addr>, <NumBytes>\n", 1},
      {"writeotp 1 2 3 4 5 6 7 8 9", "This function can max. handle up to 8 items", 1},
      {"writeotp", "Syntax: writeotp <Word1>, [<Word2>, ..., <Word8>]\n", 1},
      {"setb 2", "", 0},
      {"frobnicate", "Unknown command. '?' for help.\n", 1},
  };
  for (const Case& c : aCases) {
    EXPECT_EQ(Exec(c.sLine), c.sOut) << c.sLine;
    EXPECT_EQ(STR9_LastFailed, c.Failed) << c.sLine;
  }
  EXPECT_EQ(STR9_GetLayoutIndex(), 1) << "fsize 4 keeps the layout";
  int GoOn = 1;
  Exec("Q", &GoOn);
  EXPECT_EQ(GoOn, 0);
  EXPECT_NE(Exec("").find("SectorMaskL = Bits 0-7 mask sectors 0-7 of bank 0"), std::string::npos);
  // Three words are filled up to four with FFFFFFFF, as STR9_WriteOTP programs pairs.
  EXPECT_EQ(Exec("writeotp 1, 2, 3"), "Writing 00000001 -> OTP-Sector 0\nWriting 00000002 -> OTP-Sector 1\n"
                                     "Writing 00000003 -> OTP-Sector 2\nWriting FFFFFFFF -> OTP-Sector 3\n");
  // Reads back what the previous command wrote, lowest byte of each word first.
  EXPECT_NE(Exec("readotp").find("OTP Word 0 = 01 00 00 00 \nOTP Word 1 = 02 00 00 00 \nOTP Word 2 = 03 00 00 00 \n"
                                "OTP Word 3 = FF FF FF FF \n"),
            std::string::npos);
}

/* What a parse of the arguments prints, and its result. */
std::string Parse(std::vector<std::string> aArgs, int* pResult) {
  std::vector<char*> argv = {const_cast<char*>("ZelvoSTR91x")};
  for (std::string& s : aArgs) {
    // The pointers refer to aArgs, the function's own copy, which outlives the parse.
    argv.push_back(&s[0]);
  }
  fflush(stdout);
  std::string sFile = _pDir->Path("opt.txt");
  int Saved = dup(1);
  FILE* f = fopen(sFile.c_str(), "w");
  dup2(fileno(f), 1);
  *pResult = STR9_ParseOptions((int)argv.size(), argv.data());
  fflush(stdout);
  dup2(Saved, 1);
  close(Saved);
  fclose(f);
  return TestReadFile(sFile, "");
}

TEST(Str9Options, MessagesOfTheCommandLine) {
  // The last case stores new chain lengths; they are put back at the end because the scans depend
  // on them.
  uint32_t aSaved[4] = {STR9_IRPre, STR9_IRPost, STR9_DRPre, STR9_DRPost};
  struct Case {
    std::vector<std::string> aArgs;
    const char* sOut;
    int Result;
  } aCases[] = {
      {{"-IRPost", "8"}, "ERROR while parsing value for -IRPost. Value has to be >= 9.\n", -1},
      {{"-drpost", "1"}, "ERROR while parsing value for -DRPost. Value has to be >= 2.\n", -1},
      {{"-IRPre", "x"}, "ERROR while parsing value for -IRPre.\nSyntax: -IRPre <IRPre>\n", -1},
      {{"usb", "abc"}, "ERROR while parsing value for usb.\n", -1},
      {{"-SelectEmuBySN", ""}, "ERROR while parsing value for -SelectEmuBySN.\n", -1},
      {{"-USB"}, "Missing command line parameter after command -USB.\n", -1},
      {{"/no/such/file"}, "Unknown command line option /no/such/file.\n", -1},
      {{"-IRPre", " 3", "-IRPost", "9", "-DRPre", "1", "-DRPost", "2"}, "", 0},
  };
  for (Case& c : aCases) {
    // Fresh settings for each case, so the count of chain options checked after the loop comes
    // from the last case alone.
    STR9_Settings = STR9_SETTINGS();
    int r = 0;
    EXPECT_EQ(Parse(c.aArgs, &r), c.sOut) << c.aArgs[0];
    EXPECT_EQ(r, c.Result) << c.aArgs[0];
  }
  EXPECT_EQ(STR9_Settings.NumChainOptions, 4u);
  EXPECT_EQ(STR9_IRPre, 3u);
  int r = 0;
  EXPECT_EQ(Parse({"?"}, &r).rfind("Available commands:\n", 0), 0u);
  // Any file that can be opened will do here, since the parser only records its path.
  EXPECT_EQ(Parse({_pDir->Path("config.json")}, &r), "");
  EXPECT_EQ(STR9_Settings.HasScript, 1) << "a file name is the script";
  STR9_IRPre = aSaved[0];
  STR9_IRPost = aSaved[1];
  STR9_DRPre = aSaved[2];
  STR9_DRPost = aSaved[3];
}

}  // namespace
