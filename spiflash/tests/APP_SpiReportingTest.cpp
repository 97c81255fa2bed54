/* ParviSPI's messages, operation state and product texts: the error and
 * information boxes with and without the command line, the error state of
 * an operation, the counters, the raw log line, and the product texts of
 * the table (built once). */
#include <thread>
#include <vector>

#include "APP_SPIAPP.h"
#include "SPI_TestSupport.h"
#include "TARGET_SPI.h"

namespace {

using SpiReporting = SpiTest;

// The same call takes two routes. Outside a command line pass it opens a box with one button and
// returns 0. Inside a pass it opens none, writes title and text to the log, returns 1 and sets the
// command line's error flag.
TEST_F(SpiReporting, TheErrorBoxOutsideAndInsideTheCommandLine) {
  EXPECT_EQ(APP_ShowErrorBox("Could not read the ID"), 0);
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  const GUI_HEADLESS::BOX b = Gui.Boxes()[0];
  EXPECT_EQ(b.Title, "Parvi SPI V9.64");
  EXPECT_EQ(b.Text, "Could not read the ID");
  EXPECT_EQ(b.Kind, 0x300);  /* the warning icon */
  EXPECT_EQ(b.Btn0, "OK");
  EXPECT_EQ(b.Btn1, "");
  EXPECT_EQ(APP_HasCmdLineError(), 0);

  Gui.ClearBoxes();
  // The boxes are cleared first, so an empty list afterwards proves that the second call opened
  // none.
  APP_SetCmdLinePass(1);
  EXPECT_EQ(APP_ShowErrorBox("Could not read the ID"), 1);
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_TRUE(Logged("Parvi SPI V9.64: Could not read the ID\n"));
  EXPECT_EQ(APP_HasCmdLineError(), 1);
  APP_SetCmdLinePass(0);
}

// Unlike the error box, this one returns 0 in both modes and leaves the command line's error flag
// alone. During a pass the text still reaches the log.
TEST_F(SpiReporting, TheInfoBoxAnswersAndSetsNoErrorFlag) {
  EXPECT_EQ(APP_ShowInfoBox("No project file opened."), 0);
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  EXPECT_EQ(Gui.Boxes()[0].Title, "Parvi SPI V9.64");
  EXPECT_EQ(Gui.Boxes()[0].Btn0, "OK");
  APP_SetCmdLinePass(1);
  EXPECT_EQ(APP_ShowInfoBox("Nothing to do."), 0);
  EXPECT_EQ(APP_HasCmdLineError(), 0);
  EXPECT_TRUE(Logged("Parvi SPI V9.64: Nothing to do.\n"));
  APP_SetCmdLinePass(0);
}

// The error is raised at depth 2 and has to survive both endings. Only a begin at depth 0 clears
// it, so a caller can still ask for the outcome after its operation has ended.
TEST_F(SpiReporting, AnErrorMarksTheOperationUntilTheNextOutermostBegins) {
  EXPECT_EQ(APP_GetOperationCount(), 0);
  APP_BeginOperation("Connecting ...");
  APP_BeginOperation("Reading ID ...");
  EXPECT_EQ(APP_HasError(), 0);
  APP_ErrorOut("No answer from the chip");
  EXPECT_EQ(APP_HasError(), 1);
  APP_EndOperation();
  EXPECT_EQ(APP_HasError(), 1);  /* the outer operation has failed too */
  EXPECT_EQ(APP_GetOperationDepth(), 1);
  APP_EndOperation();
  EXPECT_EQ(APP_HasError(), 1);
  EXPECT_EQ(APP_GetOperationDepth(), 0);
  // Checked after the depth is back at 0: one box for the error, although two nested operations
  // were ending.
  ASSERT_EQ(BoxesWith("No answer from the chip").size(), 1u);  /* the collection's one box */
  EXPECT_TRUE(Logged("ERROR: No answer from the chip"));
  APP_BeginOperation("Erasing ...");
  EXPECT_EQ(APP_HasError(), 0);
  APP_EndOperation();
  // Nested operations count too: Connecting, Reading ID and Erasing make 3.
  EXPECT_EQ(APP_GetOperationCount(), 3);
}

// With log level 1 a normal line written at depth 2 is dropped, while the raw line at the same
// depth gets through.
TEST_F(SpiReporting, ARawLineIgnoresTheLogLevel) {
  ASSERT_EQ(SETUP_SetLogLevel(1), 0);
  APP_BeginOperation("Outer");
  APP_BeginOperation("Inner");
  APP_LogOut("a line the level hides");
  APP_LogRaw("Read Data - 0x9F");
  APP_EndOperation();
  APP_EndOperation();
  EXPECT_FALSE(Logged("a line the level hides"));
  EXPECT_TRUE(Logged("Read Data - 0x9F"));
}

TEST_F(SpiReporting, ProductTextsAreBuiltOnceAndShared) {
  EXPECT_STREQ(APP_GetProductName(), "Parvi SPI");
  EXPECT_STREQ(APP_GetVersionText(), "V9.64");
  EXPECT_STREQ(APP_GetAppTitle(), "Kovren Parvi SPI V9.64");
  EXPECT_STREQ(APP_GetProductVersion(), "Parvi SPI V9.64");
  EXPECT_STREQ(APP_GetRegistryKey(), "Software\\Kovren\\Parvi SPI");
  typedef const char* GETTER(void);
  for (GETTER* pf : {APP_GetProductName, APP_GetVersionText, APP_GetAppTitle, APP_GetProductVersion,
                     APP_GetRegistryKey}) {
    // Compares addresses, not texts: two calls must return the same pointer, so callers may keep
    // it.
    EXPECT_EQ(pf(), pf());
  }
  /* threads building the table at once get one table */
  std::vector<const APP_PROGRAM*> apSeen(8, nullptr);
  std::vector<std::thread> aThread;
  for (size_t i = 0; i < apSeen.size(); ++i) {
    // The index is captured by value because the loop changes it while threads run. The vector has
    // its 8 entries from the start, so each thread writes its own element and nothing is
    // reallocated.
    aThread.emplace_back([&apSeen, i] {
      APP_InitVersionStrings();
      apSeen[i] = APP_GetParviSPIProgram();
    });
  }
  // The joins must come before the comparison below, which reads what the threads wrote.
  for (std::thread& t : aThread) {
    t.join();
  }
  for (const APP_PROGRAM* p : apSeen) {
    EXPECT_EQ(p, APP_GetProgram());
  }
  const APP_PROGRAM* p = APP_GetProgram();
  EXPECT_STREQ(p->sSettingsFile, "ParviSPI.ini");
  EXPECT_STREQ(p->sStartActionValue, "DontShowAgainStartParvi");
  EXPECT_EQ(p->pfOnOperationFailed, TARGET_Disconnect);  /* a failed operation leaves no connection */
  EXPECT_EQ(p->pfDisconnectTarget, TARGET_Disconnect);
  EXPECT_EQ(p->pfOpenProbe, nullptr);  /* each program's own */
  // The application's table names the same settings file but fills in the probe functions, which
  // are null in the shared one.
  const APP_PROGRAM* pApp = APP_GetParviSPIAppProgram();
  EXPECT_EQ(pApp->pfOpenProbe, APP_OpenProbe);
  EXPECT_EQ(pApp->pfCloseProbe, APP_CloseProbe);
  EXPECT_STREQ(pApp->sSettingsFile, "ParviSPI.ini");
}

TEST_F(SpiReporting, TheStartActionLivesUnderTheProgramsKey) {
  ASSERT_EQ(APP_SetStartAction(2), 0);
  EXPECT_EQ(APP_GetStartAction(), 2);
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Parvi SPI", 0);
  ASSERT_NE(hKey, nullptr);
  // Size goes in as the room in v, 4 bytes for a DWORD.
  uint32_t v = 0, Type = 0, Size = sizeof(v);
  EXPECT_EQ(SYS_REG_QueryValue(hKey, "DontShowAgainStartParvi", &Type, &v, &Size), 0);
  EXPECT_EQ(Type, SYS_REG_DWORD);
  EXPECT_EQ(v, 2u);
  SYS_REG_CloseKey(hKey);
  EXPECT_EQ(SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Parvi", 0), nullptr);  /* nothing of Parvi's */
}

}  // namespace
