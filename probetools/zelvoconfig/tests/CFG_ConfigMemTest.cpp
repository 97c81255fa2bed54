/* Jobs 2 and 3 against the simulated library's configuration memory: what
 * each setting reads as, which bytes the write-back changes (the state
 * folder's copy of the memory after each job, compared whole, so a byte lost
 * or changed anywhere shows), the size discovery, the secure partition and
 * the failures that must leave the memory untouched. */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CFG_TestSupport.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// The simulated probe, its memory file and the records share this number, which is what ties them
// together.
const uint32_t kSN = 123456;

// Overwrites in place and does not grow m, so Off plus the length of b must stay within the
// memory.
void _Put(std::vector<uint8_t>& m, uint32_t Off, const std::vector<uint8_t>& b) {
  std::copy(b.begin(), b.end(), m.begin() + Off);
}
// With Nul false the byte behind the text keeps its old value, which lets a row store a field that
// has no terminator.
void _PutText(std::vector<uint8_t>& m, uint32_t Off, const char* s, bool Nul = true) {
  std::copy(s, s + strlen(s) + (Nul ? 1 : 0), m.begin() + Off);
}
// Low byte first, as the memory holds its 32-bit values: 50000 (0xC350) gives 50 C3 00 00.
std::vector<uint8_t> _U32LE(uint32_t v) { return {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)}; }

/* Where two memories differ first, for the failure message. */
std::string _Diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // The sizes are compared first so that one counter can index both. In the message the byte of a
  // is the one found and the byte of b the one wanted.
  if (a.size() != b.size()) {
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  }
  for (size_t i = 0; i < a.size(); i++) {
    if (a[i] != b[i]) {
      return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " instead of " + std::to_string(b[i]);
    }
  }
  return "equal";
}

// A row drives a read (job 2), an edit and a write-back (job 3) on a memory image built here. The
// image expected afterwards is the old one plus the bytes the row names, so a stray write shows up
// as well as a missing one.
struct ConfigMem : public CfgTest {
  struct CASE {
    const char* sWhat;
    // A "faults" entry in here belongs to the library's configuration, and Run moves it there.
    nlohmann::json Probe;                                 /* keys beside "serial" */
    std::function<void(std::vector<uint8_t>&)> Init;      /* the memory before (erased, a pattern at 2000-2047) */
    std::function<void(const EMU_INFO&)> CheckRead;       /* the record job 2 made */
    std::function<void(EMU_INFO&)> Edit;                  /* what the dialog changes */
    int WriteResult;
    std::function<void(std::vector<uint8_t>&)> Expect;    /* the bytes job 3 changes */
    std::function<void(ConfigMem&)> CheckTrace;           /* the calls of job 3 */
    std::function<void(const EMU_INFO&)> CheckReread;     /* job 2 again afterwards */
    bool SkipRead;                                        /* job 3 alone, on a record made here */
  };

  // A null function in the row skips its step. A failed ASSERT leaves Run but not the loop that
  // calls it, so the later rows still run.
  void Run(const CASE& c) {
    SCOPED_TRACE(c.sWhat);
    nlohmann::json Probe = {{"serial", kSN}};
    // A row's empty {} arrives as a JSON null and not as an object, and update would throw on it.
    if (c.Probe.is_object()) {
      Probe.update(c.Probe);
    }
    Sim.Config["probes"] = {Probe};
    // Sim.Config lives on from row to row, so without this the faults of one row would also hit
    // the next.
    Sim.Config["library"].erase("faults");
    if (c.Probe.is_object() && c.Probe.contains("faults")) {
      Sim.Config["library"]["faults"] = c.Probe["faults"];
      Sim.Config["probes"][0].erase("faults");
    }
    uint32_t Size = Probe.contains("config_mem") ? Probe["config_mem"]["size"].get<uint32_t>() : 2048;
    std::vector<uint8_t> Mem(Size, 0xFF);
    // The values vary so that a shifted or blanked tail is noticed: byte 2000 is 14003 modulo 256,
    // which is 179. In a memory of 1000 or 1024 bytes the loop does not start and there is no such
    // tail.
    for (uint32_t i = 2000; i < Size; i++) {
      Mem[i] = (uint8_t)(i * 7 + 3);  /* bytes the configurator does not know */
    }
    if (c.Init) {
      c.Init(Mem);
    }
    // Stored before the simulated library starts, so that it comes up with this memory.
    WriteConfigFile(kSN, Mem);
    StartSim();
    EMU_INFO r = ProbeRecord(kSN, Probe.value("connection", "usb") == "ip" ? EMU_CONN_IP : EMU_CONN_USB);
    // Two boot mode rows give the record a CMSIS-DAP product name here, before job 2 runs. They
    // expect byte 142 alone to change, whereas the other successful write-backs also store bytes
    // 0, 1 and 80.
    if (Probe.contains("list_name")) {
      UTIL_CopyString(r.acProduct, Probe["list_name"].get<std::string>().c_str(), sizeof(r.acProduct));
    }
    // Job 2 is left out where it would use up the prepared failure: a fault marked "once" or a
    // counted allocation has to strike in job 3.
    if (!c.SkipRead) {
      ASSERT_EQ(RunJob(APP_JOB_GET_CONFIG, [&] { return APP_GetConfig(pOwner, &r, RecordingOwner::OnDone); }), 0);
      if (c.CheckRead) {
        c.CheckRead(r);
      }
    }
    if (c.Edit) {
      c.Edit(r);
    }
    // The file is compared with the image before job 3 runs, and the same copy is then the
    // starting point for the expected bytes.
    std::vector<uint8_t> Expected = ConfigFile(kSN);
    ASSERT_EQ(_Diff(Expected, Mem), "equal") << "job 2 changed the memory";
    // Sets the earlier calls aside, so that CheckTrace does not count the reads of job 2 among
    // those of job 3.
    Sim.MarkTrace();
    EXPECT_EQ(RunJob(APP_JOB_SET_CONFIG, [&] { return APP_SetConfig(pOwner, &r, RecordingOwner::OnDone); }),
              c.WriteResult);
    // Without Expect the copy stays as it was, and the comparison below then demands that job 3
    // changed no byte.
    if (c.Expect) {
      c.Expect(Expected);
    }
    EXPECT_EQ(_Diff(ConfigFile(kSN), Expected), "equal");
    if (c.CheckTrace) {
      c.CheckTrace(*this);
    }
    if (c.CheckReread) {
      // Read into a fresh record, because the edited one would show the new values even if nothing
      // had reached the memory.
      EMU_INFO Again = ProbeRecord(kSN, r.Connection);
      ASSERT_EQ(RunJob(APP_JOB_GET_CONFIG, [&] { return APP_GetConfig(pOwner, &Again, RecordingOwner::OnDone); }), 0);
      c.CheckReread(Again);
    }
  }
  /* Offset and count of each call of a configuration-memory function. */
  std::vector<std::pair<uint32_t, uint32_t>> MemCalls(const char* sFn) const {
    // Offset and count are the second and third arguments in the trace. The order of the calls is
    // kept, so a row can compare the whole sequence.
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (const nlohmann::json& a : Calls(sFn)) {
      v.push_back({a[1].get<uint32_t>(), a[2].get<uint32_t>()});
    }
    return v;
  }
};

/* What every write-back of a record read from an erased memory stores: USB
 * address and setting byte 1 as 0, the empty nickname's NUL, DHCP. */
void _ErasedWriteBack(std::vector<uint8_t>& m) {
  // The erased 0xFF is above the highest USB address (3) and the highest setting byte 1 (2), so
  // both are read as 0 and stored as 0. DHCP needs no line here, since the erased address bytes
  // already mean it and stay 0xFF.
  m[0] = 0;
  m[1] = 0;
  m[80] = 0;
}

TEST_F(ConfigMem, SettingsReadAndWrittenBack) {
  // One worker serves the whole table, while Run calls StartSim again for each row with that row's
  // configuration.
  StartWorker();
  using M = std::vector<uint8_t>;
  // Neighbouring rows mark the limits. Byte 154 holds the fixed VTref in steps of 100 mV: 1249
  // gives 12, 1250 gives 13, 3400 is held at 33, and 0 (automatic) gives 0xFF. The boot mode sits
  // in the top two bits of byte 142 and the other six must survive: 0x2A becomes 0x6A for
  // CMSIS-DAPv2 and 0xAA for CMSIS-DAPv1, and 0x4F becomes 0xCF for the probe's own mode.
  const CASE aCase[] = {
      {"erased memory", {}, nullptr,
       [](const EMU_INFO& r) {
         EXPECT_EQ(r.USBAddr, 0u);
         EXPECT_EQ(r.SettingByte1, 0);
         EXPECT_STREQ(r.acNickname, "");
         EXPECT_EQ(r.DHCP, 1);
         EXPECT_EQ(r.SettingWord8, 0xFFFFFFFFu);
       },
       nullptr, 0, _ErasedWriteBack, nullptr, nullptr, false},
      {"identity bytes", {},
       [](M& m) { _Put(m, 0, {7, 9}); _Put(m, 8, _U32LE(0xCAFEF00D)); _Put(m, 32, {0x2A, 0x01, 0xA8, 0xC0}); },
       [](const EMU_INFO& r) {
         EXPECT_EQ(r.USBAddr, 0u);       /* above 3 */
         EXPECT_EQ(r.SettingByte1, 0);   /* above 2 */
         // Stored at offset 8 as 0D F0 FE CA. Unlike the two bytes before it, this word is taken
         // without a range check and goes back unchanged.
         EXPECT_EQ(r.SettingWord8, 0xCAFEF00Du);
         // The stored address switches DHCP off; with the erased address bytes of the first row it
         // was on.
         EXPECT_EQ(r.DHCP, 0);
         EXPECT_EQ(r.IPAddr, 0x2A01A8C0u);  /* 192.168.1.42: the first octet at 35, in the low byte */
       },
       [](EMU_INFO& r) { r.USBAddr = 3; r.SettingByte1 = 2; r.IPAddr = 10 | 1 << 8 | 2 << 16 | 3u << 24; },
       0, [](M& m) { _Put(m, 0, {3, 2}); m[80] = 0; _Put(m, 32, {3, 2, 1, 10}); }, nullptr, nullptr, false},
      {"fixed VTref 1249 mV", {{"caps_ex", {68}}}, nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.HasFixedVTref, 1); EXPECT_EQ(r.FixedVTref, 0); },
       [](EMU_INFO& r) { r.FixedVTref = 1249; }, 0, [](M& m) { _ErasedWriteBack(m); m[154] = 12; }, nullptr, nullptr, false},
      {"fixed VTref 1250 mV", {{"caps_ex", {68}}}, nullptr, nullptr, [](EMU_INFO& r) { r.FixedVTref = 1250; }, 0,
       [](M& m) { _ErasedWriteBack(m); m[154] = 13; }, nullptr, nullptr, false},
      {"fixed VTref 3400 mV", {{"caps_ex", {68}}}, nullptr, nullptr, [](EMU_INFO& r) { r.FixedVTref = 3400; }, 0,
       [](M& m) { _ErasedWriteBack(m); m[154] = 33; }, nullptr, nullptr, false},
      {"fixed VTref back to automatic", {{"caps_ex", {68}}}, [](M& m) { m[154] = 12; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.FixedVTref, 1200); EXPECT_EQ(r.FixedVTrefRead, 1200); },
       [](EMU_INFO& r) { r.FixedVTref = 0; }, 0, [](M& m) { _ErasedWriteBack(m); m[154] = 0xFF; }, nullptr, nullptr,
       false},
      {"nickname shortened from 20 to 5 characters", {}, [](M& m) { _PutText(m, 80, "ABCDEFGHIJKLMNOPQRST"); },
       [](const EMU_INFO& r) { EXPECT_STREQ(r.acNickname, "ABCDEFGHIJKLMNOPQRST"); },
       [](EMU_INFO& r) { strcpy(r.acNickname, "Short"); }, 0,
       [](M& m) { m[0] = 0; m[1] = 0; _PutText(m, 80, "Short"); },  /* bytes 86 to 100 keep "GHIJ...T" */
       nullptr, [](const EMU_INFO& r) { EXPECT_STREQ(r.acNickname, "Short"); }, false},
      {"CMSIS-DAPv2 boot mode", {{"list_name", "Zelvo CMSIS-DAP"}, {"caps_ex", {74, 87}}}, [](M& m) { m[142] = 0x2A; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.BootModes, 3); EXPECT_EQ(r.BootMode, EMU_BOOT_MODE_PROBE); },
       [](EMU_INFO& r) { r.BootMode = EMU_BOOT_MODE_CMSIS_DAP2; }, 0, [](M& m) { m[142] = 0x6A; }, nullptr, nullptr,
       false},
      {"CMSIS-DAPv1 boot mode", {{"list_name", "Zelvo CMSIS-DAP"}, {"caps_ex", {74}}}, [](M& m) { m[142] = 0x2A; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.BootModes, 1); }, [](EMU_INFO& r) { r.BootMode = EMU_BOOT_MODE_CMSIS_DAP1; },
       0, [](M& m) { m[142] = 0xAA; }, nullptr, nullptr, false},
      {"boot mode read back", {{"caps_ex", {87}}}, [](M& m) { m[142] = 0x4F; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.BootMode, EMU_BOOT_MODE_CMSIS_DAP2); },
       [](EMU_INFO& r) { r.BootMode = EMU_BOOT_MODE_PROBE; }, 0, [](M& m) { _ErasedWriteBack(m); m[142] = 0xCF; },
       nullptr, nullptr, false},
      {"servers: only the changed bit", {{"caps_ex", {38, 84, 85, 86}}}, [](M& m) { m[156] = 0xFA; },
       [](const EMU_INFO& r) {
         EXPECT_EQ(r.IsNetworkCapable, 1u);
         // FTP, Web and Telnet are bits 0, 1 and 2 of byte 156, so 0xFA reads as off, on, off.
         // Setting FTP gives 0xFB. Telnet is on in both the value and its Read twin, which counts
         // as no change, so bit 2 stays clear. In the next row, switching Web and Telnet off turns
         // 0x07 into 0x01.
         EXPECT_EQ(r.FTPOn, 0);
         EXPECT_EQ(r.WebOn, 1);
         EXPECT_EQ(r.TelnetOn, 0);
       },
       [](EMU_INFO& r) { r.FTPOn = 1; r.TelnetOnRead = 1; r.TelnetOn = 1; /* unchanged: not forced */ }, 0,
       [](M& m) { _ErasedWriteBack(m); m[156] = 0xFB; }, nullptr, nullptr, false},
      {"servers switched off", {{"caps_ex", {38, 84, 85, 86}}}, [](M& m) { m[156] = 0x07; }, nullptr,
       [](EMU_INFO& r) { r.WebOn = 0; r.TelnetOn = 0; }, 0, [](M& m) { _ErasedWriteBack(m); m[156] = 0x01; },
       nullptr, nullptr, false},
      {"servers of a probe that is not network capable", {{"caps_ex", {84, 85, 86}}}, [](M& m) { m[156] = 0x00; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.HasFTP, 0); }, [](EMU_INFO& r) { r.HasFTP = 1; r.FTPOn = 1; }, 0,
       _ErasedWriteBack, nullptr, nullptr, false},
      {"WiFi texts", {{"caps_ex", {67}}},
       [](M& m) { _PutText(m, 1416, "OldNet", false); m[1422] = 0x80; _PutText(m, 1448, "oldpass"); },
       [](const EMU_INFO& r) { EXPECT_STREQ(r.acWiFiSSID, "OldNet"); EXPECT_STREQ(r.acWiFiPass, "oldpass"); },
       [](EMU_INFO& r) {
         // Both 32-byte fields are cleared first, because strcpy leaves the bytes behind its NUL
         // alone and the row expects zeros there in the memory.
         memset(r.acWiFiSSID, 0, 32);
         memset(r.acWiFiPass, 0, 32);
         strcpy(r.acWiFiSSID, "LabNet");
         strcpy(r.acWiFiPass, "s3cr3t-Pass");
       },
       0,
       [](M& m) {
         _ErasedWriteBack(m);
         // The two fields at 1416 and 1448 are stored whole, with zeros after the text, which also
         // removes the 0x80 that ended the unterminated old SSID. The nickname behaves
         // differently: its old bytes behind the new NUL stay.
         std::fill(m.begin() + 1416, m.begin() + 1480, 0);
         _PutText(m, 1416, "LabNet");
         _PutText(m, 1448, "s3cr3t-Pass");
       },
       nullptr, [](const EMU_INFO& r) { EXPECT_STREQ(r.acWiFiPass, "s3cr3t-Pass"); }, false},
      {"eco mode", {{"caps_ex", {79}}}, [](M& m) { m[1483] = 0x81; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.HasEcoMode, 1); EXPECT_EQ(r.EcoMode, 0u); },  /* bit 7: unset */
       [](EMU_INFO& r) { r.EcoMode = 2; }, 0, [](M& m) { _ErasedWriteBack(m); m[1483] = 2; }, nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.EcoMode, 2u); }, false},
      {"fixed eco only", {{"caps_ex", {80}}}, [](M& m) { m[1483] = 0x03; },
       [](const EMU_INFO& r) { EXPECT_EQ(r.HasEcoFixed, 1); EXPECT_EQ(r.HasEcoMode, 0); }, nullptr, 0,
       [](M& m) { _ErasedWriteBack(m); m[1483] = 0; }, nullptr, nullptr, false},
      {"maximum SWO speed", {{"caps_ex", {23}}, {"swo_base_freq", 50000000}, {"swo_min_div", 1}}, nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.HasSWOSpeed, 1); EXPECT_EQ(r.MaxSWOSpeed, 50000u); }, nullptr, 0,
       [](M& m) { _ErasedWriteBack(m); _Put(m, 138, _U32LE(50000)); }, nullptr, nullptr, false},
      {"VCOM switched on", {{"caps_ex", {48}}}, [](M& m) { m[137] = 0; }, nullptr,
       [](EMU_INFO& r) { r.HasVCOM = 1; r.VCOMOnRead = 0; r.VCOMOn = 1; }, 0,
       [](M& m) { _ErasedWriteBack(m); m[137] = 1; }, nullptr, nullptr, false},
      {"USB driver switched to the maker's", {{"caps_ex", {61}}}, [](M& m) { m[142] = 0xF7; }, nullptr,
       [](EMU_INFO& r) { r.USBDrvSwitchable = 1; r.WinUSBRead = 1; r.WinUSB = 0; }, 0,
       [](M& m) { _ErasedWriteBack(m); m[142] = 0xFF; }, nullptr, nullptr, false},
      {"network probe", {{"connection", "ip"}, {"ip", "10.0.0.9"}}, nullptr, nullptr,
       [](EMU_INFO& r) { r.DHCP = 0; r.IPAddr = 10 | 0u << 8 | 0u << 16 | 9u << 24; r.SubnetMask = 0x00FFFFFFu; },
       0, [](M& m) { _ErasedWriteBack(m); _Put(m, 32, {9, 0, 0, 10}); _Put(m, 36, {0, 0xFF, 0xFF, 0xFF}); },
       [](ConfigMem& t) {
         // The trace is walked in order because the selection has to come before the write, and
         // separate lists of calls for each function would not show which came first.
         bool SelectedFirst = false;
         for (const nlohmann::json& j : t.TraceJson()) {
           std::string Fn = j.value("fn", "");
           if (Fn == "VEZOREVI_EMU_SelectIPBySN") {
             EXPECT_EQ(j["args"][0], kSN);
             SelectedFirst = true;
           }
           if (Fn == "VEZOREVI_WriteEmuConfigMem") {
             EXPECT_TRUE(SelectedFirst);
           }
         }
         // Catches a run with neither a selection nor a write, in which the check inside the loop
         // would never be reached.
         EXPECT_TRUE(SelectedFirst);
       },
       nullptr, false},
      {"size discovery of a 1024-byte memory", {{"config_mem", {{"size", 1024}}}}, nullptr, nullptr, nullptr, 0,
       _ErasedWriteBack,
       [](ConfigMem& t) {
         // One byte is tried at each multiple of 256 until a read fails. Here that happens at
         // 1024, which becomes the size, and the whole memory is then read in one call.
         EXPECT_EQ(t.MemCalls("ReadEmuConfigMem"),
                   (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {256, 1}, {512, 1}, {768, 1}, {1024, 1}, {0, 1024}}));
         EXPECT_EQ(t.MemCalls("WriteEmuConfigMem"), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1024}}));
       },
       nullptr, false},
      {"a memory of 1000 bytes is written up to 768", {{"config_mem", {{"size", 1000}}}, {"caps_ex", {67, 79}}},
       [](M& m) { std::fill(m.begin() + 768, m.end(), 0x5A); }, nullptr,
       [](EMU_INFO& r) { strcpy(r.acWiFiSSID, "Far"); r.EcoMode = 1; }, 0, _ErasedWriteBack,
       [](ConfigMem& t) {
         // 768 is the last multiple of 256 that fits into 1000 bytes, so the 0x5A bytes from 768
         // on must stay. The edited SSID (offset 1416) and eco mode (1483) lie beyond the memory,
         // and the job still returns 0.
         EXPECT_EQ(t.MemCalls("WriteEmuConfigMem"), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 768}}));
       },
       nullptr, false},
      {"secure partition switched on", {{"caps_ex", {26}}, {"secure_area", false}}, nullptr,
       [](const EMU_INFO& r) {
         EXPECT_EQ(r.SecureSupported, 1);
         // The state is readable because the row configures "secure_area". A later row leaves that
         // key out and expects SecureReadable to be 0.
         EXPECT_EQ(r.SecureReadable, 1);
         EXPECT_EQ(r.SecureOn, 0);
       },
       [](EMU_INFO& r) { r.SecureOn = 1; }, 0, _ErasedWriteBack, nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.SecureOn, 1); }, false},
      {"secure partition refused: nothing written", {{"caps_ex", {26}}, {"secure_area", false}, {"secure_area_refuse", true}},
       nullptr, nullptr, [](EMU_INFO& r) { r.SecureOn = 1; strcpy(r.acNickname, "Changed"); }, -1, nullptr,
       [](ConfigMem& t) { EXPECT_TRUE(t.Calls("WriteEmuConfigMem").empty()); }, nullptr, false},
      {"secure partition the probe cannot tell", {{"caps_ex", {26}}}, nullptr,
       [](const EMU_INFO& r) { EXPECT_EQ(r.SecureSupported, 1); EXPECT_EQ(r.SecureReadable, 0); },
       [](EMU_INFO& r) { r.SecureOn = 1; }, 0, _ErasedWriteBack,
       [](ConfigMem& t) {
         // The record asks for the secure partition, but its state could not be read, so the
         // command must not be sent. The job still succeeds and writes the memory back.
         for (const nlohmann::json& j : t.TraceJson()) {
           EXPECT_NE(j.value("command", ""), "SetEmuSecureArea 0x4000000");
         }
       },
       nullptr, false},
      {"first read fails: nothing written",
       {{"faults", {{{"call", "ReadEmuConfigMem"}, {"once", true}, {"result", -1}}}}}, nullptr, nullptr,
       [](EMU_INFO& r) { strcpy(r.acNickname, "Changed"); }, -1, nullptr,
       [](ConfigMem& t) { EXPECT_TRUE(t.Calls("WriteEmuConfigMem").empty()); }, nullptr, true},
      {"write refused", {{"faults", {{{"call", "WriteEmuConfigMem"}, {"result", -1}}}}}, nullptr, nullptr,
       [](EMU_INFO& r) { strcpy(r.acNickname, "Changed"); }, -1, nullptr, nullptr, nullptr, false},
  };
  for (const CASE& c : aCase) {
    Run(c);
  }
  /* The password went only into the memory: not into the owner's texts nor the library's trace. */
  EXPECT_EQ(Rec.LogText().find("s3cr3t"), std::string::npos);
  // Looking for the beginning of the password also finds a copy that was cut short.
  EXPECT_EQ(TestReadFile(getenv("SIMPROBE_TRACE"), "").find("s3cr3t"), std::string::npos);
}

TEST_F(ConfigMem, NoBufferNoWrite) {
  StartWorker();
  // SkipRead is true because the allocations of job 2 would otherwise be counted and the failure
  // would strike before job 3.
  CASE c = {"no memory for the buffer", {}, nullptr, nullptr, [](EMU_INFO& r) { strcpy(r.acNickname, "Changed"); }, -1,
            nullptr, [](ConfigMem& t) { EXPECT_TRUE(t.Calls("WriteEmuConfigMem").empty()); }, nullptr, true};
  // Armed ahead of Run, so the steps of Run before job 3 must not take from the counted
  // allocations.
  SYS_TEST_FailAllocationsAfter(1, 1);  /* the job record, then the buffer of the whole memory */
  Run(c);
  // The failure setting is global to the process and has to be cleared before another test
  // allocates.
  SYS_TEST_FailAllocations(0);
}

TEST_F(ConfigMem, UnknownUSBProbeIsWarnedAbout) {
  Sim.Config["probes"] = {UsbProbe(kSN)};
  StartSim();
  StartWorker();
  // The library knows kSN and not 999, so neither job can find the probe of this record.
  EMU_INFO r = ProbeRecord(999);
  // The answer to the warning comes late, so the jobs are also exercised with a box that stays
  // open for a while.
  Rec.AnswerDelayMs = 30;
  EXPECT_EQ(RunJob(APP_JOB_GET_CONFIG, [&] { return APP_GetConfig(pOwner, &r, RecordingOwner::OnDone); }), -1);
  EXPECT_EQ(RunJob(APP_JOB_SET_CONFIG, [&] { return APP_SetConfig(pOwner, &r, RecordingOwner::OnDone); }), -1);
  std::vector<RecordingOwner::BOX> Boxes = Rec.Boxes();
  // One box per job. The assertion stops the test here because the lines below index the list.
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Type, GUI_MSGBOX_WARNING);
  EXPECT_EQ(Boxes[0].Title, "Zelvo Configurator Warning");
  // rfind with position 0 can match at the start alone, which makes this a check of how the text
  // begins.
  EXPECT_EQ(Boxes[0].Text.rfind("Could not connect to specified probe/ programmer. If you have more than one", 0), 0u);
  // The trace was not marked in this test, so the check covers both jobs.
  EXPECT_TRUE(Calls("WriteEmuConfigMem").empty());
}

}  // namespace
