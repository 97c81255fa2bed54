/* Script functions on the simulated library's script engine: the
 * project's hooks before the device's, hook results, the loader-script
 * entries of a flash algorithm and their failures. */
#include "APP_ConnTestSupport.h"
#include "FLASH_SCRIPT.h"

namespace {

// Two ways into the script engine are covered: project and device hooks run through Hook on a
// connection made by OpenGuide, and loader scripts run through the FLASH_Script functions on a
// LOADER record.
class ScriptTest : public ConnTest {
protected:
  /* The SIM-GUIDE project (its device script has both hooks), connected,
   * with a project script of the given source (none when empty). */
  void OpenGuide(const std::string& sProjectScript) {
    Open();
    UseDevice("SIM-GUIDE");
    if (!sProjectScript.empty()) {
      TestWriteFile(P("project.pcs"), sProjectScript);
      // Set before the connect below, so that the script belongs to the project by the time a
      // connection exists.
      Cpu([](PROJ_CPU& c) {
        c.UseScriptFile = 1;
        UTIL_CopyString(c.ScriptFile, "project.pcs", sizeof(c.ScriptFile));
      });
    }
    ASSERT_EQ(TARGET_Connect(), 0) << LastError();
    // Trace, log and boxes are emptied after connecting, so the tests count only what their own
    // hook calls produce.
    Sim().MarkTrace();
    Gui.ClearLog();
    Gui.ClearBoxes();
  }
  /* A loader-script record for a script file, and a call on it. */
  struct LOADER {
    // Keeps the path alive, since Script only points into this string. Call points to Script in
    // the same way, so a copied LOADER would still refer to the original; use it in place.
    std::string         sPath;
    FLASH_LOADER_SCRIPT Script;
    FLASH_SCRIPT_CALL   Call;
    LOADER(const std::string& s, uint32_t Base) : sPath(s) {
      std::memset(&Script, 0, sizeof(Script));
      Script.sScriptFile = sPath.c_str();
      Script.BaseAddr = Base;
      std::memset(&Call, 0, sizeof(Call));
      Call.pScript = &Script;
    }
  };
  /* Runs a hook inside an operation: its result; the error box in *psError. */
  int Hook(int Index, std::string* psError = nullptr) {
    // The error box belongs to the end of the outermost operation, so the error text is fetched
    // only after APP_EndOperation.
    APP_BeginOperation("Programming ...");
    int r = TARGET_RunProjectScriptFunc(Index);
    APP_EndOperation();
    if (psError != nullptr) {
      *psError = LastError();
    }
    return r;
  }
};

}  // namespace

TEST_F(ScriptTest, TheProjectsHookRunsInsteadOfTheDevicesOne) {
  OpenGuide("int HandleBeforeFlashProg() { Report(\"project hook\"); return 0; }\n");
  EXPECT_EQ(Hook(TARGET_HOOK_BEFORE_PROG), 0);
  // The trace names the function and not which script it came from; one entry shows that the
  // device's hook did not run as well, and the log tells which one did.
  EXPECT_EQ(TraceCount("{\"script\":\"HandleBeforeFlashProg\""), 1u);
  EXPECT_TRUE(Logged("project hook"));
  EXPECT_FALSE(Logged("Device script: before flash programming"));
  EXPECT_TRUE(Logged("HandleBeforeFlashProg()"));
  /* the project's script lacks the other hook: the device's runs */
  Gui.ClearLog();
  EXPECT_EQ(Hook(TARGET_HOOK_AFTER_PROG), 0);
  EXPECT_TRUE(Logged("Device script: after flash programming"));
}

TEST_F(ScriptTest, WithoutAProjectScriptTheDevicesHookRuns) {
  OpenGuide("");
  EXPECT_EQ(Hook(TARGET_HOOK_BEFORE_PROG), 0);
  EXPECT_TRUE(Logged("Device script: before flash programming"));
  // The index is negative when the entry is not found, so 0 or more means it is in the trace.
  EXPECT_GE(TraceIndex("{\"script\":\"HandleBeforeFlashProg\",\"args\":[],\"result\":0,\"status\":0}"), 0);
}

TEST_F(ScriptTest, HookResultsAndFailures) {
  // Covers a hook that returns an error, three that break off while running (a division by zero, a
  // failing read and an endless loop), and one that works: it writes 77, reads it back and returns
  // 77 - 77 = 0. A null sError marks the good case. Only a returned -1 is reported as a result;
  // the others are reported as failed executions.
  static const struct {
    const char* sSource;
    int         r;
    const char* sError;
  } _aCase[] = {
      {"int HandleBeforeFlashProg() { return -1; }", -1, "HandleBeforeFlashProg() returns -1"},
      {"int HandleBeforeFlashProg() { return 5 / (2 - 2); }", -1, "Failed to execute 'HandleBeforeFlashProg()'."},
      {"int HandleBeforeFlashProg() { return ReadU32(0x60000000); }", -1,
       "Failed to execute 'HandleBeforeFlashProg()'."},
      {"int HandleBeforeFlashProg() { while (1) { } return 0; }", -1, "Failed to execute 'HandleBeforeFlashProg()'."},
      {"int HandleBeforeFlashProg() { WriteU32(0x20000010, 77); return ReadU32(0x20000010) - 77; }", 0, nullptr},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sSource);
    OpenGuide(std::string(c.sSource) + "\n");
    std::string sError;
    int r = Hook(TARGET_HOOK_BEFORE_PROG, &sError);
    if (c.sError != nullptr) {
      EXPECT_EQ(r, c.r);
      EXPECT_TRUE(Has(sError, c.sError)) << sError;
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(sError.empty()) << sError;
    }
    TARGET_Disconnect();
    // OpenGuide changed the project's settings, so its modified mark is cleared before closing;
    // the next case opens the project afresh.
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

TEST_F(ScriptTest, NotConnectedGivesMinusOneWithoutAMessage) {
  Open();
  // The project is open but TARGET_Connect was not called, so the hook is refused before any
  // script is looked for.
  EXPECT_EQ(Hook(TARGET_HOOK_BEFORE_PROG), -1);
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(ScriptTest, LoaderScriptEntries) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  TestWriteFile(P("loader.pcs"),
                "int FLASH_Prepare() { return 0; }\n"
                "int FLASH_Program(int Addr, int n) { int i; int Sum; i = 0; Sum = 0;\n"
                "  while (i < DataSize()) { Sum = Sum + DataU8(i); i = i + 1; }\n"
                "  return Sum + Addr + n; }\n"
                "int FLASH_Verify(int a) { return a * 2; }\n");
  // Holds the script path and both records for all calls below. The fields of Call are changed
  // between calls, while Script keeps the state from the prepare step.
  LOADER L(P("loader.pcs"), 0x08000000);
  FLASH_LOADER_SCRIPT& Script = L.Script;
  FLASH_SCRIPT_CALL& Call = L.Call;
  uint32_t aArg[2] = {0x100, 3};
  Call.paArg = aArg;
  Call.NumArgs = 2;
  const uint8_t abData[3] = {1, 2, 3};
  Call.pData = abData;
  Call.NumBytes = sizeof(abData);
  Sim().MarkTrace();
  // Has to come first: it translates the file, stores the handle and notes which functions the
  // script has. The later calls work from that record.
  EXPECT_EQ(FLASH_ScriptPrepare(&Call), 0);
  EXPECT_GT(Script.Handle, 0);
  EXPECT_EQ(Script.aHasFunc[FLASH_SCRIPT_ERASE], 0u);
  EXPECT_EQ(FLASH_ScriptErase(&Call), 0);  /* no FLASH_Erase: nothing runs */
  EXPECT_EQ(TraceCount("{\"script\":\"FLASH_Erase\""), 0u);
  // The script adds up the data, 1 + 2 + 3 = 6, and then both arguments: 6 + 256 + 3 = 265, the
  // result seen in the trace.
  EXPECT_EQ(FLASH_ScriptProgram(&Call), 6 + 0x100 + 3);
  EXPECT_GE(TraceIndex("{\"script\":\"FLASH_Program\",\"args\":[256,3],\"result\":265,\"status\":0}"), 0);
  // FLASH_Verify takes one parameter, so only the first argument is passed: 0x100 * 2 = 0x200.
  Call.NumArgs = 1;
  EXPECT_EQ(FLASH_ScriptVerify(&Call), 0x200);
  EXPECT_EQ(FLASH_CFIScriptPrepare(&Call), 0);
  EXPECT_GE(TraceIndex("{\"command\":\"DisableFlashDL\"}"), 0);
  // Flash download is enabled again even though the script has no restore function; otherwise it
  // would stay disabled after the prepare step.
  EXPECT_EQ(FLASH_CFIScriptRestore(&Call), 0);  /* no FLASH_Restore */
  EXPECT_GE(TraceIndex("{\"command\":\"EnableFlashDL\"}"), 0);
}

TEST_F(ScriptTest, ALoaderScriptThatDoesNotTranslateIsReportedOnce) {
  Open();
  ASSERT_EQ(TARGET_Connect(), 0);
  TestWriteFile(P("bad.pcs"), "int FLASH_Prepare( { }\n");
  LOADER L(P("bad.pcs"), 0x08000000);
  FLASH_SCRIPT_CALL& Call = L.Call;
  // One operation spans all three calls. Each call returns -1, but the text to report stays the
  // one from the failed translation.
  APP_BeginOperation("Programming ...");
  EXPECT_EQ(FLASH_ScriptPrepare(&Call), -1);
  EXPECT_EQ(FLASH_ScriptRestore(&Call), -1);
  EXPECT_EQ(FLASH_ScriptErase(&Call), -1);
  APP_EndOperation();
  EXPECT_EQ(LastError(), "Flash bank @ 0x08000000: Failed to translate Zelvo script file associated with flash loader. "
                         "Zelvo script file: " + L.sPath);
}

// Uses no fixture, because the library entry has to be hidden before the simulated probe starts.
TEST(ScriptEntries, WithoutTheTranslateEntryTheLoaderTextSays) {
  TestSimProbe Sim(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json");
  Sim.Config["library"]["hide_entries"] = {61};
  Sim.Start();
  GUI_HEADLESS Gui;
  Gui.Install();
  APP_ResetReporting();
  FLASH_LOADER_SCRIPT Script;
  std::memset(&Script, 0, sizeof(Script));
  // This file is never created: the call fails for want of the entry, and the name only appears in
  // the text.
  Script.sScriptFile = "loader.pcs";
  Script.BaseAddr = 0x10000000;
  FLASH_SCRIPT_CALL Call;
  std::memset(&Call, 0, sizeof(Call));
  Call.pScript = &Script;
  APP_BeginOperation("Programming ...");
  EXPECT_EQ(FLASH_ScriptPrepare(&Call), -1);
  APP_EndOperation();
  ASSERT_FALSE(Gui.Boxes().empty());
  // Differs from the text for a script that does not translate: here it says "loader", there
  // "flash loader".
  EXPECT_EQ(Gui.Boxes().back().Text,
            "Flash bank @ 0x10000000: Failed to translate Zelvo script file associated with loader. Zelvo script "
            "file: loader.pcs");
  // Gui is a local object, so it is taken out of service before it goes out of scope.
  Gui.Uninstall();
}
