/* The target connection on the simulated library: the sequence as the
 * trace shows it, the status fields and log lines, the CPU clock and core
 * id checks, each failure with its one error, disconnecting at the end of a
 * failed operation, starting the application and the indicators. */
#include "APP_ConnTestSupport.h"
#include "FLASH_ENGINE.h"

// Connects to the simulated probe library and judges the result by its call trace, the status
// fields, the log and the error boxes. Cases set up the simulation's Config and the project
// through helpers such as Cpu, General and Production, call a TARGET_ function, and compare
// positions in the trace to prove the order of commands. Trace and log add up within a case, so
// MarkTrace and ClearLog separate its stages. The table-driven cases clear the project's modified
// flag and close it before the next row opens it again.
TEST_F(ConnTest, ConnectTellsTheLibraryTheDeviceAndCachesInOrder) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0) << LastError();
  EXPECT_TRUE(TARGET_IsConnected());
  int Device = TraceIndex("{\"command\":\"Device = SIM-CM4F\"}");
  int Exclude = TraceIndex("{\"command\":\"ExcludeFlashCacheRange 0x0-0xFFFFFFFF\"}");
  int MemCache = TraceIndex("{\"command\":\"SetEnableMemCache  0\"}");
  int FlashCache = TraceIndex("{\"command\":\"SetAllowFlashCache 0\"}");
  // TraceIndex gives a negative value for a missing entry, so this check and the rising chain
  // after it also prove that the later commands were sent.
  ASSERT_GE(Device, 0);
  EXPECT_LT(Device, Exclude);
  EXPECT_LT(Exclude, MemCache);
  EXPECT_LT(MemCache, FlashCache);
  int Reset = TraceIndex("\"fn\":\"VEZOREVI_Reset\"");
  ASSERT_GE(Reset, 0) << "the project's Reset step";
  int Halt = TraceIndex("\"fn\":\"VEZOREVI_Halt\"");
  EXPECT_TRUE(Halt < 0 || Halt > Reset) << "halted before an init sequence that starts with Reset";
  EXPECT_EQ(Gui.StatusText(1), "Connected");
  EXPECT_EQ(Gui.StatusText(2), "Core Id: 0x4BA00477");
  EXPECT_EQ(Gui.StatusText(3), "Speed: 4000 kHz");
  EXPECT_EQ(Gui.StatusText(0), "Ready");
  EXPECT_TRUE(Logged("VTarget = 3.300V"));
  EXPECT_TRUE(Logged("Connected successfully"));
  APP_MENU_STATE Menu;
  APP_GetMenuState(&Menu);
  EXPECT_EQ(Menu.IsTargetConnected, 1);
  /* connected already: nothing is done again */
  Gui.ClearLog();
  // Without the mark, the count below would include the VEZOREVI_Connect of the first connection.
  Sim().MarkTrace();
  EXPECT_EQ(TARGET_Connect(), 0);
  EXPECT_FALSE(Logged("Connecting ..."));
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_Connect\""), 0u);
  TARGET_Disconnect();
  EXPECT_FALSE(TARGET_IsConnected());
  EXPECT_EQ(Gui.StatusText(1), "Not connected");
  EXPECT_FALSE(APP_IsProbeOpen());
}

TEST_F(ConnTest, CPUClockOfADeviceWhoseAlgorithmUsesIt) {
  static const struct {
    uint32_t    TargetHz;
    uint8_t     AutoSpeed;
    uint32_t    ClockSpeed;
    const char* sLog;
    bool        Warns;
  } _aCase[] = {
      {64000000, 1, 0, "CPU clock frequency: 64000 kHz (Auto detected)", false},
      {40000000, 0, 48000000, "CPU clock frequency: 48000 kHz (Measured: 40000 kHz)", false},
      {38000000, 0, 48000000, "CPU clock frequency: 48000 kHz (Measured: 38000 kHz)", true},
  };
  // The last two rows enclose the tolerance: 40000 kHz is about 17 percent below the selected
  // 48000 and passes quietly, 38000 is about 21 percent below and warns. The connection succeeds
  // in both.
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.TargetHz);
    Sim().Config["targets"] = {{"board1", {{"cpu_hz", c.TargetHz}}}};
    Open();
    UseDevice("SIM-CLK");
    Cpu([&](PROJ_CPU& p) {
      p.UseAutoSpeed = c.AutoSpeed;
      p.ClockSpeed = c.ClockSpeed;
    });
    Gui.ClearLog();
    ASSERT_EQ(TARGET_Connect(), 0) << LastError();
    EXPECT_TRUE(Logged(c.sLog)) << Gui.LogText();
    EXPECT_EQ(Logged("Measured CPU clock frequency is lower than selected. (Measured: 38000 kHz, Selected: 48000 kHz)"),
              c.Warns);
    // With auto speed the measured clock is used; without it the project's value is, even when the
    // measurement is lower.
    EXPECT_EQ(TARGET_GetCPUClock(), c.AutoSpeed ? c.TargetHz : c.ClockSpeed);
    EXPECT_EQ(FLASH_GetCPUClock(), TARGET_GetCPUClock()) << "the flash engine's clock";
    TARGET_Disconnect();
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

TEST_F(ConnTest, ADeviceWithoutClockAlgorithmsLogsNoClock) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  EXPECT_FALSE(Logged("CPU clock frequency"));
  EXPECT_EQ(TARGET_GetCPUClock(), 0u);
  EXPECT_EQ(FLASH_GetCPUClock(), 0u);
}

TEST_F(ConnTest, AMaskedCoreIdMismatchOnlyWarns) {
  Open();
  Cpu([](PROJ_CPU& c) {
    // The mask ignores the top hex digit and bits 12 to 23. The found 0x4BA00477 becomes
    // 0x0B000477 and the expected value 0x02000677, so they differ, yet the connection stands.
    c.CheckCoreID = 1;
    c.CoreID = 0x12345677;
    c.CoreIDMask = 0x0F000FFF;
  });
  ASSERT_EQ(TARGET_Connect(), 0);
  EXPECT_TRUE(Logged("Unexpected core ID. (Found: 0x4BA00477, Expected: 0x12345677, Mask: 0x0F000FFF)"));
  EXPECT_TRUE(Logged("Found 1 JTAG device. Core ID: 0x4BA00477"));
  TARGET_Disconnect();
  /* the device's expected id matches under that mask */
  Gui.ClearLog();
  // 0x6BA02477 also becomes 0x0B000477 under the mask, although the full ids differ.
  Cpu([](PROJ_CPU& c) { c.CoreID = 0x6BA02477; });
  ASSERT_EQ(TARGET_Connect(), 0);
  EXPECT_FALSE(Logged("Unexpected core ID."));
}

TEST_F(ConnTest, EveryFailureIsOneErrorWithTheTroubleshootingLinesAndClosesTheProbe) {
  const std::string kGuide = "\nGeneral troubleshooting guide: " APP_HELP_TEXT;
  static const struct {
    const char* sName;
    const char* sDevice;  /* null: SIM-CM4F */
    const char* sFault;   /* library call that fails, or null */
    uint32_t    ChainId;  /* 0: the default chain */
    uint32_t    SerialNo; /* non-zero: select by this serial number */
    const char* sFirst;   /* the first error of the collection */
    const char* sFailure; /* the connection's failure text, followed by the guide */
  } _aCase[] = {
      {"unknown serial number", nullptr, nullptr, 0, 999,
       "Probe/ Programmer with SN 999 not found.\nCheck the project settings and your connected probe/ programmer.",
       "Failed to connect.\nCould not establish a connection to the Zelvo."},
      {"connect refused", nullptr, "Connect", 0, 0, nullptr,
       "Failed to connect.\nCould not establish a connection to target."},
      {"even core id", nullptr, nullptr, 0x4BA00476, 0, "Invalid core ID. (0x4BA00476)",
       "Failed to connect.\nFailed to verify core Id."},
      {"device with a guide text", "SIM-GUIDE", "Connect", 0, 0, nullptr,
       "Failed to connect.\nCould not establish a connection to target."},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    // Config outlives a row, so both branches write it; otherwise the fault of one row would also
    // fail the next one.
    if (c.sFault != nullptr) {
      Sim().Config["library"]["faults"] = {{{"call", c.sFault}, {"result", -1}}};
    } else {
      Sim().Config["library"]["faults"] = nlohmann::json::array();
    }
    if (c.ChainId != 0) {
      // A JTAG IDCODE has bit 0 set by definition, so an even id such as 0x4BA00476 is refused as
      // invalid, not just as unexpected.
      Sim().Config["targets"] = {{"board1", {{"jtag_chain", {{{"name", "DAP"}, {"irlen", 4}, {"idcode", c.ChainId}}}}}}};
    } else {
      Sim().Config.erase("targets");
    }
    Open();
    if (c.sDevice != nullptr) {
      UseDevice(c.sDevice);
    }
    Cpu([](PROJ_CPU& p) { p.CheckCoreID = 1; });
    if (c.SerialNo != 0) {
      General([&](PROJ_GENERAL& g) {
        g.ConnectMode = 1;
        g.USBSerialNo = c.SerialNo;
      });
    }
    Gui.ClearBoxes();
    EXPECT_EQ(TARGET_Connect(), 1);
    // Errors raised on the way are gathered into one box: the first cause at the start, then the
    // failure text with the guide.
    ASSERT_EQ(ErrorBoxes().size(), 1u);
    std::string sBox = LastError();
    std::string sExpected = c.sFailure + kGuide;
    if (c.sDevice != nullptr) {
      sExpected += " \nDevice specific guide: Check that the BOOT0 jumper of the board is open.";
    }
    EXPECT_TRUE(Has(sBox, sExpected)) << sBox;
    if (c.sFirst != nullptr) {
      EXPECT_EQ(sBox.find(c.sFirst), 0u) << sBox;
    }
    EXPECT_TRUE(Has(sBox, "Connect failed")) << sBox;
    EXPECT_FALSE(APP_IsProbeOpen());
    EXPECT_FALSE(TARGET_IsConnected());
    // The status field gets the failure text without the guide and the device's own hint.
    EXPECT_EQ(Gui.StatusText(0), c.sFailure);
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

TEST_F(ConnTest, WithTargetPowerTheFailurePathSwitchesThePowerOffOnClose) {
  Sim().Config["library"]["faults"] = {{{"call", "Connect"}, {"result", -1}}};
  Open();
  Production([](PROJ_PRODUCTION& p) {
    p.EnableTargetPower = 1;
    p.TargetPowerDelay = 0;
  });
  EXPECT_EQ(TARGET_Connect(), 1);
  int Supply = TraceIndex("{\"command\":\"SupplyPower = 1\"}");
  int Off = TraceIndex("{\"command\":\"DisablePowerSupplyOnClose\"}");
  EXPECT_GE(Supply, 0);
  // The command has to go out although the connection failed, or closing the probe would leave the
  // target powered.
  EXPECT_GT(Off, Supply);
}

TEST_F(ConnTest, AFailedOutermostOperationDisconnectsAtItsEnd) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  APP_BeginOperation("Programming ...");
  APP_ErrorOut("Failed to program sector 3");
  // The error alone does not drop the connection; it is kept until the outermost operation ends,
  // so steps still running inside that operation keep their probe.
  EXPECT_TRUE(TARGET_IsConnected());
  APP_EndOperation();
  EXPECT_FALSE(TARGET_IsConnected());
  EXPECT_FALSE(APP_IsProbeOpen());
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_Close\""), 0);
}

TEST_F(ConnTest, RXIDCodeOfAtMost32Characters) {
  Open();
  // 33 characters are refused with a log line. The call can come before a connection exists
  // because the code is kept and sent to the library on connecting.
  TARGET_SetRXIDCode(std::string(33, '1').c_str());
  EXPECT_TRUE(Logged("Set RXIDcode: \"" + std::string(33, '1') + "\" is not a valid RX IDCode (too long)."));
  TARGET_SetRXIDCode(std::string(32, 'A').c_str());
  ASSERT_EQ(TARGET_Connect(), 0);
  EXPECT_GE(TraceIndex("{\"command\":\"SetRXIDCode = " + std::string(32, 'A') + "\"}"), 0);
}

TEST_F(ConnTest, FixedVTrefIsSentBeforeTheDevice) {
  Open();
  Production([](PROJ_PRODUCTION& p) {
    p.EnableFixedVTref = 1;
    p.FixedVTref = 1800;
  });
  ASSERT_EQ(TARGET_Connect(), 0) << LastError();
  int VTref = TraceIndex("{\"command\":\"SetVTrefTmp 1800\"}");
  // A negative index would also be below the device's, hence this separate check that the command
  // was sent at all.
  EXPECT_GE(VTref, 0);
  EXPECT_LT(VTref, TraceIndex("{\"command\":\"Device = SIM-CM4F\"}"));
}

TEST_F(ConnTest, StartApplicationByResetPulseOrThroughTheDevice) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  Sim().MarkTrace();
  Gui.ClearLog();
  // With 1 the application is started by a pulse on the reset line, cleared first and then set,
  // after which the probe is closed.
  TARGET_StartApp(1);
  int Clr = TraceIndex("\"fn\":\"VEZOREVI_ClrRESET\"");
  EXPECT_GE(Clr, 0);
  EXPECT_GT(TraceIndex("\"fn\":\"VEZOREVI_SetRESET\""), Clr);
  EXPECT_FALSE(APP_IsProbeOpen());
  EXPECT_FALSE(TARGET_IsConnected());
  std::vector<std::string> Lines = Gui.LogLines();
  ASSERT_FALSE(Lines.empty());
  EXPECT_TRUE(Has(Lines.back(), "Target application started")) << Lines.back();
  Sim().MarkTrace();
  // The probe is closed by now, so this call has to open it and name the device again before it
  // can reset.
  TARGET_StartApp(0);
  int Device = TraceIndex("{\"command\":\"Device = SIM-CM4F\"}");
  EXPECT_GE(Device, 0);
  EXPECT_GT(TraceIndex("\"fn\":\"VEZOREVI_Reset\""), Device);
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_ClrRESET\""), 0u);
  EXPECT_FALSE(APP_IsProbeOpen());
}

TEST_F(ConnTest, BusyAndOKIndicatorsOfAStandAloneProgrammer) {
  Open();
  General([](PROJ_GENERAL& g) {
    g.ConnectMode = 1;
    g.USBSerialNo = 100010;  /* product id 10 */
  });
  TARGET_ActivateBusySignal();
  TARGET_DeactivateBusySignal();
  TARGET_ActivateOKSignal();
  TARGET_DeactivateOKSignal();
  std::vector<std::string> States;
  for (const std::string& l : Sim().Trace()) {
    // Cuts out the text from the key through the closing brackets; the added 2 takes in both
    // characters of ]].
    size_t p = l.find("\"states\":");
    if (Has(l, "INDICATORS_SetState") && p != std::string::npos) {
      States.push_back(l.substr(p, l.find("]]", p) + 2 - p));
    }
  }
  // Busy and OK differ in the first number, 2 and 3; activating ends in 1,1,0 and deactivating in
  // 0,0,1.
  EXPECT_EQ(States, (std::vector<std::string>{"\"states\":[[2,1,1,1,0]]", "\"states\":[[2,1,0,0,1]]",
                                               "\"states\":[[3,1,1,1,0]]", "\"states\":[[3,1,0,0,1]]"}));
  /* a probe without indicators gets none */
  APP_CloseProbe();
  General([](PROJ_GENERAL& g) { g.USBSerialNo = 123456; });
  // The four calls for the first probe are already in the trace, so counting starts afresh.
  Sim().MarkTrace();
  TARGET_ActivateBusySignal();
  EXPECT_EQ(TraceCount("INDICATORS_SetState"), 0u);
}
