/* The GUI edition's Qt-free parts against the simulated probe: the
 * settings file (every key in its order and form, old and new probe
 * selections, the serial number's signed form, loaders per bank, speed
 * modes, unreadable keys and refused texts), the banner's library versions,
 * and the voltage watch both editions share (a failed read, the target-lost
 * step, the update requests). */
#include <atomic>
#include <cstring>
#include <thread>

#include "GDB.h"
#include "GDBGUI.h"
#include "OUT.h"
#include "SETTINGS.h"
#include "TGT_TestBench.h"
#include "UTIL.h"

namespace {

/* A device with two flash banks, the second with three loaders. */
const char* const kTwoBanks = R"({"devices": {"banks": [
  {"name": "Internal Flash", "base": 0, "regions": [[8, "0x4000", 0], [1, "0x20000", "0x20000"]],
   "loaders": [{"name": "Default", "type": 3}]},
  {"name": "QSPI", "base": "0x90000000", "regions": [[16, "0x10000", 0]],
   "loaders": [{"name": "Default", "type": 3}, {"name": "QuadLoader", "type": 3}, {"name": "SlowLoader", "type": 3}]}
]}})";

// The settings path follows XDG_CONFIG_HOME, so pointing that variable at a temporary folder keeps
// the tests away from the user's own settings file. Load, WriteFile and ReadFile all work on the
// same m_sPath.
class GdbGuiSettings : public TgtBench {
protected:
  TestTempFolder m_Config{"gdbgui-xdg-"};
  std::string m_sPath;

  // The variable must be set before the path is asked for, since the path is derived from it. A
  // failed ASSERT here makes GoogleTest skip the test body.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", m_Config.Dir().c_str(), 1);
    char ac[SETTINGS_MAX_FILE_NAME];
    ASSERT_EQ(GDBGUI_GetSettingsPath(ac, sizeof(ac)), 0);
    m_sPath = ac;
    EXPECT_EQ(m_sPath, m_Config.Dir() + "/Kovren/ZelvoGDBServerSettings.ini");
  }
  void TearDown() override {
    SETTINGS_Exit();
    unsetenv("XDG_CONFIG_HOME");
    TgtBench::TearDown();
  }
  void WriteFile(const std::string& sText) { TestWriteFile(m_sPath, sText); }
  std::string ReadFile() { return TestReadFile(m_sPath, "(no file)"); }
  /* Load from sText (no file for null), with the store opened anew. */
  GDBSRV_SETTINGS& Load(const char* sText) {
    // Closing the store first makes the next load read the file again instead of using keys
    // already held. Then the old file goes, so a null sText really means no file, and the output
    // is cleared so that TB_Output() later holds just what this load printed.
    SETTINGS_Exit();
    std::remove(m_sPath.c_str());
    if (sText != nullptr) {
      WriteFile(sText);
    }
    TB_ClearOutput();
    GDBGUI_LoadSettings();
    return *GDBSRV_GetSettings();
  }
};

TEST_F(GdbGuiSettings, SaveWritesEveryKeyInTheTablesOrderAndForm) {
  Start();
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  GDBGUI_InitSettings(&S);
  EXPECT_EQ(S.TimeoutMs, (uint32_t)GDBGUI_VOLTAGE_TIMEOUT_MS);
  S.StayOnTop = 1;
  S.GDBPort = 2400;
  S.SpeedKHz = 12000;
  S.SelectMode = 1;
  S.SerialNumber = 123456;
  UTIL_CopyString(S.acNickname, "Lab", sizeof(S.acNickname));
  UTIL_CopyString(S.acDefaultLogPath, "/tmp/gdb.log", sizeof(S.acDefaultLogPath));
  UTIL_CopyString(S.acDeviceName, "SIM-CM4F", sizeof(S.acDeviceName));
  S.TargetInterface = 1;
  GDBGUI_SaveSettings();
  // The whole file is compared, so a new, moved or renamed key must be changed here too. Numbers
  // are written as "Key = value", texts as Key="value" without blanks, and each line ends in CR
  // LF.
  EXPECT_EQ(ReadFile(),
            "[GENERAL]\r\nStayOnTop = 1\r\n"
            "[SERVER]\r\nLocalhost = 1\r\nVerifyDownload = 0\r\nInitRegs = 0\r\nHaltOnConnect = 1\r\n"
            "AllowEarlyReply = 0\r\nGDBPort = 2400\r\nSWOPort = 2332\r\nTelnetPort = 2333\r\n"
            "[TARGET]\r\nInitialSpeed = 12000\r\nEndian = 0\r\nResetType = 0\r\nResetDelay = 0\r\nScriptFilePath=\"\"\r\n"
            "[LOG]\r\nLogWinEnabled = 1\r\nLogFileEnabled = 0\r\nLogFilePath=\"/tmp/gdb.log\"\r\n"
            "[DIALOG]\r\nConnectMode = 1\r\nUseSerialNo = 1\r\nUSBSerialNo = 123456\r\nUSBSelectType = 1\r\n"
            "USBNickName=\"Lab\"\r\nTargetIF = 1\r\nUseMaxSpeed = 0\r\nUseAdaptive = 0\r\nMultipleTargets = 0\r\n"
            "DRPre = -1\r\nIRPre = -1\r\nDeviceName=\"SIM-CM4F\"\r\nHostName=\"localhost\"\r\n");
  EXPECT_EQ(TB_Output(), "");
  /* A second save over the file keeps the order and keys of other sections. */
  SETTINGS_Exit();
  // ReadFile runs before WriteFile is entered, so the first save's text ends up behind the foreign
  // section. The store was closed above, so the next save has to take [OTHER] from the disk.
  WriteFile("[OTHER]\r\nKeep = 7\r\n" + ReadFile());
  S.GDBPort = 2500;
  GDBGUI_SaveSettings();
  std::string sFile = ReadFile();
  EXPECT_EQ(sFile.rfind("[OTHER]\r\nKeep = 7\r\n[GENERAL]\r\nStayOnTop = 1\r\n[SERVER]\r\nLocalhost = 1\r\n", 0), 0u)
      << sFile;
  EXPECT_NE(sFile.find("AllowEarlyReply = 0\r\nGDBPort = 2500\r\nSWOPort = 2332\r\n"), std::string::npos) << sFile;
}

TEST_F(GdbGuiSettings, LoadTable) {
  Start();
  struct CASE {
    const char* sWhat;
    const char* sFile;            /* null: no file */
    uint32_t    SelectMode, SerialNumber;
    uint32_t    Speed, UseMaxSpeed, UseAdaptive;
    uint32_t    GDBPort;
    const char* sNickname;
    // Compared with the whole output, so a row also proves that no other message was printed.
    const char* sError;           /* a line of the output, or "" for none */
  };
  // Without USBSelectType the mode comes from UseSerialNo and the serial number must be
  // hexadecimal: 0x1E240 gives 123456. With USBSelectType it is decimal, signed or unsigned, so -1
  // and 4294967295 both give 0xFFFFFFFF, while 4294967296 is refused and leaves 0. InitialSpeed 0
  // and 65535 are modes, not speeds: they set UseMaxSpeed or UseAdaptive, and SpeedKHz stays 4000.
  // A key that cannot be read leaves the others usable, as the nickname "Lab" shows.
  const CASE aCase[] = {
      {"no file: the defaults", nullptr, 0, 0, 4000, 0, 0, 2331, "", ""},
      {"older file, hex serial number", "[DIALOG]\r\nUseSerialNo = 1\r\nUSBSerialNo = 0x1E240\r\n", 1, 123456, 4000, 0,
       0, 2331, "", ""},
      {"older file, decimal serial number: reported, ignored", "[DIALOG]\r\nUseSerialNo = 1\r\nUSBSerialNo = 123456\r\n",
       1, 0, 4000, 0, 0, 2331, "", "ERROR: Expected \"0x\"\n"},
      {"older file without UseSerialNo", "[DIALOG]\r\nUSBSerialNo = 0x10\r\n", 0, 16, 4000, 0, 0, 2331, "", ""},
      {"select type and decimal serial number", "[DIALOG]\r\nUSBSelectType = 1\r\nUSBSerialNo = 123456\r\n", 1, 123456,
       4000, 0, 0, 2331, "", ""},
      {"2^31 in its signed form", "[DIALOG]\r\nUSBSelectType = 1\r\nUSBSerialNo = -2147483648\r\n", 1, 0x80000000u,
       4000, 0, 0, 2331, "", ""},
      {"2^32 - 1 in its signed form", "[DIALOG]\r\nUSBSelectType = 1\r\nUSBSerialNo = -1\r\n", 1, 0xFFFFFFFFu, 4000, 0,
       0, 2331, "", ""},
      {"2^31 unsigned", "[DIALOG]\r\nUSBSelectType = 1\r\nUSBSerialNo = 2147483648\r\n", 1, 0x80000000u, 4000, 0,
       0, 2331, "", ""},
      {"2^32 - 1 unsigned", "[DIALOG]\r\nUSBSelectType = 1\r\nUSBSerialNo = 4294967295\r\n", 1, 0xFFFFFFFFu, 4000, 0,
       0, 2331, "", ""},
      {"2^32: too large", "[DIALOG]\r\nUSBSelectType = 1\r\nUSBSerialNo = 4294967296\r\n", 1, 0, 4000, 0, 0, 2331, "",
       "ERROR: Error while parsing subkey \"USBSerialNo\" in settings file. Expected a value <= 4294967295\n"},
      {"no digits", "[DIALOG]\r\nUSBSelectType = 2\r\nUSBNickName=\"Lab\"\r\nUSBSerialNo = abc\r\n", 2, 0, 4000, 0, 0,
       2331, "Lab", "ERROR: Error while parsing subkey \"USBSerialNo\" in settings file. Expecting a number\n"},
      {"automatic speed", "[TARGET]\r\nInitialSpeed = 0\r\n", 0, 0, 4000, 1, 0, 2331, "", ""},
      {"adaptive speed", "[TARGET]\r\nInitialSpeed = 65535\r\n[DIALOG]\r\nUseMaxSpeed = 1\r\n", 0, 0, 4000, 0, 1, 2331,
       "", ""},
      {"a fixed speed stays", "[TARGET]\r\nInitialSpeed = 12000\r\n", 0, 0, 12000, 0, 0, 2331, "", ""},
      {"an unreadable port keeps its default", "[SERVER]\r\nGDBPort = x\r\nSWOPort = 2400\r\n", 0, 0, 4000, 0, 0, 2331,
       "", "ERROR: Expecting a number\n"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    GDBSRV_SETTINGS& S = Load(c.sFile);
    EXPECT_EQ((uint32_t)S.SelectMode, c.SelectMode);
    EXPECT_EQ(S.SerialNumber, c.SerialNumber);
    EXPECT_EQ(S.SpeedKHz, c.Speed);
    // In the adaptive row InitialSpeed = 65535 wins over UseMaxSpeed = 1 from the same file: the
    // two flags end up as 0 and 1, not both set.
    EXPECT_EQ((uint32_t)S.UseMaxSpeed, c.UseMaxSpeed);
    EXPECT_EQ((uint32_t)S.UseAdaptive, c.UseAdaptive);
    EXPECT_EQ(S.GDBPort, c.GDBPort);
    EXPECT_STREQ(S.acNickname, c.sNickname);
    EXPECT_STREQ(S.acDeviceName, "Unspecified");
    EXPECT_EQ(S.TimeoutMs, (uint32_t)GDBGUI_VOLTAGE_TIMEOUT_MS);
    EXPECT_EQ(TB_Output(), c.sError);
  }
  /* The speed of the automatic mode is what the target layer connects with. */
  GDBSRV_SETTINGS& S = Load("[TARGET]\r\nInitialSpeed = 0\r\n");
  // SpeedKHz shows 4000 for this same file in the table; GDBSRV_GetInitialSpeed turns the mode
  // back into the special value 0.
  EXPECT_EQ(GDBSRV_GetInitialSpeed(&S), 0u);
  S = Load("[TARGET]\r\nInitialSpeed = 65535\r\n");
  EXPECT_EQ(GDBSRV_GetInitialSpeed(&S), 0xFFFFu);
}

TEST_F(GdbGuiSettings, SerialNumbersFromTwoToThe31RoundTripInTheirWrittenForm) {
  Start();
  const struct {
    uint32_t    Serial;
    const char* sLine;
  } aCase[] = {{0x80000000u, "USBSerialNo = -2147483648\r\n"}, {0xFFFFFFFFu, "USBSerialNo = -1\r\n"},
               {123456, "USBSerialNo = 123456\r\n"}};
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.Serial);
    SETTINGS_Exit();
    std::remove(m_sPath.c_str());
    GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
    GDBGUI_InitSettings(&S);
    S.SelectMode = 1;
    S.SerialNumber = c.Serial;
    GDBGUI_SaveSettings();
    EXPECT_NE(ReadFile().find(c.sLine), std::string::npos) << ReadFile();
    SETTINGS_Exit();
    // The defaults overwrite the fields that were just saved. Without this the checks below would
    // pass on the old values even if loading did nothing.
    GDBGUI_InitSettings(&S);
    GDBGUI_LoadSettings();
    EXPECT_EQ(S.SelectMode, 1);
    EXPECT_EQ(S.SerialNumber, c.Serial);
  }
}

// A saved loader is a name, while the settings hold its index in the bank's list. Loading turns
// "quadloader" into index 1 of the second bank without regard to case, and saving writes back
// "QuadLoader" as the library spells it.
TEST_F(GdbGuiSettings, LoadersAreChosenByNameAndWrittenWithTheLibrarysName) {
  Start(kTwoBanks);
  GDBSRV_SETTINGS& S = Load("[OTHER]\r\nKeep = 1\r\n[DIALOG]\r\nDeviceName=\"SIM-CM4F\"\r\n"
                            "[FLASH1]\r\nLoaderName=\"quadloader\"\r\n[FLASH0]\r\nLoaderName=\"Default\"\r\n");
  EXPECT_EQ(TB_Output(), "");
  EXPECT_EQ(S.NumFlashBanks, 2);
  EXPECT_EQ(S.aFlashLoaderIndex[0], 0);
  EXPECT_EQ(S.aFlashLoaderIndex[1], 1);
  GDBGUI_SaveSettings();
  std::string sFile = ReadFile();
  EXPECT_NE(sFile.find("[OTHER]\r\nKeep = 1\r\n"), std::string::npos) << sFile;
  EXPECT_EQ(sFile.find("[FLASH0]"), std::string::npos) << sFile;  /* the default loader is not written */
  // The distance from the start of the section to the end of the file equals the length of the
  // section itself, so [FLASH1] comes last and holds nothing more.
  EXPECT_EQ(sFile.size() - sFile.rfind("[FLASH1]\r\nLoaderName=\"QuadLoader\"\r\n"),
            std::strlen("[FLASH1]\r\nLoaderName=\"QuadLoader\"\r\n"))
      << sFile;
  /* The choice reaches the target layer's loader selection. */
  GDBSRV_ApplyTargetSettings();
  // One entry for two banks: bank 0 uses its default loader and is not passed on.
  ASSERT_EQ(TGT_GetSettings()->NumLoaderSel, 1u);
  EXPECT_EQ(TGT_GetSettings()->aLoaderSel[0].BankIndex, 1u);
  EXPECT_EQ(TGT_GetSettings()->aLoaderSel[0].LoaderIndex, 1u);

  /* A loader the bank does not have: the default; the stale section goes. */
  S = Load("[DIALOG]\r\nDeviceName=\"SIM-CM4F\"\r\n[FLASH1]\r\nLoaderName=\"NoSuchLoader\"\r\n");
  // The load before left index 1 here, so this also shows that an unmatched name sets the index
  // back to 0.
  EXPECT_EQ(S.aFlashLoaderIndex[1], 0);
  GDBGUI_SaveSettings();
  EXPECT_EQ(ReadFile().find("[FLASH"), std::string::npos) << ReadFile();
  /* A device the library does not know: no banks, no FLASH sections. */
  S = Load("[DIALOG]\r\nDeviceName=\"NoSuchChip\"\r\n[FLASH1]\r\nLoaderName=\"QuadLoader\"\r\n");
  EXPECT_EQ(S.NumFlashBanks, 0);
  EXPECT_EQ(S.aFlashLoaderIndex[1], 0);
  GDBGUI_SaveSettings();
  EXPECT_EQ(ReadFile().find("[FLASH"), std::string::npos) << ReadFile();
}

// Texts are written between double quotes on one line, so a quote or a line break inside would
// break that form. Such a key is left out with a message, and the save goes on with the next key.
TEST_F(GdbGuiSettings, ARefusedTextIsReportedAndTheRestIsSaved) {
  Start();
  GDBSRV_SETTINGS& S = Load(nullptr);
  UTIL_CopyString(S.acNickname, "a\"b", sizeof(S.acNickname));
  UTIL_CopyString(S.acDeviceName, "line\r\nbreak", sizeof(S.acDeviceName));
  GDBGUI_SaveSettings();
  std::string sFile = ReadFile();
  EXPECT_EQ(sFile.find("USBNickName"), std::string::npos) << sFile;
  EXPECT_EQ(sFile.find("DeviceName"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("USBSelectType = 0\r\nTargetIF = 0\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("HostName=\"localhost\"\r\n"), std::string::npos) << sFile;
  EXPECT_NE(TB_Output().find("ERROR: Could not store subkey \"USBNickName\" in settings file."), std::string::npos)
      << TB_Output();
  EXPECT_NE(TB_Output().find("ERROR: Could not store subkey \"DeviceName\" in settings file."), std::string::npos);
}

TEST_F(GdbGuiSettings, BannerNamesTheEditionAndTheLibraryVersion) {
  Start();
  // dlopen returns the same instance for a library that is already loaded, so the restart below
  // then acts on the library the server uses and not on a second one.
  void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto pfRestart = reinterpret_cast<SIMPROBE_PF_Restart*>(dlsym(h, "SIMPROBE_Restart"));
  ASSERT_NE(pfRestart, nullptr);
  // The last two digits choose the suffix: 96402 has 02, hence "b"; 96428 has 28, which is "z" for
  // 26 and 02 more; 96400 gets none.
  const struct {
    uint32_t    Version;
    const char* sLine;
  } aCase[] = {
      {96402, "VezorEVI.dll V9.64b (DLL compiled Jul 29 2026 12:00:00)\n\n"},
      {96428, "VezorEVI.dll V9.64z02 (DLL compiled Jul 29 2026 12:00:00)\n\n"},
      {96400, "VezorEVI.dll V9.64 (DLL compiled Jul 29 2026 12:00:00)\n\n"},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.Version);
    setenv("SIMPROBE_CONFIG", WriteConfig(R"({"library": {"dll_version": )" + std::to_string(c.Version) + "}}").c_str(),
           1);
    pfRestart();
    TB_ClearOutput();
    GDBGUI_PrintBanner();
    EXPECT_EQ(TB_Output(), std::string(PROGINFO_GetFullName()) + " GUI Version\n\n" + c.sLine);
  }
  const struct {
    int         Endian;
    const char* sName;
  } aName[] = {{0, "little"}, {1, "big"}, {2, "little + big"}, {3, "unknown"}, {-1, "unknown"}};
  for (const auto& n : aName) {
    EXPECT_STREQ(GDBGUI_GetEndianName(n.Endian), n.sName);
  }
}

/* The voltage watch of both editions, with an edition table that counts. */
std::atomic<int> g_NumLost{0};
std::atomic<int> g_NumUpdates{0};
// The entries are given by position, so a change of order in GDBSRV_UI has to be followed here.
// The lambdas capture nothing and can therefore stand as plain function pointers.
const GDBSRV_UI kCountingUI = {nullptr, [] { ++g_NumUpdates; }, nullptr, 0, [] { ++g_NumLost; }, nullptr, nullptr};

class VoltageWatch : public TgtBench {
protected:
  std::thread m_Thread;
  SIMPROBE_PF_SetVTref* m_pfSetVTref = nullptr;
  size_t m_FirstWatchRead = 0;  /* trace index of the watch's first read */

  /* Connects, optionally again with the watch's first read failing (the
   * fault counts from the library's restart), and starts the watch. */
  void Run(int32_t ServerState, bool FailFirstRead = false) {
    Connect();
    void* h = dlopen((std::string(ZELVO_BIN_DIR) + "/libZelvo_x64.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    m_pfSetVTref = reinterpret_cast<SIMPROBE_PF_SetVTref*>(dlsym(h, "SIMPROBE_SetVTref"));
    auto pfRestart = reinterpret_cast<SIMPROBE_PF_Restart*>(dlsym(h, "SIMPROBE_Restart"));
    ASSERT_TRUE(m_pfSetVTref != nullptr && pfRestart != nullptr);
    // Counted so that the fault can be placed right behind the reads a connect makes. With n = 2
    // the second connect makes reads 1 and 2 after the restart, and the third, the watch's first,
    // fails.
    size_t n = Calls("VEZOREVI_GetHWStatus").size();  /* reads of a connect */
    if (FailFirstRead) {
      TGT_Disconnect();
      std::string sPatch = R"({"library": {"faults": [{"call": "GetHWStatus", "result": 1, "once": true, "after": )" +
                           std::to_string(n) + "}]}}";
      setenv("SIMPROBE_CONFIG", WriteConfig(sPatch).c_str(), 1);
      pfRestart();
      ASSERT_EQ(TGT_ConnectProbe(), TGT_PROBE_OPEN) << TB_Output();
      ASSERT_EQ(TGT_Connect(), 0) << TB_Output();
      ASSERT_EQ(Calls("VEZOREVI_GetHWStatus").size(), 2 * n);
    }
    m_FirstWatchRead = Calls("VEZOREVI_GetHWStatus").size();
    // The table, the stored voltage and the state are set before the thread starts, so the watch
    // sees them complete. The stored 3300 matches the simulated voltage, so the first read is no
    // change.
    GDBSRV_SetUI(&kCountingUI);
    GDBSRV_STATUS& St = *GDBSRV_GetStatus();
    St.VTarget.store(3300);
    St.ServerState.store(ServerState);
    TB_ClearOutput();
    m_Thread = std::thread([] { GDB_WatchTargetVoltage(1); });
  }
  /* Waits (bounded) until the watch made n more reads. */
  void Reads(size_t n) {
    size_t Want = Calls("VEZOREVI_GetHWStatus").size() + n;
    for (int i = 0; i < 500 && Calls("VEZOREVI_GetHWStatus").size() < Want; ++i) {
      SYS_Sleep(10);
    }
    ASSERT_GE(Calls("VEZOREVI_GetHWStatus").size(), Want);
  }
  void TearDown() override {
    // The order matters: the exit flag ends the watch, the join waits for it, and only then may
    // the table go that the thread calls. A std::thread still joinable when destroyed would end
    // the program.
    GDBSRV_SetExiting();
    if (m_Thread.joinable()) {
      m_Thread.join();
    }
    GDBSRV_SetUI(nullptr);
    TgtBench::TearDown();
  }
};

TEST_F(VoltageWatch, AFailedReadIsSkippedAndKeepsTheVoltage) {
  Run(GDBSRV_STATE_WAITING, true);
  Reads(3);
  std::vector<nlohmann::json> v = Calls("VEZOREVI_GetHWStatus");
  ASSERT_GT(v.size(), m_FirstWatchRead + 1);
  EXPECT_EQ(v[m_FirstWatchRead]["result"], 1) << v[m_FirstWatchRead].dump();  /* the failed read happened */
  EXPECT_EQ(v[m_FirstWatchRead + 1]["result"], 0) << v[m_FirstWatchRead + 1].dump();
  EXPECT_EQ(GDBSRV_GetStatus()->VTarget.load(), 3300u);
  // A failed read carries no voltage: it must not count as a drop, which would look like a loss.
  EXPECT_EQ(g_NumLost.load(), 0);
  EXPECT_EQ(TB_Output().find("Target connection lost"), std::string::npos) << TB_Output();
}

TEST_F(VoltageWatch, ALossWhileWaitingResetsTheListenersOnce) {
  Run(GDBSRV_STATE_WAITING);
  Reads(1);
  ASSERT_EQ(m_pfSetVTref(900), 0);
  Reads(3);
  EXPECT_EQ(g_NumLost.load(), 1);
  EXPECT_EQ(TB_Output(), "\nWARNING: Target connection lost. Resetting server.\n");
  EXPECT_EQ(GDBSRV_GetStatus()->VTarget.load(), 900u);
}

TEST_F(VoltageWatch, ALossWithAClientOnlyWarnsAndChangesAskForUpdates) {
  Run(GDBSRV_STATE_CONNECTED);
  // A read can be in the trace before the watch has acted on it; once a second one follows, the
  // handling of the first is over. That is why the waits in this test are for two reads.
  Reads(2);
  int Updates = g_NumUpdates.load();
  EXPECT_EQ(Updates, 0);  /* 3300 mV as stored */
  ASSERT_EQ(m_pfSetVTref(3250), 0);  /* less than 100 mV */
  Reads(2);
  EXPECT_EQ(g_NumUpdates.load(), 0);
  ASSERT_EQ(m_pfSetVTref(3150), 0);
  Reads(2);
  EXPECT_EQ(g_NumUpdates.load(), 1);
  ASSERT_EQ(m_pfSetVTref(900), 0);
  Reads(2);
  // The loss callback is called with a client too; what differs from the waiting state is the
  // text, which does not speak of a reset.
  EXPECT_EQ(g_NumLost.load(), 1);
  EXPECT_EQ(g_NumUpdates.load(), 2);
  EXPECT_EQ(TB_Output(), "WARNING: Target connection lost.\n");
}

}  // namespace
