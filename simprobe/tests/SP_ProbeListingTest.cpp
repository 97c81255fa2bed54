/* How probes show up in the list: the connect-info fields of network probes,
 * probes that come and go, virtual COM ports, and the firmware an update
 * leaves behind for later lists and later processes. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SP_BackDoor.h"
#include "SP_TestLib.h"

namespace {

// Tests what the probe list reports. Each test builds a SimLib from JSON configuration text, calls
// the library's functions through it, and compares the returned records or error texts with values
// worked out by hand from that JSON. This configuration serves the three tests on network fields,
// pulled probes and COM ports, while the others write their own inline. Lists go through _List.
// Errors delivered by callback end up in a global vector, which has to be cleared before a test
// counts them.
const char kNetProbes[] = R"J({
  "probes": [
    {"serial": 100, "list_name": "Zelvo", "product_name": "Kovren Zelvo PRO", "vcom_ports": ["/dev/ttyACM0", "(COM3)", "/dev/ttyACM2"]},
    {"serial": 200, "connection": "ip", "ip": "192.168.1.20", "reaction_us": "0x100000000", "dhcp": true,
     "connections": 3},
    {"serial": 300, "connection": "ip", "ip": "10.0.0.30", "dhcp": false}
  ]
})J";

// The call returns the count of matching probes even when it exceeds the room given, so more than
// 8 matches would leave value-initialized records at the end of the vector. The configurations
// here have three probes at most. A negative result becomes an empty list. Mask 1 asks for USB
// probes, 2 for IP probes, 3 for both.
std::vector<ZELVO_EMU_CONNECT_INFO> _List(const SimLib& Lib, uint32_t Mask) {
  std::vector<ZELVO_EMU_CONNECT_INFO> v(8);
  int n = SIM_FN(Lib, EMU_GetList)(Mask, v.data(), (uint32_t)v.size());
  v.resize(n > 0 ? (size_t)n : 0);
  return v;
}

TEST(SimprobeListing, ConnectInfoCarriesReactionTimeDHCPAndConnections) {
  SimLib Lib(kNetProbes);
  std::vector<ZELVO_EMU_CONNECT_INFO> v = _List(Lib, 3);
  ASSERT_EQ(v.size(), 3u);
  // The Valid flags separate "no" from "not reported": serials 100 and 300 both give Dhcp 0, but
  // only 300 has "dhcp" in its configuration and so DhcpValid 1. For 200, a reaction time cut to
  // 32 bits would read 0 instead of 4294967296.
  struct CASE { uint32_t SN; uint64_t Us; int Dhcp, DhcpValid, Conn, ConnValid; const char* sName; };
  const CASE aCase[] = {
      {100, 1000, 0, 0, 0, 0, "Zelvo"},               /* defaults; the list reports its own name */
      {200, 0x100000000ull, 1, 1, 3, 1, "Zelvo SIM"},  /* a reaction time beyond 32 bits stays whole */
      {300, 1000, 0, 1, 0, 0, "Zelvo SIM"},            /* manually assigned, connections not reported */
  };
  for (size_t i = 0; i < 3; ++i) {
    const CASE& c = aCase[i];
    SCOPED_TRACE(c.SN);
    EXPECT_EQ(v[i].SerialNumber, c.SN);
    EXPECT_EQ(v[i].Time_us, c.Us);
    EXPECT_EQ(v[i].IsDHCPAssignedIP, c.Dhcp);
    EXPECT_EQ(v[i].IsDHCPAssignedIPIsValid, c.DhcpValid);
    EXPECT_EQ(v[i].NumIPConnections, c.Conn);
    EXPECT_EQ(v[i].NumIPConnectionsIsValid, c.ConnValid);
    EXPECT_STREQ(v[i].acProduct, c.sName);
  }
  /* the probe itself names its product as configured */
  ASSERT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(100), 0);
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  char ac[32];
  SIM_FN(Lib, EMU_GetProductName)(ac, sizeof(ac));
  EXPECT_STREQ(ac, "Kovren Zelvo PRO");
}

TEST(SimprobeListing, BadListingKeysNameTheProbe) {
  // Pairs of configuration and expected part of the message. The two "connections" rows try a
  // value that is too large and a negative one; the 3 in kNetProbes is accepted.
  const char* const aConfig[][2] = {
      {R"({"probes": [{"serial": 7, "dhcp": "yes"}]})", "probe 7: \"dhcp\" must be true or false"},
      {R"({"probes": [{"serial": 7, "connections": 128}]})", "probe 7: \"connections\" must be a count"},
      {R"({"probes": [{"serial": 7, "connections": -1}]})", "probe 7: \"connections\" must be a count"},
      {R"({"probes": [{"serial": 7, "reaction_us": -5}]})", "probe 7: \"reaction_us\" must be a number"},
      {R"({"probes": [{"serial": 7, "vcom_ports": "COM1"}]})", "probe 7: \"vcom_ports\" must be a list"},
      {R"({"probes": [{"serial": 7, "vcom_ports": [""]}]})", "probe 7: each of \"vcom_ports\""},
  };
  for (const auto& c : aConfig) {
    // Loading the library with a faulty configuration does not fail by itself; the message comes
    // out as the result of OpenEx.
    SimLib Lib(c[0]);
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr) << c[0];
    EXPECT_NE(std::string(sErr).find(c[1]), std::string::npos) << sErr;
  }
}

// The library gets a plain function as its handler, which cannot capture a test's locals, so the
// texts are copied into this global.
std::vector<std::string> g_asErrors;
void _CollectError(const char* sText) { g_asErrors.push_back(sText); }

TEST(SimprobeListing, ProbesComeAndGoThroughTheControlFile) {
  SimLib Lib(R"({"library": {"control_file": "ctl.txt"},
                 "probes": [{"serial": 111}, {"serial": 222, "usb_address": 1}]})");
  // Writes a second file and renames it over the control file, so that the library finds either
  // the old or the new content and not a half-written one. The ASSERT leaves only this lambda, not
  // the test.
  auto Write = [&](const std::string& sText) {
    Lib.WriteFile("ctl.tmp", sText);
    ASSERT_EQ(std::rename(Lib.Path("ctl.tmp").c_str(), Lib.Path("ctl.txt").c_str()), 0);
  };
  SIM_FN(Lib, SetErrorOutHandler)(_CollectError);
  EXPECT_EQ(_List(Lib, 1).size(), 2u);
  Write("probe 222 absent\n");
  std::vector<ZELVO_EMU_CONNECT_INFO> v = _List(Lib, 1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].SerialNumber, 111u);
  // Selecting an absent probe still succeeds; the refusal comes from OpenEx, as its return value.
  ASSERT_EQ(SIM_FN(Lib, EMU_SelectByUSBSN)(222), 0);
  const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, _CollectError);
  ASSERT_NE(sErr, nullptr);
  EXPECT_STREQ(sErr, "Cannot connect to probe: probe 222 is not connected");
  Write("probe 222 present\n");
  EXPECT_EQ(_List(Lib, 1).size(), 2u);
  EXPECT_EQ(SIM_FN(Lib, OpenEx)(nullptr, _CollectError), nullptr);
  SIM_FN(Lib, Close)();

  const char* const aBad[][2] = {
      {"probe 999 absent\n", "line 1: no probe has the serial number 999"},
      {"probe 222 gone\n", "line 1: expected \"probe <serial number> present\""},
      {"# pulled\nprobe 222\n", "line 2: expected \"probe <serial number> present\""},
      {"probe 222 absent now\n", "line 1: expected \"probe <serial number> present\""},
  };
  for (const auto& c : aBad) {
    g_asErrors.clear();
    Write(c[0]);
    EXPECT_EQ(_List(Lib, 1).size(), 2u) << c[0];  /* an unread line changes nothing */
    ASSERT_EQ(g_asErrors.size(), 1u) << c[0];
    EXPECT_NE(g_asErrors[0].find(c[1]), std::string::npos) << g_asErrors[0];
  }
}

TEST(SimprobeListing, BackDoorPullsAProbeOut) {
  SimLib Lib(kNetProbes);
  auto pfSet = Lib.Fn<SIMPROBE_PF_SetProbePresent>("SIMPROBE_SetProbePresent");
  EXPECT_EQ(pfSet(200, 0), 0);
  EXPECT_EQ(_List(Lib, 3).size(), 2u);
  // The selection finds the pulled probe by its address and returns 0; only the open that follows
  // fails.
  EXPECT_EQ(SIM_FN(Lib, SelectIP)("192.168.1.20", 0), 0);
  EXPECT_NE(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(pfSet(4242, 0), -1);
  EXPECT_EQ(pfSet(200, 1), 0);
  EXPECT_EQ(_List(Lib, 3).size(), 3u);
  EXPECT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
}

TEST(SimprobeListing, VirtualCOMPortsOfTheRecordsProbe) {
  SimLib Lib(kNetProbes);
  std::vector<ZELVO_EMU_CONNECT_INFO> v = _List(Lib, 3);
  ASSERT_EQ(v.size(), 3u);
  auto pfPorts = SIM_ZFN(Lib, EMU_GetVCOMPorts);
  EXPECT_EQ(pfPorts(&v[0], nullptr, 0), 3);  /* only the count */
  ZELVO_VCOM_PORT a[2];
  // The fill pattern makes sure that the zeros and string terminators checked below were written
  // by the call.
  std::memset(a, 0xAA, sizeof(a));
  EXPECT_EQ(pfPorts(&v[0], a, 2), 3);        /* fills what fits, counts all */
  EXPECT_EQ(a[0].Number, 0u);
  EXPECT_STREQ(a[0].acName, "/dev/ttyACM0");
  // Number is the position in "vcom_ports", not the digit in the name: "(COM3)" stands second and
  // gets 1.
  EXPECT_EQ(a[1].Number, 1u);
  EXPECT_STREQ(a[1].acName, "(COM3)");
  EXPECT_EQ(pfPorts(&v[1], a, 2), 0);        /* a probe without ports */
  // Only the serial number differs from a valid record, which is enough to make the lookup fail.
  ZELVO_EMU_CONNECT_INFO Other = v[0];
  Other.SerialNumber = 4242;
  EXPECT_EQ(pfPorts(&Other, a, 2), -1);      /* no such probe */
  EXPECT_EQ(pfPorts(nullptr, a, 2), -1);
  // A null buffer is accepted with room 0, as in the counting call above, but not with a room of
  // 2.
  EXPECT_EQ(pfPorts(&v[0], nullptr, 2), -1);
}

/* Results 0, 5 and 6 install the host firmware; it is what the probe, the
 * list and a library loaded later report. */
TEST(SimprobeListing, AnInstallingUpdateKeepsTheHostFirmware) {
  const char kOld[] = "Zelvo SIM V11 compiled Mar 21 2024 14:05:33";
  const char kNew[] = "Zelvo SIM V11 compiled Apr 02 2024 09:00:00";
  const int aResult[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, -2, -3};
  for (int r : aResult) {
    SCOPED_TRACE(r);
    // A new folder for each result, so that firmware stored in one round cannot show up in the
    // next.
    TestTempFolder State("simstate_");
    std::string sConfig = R"({"library": {"state_dir": ")" + State.Dir() + R"("},
        "probes": [{"serial": 5, "firmware": ")" + kOld + R"(", "host_firmware": ")" + kNew +
                          R"(", "update_result": )" + std::to_string(r) + "}]}";
    bool Installs = r == 0 || r == 5 || r == 6;
    {
      // The inner block ends this library before the state file is read and the second library is
      // loaded.
      SimLib Lib(sConfig);
      ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
      char acInfo[256];
      EXPECT_EQ(SIM_FN(Lib, UpdateReplaceFirmware)(r == 6 ? 1 : 0, acInfo), r);
      char ac[256];
      SIM_FN(Lib, GetFirmwareString)(ac, sizeof(ac));
      EXPECT_STREQ(ac, Installs ? kNew : kOld);
      SIM_FN(Lib, Close)();
      std::vector<ZELVO_EMU_CONNECT_INFO> v = _List(Lib, 1);
      ASSERT_EQ(v.size(), 1u);
      EXPECT_STREQ(v[0].acFWString, Installs ? kNew : kOld);
      std::vector<std::string> Trace = Lib.Trace();
      bool Found = false;
      for (const std::string& s : Trace) {
        // Name, argument and result must stand in the same trace entry. For r = 6 the entry needs
        // "args":[1 and "result":6; the bracket stays open because the second argument follows.
        Found = Found || (s.find("\"fn\":\"VEZOREVI_UpdateReplaceFirmware\",\"args\":[" + std::to_string(r == 6 ? 1 : 0)) !=
                              std::string::npos &&
                          s.find("\"result\":" + std::to_string(r)) != std::string::npos);
      }
      EXPECT_TRUE(Found);
    }
    EXPECT_EQ(TestReadFile(State.Path("probe_5_firmware.txt"), ""), Installs ? kNew : "");
    // The configuration still names kOld as "firmware", so kNew can only come from the state
    // folder.
    SimLib Later(sConfig);  /* a library loaded afterwards, as by the next process */
    std::vector<ZELVO_EMU_CONNECT_INFO> v = _List(Later, 1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_STREQ(v[0].acFWString, Installs ? kNew : kOld);
  }
  SimLib Closed(R"({"probes": [{"serial": 5}]})");
  char acInfo[256];
  EXPECT_EQ(SIM_FN(Closed, UpdateReplaceFirmware)(0, acInfo), -1);  /* no open probe */
}

}  // namespace
