/*
 * The custom-step interpreter on the open probe against the simulated
 * chip: one table of sequences {steps, chip, log lines, result, frames},
 * with chip select inactive after every sequence, and the bounded loop
 * through the connect.
 */
#include "SPI_EngineTestSupport.h"

namespace {

enum : uint32_t { CMT = 0, DELAY, CS_ON, CS_OFF, WRITE, VREAD, VVERIFY, VWRITE, VAND, VOR, VXOR, VBEQ, VBNE };

struct STEP_CASE {
  const char*                            sName;
  std::vector<TEST_STEP>                 aSteps;
  std::function<void(SpiEngineTest&)>    Configure;  /* chip or library before Start (may be empty) */
  int                                    Result;
  std::vector<std::string>               aLines;     /* logged, in this order */
  std::vector<std::string>               aFrames;    /* raw transfers "flags/bits/out" (null: not checked) */
  bool                                   CheckFrames;
  std::vector<uint32_t>                  aSleeps;    /* pauses asked for */
};

/* Write enable and a 4 KiB sector erase, each framed by CS steps. */
const std::vector<TEST_STEP> kEraseSector = {
    {CS_ON, 0, 0, {}, nullptr},  {WRITE, 1, 0, {0x06}, nullptr}, {CS_OFF, 0, 0, {}, nullptr},
    {CS_ON, 0, 0, {}, nullptr},  {WRITE, 4, 0, {0x20, 0, 0, 0}, nullptr}, {CS_OFF, 0, 0, {}, nullptr},
};
/* Then wait for WIP to clear: read SR1 into Var[0], keep bit 0, branch back while set. */
const std::vector<TEST_STEP> kWaitReady = {
    {CMT, 0, 0, {}, "wait"},     {CS_ON, 0, 0, {}, nullptr}, {WRITE, 1, 0, {0x05}, nullptr},
    {VREAD, 0, 1, {}, nullptr},  {CS_OFF, 0, 0, {}, nullptr}, {VAND, 0, 1, {}, nullptr},
    {VBNE, 0, 6, {}, nullptr},
};

std::vector<TEST_STEP> _Join(std::vector<TEST_STEP> a, const std::vector<TEST_STEP>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const STEP_CASE kStepCases[] = {
    {"Empty", {}, nullptr, 0, {"Executing init sequence...", "Executed successfully"}, {}, true, {}},
    {"DelayIsClamped", {{DELAY, 100000, 0, {}, nullptr}}, nullptr, 0, {"Executing Delay (65535 ms)"}, {}, true, {65535}},
    {"VarReadIntoTheLastByte",
     {{CS_ON, 0, 0, {}, nullptr}, {WRITE, 1, 0, {0x9F}, nullptr}, {VREAD, 15, 1, {}, nullptr}, {CS_OFF, 0, 0, {}, nullptr}},
     nullptr, 0, {"Executing Var Read Data (15, 1)", "Read Data - 0xEF", "Executed successfully"},
     {"0/8/9f", "0/8/"}, true, {}},
    {"VarReadBeyondTheBuffer",
     {{CS_ON, 0, 0, {}, nullptr}, {WRITE, 1, 0, {0x9F}, nullptr}, {VREAD, 15, 2, {}, nullptr}, {CS_OFF, 0, 0, {}, nullptr}},
     nullptr, -1, {"Executing Var Read Data (15, 2)", "ERROR: Invalid parameters"}, {"0/8/9f"}, true, {}},
    {"VarWriteWholeBuffer", {{VWRITE, 0, 16, {}, nullptr}}, nullptr, 0, {"Executing Var Write Data (0, 16)", "Write Data - 0x"},
     {"0/128/"}, true, {}},
    {"VarAndUsesTheClampedValue", {{VAND, 0, 0x1FF, {}, nullptr}}, nullptr, 0, {"Executing Var AND (0, 0xFF)"}, {}, true, {}},
    {"VerifyByteMismatch",
     {{CS_ON, 0, 0, {}, nullptr}, {WRITE, 1, 0, {0x9F}, nullptr}, {VREAD, 0, 1, {}, nullptr}, {CS_OFF, 0, 0, {}, nullptr},
      {VVERIFY, 0, 0x12, {}, nullptr}},
     nullptr, -1, {"Verification failed @ VarBufferIndex 0: Expected: 0x12, Found: 0xEF"}, {}, false, {}},
    {"BneLoopEndsWhenTheChipIsReady", _Join(kEraseSector, kWaitReady), nullptr, 0,
     {"Branch operation performed", "Executed successfully"}, {}, false, {}},
    {"WriteNothingStillLogsDataZero", {{WRITE, 0, 0, {0x5A}, nullptr}}, nullptr, 0, {"Executing Write Data - 0x5A"}, {}, true, {}},
    {"WriteSixteenBytesIsListed", {{WRITE, 16, 0, std::vector<uint8_t>(16, 0xAB), nullptr}}, nullptr, 0,
     {"Executing Write Data - 0xAB, 0xAB", ", 0xAB..."}, {"0/128/abababababababababababababababab"}, true, {}},
    {"UnknownActionIsSkipped", {{20, 5, 5, {}, nullptr}, {DELAY, 7, 0, {}, nullptr}}, nullptr, 0,
     {"Executing Delay (7 ms)", "Executed successfully"}, {}, true, {7}},
    {"CommentBetweenSlashes", {{CMT, 0, 0, {}, "Reset the chip"}}, nullptr, 0, {"//", "   // Reset the chip", "   //"}, {}, true, {}},
    /* a failure after Activate CS still leaves chip select inactive (checked for every row) */
    {"FailureAfterActivateCS", {{CS_ON, 0, 0, {}, nullptr}, {VWRITE, 8, 9, {}, nullptr}, {CS_OFF, 0, 0, {}, nullptr}},
     nullptr, -1, {"ERROR: Invalid parameters"}, {}, true, {}},
    {"FailingTransferFailsTheStep",
     {{CS_ON, 0, 0, {}, nullptr}, {WRITE, 1, 0, {0x9F}, nullptr}, {DELAY, 1, 0, {}, nullptr}},
     [](SpiEngineTest& t) { t.Library()["faults"] = {{{"call", "SPI_Transfer"}, {"result", -1}}}; }, -1,
     {"ERROR: SPI transfer failed (-1)"}, {}, false, {}},
};

class SpiSteps : public SpiEngineTest, public ::testing::WithParamInterface<STEP_CASE> {};

}  // namespace

TEST_P(SpiSteps, Sequence) {
  const STEP_CASE& c = GetParam();
  if (c.Configure) {
    c.Configure(*this);
  }
  Start();
  ASSERT_EQ(APP_OpenProbe(1, 1), 1) << Gui.LogText();
  Clear();
  std::vector<SPI_STEP> v = Steps(c.aSteps);
  EXPECT_EQ(SPI_RunSteps(v.data(), (uint32_t)v.size(), "init sequence"), c.Result) << Gui.LogText();
  EXPECT_TRUE(LoggedInOrder(c.aLines));
  if (c.CheckFrames) {  /* each frame begins as given */
    std::vector<std::string> v = SpiFrames();
    EXPECT_EQ(v.size(), c.aFrames.size()) << ::testing::PrintToString(v);
    for (size_t i = 0; i < v.size() && i < c.aFrames.size(); ++i) {
      EXPECT_EQ(v[i].compare(0, c.aFrames[i].size(), c.aFrames[i]), 0) << v[i];
    }
  }
  EXPECT_EQ(TestSpiSleeps(), c.aSleeps);
  EXPECT_EQ(LastCall(), "VEZOREVI_SetTMS");  /* chip select inactive after every sequence */
}

INSTANTIATE_TEST_SUITE_P(Table, SpiSteps, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<STEP_CASE>& i) { return std::string(i.param.sName); });

/* Values survive from one sequence to the next; a Var Read fills the byte it names. */
TEST_F(SpiEngineTest, VarBufferKeepsItsValues) {
  Start();
  ASSERT_EQ(APP_OpenProbe(1, 1), 1);
  std::vector<SPI_STEP> a = Steps({{CS_ON, 0, 0, {}, nullptr}, {WRITE, 1, 0, {0x9F}, nullptr},
                                   {VREAD, 13, 3, {}, nullptr}, {CS_OFF, 0, 0, {}, nullptr}});
  ASSERT_EQ(SPI_RunSteps(a.data(), (uint32_t)a.size(), "init sequence"), 0);
  const uint8_t* pVar = SPI_GetVarBuffer();
  EXPECT_EQ(std::vector<uint8_t>(pVar + 13, pVar + 16), (std::vector<uint8_t>{0xEF, 0x40, 0x18}));
  TestSpiSleeps().clear();
  std::vector<SPI_STEP> b = Steps({{VXOR, 14, 0x40, {}, nullptr}, {VBEQ, 14, 200, {}, nullptr}, {DELAY, 3, 0, {}, nullptr}});
  ASSERT_EQ(SPI_RunSteps(b.data(), (uint32_t)b.size(), "exit sequence"), 0);
  EXPECT_EQ(pVar[14], 0);
  EXPECT_TRUE(Logged("Branch operation performed"));
  EXPECT_TRUE(TestSpiSleeps().empty());  /* the branch beyond the end ended the sequence */
}

/* A loop whose bit never clears is stopped, the connect fails, and chip select is inactive. */
TEST_F(SpiEngineTest, EndlessInitSequenceIsStopped) {
  Chip()["never_ready"] = {"20"};
  Start();
  std::vector<TEST_STEP> a = _Join(kEraseSector, kWaitReady);
  InitSteps(a);
  SPI_TEST_SetStepBounds(300, 0);
  Clear();
  EXPECT_EQ(TARGET_Connect(), -1);
  EXPECT_TRUE(HasError("Custom init sequence did not finish")) << Gui.LogText();
  EXPECT_TRUE(Logged("Could not perform custom init sequence."));
  EXPECT_EQ(CountLogged("Branch operation performed"), (300 - 6) / 7);
  /* the sequence's last call releases chip select before the probe closes */
  int Close = TraceIndex("\"fn\":\"VEZOREVI_SetRESET\"");
  ASSERT_GT(Close, 0);
  EXPECT_NE(Trace()[Close - 1].find("VEZOREVI_SetTMS"), std::string::npos);
  EXPECT_EQ(TARGET_IsConnected(), 0);
  EXPECT_EQ(APP_IsProbeOpen(), 0);
}
