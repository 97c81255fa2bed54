/* Probe selection, open and close, identity and status of the open probe. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "SP_BackDoor.h"
#include "SP_TestLib.h"

namespace {

// Tests the life of a probe connection: selecting and opening, identity, speed and status, then
// the configuration errors that Open reports and the control file that changes voltage or cable
// while a probe is open. The Probes fixture loads this configuration, in which 111 is a USB probe
// that opens, 222 is a USB probe that is absent, and 333 is an IP probe that refuses to open. The
// other tests load their own JSON. Most checks need a successful Open first, and status calls
// after Close are expected to fail.
const char kThreeProbes[] = R"({
  "probes": [
    {"serial": 111, "nickname": "alpha", "usb_address": 0, "product_name": "Zelvo SIM A", "product_id": 27,
     "hw_version": 110000, "firmware": "Zelvo SIM A compiled Mar 21 2024 14:05:33", "oem": "TESSOWA",
     "caps_ex": [23, 26, 53], "interfaces": [0, 1, 5], "max_speed_khz": 12000, "target": "t1"},
    {"serial": 222, "nickname": "beta", "usb_address": 1, "product_name": "Zelvo SIM B", "hw_version": 90000,
     "firmware": "Zelvo SIM B compiled Jan 05 2023 10:00:00", "present": false},
    {"serial": 333, "nickname": "gamma", "connection": "ip", "ip": "10.0.0.7", "hosts": ["lab-probe"],
     "firmware": "Zelvo SIM C compiled Feb 01 2024 09:00:00", "open_error": "Cannot connect: probe busy"}
  ],
  "targets": {"t1": {"device": "SIM-CM4F", "vtref_mv": 1800}}
})";

// The test framework creates a new fixture for each TEST_F, and with it a new SimLib, so a
// selection, speed or reset state set in one test does not reach the next. Open returns null on
// success and the error text otherwise.
struct Probes : public ::testing::Test {
  SimLib Lib{kThreeProbes};
  const char* Open() { return SIM_FN(Lib, OpenEx)(nullptr, nullptr); }
};

TEST_F(Probes, SelectBySerialNumberAndNickname) {
  // SN is used only when sNick is null. Result is what the selecting call returns, OpenedSN what
  // the following open leads to.
  struct CASE {
    const char* sHow;
    uint32_t SN;
    const char* sNick;
    int Result;
    int OpenedSN;  /* -1: no probe opens */
  };
  const CASE aCase[] = {
      {"serial", 111, nullptr, 0, 111},
      {"nickname", 0, "ALPHA", 0, 111},  /* nicknames ignore case */
      {"unknown serial", 999, nullptr, ZELVO_ERR_GENERAL, -1},
      {"unknown nickname", 0, "delta", ZELVO_ERR_GENERAL, -1},
      {"IP probe by USB serial", 333, nullptr, ZELVO_ERR_GENERAL, -1},
  };
  for (const CASE& c : aCase) {
    // The round before may have left a probe open; it must be closed so that the next open follows
    // the new selection.
    SIM_FN(Lib, Close)();
    int r = c.sNick != nullptr ? SIM_ZFN(Lib, EMU_SelectByUSBNickname)(c.sNick) : SIM_FN(Lib, EMU_SelectByUSBSN)(c.SN);
    EXPECT_EQ(r, c.Result) << c.sHow;
    const char* sErr = Open();
    if (c.OpenedSN < 0) {
      ASSERT_NE(sErr, nullptr) << c.sHow;
      // A failed selection is not forgotten: Open reports "no probe" instead of falling back to
      // 111, which it would take had nothing been selected.
      EXPECT_NE(std::string(sErr).find("no probe"), std::string::npos) << sErr;
      EXPECT_EQ(SIM_FN(Lib, IsOpen)(), 0);
    } else {
      EXPECT_EQ(sErr, nullptr) << c.sHow;
      EXPECT_EQ(SIM_FN(Lib, GetSN)(), c.OpenedSN) << c.sHow;
    }
  }
}

TEST_F(Probes, OpenWithoutSelectionTakesTheFirstUSBProbe) {
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), 111);
  EXPECT_NE(SIM_FN(Lib, IsOpen)(), 0);
  SIM_FN(Lib, Close)();
  EXPECT_EQ(SIM_FN(Lib, IsOpen)(), 0);
  // After Close the serial number is an error code and not the 111 of the probe that was open.
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), ZELVO_ERR_GENERAL);
}

TEST_F(Probes, OpenFailsWithTheProbesReason) {
  // The argument matches "usb_address", so 1 means probe 222. Selecting it works although it is
  // absent, and the open then gives the reason.
  EXPECT_EQ(SIM_FN(Lib, SelectUSB)(1), 0);
  const char* sErr = Open();
  ASSERT_NE(sErr, nullptr);
  EXPECT_NE(std::string(sErr).find("222 is not connected"), std::string::npos) << sErr;

  EXPECT_EQ(SIM_FN(Lib, SelectIP)("lab-probe", 0), 0);
  sErr = SIM_FN(Lib, Open)();
  ASSERT_NE(sErr, nullptr);
  // The "open_error" text of the configuration comes back word for word, here through Open instead
  // of OpenEx.
  EXPECT_STREQ(sErr, "Cannot connect: probe busy");
}

TEST_F(Probes, SelectIPMatchesAddressSerialTextNicknameAndAlias) {
  // In order: the "ip" value, the serial number as text, the nickname in other case, and an entry
  // of "hosts". All four mean probe 333.
  const char* const asHost[] = {"10.0.0.7", "333", "Gamma", "lab-probe"};
  for (const char* s : asHost) {
    EXPECT_EQ(SIM_FN(Lib, SelectIP)(s, 0), 0) << s;
  }
  EXPECT_EQ(SIM_FN(Lib, SelectIP)("10.0.0.8", 0), 1);
  EXPECT_EQ(SIM_FN(Lib, SelectIP)("111", 0), 1);  /* a USB probe is not reachable over IP */
}

TEST_F(Probes, IdentityOfTheOpenProbe) {
  ASSERT_EQ(Open(), nullptr);
  char ac[256];
  SIM_FN(Lib, GetFirmwareString)(ac, sizeof(ac));
  EXPECT_STREQ(ac, "Zelvo SIM A compiled Mar 21 2024 14:05:33");
  // Ten bytes hold the nine characters of "Zelvo SIM" and the terminator.
  SIM_FN(Lib, GetFirmwareString)(ac, 10);
  EXPECT_STREQ(ac, "Zelvo SIM");  /* cut to the buffer, terminated */
  EXPECT_EQ(SIM_FN(Lib, GetHardwareVersion)(), 110000u);
  EXPECT_EQ(SIM_FN(Lib, EMU_GetProductId)(), 27u);
  SIM_FN(Lib, EMU_GetProductName)(ac, sizeof(ac));
  EXPECT_STREQ(ac, "Zelvo SIM A");
  // GetOEMString is given no buffer size, so the array itself has to be large enough; "TESSOWA"
  // needs eight bytes.
  char acOEM[16];
  EXPECT_EQ(SIM_FN(Lib, GetOEMString)(acOEM), 0);
  EXPECT_STREQ(acOEM, "TESSOWA");
  EXPECT_NE(SIM_FN(Lib, EMU_HasCapEx)(26), 0);
  EXPECT_EQ(SIM_FN(Lib, EMU_HasCapEx)(54), 0);
  uint32_t Mask = 0;
  SIM_FN(Lib, TIF_GetAvailable)(&Mask);
  // One bit for each number in "interfaces": 0, 1 and 5 give 1 + 2 + 32 = 0x23. TIF_Select refuses
  // 14 below because it is not in that list.
  EXPECT_EQ(Mask, (1u << 0) | (1u << 1) | (1u << 5));
  EXPECT_EQ(SIM_FN(Lib, TIF_Select)(1), 0);
  EXPECT_EQ(SIM_FN(Lib, TIF_Select)(14), ZELVO_ERR_GENERAL);
}

TEST_F(Probes, SpeedFollowsSetSpeedWithinTheProbesMaximum) {
  ASSERT_EQ(Open(), nullptr);
  SIM_FN(Lib, SetSpeed)(1000);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 1000);
  // Taken as an ordinary speed, 0xFFFF would be 65535 and end at the maximum of 12000. The
  // unchanged 1000 shows that it is handled apart and ignored here.
  SIM_FN(Lib, SetSpeed)(0xFFFF);  /* no adaptive clocking on this probe */
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 1000);
  SIM_FN(Lib, SetSpeed)(50000);
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 12000);
  // Lowers the speed first; otherwise the 12000 left by the step before would hide a SetMaxSpeed
  // that does nothing.
  SIM_FN(Lib, SetSpeed)(100);
  SIM_FN(Lib, SetMaxSpeed)();
  EXPECT_EQ(SIM_FN(Lib, GetSpeed)(), 12000);
}

TEST_F(Probes, HWStatusGivesTargetVoltageAndResetLine) {
  ASSERT_EQ(Open(), nullptr);
  ZELVO_HW_STATUS St;
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 1800);
  EXPECT_EQ(St.TRES, 1);
  // ClrRESET makes TRES read 0, SetRESET makes it 1 again. The line is released before the voltage
  // step so that the next status can check both at once.
  SIM_FN(Lib, ClrRESET)();
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.TRES, 0);
  SIM_FN(Lib, SetRESET)();
  char acReply[64];
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)("SetVTrefTmp 3000", acReply, sizeof(acReply)), 0);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 3000);
  EXPECT_EQ(St.TRES, 1);
  SIM_FN(Lib, Close)();
  EXPECT_EQ(SIM_FN(Lib, GetHWStatus)(&St), ZELVO_ERR_GENERAL);  /* no probe open */
  ASSERT_EQ(Open(), nullptr);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 1800);  /* the temporary value ended with Close */
  // A probe is open again at this point, so the error comes from the null pointer alone.
  EXPECT_EQ(SIM_FN(Lib, GetHWStatus)(nullptr), ZELVO_ERR_GENERAL);
}

/* The bench supply of the board: what the probe measures from then on,
 * across Close, behind a fixed "SetVTrefTmp" value. */
TEST_F(Probes, BackDoorSetsTheTargetSupply) {
  auto SetVTref = Lib.Fn<int(uint32_t)>("SIMPROBE_SetVTref");
  EXPECT_EQ(SetVTref(800), -1);  /* no target built before a probe opened */
  ASSERT_EQ(Open(), nullptr);
  ZELVO_HW_STATUS St;
  struct CASE {
    uint32_t mV;
    // VTarget has 16 bits. 70000 mV must stop at 65535; simple truncation would give 70000 - 65536
    // = 4464, which looks like a real voltage.
    uint16_t VTarget;
  } const aCase[] = {{800, 800}, {3700, 3700}, {0, 0}, {70000, 0xFFFF}, {3300, 3300}};
  for (const CASE& c : aCase) {
    ASSERT_EQ(SetVTref(c.mV), 0) << c.mV;
    ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0) << c.mV;
    EXPECT_EQ(St.VTarget, c.VTarget) << c.mV;
  }
  ASSERT_EQ(SetVTref(900), 0);
  EXPECT_EQ(SIM_FN(Lib, Connect)(), -1);  /* too low for the connection */
  char acReply[64];
  // From here two values compete: 900 from the supply and 3000 fixed in the probe. Close drops
  // only the fixed one, so the status after the next open shows 900.
  EXPECT_EQ(SIM_FN(Lib, ExecCommand)("SetVTrefTmp 3000", acReply, sizeof(acReply)), 0);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 3000);  /* the probe's fixed value comes first */
  SIM_FN(Lib, Close)();
  ASSERT_EQ(Open(), nullptr);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 900);  /* the board kept its supply */
  // Restart is called with a probe open, and the test opens again before it asks for the status.
  Lib.Fn<void(void)>("SIMPROBE_Restart")();
  ASSERT_EQ(Open(), nullptr);
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 3300);  /* rebuilt as configured: this copy of the library reads no file, the built-in board */
}

// Shared by the control file tests below, including the one outside this namespace. Each clears it
// before the step whose messages it counts.
std::vector<std::string> g_asErrors;
void _CollectError(const char* sText) { g_asErrors.push_back(sText); }

/* A test in another process steers the target voltage through the
 * control file, which it replaces by a rename. */
TEST(SimprobeControlFile, VTrefLinesOverrideTheTargetVoltage) {
  SimLib Lib(R"({"library": {"control_file": "ctl.txt"}, "targets": {"board1": {"vtref_mv": 1800}}})");
  auto Write = [&](const std::string& sText) {
    Lib.WriteFile("ctl.tmp", sText);
    ASSERT_EQ(std::rename(Lib.Path("ctl.tmp").c_str(), Lib.Path("ctl.txt").c_str()), 0);
  };
  g_asErrors.clear();
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, _CollectError), nullptr);
  ZELVO_HW_STATUS St;
  ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
  EXPECT_EQ(St.VTarget, 1800);  /* no file yet: the configured value */
  // The rows depend on their order. A line that cannot be read leaves the voltage alone, so the
  // last two rows expect the 1200 set by the fourth, although their own files no longer contain
  // it.
  struct CASE {
    const char* sFile;
    uint16_t    VTarget;
    const char* sError;  /* the error handler's text, or null */
  };
  const CASE aCase[] = {
      {"vtref 0\n", 0, nullptr},
      {"# a comment\n\nvtref 3300  # trailing comment\n", 3300, nullptr},
      {"vtref 500\nvtref config\n", 1800, nullptr},
      {"vtref lots\nvtref 1200\n", 1200, "line 1: \"lots\" is no voltage"},
      {"vtrf 900\n", 1200, "line 1: unknown command \"vtrf\""},
      {"vtref 900 mV\n", 1200, "line 1: expected \"vtref <mV>\""},
  };
  for (const CASE& c : aCase) {
    // Nothing tells the library about the new file; the status call that follows has to notice it.
    Write(c.sFile);
    g_asErrors.clear();
    ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0) << c.sFile;
    EXPECT_EQ(St.VTarget, c.VTarget) << c.sFile;
    if (c.sError == nullptr) {
      // front() is evaluated only when the check fails, and then the vector has an entry.
      EXPECT_TRUE(g_asErrors.empty()) << c.sFile << g_asErrors.front();
    } else {
      ASSERT_EQ(g_asErrors.size(), 1u) << c.sFile;
      EXPECT_NE(g_asErrors[0].find("simprobe control file " + Lib.Path("ctl.txt") + " " + c.sError),
                std::string::npos) << g_asErrors[0];
    }
  }
  Write("vtref 0\n");
  EXPECT_EQ(SIM_FN(Lib, Connect)(), -1);  /* the connect checks the same voltage */
  Write("vtref config\n");
  EXPECT_EQ(SIM_FN(Lib, Connect)(), 0);
}

TEST_F(Probes, ListOfProbesByHostInterface) {
  ZELVO_EMU_CONNECT_INFO a[4];
  // Filled with a pattern so that the fields checked below cannot be right by accident.
  std::memset(a, 0xAA, sizeof(a));
  EXPECT_EQ(SIM_FN(Lib, EMU_GetList)(1, a, 4), 1);  /* the absent USB probe is not listed */
  EXPECT_EQ(a[0].SerialNumber, 111u);
  EXPECT_EQ(a[0].Connection, 1u);
  EXPECT_STREQ(a[0].acNickName, "alpha");
  EXPECT_EQ(SIM_FN(Lib, EMU_GetList)(2, a, 4), 1);
  EXPECT_EQ(a[0].SerialNumber, 333u);
  EXPECT_EQ(a[0].aIPAddr[0], 0x0700000Au);  /* first octet in the lowest byte */
  EXPECT_EQ(SIM_FN(Lib, EMU_GetList)(3, a, 1), 2);  /* total count beyond the room given */
  // With no buffer and no room the call only counts. The result is 2 and not 3 because 222 is
  // absent.
  EXPECT_EQ(SIM_FN(Lib, EMU_GetList)(3, nullptr, 0), 2);
}

TEST_F(Probes, ConfigMemoryReadsFailPastItsEnd) {
  ASSERT_EQ(Open(), nullptr);
  uint8_t b = 0;
  // The fixture sets no "config_mem", so this is the default size of 2048 bytes: offset 2047 is
  // the last one that can be read, 2048 the first that fails.
  EXPECT_EQ(SIM_FN(Lib, ReadEmuConfigMem)(&b, 2047, 1), 0);
  EXPECT_NE(SIM_FN(Lib, ReadEmuConfigMem)(&b, 2048, 1), 0);
  const uint8_t Data[2] = {0x12, 0x34};
  // The arguments are data, offset and length; the pair is written at offset 16 and read back from
  // there.
  EXPECT_EQ(SIM_FN(Lib, WriteEmuConfigMem)(Data, 16, 2), 0);
  uint8_t Back[2] = {0, 0};
  EXPECT_EQ(SIM_FN(Lib, ReadEmuConfigMem)(Back, 16, 2), 0);
  EXPECT_EQ(Back[1], 0x34);
}

TEST(SimprobeConfig, FaultyConfigFileIsReportedByOpen) {
  SimLib Lib(R"({"probes": [{"serial": "twelve"}]})");
  const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sErr, nullptr);
  // Copied to a string for the searches; the pointer is used again below for the second library's
  // message.
  std::string s = sErr;
  EXPECT_NE(s.find("config.json"), std::string::npos) << s;
  EXPECT_NE(s.find("\"serial\" is not a number"), std::string::npos) << s;

  // Text that is no JSON at all must also lead to a message naming the file, not only a wrong
  // value in valid JSON.
  SimLib Broken("{ not json");
  sErr = SIM_FN(Broken, OpenEx)(nullptr, nullptr);
  ASSERT_NE(sErr, nullptr);
  EXPECT_NE(std::string(sErr).find("config.json"), std::string::npos) << sErr;
}

TEST(SimprobeConfig, BuiltInDefaultHasOneUSBProbe) {
  SimLib Lib("");
  EXPECT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), 123456);
  // The lookup ignores case, and the device stands first in the built-in list, hence index 0.
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetIndex)("sim-cm4f"), 0);
  EXPECT_EQ(SIM_FN(Lib, Connect)(), 0);
}

}  // namespace

namespace {

TEST(SimprobeConfig, ErrorsNameTheFaultyPart) {
  struct CASE {
    const char* sConfig;
    const char* sExpected;
  };
  // A misspelt key is refused instead of skipped, so "serail" cannot silently leave a probe with a
  // default serial number. The limit of 256 MiB is 0x10000000 bytes, which makes the "ram" size of
  // 0x10000001 too large by a single byte. The serial number 0x100000000 would turn into 0 if it
  // were cut to 32 bits.
  const CASE aCase[] = {
      {R"({"probes": [{"serail": 1}]})", "unknown key \"serail\" in a probe"},
      {R"({"libary": {}})", "unknown key \"libary\" in the configuration"},
      {R"({"probes": [{"serial": 1, "target": "nope"}]})", "probe 1 names the unknown target \"nope\""},
      {R"({"targets": {"b": {"device": "Ghost"}}})", "target b names the unknown device \"Ghost\""},
      {R"({"targets": {"b": {"initial_state": "sleeping"}}})", "\"initial_state\" must be"},
      {R"({"probes": [{"serial": 1, "connection": "bluetooth"}]})", "\"connection\" must be"},
      {R"({"devices": [{"name": "D", "banks": [{"name": "F", "regions": [[0, 4096, 0]]}]}]})", "empty sector region"},
      {R"({"devices": [{"manufacturer": "X"}]})", "a device has no \"name\""},
      {R"({"probes": [{"serial": 1, "config_mem": {"init": "missing.bin"}}]})", "cannot open"},
      /* sizes the library would allocate are bounded, numbers never cut to 32 bits */
      {R"({"probes": [{"serial": 1, "config_mem": {"size": "0xFFFFFFFF"}}]})",
       "\"config_mem.size\" \"0xFFFFFFFF\" is larger than the 256 MiB a memory may have"},
      {R"({"probes": [{"serial": 1, "config_mem": {"sise": 16}}]})", "unknown key \"sise\" in \"config_mem\" of probe 1"},
      {R"({"devices": [{"name": "D", "ram": ["0x20000000", "0x10000001"]}]})", "\"ram\" \"0x10000001\" is larger than"},
      {R"({"targets": {"b": {"mmio": [["0x40000000", "0x20000000"]]}}})", "\"mmio\" \"0x20000000\" is larger than"},
      {R"({"probes": [{"serial": "0x100000000"}]})", "\"serial\" does not fit 32 bits"},
      {R"({"probes": [{"serial": -5}]})", "\"serial\" must not be negative"},
      {R"({"probes": [{"serial": 1, "config_mem": {"init": "/dev/zero"}}]})",
       "\"config_mem.init\": \"/dev/zero\" is no regular file"},
  };
  for (const CASE& c : aCase) {
    SimLib Lib(c.sConfig);
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr) << c.sConfig;
    EXPECT_NE(std::string(sErr).find(c.sExpected), std::string::npos) << sErr;
    // A position of 0 means that the message begins with this prefix, not merely that it contains
    // it.
    EXPECT_EQ(std::string(sErr).find("simprobe config "), 0u) << sErr;
  }
}

}  // namespace

/* A target whose cable is pulled while the probe stays open: through the
 * back door in process, through the control file from another process. */
TEST(SimprobeControlFile, TargetCableComesAndGoes) {
  // The chain has one device with a known idcode, so that GetIdData has a value to lose and to get
  // back.
  SimLib Lib(R"({"library": {"control_file": "ctl.txt"},
                 "targets": {"board1": {"jtag_chain": [{"name": "cpu", "irlen": 4, "idcode": "0x4BA00477"}]}}})");
  auto Write = [&](const std::string& sText) {
    Lib.WriteFile("ctl.tmp", sText);
    ASSERT_EQ(std::rename(Lib.Path("ctl.tmp").c_str(), Lib.Path("ctl.txt").c_str()), 0);
  };
  auto* pfSetTarget = Lib.Fn<SIMPROBE_PF_SetTargetConnected>("SIMPROBE_SetTargetConnected");
  ASSERT_NE(pfSetTarget, nullptr);
  g_asErrors.clear();
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, _CollectError), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  uint8_t ab[4];
  ZELVO_ID_DATA Id;
  /* off: how each call answers; on again: the next Connect connects */
  const std::function<void()> aPull[] = {[&] { pfSetTarget(0); }, [&] { Write("target disconnected\n"); }};
  // Entry k here undoes entry k of aPull: 0 goes through the back door, 1 through the control
  // file. The file version also carries a trailing comment, which must not spoil the line.
  const std::function<void()> aPlug[] = {[&] { pfSetTarget(1); }, [&] { Write("target connected # back\n"); }};
  for (int k = 0; k < 2; k++) {
    aPull[k]();
    // Asked before any memory access: the pull alone ends the connection, and in the second round
    // this call is the first that can notice the new file.
    EXPECT_EQ(SIM_FN(Lib, IsConnected)(), 0) << k;
    EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0x20000000, 4, ab, 0), -1) << k;
    EXPECT_EQ(SIM_FN(Lib, WriteMemEx)(0x20000000, 4, ab, 0), -1) << k;
    SIM_FN(Lib, GetIdData)(&Id);
    // Id is reused between rounds, so the zero also shows that the call overwrites the earlier ID
    // instead of leaving it in place.
    EXPECT_EQ(Id.aId[0], 0u) << k;
    g_asErrors.clear();
    EXPECT_EQ(SIM_FN(Lib, Connect)(), -1) << k;
    ASSERT_FALSE(g_asErrors.empty());
    // Looks at the last message only, since Connect may report more than one.
    EXPECT_NE(g_asErrors.back().find("Target not connected (simulated)"), std::string::npos) << g_asErrors.back();
    // Losing the target does not close the probe, which is why Connect works below without another
    // OpenEx.
    EXPECT_EQ(SIM_FN(Lib, IsOpen)(), 1) << k;
    aPlug[k]();
    EXPECT_EQ(SIM_FN(Lib, IsConnected)(), 0) << k;  /* waits for the next Connect */
    EXPECT_EQ(SIM_FN(Lib, Connect)(), 0) << k;
    EXPECT_EQ(SIM_FN(Lib, IsConnected)(), 1) << k;
    // A successful read returns 4, the number of bytes asked for, while the same call gave -1 with
    // the cable off.
    EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0x20000000, 4, ab, 0), 4) << k;
    SIM_FN(Lib, GetIdData)(&Id);
    EXPECT_EQ(Id.aId[0], 0x4BA00477u) << k;
  }
  g_asErrors.clear();
  Write("target unplugged\n");
  // The target was connected at the end of the loop and must stay so: the unknown word is reported
  // once and changes nothing. This call is also what makes the library read the file.
  EXPECT_EQ(SIM_FN(Lib, IsConnected)(), 1);
  ASSERT_EQ(g_asErrors.size(), 1u);
  EXPECT_NE(g_asErrors[0].find("expected \"target connected\" or \"target disconnected\""), std::string::npos);
}
