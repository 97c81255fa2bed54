/* The target operations run from the command line, one table of scripts,
 * each row once with the library's flash-download jobs (the chip
 * identified from the device database, entries 43 to 48 and 72 present)
 * and once with the engine driving the chip (entries 45 and 72 hidden).
 * Witnesses: the exit status, the output lines, the chip's state file
 * (and flashrom reading a copy of it), the files written and the trace;
 * a second run reads what the first one left on the chip. */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CL_TestSupport.h"

class ClOps;

namespace {

enum MODE { JOBS, ENGINE };

struct OP_CASE {
  const char*              sName;
  std::vector<std::string> aArg;     /* "{prj}": the case's project, "{dir}": the case's folder */
  int                      Exit;
  std::vector<std::string> aOut;     /* regular expressions, matched by lines in this order */
  std::vector<std::string> aTrace;   /* texts the library's trace holds */
  std::vector<std::string> aNoTrace; /* texts it does not hold */
  std::function<void(ClOps&)> Before;  /* chip, probe, project and files; may be empty */
  std::function<void(ClOps&)> After;   /* the chip and the files afterwards; may be empty */
  bool                     JobsOnly = false;    /* a fault only the download jobs meet */
  bool                     EngineOnly = false;  /* a fault only the engine meets */
};

constexpr uint32_t kChipSize = 0x1000000;

/* The same pseudo-random bytes on every run. */
std::string RandomBytes(size_t Size, uint32_t Seed) {
  std::string s(Size, '\0');
  uint32_t x = Seed;
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = (char)(x >> 24);
  }
  return s;
}

uint32_t Word(const std::string& s, size_t At) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + At, 4);
  return v;
}

}  // namespace

class ClOps : public ClRunTest, public ::testing::WithParamInterface<std::tuple<OP_CASE, MODE>> {
public:
  std::string m_sProject;
  std::string m_sProjectText;  /* the case's project before the run, edited by Before */

  void SetUp() override {
    ClRunTest::SetUp();
    /* the chip is identified from the device database ("SIM25Q128"), so that the download jobs can be set up */
    m_sProjectText = SetKey(TestReadFile(ZELVO_SOURCE_DIR "/spiflash/tests/data/nor16m.parvi"), "USBSerialNo",
                            "0x0001E240");
    m_sProjectText = SetKey(m_sProjectText, "AutoDetect", "0x00000001");
  }
  nlohmann::json& Chip() { return Sim["targets"]["spi"]["spi_flash"]; }
  nlohmann::json& Library() { return Sim["library"]; }
  void Key(const std::string& sKey, const std::string& sValue) { m_sProjectText = SetKey(m_sProjectText, sKey, sValue); }
  std::string ChipFile() const { return P("state/spi_spi.bin"); }
  /* The chip's content as it is now (its state file; 0xFF before anything was written). */
  std::string ChipBytes(uint32_t Size = kChipSize) const {
    std::string s = TestReadFile(ChipFile(), "");
    return s.empty() ? std::string(Size, '\xFF') : s;
  }
  /* A chip state of Size bytes, 0xFF with sData at Addr. */
  void PresetChip(uint32_t Addr, const std::string& sData, uint32_t Size = kChipSize) {
    std::string s(Size, '\xFF');
    s.replace(Addr, sData.size(), sData);
    TestRunCommand("mkdir -p " + Quote(P("state")));
    TestWriteFile(ChipFile(), s);
  }
  /* An Intel HEX file of sData at Addr, written by srec_cat. */
  std::string Hex(const std::string& sName, uint32_t Addr, const std::string& sData) {
    TestWriteFile(P(sName + ".raw"), sData);
    char acOffset[16];
    std::snprintf(acOffset, sizeof(acOffset), "0x%X", Addr);
    int r = TestRunCommand("srec_cat " + Quote(P(sName + ".raw")) + " -binary -offset " + acOffset + " -o " +
                           Quote(P(sName)) + " -intel -obs=32");
    EXPECT_EQ(r, 0);
    return P(sName);
  }
  std::string Expand(std::string s) {
    for (;;) {
      size_t At;
      if ((At = s.find("{prj}")) != std::string::npos) {
        s.replace(At, 5, m_sProject);
      } else if ((At = s.find("{dir}")) != std::string::npos) {
        s.replace(At, 5, Dir);
      } else {
        return s;
      }
    }
  }
};

namespace {

std::string Fn(const std::string& sName) { return "\"fn\":\"" + sName + "\""; }

const std::string kMiB = RandomBytes(0x100000, 71);

const OP_CASE kOps[] = {
    {"AutoProgramsTheImageAndASecondRunReadsItBack",
     {"-openprj{prj}", "-open{dir}/r.hex", "-connect", "-auto", "-disconnect"}, 0,
     {".*Target erased, programmed and verified successfully\\."}, {}, {},
     [](ClOps& t) { t.Hex("r.hex", 0x20000, kMiB); },
     [](ClOps& t) {
       std::string sChip = t.ChipBytes();
       ASSERT_EQ(sChip.size(), kChipSize);
       EXPECT_EQ(sChip.substr(0x20000, kMiB.size()), kMiB);
       EXPECT_EQ(sChip.substr(0, 0x20000), std::string(0x20000, '\xFF'));
       /* flashrom reads a copy of the chip and compares it with the image filled to the chip's size */
       ASSERT_EQ(TestRunCommand("srec_cat " + ClRunTest::Quote(t.P("r.hex")) + " -intel -fill 0xFF 0 0x1000000 -o - " +
                                "-binary > " + ClRunTest::Quote(t.P("want.bin"))), 0);
       TestWriteFile(t.P("copy.bin"), sChip);
       std::string sOut;
       EXPECT_EQ(TestRunCommand("flashrom -p dummy:emulate=W25Q128FV,image=" + t.P("copy.bin") + " -v " +
                                ClRunTest::Quote(t.P("want.bin")) + " 2>&1", &sOut), 0) << sOut;
       /* a second run reads the whole chip back */
       ClRunTest::RUN r = t.Run({"-openprj" + t.m_sProject, "-readchip", "-saveas", t.P("back.bin")});
       EXPECT_EQ(r.Exit, 0) << r.Out;
       EXPECT_TRUE(TestReadFile(t.P("back.bin")) == sChip) << r.Out;
     }},
    {"ReadRangeGivesItsBytes", {"-openprj{prj}", "-readrange0,0xFF", "-saveas", "{dir}/o.bin"}, 0,
     {".*Target memory read successfully\\. \\(256 bytes, 1 range\\)"}, {}, {},
     [](ClOps& t) { t.PresetChip(0, RandomBytes(0x1000, 3)); },
     [](ClOps& t) { EXPECT_TRUE(TestReadFile(t.P("o.bin")) == RandomBytes(0x1000, 3).substr(0, 256)); }},
    {"TestDataCountsWords", {"-generatetestdata0x20000", "-saveas", "{dir}/t.bin"}, 0,
     {".*Test data generated successfully\\. \\(131072 bytes, 1 range\\)"}, {}, {Fn("VEZOREVI_OpenEx")}, nullptr,
     [](ClOps& t) {
       std::string s = TestReadFile(t.P("t.bin"));
       ASSERT_EQ(s.size(), 131072u);
       EXPECT_EQ(Word(s, 0x10000), 0x4000u);
       EXPECT_EQ(Word(s, 0x1FFFC), 0x7FFFu);
     }},
    {"TestDataOfSizeZeroIsEmpty", {"-generatetestdata0", "-saveas{dir}/t.hex"}, 0,
     {".*Test data generated successfully\\. \\(0 bytes, 0 ranges\\)"}, {}, {}, nullptr, nullptr},
    {"VerifyComparesOnlyTheImageBytes", {"-openprj{prj}", "-open{dir}/five.hex", "-verify"}, 0,
     {".*All loaded bytes verified OK!"}, {}, {},
     [](ClOps& t) {
       t.Hex("five.hex", 0x1001, "\x11\x22\x33\x44\x55");
       t.PresetChip(0x1000, std::string("\x00\x11\x22\x33\x44\x55\x00\x00", 8));  /* differs at 0x1000, 0x1006, 0x1007 */
     },
     nullptr},
    {"VerifyFindsTheDifference", {"-openprj{prj}", "-open{dir}/five.hex", "-verify"}, 1,
     {".*Verif(y|ication) failed @ address 0x00001003.*", ".*Failed to verify target\\."}, {}, {},
     [](ClOps& t) {
       t.Hex("five.hex", 0x1001, "\x11\x22\x33\x44\x55");
       t.PresetChip(0x1000, std::string("\xFF\x11\x22\x00\x44\x55", 6));
     },
     nullptr},
    {"ChipEraseTimeOut", {"-openprj{prj}", "-erasechip"}, 1,
     {".*Erasing chip failed \\(timeout occurred\\)", ".*Failed to erase chip\\."}, {}, {},
     [](ClOps& t) {
       t.Chip()["never_ready"] = {"C7"};
       t.Key("OverrideTimeouts", "1");
       t.Key("TimeoutEraseChip", "0x000000C8");
     },
     nullptr},
    {"ProgramFailsAtAPage", {"-openprj{prj}", "-open{dir}/r.hex", "-program"}, 1,
     {".*Programming failed @ address 0x00031200", ".*Failed to program target\\."}, {}, {},
     [](ClOps& t) {
       t.Hex("r.hex", 0x20000, kMiB);
       t.Chip()["program_fails_at"] = {0x31234};
     },
     nullptr, true, false},
    {"ProgramVerifyFindsTheUnprogrammedByte", {"-openprj{prj}", "-open{dir}/r.hex", "-programverify"}, 1,
     {".*Verif(y|ication) failed @ address 0x00031234.*", ".*Failed to verify target\\."}, {}, {},
     [](ClOps& t) {
       t.Hex("r.hex", 0x31234, "\x01\x02\x03\x04");
       t.Chip()["program_fails_at"] = {0x31234};
     },
     nullptr, false, true},
    {"EraseFailsAtASector", {"-openprj{prj}", "-open{dir}/r.hex", "-erasesectors"}, 1,
     {".*Erase failed @ address 0x00050000", ".*Failed to erase sectors\\."}, {}, {},
     [](ClOps& t) {
       t.PresetChip(0x50000, std::string(32, '\0'));
       t.Hex("r.hex", 0x20000, kMiB);
       t.Chip()["erase_fails_at"] = {0x50010};
     },
     nullptr, true, false},
    {"MissingListEntry", {"-openprj{prj}", "-connect"}, 1,
     {".*Cannot connect to target flash \\(API function not found\\)\\."}, {}, {},
     [](ClOps& t) { t.Library()["hide_entries"].push_back(1); }, nullptr},
    {"ProbeWithoutQspi", {"-openprj{prj}", "-connect"}, 1,
     {".*The connected probe/ programmer \\(S/N 123456\\) does not support the QSPI interface"}, {}, {},
     [](ClOps& t) {
       t.Sim["probes"][0]["interfaces"] = {1, 5};
       t.Key("UseQuadMode", "0x01");
       t.Key("DataTransferMode", "0x00000002");
     },
     nullptr},
    {"ManualQuadProjectConnectsOnSpi", {"-openprj{prj}", "-connect"}, 1,
     {".*Cannot use Quad Mode\\. ReadDataQuad, WritePageQuad or NumDummyCyclesQuad are unknown!"},
     {"\"fn\":\"VEZOREVI_TIF_Select\",\"args\":[5]"}, {"\"fn\":\"VEZOREVI_TIF_Select\",\"args\":[14]"},
     [](ClOps& t) {
       t.Sim["probes"][0]["interfaces"] = {1, 5};
       t.Key("AutoDetect", "0x00000000");
       t.Key("UseQuadMode", "0x01");
     },
     nullptr},
    {"StandAloneProgrammerConnects", {"-openprj{prj}", "-connect"}, 0, {}, {Fn("VEZOREVI_OpenEx")},
     {Fn("VEZOREVI_TIF_Select")}, [](ClOps& t) {
       t.Sim["probes"][0]["product_id"] = 41;
       t.Sim["probes"][0]["interfaces"] = {5};  /* the programmer's own SPI bus */
     }, nullptr},
    {"FramHasNoErase", {"-openprj{prj}", "-erasechip"}, 0, {".*Selected memory does not support erase\\. Skipped\\."},
     {}, {}, [](ClOps& t) { t.m_sProjectText = TestReadFile(ZELVO_SOURCE_DIR "/spiflash/tests/data/fram.parvi"); t.Key("USBSerialNo", "0x0001E240"); },
     nullptr},
    {"ProgramOverContentTakesTheDefaultNo", {"-openprj{prj}", "-open{dir}/r.hex", "-program"}, 1,
     {".*Programming canceled by user", ".*Failed to program target\\."}, {}, {},
     [](ClOps& t) {
       t.PresetChip(0x20010, std::string(4, '\0'));
       t.Hex("r.hex", 0x20000, kMiB.substr(0, 0x1000));
     },
     [](ClOps& t) { EXPECT_EQ(t.ChipBytes().substr(0x20000, 0x10), std::string(0x10, '\xFF')); }},
    {"ProgramWithoutBlankCheck", {"-openprj{prj}", "-open{dir}/r.hex", "-program"}, 0,
     {".*Target programmed successfully"}, {}, {},
     [](ClOps& t) {
       t.WriteIni("[OPERATION]\r\nAutoBlankCheck = 0\r\n");
       t.Hex("r.hex", 0x20000, kMiB.substr(0, 0x1000));
     },
     [](ClOps& t) { EXPECT_TRUE(t.ChipBytes().substr(0x20000, 0x1000) == kMiB.substr(0, 0x1000)); }},
    {"ChipEraseSendsTheOneByteCommand", {"-openprj{prj}", "-erasechip"}, 0,
     {".*Erase operation completed successfully\\."}, {"{\"spi\":{\"flags\":14,\"bits\":8,\"out\":\"c7\"}}"}, {},
     [](ClOps& t) { t.PresetChip(0x345678, "\x12\x34"); },
     [](ClOps& t) { EXPECT_EQ(t.ChipBytes().substr(0x345678, 2), "\xFF\xFF"); }},
    {"ChipEraseSendsTheFourByteSequence", {"-openprj{prj}", "-erasechip"}, 0,
     {".*Found SPI Flash: Simulated SIM45DB161.*", ".*Erase operation completed successfully\\."},
     {"{\"spi\":{\"flags\":14,\"bits\":32,\"out\":\"c794809a\"}}"}, {"\"op\":\"C7\""},
     [](ClOps& t) {
       t.Chip() = {{"type", "nor"},          {"id", "1F 26 00"},        {"size", 0x200000},
                   {"status_cmds", {"D7"}}, {"chip_erase", nlohmann::json::array()},
                   {"chip_erase_seq", "C7 94 80 9A"}, {"erase_cmds", {{"81", 256}, {"50", 2048}}},
                   {"needs_wren", false}};  /* the family has no write enable */
       t.PresetChip(0x1234, "\x12\x34", 0x200000);
       t.WriteIni("[LOG]\r\nLogLevel = 9\r\n");
     },
     [](ClOps& t) { EXPECT_EQ(t.ChipBytes(0x200000).substr(0x1234, 2), "\xFF\xFF"); }},
    {"FourByteChipEntersAtConnectAndLeavesAtClose",
     {"-openprj{prj}", "-open{dir}/top.hex", "-connect", "-programverify", "-disconnect"}, 0,
     {".*Target programmed and verified successfully\\."}, {}, {},
     [](ClOps& t) {
       t.Chip()["id"] = "EF 40 19";
       t.Chip()["size"] = 0x2000000;
       t.Chip()["addr4"] = "enter_exit";
       t.PresetChip(0, RandomBytes(0x1000, 5), 0x2000000);
       t.Hex("top.hex", 0x1F00000, kMiB);
     },
     [](ClOps& t) {
       std::string sChip = t.ChipBytes(0x2000000);
       ASSERT_EQ(sChip.size(), 0x2000000u);
       EXPECT_TRUE(sChip.substr(0x1F00000, kMiB.size()) == kMiB);
       EXPECT_TRUE(sChip.substr(0, 0x1000) == RandomBytes(0x1000, 5));  /* the bottom is left as it was */
       EXPECT_TRUE(sChip.substr(0xF00000, 0x10000) == std::string(0x10000, '\xFF'));  /* no page wrapped to 3-byte addresses */
       /* at connect a list of write enable and B7, once; at the close write enable, then E9 */
       std::string sTrace = t.Trace();
       EXPECT_EQ(t.CountTraced("\"out\":\"b7\""), 1u);
       size_t Enter = sTrace.find("\"flags\":14,\"bits\":8,\"out\":\"b7\"");
       ASSERT_NE(Enter, std::string::npos);
       size_t List = sTrace.rfind('\n', Enter) + 1;
       EXPECT_EQ(sTrace.compare(List, 11, "{\"entry\":1,"), 0) << sTrace.substr(List, 200);
       size_t Wren = sTrace.find("\"flags\":14,\"bits\":8,\"out\":\"06\"", List);
       EXPECT_LT(Wren, Enter);
       /* before the first page, a frame of the engine or a job of the library */
       size_t Page = std::min(sTrace.find("\"out\":\"0201f00000"), sTrace.find("{\"job\":\"program\""));
       ASSERT_NE(Page, std::string::npos);
       EXPECT_LT(Enter, Page);
       size_t Exit = sTrace.rfind("{\"spi\":{\"flags\":14,\"bits\":8,\"out\":\"e9\"}}");
       ASSERT_NE(Exit, std::string::npos);
       EXPECT_NE(sTrace.rfind("{\"spi\":{\"flags\":14,\"bits\":8,\"out\":\"06\"}}", Exit), std::string::npos);
       EXPECT_LT(Exit, sTrace.rfind("\"fn\":\"VEZOREVI_Close\""));
     }},
    {"AutoProgramsTheSerialNumberIntoACopy",
     {"-openprj{prj}", "-open{dir}/sn.hex", "-auto", "-saveas", "{dir}/after.bin"}, 0,
     {".*Target erased, programmed and verified successfully\\."}, {}, {},
     [](ClOps& t) {
       t.Key("ProgramSN", "1");
       t.Key("SNLen", "0x00000004");
       t.Key("SNAddr", "0x00000100");
       t.Key("SNInc", "0x00000001");
       TestWriteFile(t.P("board_Serial.txt"), "1000");
       t.Hex("sn.hex", 0, kMiB.substr(0, 0x1000));
     },
     [](ClOps& t) {
       EXPECT_EQ(t.ChipBytes().substr(0x100, 4), std::string("\xE8\x03\x00\x00", 4));
       EXPECT_TRUE(t.ChipBytes().substr(0x104, 0xEFC) == kMiB.substr(0x104, 0xEFC));
       EXPECT_EQ(TestReadFile(t.P("board_Serial.txt")), "1001");
       EXPECT_TRUE(TestReadFile(t.P("after.bin")) == kMiB.substr(0, 0x1000));  /* the current image is unchanged */
     }},
    {"SpeedTestAsksNothing", {"-openprj{prj}", "-testspeed"}, 0, {".*Test data size: 0x400000 B"}, {}, {}, nullptr,
     nullptr},
};

void PrintTo(const OP_CASE& c, std::ostream* pOut) { *pOut << c.sName; }

}  // namespace

TEST_P(ClOps, Runs) {
  const OP_CASE& c = std::get<0>(GetParam());
  const MODE Mode = std::get<1>(GetParam());
  if ((c.JobsOnly && Mode != JOBS) || (c.EngineOnly && Mode != ENGINE)) {
    GTEST_SKIP() << "the fault is met only in the other mode";
  }
  if (Mode == ENGINE) {
    Library()["hide_entries"] = {45, 72};
  }
  if (c.Before) {
    c.Before(*this);
  }
  m_sProject = P("board.parvi");
  TestWriteFile(m_sProject, m_sProjectText);
  RunAndCheck(c.aArg, c.Exit, c.aOut, c.aTrace, c.aNoTrace, [this](const std::string& s) { return Expand(s); });
  /* the download jobs are used in job mode only */
  if (!c.aArg.empty() && c.Exit == 0 && Traced("\"entry\":46")) {
    EXPECT_EQ(Mode, JOBS);
  }
  if (c.After) {
    c.After(*this);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ClOps, ::testing::Combine(::testing::ValuesIn(kOps), ::testing::Values(JOBS, ENGINE)),
                         [](const ::testing::TestParamInfo<std::tuple<OP_CASE, MODE>>& i) {
                           return std::string(std::get<0>(i.param).sName) +
                                  (std::get<1>(i.param) == JOBS ? "_Jobs" : "_Engine");
                         });
