/* The speed test on the simulated target: what it moves each way and the
 * progress of both directions, the rate texts (also with a clock that
 * stands still), a failing write and a failing read, and no connection. A
 * 256 KB register window at 0x30000000 is the memory under test. */
#include <nlohmann/json.hpp>

#include "APP_ConnTestSupport.h"

namespace {

const uint32_t kAddr = 0x30000000;

class SpeedTest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    Sim().Config["targets"]["board1"]["mmio"] = nlohmann::json::array({{"0x30000000", "0x40000"}});
  }
  /* Bytes moved by the library's calls of that name since the mark. */
  uint64_t Moved(const std::string& sFn) const {
    uint64_t n = 0;
    for (const std::string& s : pSim->Trace()) {
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (j.is_object() && j.value("fn", "") == sFn && j.value("result", -1) == 0) {
        n += j["args"][1].get<uint64_t>();
      }
    }
    return n;
  }
  /* Runs the test as the outermost operation; Result is the text of the
   * box that ends it. */
  std::string Result;
  void Run(uint32_t Addr, uint32_t Size, uint32_t Readings) {
    APP_ResetReporting();
    Gui.ClearLog();
    Gui.ClearBoxes();
    pSim->MarkTrace();
    TARGET_TestSpeed(Addr, Size, Readings);
    Result = Gui.Boxes().empty() ? std::string() : Gui.Boxes().back().Text;
  }
};

}  // namespace

TEST_F(SpeedTest, ThreeReadingsMoveTheRangeThreeTimesEachWay) {
  Open();
  Run(kAddr, 0x40000, 3);
  EXPECT_EQ(Moved("VEZOREVI_WriteMem"), 0xC0000u);
  EXPECT_EQ(Moved("VEZOREVI_ReadMem"), 0xC0000u);
  ASSERT_FALSE(Gui.Progress().empty());
  const GUI_HEADLESS::PROGRESS p = Gui.Progress().back();
  EXPECT_EQ(p.Title, " Parvi");
  EXPECT_EQ(p.Max, 0x180000);
  EXPECT_EQ(p.Value, 0x180000);
  EXPECT_EQ(p.Info, "Testing upload speed (read memory) ...");
  EXPECT_TRUE(p.Closed);
  EXPECT_TRUE(Logged("Testing speed ..."));
  EXPECT_FALSE(Logged("ERROR"));
  /* the buffer written is byte i = i mod 255 */
  auto pfRead = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
  ASSERT_NE(pfRead, nullptr);
  uint8_t ac[4];
  ASSERT_EQ(pfRead(kAddr + 0x10000 + 254, 4, ac), 4);
  EXPECT_EQ(ac[0], 254);
  EXPECT_EQ(ac[1], 0);
  EXPECT_EQ(ac[2], 1);
}

/* With the clock standing still both directions count as 1 ms: 0xC0000
 * bytes in 1 ms are 768000.0 KB per second. */
TEST_F(SpeedTest, ARateEvenWhenNoTimePassed) {
  Open();
  SYS_TIME Now{};
  Now.Year = 2026;
  Now.Month = 12;
  Now.Day = 27;
  SYS_TEST_SetFixedClock(&Now, 5000);
  Run(kAddr, 0x40000, 3);
  EXPECT_TRUE(Logged("Speed tested successfully")) << Gui.LogText();
  EXPECT_TRUE(Has(Result, "Speed tested successfully - Completed after 0.000 sec\n"
                           "Download speed: 768000.0 KB/sec\nUpload speed: 768000.0 KB/sec"))
      << Result;
  /* 0x1000 bytes in 1 ms: ((4096000 + 32) * 10) / 1024 tenths */
  Run(kAddr, 0x1000, 1);
  EXPECT_TRUE(Has(Result, "\nDownload speed: 4000.0 KB/sec\nUpload speed: 4000.0 KB/sec")) << Result;
}

TEST_F(SpeedTest, TransferFailuresEndTheTest) {
  static const struct {
    const char* sCall;
    const char* sText;
    uint64_t    Written, Read;
  } _aCase[] = {
      {"WriteMem", "Failed to write memory (0x10000 bytes @ address 0x30020000)", 0x20000, 0},
      {"ReadMem", "Failed to read memory (0x10000 bytes @ address 0x30020000)", 0xC0000, 0x20000},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sCall);
    Sim().Config["library"]["faults"] =
        nlohmann::json::array({{{"call", c.sCall}, {"result", -1}, {"after", 2}, {"once", true}}});
    Open();
    Run(kAddr, 0x40000, 3);
    EXPECT_TRUE(Logged(std::string("ERROR: ") + c.sText)) << Gui.LogText();
    EXPECT_TRUE(Logged("ERROR: Failed to test speed"));
    EXPECT_FALSE(Logged("Speed tested successfully"));
    EXPECT_TRUE(Has(Result, "Failed to test speed")) << Result;
    EXPECT_EQ(Moved("VEZOREVI_WriteMem"), c.Written);
    EXPECT_EQ(Moved("VEZOREVI_ReadMem"), c.Read);
    EXPECT_TRUE(Gui.Progress().back().Closed);
    TARGET_Disconnect();
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

TEST_F(SpeedTest, NoConnectionNoTransfer) {
  Sim().Config["probes"][0]["present"] = false;
  Open();
  Run(kAddr, 0x40000, 3);
  EXPECT_TRUE(Logged("ERROR: Could not test speed, not connected")) << Gui.LogText();
  EXPECT_EQ(Moved("VEZOREVI_WriteMem"), 0u);
  EXPECT_TRUE(Gui.Progress().empty());
}

TEST_F(SpeedTest, CancelStopsTheTest) {
  Open();
  Gui.CancelProgress(3);
  Run(kAddr, 0x40000, 3);
  EXPECT_TRUE(Logged("Speed test canceled by user")) << Gui.LogText();
  EXPECT_FALSE(Logged("Speed tested successfully"));
  EXPECT_EQ(Moved("VEZOREVI_WriteMem"), 0x30000u);
  EXPECT_EQ(Moved("VEZOREVI_ReadMem"), 0u);
}
