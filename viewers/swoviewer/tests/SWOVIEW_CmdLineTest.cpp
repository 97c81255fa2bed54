/* The option table: each option's effect on the state, the edge cases of
 * numbers and texts, and how a parse ends. */
#include "SWOVIEW_TestSupport.h"

namespace {

// Feeds argument lists to the parser and compares its result, its reports and the state it fills
// with what is expected. The option table holds one row per case, and the checks read back a fixed
// set of state fields, so an option that touches another of these fields fails too. State and
// reports outlive a parse, which is why the loop resets both before each row. The two output file
// tests go on to write through the file that the parse opened, or failed to open.
struct CmdLine : public SwoViewTest {};

// The defaults are the state after a reset, so a row names just the fields its options change and
// the rest are checked to be still zero or empty.
struct WANT {
  // Speeds are in kHz although the options take Hz, rounded to the nearest: 499 gives 0, 500 gives
  // 1 and 64000000 gives 64000.
  uint32_t CPU = 0, SWOFreq = 0, Mask = 0;
  // Expected to be 1 just in the row that gives clock, SWO speed and device together; the rows
  // after it leave one of them out and want 0.
  int AutoStart = 0;
  uint32_t Attach = 0;
  std::string sDevice;
  // Mode is 1 after "-usb" and 2 after "-ip". SelectType is 1 when the "-usb" text is not a plain
  // number, so "12ab" is kept as a nickname and not read as serial number 12.
  int Mode = 0, SelectType = 0;
  uint32_t SN = 0;
  std::string sNick, sHost, sProject, sScript;
};

TEST_F(CmdLine, EachOptionSetsItsPartOfTheState) {
  struct CASE {
    std::vector<std::string> Args;
    int Result;
    std::vector<std::string> Reports;
    WANT Want;
  };
  // Lets f edit a default WANT and returns it. The generic parameter takes each row's own lambda
  // type, including the last one, which captures the long strings.
  auto W = [](auto f) { WANT w; f(w); return w; };
  const std::string s200(200, 'd'), s40(40, 'n'), s300(300, 'p');
  // Order matters in several rows. An unknown option ends the parse with result 0: what stands
  // before it counts, what follows does not. Of "-itmport" and "-itmmask" the later wins, so port
  // 3 (mask 1 << 3 = 8) followed by mask 6 gives 6, while a bad port leaves the earlier mask 5. A
  // missing last value is passed over for "-device" but ends the parse with -1 for "-swoattach".
  const CASE aCase[] = {
      {{"-cpufreq", "64000000", "-swofreq", "4000000", "-device", "SIM-CM4F"}, 0, {},
       W([](WANT& w) { w.CPU = 64000; w.SWOFreq = 4000; w.AutoStart = 1; w.sDevice = "SIM-CM4F"; })},
      {{"-cpufreq", "64000000", "-swofreq", "4000000"}, 0, {}, W([](WANT& w) { w.CPU = 64000; w.SWOFreq = 4000; })},
      {{"-swofreq", "4000000", "-device", "X"}, 0, {}, W([](WANT& w) { w.SWOFreq = 4000; w.sDevice = "X"; })},
      {{"-cpufreq", "499"}, 0, {}, W([](WANT&) {})},
      {{"-cpufreq", "500"}, 0, {}, W([](WANT& w) { w.CPU = 1; })},
      {{"-cpufreq", "0x3E8"}, 0, {}, W([](WANT& w) { w.CPU = 1; })},
      {{"-cpufreq", "MHz"}, 0, {}, W([](WANT&) {})},
      {{"-CPUFREQ", "2000"}, 0, {}, W([](WANT& w) { w.CPU = 2; })},
      {{"-itmport", "3"}, 0, {}, W([](WANT& w) { w.Mask = 8; })},
      {{"-itmport", "31"}, 0, {}, W([](WANT& w) { w.Mask = 0x80000000u; })},
      {{"-itmmask", "0x5", "-itmport", "32"}, 0, {"<ITMPort> out of bounds (0-31).\n"}, W([](WANT& w) { w.Mask = 5; })},
      {{"-itmmask", "0x5", "-itmport", "x"}, 0, {"Error while parsing <ITMPort>\n"}, W([](WANT& w) { w.Mask = 5; })},
      {{"-itmmask", "0x5"}, 0, {}, W([](WANT& w) { w.Mask = 5; })},
      {{"-itmport", "3", "-itmmask", "6"}, 0, {}, W([](WANT& w) { w.Mask = 6; })},
      {{"-swoattach", "1"}, -1, {"-swoattach cannot be specified without -swofreq.\n"}, W([](WANT& w) { w.Attach = 1; })},
      {{"-swoattach"}, -1, {"Missing command line parameter after command '-swoattach'.\n"}, W([](WANT&) {})},
      {{"-swoattach", "1", "-swofreq", "4000000"}, 0, {}, W([](WANT& w) { w.Attach = 1; w.SWOFreq = 4000; })},
      {{"-cpufreq", "1000", "-device"}, 0, {}, W([](WANT& w) { w.CPU = 1; })},
      {{"-bogus", "1", "-cpufreq", "1000"}, 0, {"Command line option -bogus is not supported.\n"}, W([](WANT&) {})},
      {{"-cpufreq", "1000", "-bogus"}, 0, {"Command line option -bogus is not supported.\n"},
       W([](WANT& w) { w.CPU = 1; })},
      {{"-usb", "123456"}, 0, {}, W([](WANT& w) { w.Mode = 1; w.SN = 123456; })},
      {{"-usb", "Lab"}, 0, {}, W([](WANT& w) { w.Mode = 1; w.SelectType = 1; w.sNick = "Lab"; })},
      {{"-usb", "12ab"}, 0, {}, W([](WANT& w) { w.Mode = 1; w.SelectType = 1; w.sNick = "12ab"; })},
      {{"-ip", "probe.lab"}, 0, {}, W([](WANT& w) { w.Mode = 2; w.sHost = "probe.lab"; })},
      {{"-SettingsFile", "a.zelvoproj", "-ZelvoScriptFile", "b.pcs"}, 0, {},
       W([](WANT& w) { w.sProject = "a.zelvoproj"; w.sScript = "b.pcs"; })},
      {{"-device", s200, "-usb", s40, "-SettingsFile", s300}, 0, {}, W([&](WANT& w) {
         // Texts that are too long are cut silently, with result 0 and no report: 200 characters
         // to 127 here, 40 to 31 for the nickname and 300 to 255 for the file name.
         w.sDevice = s200.substr(0, 127);
         w.Mode = 1;
         w.SelectType = 1;
         w.sNick = s40.substr(0, 31);
         w.sProject = s300.substr(0, 255);
       })},
  };
  for (const CASE& c : aCase) {
    std::string sArgs;
    for (const std::string& s : c.Args) {
      // Shortened so that the row with the 300 character path still gives a readable failure
      // message.
      sArgs += s.substr(0, 20) + " ";
    }
    SCOPED_TRACE(sArgs);
    SWOVIEW_ResetState();
    Reports.clear();
    EXPECT_EQ(Parse(c.Args), c.Result);
    EXPECT_EQ(Reports, c.Reports);
    const SWOVIEW_STATE& s = State();
    EXPECT_EQ(s.CPUSpeedKHz, c.Want.CPU);
    // The entry behind the compatible speeds holds the "-swofreq" value.
    EXPECT_EQ(s.aSWOSpeedKHz[SWOVIEW_NUM_SPEEDS], c.Want.SWOFreq);
    EXPECT_EQ(s.PortMask.load(), c.Want.Mask);
    EXPECT_EQ(s.AutoStart, c.Want.AutoStart);
    EXPECT_EQ(s.AttachValue, c.Want.Attach);
    EXPECT_EQ(s.acDevice, c.Want.sDevice);
    EXPECT_EQ(s.ConnectMode, c.Want.Mode);
    EXPECT_EQ(s.USBSelectType, c.Want.SelectType);
    EXPECT_EQ(s.USBSerialNo, c.Want.SN);
    EXPECT_EQ(s.acNickname, c.Want.sNick);
    EXPECT_EQ(s.acHost, c.Want.sHost);
    EXPECT_EQ(s.acProjectFile, c.Want.sProject);
    EXPECT_EQ(s.acScriptFile, c.Want.sScript);
    EXPECT_EQ(s.SWOSpeedKHz, 0u);  /* chosen only by the speed resolution */
  }
}

TEST_F(CmdLine, TheOutputFileIsCreatedAtOnceAndRecordsWhatIsWritten) {
  WriteText(P("out.bin"), "old contents");
  ASSERT_EQ(Parse({"-OutputFile", P("out.bin")}), 0);
  EXPECT_EQ(ReadText(P("out.bin")), "");  /* truncated while parsing */
  // The length is passed because the data holds a zero byte; that byte and the lone carriage
  // return must reach the file as they are.
  EXPECT_EQ(SWOVIEW_WriteOutputFile("ab\0\r", 4), 4);
  EXPECT_EQ(ReadText(P("out.bin")), std::string("ab\0\r", 4));  /* unbuffered and unchanged */
  SWOVIEW_CloseOutputFile();
  EXPECT_EQ(SWOVIEW_WriteOutputFile("c", 1), -1);  /* nothing more in this run */
  EXPECT_EQ(ReadText(P("out.bin")), std::string("ab\0\r", 4));
  EXPECT_TRUE(Reports.empty());
}

TEST_F(CmdLine, AnOutputFileThatCannotBeMadeIsReportedAndTheRunGoesOn) {
  // The valid option comes after the failing one, so its effect shows that the parse went on.
  ASSERT_EQ(Parse({"-OutputFile", P("no/such/folder/out.bin"), "-cpufreq", "1000"}), 0);
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_NE(Reports[0].find(P("no/such/folder/out.bin")), std::string::npos) << Reports[0];
  EXPECT_EQ(State().CPUSpeedKHz, 1u);
  EXPECT_EQ(SWOVIEW_WriteOutputFile("c", 1), -1);
  // Neither the file nor the folders missing from its path may have been created.
  EXPECT_EQ(TestListFolder(Dir), std::vector<std::string>{});
}

}  // namespace
