/* Probe and target connect through the console binding: the library's text
 * commands in their order, the identity lines, the OEM editions, the
 * voltage and family checks, halt or start on connect and -ir. */
#include "TGT_TestBench.h"

namespace {

// Most tests call Start, change the settings and then connect probe and target in two separate
// steps, because the settings are read during those steps. Connect does it all at once where the
// defaults will do.
struct TgtConnect : public TgtBench {};

/* Index of the first command that starts with sPrefix, or -1. */
int CommandAt(const std::vector<std::string>& v, const std::string& sPrefix) {
  // Only the start of a command is compared, so a caller can leave out values that vary, such as a
  // path.
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].compare(0, sPrefix.size(), sPrefix) == 0) {
      return (int)i;
    }
  }
  return -1;
}

/* Position of the first trace line of the export sFn, or -1. */
int CallAt(const std::vector<nlohmann::json>& v, const std::string& sFn) {
  for (size_t i = 0; i < v.size(); ++i) {
    // An export must match by its full name, a text command by its beginning only. One index
    // covers both kinds, which makes their order comparable.
    if ((v[i].contains("fn") && v[i]["fn"] == sFn) ||
        (v[i].contains("command") && v[i]["command"].get<std::string>().compare(0, sFn.size(), sFn) == 0)) {
      return (int)i;
    }
  }
  return -1;
}

TEST_F(TgtConnect, ProbeConnectPrintsItsLinesAndSendsTheCommandsInStepOrder) {
  Start();
  // The settings have to be in place before TGT_ConnectProbe, which turns them into the library
  // calls checked below.
  TGT_SETTINGS* pSt = TGT_GetSettings();
  pSt->NoGUI = 1;
  pSt->USBSelectType = TGT_USB_SELECT_SN;
  pSt->SerialNo = 123456;
  UTIL_CopyString(pSt->acDevice, "SIM-CM4F", sizeof(pSt->acDevice));
  UTIL_CopyString(pSt->acDeviceParams, "opt=1", sizeof(pSt->acDeviceParams));
  std::string sScript = m_Dir.Write("probe.zscript", "// empty\n");
  UTIL_CopyString(pSt->acScriptFile, sScript.c_str(), sizeof(pSt->acScriptFile));
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN) << TB_Output();
  EXPECT_TRUE(TGT_IsProbeOpen());

  const char* const asLine[] = {"^Connecting to Zelvo\\.\\.\\.$", "^Zelvo is connected\\.$", "^Firmware: ",
                                "^Hardware: V\\d+\\.\\d\\d$", "^S/N: 123456$"};
  std::string sOut = TB_Output();
  size_t Pos = 0;
  // Each search starts behind the match before it, so the lines must appear in this order and not
  // merely be present.
  for (const char* s : asLine) {
    std::smatch m;
    // The rest needs a named string, because the match holds iterators into it that are still used
    // for Pos.
    std::string sRest = sOut.substr(Pos);
    ASSERT_TRUE(std::regex_search(sRest, m, std::regex(s, std::regex::multiline))) << s << "\n" << sOut;
    Pos += (size_t)m.position(0) + (size_t)m.length(0);
  }

  std::vector<nlohmann::json> T = Trace();
  int Suppress = CallAt(T, "SuppressGUI = 1");
  int Select = CallAt(T, "VEZOREVI_EMU_SelectByUSBSN");
  int Open = CallAt(T, "VEZOREVI_OpenEx");
  // Device name and parameters reach the library as one command, joined by a question mark.
  int Device = CallAt(T, "device = SIM-CM4F?opt=1");
  int Script = CallAt(T, "ScriptFile = ");
  // Only the first index needs this check: each later one must be greater than its predecessor, so
  // a missing call, -1, fails the chain.
  ASSERT_GE(Suppress, 0);
  EXPECT_LT(Suppress, Select);
  EXPECT_LT(Select, Open);
  EXPECT_LT(Open, Device);
  EXPECT_LT(Device, Script);
  std::vector<std::string> C = Commands();
  EXPECT_LT(CommandAt(C, "DisableInfoWinFlashDL"), CommandAt(C, "device = "));
}

TEST_F(TgtConnect, OEMEditionsAreRecognisedByStringAndSerialNumber) {
  struct CASE {
    const char* sProbe;  /* probe fields of the patch */
    const char* sFound;  /* line that must be there, or null */
    const char* sSN;     /* the S/N line */
    bool Little;         /* TESSOWA: little endian although big was set */
  };
  // Ostrevan is recognised either by its string or by serial number alone: 4870 qualifies without
  // any string, 4873 does not and is printed without the edition.
  const CASE aCase[] = {
      {R"("oem": "TESSOWA")", "^TESSOWA found !$", "^S/N: 123456$", true},
      {R"("oem": "OSTREVAN")", "^Ostrevan found !$", "^S/N: 123456 \\(OSTREVAN\\)$", false},
      {R"("serial": 4870)", "^Ostrevan found !$", "^S/N: 4870 \\(OSTREVAN\\)$", false},
      {R"("serial": 4873)", nullptr, "^S/N: 4873$", false},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sProbe);
    // Every row does its own Start within the child and hands back a single bool, so the checks
    // are folded into Ok instead of being separate EXPECTs.
    EXPECT_TRUE(InChild([&] {
      Start(std::string(R"({"probes": {)") + c.sProbe + "}}");
      // Big endian is set on purpose, so that the TESSOWA row can show the probe connect putting
      // it back to 0 while the other rows keep 1.
      TGT_GetSettings()->Endian = 1;
      bool Ok = TGT_ConnectProbe() == TGT_PROBE_OPEN && HasLine(c.sSN);
      Ok = Ok && (c.sFound == nullptr ? !HasLine("found !") : HasLine(c.sFound));
      Ok = Ok && (TGT_GetSettings()->Endian == (c.Little ? 0u : 1u));
      if (c.Little) {  /* the target connect sets the byte order in effect */
        // The && stops at a failed connect, so the trace is only consulted when the target connect
        // succeeded.
        Ok = Ok && TGT_Connect() == 0 && Calls("VEZOREVI_SetEndian").back()["args"][0] == 0;
      }
      return Ok;
    })) << TB_Output();
  }
}

TEST_F(TgtConnect, TargetVoltageBelow1000mVFailsTheConnect) {
  // The two values sit on either side of the limit: 999 mV fails, 1000 mV is just enough.
  for (int mV : {999, 1000}) {
    SCOPED_TRACE(mV);
    EXPECT_TRUE(InChild([&] {
      Start(R"({"targets": {"board": {"vtref_mv": )" + std::to_string(mV) + "}}}");
      // The probe opens at either voltage; only the target connect looks at the level.
      bool Ok = TGT_ConnectProbe() == TGT_PROBE_OPEN;
      int r = TGT_Connect();
      return Ok && (mV < 1000 ? r == -1 && HasLine("^ERROR: Could not connect to target\\.$") &&
                                    TGT_GetRunState() == TGT_RUNSTATE_NO_CONNECTION
                              : r == 0);
    }));
  }
}

TEST_F(TgtConnect, AnUnsupportedDeviceFamilyFailsTheConnect) {
  Start(R"({"devices": {"family": 2}})");
  // The family is not checked until the target connect, so opening the probe still succeeds.
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN);
  EXPECT_EQ(TGT_Connect(), -1);
  EXPECT_TRUE(HasLine("Device family 0x2 is not supported by GDBServer\\.")) << TB_Output();
  EXPECT_TRUE(HasLine("^ERROR: Could not connect to target\\.$"));
  EXPECT_EQ(TGT_GetRunState(), TGT_RUNSTATE_NO_CONNECTION);
}

TEST_F(TgtConnect, ARowWithoutRegisterSetFailsWithTheInternalError) {
  Start();
  // Both pointers of the row are null, so there is nothing to build a register set from.
  const TGT_CORE_FAMILY Row = {19, nullptr, nullptr};
  REGTAB Table;
  // The table is put into its empty state first, so the last check can show that the failed build
  // left no entries in it.
  REGTAB_Init(&Table);
  EXPECT_EQ(TGT_BuildRegisterSet(&Table, &Row, 0x130000FFu), -1);
  EXPECT_TRUE(HasLine("No register set available for the connected core / device family\\.")) << TB_Output();
  EXPECT_EQ(Table.paEntry, nullptr);
}

TEST_F(TgtConnect, AHaltedCoreIsStartedWithoutHaltOnConnect) {
  struct CASE { bool Halt; uint32_t RunState; size_t NumGo; };
  // With the core already halted, leaving HaltOnConnect off must cause exactly one Go and a core
  // running for GDB; turning it on must cause none.
  for (const CASE& c : {CASE{false, TGT_RUNSTATE_RUNNING_GDB, 1}, CASE{true, TGT_RUNSTATE_HALTED, 0}}) {
    SCOPED_TRACE(c.Halt);
    EXPECT_TRUE(InChild([&] {
      Start(R"({"targets": {"board": {"initial_state": "halted"}}})");
      TGT_GetSettings()->HaltOnConnect = c.Halt ? 1 : 0;
      bool Ok = TGT_ConnectProbe() == TGT_PROBE_OPEN && TGT_Connect() == 0;
      return Ok && TGT_GetRunState() == c.RunState && Calls("VEZOREVI_Go").size() == c.NumGo;
    }));
  }
}

TEST_F(TgtConnect, InitRegsWritesR0ToR15AndTheThumbBit) {
  Start();
  TGT_GetSettings()->InitRegs = 1;
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN);
  ASSERT_EQ(TGT_Connect(), 0);
  EXPECT_TRUE(HasLine("^Initializing CPU registers\\.\\.\\.$"));
  // The map keeps the last value written to each register, so its size counts distinct registers
  // rather than calls.
  std::map<uint32_t, uint32_t> Written;
  for (const nlohmann::json& j : Calls("VEZOREVI_WriteReg")) {
    Written[j["args"][0].get<uint32_t>()] = j["args"][1].get<uint32_t>();
  }
  // R0 to R15 and index 16 make 17. The count is checked first because operator[] would create a
  // missing register with value 0 and let the loop below pass.
  ASSERT_EQ(Written.size(), 17u);
  for (uint32_t i = 0; i <= 15; ++i) {
    EXPECT_EQ(Written[i], 0u) << i;
  }
  // Bit 24 is the Thumb bit of the Cortex-M status register; with it clear the core faults on its
  // first instruction, so this register cannot simply be zeroed like the rest.
  EXPECT_EQ(Written[16], 0x01000000u);
}

TEST_F(TgtConnect, AFailedHaltOnConnectRetriesAfterAReset) {
  // Only the first Halt fails, so the attempt after the reset goes through.
  Start(R"({"library": {"faults": [{"call": "Halt", "result": 1, "once": true}]}})");
  ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN);
  // The connect as a whole still succeeds: a first failed halt costs one reset and leaves the core
  // halted.
  ASSERT_EQ(TGT_Connect(), 0) << TB_Output();
  EXPECT_TRUE(HasLine("^Halting target device failed\\. Trying again with reset$"));
  EXPECT_EQ(Calls("VEZOREVI_Reset").size(), 1u);
  EXPECT_EQ(TGT_GetRunState(), TGT_RUNSTATE_HALTED);
}

TEST_F(TgtConnect, DisconnectClearsTheLibrarysBreakpointsAndClosesTheProbe) {
  Connect();
  // One breakpoint is left set, so that the disconnect has something to clear.
  EXPECT_NE(TGT_SetBP(Sym("break_here"), 2, 0, 0), 0u);
  TGT_Disconnect();
  EXPECT_FALSE(TGT_IsProbeOpen());
  EXPECT_EQ(TGT_GetRunState(), TGT_RUNSTATE_NO_CONNECTION);
  // The target description goes away with the connection, so a pointer fetched earlier must not be
  // used after this.
  EXPECT_EQ(REGTAB_GetTargetXML(), nullptr);
  std::vector<std::string> C = Commands();
  // The clearing is done in two ways: the text command for all of them and one ClrBPEx call for
  // the breakpoint in the list.
  EXPECT_GE(CommandAt(C, "ClrAllBPs"), 0);
  EXPECT_EQ(Calls("VEZOREVI_ClrBPEx").size(), 1u);
  EXPECT_EQ(Calls("VEZOREVI_Close").size(), 1u);
}

// The listener is a plain function without arguments, so it counts in a global.
int g_FlagChanges = 0;
void CountFlagChange() { ++g_FlagChanges; }

TEST_F(TgtConnect, EveryChangeOfAWatchedFlagIsToldToTheListeners) {
  TGT_AddFlagListener(CountFlagChange);
  // The second registration of the same function must be ignored; otherwise every count below
  // would rise by 2.
  TGT_AddFlagListener(CountFlagChange);  /* once only */
  // The counter is reset after the registration and before the connect, so the first count is the
  // probe opening alone.
  g_FlagChanges = 0;
  Connect();
  EXPECT_EQ(g_FlagChanges, 1) << "probe open";
  TGT_EnableSemihosting(1);
  EXPECT_EQ(g_FlagChanges, 2) << "semihosting on";
  TGT_SetSWOStarted(1);
  EXPECT_EQ(g_FlagChanges, 3) << "SWO capture on";
  uint32_t Dropped = 0;
  // The command succeeds but leaves the capture flag as it was, so the listeners are not called.
  ASSERT_GE(TGT_SWOControl(TGT_SWO_CMD_DROP, &Dropped), 0);
  EXPECT_EQ(g_FlagChanges, 3) << "the drop after a read changes no flag";
  TGT_Disconnect();
  // Three flags change here, yet the listeners are called once: the disconnect reports them
  // together.
  EXPECT_EQ(g_FlagChanges, 4) << "probe closed, semihosting and capture off";
  EXPECT_FALSE(TGT_IsSemihostingEnabled());
  EXPECT_FALSE(TGT_IsSWOStarted());
}

}  // namespace
