/* Both passes of the command line on the simulated SIM-CM4F: the help box
 * of the pre-pass, incorrect arguments and failing operations with the
 * error flag and the library's dialogs allowed again, "-exit", the
 * regrouping of split arguments, a bare project file name followed by
 * more options, program/verify/read back/save witnessed by the simulated
 * flash and the files, the window state and the start-up settings. */
#include <string>
#include <vector>

#include "CMDLINE_TestSupport.h"
#include "GUI_SERVICES.h"
#include "MEMAREA_READ.h"
#include "SYS_MEM.h"

namespace {

// Arguments for srec_cat, whose ranges exclude their end: text over 0x0 to 0x4FFF and 0x5A over
// 0x8100 to 0x81FF. The hole between them lets the tests see that gaps stay 0xFF in the flash and
// in saved files.
const char kImage[] = "-generate 0 0x5000 -repeat-string Parvi -generate 0x8100 0x8200 -constant 0x5A";

}  // namespace

TEST_F(CmdLineTest, HelpBoxInThePrePassOnly) {
  for (const char* sHelp : {"-help", "-?", "?", "-HELP"}) {
    SCOPED_TRACE(sHelp);
    Gui.ClearBoxes();
    EXPECT_EQ(Run({sHelp}, CMDLINE_PASS_PRE), 0);
    std::vector<GUI_HEADLESS::BOX> Boxes = Gui.Boxes();
    ASSERT_EQ(Boxes.size(), 1u);
    // The call without a buffer gives the text length; one more byte leaves room for the
    // terminator. Comparing through c_str() below drops that byte again.
    std::string sText(CMDLINE_GetHelpText(nullptr, 0) + 1, '\0');
    CMDLINE_GetHelpText(&sText[0], (uint32_t)sText.size());
    EXPECT_EQ(Boxes[0].Title, "Commandline");
    EXPECT_EQ(Boxes[0].Text, sText.c_str());
    EXPECT_EQ(Boxes[0].Btn0, "OK");
    EXPECT_EQ(Boxes[0].Btn1, "");
    Gui.ClearBoxes();
    EXPECT_EQ(Run({sHelp}, CMDLINE_PASS_COMMAND), 0);
    EXPECT_TRUE(Gui.Boxes().empty());
  }
  /* no heap for the text: no box, the pass goes on */
  SYS_TEST_FailAllocationsAfter(3, 1);  /* the list and the two groups come first */
  EXPECT_EQ(Run({"-help"}, CMDLINE_PASS_PRE), 0);
  SYS_TEST_FailAllocations(0);
  // The title alone is checked, so a box of another kind would not fail this loop.
  for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
    EXPECT_NE(b.Title, "Commandline");
  }
  EXPECT_EQ(APP_GetCmdLineError(), 0);
}

TEST_F(CmdLineTest, AnIncorrectArgumentEndsThePassWithTheErrorFlag) {
  EXPECT_EQ(Run({"-foo", "-exit"}, CMDLINE_PASS_PRE), -1);
  EXPECT_TRUE(Logged("CMDLINE: Incorrect command line option [-foo] detected!")) << Gui.LogText();
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  EXPECT_EQ(APP_IsAutoExit(), 0) << "the arguments after it are not run";
  /* command-line mode is left and the library may show its dialogs again */
  EXPECT_EQ(APP_IsCmdLinePass(), 0);
  // TraceIndex is negative when a line is absent. On >= 0 together with Off > On therefore proves
  // that both commands were sent, and that the dialogs were suppressed first and allowed again
  // afterwards.
  int On = TraceIndex("{\"command\":\"SuppressGUI = 1\"}");
  int Off = TraceIndex("{\"command\":\"SuppressGUI = 0\"}");
  EXPECT_GE(On, 0);
  EXPECT_GT(Off, On);
  /* an argument behind an option belongs to it; one in front of every option stands alone */
  APP_SetCmdLineError(0);
  // The log is emptied so that the message expected for [stray.hex] cannot be mixed up with the
  // one for [-foo].
  Gui.ClearLog();
  EXPECT_EQ(Run({"-exit", "stray", "-nothing"}, CMDLINE_PASS_PRE), 0);
  EXPECT_EQ(Run({"stray.hex", "-exit"}, CMDLINE_PASS_PRE), -1);
  EXPECT_TRUE(Logged("CMDLINE: Incorrect command line option [stray.hex] detected!")) << Gui.LogText();
}

// The same arguments give two results: the pre-pass notes the automatic exit and returns 0, while
// the command pass returns 1 at "-exit". A pass thus ends with 1 for exit, 0 for going on and -1
// for failure.
TEST_F(CmdLineTest, ExitStopsTheCommandPassAndStaysInCommandLineMode) {
  const std::vector<std::string> aArg = {"-exit", "-connect"};
  EXPECT_EQ(Run(aArg, CMDLINE_PASS_PRE), 0);
  EXPECT_EQ(APP_IsAutoExit(), 1);
  EXPECT_EQ(APP_IsCmdLinePass(), 0);
  // Moves the mark past the pre-pass, so the two absent trace lines below are judged on the
  // command pass alone.
  Sim().MarkTrace();
  EXPECT_EQ(Run(aArg, CMDLINE_PASS_COMMAND), 1);
  EXPECT_EQ(APP_IsCmdLinePass(), 1);
  EXPECT_FALSE(Traced("SuppressGUI = 0"));
  EXPECT_FALSE(Traced("VEZOREVI_Connect")) << "nothing after -exit runs";
  EXPECT_EQ(APP_GetCmdLineError(), 0);
}

TEST_F(CmdLineTest, AFailingOperationStopsThePassAndAllowsTheLibrarysDialogsAgain) {
  // SetUp has already started the simulator, so the fault is put into the configuration first and
  // the simulator is then started once more.
  Sim().Config["library"]["faults"] = {{{"call", "Connect"}, {"result", -1}}};
  StartSim();
  std::string sHex = Hex(kImage);
  // "-erasechip" stands behind "-program" as a witness: its log line would appear if the pass went
  // on after the failed connect.
  EXPECT_EQ(RunBoth({"-openprj", Project(), "-open", sHex, "-program", "-erasechip", "-exit"}), -1);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
  EXPECT_EQ(APP_IsCmdLinePass(), 0);
  EXPECT_TRUE(Traced("{\"command\":\"SuppressGUI = 0\"}"));
  EXPECT_FALSE(Logged("Erasing chip ...")) << "the pass ends at the failing option";
}

TEST_F(CmdLineTest, AFailingHandlerSetsTheErrorFlag) {
  // Each row holds the arguments, the pass that handles them and a part of the expected log line.
  // The values sit just outside what is accepted: module 25 where 24 is the highest, no file name
  // at all, a name of 604 characters, "zz" as an address, and a single number where a comma and a
  // second one must follow.
  static const struct {
    std::vector<std::string> aArg;
    int                      Pass;
    const char*              sLogged;
  } _aCase[] = {
      {{"-usb", "1:25"}, CMDLINE_PASS_PRE, "-usb 1:25: the modules must be numbers 1 to 24 separated by ','"},
      {{"-open"}, CMDLINE_PASS_COMMAND, "CMDLINE_GetString:  Missing string"},
      {{"-open", std::string(600, 'a') + ".hex"}, CMDLINE_PASS_COMMAND, "CMDLINE_GetString: String to long"},
      {{"-open", "x.bin,zz"}, CMDLINE_PASS_COMMAND, "Invalid address \"zz\""},
      {{"-generatetestdata", "0x100"}, CMDLINE_PASS_COMMAND, "Separator has to be ','"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.aArg[0]);
    // Flag, log and trace mark are renewed for each row; otherwise the failure of the row before
    // would satisfy the checks of this one.
    APP_SetCmdLineError(0);
    Gui.ClearLog();
    Sim().MarkTrace();
    EXPECT_EQ(Run(c.aArg, c.Pass), -1);
    EXPECT_EQ(APP_GetCmdLineError(), 1);
    EXPECT_TRUE(Logged(c.sLogged)) << Gui.LogText();
    EXPECT_TRUE(Traced("{\"command\":\"SuppressGUI = 0\"}"));
    EXPECT_EQ(APP_IsCmdLinePass(), 0);
  }
  /* no heap for the regrouped arguments */
  APP_SetCmdLineError(0);
  SYS_TEST_FailAllocations(1);
  // "-exit" is a correct option and gives 0 in a pre-pass with enough heap, so the -1 here comes
  // from the failed allocation.
  EXPECT_EQ(Run({"-exit"}, CMDLINE_PASS_PRE), -1);
  SYS_TEST_FailAllocations(0);
  EXPECT_EQ(APP_GetCmdLineError(), 1);
}

TEST_F(CmdLineTest, TheLibraryCommandOfStartUpIsSkippedAsFirstArgumentOnly) {
  EXPECT_EQ(RunBoth({"-DisHDTest", "-exit"}), 1);
  EXPECT_EQ(APP_GetCmdLineError(), 0);
  // The project file name takes the first place and moves the same word to the second, where it
  // counts as an incorrect option.
  EXPECT_EQ(Run({Project(), "-DisHDTest"}, CMDLINE_PASS_PRE), -1);
  EXPECT_TRUE(Logged("CMDLINE: Incorrect command line option [-DisHDTest] detected!")) << Gui.LogText();
}

TEST_F(CmdLineTest, SplitAndQuotedFileNamesOpenTheirFiles) {
  // The folder has to exist before Hex() lets srec_cat write into it.
  SYS_DIR_Create(P("with blank").c_str());
  std::string sBlank = Hex(kImage, "with blank/data file.hex");
  std::string sComma = Hex(kImage, "a,b.hex");
  TestWriteFile(P("raw.bin"), std::string(32, '\x11'));
  static const char* kIgnored = "SAddr is ignored for filetypes other than .bin";
  // In the split row the blank belongs to the second piece, so the pieces joined end to end give
  // the real name. The quoted row keeps the comma inside the name, where it would otherwise start
  // the address.
  const struct {
    const char*              sName;
    std::vector<std::string> aArg;
    uint64_t                 Start;
    bool                     Warned;
  } aCase[] = {
      {"file name as its own argument", {"-open", sBlank}, 0, false},
      {"joined, upper case", {"-OPEN" + sBlank}, 0, false},
      {"split at blanks by the caller", {"-open", P("with"), " blank/data file.hex"}, 0, false},
      {"quoted with a comma", {"-open", "\"" + sComma + "\""}, 0, false},
      {"address for a hex file", {"-open", sBlank + ",0x1000"}, 0, true},
      {"address for a binary file", {"-open", P("raw.bin") + ",0x20001000"}, 0x20001000, false},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sName);
    Gui.ClearLog();
    // The windows of earlier rows stay open, so the count is taken before each run and must grow
    // by exactly one.
    int n = APP_GetNumDataWindows();
    EXPECT_EQ(RunBoth(c.aArg), 0);
    EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
    ASSERT_EQ(APP_GetNumDataWindows(), n + 1);
    // A hex file carries its own addresses, so ",0x1000" leaves its start at 0 and logs the
    // warning. A binary file has none and starts at the given 0x20001000.
    EXPECT_EQ(MEMAREA_GetStartAddr(ActiveImage()), c.Start);
    EXPECT_EQ(Logged(kIgnored), c.Warned);
  }
  EXPECT_EQ(CMDLINE_IsDataFileNamed(), 1);
  EXPECT_EQ(CMDLINE_IsProjectNamed(), 0);
}

TEST_F(CmdLineTest, ABareProjectFileNameOpensItAndTheOptionsAfterItRun) {
  std::string sProject = Project();
  std::string sHex = Hex(kImage);
  const std::vector<std::string> aArg = {sProject, "-open", sHex, "-program", "-exit"};
  EXPECT_EQ(Run(aArg, CMDLINE_PASS_PRE), 0);
  EXPECT_EQ(CMDLINE_IsProjectNamed(), 1);
  EXPECT_EQ(PROJ_IsOpen(), 0) << "the pre-pass only notes it";
  EXPECT_EQ(Run(aArg, CMDLINE_PASS_COMMAND), 1);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  EXPECT_EQ(PROJ_IsOpen(), 1);
  EXPECT_TRUE(Logged("Target programmed successfully - Completed after ")) << Gui.LogText();
  // 0x9000 bytes reach beyond the end of the image at 0x8200, so the hole and the erased tail are
  // compared too. The plain comparison keeps a mismatch from printing 36864 raw bytes.
  EXPECT_TRUE(Peek(0, 0x9000) == Expected(sHex, 0, 0x9000));
}

TEST_F(CmdLineTest, ProgramVerifyReadBackAndSaveAsAreByteExact) {
  std::string sOut = P("out.bin");
  std::string sHex = Hex(kImage);
  // Both ranges include their last address: 0x0 to 0x1FFFF gives a file of 0x20000 bytes. The
  // range read back is twice as long, so the saved part lies inside it.
  EXPECT_EQ(RunBoth({"-openprj", Project(), "-open", sHex, "-programverify", "-readrange", "0x0,0x3FFFF",
                     "-saveas", sOut + ",0x0,0x1FFFF", "-exit"}),
            1);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  EXPECT_TRUE(Logged("Target programmed and verified successfully (CRC = 0x")) << Gui.LogText();
  std::string sSaved = TestReadFile(sOut);
  ASSERT_EQ(sSaved.size(), 0x20000u);
  // The saved file is held against two independent witnesses, the simulated flash here and
  // srec_cat's reading of the hex file in the next line.
  EXPECT_TRUE(sSaved == Peek(0, 0x20000));
  EXPECT_TRUE(sSaved == Expected(sHex, 0, 0x20000));
  /* a verify of the same file against the flash */
  Gui.ClearLog();
  // No project is named here; the run builds on the one the first run opened. The second hex file
  // has the same content under another name.
  EXPECT_EQ(RunBoth({"-open", Hex(kImage, "again.hex"), "-verify"}), 0);
  EXPECT_TRUE(Logged("Target verified successfully - Completed after ")) << Gui.LogText();
}

TEST_F(CmdLineTest, SaveWithARangeUnderTheWindowsOwnName) {
  std::string s;
  // The 64 values run from 1 to 190 without a repeat, so a range saved from a wrong offset cannot
  // look right. Offset 0x10 holds 16 * 3 + 1 = 0x31.
  for (int i = 0; i < 64; ++i) {
    s += (char)(i * 3 + 1);
  }
  TestWriteFile(P("data.bin"), s);
  // The end address is included, 0x1F - 0x10 + 1 = 16 bytes, and the window's own file is
  // overwritten: data.bin shrinks from 64 bytes to 16.
  EXPECT_EQ(RunBoth({"-open", P("data.bin") + ",0", "-save0x10,0x1F", "-exit"}), 1);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  EXPECT_EQ(TestReadFile(P("data.bin")), s.substr(0x10, 16));
  /* a C file takes its range the same way */
  TestWriteFile(P("forc.bin"), s);
  // After "-saveas" the window goes by the name out.c, so the "-save" behind it writes the C file
  // and leaves forc.bin alone.
  EXPECT_EQ(RunBoth({"-open", P("forc.bin") + ",0", "-saveas", P("out.c"), "-save0x10,0x1F"}), 0);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  std::string sC = TestReadFile(P("out.c"));
  EXPECT_NE(sC.find("[0x10] = {\r\n  0x31, 0x34, "), std::string::npos) << sC;
  /* without a range the whole image; a text after "-save" of another type is ignored */
  TestWriteFile(P("whole.bin"), s);
  // A raw binary stores no addresses, so moving the image before saving must leave the file's
  // bytes as they were.
  EXPECT_EQ(RunBoth({"-open", P("whole.bin") + ",0x100", "-relocate0x100", "-save"}), 0);
  EXPECT_EQ(TestReadFile(P("whole.bin")), s);
  std::string sHex = Hex("-generate 0x40 0x80 -constant 0x33", "small.hex");
  EXPECT_EQ(RunBoth({"-open", sHex, "-save0x50,0x5F"}), 0);
  MEMAREA* pImg = MEMAREA_Create();
  char acErr[256] = "";
  ASSERT_EQ(MEMAREA_ReadHexFile(pImg, sHex.c_str(), acErr, sizeof(acErr)), 0) << acErr;
  // Had the range been applied, the file would start at 0x50 with 0x10 bytes. The full 0x40 bytes
  // from 0x40 show that it was ignored.
  EXPECT_EQ(MEMAREA_GetStartAddr(pImg), 0x40u);
  EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 0x40u);
  MEMAREA_Delete(pImg);
  /* a window without a file of its own */
  Gui.ClearLog();
  EXPECT_EQ(RunBoth({"-openprj", Project(), "-generatetestdata0x0,0x100", "-save"}), -1);
  EXPECT_TRUE(Logged("The data window shows no file of its own")) << Gui.LogText();
}

TEST_F(CmdLineTest, WindowStateChangesOnlyTheViewMode) {
  // Starts from mode 1, which neither option sets: "-min" gives 2 and "-hide" gives 0, so each
  // change can be seen.
  Gui.SetViewMode(Gui.Window(), 1);
  EXPECT_EQ(Run({"-min"}, CMDLINE_PASS_COMMAND), 0);
  EXPECT_EQ(Gui.ViewMode(), 1) << "a pre-pass option";
  EXPECT_EQ(CMDLINE_IsWindowStateSet(), 0);
  EXPECT_EQ(Run({"-min"}, CMDLINE_PASS_PRE), 0);
  EXPECT_EQ(Gui.ViewMode(), 2);
  EXPECT_EQ(CMDLINE_IsWindowStateSet(), 1);
  EXPECT_EQ(Run({"-hide"}, CMDLINE_PASS_PRE), 0);
  EXPECT_EQ(Gui.ViewMode(), 0);
}

TEST_F(CmdLineTest, StartUpSettingsTakeTheirArguments) {
  std::string sLog = P("run.log");
  std::string sZelvoLog = P("zelvo.log");
  EXPECT_EQ(Run({"-parvilog", sLog, "-zelvolog", sZelvoLog, "-zelvodevicesxmlpath", P("devices"), "-updateprj"},
                CMDLINE_PASS_PRE),
            0);
  EXPECT_EQ(APP_IsAppLogOn(), 1);
  EXPECT_EQ(APP_IsAutoUpdateProject(), 1);
  char ac[512];
  SETUP_GetDevicesXMLPath(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), P("devices"));
  SETUP_GetZelvoLogFile(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), sZelvoLog);
  APP_LogOut("a line for the log file");
  EXPECT_NE(TestReadFile(sLog, "").find("a line for the log file"), std::string::npos);
  // The path from the command line is an override for this run and must not be written into the
  // stored settings.
  EXPECT_EQ(TestReadFile(SETUP_GetFileName(), "").find("run.log"), std::string::npos)
      << "the settings file keeps its own log path";
  // The library is told its log file when a probe is selected, so a selection is made here before
  // the trace is searched.
  APP_BeginOperation("Selecting ...");
  APP_SelectProbe(0);
  APP_EndOperation();
  EXPECT_TRUE(Traced("SetLogFile\",\"args\":[\"" + sZelvoLog + "\"]")) << "the library's log";
  /* a path of 512 characters or more leaves the override off; the pass goes on */
  APP_EnableAppLog(0);
  // Removes the override set by the first run; otherwise the check for 0 below would fail whatever
  // the overlong path did.
  APP_OverrideParviLogFile(nullptr);
  Gui.ClearLog();
  // "-min" behind the overlong path is the witness that the pass went on: the view mode must be 2
  // at the end.
  EXPECT_EQ(Run({"-parvilog" + std::string(600, 'p'), "-min"}, CMDLINE_PASS_PRE), 0);
  EXPECT_EQ(APP_IsParviLogOverridden(), 0);
  EXPECT_EQ(APP_GetCmdLineError(), 0);
  EXPECT_TRUE(Logged("The path given with -parvilog has 512 characters or more; the option is ignored."));
  EXPECT_EQ(Gui.ViewMode(), 2);
}
