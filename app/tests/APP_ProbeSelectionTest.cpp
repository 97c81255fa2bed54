/* Probe selection and opening on the simulated library: one table of
 * selections (project settings and the command line's override) with the
 * call the trace must show or the error they must give, the gang flag by
 * product id, opening twice, the project's script file, the version lines
 * and the scan-chain connection. */
#include "APP_ConnTestSupport.h"

// One project serves the whole table, so a row begins by closing the probe and putting its own
// selection in place. SerialNo decides what is checked: a non-zero value wants an open probe and
// its serial number in the log, 0 wants the exact error text and no VEZOREVI_OpenEx.
TEST_F(ConnTest, SelectionsReachTheLibraryOrAreReported) {
  static const struct {
    const char* sName;
    bool        Override;    /* through the command line's settings */
    uint8_t     HostIF;
    uint32_t    Number;
    const char* sText;       /* host or nickname */
    // Searched for as a piece of the trace. The rows for an unknown nickname and an unknown host
    // hold just the function name, so their arguments are not checked.
    const char* sCall;       /* trace of the selection */
    int         SerialNo;    /* the probe that opened; 0: none */
    const char* sError;
  } _aCase[] = {
      {"USB port", false, 0, 3, "", "\"fn\":\"VEZOREVI_SelectUSB\",\"args\":[3]", 200003, nullptr},
      {"serial number", false, 1, 123456, "", "\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\",\"args\":[123456]", 123456,
       nullptr},
      {"nickname", true, 4, 0, "BENCH", "\"fn\":\"ZELVO_EMU_SelectByUSBNickname\",\"args\":[\"BENCH\"]", 200003,
       nullptr},
      {"IP address", false, 2, 0, "127.0.0.1", "\"fn\":\"VEZOREVI_SelectIP\",\"args\":[\"127.0.0.1\",0]", 300001,
       nullptr},
      {"host alias", false, 2, 0, "lab-probe", "\"fn\":\"VEZOREVI_SelectIP\",\"args\":[\"lab-probe\",0]", 300001,
       nullptr},
      {"unknown serial number", false, 1, 999, "", "\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\",\"args\":[999]", 0,
       "Probe/ Programmer with SN 999 not found.\nCheck the project settings and your connected probe/ programmer."},
      {"unknown nickname", true, 4, 0, "NOBODY", "ZELVO_EMU_SelectByUSBNickname", 0,
       "Probe/ Programmer with nickname \"NOBODY\" not found."},
      {"unknown host", false, 2, 0, "10.9.9.9", "VEZOREVI_SelectIP", 0, "Probe/ Programmer at 10.9.9.9 not found."},
      {"empty USB port", true, 0, 7, "", "\"fn\":\"VEZOREVI_SelectUSB\",\"args\":[7]", 0,
       "Probe/ Programmer on USB port 7 not found."},
  };
  Open();
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    // A probe left open by the row before would be kept (see OpeningTwiceDoesNotReopen), and this
    // row's selection call would be missing from the trace.
    APP_CloseProbe();
    if (c.Override) {
      APP_CONNECT_SETTINGS s;
      std::memset(&s, 0, sizeof(s));
      s.HostIF = c.HostIF;
      s.Number = c.Number;
      UTIL_CopyString(s.acNickname, c.sText, sizeof(s.acNickname));
      APP_OverrideConnectSettings(&s);
    } else {
      // Drops the override of an earlier row, which would otherwise win over the project settings
      // written next.
      APP_OverrideConnectSettings(nullptr);
      General([&](PROJ_GENERAL& g) {
        g.ConnectMode = c.HostIF;
        // The number goes into both fields, and ConnectMode picks the one that counts. The cast
        // keeps the low byte: 123456 becomes port 64, which is not used when selecting by serial
        // number.
        g.USBPort = (uint8_t)c.Number;
        g.USBSerialNo = c.Number;
        UTIL_CopyString(g.HostName, c.sText, sizeof(g.HostName));
      });
    }
    Sim().MarkTrace();
    Gui.ClearLog();
    APP_BeginOperation("Opening ...");
    int Open = APP_OpenProbe(1, 1);
    // Errors are collected while the operation runs and shown in one box when it ends, so
    // LastError() has to be read after this call.
    APP_EndOperation();
    EXPECT_GE(TraceIndex(c.sCall), 0);
    EXPECT_EQ(Open, c.SerialNo != 0 ? 1 : 0);
    if (c.SerialNo != 0) {
      EXPECT_TRUE(Logged("Probe/ Programmer S/N: " + std::to_string(c.SerialNo))) << Gui.LogText();
      EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_TIF_Select\",\"args\":[1]"), 0);
    } else {
      EXPECT_EQ(LastError(), c.sError);
      EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_OpenEx\""), 0u);
    }
  }
}

// 28 and 43 lie next to the gang ids 27 and 42 and must give 0, so a single range from 27 to 49
// would not pass.
TEST_F(ConnTest, GangProgrammersByProductId) {
  static const struct {
    uint32_t Id;
    bool     Gang;
  } _aCase[] = {{27, true}, {30, true}, {41, true}, {42, true}, {48, true}, {49, true}, {28, false}, {43, false},
                {10, false}};
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.Id);
    Sim().Config["probes"][0]["product_id"] = c.Id;
    Open();
    ASSERT_TRUE(APP_OpenProbe(0, 0));
    EXPECT_EQ(APP_IsGangProgrammer(), c.Gang ? 1 : 0);
    APP_CloseProbe();
    EXPECT_EQ(APP_IsGangProgrammer(), 0);
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

// The second call must succeed with the probe already open: two calls, but one VEZOREVI_OpenEx and
// one product id query.
TEST_F(ConnTest, OpeningTwiceDoesNotReopen) {
  Open();
  EXPECT_TRUE(APP_OpenProbe(1, 0));
  EXPECT_TRUE(APP_OpenProbe(1, 0));
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_OpenEx\""), 1u);
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_EMU_GetProductId\""), 1u);
  APP_CloseProbe();
  EXPECT_FALSE(APP_IsProbeOpen());
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_Close\""), 1u);
}

TEST_F(ConnTest, TheProjectsScriptFileIsLoadedOrTheRefusalReported) {
  Open();
  TestWriteFile(P("board.pcs"), "int HandleBeforeFlashProg() { return 0; }\n");
  TestWriteFile(P("broken.pcs"), "int HandleBeforeFlashProg() {\n  return 0\n}\n");
  Cpu([](PROJ_CPU& c) {
    c.UseScriptFile = 1;
    UTIL_CopyString(c.ScriptFile, "board.pcs", sizeof(c.ScriptFile));
  });
  Sim().MarkTrace();
  Gui.ClearBoxes();
  APP_BeginOperation("Opening ...");
  EXPECT_TRUE(APP_OpenProbe(1, 1));
  APP_EndOperation();
  // The project holds the bare file name, but the command must carry the full path. Its quotes
  // appear escaped because the trace is JSON.
  EXPECT_GE(TraceIndex("{\"command\":\"scriptfile = \\\"" + P("board.pcs") + "\\\"\"}"), 0);
  EXPECT_TRUE(ErrorBoxes().empty()) << LastError();
  APP_CloseProbe();
  /* a file that does not compile: refused by the library's command, and
   * the project's script context is not made */
  APP_BeginOperation("Settings ...");
  // The probe was closed above, so changing the setting is enough to have the script compiled and
  // refused.
  Cpu([](PROJ_CPU& c) { UTIL_CopyString(c.ScriptFile, "broken.pcs", sizeof(c.ScriptFile)); });
  APP_EndOperation();
  /* the library's message first, then ours */
  EXPECT_EQ(LastError(), P("broken.pcs") + ":3: expected \";\", found \"}\"\nFailed to compile script file 'broken.pcs'.");
  EXPECT_EQ(APP_GetScriptCtx(APP_SCRIPT_CTX_PROJECT)->pCode, nullptr);
  APP_BeginOperation("Opening ...");
  // A refused script is reported but does not keep the probe from opening.
  EXPECT_TRUE(APP_OpenProbe(1, 1));
  APP_EndOperation();
  EXPECT_TRUE(Has(LastError(), "Failed to load script file \"" + P("broken.pcs") + "\": " + P("broken.pcs") +
                                   ":3: expected \";\", found \"}\""))
      << LastError();
}

TEST_F(ConnTest, VersionLinesNameTheLibraryVersionAndDate) {
  // 71234 must print as V7.12z08: 7 and 12 come first, and the remaining 34 is more than the 26
  // letters, so it becomes z and 08 for the 8 left over.
  Sim().Config["library"]["dll_version"] = 71234;
  Sim().Config["library"]["compile_date"] = "Dec 24 2026 08:15:00";
  Open();
  APP_LogVersions();
  std::vector<std::string> Lines = Gui.LogLines();
  ASSERT_GE(Lines.size(), 2u);
  EXPECT_EQ(Lines[0].find(std::string(APP_GetVersionText()) + " (Parvi compiled "), 0u) << Lines[0];
  EXPECT_EQ(Lines[1], "VezorEVI.dll V7.12z08 (DLL compiled Dec 24 2026 08:15:00)\n");
}

// APP_ConnectForScanChain() returns null on success and otherwise the text of the step that
// failed. The three parts cover success, a probe that is not found and a target that does not
// answer.
TEST_F(ConnTest, ScanChainConnectionNamesWhatFailed) {
  Open();
  int Dev = MCUDB_FindDevice("SIM-CM4F");
  EXPECT_EQ(APP_ConnectForScanChain(0, Dev, 1000), nullptr);
  EXPECT_GE(TraceIndex("{\"command\":\"Device = SIM-CM4F\"}"), 0);
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_SetSpeed\",\"args\":[1000]"), 0);
  APP_CloseProbe();
  APP_CONNECT_SETTINGS s;
  std::memset(&s, 0, sizeof(s));
  s.HostIF = APP_HOSTIF_USB_SN;
  s.Number = 42;
  APP_OverrideConnectSettings(&s);
  EXPECT_STREQ(APP_ConnectForScanChain(0, Dev, 1000), "Could not connect to probe/ programmer.");
  APP_OverrideConnectSettings(nullptr);
  PROJ_SetModified(0);
  PROJ_Close();
  // The fault is set before Open(). Now the probe opens and just the connection to the target
  // fails, which must give the other text.
  Sim().Config["library"]["faults"] = {{{"call", "Connect"}, {"result", -1}}};
  Open();
  EXPECT_STREQ(APP_ConnectForScanChain(0, Dev, 1000), "Could not connect to target.");
}
