/* The pre-parser and the settings file: what the options store, the
 * defaults and fix-ups of a load, and saves that change nothing. */
#include <unistd.h>

#include "MEMV_TestSupport.h"

namespace {

// Builds an argv for the pre-parser. The pointers lead into the strings of v, which are writable
// and live as long as the object.
struct ARGS {
  std::vector<std::string> v;
  int Run() {
    std::vector<char*> a;
    for (std::string& s : v) {
      a.push_back(&s[0]);
    }
    // Ends the array as in main(); the null is not counted in the argument number passed.
    a.push_back(nullptr);
    return MEMV_PreParseCmdLine((int)v.size(), a.data());
  }
};

}  // namespace

TEST_F(DunmoTest, PreParserStoresTheOptionsBeforeAnyWindow) {
  Sim.Start();
  struct CASE {
    std::vector<std::string> vArgs;
    int         Result;
    bool        Written;  /* the file exists afterwards */
    uint32_t    SerialNo;
    uint32_t    SelectType;
    int32_t     ConnectMode;
    std::string sNickname;
    std::string sHost;
  };
  // Both are longer than their fields: 127 characters of the host name and 31 of the nickname are
  // kept.
  const std::string s200(200, 'h');
  const std::string s40(40, 'N');
  // After -usb, digits alone make a serial number (type 1) and other text a nickname (type 2).
  // Words that follow are joined without a space: "1234" "5" gives 12345. The value may also be
  // attached, as in "-ipaddress". With both options the serial number stays stored, but the later
  // -ip sets the connect mode. 4294967295 is the largest 32-bit number; one more is an error, and
  // then no file is written.
  const CASE aCase[] = {
      {{"Dunmo", "-usb", "123456"}, 0, true, 123456, 1, 1, "", ""},
      {{"Dunmo", "-usb", "Lab1"}, 0, true, 0, 2, 1, "Lab1", ""},
      {{"Dunmo", "-usb", "1234", "5"}, 0, true, 12345, 1, 1, "", ""},
      {{"Dunmo", "-IP", "10.0.0.5"}, 0, true, 0, 0, 2, "", "10.0.0.5"},
      {{"Dunmo", "-ipaddress"}, 0, true, 0, 0, 2, "", "address"},
      {{"Dunmo", "-ip", "my", "host"}, 0, true, 0, 0, 2, "", "myhost"},
      {{"Dunmo", "-usb", "4294967295"}, 0, true, 0xFFFFFFFFu, 1, 1, "", ""},
      {{"Dunmo", "-ip", s200}, 0, true, 0, 0, 2, "", s200.substr(0, 127)},
      {{"Dunmo", "-usb", s40}, 0, true, 0, 2, 1, s40.substr(0, 31), ""},
      {{"Dunmo", "stray", "-usb", "7", "-ip", "h"}, 0, true, 7, 1, 2, "", "h"},
      {{"Dunmo", "stray", "words"}, 0, false, 0, 0, 1, "", ""},
      {{"-usb99"}, 0, false, 0, 0, 1, "", ""},  /* the program path is no option */
      {{"Dunmo", "-usb"}, -1, false, 0, 0, 1, "", ""},
      {{"Dunmo", "-usb", "4294967296"}, -1, false, 0, 0, 1, "", ""},
      {{"Dunmo", "-usb", "99999999999999999999"}, -1, false, 0, 0, 1, "", ""},
  };
  for (const CASE& c : aCase) {
    std::string sCase = c.vArgs.back();
    // Without this, values stored by the case before would show up in the next.
    RemoveSettings();
    ARGS a{c.vArgs};
    EXPECT_EQ(a.Run(), c.Result) << sCase;
    EXPECT_EQ(access(SettingsPath().c_str(), F_OK) == 0, c.Written) << sCase;
    // Drops the open store, so the load below reads what really reached the file.
    SETTINGS_Exit();
    MEMV_SETTINGS s;
    MEMV_LoadSettings(&s);
    EXPECT_EQ(s.USBSerialNo, c.SerialNo) << sCase;
    EXPECT_EQ(s.USBSelectType, c.SelectType) << sCase;
    EXPECT_EQ(s.ConnectMode, c.ConnectMode) << sCase;
    EXPECT_EQ(std::string(s.acNickname), c.sNickname) << sCase;
    EXPECT_EQ(std::string(s.acHostName), c.sHost) << sCase;
  }
  /* no window: the saves posted nothing */
  EXPECT_EQ(CountCalls("OpenEx"), 0u);
}

TEST_F(DunmoTest, FileWrittenFromScratchHasItsSectionsInOrder) {
  Sim.Start();
  ARGS a{{"Dunmo", "-usb", "123456"}};
  ASSERT_EQ(a.Run(), 0);
  std::string sFile = TestReadFile(SettingsPath());
  size_t      General = sFile.find("[GENERAL]\r\n");
  size_t      Cpu = sFile.find("[CPU]\r\n");
  size_t      Tif = sFile.find("[TIF]\r\n");
  // Only General needs this check: find() returns the largest size_t when nothing is found, so a
  // missing [CPU] fails the comparison with Tif.
  ASSERT_NE(General, std::string::npos) << sFile;
  EXPECT_LT(General, Cpu) << sFile;
  EXPECT_LT(Cpu, Tif) << sFile;
  EXPECT_NE(sFile.find("USBSerialNo = 0x1E240\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("USBSelectType = 0x01\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("ConnectMode = 1\r\n"), std::string::npos) << sFile;
  // Only -usb was given, so the device and the speed show that the defaults are written along with
  // the option.
  EXPECT_NE(sFile.find("Device=\"SIM-CM4F\"\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("Speed = 4000\r\n"), std::string::npos) << sFile;
}

/* The same value again: the file keeps its bytes, identity and time
 * stamp, and with a window no job is posted; a change reconnects. */
TEST_F(DunmoTest, UnchangedSaveWritesNothingAndPostsNothing) {
  Sim.Start();
  ARGS a{{"Dunmo", "-usb", "123456"}};
  ASSERT_EQ(a.Run(), 0);
  // The stamp holds the inode and the time in nanoseconds besides the text, so rewriting the same
  // bytes would show as well.
  std::string sBefore = Stamp();
  ASSERT_FALSE(sBefore.empty());
  ARGS b{{"Dunmo", "-usb", "123456"}};
  ASSERT_EQ(b.Run(), 0);
  EXPECT_EQ(Stamp(), sBefore);

  UseWindow();
  MEMV_SETTINGS s;
  MEMV_LoadSettings(&s);
  // Lets the worker finish what its start may have posted before the mark and the signal count are
  // taken.
  ASSERT_TRUE(Barrier());
  Sim.MarkTrace();
  int Updates = Signals(MEMV_SIGNAL_UPDATE_GUI);
  MEMV_SaveSettings(&s);
  ASSERT_TRUE(Barrier());
  EXPECT_EQ(Stamp(), sBefore);
  EXPECT_EQ(Signals(MEMV_SIGNAL_UPDATE_GUI), Updates);
  EXPECT_EQ(CountCalls("OpenEx"), 0u);

  s.Speed = 1000;
  // The default is the automatic speed, with which SetSpeed(1000) would not be called.
  s.UseMaxSpeed = 0;
  MEMV_SaveSettings(&s);
  ASSERT_TRUE(Barrier());
  EXPECT_NE(Stamp(), sBefore);
  EXPECT_NE(TestReadFile(SettingsPath()).find("Speed = 1000\r\n"), std::string::npos);
  EXPECT_TRUE(InOrder(Calls(), {"OpenEx(null,null)", "SetSpeed(1000)", "Connect()"}));
}

TEST_F(DunmoTest, LoadTakesDefaultsAndFixesUpTheRecord) {
  Sim.Start();
  struct CASE {
    const char* sFile;  /* null: no file */
    int32_t     TargetIF, UseAdaptive, UseMaxSpeed, Speed, ConnectMode;
    const char* sDevice;
  };
  // Adaptive clocking holds only with TargetIF 0: with 1 it is cleared, and with 0 it clears
  // UseMaxSpeed instead. A negative speed becomes 4000, text that is no number or is empty gives
  // the default, and an empty device name gives the default device.
  const CASE aCase[] = {
      {nullptr, 1, 0, 1, 4000, 1, "SIM-CM4F"},
      {"[TIF]\r\nTargetIF = 1\r\nUseAdaptive = 1\r\nUseMaxSpeed = 0\r\n", 1, 0, 0, 4000, 1, "SIM-CM4F"},
      {"[TIF]\r\nTargetIF = 0\r\nUseAdaptive = 1\r\nUseMaxSpeed = 1\r\n", 0, 1, 0, 4000, 1, "SIM-CM4F"},
      {"[TIF]\r\nTargetIF = 0\r\nUseAdaptive = 1\r\nUseMaxSpeed = 0\r\n", 0, 1, 0, 4000, 1, "SIM-CM4F"},
      {"[TIF]\r\nSpeed = -5\r\n", 1, 0, 1, 4000, 1, "SIM-CM4F"},
      {"[TIF]\r\nSpeed = 12000\r\n", 1, 0, 1, 12000, 1, "SIM-CM4F"},
      {"[TIF]\r\nSpeed = fast\r\nTargetIF = x\r\n[GENERAL]\r\nConnectMode = \r\n", 1, 0, 1, 4000, 1, "SIM-CM4F"},
      {"[CPU]\r\nDevice=\"SIM-OTHER\"\r\n[GENERAL]\r\nConnectMode = 2\r\n", 1, 0, 1, 4000, 2, "SIM-OTHER"},
      {"[CPU]\r\nDevice=\"\"\r\n", 1, 0, 1, 4000, 1, "SIM-CM4F"},
  };
  for (const CASE& c : aCase) {
    std::string sCase = c.sFile != nullptr ? c.sFile : "(no file)";
    if (c.sFile == nullptr) {
      RemoveSettings();
    } else {
      WriteSettings(c.sFile);
    }
    MEMV_SETTINGS s;
    // A field that the load leaves unset would keep 0x5A bytes and fail the comparisons.
    memset(&s, 0x5A, sizeof(s));
    MEMV_LoadSettings(&s);
    EXPECT_EQ(s.TargetIF, c.TargetIF) << sCase;
    EXPECT_EQ(s.UseAdaptive, c.UseAdaptive) << sCase;
    EXPECT_EQ(s.UseMaxSpeed, c.UseMaxSpeed) << sCase;
    EXPECT_EQ(s.Speed, c.Speed) << sCase;
    EXPECT_EQ(s.ConnectMode, c.ConnectMode) << sCase;
    EXPECT_STREQ(s.acDevice, c.sDevice) << sCase;
    // None of the files sets the type, so each case expects 0.
    EXPECT_EQ(s.USBSelectType, 0u) << sCase;
    MEMV_SETTINGS Copy;
    // The settings kept for other callers must be the fixed-up ones, not the raw values of the
    // file.
    MEMV_GetSettings(&Copy);
    EXPECT_TRUE(MEMV_SettingsEqual(&s, &Copy)) << sCase;
  }
}

TEST(DunmoVersion, ProductStrings) {
  // Called before the getters are read. The title and the product version repeat the version text,
  // so a new version changes three of these four checks.
  APP_InitVersionStrings();
  EXPECT_STREQ(APP_GetVersionText(), "V9.64");
  EXPECT_STREQ(APP_GetAppTitle(), "Kovren Dunmo V9.64");
  EXPECT_STREQ(APP_GetProductVersion(), "Dunmo V9.64");
  EXPECT_STREQ(APP_GetRegistryKey(), "Software\\Kovren\\Dunmo");
}
