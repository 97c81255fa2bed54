/* The direct back end on the simulated library beside the test program:
 * the order of its calls (read from the library's trace) for each way of
 * selecting the probe, the interface and the control-block modes, and the
 * failures of selection, open and commands. */
#include <cstring>

#include <nlohmann/json.hpp>

#include "QUORL.h"
#include "QVIEW.h"
#include "QVIEW_TestGui.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "UTIL.h"

namespace {

// Runs direct sessions on a simulated library whose behaviour comes from this JSON file. A test
// may change Sim.Config, but has to do so before Sim.Start; it then sets the connection record,
// calls the session's function pointers and compares Calls(), a digest of the library's trace,
// with the order it wants. The settings, the GUI lines and the session S are shared by the steps
// of a test, so the tests that loop call SetUp again for each case.
const std::string kConfig = std::string(ZELVO_SOURCE_DIR) + "/viewers/quorlviewer/tests/data/qview_sim.json";

class QvDirect : public ::testing::Test {
 protected:
  // S is zeroed without being closed, so a case that opened it must close it before SetUp runs
  // again.
  void SetUp() override {
    QVIEW_SetDefaults(&QVIEW_Settings);
    QvTestGuiClear();
    std::memset(&S, 0, sizeof(S));
    QUORL_InitDirect(&S, 0);
  }
  // Also runs after a failed ASSERT and after tests that closed S themselves, so pfClose has to
  // accept a session that is already closed.
  void TearDown() override { S.pfClose(&S); }
  /* The calls of interest since the start, in order: function names,
   * text commands as "cmd <text>", Quorl starts as "start" or "start @<addr>". */
  std::vector<std::string> Calls() {
    std::vector<std::string> v;
    for (const std::string& l : Sim.Trace()) {
      // Parsing without exceptions: a line that is no JSON gives a discarded value, for which both
      // contains calls are false, so it is skipped.
      nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
      if (j.contains("command")) {
        v.push_back("cmd " + j["command"].get<std::string>());
      } else if (j.contains("fn")) {
        std::string s = j["fn"];
        // The default of -1 keeps a call without a "cmd" field from passing for a start, which is
        // command 0. The address is written in decimal: 0x20000100 becomes "start @536871168".
        if (s == "ZELVO_QUORLTERMINAL_Control" && j.value("cmd", -1) == 0) {
          v.push_back(j.contains("addr") ? "start @" + std::to_string(j["addr"].get<uint32_t>()) : "start");
        } else if (s != "VEZOREVI_ExecCommand" && s != "VEZOREVI_IsHalted" && s.find("QUORLTERMINAL") == std::string::npos) {
          // Cuts up to the first underscore only, so EMU_SelectByUSBSN keeps its own. A name
          // without one stays whole, as npos + 1 is 0.
          v.push_back(s.substr(s.find('_') + 1));
        }
      }
    }
    return v;
  }
  QVIEW_CONN_CONFIG& C() { return *QVIEW_Settings.pConn; }
  TestSimProbe Sim{kConfig};
  QuorlSession S;
};

// The probe is selected before OpenEx, and not at all for the default probe. ConfigJTAG appears
// only where a chain is set, and search ranges go out as a command between Connect and a start
// without address. A script file of "UNSPECIFIED" sends no command, and an address means the same
// with or without 0x.
TEST_F(QvDirect, EachSelectionOpensConnectsAndStartsInOrder) {
  struct CASE {
    const char* sWhat;
    void (*Set)(QVIEW_CONN_CONFIG&);
    std::vector<std::string> Want;
  } aCase[] = {
      {"default probe, SWD",
       [](QVIEW_CONN_CONFIG&) {},
       {"OpenEx", "cmd SetSkipInitECCRAMOnConnect = 1", "cmd device = unspecified", "TIF_Select", "SetSpeed", "Connect", "start"}},
      {"serial number, JTAG chain, address",
       [](QVIEW_CONN_CONFIG& c) {
         c.SerialNo = 123456; c.TargetIF = 0; c.Chain.MultipleTargets = 1; c.Chain.IRLen = 4; c.Chain.TAP_Number = 1;
         c.CBMode = QVIEW_CB_ADDRESS; UTIL_CopyString(c.acCBText, "0x20000100", QVIEW_TEXT_SIZE);
       },
       {"EMU_SelectByUSBSN", "OpenEx", "cmd SetSkipInitECCRAMOnConnect = 1", "cmd device = unspecified", "TIF_Select",
        "SetSpeed", "ConfigJTAG", "Connect", "start @536871168"}},
      {"nickname, JTAG without chain, address without 0x",
       [](QVIEW_CONN_CONFIG& c) {
         UTIL_CopyString(c.acNickname, "Lab", QVIEW_NICKNAME_SIZE); c.TargetIF = 0;
         c.CBMode = QVIEW_CB_ADDRESS; UTIL_CopyString(c.acCBText, "20000100", QVIEW_TEXT_SIZE);
       },
       {"EMU_SelectByUSBNickname", "OpenEx", "cmd SetSkipInitECCRAMOnConnect = 1", "cmd device = unspecified",
        "TIF_Select", "SetSpeed", "Connect", "start @536871168"}},
      {"host, device, search ranges",
       [](QVIEW_CONN_CONFIG& c) {
         c.HostIF = 2; UTIL_CopyString(c.acHost, "10.0.0.9", QVIEW_TEXT_SIZE);
         UTIL_CopyString(c.acDevice, "SIM-CM4F", QVIEW_TEXT_SIZE); UTIL_CopyString(c.acScriptFile, "UNSPECIFIED", QVIEW_TEXT_SIZE);
         c.CBMode = QVIEW_CB_RANGES; UTIL_CopyString(c.acCBText, "0x20000000 0x1000", QVIEW_TEXT_SIZE);
       },
       {"SelectIP", "OpenEx", "cmd SetSkipInitECCRAMOnConnect = 1", "cmd device = SIM-CM4F", "TIF_Select", "SetSpeed",
        "Connect", "cmd SetQuorlSearchRanges 0x20000000 0x1000", "start"}},
      {"a search range text from the command line that says more",
       [](QVIEW_CONN_CONFIG& c) {
         c.CBMode = QVIEW_CB_RANGES; UTIL_CopyString(c.acCBText, "0x20000000 0x100$$SetQuorlAddr;0x0", QVIEW_TEXT_SIZE);
       },
       {"OpenEx", "cmd SetSkipInitECCRAMOnConnect = 1", "cmd device = unspecified", "TIF_Select", "SetSpeed", "Connect", "start"}},
  };
  for (const CASE& c : aCase) {
    SetUp();
    Sim.Start();
    c.Set(C());
    ASSERT_EQ(S.pfOpen(&S), 0) << c.sWhat;
    ASSERT_EQ(S.pfStart(&S), 0) << c.sWhat;
    EXPECT_EQ(Calls(), c.Want) << c.sWhat;
    bool Invalid = std::strstr(C().acCBText, "$$") != nullptr;
    EXPECT_EQ(QvTestGuiLinesWith("log: Invalid Quorl control block text, using auto detection.").size(), Invalid ? 1u : 0u);
    S.pfClose(&S);
  }
}

TEST_F(QvDirect, ForceGoRunsAHaltedCoreAndTheTerminalAnswers) {
  Sim.Config["targets"]["board1"]["initial_state"] = "halted";
  Sim.Start();
  // Replaces the session that SetUp made without force go; nothing has been opened yet, so nothing
  // is lost.
  QUORL_InitDirect(&S, 1);
  ASSERT_EQ(S.pfStart(&S), 0) << "Start opens first";
  std::vector<std::string> v = Calls();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back(), "Go");
  std::string sGot;
  char ab[600];
  int n = -2;
  for (int i = 0; i < 50 && n < 0; ++i) {
    n = S.pfNumChannels(&S, 0);  /* the block appears once the firmware runs */
  }
  for (int i = 0; i < 50 && sGot.size() < 7; ++i) {
    int r = S.pfRead(&S, ab, sizeof(ab), 0);
    ASSERT_GE(r, 0);
    sGot.append(ab, (size_t)r);
  }
  EXPECT_EQ(sGot, "Hello\r\n");
  EXPECT_EQ(S.pfNumChannels(&S, 0), 2);
  EXPECT_EQ(S.pfNumChannels(&S, 1), 2);
  // Both start at values other than the expected 4 and 0, so the checks prove that they were
  // written.
  uint32_t Size = 0, Flags = 9;
  char acName[QUORL_NAME_SIZE];
  EXPECT_EQ(S.pfChannelDesc(&S, &Size, &Flags, acName, 1, 1), 0);
  EXPECT_STREQ(acName, "Stuck");
  EXPECT_EQ(Size, 4u);
  EXPECT_EQ(Flags, 0u);
  S.pfClose(&S);
  EXPECT_EQ(S.pfRead(&S, ab, sizeof(ab), 0), -1) << "closed";
  QvTestGuiClear();
  // The configuration still says halted, so the force-go argument is the only thing that differs
  // from the first run.
  Sim.Start();
  QUORL_InitDirect(&S, 0);  /* halted, no force go: no Go */
  ASSERT_EQ(S.pfStart(&S), 0);
  EXPECT_NE(Calls().back(), "Go");
}

TEST_F(QvDirect, FailuresOfSelectionOpenAndCommands) {
  struct CASE {
    const char* sWhat;
    void (*Set)(QVIEW_CONN_CONFIG&);
    const char* sOpenError;  /* the probe's open_error */
    const char* sErrorPart;  /* what the error line holds; null: no line */
  } aCase[] = {
      {"unknown serial number", [](QVIEW_CONN_CONFIG& c) { c.SerialNo = 999; }, nullptr, nullptr},
      {"a probe that is busy", [](QVIEW_CONN_CONFIG&) {}, "busy", "busy"},
      {"a device the library does not know", [](QVIEW_CONN_CONFIG& c) { UTIL_CopyString(c.acDevice, "NOSUCH-X1", QVIEW_TEXT_SIZE); },
       nullptr, "Unknown device"},
      {"a script file that is not there",
       [](QVIEW_CONN_CONFIG& c) { UTIL_CopyString(c.acScriptFile, "/nonexistent/board.pcs", QVIEW_TEXT_SIZE); }, nullptr, ""},
  };
  for (const CASE& c : aCase) {
    SetUp();
    // Sim.Config outlives the case, so without this the "busy" of the second case would also fail
    // the opens after it.
    Sim.Config["probes"][0].erase("open_error");
    if (c.sOpenError != nullptr) {
      Sim.Config["probes"][0]["open_error"] = c.sOpenError;
    }
    Sim.Start();
    c.Set(C());
    EXPECT_EQ(S.pfOpen(&S), -1) << c.sWhat;
    std::vector<std::string> v = QvTestGuiLinesWith("error: ");
    if (c.sErrorPart == nullptr) {
      EXPECT_TRUE(v.empty()) << c.sWhat << ": " << (v.empty() ? "" : v[0]);
    } else {
      // Guards v.back() below, which is undefined on an empty vector.
      ASSERT_FALSE(v.empty()) << c.sWhat;
      EXPECT_NE(v.back().find(c.sErrorPart), std::string::npos) << v.back();
    }
    EXPECT_EQ(S.Active, 0) << c.sWhat;
  }
  // Sim was started anew for each case, so these are the calls of the last one, the missing script
  // file: the command was sent, failed, and the probe was closed again.
  std::vector<std::string> v = Calls();
  EXPECT_NE(std::find(v.begin(), v.end(), "cmd ScriptFile = /nonexistent/board.pcs"), v.end());
  EXPECT_EQ(v.back(), "Close") << "a failed open leaves no probe open";
}

}  // namespace
