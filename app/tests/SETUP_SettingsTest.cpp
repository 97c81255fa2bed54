/* The global settings: the log level's range, the command-line log
 * override and what the settings dialog stores, folders, the project-files
 * default, the start action. */
#include <sys/stat.h>

#include "APP_TestSupport.h"
#include "SETTINGS.h"

namespace {

// Checks the global settings through their two ways in: the SETUP_ accessors, and the
// APP_GLOBAL_SETTINGS structure that the dialog fills and stores. Writing through one and reading
// through the other shows that both work on the same stored values. The log level case also looks
// into the ini file, and the command-line case compares three layers: the override, the stored key
// and the dialog's copy.
struct Setup : public AppTest {};

TEST_F(Setup, LogLevelIsKeptInOneToNine) {
  EXPECT_EQ(SETUP_GetLogLevel(), 3);  /* missing */
  struct Case {
    int Stored, Read;
  } const aCase[] = {{0, 1}, {-5, 1}, {1, 1}, {5, 5}, {9, 9}, {12, 9}};
  for (const Case& c : aCase) {
    // The setter accepts out-of-range values and returns 0; the limits are applied on reading, so
    // 12 reads as 9 and -5 as 1.
    ASSERT_EQ(SETUP_SetLogLevel(c.Stored), 0);
    EXPECT_EQ(SETUP_GetLogLevel(), c.Read) << c.Stored;
  }
  // Finds 12 because that is the last row of aCase; a row added after it would replace the stored
  // value.
  EXPECT_NE(TestReadFile(SETUP_GetFileName()).find("LogLevel = 12"), std::string::npos);  /* stored as given */
  EXPECT_EQ(std::string(SETUP_GetFileName()), P("config/Kovren/ParviSettings.ini"));
}

TEST_F(Setup, CommandLineLogPathIsNeverMadePermanent) {
  std::string sOverride = P("cmd.log");
  ASSERT_EQ(APP_OverrideParviLogFile(sOverride.c_str()), 0);
  EXPECT_EQ(SETUP_GetEnableParviLog(1), 1);
  EXPECT_EQ(SETUP_GetEnableParviLog(0), 0);  /* the stored setting */
  APP_GLOBAL_SETTINGS Dlg;
  APP_ReadGlobalSettings(&Dlg);  /* what the dialog shows */
  EXPECT_STREQ(Dlg.ParviLogFile, sOverride.c_str());
  EXPECT_EQ(Dlg.EnableParviLog, 0);
  EXPECT_EQ(Dlg.LogLevel, 3);
  Dlg.LogLevel = 5;
  // The structure still holds the override path that reading put there, so storing has to tell it
  // from a path the user chose. Without that, one run's command line would become the setting of
  // later runs.
  ASSERT_EQ(APP_StoreGlobalSettings(&Dlg), 0);  /* OK pressed */
  char ac[512] = "";
  EXPECT_NE(SETTINGS_GetString("LOG", "ParviLogFile", ac, sizeof(ac)), 0) << ac;  /* not stored */
  EXPECT_EQ(SETUP_GetLogLevel(), 5);

  /* a path the user chose in the dialog is stored */
  std::string sChosen = P("chosen.log");
  UTIL_CopyString(Dlg.ParviLogFile, sChosen.c_str(), sizeof(Dlg.ParviLogFile));
  ASSERT_EQ(APP_StoreGlobalSettings(&Dlg), 0);
  EXPECT_EQ(SETTINGS_GetString("LOG", "ParviLogFile", ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, sChosen.c_str());
  SETUP_GetParviLogFile(ac, sizeof(ac));
  EXPECT_STREQ(ac, sOverride.c_str());  /* the override still wins */
}

TEST_F(Setup, LogFilesDefaultToTheWritableFolder) {
  char acDir[512], ac[512];
  SYS_GetWritableDir(acDir, sizeof(acDir));
  SETUP_GetParviLogFile(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), std::string(acDir) + "Parvi.log");
  SETUP_GetZelvoLogFile(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), std::string(acDir) + "VezorEVI.log");
}

TEST_F(Setup, FoldersAreStoredWithTheirSeparator) {
  char ac[512];
  // The part after the last separator is dropped, so a file's path can be passed: board.hex goes
  // and /home/u/images/ stays. Backslashes become slashes, as the next path shows.
  ASSERT_EQ(SETUP_SetDataFilesPath("/home/u/images/board.hex"), 0);
  EXPECT_EQ(SETUP_GetDataFilesPath(ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "/home/u/images/");
  ASSERT_EQ(SETUP_SetProjectFilesPath("C:\\Work\\p.parvi"), 0);
  SETUP_GetProjectFilesPath(ac, sizeof(ac));
  EXPECT_STREQ(ac, "C:/Work/");
  EXPECT_EQ(SETUP_SetDataFilesPath(nullptr), -1);
}

TEST_F(Setup, ProjectFilesStartInTheSamplesFolderWhenItExists) {
  std::string sExe = P("inst/parvi");
  SYS_TEST_SetExePath(sExe.c_str());
  char ac[512];
  SETUP_GetProjectFilesPath(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), P("inst/"));  /* no samples: the program's folder */
  ASSERT_EQ(SYS_DIR_Create(P("inst/Samples/Parvi/ProjectFiles/x").c_str()), 0);
  SETUP_GetProjectFilesPath(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), P("inst/Samples/Parvi/ProjectFiles/"));
  // The data folder does not follow the samples folder; it stays at the program's folder.
  SETUP_GetDataFilesPath(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), P("inst/"));
  SYS_TEST_SetExePath(nullptr);
}

TEST_F(Setup, StartActionLivesInTheRegistry) {
  EXPECT_EQ(APP_GetStartAction(), 0);
  ASSERT_EQ(APP_SetStartAction(2), 0);
  EXPECT_EQ(APP_GetStartAction(), 2);
  APP_GLOBAL_SETTINGS Dlg;
  APP_ReadGlobalSettings(&Dlg);
  EXPECT_EQ(Dlg.StartAction, 2);
  Dlg.StartAction = 1;
  Dlg.AutoSaveProject = 1;
  ASSERT_EQ(APP_StoreGlobalSettings(&Dlg), 0);
  EXPECT_EQ(APP_GetStartAction(), 1);
  EXPECT_EQ(SETUP_GetAutoSaveProject(), 1);
}

}  // namespace
