/* The speed resolution against the simulated library (cpu_hz 64 MHz,
 * swo_base_freq 50 MHz): the CPU clock measured or given, the SWO speed
 * given or asked for, the connection around each measurement and query as
 * the trace shows it, and the failures. */
#include <nlohmann/json.hpp>

#include "SWOVIEW_TestSupport.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace {

// Runs the speed resolution and compares the resulting clock, speed list, chosen speed and
// reports, and in several tests the exact sequence of library calls. Calls() shortens the
// simulation's trace and Around() builds the sequence expected for one connection, so an expected
// run is a sum of such sequences. Measuring the clock and asking for speeds use a connection each,
// and the measurement comes first. A changed configuration takes effect with the next Sim.Start(),
// which also begins a new trace.
const char* const kConfig = ZELVO_SOURCE_DIR "/viewers/swoviewer/tests/data/sim-swo.json";

struct Speeds : public SwoViewTest {
  TestSimProbe Sim{kConfig};

  /* The calls and commands since the mark, shortened: "cmd:<text>",
   * "TIF_Select(1)", "SetSpeed(1000)", other calls by their name. */
  std::vector<std::string> Calls() const {
    std::vector<std::string> v;
    for (const std::string& sLine : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(sLine, nullptr, false);
      if (j.contains("command")) {
        v.push_back("cmd:" + j["command"].get<std::string>());
      } else if (j.contains("fn")) {
        std::string s = j["fn"].get<std::string>();
        // Cuts the library's prefix at the first underscore, so later ones stay:
        // VEZOREVI_SWO_GetCompatibleSpeeds becomes SWO_GetCompatibleSpeeds.
        s = s.substr(s.find('_') + 1);
        if (s == "TIF_Select" || s == "SetSpeed") {
          // Interface and speed are the arguments the tests care about, so just these two calls
          // show their first one.
          s += "(" + j["args"][0].dump() + ")";
        }
        // Commands are already listed by their text; the function that carries them would only
        // double the entries.
        if (s != "ExecCommand") {
          v.push_back(s);
        }
      }
    }
    return v;
  }
  /* The calls of one quiet connection around the call in the middle. */
  static std::vector<std::string> Around(const std::string& sCall) {
    // The order is part of the check: the three commands that keep the library quiet come before
    // OpenEx, the device, interface and speed between OpenEx and Connect, and Close ends the
    // sequence. The simulated target is running, so no Go follows IsHalted.
    return {"cmd:SuppressControlPanel", "cmd:SuppressBGThread", "cmd:PreserveNetConfigOnClose", "OpenEx",
            "cmd:device = SIM-CM4F", "TIF_Select(1)", "SetSpeed(1000)", "Connect", "EMU_GetNumConnections", "IsHalted",
            sCall, "Close"};
  }
  static std::vector<uint32_t> List() {
    // Leaves out the entry behind the list, which holds the "-swofreq" speed.
    return std::vector<uint32_t>(State().aSWOSpeedKHz, State().aSWOSpeedKHz + SWOVIEW_NUM_SPEEDS);
  }
};

// Joins two call lists; the first is taken by value, so the operands stay unchanged and sums can
// be chained.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

/* The first speeds of the default probe: 50 MHz over 1, 2, 3, ... in kHz. */
const std::vector<uint32_t> kFirstSpeeds = {50000, 25000, 16667, 12500, 10000, 8333, 7143, 6250};

TEST_F(Speeds, TheResolutionTable) {
  struct CASE {
    const char* sWhat;
    const char* sDevice;
    // ChosenBefore is the speed already selected when the resolution starts. The rows with 1234
    // and 7 show that it survives when nothing is queried.
    uint32_t CPUKHz, SWOFreqKHz, ChosenBefore;
    int Query;
    int Result;
    uint32_t CPUAfter, ChosenAfter;
    std::vector<std::string> Calls;
  };
  // A known clock saves the measurement and a given speed saves the query, so with both no call is
  // made at all. Result -2 means that something needed is unknown and there is no device to ask
  // with; then too the library is not called. Without the query flag a missing speed is no error.
  const CASE aCase[] = {
      {"device only: measure, then ask", "SIM-CM4F", 0, 0, 0, 1, 0, 64000, 50000,
       Speeds::Around("MeasureCPUSpeed") + Speeds::Around("SWO_GetCompatibleSpeeds")},
      {"device and -swofreq: measure only", "SIM-CM4F", 0, 4000, 0, 1, 0, 64000, 4000, Speeds::Around("MeasureCPUSpeed")},
      {"clock given, device: ask only", "SIM-CM4F", 72000, 0, 0, 1, 0, 72000, 50000,
       Speeds::Around("SWO_GetCompatibleSpeeds")},
      {"clock and -swofreq given: no probe call", "", 72000, 2000, 0, 1, 0, 72000, 2000, {}},
      {"without the query flag the chosen speed stays", "SIM-CM4F", 0, 0, 1234, 0, 0, 64000, 1234,
       Speeds::Around("MeasureCPUSpeed")},
      {"neither device nor clock", "", 0, 4000, 0, 1, -2, 0, 0, {}},
      {"a clock but neither device nor speed", "", 72000, 0, 0, 1, -2, 72000, 0, {}},
      {"no speed and no query: nothing to do", "", 72000, 0, 7, 0, 0, 72000, 7, {}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    Sim.Start();
    SWOVIEW_ResetState();
    SWOVIEW_STATE& s = State();
    UTIL_CopyString(s.acDevice, c.sDevice, sizeof(s.acDevice));
    s.CPUSpeedKHz = c.CPUKHz;
    s.aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] = c.SWOFreqKHz;
    s.SWOSpeedKHz = c.ChosenBefore;
    EXPECT_EQ(SWOVIEW_ResolveSpeeds(c.Query), c.Result);
    EXPECT_EQ(s.CPUSpeedKHz, c.CPUAfter);
    EXPECT_EQ(s.SWOSpeedKHz, c.ChosenAfter);
    // An exact comparison, so a connection left open or an additional one fails the row.
    EXPECT_EQ(Calls(), c.Calls);
    EXPECT_TRUE(Reports.empty()) << Reports.front();
  }
}

TEST_F(Speeds, TheListHoldsWhatTheLibraryReportedAndNothingOlder) {
  Sim.Start();
  UTIL_CopyString(State().acDevice, "SIM-CM4F", sizeof(State().acDevice));
  ASSERT_EQ(SWOVIEW_ResolveSpeeds(1), 0);
  std::vector<uint32_t> First = List();
  // 50000 / 30 is 1666.67, rounded to 1667.
  EXPECT_EQ(First[29], 1667u);  /* 50 MHz / 30: all 30 entries filled */
  EXPECT_EQ(std::vector<uint32_t>(First.begin(), First.begin() + 8), kFirstSpeeds);
  /* Another probe with three speeds: the rest of the list must not keep the first query's. */
  Sim.Config["probes"][0]["swo_min_div"] = 2;
  // Divisors 2 to 4 of 50 MHz leave three speeds: 25000, 16667 and 12500 kHz.
  Sim.Config["probes"][0]["swo_max_div"] = 4;
  Sim.Start();
  ASSERT_EQ(SWOVIEW_QuerySWOSpeeds(), 0);
  // Starts with zeros because the 27 entries behind the three speeds must have been cleared.
  std::vector<uint32_t> Want(SWOVIEW_NUM_SPEEDS, 0);
  Want[0] = 25000;
  Want[1] = 16667;
  Want[2] = 12500;
  EXPECT_EQ(List(), Want);
  /* -swofreq bounds the list from above. */
  State().aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS] = 20000;
  Sim.Start();
  ASSERT_EQ(SWOVIEW_QuerySWOSpeeds(), 0);
  // With 20000 as the upper bound 25000 drops out and the others move up, so the list still starts
  // with its fastest usable speed.
  Want[0] = 16667;
  Want[1] = 12500;
  Want[2] = 0;
  EXPECT_EQ(List(), Want);
}

TEST_F(Speeds, NoCompatibleSpeedIsReported) {
  Sim.Config["probes"][0]["swo_min_div"] = 60000000;  /* beyond the base frequency: no speed */
  Sim.Start();
  // A leftover speed must be wiped by the failing query, not chosen in place of a fresh one.
  State().aSWOSpeedKHz[0] = 4000;  /* from an earlier query */
  UTIL_CopyString(State().acDevice, "SIM-CM4F", sizeof(State().acDevice));
  EXPECT_EQ(SWOVIEW_ResolveSpeeds(1), SWOVIEW_ERR_NO_SPEED);
  EXPECT_EQ(Reports, std::vector<std::string>{"Could not determine a suitable SWO speed!"});
  EXPECT_EQ(List(), std::vector<uint32_t>(SWOVIEW_NUM_SPEEDS, 0));
  EXPECT_EQ(State().SWOSpeedKHz, 0u);
  // The query's connection is closed even though it found nothing.
  EXPECT_EQ(Calls(), Around("MeasureCPUSpeed") + Around("SWO_GetCompatibleSpeeds"));
}

TEST_F(Speeds, AFailedMeasurementLeavesTheClockAtZero) {
  struct CASE { const char* sWhat; const char* sPatch; const char* sDevice; std::vector<std::string> Reports; };
  const CASE aCase[] = {
      {"the measurement fails", R"({"library": {"faults": [{"call": "MeasureCPUSpeed", "result": -1}]}})", "SIM-CM4F", {}},
      {"the connection fails", R"({"library": {"faults": [{"call": "Connect", "result": -1}]}})", "SIM-CM4F",
       {"Could not connect to target."}},
      {"the library does not know the device", "{}", "NO-SUCH-CHIP", {"__answer__"}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    // Loads the configuration afresh, since the faults patched in for one row would otherwise stay
    // for the next.
    Sim.Config = nlohmann::json::parse(TestReadFile(kConfig));
    // A merge patch changes just the keys it names, so "{}" leaves the configuration as loaded.
    Sim.Config.merge_patch(nlohmann::json::parse(c.sPatch));
    Sim.Start();
    SWOVIEW_ResetState();
    Reports.clear();
    UTIL_CopyString(State().acDevice, c.sDevice, sizeof(State().acDevice));
    // The three causes give the same result; they differ in the reports, and a measurement that
    // merely fails adds none.
    EXPECT_EQ(SWOVIEW_ResolveSpeeds(1), SWOVIEW_ERR_MEASURE);
    EXPECT_EQ(State().CPUSpeedKHz, 0u);
    // "__answer__" is a marker in the table and not a report; it selects the two texts below.
    if (!c.Reports.empty() && c.Reports[0] == "__answer__") {
      /* the library's error text, then its answer to "device = ..." */
      EXPECT_EQ(Reports, (std::vector<std::string>{"Unknown device \"NO-SUCH-CHIP\"", "Unknown device"}));
    } else {
      EXPECT_EQ(Reports, c.Reports);
    }
  }
}

TEST_F(Speeds, TheMeasurementRoundsToKilohertz) {
  // The two clocks lie on either side of the rounding limit: 64000.499 kHz goes down to 64000,
  // 64000.5 goes up to 64001.
  for (uint32_t Hz : {64000499u, 64000500u}) {
    Sim.Config["targets"]["board"]["cpu_hz"] = Hz;
    Sim.Start();
    EXPECT_EQ(SWOVIEW_MeasureCPUSpeed("SIM-CM4F"), Hz == 64000499u ? 64000 : 64001);
  }
}

}  // namespace
