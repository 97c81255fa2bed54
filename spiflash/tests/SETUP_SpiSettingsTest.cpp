/* "ParviSPI.ini": where it lives, the keys' defaults without a file, the
 * OPERATION switches, the clamped log level, the folder setters, and the
 * command-line overrides, which take precedence and never reach the file. */
#include <cstring>
#include <string>

#include "SETUP.h"
#include "SETUP_SPI.h"
#include "SPI_TestSupport.h"

namespace {

// Checks the SPI program's stored settings against a ParviSPI.ini below the case's own config
// folder. Values go in through the setters or as file text and come back through the getters, and
// the file's text is compared where it matters what was written. SETUP_Exit and SETUP_Init bracket
// a change made to the file behind the program's back. Command-line overrides lie on top of the
// stored values, so the cases that set them take them off again. Get and Writable turn the
// buffer-filling functions into strings that can be compared.
struct SpiSettings : public SpiTest {
  std::string IniPath() const { return P("config") + "/Kovren/ParviSPI.ini"; }
  static std::string Writable(const char* sName) {
    char ac[512];
    SYS_GetWritableDir(ac, sizeof(ac));
    return std::string(ac) + sName;
  }
  // Serves any getter of the form (buffer, size). The return value is dropped, and the buffer
  // starts empty, so a getter that writes nothing yields "" rather than stray stack bytes.
  static std::string Get(int (*pf)(char*, uint32_t)) {
    char ac[1024] = "";
    pf(ac, sizeof(ac));
    return ac;
  }
};

TEST_F(SpiSettings, WithoutAFileEveryKeyHasItsDefault) {
  EXPECT_STREQ(SETUP_GetFileName(), IniPath().c_str());
  // The getters run while the table is being initialised, so the values are all read before the
  // loop compares the first one. The argument 1 of the two log switches lets an override count;
  // none is set here, so the default 0 shows.
  struct CASE {
    const char* sKey;
    int         Value, Default;
  } const aCase[] = {
      {"AutoBlankCheck", SETUP_GetAutoBlankCheck(), 1},   {"AutoMode", SETUP_GetAutoMode(), 0},
      {"AutoDisconnect", SETUP_GetAutoDisconnect(), 0},   {"SkipBlankAreas", SETUP_GetSkipBlankAreas(), 0},
      {"AutoSaveProject", SETUP_GetAutoSaveProject(), 0}, {"EnableParviLog", SETUP_GetEnableParviLog(1), 0},
      {"EnableZelvoLog", SETUP_GetEnableZelvoLog(1), 0},  {"LogLevel", SETUP_GetLogLevel(), 3},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(c.Value, c.Default) << c.sKey;
  }
  EXPECT_EQ(Get(SETUP_GetParviLogFile), Writable("Parvi.log"));
  EXPECT_EQ(Get(SETUP_GetZelvoLogFile), Writable("VezorEVI.log"));
  char acExe[512];
  SYS_GetExeDir(acExe, sizeof(acExe));
  EXPECT_EQ(Get(SETUP_GetDataFilesPath), acExe);
  // Starts non-empty, so the "" expected below proves that the getter wrote a terminator and did
  // not just leave the buffer alone.
  char ac[64] = "x";
  SETUP_GetCurrentProject(ac, sizeof(ac));
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(TestReadFile(IniPath()), "<missing>");  /* reading writes nothing */
}

TEST_F(SpiSettings, OperationSwitchesAndTheLogLevelInTheFile) {
  ASSERT_EQ(SETUP_SetAutoMode(1), 0);
  ASSERT_EQ(SETUP_SetAutoDisconnect(1), 0);
  ASSERT_EQ(SETUP_SetAutoBlankCheck(0), 0);
  ASSERT_EQ(SETUP_SetSkipBlankAreas(1), 0);
  EXPECT_EQ(SETUP_GetAutoMode(), 1);
  EXPECT_EQ(SETUP_GetAutoDisconnect(), 1);
  EXPECT_EQ(SETUP_GetAutoBlankCheck(), 0);
  EXPECT_EQ(SETUP_GetSkipBlankAreas(), 1);
  // Read before SETUP_Exit, so the setters must already have brought their values to the file by
  // this point.
  std::string sFile = TestReadFile(IniPath());
  EXPECT_NE(sFile.find("[OPERATION]"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("AutoMode = 1"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("AutoBlankCheck = 0"), std::string::npos) << sFile;
  // Levels read back lie in 1 to 9: 12 comes back as 9, while 0 and -5 come back as 1. The setter
  // still returns 0 for a value outside the range, so its result does not tell a caller that the
  // level was changed.
  struct CASE {
    int Stored, Read;
  } const aLevel[] = {{0, 1}, {12, 9}, {-5, 1}, {5, 5}, {9, 9}, {1, 1}};
  for (const CASE& c : aLevel) {
    ASSERT_EQ(SETUP_SetLogLevel(c.Stored), 0);
    EXPECT_EQ(SETUP_GetLogLevel(), c.Read) << c.Stored;
  }
  /* a file written by hand is read the same way */
  SETUP_Exit();
  // Replaced between SETUP_Exit and SETUP_Init, so the values checked next must come from this
  // text and not from what the setters above left in memory. LogLevel 12 shows that the clamp also
  // covers a value no setter has seen.
  WriteText(IniPath(), "[OPERATION]\r\nAutoBlankCheck = 0\r\nAutoDisconnect = 3\r\n[LOG]\r\nLogLevel = 12\r\n");
  ASSERT_EQ(SETUP_Init(), 0);
  EXPECT_EQ(SETUP_GetAutoBlankCheck(), 0);
  // A switch is handed back as the number stored, not reduced to 1, so code that uses it should
  // test for non-zero.
  EXPECT_EQ(SETUP_GetAutoDisconnect(), 3);
  EXPECT_EQ(SETUP_GetLogLevel(), 9);
  EXPECT_EQ(TestReadFile(P("config") + "/Kovren/ParviSettings.ini"), "<missing>");  /* nothing of Parvi's */
}

TEST_F(SpiSettings, FolderSettersKeepTheFolderAndTheOpenedProjectBecomesCurrent) {
  // The setter takes a file's path and keeps the part up to and including the last slash:
  // ".../proj/x.parvi" is read back as ".../proj/".
  ASSERT_EQ(SETUP_SetProjectFilesPath((P("proj") + "/x.parvi").c_str()), 0);
  EXPECT_EQ(Get(SETUP_GetProjectFilesPath), P("proj") + "/");
  ASSERT_EQ(SETUP_SetDataFilesPath((P("data") + "/image.bin").c_str()), 0);
  EXPECT_EQ(Get(SETUP_GetDataFilesPath), P("data") + "/");

  /* the open dialog's choice: its folder is kept, the project is current and first of the recent ones */
  ASSERT_EQ(SYS_DIR_Create((P("other") + "/").c_str()), 0);
  ASSERT_TRUE(TestCopyFile(Source("nor16m.parvi"), P("other/y.parvi")));
  // The answer has to be queued before PROJ_Open(nullptr), which asks for a file because it is
  // given no name.
  Gui.QueueFileAnswer(P("other/y.parvi"));
  ASSERT_EQ(PROJ_Open(nullptr), 0);
  ASSERT_EQ(Gui.Dialogs().size(), 1u);
  EXPECT_EQ(Gui.Dialogs()[0].Caption, "Open project");
  EXPECT_EQ(Gui.Dialogs()[0].Filter, "All files (*.*);;Parvi project files (*.parvi)");
  EXPECT_EQ(Gui.Dialogs()[0].SelFilter, "Parvi project files (*.parvi)");
  // The dialog starts in the folder stored at the top of this case; the folder of the chosen file
  // replaces it afterwards, as the next check shows.
  EXPECT_EQ(Gui.Dialogs()[0].StartPath, P("proj") + "/");
  EXPECT_EQ(Get(SETUP_GetProjectFilesPath), P("other") + "/");
  char ac[512];
  SETUP_GetCurrentProject(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), P("other/y.parvi"));
  char acFirst[APP_MRU_PATH_SIZE];
  ASSERT_EQ(APP_GetMRUEntry(APP_MRU_PROJECTS, 0, acFirst, sizeof(acFirst)), 0);
  EXPECT_EQ(std::string(acFirst), P("other/y.parvi"));
}

TEST_F(SpiSettings, OverridesComeFirstAndNeverReachTheFile) {
  ASSERT_EQ(PROJ_Open(Fixture("nor16m.parvi").c_str()), 0);  /* the last project is stored now */
  ASSERT_EQ(SETUP_SetParviLogFile(P("stored.log").c_str()), 0);
  // Taken after the last intended change to the stored settings, so any difference found at the
  // end could come only from the overrides.
  const std::string sBefore = TestReadFile(IniPath());

  /* a 600-character path switches the program log's override off */
  EXPECT_EQ(APP_OverrideParviLogFile(std::string(600, 'a').c_str()), -1);
  EXPECT_EQ(APP_IsParviLogOverridden(), 0);
  // With the overlong path refused, the getter falls back to the stored name; no shortened path is
  // used.
  EXPECT_EQ(Get(SETUP_GetParviLogFile), P("stored.log"));

  ASSERT_EQ(APP_OverrideParviLogFile(P("cl.log").c_str()), 0);
  ASSERT_EQ(APP_OverrideZelvoLogFile(P("lib.log").c_str()), 0);
  EXPECT_EQ(Get(SETUP_GetParviLogFile), P("cl.log"));
  EXPECT_EQ(Get(SETUP_GetZelvoLogFile), P("lib.log"));
  // An override with a path also switches its log on, though the file never enabled it. Argument 1
  // asks for the effective state, argument 0 for the stored one, which is still 0.
  EXPECT_EQ(SETUP_GetEnableParviLog(1), 1);
  EXPECT_EQ(SETUP_GetEnableParviLog(0), 0);
  EXPECT_EQ(SETUP_GetEnableZelvoLog(1), 1);
  EXPECT_EQ(APP_IsAppLogOn(), 1);  /* the program log is open at the given path */

  /* the connection: the project's fields until the command line gives its own */
  std::unique_ptr<SPI_PROJ_DATA> p = Live();
  APP_CONNECT_PARA c;
  APP_GetConnectSettings(&c, &p->General);
  EXPECT_EQ(c.HostIF, 1);
  EXPECT_EQ(c.Number, 123456789u);
  APP_CONNECT_PARA Ov = {};
  Ov.HostIF = APP_HOSTIF_IP;
  std::strcpy(Ov.acHostName, "10.0.0.7");
  APP_OverrideConnectSettings(&Ov);
  // The override wins whatever ConnectMode the project holds, so neither the interface nor the
  // host name may change from round to round.
  for (uint8_t Mode = 0; Mode < 3; ++Mode) {
    p->General.ConnectMode = Mode;
    APP_GetConnectSettings(&c, &p->General);
    EXPECT_EQ(c.HostIF, APP_HOSTIF_IP);
    EXPECT_STREQ(c.acHostName, "10.0.0.7");
  }
  APP_GetEffectiveConnectSettings(&c);  /* what the probe selection uses */
  EXPECT_STREQ(c.acHostName, "10.0.0.7");
  // nullptr removes the override, and the open project's own fields return. HostIF is 1 again
  // although the loop left p at mode 2, because p is a copy and not the project itself.
  APP_OverrideConnectSettings(nullptr);
  APP_GetEffectiveConnectSettings(&c);
  EXPECT_EQ(c.HostIF, 1);
  EXPECT_EQ(c.Number, 123456789u);

  // Closing the settings first gives a late write the chance to show up in the comparison.
  SETUP_Exit();
  EXPECT_EQ(TestReadFile(IniPath()), sBefore);  /* no override reached the file */
  APP_OverrideParviLogFile(nullptr);
  APP_OverrideZelvoLogFile(nullptr);
}

// Relies on no connection override being in force, since one would hide the project's fields in
// each mode.
TEST_F(SpiSettings, TheProjectsConnectionFieldsByMode) {
  std::unique_ptr<SPI_PROJ_GENERAL> g(new SPI_PROJ_GENERAL());
  std::strcpy(g->HostName, "probe.local");
  g->USBPort = 2;
  g->USBSerialNo = 77;
  g->UseATEModuleSelection = 1;
  g->aATEModuleSel[3] = 1;
  // ConnectMode becomes HostIF unchanged and decides which field is used: mode 0 puts USBPort 2
  // into Number, mode 1 the serial number 77, mode 2 fills the host name, and mode 3 takes none of
  // them. The module selection is carried over in all four.
  struct CASE {
    uint8_t     Mode;
    uint32_t    Number;
    const char* sHost;
  } const aCase[] = {{0, 2, ""}, {1, 77, ""}, {2, 0, "probe.local"}, {3, 0, ""}};
  for (const CASE& c : aCase) {
    g->ConnectMode = c.Mode;
    APP_CONNECT_PARA Para;
    // Filled with a non-zero pattern so that a field the function forgets to set shows up: the
    // zero Number, the empty host name and the empty nickname must have been written.
    std::memset(&Para, 0x5A, sizeof(Para));
    APP_GetConnectSettings(&Para, g.get());
    EXPECT_EQ(Para.HostIF, c.Mode);
    EXPECT_EQ(Para.Number, c.Number) << (int)c.Mode;
    EXPECT_STREQ(Para.acHostName, c.sHost);
    EXPECT_EQ(Para.UseModuleSelection, 1);
    EXPECT_EQ(Para.aModuleSel[3], 1);
    EXPECT_EQ(Para.acNickname[0], 0);
  }
  APP_CONNECT_PARA Para;
  // Without project fields the result is interface 0 with number 0, not an error.
  APP_GetConnectSettings(&Para, nullptr);
  EXPECT_EQ(Para.HostIF, 0);
  EXPECT_EQ(Para.Number, 0u);
}

}  // namespace
