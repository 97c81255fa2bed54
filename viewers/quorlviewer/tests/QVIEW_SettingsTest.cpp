/* The settings file: defaults without a file, the migration of an older
 * edition's unquoted texts, the order of the keys written, the terminal
 * selected at the last close, the store's syntax errors and the raw reader. */
#include <stdlib.h>

#include "QVIEW.h"
#include "QVIEW_TestGui.h"
#include "SETTINGS.h"
#include "TESTSUPPORT.h"
#include "UTIL.h"

namespace {

// Loads, migrates, saves and reads back the settings file in a temporary folder that
// XDG_CONFIG_HOME points to, so the user's own file is not touched. A case writes a file as text,
// loads it into the global QVIEW_Settings and checks the fields, the file afterwards and the
// errors recorded by the test window. The store stays open from loading until
// QVIEW_ExitSettings(), which TearDown calls before the folder is removed.
class QvSettings : public TempDirTest {
 protected:
  void SetUp() override {
    // Must come first, because it provides the Dir that the variable is set to.
    TempDirTest::SetUp();
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    QvTestGuiClear();
  }
  void TearDown() override {
    // The store is closed while its folder and the variable still exist.
    QVIEW_ExitSettings();
    unsetenv("XDG_CONFIG_HOME");
    TempDirTest::TearDown();
  }
  std::string File() const { return Dir + "/Kovren/" QVIEW_SETTINGS_FILE_NAME; }
  void WriteSettings(const std::string& s) {
    ASSERT_EQ(system(("mkdir -p '" + Dir + "/Kovren'").c_str()), 0);
    WriteText(File(), s);
  }
  QVIEW_SETTINGS& S = QVIEW_Settings;  /* its connection record lives for the process */
};

TEST_F(QvSettings, WithoutAFileEveryFieldHasItsDefault) {
  QVIEW_LoadSettings(&S);
  // An empty command line succeeds and leaves the defaults as they are.
  EXPECT_EQ(QVIEW_ParseCommandLine(&S, 0, nullptr), 0);
  ASSERT_NE(S.pConn, nullptr);
  const QVIEW_CONN_CONFIG& c = *S.pConn;
  // The fields are widened to one integer type, so that signed and unsigned ones can be compared
  // in a single loop.
  struct { const char* sWhat; int64_t Got, Want; } aCase[] = {
      {"FrameX", S.FrameX, -1}, {"FrameW", S.FrameH, -1}, {"State", S.State, 0}, {"Screen", S.Screen, -1},
      {"IsQt", S.IsQt, 0}, {"BufferInput", S.BufferInput, 0}, {"RetrySend", S.RetrySend, 1},
      {"EOLMode", S.EOLMode, 2}, {"EchoInput", S.EchoInput, 1}, {"BufferSize", S.BufferSize, 500},
      {"OpenOnOutput", S.OpenOnOutput, 1}, {"AutoScroll", S.AutoScroll, 1}, {"FontSize", S.FontSize, 10},
      {"iTerm", S.SelectedTerminal, 0}, {"select at start", S.SelectAtStart, 0}, {"dark", S.DarkColours, 1},
      {"Attach", c.Attach, 0}, {"LocalPort", c.LocalPort, 0}, {"Reconnect", c.Reconnect, 1},
      {"ForceGo", c.ForceGo, 0}, {"HostIF", c.HostIF, 1}, {"SerialNo", c.SerialNo, 0},
      {"TargetIF", c.TargetIF, 1}, {"Speed", c.Speed, 4000}, {"QuorlCBType", c.CBMode, 0},
      {"JTAGMulti", c.Chain.MultipleTargets, 0},
  };
  for (const auto& k : aCase) {
    EXPECT_EQ(k.Got, k.Want) << k.sWhat;
  }
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    EXPECT_EQ(S.aTerminalOpen[i], 0) << i;
  }
  EXPECT_STREQ(c.acDevice, "unspecified");
  EXPECT_STREQ(c.acHost, "");
  EXPECT_STREQ(S.acTermLogPath, "");
  // A file that does not exist is not an error, so the window hears nothing.
  EXPECT_TRUE(QvTestGuiLines().empty());
}

TEST_F(QvSettings, AnOlderEditionsUnquotedTextsAreQuotedBeforeTheyAreRead) {
  // Device and Host stand without quotes and Script with them. There is no IsQt key, which a saved
  // file has. The blank after the host address is deliberate.
  WriteSettings("[Zelvo]\r\nDevice = STM32F407IE\r\nHost = 10.0.0.1 \r\nSpeed = 12000\r\nScript=\"a.pcs\"\r\n"
                "[Window]\r\nFrameX = 7\r\n");
  QVIEW_LoadSettings(&S);
  EXPECT_STREQ(S.pConn->acDevice, "STM32F407IE");
  // The trailing blank belongs to the value: quoting takes the rest of the line as it stands.
  EXPECT_STREQ(S.pConn->acHost, "10.0.0.1 ");
  EXPECT_STREQ(S.pConn->acScriptFile, "a.pcs") << "a text in quotes already stays as it is";
  EXPECT_TRUE(QvTestGuiLinesWith("settings error: ").empty());
  EXPECT_EQ(S.pConn->Speed, 12000);
  EXPECT_EQ(S.FrameX, 7);
  std::string sFile = ReadText(File());
  // A migrated line is written anew without blanks around "=", while the untouched Speed line
  // keeps them.
  EXPECT_NE(sFile.find("Device=\"STM32F407IE\"\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("Host=\"10.0.0.1 \"\r\n"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("Speed = 12000\r\n"), std::string::npos) << "other keys stay as they were";
  EXPECT_EQ(sFile.find("QuorlAddr"), std::string::npos) << "a text that is not there is not added";
  EXPECT_EQ(sFile.find("IsQt"), std::string::npos) << "the migration writes no IsQt";
}

TEST_F(QvSettings, SavingWritesIsQtAndEveryKeyInItsOrder) {
  QVIEW_LoadSettings(&S);
  S.pConn->Attach = 1;
  UTIL_CopyString(S.pConn->acCBText, "0x20000000", sizeof(S.pConn->acCBText));
  S.SelectedTerminal = 3;
  QVIEW_SaveSettings(&S);
  /* each setter puts its key first in its section: the file lists the keys
   * of a section last written first */
  std::string sWant =
      "[Window]\r\nScreen = -1\r\nState = 0\r\nFrameH = -1\r\nFrameW = -1\r\nFrameY = -1\r\nFrameX = -1\r\nIsQt = 1\r\n"
      "[Zelvo]\r\nQuorlAddr=\"0x20000000\"\r\nQuorlCBType = 0\r\nScript=\"\"\r\nDevice=\"unspecified\"\r\n"
      "TAPNum = 0\r\nIRPre = 0\r\nJTAGMulti = 0\r\nSpeed = 4000\r\nTargetIF = 1\r\nHost=\"\"\r\nSerialNo = 0\r\n"
      "HostIF = 1\r\nForceGo = 0\r\nReconnect = 1\r\nAttach = 1\r\n"
      "[Input]\r\nEchoInput = 1\r\nEOLMode = 2\r\nRetrySend = 1\r\nBufferInput = 0\r\n"
      "[Output]\r\nBufferSize = 500\r\n"
      "[Terminals]\r\niTerm = 3\r\nFontSize = 10\r\n"
      "Terminal_15 = 0\r\nTerminal_14 = 0\r\nTerminal_13 = 0\r\nTerminal_12 = 0\r\nTerminal_11 = 0\r\n"
      "Terminal_10 = 0\r\nTerminal_9 = 0\r\nTerminal_8 = 0\r\nTerminal_7 = 0\r\nTerminal_6 = 0\r\nTerminal_5 = 0\r\n"
      "Terminal_4 = 0\r\nTerminal_3 = 0\r\nTerminal_2 = 0\r\nTerminal_1 = 0\r\nTerminal_0 = 0\r\n"
      "AutoScroll = 1\r\nOpenOnOutput = 1\r\n"
      "[Logging]\r\nDataLogPath=\"\"\r\nTermLogPath=\"\"\r\n";
  EXPECT_EQ(ReadText(File()), sWant);
  // The store is closed first, so that the load below has to read the file again.
  QVIEW_ExitSettings();
  QVIEW_LoadSettings(&S);  /* written and read back: the same record */
  // Without a file this field is 0, so the 1 shows that the saved file was read.
  EXPECT_EQ(S.IsQt, 1);
  EXPECT_EQ(S.pConn->Attach, 1);
  EXPECT_STREQ(S.pConn->acCBText, "0x20000000");
}

TEST_F(QvSettings, TheTerminalCurrentAtTheLastCloseIsOpenedAndSelected) {
  WriteSettings("[Window]\r\nIsQt = 1\r\n[Terminals]\r\niTerm = 3\r\nFontSize = 99\r\n");
  QVIEW_LoadSettings(&S);
  QVIEW_ParseCommandLine(&S, 0, nullptr);
  // iTerm counts from 1: terminal 3 in the file is index 2 here. The default 0 selects no terminal
  // at the start.
  EXPECT_EQ(S.aTerminalOpen[2], 1);
  EXPECT_EQ(S.SelectAtStart, 1);
  EXPECT_EQ(S.FontSize, 99) << "a size outside the dialog's list is kept";
}

TEST_F(QvSettings, BrokenLinesAndLongTextsKeepDefaultsOrAreCut) {
  std::string sLong(300, 'p');
  WriteSettings("[Window]\r\nIsQt = 1\r\n[Zelvo]\r\nHost 10.0.0.1\r\nSpeed = fast\r\nDevice=\"" + std::string(200, 'd') +
                "\"\r\n[Logging]\r\nTermLogPath=\"" + sLong + "\"\r\n");
  QVIEW_LoadSettings(&S);
  // A line without "=" gives no value, so the host keeps its empty default.
  EXPECT_STREQ(S.pConn->acHost, "");
  // "fast" is not a number, so the speed keeps its default of 4000.
  EXPECT_EQ(S.pConn->Speed, 4000);
  // 200 characters are cut to 127, and the 300 of the path below to 259, each leaving room for the
  // ending zero.
  EXPECT_EQ(std::string(S.pConn->acDevice), std::string(127, 'd'));
  EXPECT_EQ(std::string(S.acTermLogPath), std::string(259, 'p'));
  std::vector<std::string> v = QvTestGuiLinesWith("settings error: ");
  ASSERT_GE(v.size(), 1u);
  // The Host line is the first broken one in the file, so its error must be recorded first. Others
  // may follow, so their number is left open.
  EXPECT_EQ(v[0], "settings error: Error while parsing subkey \"Host\" in settings file. Syntax error.");
}

TEST_F(QvSettings, TheRawReaderTakesTheLineAsItStands) {
  WriteSettings("[Zelvo]\r\nHost = 10.0.0.1 \r\nDevice=\"X\"\nEmpty =\r\nBroken value\r\n");
  ASSERT_EQ(QVIEW_OpenSettingsFile(), 0);
  char ac[128];
  // The blank after "=" is dropped, but trailing blanks and quotes stay. A bare LF ends a line as
  // CR LF does. A key with nothing after "=" is found (0), while a missing or broken one gives -1.
  struct { const char* sKey; int Result; const char* sValue; } aCase[] = {
      {"Host", 0, "10.0.0.1 "}, {"Device", 0, "\"X\""}, {"Empty", 0, ""}, {"Missing", -1, ""}, {"Broken", -1, ""},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(SETTINGS_GetRawString("Zelvo", c.sKey, ac, sizeof(ac)), c.Result) << c.sKey;
    // ac is shared by all rows, so the empty text expected after a failure shows that the reader
    // clears the buffer.
    EXPECT_STREQ(ac, c.sValue) << c.sKey;
  }
  // A buffer of 4 holds three characters and the ending zero. Cutting still counts as success.
  EXPECT_EQ(SETTINGS_GetRawString("Zelvo", "Host", ac, 4), 0);
  EXPECT_STREQ(ac, "10.") << "cut at the buffer";
  // Asking for the missing key records no error.
  EXPECT_EQ(QvTestGuiLinesWith("settings error: ").size(), 1u) << "only the line without \"=\"";
}

}  // namespace
