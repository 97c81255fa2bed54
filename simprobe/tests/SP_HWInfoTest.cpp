/* What the probe tells about itself beyond its identity: GetHWInfo's uptime
 * and DHCP address items, entry 33's USB speed mode, and the configuration
 * errors of their keys. */
#include <gtest/gtest.h>

#include <string>

#include "SP_TestLib.h"

namespace {

// Probe 12 leaves out all the optional keys, so it shows what a missing key reads as.
const char kConfig[] = R"({
  "probes": [{"serial": 11, "uptime_s": 90061, "dhcp_ip": "10.0.0.7", "usb_speed_mode": 7},
             {"serial": 12}]
})";

struct HWInfoCase {
  uint32_t Serial;
  uint32_t Mask;
  // One value per set bit of Mask, lowest bit first. At most three fit, since the test also reads
  // the slot after them in a four-element array.
  std::vector<uint32_t> Want;
};

TEST(HWInfo, ItemsComeFromTheProbeInMaskOrder) {
  const HWInfoCase aCase[] = {
      {11, 0x4000, {90061}},
      {11, 0x10000, {0x0A000007}},
      {11, 0x14001, {0xFFFFFFFF, 90061, 0x0A000007}},  // bit 0 is not modelled
      {12, 0x4000, {0xFFFFFFFF}},                      // no uptime: not supported
      {12, 0x10000, {0}},                              // no DHCP address
  };
  for (const HWInfoCase& c : aCase) {
    SimLib Lib(kConfig);
    ASSERT_EQ(0, SIM_FN(Lib, EMU_SelectByUSBSN)(c.Serial));
    ASSERT_EQ(nullptr, SIM_FN(Lib, Open)());
    // The prefill of 1 is a value no case expects, so an untouched slot can be told from a written
    // one.
    uint32_t a[4] = {1, 1, 1, 1};
    ASSERT_EQ(0, SIM_FN(Lib, GetHWInfo)(c.Mask, a));
    for (size_t i = 0; i < c.Want.size(); ++i) {
      EXPECT_EQ(c.Want[i], a[i]) << "probe " << c.Serial << " mask 0x" << std::hex << c.Mask << " item " << i;
    }
    EXPECT_EQ(1u, a[c.Want.size()]) << "nothing written past the mask's items";
  }
}

TEST(HWInfo, WithoutAnOpenProbeNothingIsSupported) {
  SimLib Lib(kConfig);
  uint32_t a[2] = {0, 0};
  // Bits 14 and 16 ask for two items. The call still returns 0, and the address item is all ones
  // here, not the 0 of an open probe without an address.
  ASSERT_EQ(0, SIM_FN(Lib, GetHWInfo)(0x14000, a));
  EXPECT_EQ(0xFFFFFFFFu, a[0]);
  EXPECT_EQ(0xFFFFFFFFu, a[1]);
  EXPECT_EQ(-1, SIM_FN(Lib, GetHWInfo)(0x4000, nullptr));
}

TEST(HWInfo, UsbSpeedModeOfEntry33) {
  SimLib Lib(kConfig);
  auto Info = reinterpret_cast<ZELVO_ENTRY_PROBE_INFO*>(SIM_FN(Lib, GetpFunc)(33));
  ASSERT_NE(nullptr, Info);
  // Probe 12 has no such key, so 3 is the default.
  for (auto [Serial, Mode] : {std::pair<uint32_t, uint16_t>{11, 7}, {12, 3}}) {
    ASSERT_EQ(0, SIM_FN(Lib, EMU_SelectByUSBSN)(Serial));
    ASSERT_EQ(nullptr, SIM_FN(Lib, Open)());
    ZELVO_PROBE_INFO r;
    ASSERT_EQ(0, Info(&r));
    EXPECT_EQ(Mode, r.USBSpeedMode) << "probe " << Serial;
    // Both rounds share one library, so the probe is closed before the next is selected and
    // opened.
    SIM_FN(Lib, Close)();
  }
}

TEST(HWInfo, FaultyKeysNameTheProbeAndTheKey) {
  // 256 and 65536 are each one past the largest accepted value.
  const std::pair<const char*, const char*> aCase[] = {
      {R"({"probes": [{"serial": 5, "dhcp_ip": "10.0.0"}]})", "probe 5: \"dhcp_ip\" must be a dotted address"},
      {R"({"probes": [{"serial": 5, "dhcp_ip": "10.0.0.256"}]})", "probe 5: \"dhcp_ip\" must be a dotted address"},
      {R"({"probes": [{"serial": 5, "dhcp_ip": "1.2.3.4x"}]})", "probe 5: \"dhcp_ip\" must be a dotted address"},
      {R"({"probes": [{"serial": 5, "usb_speed_mode": 65536}]})", "probe 5: \"usb_speed_mode\" must fit 16 bits"},
      {R"({"probes": [{"serial": 5, "uptime_s": -1}]})", "\"uptime_s\" must not be negative"},
  };
  for (const auto& c : aCase) {
    SimLib Lib(c.first);
    // A configuration error comes back as Open's string, where null means success.
    const char* s = SIM_FN(Lib, Open)();
    ASSERT_NE(nullptr, s) << c.first;
    EXPECT_NE(std::string::npos, std::string(s).find(c.second)) << s;
  }
}

}  // namespace
