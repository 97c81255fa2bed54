/* The list refresh (job 0) on the real worker against the simulated
 * library: status texts, the records of USB and network probes, probes that
 * vanish and come back, probes that cannot be read, and the list rules. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CFG_TestSupport.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

struct Refresh : public CfgTest {
  /* A configuration memory of 2048 erased bytes with some set. */
  static std::vector<uint8_t> Memory(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& Set) {
    std::vector<uint8_t> v(2048, 0xFF);
    for (const auto& s : Set) {
      std::copy(s.second.begin(), s.second.end(), v.begin() + s.first);
    }
    return v;
  }
  static std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + strlen(s) + 1); }
  void WriteControl(const std::string& sText) {
    TestWriteFile(P("ctl.tmp"), sText);
    ASSERT_EQ(std::rename(P("ctl.tmp").c_str(), P("ctl.txt").c_str()), 0);
  }
};

TEST_F(Refresh, ThreeUSBAndTwoNetworkProbes) {
  Sim.Config["probes"] = {
      {{"serial", 123456}, {"list_name", "Zelvo"}, {"product_name", "Kovren Zelvo PRO"}, {"hw_version", 110000},
       {"caps_ex", {48, 61}}},
      {{"serial", 200002}, {"usb_address", 1}, {"product_name", "Zelvo SIM"}, {"hw_version", 91000},
       {"caps_ex", {61, 77}}},
      {{"serial", 300003}, {"usb_address", 2}, {"product_name", "Zelvo SIM"}, {"hw_version", 0},
       {"caps_ex", {48, 61}}},
      {{"serial", 400004}, {"connection", "ip"}, {"ip", "192.168.1.40"}, {"product_name", "Zelvo PRO"},
       {"hw_version", 40000}, {"reaction_us", 2500}, {"dhcp", true}, {"connections", 2}, {"mac", "02:00:00:00:00:44"},
       {"nickname", "Rack"}, {"caps_ex", {48}}},
      {{"serial", 500005}, {"connection", "ip"}, {"ip", "10.0.0.5"}, {"product_name", "ZELVO pro"},
       {"hw_version", 40000}},
      {{"serial", 123456}, {"connection", "ip"}, {"ip", "10.0.0.6"}, {"present", false}},
  };
  WriteConfigFile(123456, Memory({{8, {0x78, 0x56, 0x34, 0x12}}, {80, Text("Bench")}, {137, {1}}, {142, {0xF7}}}));
  WriteConfigFile(300003, Memory({{0, {2}}, {1, {2}}, {137, {0}}, {142, {0xFF}}}));
  WriteConfigFile(400004, Memory({{137, {1}}}));
  StartSim();
  StartWorker();
  RunRefreshes(1);
  std::vector<std::string> Expected = {
      "Requesting list of probes/ programmers connected via USB...",
      "3 probes/ programmers found via USB",
      "Requesting list of probes/ programmers connected via TCP/IP...",
      "2 probes/ programmers found via TCP/IP",
      "Comparing list of probes/ programmers...",
      "Comparing list of probes/ programmers...",
      "Updating list of USB probes/ programmers...",
      "Updating list of TCP/IP probes/ programmers...",
      "5 probes/ programmers found",
  };
  std::vector<std::string> Statuses = Rec.Statuses();
  ASSERT_GE(Statuses.size(), Expected.size());
  EXPECT_EQ(std::vector<std::string>(Statuses.begin(), Statuses.begin() + (long)Expected.size()), Expected);

  std::vector<EMU_INFO> USB = Display(EMULIST_IF_USB);
  ASSERT_EQ(USB.size(), 3u);
  EXPECT_EQ(USB[0].SerialNo, 123456u);  /* serial-number order */
  EXPECT_EQ(USB[1].SerialNo, 200002u);
  EXPECT_EQ(USB[2].SerialNo, 300003u);
  const EMU_INFO& a = USB[0];
  EXPECT_STREQ(a.acDisplayName, "Zelvo PRO V11.00");  /* the generic name replaced by the library's, without "Kovren " */
  EXPECT_STREQ(a.acProduct, "Kovren Zelvo PRO");
  EXPECT_STREQ(a.acNickname, "Bench");
  EXPECT_EQ(a.SettingWord8, 0x12345678u);
  EXPECT_EQ(a.HasVCOM, 1);
  EXPECT_EQ(a.VCOMOn, 1);
  EXPECT_EQ(a.VCOMOnRead, 1);
  EXPECT_EQ(a.USBDrvSwitchable, 1);  /* capability 61 without 77, bit 3 clear: WinUSB */
  EXPECT_EQ(a.WinUSB, 1);
  EXPECT_EQ(a.Connection, EMU_CONN_USB);
  EXPECT_EQ(a.ReactionTime, ~0ull);
  EXPECT_EQ(a.Position, 0);
  EXPECT_EQ(a.MissingCount, 0);
  char ac[64];
  FWINFO_Format(ac, sizeof(ac), &a.ProbeFW, &a.HostFW);
  EXPECT_STREQ(ac, "2024 Mar 21 14:05 (Old)");  /* the library's defaults: host firmware of Apr 02 */
  const EMU_INFO& b = USB[1];
  EXPECT_STREQ(b.acDisplayName, "Zelvo SIM V9.10");
  EXPECT_STREQ(b.acProduct, "");
  EXPECT_STREQ(b.acNickname, "");                   /* erased byte 80: no nickname */
  EXPECT_EQ(b.HasVCOM, 0);
  EXPECT_EQ(b.USBDrvSwitchable, 0);                 /* capability 77: fixed WinUSB */
  EXPECT_EQ(b.WinUSB, 1);
  EXPECT_EQ(b.USBAddr, 0u);                         /* configuration byte 0, erased */
  const EMU_INFO& c = USB[2];
  EXPECT_STREQ(c.acDisplayName, "Zelvo SIM");       /* hardware version 0: the name alone */
  EXPECT_EQ(c.USBAddr, 2u);
  EXPECT_EQ(c.SettingByte1, 2);
  EXPECT_EQ(c.HasVCOM, 1);
  EXPECT_EQ(c.VCOMOn, 0);
  EXPECT_EQ(c.USBDrvSwitchable, 1);
  EXPECT_EQ(c.WinUSB, 0);                           /* bit 3 of byte 142 set: the maker's driver */

  std::vector<EMU_INFO> IP = Display(EMULIST_IF_IP);
  ASSERT_EQ(IP.size(), 2u);
  const EMU_INFO& n = IP[0];
  EXPECT_EQ(n.SerialNo, 400004u);
  EXPECT_STREQ(n.acDisplayName, "Zelvo PRO V4.00");
  EXPECT_STREQ(n.acNickname, "Rack");
  EXPECT_EQ(n.Connection, EMU_CONN_IP);
  EXPECT_EQ(n.IsNetworkCapable, 1u);
  EXPECT_EQ(n.IPAddr, 192u | 168u << 8 | 1u << 16 | 40u << 24);
  EXPECT_EQ(n.ReactionTime, 2500u);
  EXPECT_EQ(n.DHCP, 1);
  EXPECT_EQ(n.NumConnections, 2);
  EXPECT_EQ(n.HasVCOM, 1);
  EXPECT_EQ(n.VCOMOn, 1);
  char acMAC[32];
  UTIL_FormatMAC(n.abMAC, ':', acMAC, sizeof(acMAC));
  EXPECT_STREQ(acMAC, "02:00:00:00:00:44");
  const EMU_INFO& m = IP[1];
  EXPECT_STREQ(m.acProduct, "Zelvo PRO");  /* the network model's own spelling */
  EXPECT_EQ(m.ReactionTime, 1000u);
  EXPECT_EQ(m.DHCP, -1);                   /* not reported */
  EXPECT_EQ(m.NumConnections, -1);

  /* The same probe over USB and over TCP/IP counts once. */
  auto pfPresent = reinterpret_cast<int (*)(uint32_t, int)>(PROBEDLL_GetFunc("SIMPROBE_SetProbePresent"));
  ASSERT_NE(pfPresent, nullptr);
  ASSERT_EQ(pfPresent(123456, 1), 0);
  RunRefreshes(1);
  EXPECT_EQ(Display(EMULIST_IF_IP).size(), 3u);
  EXPECT_EQ(Rec.Statuses().back(), "5 probes/ programmers found");
}

TEST_F(Refresh, VanishedProbeKeepsItsRowAndFlags) {
  Sim.Config["library"]["control_file"] = P("ctl.txt");
  Sim.Config["probes"] = {UsbProbe(100001, 1), UsbProbe(200002, 2), UsbProbe(300003, 3)};
  StartSim();
  StartWorker();
  RunRefreshes(1);
  EMU_INFO Before;
  EMULIST_Lock(&aLists[1]);  /* the GUI checks the row and selects it */
  ASSERT_EQ(aLists[1].USB.Count, 3u);
  aLists[1].USB.paInfo[1].IsChecked = 1;
  aLists[1].USB.paInfo[1].IsCurrentRow = 1;
  Before = aLists[1].USB.paInfo[1];
  EMULIST_Unlock(&aLists[1]);
  ASSERT_EQ(Before.SerialNo, 200002u);

  WriteControl("probe 200002 absent\n");
  for (int Missing = 1; Missing <= 2; Missing++) {
    RunRefreshes(1);
    std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
    ASSERT_EQ(v.size(), 3u) << "refresh " << Missing;
    const EMU_INFO* p = Find(v, 200002);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->MissingCount, Missing);
    EXPECT_EQ(p->IsChecked, 1);
    EXPECT_EQ(p->IsCurrentRow, 1);
    EXPECT_EQ(Find(v, 100001)->MissingCount, 0);
    EXPECT_EQ(Rec.Statuses().back(), "3 probes/ programmers found");  /* the missing one is counted, as it is listed */
  }
  WriteControl("probe 200002 present\n");
  RunRefreshes(1);
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  const EMU_INFO* p = Find(v, 200002);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->MissingCount, 0);
  EXPECT_EQ(p->IsChecked, 1);
  EXPECT_EQ(p->IsCurrentRow, 1);
  EXPECT_EQ(p->Position, Before.Position);
  EXPECT_STREQ(p->acDisplayName, Before.acDisplayName);
  EXPECT_EQ(p->USBAddr, Before.USBAddr);
  EXPECT_EQ(0, memcmp(&p->ProbeFW, &Before.ProbeFW, sizeof(FW_DATE)));
  EXPECT_EQ(0, memcmp(&p->HostFW, &Before.HostFW, sizeof(FW_DATE)));
}

/* A probe that cannot be opened, or after whose reading the library reports
 * an error, is not listed that time; the probe after it is. */
TEST_F(Refresh, UnreadableProbesAreLeftOutAndTheNextIsListed) {
  Sim.Config["probes"] = {UsbProbe(111, 1), UsbProbe(222, 2), UsbProbe(333, 3)};
  Sim.Config["probes"][0]["open_error"] = "Cannot connect: probe busy";
  /* the first firmware-string read of the run (probe 222's) sets the library's error state */
  Sim.Config["library"]["faults"] = {{{"call", "GetFirmwareString"}, {"once", true}, {"has_error", true}, {"delay_ms", 1}}};
  StartSim();
  StartWorker();
  RunRefreshes(1);
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].SerialNo, 333u);
  EXPECT_EQ(Rec.Statuses().back(), "1 probe/ programmer found");
  RunRefreshes(1);
  v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].SerialNo, 222u);
  EXPECT_EQ(v[1].SerialNo, 333u);
}

/* An enumeration the library refuses leaves that interface's fresh list
 * empty: every probe shown counts as missing once, and is back after. */
TEST_F(Refresh, ARefusedEnumerationCountsEveryProbeMissingOnce) {
  Sim.Config["probes"] = {UsbProbe(100001, 1), UsbProbe(200002, 2), IpProbe(300003, "10.0.0.3")};
  /* the first refresh asks twice (USB, TCP/IP); the second's USB ask fails */
  Sim.Config["library"]["faults"] = {{{"call", "EMU_GetList"}, {"after", 2}, {"once", true}, {"result", -1}}};
  StartSim();
  StartWorker();
  RunRefreshes(2);
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].MissingCount, 1);
  EXPECT_EQ(v[1].MissingCount, 1);
  EXPECT_EQ(Display(EMULIST_IF_IP)[0].MissingCount, 0);
  RunRefreshes(1);
  v = Display(EMULIST_IF_USB);
  EXPECT_EQ(v[0].MissingCount, 0);
  EXPECT_EQ(v[1].MissingCount, 0);
}

/* No room for the records beyond the first 50: the list stays empty. */
TEST_F(Refresh, NoRoomForTheSecondAskLeavesTheListEmpty) {
  Sim.Config["probes"] = UsbProbes(1000, 51);
  StartSim();
  StartWorker();
  SYS_TEST_FailAllocationsAfter(1, 1);  /* the job record, then the 51 connect-info records */
  RunRefreshes(1);
  SYS_TEST_FailAllocations(0);
  EXPECT_EQ(Display(EMULIST_IF_USB).size(), 0u);
  EXPECT_EQ(Calls("EMU_GetList").size(), 2u);  /* USB once, TCP/IP once */
  EXPECT_EQ(Rec.Statuses().back(), "0 probes/ programmers found");
  RunRefreshes(1);
  EXPECT_EQ(Display(EMULIST_IF_USB).size(), 51u);
}

TEST_F(Refresh, SameSerialNumberTwiceIsListedOnceAsFirstReported) {
  Sim.Config["probes"] = {UsbProbe(777, 1), UsbProbe(777, 2)};
  Sim.Config["probes"][0]["hw_version"] = 10000;
  Sim.Config["probes"][1]["hw_version"] = 20000;
  StartSim();
  StartWorker();
  RunRefreshes(1);
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_STREQ(v[0].acDisplayName, "Zelvo SIM V1.00");
  EXPECT_EQ(nlohmann::json(Calls("SelectUSB")), nlohmann::json::parse("[[1], [2]]"));  /* both were read */
}

TEST_F(Refresh, MoreThanFiftyProbesAreAskedForAgain) {
  Sim.Config["probes"] = UsbProbes(1000, 51);
  StartSim();
  StartWorker();
  RunRefreshes(1);
  std::vector<nlohmann::json> Asks = Calls("EMU_GetList");
  ASSERT_GE(Asks.size(), 3u);
  EXPECT_EQ(Asks[0][0], 1);
  EXPECT_EQ(Asks[0][2], 50);
  EXPECT_EQ(Asks[1][0], 1);
  EXPECT_EQ(Asks[1][2], 51);
  EXPECT_EQ(Asks[2][0], 2);  /* then the TCP/IP list */
  EXPECT_EQ(Display(EMULIST_IF_USB).size(), 51u);
}

TEST_F(Refresh, TheUSBLimitIsLoggedOnce) {
  Sim.Config["probes"] = UsbProbes(10000, 2049);
  for (nlohmann::json& p : Sim.Config["probes"]) {
    p["config_mem"] = {{"size", 256}};
  }
  Sim.Config["library"].erase("state_dir");  /* 4098 closes without state files to save */
  StartSim();
  StartWorker();
  RunRefreshes(2);
  std::vector<std::string> Logs = Rec.Logs();
  const std::string kLimit =
      "The maximum number of USB probes/ programmers (2048) supported by Zelvo Configurator has been reached.\r\n";
  EXPECT_EQ(std::count(Logs.begin(), Logs.end(), kLimit), 1) << Rec.LogText();
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 2048u);
  EXPECT_EQ(v.back().SerialNo, 10000u + 2047u);
  EXPECT_EQ(Rec.Statuses().back(), "2048 probes/ programmers found");
}

TEST_F(Refresh, SelectionByAddressOrSerialNumberAndCMSISDAPUntouched) {
  Sim.Config["probes"] = {UsbProbe(123456, 0), UsbProbe(424242, 2), UsbProbe(515151, 0),
                          {{"serial", 654321}, {"usb_address", 3}, {"list_name", "Zelvo CMSIS-DAP"}}};
  StartSim();
  StartWorker();
  RunRefreshes(1);
  EXPECT_EQ(nlohmann::json(Calls("SelectUSB")), nlohmann::json::parse("[[0], [2]]"));
  EXPECT_EQ(nlohmann::json(Calls("EMU_SelectByUSBSN")), nlohmann::json::parse("[[515151]]"));
  EXPECT_EQ(Calls("OpenEx").size(), 3u);
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 4u);
  const EMU_INFO* p = Find(v, 654321);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->SettingByte1, 1);
  EXPECT_STREQ(p->acProduct, "Zelvo CMSIS-DAP");
  EXPECT_STREQ(p->acDisplayName, "Zelvo CMSIS-DAP");
  EXPECT_EQ(p->ProbeFW.Flags & FW_DATE_FILLED, 0);
}

}  // namespace
