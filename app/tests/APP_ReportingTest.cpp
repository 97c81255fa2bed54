/* Reporting: nested operations and the log level, the one error box of an
 * outermost operation, completion texts with the elapsed time, boxes during
 * the command-line pass, coloured lines and the product log file. */
#include "APP_TestSupport.h"

namespace {

struct Reporting : public AppTest {};

/* Two nested operations with a line of every weight. */
void NestedOperations() {
  // A line is shown when its weight is not above the log level. At depth d an operation's start
  // text and APP_LogOut() weigh 2d, a result or final text 2d - 1. Level 3 therefore hides just
  // "log at depth 2" (4), and level 1 leaves the outer start (0) and end (1).
  APP_BeginOperation("Outer");             /* weight 0 */
  APP_LogOut("log at depth 1");            /* 2 */
  APP_BeginOperation("Inner");             /* 2 */
  APP_LogOut("log at depth 2");            /* 4 */
  APP_LogOutResult("result at depth 2");   /* 3 */
  APP_EndOperationEx("Inner done");        /* 3 */
  APP_EndOperationEx("Outer done");        /* 1 */
}

TEST_F(Reporting, LogLevelShowsAndHidesByWeightAndIndent) {
  struct Case {
    int Level;
    std::vector<std::string> Lines;
  } const aCase[] = {
      {1, {"Outer\n", " - Outer done\n"}},
      {3, {"Outer\n", " - log at depth 1\n", " - Inner\n", "  - result at depth 2\n", "  - Inner done\n",
           " - Outer done\n"}},
      {9, {"Outer\n", " - log at depth 1\n", " - Inner\n", "  - log at depth 2\n", "  - result at depth 2\n",
           "  - Inner done\n", " - Outer done\n"}},
  };
  for (const Case& c : aCase) {
    ASSERT_EQ(SETUP_SetLogLevel(c.Level), 0);
    Gui.ClearLog();
    NestedOperations();
    EXPECT_EQ(Gui.LogLines(), c.Lines) << "LogLevel " << c.Level;
    // Lines hidden by the level must not upset the count: depth and indent return to 0 at each
    // level tried.
    EXPECT_EQ(APP_GetOperationDepth(), 0);
    EXPECT_EQ(APP_GetLogIndent(), 0);
  }
  EXPECT_TRUE(Gui.Boxes().empty());  /* nothing collected: no box */
}

TEST_F(Reporting, GUILogFormsItsLineAndCutsIt) {
  // Longer than a log line may be. The 1024 characters are made up of 6 for the indent and dash,
  // 1017 of the text and the line feed, so the cut must leave room for the line feed. The null
  // text logged after it must add no line.
  std::string sLong(2000, 'x');
  for (int i = 0; i < 4; ++i) {
    APP_BeginOperation(nullptr);  /* no text: nothing logged, but one level deeper */
  }
  GUI_Log(APP_GetMainWindow(), sLong.c_str());
  GUI_Log(APP_GetMainWindow(), nullptr);
  for (int i = 0; i < 4; ++i) {
    APP_EndOperation();
  }
  ASSERT_EQ(Gui.LogLines().size(), 1u);
  std::string sLine = Gui.LogLines()[0];
  EXPECT_EQ(sLine.size(), 1024u);
  EXPECT_EQ(sLine.substr(0, 7), "    - x");  /* indent 4: three blanks and " - " */
  EXPECT_EQ(sLine.back(), '\n');
}

TEST_F(Reporting, TwoErrorsEndInOneErrorBox) {
  APP_BeginOperation("Programming ...");
  APP_BeginOperation("Bank 0");
  APP_ErrorOut("Failed to erase sector 3");
  // The end of an inner operation shows no box. Its error stays collected and is joined with the
  // later one, in order and split by a line feed, when the outermost operation ends.
  APP_EndOperationEx("Bank 0 done");
  APP_ErrorOutf("Verify failed at 0x%08X", 0x08000010);
  APP_EndOperationEx("Programming done");
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  const GUI_HEADLESS::BOX b = Gui.Boxes()[0];
  EXPECT_EQ(b.Kind, 768);
  EXPECT_EQ(b.Title, "Parvi V9.64 Error");
  EXPECT_EQ(b.Text, "Failed to erase sector 3\nVerify failed at 0x08000010");
  EXPECT_EQ(b.Btn0, "O.K.");
  EXPECT_FALSE(Logged("done"));  /* final texts are not logged after errors */
  // The errors outlive the operation, so a caller can still ask for them after the end.
  EXPECT_TRUE(APP_HasError());
  APP_BeginOperation("Next");  /* the next outermost operation starts clean */
  EXPECT_FALSE(APP_HasError());
  APP_EndOperation();
}

TEST_F(Reporting, CompletionAtDepthOneIsTimedAndShown) {
  const SYS_TIME Now = {2025, 3, 1, 10, 0, 0, 0};
  // With the clock fixed, the elapsed time is exact. It counts from APP_BeginOperation() and not
  // from the first report: 800 + 450 ms give 1.250 sec.
  SYS_TEST_SetFixedClock(&Now, 70000);
  APP_BeginOperation("Program ...");
  SYS_TEST_AdvanceFixedClock(800);
  APP_ReportCompleted("Program (first try)");
  SYS_TEST_AdvanceFixedClock(450);
  APP_ReportCompleted("Program");  /* replaces the collection */
  EXPECT_STREQ(APP_GetCollection(), "Program - Completed after 1.250 sec");
  APP_EndOperation();
  EXPECT_TRUE(Logged(" - Program - Completed after 1.250 sec\n"));
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  EXPECT_EQ(Gui.Boxes()[0].Kind, 1024);
  EXPECT_EQ(Gui.Boxes()[0].Title, "Parvi V9.64");
  EXPECT_EQ(Gui.Boxes()[0].Text, "Program - Completed after 1.250 sec");
  EXPECT_EQ(Gui.Boxes()[0].Btn0, "OK");
}

TEST_F(Reporting, CompletionDeeperIsOnlyLoggedAndErrorsSuppressIt) {
  APP_BeginOperation("Outer");
  APP_BeginOperation("Inner");
  APP_ReportCompleted("Step finished");
  // At depth 2 the text goes to the log but not into the collection, so the outermost end has
  // nothing to show.
  EXPECT_STREQ(APP_GetCollection(), "");
  APP_EndOperation();
  APP_EndOperation();
  EXPECT_TRUE(Logged("  - Step finished\n"));
  EXPECT_TRUE(Gui.Boxes().empty());

  APP_BeginOperation("Outer");
  APP_ErrorOut("broken");
  APP_ReportCompletedEx("Erase", "extra line");
  EXPECT_STREQ(APP_GetCollection(), "broken");  /* no completion after an error */
  APP_EndOperation();

  APP_BeginOperation("Outer");
  APP_ReportCompletedEx("Erase", "Checksum 0x1234");
  APP_EndOperation();
  // The clock is not fixed here, so the first line's elapsed time can vary; the comparison starts
  // at the first line feed.
  EXPECT_EQ(Gui.Boxes().back().Text.substr(Gui.Boxes().back().Text.find('\n')), "\nChecksum 0x1234");
  // The headless window also logs its boxes, as lines starting with "Box ". Those may hold the
  // extra text and are left out of the check.
  for (const std::string& sLine : Gui.LogLines()) {  /* the extra text is only shown in the box */
    EXPECT_TRUE(sLine.compare(0, 4, "Box ") == 0 || sLine.find("Checksum") == std::string::npos) << sLine;
  }
}

TEST_F(Reporting, CommandLinePassTurnsBoxesIntoLogLines) {
  APP_SetCmdLinePass(1);
  EXPECT_EQ(APP_GetCmdLineError(), 0);
  EXPECT_EQ(APP_ShowErrorBox("Could not open data file"), 1);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  // Nobody can answer during the pass, so the call returns at once. In both calls the result
  // equals the fourth argument and differs from the last one.
  EXPECT_EQ(APP_ShowMsgBox("Erase the whole chip?", "Yes", "No", 1, APP_BOX_QUESTION, 0), 1);
  EXPECT_EQ(APP_ShowMsgBox("Continue?", "Yes", "No", 0, APP_BOX_QUESTION, 1), 0);
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_TRUE(Logged("Parvi V9.64 Error: Could not open data file\n"));
  EXPECT_TRUE(Logged("Parvi V9.64: Erase the whole chip?\n"));
  APP_SetCmdLinePass(0);
  EXPECT_EQ(APP_ShowErrorBox("shown"), 1);  /* the flag stays for the exit code */
  EXPECT_EQ(Gui.Boxes().size(), 1u);
}

TEST_F(Reporting, HasErrorCountsPastAByte) {
  APP_BeginOperation("Many");
  // 256 is the first count that an 8-bit value would wrap to 0, which would make the errors look
  // like none.
  for (int i = 0; i < 256; ++i) {
    APP_ErrorOut("e");
  }
  EXPECT_EQ(APP_HasError(), 1);
  APP_EndOperation();
}

TEST_F(Reporting, ErrorAndWarningLinesAreColoured) {
  // The text's own line feed must not end up before the closing colour sequence: the line ends
  // with the reset and then a single line feed. Outside an operation a box appears at once, as the
  // warning's box below shows.
  APP_ErrorOut("Flash locked\n");
  APP_WarnOut("Target voltage low");
  APP_ErrorOutEx("Hidden at level 1", 1);
  std::vector<std::string> v = Gui.LogLines();
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v[0], "\x1B[1;31mERROR: Flash locked\x1B[0m\n");
  EXPECT_EQ(v[1], "\x1B[2;33mWARNING: Target voltage low\x1B[0m\n");
  ASSERT_EQ(BoxesWith("Target voltage low").size(), 1u);
  EXPECT_EQ(BoxesWith("Target voltage low")[0].Title, "Parvi V9.64 Warning");
  EXPECT_EQ(BoxesWith("Target voltage low")[0].Kind, 768);

  // At level 1 an error at depth 1 (weight 1) is still shown and one at depth 2 (weight 3) is not.
  // APP_ErrorOutEx() is given its weight, here 1, and so gets through at depth 2.
  ASSERT_EQ(SETUP_SetLogLevel(1), 0);
  Gui.ClearLog();
  APP_BeginOperation("Outer");
  APP_ErrorOut("shown at depth 1");  /* weight 2d - 1 = 1 */
  APP_BeginOperation("Inner");
  APP_ErrorOut("hidden at depth 2");
  APP_ErrorOutEx("forced at depth 2", 1);
  APP_EndOperation();
  APP_EndOperation();
  EXPECT_TRUE(Logged("ERROR: shown at depth 1"));
  EXPECT_FALSE(Logged("ERROR: hidden at depth 2"));
  EXPECT_TRUE(Logged("ERROR: forced at depth 2"));
  EXPECT_NE(Gui.Boxes().back().Text.find("hidden at depth 2"), std::string::npos);  /* collected all the same */
}

TEST_F(Reporting, ProductLogFileReceivesEveryLine) {
  std::string sLog = P("logs/parvi.log");
  // The path has to be set before the log is enabled, because enabling is what opens the file.
  ASSERT_EQ(SETUP_SetParviLogFile(sLog.c_str()), 0);
  ASSERT_EQ(SETUP_SetEnableParviLog(1), 0);  /* switches the log on */
  EXPECT_EQ(APP_IsAppLogOn(), 1);
  APP_BeginOperation("Connecting ...");
  APP_ErrorOut("No target voltage");
  APP_EndOperation();
  // Taken after the outermost end, so the line of the error box is part of the comparison too.
  EXPECT_EQ(TestReadFile(sLog), Gui.LogText());
  EXPECT_NE(Gui.LogText().find("Box 768 [Parvi V9.64 Error] No target voltage"), std::string::npos);
  ASSERT_EQ(SETUP_SetEnableParviLog(0), 0);
  APP_LogOut("after the log was switched off");
  EXPECT_EQ(TestReadFile(sLog).find("switched off"), std::string::npos);

  /* a path from the command line opens the log at once, whatever the setting says */
  std::string sOverride = P("cmdline.log");
  ASSERT_EQ(APP_OverrideParviLogFile(sOverride.c_str()), 0);
  EXPECT_EQ(APP_IsAppLogOn(), 1);
  // The override switches the log on without touching the stored setting, which is still 0 from
  // above.
  EXPECT_EQ(SETUP_GetEnableParviLog(0), 0);
  APP_LogOut("to the override");
  EXPECT_EQ(TestReadFile(sOverride), "to the override\n");
  EXPECT_EQ(APP_OverrideParviLogFile(std::string(600, 'p').c_str()), -1);  /* too long: the override is off */
  EXPECT_EQ(APP_IsParviLogOverridden(), 0);
}

TEST_F(Reporting, ALogFileThatCannotBeOpenedWarnsAndStaysOff) {
  ASSERT_EQ(SETUP_SetParviLogFile(Dir.c_str()), 0);  /* a folder */
  // Storing the setting succeeds even though the file cannot be opened. The failure shows in the
  // log staying off and in a single warning box, not in the return value.
  ASSERT_EQ(SETUP_SetEnableParviLog(1), 0);
  EXPECT_EQ(APP_IsAppLogOn(), 0);
  ASSERT_EQ(BoxesWith("Could not open file").size(), 1u);
  EXPECT_EQ(BoxesWith("Could not open file")[0].Title, "Parvi V9.64 Warning");
}

}  // namespace
