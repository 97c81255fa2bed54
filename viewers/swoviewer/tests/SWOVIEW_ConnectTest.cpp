/* The connect procedure against the simulated library: probe selection by
 * serial number, nickname and host, the texts of each failure, the files
 * and device sent, and the start of a halted target. */
#include <nlohmann/json.hpp>

#include "PROBEDLL.h"
#include "SWOVIEW_TestSupport.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace {

// Runs the connect procedure and checks it from two sides: the reports the user would see and the
// library calls in the simulation's trace. A test first edits the simulated configuration, then
// starts the simulation, fills a parameter block with SWOVIEW_MakeConnPara and hands it to
// SWOVIEW_Connect. Edits to the configuration have to come before the start they are meant for.
// The connection belongs to the library and not to the block, so it is closed between attempts and
// again at teardown.
const char* const kConfig = ZELVO_SOURCE_DIR "/viewers/swoviewer/tests/data/sim-swo.json";

struct Connect : public SwoViewTest {
  TestSimProbe Sim{kConfig};
  void TearDown() override {
    // Closes the connection also when a failed ASSERT left the test early, so that it does not
    // reach into the next one.
    VEZOREVI_Close();
    SwoViewTest::TearDown();
  }
  /* The text commands sent since the mark. */
  std::vector<std::string> Commands() const {
    std::vector<std::string> v;
    for (const std::string& s : Sim.Trace()) {
      // Parsing without exceptions turns a line that is not JSON into a discarded value, for which
      // contains() is false, so the line is skipped.
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (j.contains("command")) {
        v.push_back(j["command"].get<std::string>());
      }
    }
    return v;
  }
};

TEST_F(Connect, SelectionFailuresNameWhatWasAskedFor) {
  // A second probe with its own serial number lets the host row prove which probe was opened: 777
  // instead of 123456.
  Sim.Config["probes"].push_back({{"serial", 777}, {"nickname", "Net"}, {"connection", "ip"}, {"ip", "10.0.0.7"}});
  Sim.Start();
  struct CASE { const char* sWhat; std::vector<std::string> Args; std::string sReport; };
  const CASE aCase[] = {
      {"the default probe", {}, ""},  /* first: a selection is kept until the next one */
      {"serial number", {"-usb", "999"}, "Zelvo with specified SN (999) not found."},
      {"nickname", {"-usb", "Bench"}, "Zelvo with specified nickname (Bench) not found."},
      {"host", {"-ip", "nowhere.invalid"}, "Can not connect via TCP/IP (nowhere.invalid).\n"},
      {"by serial number", {"-usb", "123456"}, ""},
      {"by nickname", {"-usb", "Lab"}, ""},
      {"by host", {"-ip", "10.0.0.7"}, ""},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    SWOVIEW_ResetState();
    Reports.clear();
    ASSERT_EQ(Parse(c.Args), 0);
    SWOVIEW_CONN_PARA Para;
    SWOVIEW_MakeConnPara(&Para, nullptr, 1);
    // An empty report text marks a row that must succeed; otherwise the result is -1 with exactly
    // that one report.
    EXPECT_EQ(SWOVIEW_Connect(&Para), c.sReport.empty() ? 0 : -1);
    EXPECT_EQ(Reports, c.sReport.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sReport});
    if (c.sReport.empty()) {
      EXPECT_EQ(VEZOREVI_GetSN(), std::string(c.sWhat) == "by host" ? 777 : 123456);
    }
    VEZOREVI_Close();
  }
}

TEST_F(Connect, FilesAndDeviceAreSentAndTheLibrarysAnswersReported) {
  // Only the script file is written to disk; the second half of the test then names one that does
  // not exist.
  TestWriteFile(P("hooks.pcs"), "int SetupTarget() { return 0; }\n");
  Sim.Start();
  ASSERT_EQ(Parse({"-SettingsFile", P("proj.zelvo"), "-ZelvoScriptFile", P("hooks.pcs"), "-device", "SIM-CM4F"}), 0);
  SWOVIEW_CONN_PARA Para;
  SWOVIEW_MakeConnPara(&Para, State().acDevice, 1);
  EXPECT_EQ(Para.TargetInterface, 1);
  EXPECT_EQ(Para.SpeedKHz, 1000);
  ASSERT_EQ(SWOVIEW_Connect(&Para), 0);
  // Compares the whole list, so the order project file, script file, device is fixed and no
  // further command may appear.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"ProjectFile = " + P("proj.zelvo"), "ScriptFile = " + P("hooks.pcs"),
                                                  "device = SIM-CM4F"}));
  VEZOREVI_Close();
  /* A script file the library refuses: its answer is the report, and the procedure stops there. */
  Sim.MarkTrace();
  // With 0 as the last argument the project file from the state is not sent: the command list
  // expected below holds the script file alone.
  SWOVIEW_MakeConnPara(&Para, "SIM-CM4F", 0);
  Para.sScriptFile = "/no/such/hooks.pcs";
  EXPECT_EQ(SWOVIEW_Connect(&Para), -1);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find("hooks.pcs"), std::string::npos) << Reports[0];
  EXPECT_EQ(Commands(), std::vector<std::string>{"ScriptFile = /no/such/hooks.pcs"});
  // The refusal must end the procedure before it tries to reach the target.
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_Connect\""), 0u);
}

TEST_F(Connect, TheOpenErrorAndTheLibrarysErrorTextsAreReported) {
  Sim.Config["probes"][0]["open_error"] = "Probe is busy";
  Sim.Start();
  SWOVIEW_CONN_PARA Para;
  SWOVIEW_MakeConnPara(&Para, nullptr, 0);
  EXPECT_EQ(SWOVIEW_Connect(&Para), -1);
  ASSERT_FALSE(Reports.empty());
  // The simulated probe's own error text has to be in the last report; earlier reports are
  // allowed.
  EXPECT_NE(Reports.back().find("Probe is busy"), std::string::npos) << Reports.back();
}

TEST_F(Connect, AHaltedTargetOfTheOnlyConnectionIsStarted) {
  Sim.Config["targets"]["board"]["initial_state"] = "halted";
  Sim.Start();
  SWOVIEW_CONN_PARA Para;
  SWOVIEW_MakeConnPara(&Para, "SIM-CM4F", 0);
  uint32_t t0 = SYS_GetTickMs();
  ASSERT_EQ(SWOVIEW_Connect(&Para), 0);
  // The unsigned difference stays right even if the tick counter wraps between the two readings.
  EXPECT_GE(SYS_GetTickMs() - t0, 500u);  /* the target gets half a second */
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_Go\""), 1u);
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);
}

}  // namespace
