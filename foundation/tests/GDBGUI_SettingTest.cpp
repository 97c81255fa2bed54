/*
 * The typed key helpers of the GUI programs' settings files: an output
 * changes only when its key was there and could be read.
 */
#include "GDBGUI_SETTING.h"
#include "SETTINGS_TestSupport.h"

#include <string.h>

// Checks typed reads and writes of settings by section and key, looking at both the return value
// and what is left in the output. Reads start from a preset value, so an output touched by a
// failed read shows up. The tests cover a store opened from text, one that was never opened, and
// one whose file is compared after the setters ran.
TEST_F(SettingsTest, IntAndStringHelpersKeepTheOutputUnlessTheKeyWasRead) {
  Open("[S]\r\nPort = 2400\r\nBad = x\r\nHex = 0x1E240\r\nDecimal = 123456\r\nName=\"SIM-CM4F\"\r\n"
       "Long=\"0123456789\"\r\nBroken=\"no end");
  static const struct {
    const char* sKey;
    int         Result;
    int32_t     Value;
  } _aInt[] = {{"Port", 0, 2400}, {"Missing", -1, 77}, {"Bad", -1, 77}, {"Name", -1, 77}};
  for (const auto& c : _aInt) {
    SCOPED_TRACE(c.sKey);
    int32_t v = 77;
    EXPECT_EQ(GDBGUI_GetIntSetting("S", c.sKey, &v), c.Result);
    EXPECT_EQ(v, c.Value);
  }
  // Hex and Decimal hold the same number, 0x1E240 = 123456, so only the missing prefix can explain
  // the refusal.
  static const struct {
    const char* sKey;
    int         Result;
    uint32_t    Value;
  } _aHex[] = {{"Hex", 0, 0x1E240}, {"Decimal", -1, 5}, {"Missing", -1, 5}};
  for (const auto& c : _aHex) {
    SCOPED_TRACE(c.sKey);
    uint32_t v = 5;
    EXPECT_EQ(GDBGUI_GetHexSetting("S", c.sKey, &v), c.Result);
    EXPECT_EQ(v, c.Value);
  }
  // The Missing case ran after Decimal, so this also shows that an absent key put no newer message
  // in its place.
  EXPECT_EQ(LastMessage(), "Expected \"0x\"");  // the decimal value is reported
  static const struct {
    const char* sKey;
    uint32_t    Size;
    int         Result;
    const char* sText;
  } _aString[] = {
    {"Name", 16, 0, "SIM-CM4F"}, {"Missing", 16, -1, "keep"}, {"Broken", 16, -1, "keep"},
    {"Long", 8, -1, "keep"},  // longer than the buffer: refused whole
    {"Long", 11, 0, "0123456789"},
  };
  for (const auto& c : _aString) {
    SCOPED_TRACE(c.sKey);
    // Long has ten characters and needs 11 bytes with its terminator, so size 11 is the smallest
    // that works.
    char ac[16] = "keep";
    EXPECT_EQ(GDBGUI_GetStringSetting("S", c.sKey, ac, c.Size), c.Result);
    EXPECT_STREQ(ac, c.sText);
  }
  char ac[4] = "abc";
  EXPECT_EQ(GDBGUI_GetStringSetting("S", "Name", ac, 0), -1);
  EXPECT_STREQ(ac, "abc");
  EXPECT_EQ(GDBGUI_GetStringSetting("S", "Name", nullptr, 8), -1);
}

TEST_F(SettingsTest, HelpersLeaveTheOutputAloneWhileTheStoreIsClosed) {
  // Nothing opens the store in this test, so the reads must fail without touching the preset
  // values.
  int32_t v = 9;
  EXPECT_NE(GDBGUI_GetIntSetting("S", "Port", &v), 0);
  EXPECT_EQ(v, 9);
  char ac[8] = "keep";
  EXPECT_NE(GDBGUI_GetStringSetting("S", "Name", ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "keep");
  EXPECT_EQ(GDBGUI_SetIntSetting("S", "Port", 1), -1);
}

TEST_F(SettingsTest, SettersWriteThroughAndRefuseANullText) {
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  EXPECT_EQ(GDBGUI_SetIntSetting("SERVER", "GDBPort", 2331), 0);
  EXPECT_EQ(GDBGUI_SetStringSetting("DIALOG", "HostName", "localhost"), 0);
  EXPECT_EQ(GDBGUI_SetStringSetting("DIALOG", "DeviceName", nullptr), -1);
  EXPECT_EQ(GDBGUI_SetStringSetting("DIALOG", "DeviceName", "a\"b"), -1);  // the store's rule
  // The file is read while the store is still open, so each setter must have written it by the
  // time it returned. The two refused DeviceName calls left no trace.
  EXPECT_EQ(ReadFile(), "[SERVER]\r\nGDBPort = 2331\r\n[DIALOG]\r\nHostName=\"localhost\"\r\n");
  EXPECT_EQ(GDBGUI_DeleteSection("SERVER"), 0);
  EXPECT_EQ(ReadFile(), "[DIALOG]\r\nHostName=\"localhost\"\r\n");
}
