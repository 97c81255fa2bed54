/*
 * The connect and what it refuses, against the simulated probe and chip:
 * one table of connect failures, then 4-byte mode with the reset line,
 * power and reference voltage, interfaces, quad enable, the download-mode
 * set-up, detection and disconnect.
 */
#include "SPI_EngineTestSupport.h"

namespace {

// One row of the failure table. The two hooks exist because the simulated library, probe and chip
// are configured before Start, while project values are set after it. A null hook is skipped, so a
// row names only what differs from a connect that works.
struct CONNECT_FAILURE {
  const char*                                 sName;
  std::function<void(SpiEngineTest&)>         Configure;  /* library, probe or chip before Start */
  std::function<void(SpiEngineTest&)>         Project;    /* the project after Start */
  // Must be found among the errors the connect reports. Further errors beside it do not fail the
  // row.
  std::string                                 sError;
  bool                                        Opened;     /* the library was opened (and closed again) */
  // Rows that leave this out get nullptr and skip the order check. With a text, the test wants it
  // logged ahead of sError, which shows how far the connect got before it gave up.
  const char*                                 sLogged = nullptr;  /* also logged before the failure */
};

// Gives a project complete quad settings. Rows that need a broken set call this first and then
// overwrite one value, as QuadCommandsUnknown does with NumDummyCyclesQuad = 0; the other way
// round the 8 would come back.
void _Quad(SPI_FLASH_PARAMS& f) {
  f.UseQuadMode = 1;
  f.CmdReadDataQuad = 0x6B;
  f.CmdWritePageQuad = 0x32;
  f.NumDummyCyclesQuad = 8;
}

// Rows run from failures found after the library is open to parameter errors found before it. Only
// the rows with Opened false promise that the library is not touched. 999 mV is the highest
// refused voltage, since TargetPowerThreshold accepts 1000.
const CONNECT_FAILURE kFailures[] = {
    {"NoTargetPower", [](SpiEngineTest& t) { t.Target()["vtref_mv"] = 999; }, nullptr, "Target system has no power", true},
    {"VoltageCannotBeRead",
     [](SpiEngineTest& t) { t.Library()["faults"] = {{{"call", "GetHWStatus"}, {"result", -1}, {"once", true}}}; }, nullptr,
     "Could not read target voltage", true},
    {"QuadWithoutQspiInterface", [](SpiEngineTest& t) { t.Probe()["interfaces"] = {1, 5}; },
     [](SpiEngineTest& t) { t.Flash(_Quad); },
     "The connected probe/ programmer (S/N 123456) does not support the QSPI interface", true},
    {"SpiWithoutSpiInterface", [](SpiEngineTest& t) { t.Probe()["interfaces"] = {1}; }, nullptr,
     "The connected probe/ programmer (S/N 123456) does not support the SPI interface", true},
    {"GangProgrammer", [](SpiEngineTest& t) { t.Probe()["product_id"] = 27; }, nullptr,
     "Cannot connect to target flash through a gang programmer.", true},
    {"FixedVTrefRefused", nullptr, [](SpiEngineTest&) { TARGET_SetFixedVTref(1, 70000); },
     "Invalid value \"70000\" for SetVTrefTmp", true},
    {"ListEntryMissing", [](SpiEngineTest& t) { t.Library()["hide_entries"] = {1}; }, nullptr,
     "Cannot connect to target flash (API function not found).", true},
    {"ListFails", [](SpiEngineTest& t) { t.Chip()["spi_out_of_memory"] = "always"; }, nullptr,
     "Failed to connect to target flash.", true},
    {"QuadCommandsUnknown", nullptr,
     [](SpiEngineTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { _Quad(f); f.NumDummyCyclesQuad = 0; }); },
     "Cannot use Quad Mode. ReadDataQuad, WritePageQuad or NumDummyCyclesQuad are unknown!", true, "O.K."},
    /* the found device cannot configure the project's quad mode: the selection's failure fails the connect */
    {"DeviceSelectionFails", nullptr,
     [](SpiEngineTest& t) {
       // The quad values are valid here, so the failure must come from the device that
       // auto-detection finds. The expected log proves it: the device is named as found first, and
       // the error follows.
       t.Flash([](SPI_FLASH_PARAMS& f) {
         _Quad(f);
         f.AutoDetect = 1;
         f.DataTransferMode = 2;
       });
     },
     "Failed to auto-detect quad mode configuration for Simulated SIM25Q128.", true, "Found SPI Flash: Simulated SIM25Q128"},
    /* a chip description the command builders cannot honour: refused before anything is sent */
    {"PageSizeShift17", nullptr, [](SpiEngineTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.PageSizeShift = 17; f.SectorSizeShift = 17; }); },
     "Invalid flash parameters: PageSizeShift is 17.", false},
    {"SectorSmallerThanPage", nullptr, [](SpiEngineTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.SectorSizeShift = 7; }); },
     "Invalid flash parameters: SectorSizeShift is 7.", false},
    {"SectorSizeShift32", nullptr, [](SpiEngineTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.SectorSizeShift = 32; }); },
     "Invalid flash parameters: SectorSizeShift is 32.", false},
    {"NumAddrBytes5", nullptr, [](SpiEngineTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.NumAddrBytes = 5; }); },
     "Invalid flash parameters: NumAddrBytes is 5.", false},
};

class SpiConnectFailure : public SpiEngineTest, public ::testing::WithParamInterface<CONNECT_FAILURE> {};

}  // namespace

// Runs one row: break one thing, connect, then check that the failure is reported and that neither
// the connection, the open probe nor the gang programmer state is left behind.
TEST_P(SpiConnectFailure, LeavesNotConnectedWithTheProbeClosed) {
  const CONNECT_FAILURE& c = GetParam();
  if (c.Configure) {
    c.Configure(*this);
  }
  Start();
  if (c.Project) {
    c.Project(*this);
  }
  // Start and the hooks may leave entries of their own, so the trace is emptied here and the index
  // and count checks below see the connect alone.
  Clear();
  EXPECT_EQ(TARGET_Connect(), -1);
  EXPECT_TRUE(HasError(c.sError)) << ::testing::PrintToString(Errors());
  if (c.sLogged != nullptr) {
    EXPECT_TRUE(LoggedInOrder({c.sLogged, c.sError}));
  }
  EXPECT_EQ(TARGET_IsConnected(), 0);
  EXPECT_EQ(APP_IsProbeOpen(), 0);
  EXPECT_EQ(APP_IsGangProgrammer(), 0);
  // TraceIndex gives -1 when no entry matches, so >= 0 means the library was opened at least once.
  EXPECT_EQ(TraceIndex("\"fn\":\"VEZOREVI_OpenEx\"") >= 0, c.Opened);
  // Equal counts cover both kinds of row: each open is paired with a close after a late failure,
  // and 0 equals 0 when the parameters were refused first.
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_OpenEx\""), TraceCount("\"fn\":\"VEZOREVI_Close\""));
  // A gang programmer is refused with the library open, yet nothing may reach the chip. The other
  // opened rows are left out because some fail only after talking to the flash, as
  // DeviceSelectionFails does once it has found the device. The name is wrapped in std::string so
  // that text is compared, not pointers.
  if (std::string(c.sName) == "GangProgrammer" || !c.Opened) {
    EXPECT_TRUE(SpiFrames().empty());
    EXPECT_EQ(TraceIndex("{\"entry\":1,"), -1);
  }
}

// The row's sName becomes the test name, so it has to be unique in the table and made of letters,
// digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Table, SpiConnectFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<CONNECT_FAILURE>& i) { return std::string(i.param.sName); });

// Follows a 32 MiB chip through connect and disconnect: 4-byte addressing is entered and left
// again, and the reset line is held for the whole connection.
TEST_F(SpiEngineTest, FourByteModeAndResetLine) {
  Chip()["id"] = "EF 40 19";
  Chip()["size"] = 33554432;
  Chip()["addr4"] = "enter_exit";
  Start();
  Flash([](SPI_FLASH_PARAMS& f) {
    f.abID[2] = 0x19;
    f.Dedicated4BAddrMode = 1;
    f.NumAddrBytes = 4;
    // 0x20000 pages of 256 bytes are 33554432 bytes, the size given to the simulated chip above.
    f.NumPages = 0x20000;
  });
  Clear();
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  std::vector<std::string> v = TraceWith("{\"entry\":1,");
  // The ID read and the switch to 4-byte mode travel in a single transfer list, so the descriptors
  // at index 2 and 3 are the write enable (06) and the enter command (b7).
  ASSERT_EQ(v.size(), 1u);
  nlohmann::json d = nlohmann::json::parse(v[0])["descs"];
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[2]["out"], "06");
  EXPECT_EQ(d[2]["flags"], 14);
  EXPECT_EQ(d[3]["out"], "b7");
  EXPECT_EQ(d[3]["flags"], 14);
  // Reset has to be set before the first transfer, not merely at some point during the connect.
  EXPECT_LT(TraceIndex("\"fn\":\"VEZOREVI_ClrRESET\""), TraceIndex("{\"entry\":1,"));
  ZELVO_HW_STATUS Hw = {};
  ASSERT_EQ(VEZOREVI_GetHWStatus(&Hw), 0);
  EXPECT_EQ(Hw.TRES, 0);  /* held from connect to close */
  Clear();
  TARGET_Disconnect();
  // Frames read as flags/bits/bytes in hex, so 14/8/06 is one 8-bit write enable. Leaving 4-byte
  // mode (e9) needs that write enable just as entering did.
  EXPECT_EQ(SpiFrames(), (std::vector<std::string>{"14/8/06", "14/8/e9"}));
  int Reset = TraceIndex("\"fn\":\"VEZOREVI_SetRESET\""), Close = TraceIndex("\"fn\":\"VEZOREVI_Close\"");
  // Checked on its own because a missing SetRESET would give -1, which also passes the comparison
  // with Close below.
  EXPECT_GE(Reset, 0);
  EXPECT_LT(Reset, Close);
  // Together with the check above this fixes the order e9, reset release, close: the chip is back
  // in 3-byte mode before its reset line changes and while the probe can still send.
  EXPECT_LT(TraceIndex("\"out\":\"e9\""), Reset);
  EXPECT_TRUE(Logged("Disconnected"));
}

// Checks both sides of the limit: 999 mV gives SPI_ERR_NO_POWER and the error text, 1000 mV gives
// 0 and no error.
TEST_F(SpiEngineTest, TargetPowerThreshold) {
  for (int mV : {999, 1000}) {
    Target()["vtref_mv"] = mV;
    Start();
    // The first argument 0 leaves out the power check, so the probe opens at 999 mV too and
    // SPI_CheckTargetPower can be called by itself.
    ASSERT_EQ(APP_OpenProbe(0, 1), 1);  /* without the check */
    Clear();
    EXPECT_EQ(SPI_CheckTargetPower(), mV < 1000 ? SPI_ERR_NO_POWER : 0) << mV;
    EXPECT_EQ(HasError("Target system has no power"), mV < 1000);
    // The probe and the project are closed at the end of each pass because the loop calls Start
    // again for the next voltage.
    APP_CloseProbe();
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

// The target draws its supply from the probe here, so the order of switching, waiting and
// measuring decides whether the connect succeeds.
TEST_F(SpiEngineTest, TargetPowerSwitchedOnAndOff) {
  Target()["powered_by_probe"] = true;
  Start();
  Production([](SPI_PROJ_PRODUCTION& p) {
    p.EnableTargetPower = 1;
    p.TargetPowerDelay = 50;
  });
  Clear();
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  int On = TraceIndex("{\"command\":\"SupplyPower = 1\"}");
  // Asserted first, since an index of -1 would pass the order check that follows.
  ASSERT_GE(On, 0);
  // Power must be on before the voltage is read; measured earlier, the target would look unpowered
  // and the connect would be refused.
  EXPECT_LT(On, TraceIndex("\"fn\":\"VEZOREVI_GetHWStatus\""));
  // The first wait is the project's TargetPowerDelay of 50, and the last wait after the disconnect
  // is the same value.
  EXPECT_EQ(TestSpiSleeps().front(), 50u);
  Clear();
  TARGET_Disconnect();
  int Off = TraceIndex("{\"command\":\"DisablePowerSupplyOnClose\"}");
  EXPECT_GE(Off, 0);
  EXPECT_LT(Off, TraceIndex("\"fn\":\"VEZOREVI_Close\""));
  EXPECT_EQ(TestSpiSleeps().back(), 50u);  /* after the close */
}

// With 0 mV measured the connect would end in the no-power error of the failure table. The fixed
// 3300 mV is sent to the library and also logged as the target voltage, 3.300V.
TEST_F(SpiEngineTest, FixedVTref) {
  Target()["vtref_mv"] = 0;  /* the fixed value stands in for the measured one */
  Start();
  TARGET_SetFixedVTref(1, 3300);
  Clear();
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  EXPECT_GE(TraceIndex("{\"command\":\"SetVTrefTmp 3300\"}"), 0);
  EXPECT_TRUE(Logged("VTarget = 3.300V"));
}

/* A refused value closes the probe; the next open starts from selection. */
TEST_F(SpiEngineTest, RefusedFixedVTrefStartsOverNextTime) {
  Start();
  TARGET_SetFixedVTref(1, 70000);
  // The open itself reports the failure by returning 0, and the probe is closed by the time it
  // returns.
  EXPECT_EQ(APP_OpenProbe(1, 1), 0);
  EXPECT_EQ(APP_IsProbeOpen(), 0);
  TARGET_SetFixedVTref(1, 3300);
  // Emptying the trace ties the selection and the open found below to the second attempt; the
  // first one could have left the same entries.
  Clear();
  EXPECT_EQ(APP_OpenProbe(1, 1), 1);
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\""), 0);
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_OpenEx\""), 0);
}

// Opens the probe without a full connect, because interface and speed are already chosen at that
// stage. Quad settings lead to interface 14, and Speed0 is handed on unchanged.
TEST_F(SpiEngineTest, QuadInterfaceAndSpeed) {
  Start();
  Flash(_Quad);
  Cpu([](SPI_PROJ_CPU& c) { c.Speed0 = 12000; });
  ASSERT_EQ(APP_OpenProbe(1, 1), 1) << Gui.LogText();
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_TIF_Select\",\"args\":[14]"), 0);
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_SetSpeed\",\"args\":[12000]"), 0);
}

/* The database's quad-enable steps of GD25Q128E set QE in SR2 and keep its other bits. */
TEST_F(SpiEngineTest, QuadEnableSequenceOfTheDatabase) {
  Chip()["id"] = "C8 40 18";
  // A bit other than QE is set beforehand, so a sequence that wrote a constant instead of changing
  // the value it read would lose it.
  Chip()["sr2"] = 0x40;
  Start();
  Flash([](SPI_FLASH_PARAMS& f) {
    f.abID[0] = 0xC8;
    f.abID[1] = 0x40;
    f.abID[2] = 0x18;
  });
  const uint8_t abId[3] = {0xC8, 0x40, 0x18};
  // The numeric ID holds the bytes in reverse order of sending: 0xC8 + (0x40 << 8) + (0x18 << 16)
  // = 0x1840C8.
  int Dev = FLASHDB_FindById(0x1840C8, abId, 3);
  ASSERT_GE(Dev, 0);
  ASSERT_EQ(FLASHDB_SelectDevice(Dev, 1), 0);
  Clear();
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  EXPECT_TRUE(Logged("Executing quad enable init sequence..."));
  EXPECT_GE(TraceIndex("\"fn\":\"VEZOREVI_TIF_Select\",\"args\":[14]"), 0);
  std::vector<std::string> v = SpiFrames();
  // Read SR2 (35), write enable for the volatile status register (50), write SR2 (31). Only their
  // presence is checked here, not their order.
  for (const char* s : {"0/8/35", "0/8/50", "0/8/31"}) {
    EXPECT_NE(std::find(v.begin(), v.end(), s), v.end()) << s;
  }
  /* each command framed by chip select: assert before it, release after the frame */
  int Cmd31 = TraceIndex("\"out\":\"31\"");
  ASSERT_GT(Cmd31, 0);
  std::vector<std::string> t = Trace();
  int Assert = -1, Release = -1;
  // Keeps the last assert before the 31 command and the first release after it, which are the two
  // edges nearest to that command.
  for (int i = 0; i < (int)t.size(); ++i) {
    if (t[i] == "{\"cs\":\"assert\"}" && i < Cmd31) {
      Assert = i;
    }
    if (t[i] == "{\"cs\":\"release\"}" && i > Cmd31 && Release < 0) {
      Release = i;
    }
  }
  EXPECT_GE(Assert, 0);
  EXPECT_GT(Release, Cmd31 + 1);  /* the SR2 byte went in the same frame */
  // The old 0x40 with QE, bit 1, added: 0x40 | 0x02 = 0x42.
  EXPECT_EQ(SpiStatus()[1], 0x42);
}

// One way a connect can end with or without download mode. Entry and DownloadMode are separate
// because the library may be asked and still refuse: LibraryRefuses expects entry 45 to be called
// and the mode to stay off.
struct DL_CASE {
  const char*                         sName;
  std::function<void(SpiEngineTest&)> Configure;
  std::function<void(SpiEngineTest&)> Project;
  bool                                SelectDevice;
  int                                 Entry;     /* the set-up entry called, 0 none */
  bool                                DownloadMode;
};

// Entry 72 is expected when the project sends init commands, entry 45 otherwise. With both hidden
// or no device selected there is no set-up call, and the connect still has to succeed.
const DL_CASE kDlCases[] = {
    {"SetupEx", nullptr, [](SpiEngineTest& t) { t.Flash([](SPI_FLASH_PARAMS& f) { f.SendInitCommands = 1; }); }, true, 72, true},
    {"Setup", nullptr, nullptr, true, 45, true},
    {"EntriesHidden", [](SpiEngineTest& t) { t.Library()["hide_entries"] = {45, 72}; }, nullptr, true, 0, false},
    {"LibraryRefuses", [](SpiEngineTest& t) { t.Probe()["spi_flashdl"] = "refuse"; }, nullptr, true, 45, false},
    {"NoDeviceSelected", nullptr, nullptr, false, 0, false},
};

class SpiDownloadMode : public SpiEngineTest, public ::testing::WithParamInterface<DL_CASE> {};

TEST_P(SpiDownloadMode, AtConnect) {
  const DL_CASE& c = GetParam();
  if (c.Configure) {
    c.Configure(*this);
  }
  Start();
  if (c.Project) {
    c.Project(*this);
  }
  const uint8_t abId[3] = {0xEF, 0x40, 0x18};
  // Index -1 clears the selection, so the NoDeviceSelected row does not depend on what was chosen
  // earlier.
  FLASHDB_SelectDevice(c.SelectDevice ? FLASHDB_FindById(0x1840EF, abId, 3) : -1, 0);
  Clear();
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  EXPECT_EQ(SPI_IsDownloadMode(), c.DownloadMode ? 1 : 0);
  std::vector<std::string> v = TraceWith("\"setup\":");
  // At most one set-up call is made, so a refusal by one entry is not followed by an attempt with
  // the other.
  ASSERT_EQ(v.size(), c.Entry != 0 ? 1u : 0u);
  if (c.Entry != 0) {
    nlohmann::json j = nlohmann::json::parse(v[0]);
    EXPECT_EQ(j["entry"], c.Entry);
    nlohmann::json s = j["setup"];
    EXPECT_EQ(s["FlashType"], 1);
    // 65536 pages with a page shift of 8 (256 bytes) describe the 16 MiB chip.
    EXPECT_EQ(s["NumPages"], 65536);
    EXPECT_EQ(s["CmdWritePage"], 2);
    EXPECT_EQ(s["PageSizeShift"], 8);
    // The two entries take different structures. The one for 72 carries its own Size and has both
    // flag bits of 0x30 set; the one for 45 has no Size, and those bits must be clear. The mask
    // leaves the other flags unchecked.
    if (c.Entry == 72) {
      EXPECT_EQ(s["Size"], 64);
      EXPECT_EQ(s["Flags"].get<uint32_t>() & 0x30u, 0x30u);
    } else {
      EXPECT_FALSE(s.contains("Size"));
      EXPECT_EQ(s["Flags"].get<uint32_t>() & 0x30u, 0u);
    }
  }
  /* the disconnect frees the download resources only in download mode */
  Clear();
  TARGET_Disconnect();
  // Looking up entry 44 marks the release of the resources, so it must show up exactly in the rows
  // that reached download mode.
  EXPECT_EQ(TraceIndex("\"fn\":\"ZELVO_GetpFunc\",\"args\":[44]") >= 0, c.DownloadMode);
  EXPECT_EQ(SPI_IsDownloadMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SpiDownloadMode, ::testing::ValuesIn(kDlCases),
                         [](const ::testing::TestParamInfo<DL_CASE>& i) { return std::string(i.param.sName); });

/* Pages above 64 KiB never get the download mode (the connect refuses them; the set-up alone checks too). */
TEST_F(SpiEngineTest, DownloadModeNotForPagesAbove64KiB) {
  Start();
  const uint8_t abId[3] = {0xEF, 0x40, 0x18};
  FLASHDB_SelectDevice(FLASHDB_FindById(0x1840EF, abId, 3), 0);
  Flash([](SPI_FLASH_PARAMS& f) {
    // A shift of 17 means 128 KiB pages, and 128 of them keep the total at 16 MiB, so only the
    // page size is out of the ordinary.
    f.PageSizeShift = 17;
    f.SectorSizeShift = 17;
    f.NumPages = 128;
  });
  // TARGET_Connect would refuse these parameters before opening anything, so the probe is opened
  // directly and SPI_InitFlashApi is called by hand.
  ASSERT_EQ(APP_OpenProbe(1, 1), 1);
  Clear();
  SPI_InitFlashApi();
  EXPECT_EQ(SPI_IsDownloadMode(), 0);
  EXPECT_EQ(TraceIndex("\"setup\":"), -1);
}

// Programs 130 KiB through download jobs, reads it back, then verifies against changed data to see
// which address is reported.
TEST_F(SpiEngineTest, ProgramJobsOf64KiB) {
  Start();
  const uint8_t abId[3] = {0xEF, 0x40, 0x18};
  FLASHDB_SelectDevice(FLASHDB_FindById(0x1840EF, abId, 3), 0);
  ASSERT_EQ(TARGET_Connect(), 0);
  ASSERT_EQ(SPI_IsDownloadMode(), 1);
  std::vector<uint8_t> Data(130 * 1024);
  for (size_t i = 0; i < Data.size(); ++i) {
    // The i / 251 term stops the pattern from repeating every 256 bytes. The three 64 KiB blocks
    // start with 0, 5 and 10, so a block written to the wrong place shows up in the read-back.
    Data[i] = (uint8_t)(i * 7 + i / 251);
  }
  Clear();
  ASSERT_EQ(SPI_SchedProgJobs(0x10000, (uint32_t)Data.size(), Data.data()), 0);
  std::vector<std::string> v = TraceWith("{\"entry\":46,");
  ASSERT_EQ(v.size(), 3u);
  // 130 * 1024 = 133120 bytes, split into 65536 + 65536 + 2048.
  const uint32_t aAddr[3] = {0x10000, 0x20000, 0x30000}, aLen[3] = {65536, 65536, 2048};
  for (int i = 0; i < 3; ++i) {
    nlohmann::json j = nlohmann::json::parse(v[i]);
    EXPECT_EQ(j["addr"], aAddr[i]);
    EXPECT_EQ(j["n"], aLen[i]);
  }
  // Preset to a non-zero value so that the 0 below proves the wait wrote it.
  uint32_t Fail = 1;
  EXPECT_EQ(SPI_WaitProgJobsDone(&Fail), 0);
  EXPECT_EQ(Fail, 0u);
  EXPECT_EQ(ReadSpi(0x10000, (uint32_t)Data.size()), Data);
  /* a verify job that finds a difference names its address */
  Data[0x8123] ^= 0xFF;
  // Scheduling succeeds although the data differs; the mismatch comes out only in the wait. The
  // byte at offset 0x8123 lies at 0x10000 + 0x8123 = 0x18123.
  ASSERT_EQ(SPI_SchedVerifyJobs(0x10000, (uint32_t)Data.size(), Data.data()), 0);
  EXPECT_LT(SPI_WaitJobsDone(&Fail), 0);
  EXPECT_EQ(Fail, 0x18123u);
}

// Detection manages the probe by itself: it opens it, reads the ID in one transfer list, closes it
// and stores the found device in the project, leaving no connection.
TEST_F(SpiEngineTest, DetectFlash) {
  Chip()["id"] = "C2 20 17";
  Start();
  Clear();
  EXPECT_EQ(SPI_DetectFlash(), 0) << Gui.LogText();
  EXPECT_TRUE(Logged("Found SPI Flash: Simulated SIM25L64"));
  EXPECT_TRUE(Logged("SPI flash detected successfully."));
  std::vector<std::string> v = TraceWith("{\"entry\":1,");
  ASSERT_EQ(v.size(), 1u);
  nlohmann::json d = nlohmann::json::parse(v[0])["descs"];
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["out"], "9f");
  // One command byte (9f) is followed by a read of 42 bytes, 336 bits.
  EXPECT_EQ(d[1]["bits"], 42 * 8);
  EXPECT_LT(TraceIndex("\"fn\":\"VEZOREVI_OpenEx\""), TraceIndex("{\"entry\":1,"));
  EXPECT_GT(TraceIndex("\"fn\":\"VEZOREVI_Close\""), TraceIndex("{\"entry\":1,"));
  EXPECT_EQ(TARGET_IsConnected(), 0);
  EXPECT_EQ(APP_IsProbeOpen(), 0);
  std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(p.get());
  EXPECT_EQ(std::vector<uint8_t>(p->abID, p->abID + 3), (std::vector<uint8_t>{0xC2, 0x20, 0x17}));
  EXPECT_EQ(p->NumPages, 0x8000u);  /* the device's 8 MiB */
}

// The missing project is noticed before a probe is selected or opened, so both trace lookups must
// give -1.
TEST_F(SpiEngineTest, DetectWithoutProjectOpensNothing) {
  Start();
  PROJ_SetModified(0);
  ASSERT_EQ(PROJ_Close(), 0);
  Clear();
  EXPECT_EQ(SPI_DetectFlash(), -1);
  EXPECT_EQ(BoxesWith("No project file opened.").size(), 1u);
  EXPECT_EQ(TraceIndex("\"fn\":\"VEZOREVI_OpenEx\""), -1);
  EXPECT_EQ(TraceIndex("\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\""), -1);
  EXPECT_TRUE(Logged("Failed to detect SPI flash."));
}

// An absent probe gives its own error code, distinct from the -1 of a missing project.
TEST_F(SpiEngineTest, DetectWhenTheProbeDoesNotOpen) {
  Probe()["present"] = false;
  Start();
  EXPECT_EQ(SPI_DetectFlash(), SPI_ERR_PROBE_NOT_OPEN);
}

TEST_F(SpiEngineTest, DisconnectWhileNotConnectedLogsNothing) {
  Start();
  TARGET_Disconnect();
  EXPECT_EQ(Gui.LogText(), "");
  EXPECT_TRUE(Trace().empty());
}

/* Connected: a further connect only recomputes the time-outs. */
TEST_F(SpiEngineTest, ConnectWhileConnectedRefreshesTimeouts) {
  Start();
  ASSERT_EQ(TARGET_Connect(), 0);
  // These are the values without an override. The later check shows that only the two overridden
  // limits change, while the status write limit stays at 5000.
  EXPECT_EQ(SPI_GetChipEraseTimeout(), 400000u);
  EXPECT_EQ(SPI_GetSectorEraseTimeout(), 5000u);
  Production([](SPI_PROJ_PRODUCTION& p) {
    p.OverrideTimeouts = 1;
    p.TimeoutEraseChip = 200;
    p.TimeoutEraseSect = 300;
  });
  Clear();
  EXPECT_EQ(TARGET_Connect(), 0);
  // An empty trace shows that the second connect did not talk to the library at all.
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(SPI_GetChipEraseTimeout(), 200u);
  EXPECT_EQ(SPI_GetSectorEraseTimeout(), 300u);
  EXPECT_EQ(SPI_GetStatusWriteTimeout(), 5000u);
}

/* An operation that fails leaves no connection behind (the program table's entry). */
TEST_F(SpiEngineTest, FailedOperationDisconnects) {
  Start();
  ASSERT_EQ(TARGET_Connect(), 0);
  APP_BeginOperation("Erasing ...");
  APP_ErrorOut("Timeout while erasing chip");
  APP_EndOperationEx("Failed to erase target.");
  EXPECT_EQ(TARGET_IsConnected(), 0);
  EXPECT_EQ(APP_IsProbeOpen(), 0);
}

// A result of 1 means carry on and 0 means stop. Either a cancelled progress window or an error in
// the running operation is enough to stop.
TEST_F(SpiEngineTest, CheckContinueReadsErrorsAndTheProgress) {
  Start();
  EXPECT_EQ(TARGET_CheckContinue(), 1);  /* no progress record */
  PROGRESS_INST* p = GUI_CreateProgress(APP_GetMainWindow(), "Erasing", "", 16);
  SPI_SetProgress(p);
  EXPECT_EQ(TARGET_CheckContinue(), 1);
  Gui.CancelProgress(0);
  EXPECT_EQ(TARGET_CheckContinue(), 0);
  // The progress record is detached before it is closed, so later checks do not look at a closed
  // window.
  SPI_SetProgress(nullptr);
  GUI_CloseProgress(APP_GetMainWindow(), &p);
  APP_BeginOperation("Erasing ...");
  EXPECT_EQ(TARGET_CheckContinue(), 1);
  APP_ErrorOut("Timeout while erasing sector");
  EXPECT_EQ(TARGET_CheckContinue(), 0);
  APP_EndOperation();
}
