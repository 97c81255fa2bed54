/* Starting and stopping the target's SWO output (the GUI edition's road)
 * against the simulated library. */
#include <nlohmann/json.hpp>

#include "PROBEDLL.h"
#include "SWOVIEW_TestSupport.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace {

struct Swo : public SwoViewTest {
  TestSimProbe Sim{ZELVO_SOURCE_DIR "/viewers/swoviewer/tests/data/sim-swo.json"};
  void TearDown() override {
    VEZOREVI_Close();
    SwoViewTest::TearDown();
  }
  /* The trace lines since the mark of calls to one function. */
  std::vector<nlohmann::json> Calls(const std::string& sFn) const {
    std::vector<nlohmann::json> v;
    for (const std::string& s : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (j.contains("fn") && j["fn"] == "VEZOREVI_" + sFn) {
        v.push_back(j);
      }
    }
    return v;
  }
};

TEST_F(Swo, StartEnablesEveryPortAndStopDisablesTheShownOnes) {
  Sim.Start();
  State().CPUSpeedKHz = 64000;
  State().SWOSpeedKHz = 16667;  /* 50 MHz / 3 in kHz */
  State().PortMask.store(0x9);
  ASSERT_EQ(SWOVIEW_StartSWO(), 1);
  EXPECT_EQ(State().SWORunning.load(), 1);
  auto Enable = Calls("SWO_EnableTarget");
  ASSERT_EQ(Enable.size(), 1u);
  EXPECT_EQ(Enable[0]["args"], nlohmann::json::parse("[64000000, 16667000, 0, 4294967295]"));
  EXPECT_EQ(VEZOREVI_IsOpen(), 1);  /* the connection stays open for reading */
  SWOVIEW_StopSWO();
  SWOVIEW_StopSWO();  /* not running any more: nothing */
  auto Disable = Calls("SWO_DisableTarget");
  ASSERT_EQ(Disable.size(), 1u);
  EXPECT_EQ(Disable[0]["args"], nlohmann::json::parse("[9]"));
  EXPECT_EQ(State().SWORunning.load(), 0);
}

TEST_F(Swo, ARefusedSpeedClosesTheConnection) {
  Sim.Start();
  State().CPUSpeedKHz = 64000;
  State().SWOSpeedKHz = 3000;  /* no divider of 50 MHz comes within 500 Hz */
  EXPECT_EQ(SWOVIEW_StartSWO(), 0);
  EXPECT_EQ(State().SWORunning.load(), 0);
  EXPECT_EQ(Calls("Close").size(), 1u);
  EXPECT_EQ(VEZOREVI_IsOpen(), 0);
  SWOVIEW_StopSWO();
  EXPECT_TRUE(Calls("SWO_DisableTarget").empty());
}

TEST_F(Swo, WithoutAChosenSpeedTheFirstCompatibleOneIsTaken) {
  Sim.Start();
  State().CPUSpeedKHz = 64000;
  SWOVIEW_StartSWO();
  EXPECT_EQ(State().SWOSpeedKHz, 50000u);
  EXPECT_EQ(Calls("SWO_GetCompatibleSpeeds").size(), 1u);
}

TEST_F(Swo, AFailedConnectionStartsNothing) {
  Sim.Config["probes"][0]["present"] = false;
  Sim.Start();
  State().CPUSpeedKHz = 64000;
  State().SWOSpeedKHz = 50000;
  EXPECT_EQ(SWOVIEW_StartSWO(), 0);
  EXPECT_TRUE(Calls("SWO_EnableTarget").empty());
  EXPECT_FALSE(Reports.empty());
}

}  // namespace
