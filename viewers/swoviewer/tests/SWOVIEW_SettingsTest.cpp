/* The GUI edition's settings file: where it lies, what Load takes from it
 * (ITMPort only without a mask), what Save writes. */
#include <stdlib.h>

#include "SETTINGS.h"
#include "SWOVIEW_TestSupport.h"

namespace {

// Writes settings files into the test's own folder, loads them into the state and saves the state
// back. XDG_CONFIG_HOME leads the settings code to that folder, so it is set before a file is
// opened and removed at teardown. Opening comes before loading or saving, and SETTINGS_Exit ends
// the use of one file before the next is opened.
struct Settings : public SwoViewTest {
  std::string File() const { return P("Kovren/" SWOVIEW_SETTINGS_FILE); }
  void SetUp() override {
    SwoViewTest::SetUp();
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
  }
  void TearDown() override {
    SETTINGS_Exit();
    unsetenv("XDG_CONFIG_HOME");
    SwoViewTest::TearDown();
  }
  // The file is written before it is opened. A failing ASSERT in here returns from this helper
  // only, and the calling test goes on.
  void Load(const std::string& sText) {
    ASSERT_EQ(TestRunCommand("mkdir -p '" + Dir + "/Kovren'"), 0);
    WriteText(File(), sText);
    ASSERT_EQ(SWOVIEW_OpenSettingsFile(), 0);
    SWOVIEW_LoadSettings();
  }
};

TEST_F(Settings, LoadTakesEachKeyThatCanBeRead) {
  struct CASE { const char* sWhat; std::string sText; std::string sDevice; uint32_t CPU, Mask; int StayOnTop; };
  // Clocks are stored in Hz as hex: 0x3D09000 is 64000000 Hz, so 64000 kHz, and 0x1F4 is 500 Hz,
  // which rounds to 1. Port 0x23 is 35, and 35 modulo 32 is 3, which gives mask 8. The port counts
  // when the mask is missing or zero.
  const CASE aCase[] = {
      {"every key", "[GENERAL]\r\nDevice=\"SIM-CM4F\"\r\nCPUFreq = 0x3D09000\r\nITMMask = 0x05\r\nStayOnTop = 0x01\r\n",
       "SIM-CM4F", 64000, 5, 1},
      {"the port without a mask, modulo 32", "[GENERAL]\r\nITMPort = 0x23\r\n", "keep", 7, 8, 0},
      {"the port with a zero mask", "[GENERAL]\r\nITMMask = 0x00\r\nITMPort = 0x1F\r\n", "keep", 7, 0x80000000u, 0},
      {"the mask wins over the port", "[GENERAL]\r\nITMMask = 0x06\r\nITMPort = 0x01\r\n", "keep", 7, 6, 0},
      {"nothing there: port 0", "", "keep", 7, 1, 0},
      {"another section's keys", "[OTHER]\r\nDevice=\"X\"\r\nCPUFreq = 0x10\r\n", "keep", 7, 1, 0},
      {"CPUFreq rounded to kHz", "[GENERAL]\r\nCPUFreq = 0x1F4\r\n", "keep", 1, 1, 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    SWOVIEW_ResetState();
    // "keep" and the clock 7 stand for earlier values that a missing key must leave alone. The
    // port mask is different: without any key it becomes 1.
    UTIL_CopyString(State().acDevice, "keep", sizeof(State().acDevice));
    State().CPUSpeedKHz = 7;
    Load(c.sText);
    EXPECT_EQ(State().acDevice, c.sDevice);
    EXPECT_EQ(State().CPUSpeedKHz, c.CPU);
    EXPECT_EQ(State().PortMask.load(), c.Mask);
    EXPECT_EQ(State().StayOnTop, c.StayOnTop);
    SETTINGS_Exit();
  }
  EXPECT_TRUE(Reports.empty()) << Reports.front();
}

TEST_F(Settings, AMalformedValueIsReportedAndLeavesTheValue) {
  State().CPUSpeedKHz = 7;
  // A decimal number is malformed for this key, which expects the 0x form; the clock keeps its 7
  // and one report follows.
  Load("[GENERAL]\r\nCPUFreq = 64000000\r\n");
  EXPECT_EQ(State().CPUSpeedKHz, 7u);
  EXPECT_EQ(Reports.size(), 1u);
}

TEST_F(Settings, SaveWritesTheStateButNotThePort) {
  ASSERT_EQ(SWOVIEW_OpenSettingsFile(), 0);  /* makes the folder */
  UTIL_CopyString(State().acDevice, "SIM-CM4F", sizeof(State().acDevice));
  State().CPUSpeedKHz = 64000;
  State().PortMask.store(9);
  State().StayOnTop = 1;
  ASSERT_EQ(SWOVIEW_SaveSettings(), 0);
  std::string s = ReadText(File());
  for (const char* sLine : {"[GENERAL]\r\n", "Device=\"SIM-CM4F\"\r\n", "CPUFreq = 0x3D09000\r\n", "ITMMask = 0x09\r\n",
                            "StayOnTop = 0x01\r\n"}) {
    EXPECT_NE(s.find(sLine), std::string::npos) << sLine << " in " << s;
  }
  // A saved port would be a second source for what the mask already says.
  EXPECT_EQ(s.find("ITMPort"), std::string::npos);
  // Clears the state so that the values checked below can come only from the file.
  SWOVIEW_ResetState();
  SWOVIEW_LoadSettings();  /* and back */
  EXPECT_EQ(State().acDevice, std::string("SIM-CM4F"));
  EXPECT_EQ(State().CPUSpeedKHz, 64000u);
  EXPECT_EQ(State().PortMask.load(), 9u);
  EXPECT_EQ(State().StayOnTop, 1);
}

}  // namespace
