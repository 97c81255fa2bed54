/* The command line of the GDB server: a table of argument lists and the
 * settings (or the error) they give, and the probe-library version text
 * of the banner. */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GDBSRV.h"
#include "GDBSRV_Internal.h"
#include "OUT.h"

namespace {

std::string g_sConsole;
// Appends, so a message that arrives in several calls is still found as one text.
void _Capture(const char* sText, const char*) { g_sConsole += sText; }

std::string _Args() {
  // Longer than the 512 characters that are kept of the argument text, so the cut in the
  // 600-letter row is not made by this buffer.
  char ac[600];
  OUT_CopyArgText(ac, sizeof(ac));
  return ac;
}

/* Parses the arguments (after the program name) from fresh defaults. */
int _Parse(std::vector<std::string> Args) {
  // Settings, command line state, argument text and captured output all outlive a parse, so each
  // is cleared here; otherwise a row could pass or fail on what the row before it left.
  GDBSRV_SetDefaults(GDBSRV_GetSettings());
  std::memset(GDBSRV_GetCmdLineState(), 0, sizeof(GDBSRV_CMDLINE_STATE));
  OUT_SetArgs(nullptr, "", nullptr, 0);
  g_sConsole.clear();
  std::vector<char*> argv;
  std::string sProg = "ZelvoGDBServerCL";
  argv.push_back(&sProg[0]);
  for (std::string& s : Args) {
    // argv points into the strings themselves, which must stay in place until the call returns.
    // Args is a copy, so the parser cannot reach the table. An empty argument gives a pointer to
    // its terminating null.
    argv.push_back(&s[0]);
  }
  return GDBSRV_ParseCommandLine((int)argv.size(), argv.data());
}

TEST(GdbsrvOptions, ArgumentsGiveTheSettings) {
  OUT_SetConsoleWriter(_Capture);
  using S = const GDBSRV_SETTINGS&;
  // 140 letters are more than the 127 kept of a device name. The checks capture the string by
  // reference, so it has to outlive the table.
  const std::string sLong(140, 'D');
  struct CASE {
    std::vector<std::string> Args;
    int Result;
    // Run after rows with an error too, where it looks at the message or at what was set before
    // the stop.
    std::function<void(S)> Check;
  };
  // Several rows pin options with an optional value. "-LocalhostOnly" alone or before another
  // option means 1, while a "0" after it is taken as its value. "-excdbg" gives 2 at the end of
  // the line but 1 before another option. "-timeout" without a value sets 0 and clears an earlier
  // "-notimeout", whereas "-timeout 5000" leaves it set.
  const CASE aCase[] = {
      {{"-port", "0x91B"}, 0, [](S s) { EXPECT_EQ(s.GDBPort, 2331u); }},
      {{"-port", "12ab"}, 0, [](S s) { EXPECT_EQ(s.GDBPort, 12u); }},  /* the number parser stops at "a" */
      {{"-USB", "-if", "SWD"}, 0, [](S s) {
         EXPECT_EQ(s.HostInterface, 1);
         // "-if" is not taken as the value of "-USB": no probe is selected by number or name, and
         // "SWD" still reaches its own option.
         EXPECT_EQ(s.SelectMode, 0);
         EXPECT_EQ(s.SerialNumber, 0u);
         EXPECT_EQ(s.TargetInterface, 1);
       }},
      {{"-USB", "123456"}, 0, [](S s) { EXPECT_EQ(s.SelectMode, 1); EXPECT_EQ(s.SerialNumber, 123456u); }},
      {{"-USB", std::string(40, 'n')}, 0, [](S s) {
         EXPECT_EQ(s.SelectMode, 2);
         // A text that is not a number is a nickname, cut to 31 characters here but to 30 when it
         // comes through "-select USB=".
         EXPECT_EQ(std::string(s.acNickname), std::string(31, 'n'));
       }},
      {{"-select", "USB=" + std::string(40, 'm')}, 0, [](S s) {
         EXPECT_EQ(s.SelectMode, 2);
         EXPECT_EQ(std::string(s.acNickname), std::string(30, 'm'));
       }},
      {{"-select", "USB = 42"}, 0, [](S s) { EXPECT_EQ(s.SelectMode, 1); EXPECT_EQ(s.SerialNumber, 42u); }},
      {{"-select", "usb"}, 0, [](S s) { EXPECT_EQ(s.SelectMode, 0); EXPECT_EQ(s.HostInterface, 1); }},
      {{"-select", "IP"}, 0, [](S s) { EXPECT_EQ(s.HostInterface, 2); EXPECT_STREQ(s.acIPHost, ""); }},
      {{"-select", "IP="}, 0, [](S s) { EXPECT_STREQ(s.acIPHost, "localhost"); }},
      {{"-select", "IP=lab-probe"}, 0, [](S s) { EXPECT_STREQ(s.acIPHost, "lab-probe"); }},
      {{"-IP"}, 0, [](S s) { EXPECT_EQ(s.HostInterface, 2); EXPECT_STREQ(s.acIPHost, ""); }},
      {{"-IP", "10.0.0.7"}, 0, [](S s) { EXPECT_STREQ(s.acIPHost, "10.0.0.7"); }},
      {{"-LocalhostOnly"}, 0, [](S s) { EXPECT_EQ(s.LocalhostOnly, 1u); }},
      {{"-LocalhostOnly", "0"}, 0, [](S s) { EXPECT_EQ(s.LocalhostOnly, 0u); }},
      {{"-LocalhostOnly", "-port", "3000"}, 0, [](S s) { EXPECT_EQ(s.LocalhostOnly, 1u); EXPECT_EQ(s.GDBPort, 3000u); }},
      {{"-noLocalhostOnly"}, 0, [](S s) { EXPECT_EQ(s.LocalhostOnly, 0u); }},
      {{"-notimeout", "-timeout", "5000"}, 0, [](S s) { EXPECT_EQ(s.NoTimeout, 1); EXPECT_EQ(s.TimeoutMs, 5000u); }},
      {{"-notimeout", "-timeout"}, 0, [](S s) { EXPECT_EQ(s.NoTimeout, 0); EXPECT_EQ(s.TimeoutMs, 0u); }},
      {{"-excdbg"}, 0, [](S s) { EXPECT_EQ(s.ExcDbgSteps, 2u); }},
      {{"-excdbg", "-s"}, 0, [](S s) { EXPECT_EQ(s.ExcDbgSteps, 1u); EXPECT_EQ(s.SingleRun, 1); }},
      {{"-excdbg", "7"}, 0, [](S s) { EXPECT_EQ(s.ExcDbgSteps, 7u); }},
      {{"-device", "STM32F407VG?x=1"}, 0, [](S s) {
         EXPECT_STREQ(s.acDeviceName, "STM32F407VG");
         // The "?" splits the argument and stays with the parameters.
         EXPECT_STREQ(s.acDeviceParams, "?x=1");
         EXPECT_EQ(s.DeviceGiven, 1);
       }},
      {{"-device", sLong}, 0, [&](S s) { EXPECT_EQ(std::string(s.acDeviceName), sLong.substr(0, 127)); }},
      {{"-device", sLong + "?p"}, 0, [&](S s) {  /* the "?" beyond 127: the name is cut, the parameters kept */
         EXPECT_EQ(std::string(s.acDeviceName), sLong.substr(0, 127));
         EXPECT_STREQ(s.acDeviceParams, "?p");
       }},
      {{"-device", "D?" + std::string(600, 'p')}, 0, [](S s) {
         // The 601 characters from the "?" on are cut to 511.
         EXPECT_EQ(std::strlen(s.acDeviceParams), 511u);
       }},
      {{"-SILENT"}, 0, [](S s) { EXPECT_EQ(s.PrintToConsole, 0); }},
      {{"-if", "cjtag"}, 0, [](S s) { EXPECT_EQ(s.TargetInterface, 7); }},
      {{"-if", "2-wire-JTAG-PIC32"}, 0, [](S s) { EXPECT_EQ(s.TargetInterface, 4); }},
      {{"-endian", "BIG"}, 0, [](S s) { EXPECT_EQ(s.Endian, 1); }},
      {{"-CPU", "cortex-m"}, 0, [](S s) { EXPECT_EQ(s.CPUFamily, 3); }},
      {{"-speed", "auto"}, 0, [](S s) { EXPECT_EQ(s.SpeedKHz, 0u); EXPECT_EQ(s.SpeedAuto, 1); }},
      {{"-speed", "Adaptive"}, 0, [](S s) { EXPECT_EQ(s.SpeedKHz, 0xFFFFu); EXPECT_EQ(s.SpeedAdaptive, 1); }},
      {{"-speed", "12000"}, 0, [](S s) { EXPECT_EQ(s.SpeedKHz, 12000u); }},
      {{"-jtagconf", "5,1"}, 0, [](S s) { EXPECT_EQ(s.JTAGIRPre, 5); EXPECT_EQ(s.JTAGDRPre, 1); }},
      {{"-jtagconf", "4 2"}, 0, [](S s) { EXPECT_EQ(s.JTAGIRPre, 4); EXPECT_EQ(s.JTAGDRPre, 2); }},
      {{"-SEMIPort", "4000", "-SWOPort", "4001"}, 0, [](S s) {
         EXPECT_EQ(s.TerminalPort, 4000);
         EXPECT_EQ(s.SWOPort, 4001u);
       }},
      {{"-xc", "init.gdb"}, 0, [](S) {
         int Every = 0;
         EXPECT_STREQ(GDBSRV_GetInitScript(&Every), "init.gdb");
         EXPECT_EQ(Every, 1);
       }},
      {{"-log", "run.log", "-vd", "-ir", "-nohalt", "-strict", "-nogui", "-powertarget", "50"}, 0, [](S s) {
         EXPECT_STREQ(s.acLogFile, "run.log");
         EXPECT_EQ(s.LogGiven, 1);
         EXPECT_EQ(s.VerifyDownload, 1);
         EXPECT_EQ(s.InitRegs, 1);
         EXPECT_EQ(s.HaltOnConnect, 0);
         EXPECT_EQ(s.Strict, 1);
         EXPECT_EQ(s.NoGUI, 1);
         EXPECT_EQ(s.PowerTargetMs, 50);
       }},
      {{"--args", "a", "b"}, 0, [](S) { EXPECT_EQ(_Args(), "a b "); }},
      {{"--args", "-port", "5"}, 0, [](S s) { EXPECT_EQ(_Args(), "-port 5 "); EXPECT_EQ(s.GDBPort, 2331u); }},
      {{"--args", std::string(600, 'a')}, 0, [](S) { EXPECT_EQ(_Args().size(), 512u); }},
      {{"-foo", "-port", "7"}, 0, [](S s) {
         // An unknown option is just a warning: the result is 0, and the "-port" after it still
         // counts.
         EXPECT_EQ(s.GDBPort, 7u);
         EXPECT_NE(g_sConsole.find("WARNING: Unknown command line parameter -foo found.\n"), std::string::npos);
       }},
      {{"-port", "abc"}, -1, [](S) {
         EXPECT_NE(g_sConsole.find("ERROR: Expected an digit (0-9) after option \"-port\".\nGDB Server will close.\n"),
                   std::string::npos) << g_sConsole;
       }},
      {{"-port"}, -1, [](S) {
         EXPECT_NE(g_sConsole.find("Missing command line parameter after option \"-port\"."), std::string::npos);
       }},
      {{"-SEMIPort"}, -1, [](S) {
         // The expected text names "-TelnetPort" though "-SEMIPort" was given; the next row has
         // the two names the other way round.
         EXPECT_NE(g_sConsole.find("Missing command line parameter after option \"-TelnetPort\"."), std::string::npos);
       }},
      {{"-TelnetPort", "x"}, -1, [](S) {
         EXPECT_NE(g_sConsole.find("after option \"-SEMIPort\"."), std::string::npos);
       }},
      {{"-jtagconf", "x"}, -1, [](S) { EXPECT_NE(g_sConsole.find("option \"-JTAGConf\""), std::string::npos); }},
      {{"-if", "SWDX"}, -1, [](S) { EXPECT_NE(g_sConsole.find("Invalid value for option \"-if\""), std::string::npos); }},
      {{"-CPU", "Cortex"}, -1, [](S) { EXPECT_NE(g_sConsole.find("Unknown value for option \"-CPU\""), std::string::npos); }},
      {{"-select", "USB="}, -1, [](S) { EXPECT_NE(g_sConsole.find("\"-select USB=\""), std::string::npos); }},
      {{"-select", "SPI"}, -1, [](S) { EXPECT_NE(g_sConsole.find("Invalid value for option \"-select\""), std::string::npos); }},
      {{"-USB", ""}, -1, [](S) { EXPECT_NE(g_sConsole.find("Error while parsing value for -USB."), std::string::npos); }},
      {{"-port", "5", "-speed", "fast", "-port", "6"}, -1, [](S s) { EXPECT_EQ(s.GDBPort, 5u); }},  /* the first error ends it */
  };
  for (const CASE& c : aCase) {
    std::string sWhat;
    for (const std::string& a : c.Args) {
      // Shortens long arguments in the trace: 140 letters show as the first 12 and "...".
      sWhat += (a.size() > 40 ? a.substr(0, 12) + "..." : a) + " ";
    }
    SCOPED_TRACE(sWhat);
    EXPECT_EQ(_Parse(c.Args), c.Result);
    // Runs even when the result was wrong, as EXPECT does not end the test.
    c.Check(*GDBSRV_GetSettings());
  }
  // The writer stays set beyond a single test, so it is taken out again once the table is done.
  OUT_SetConsoleWriter(nullptr);
}

TEST(GdbsrvBanner, LibraryVersionsGetTheirLetterSuffix) {
  struct CASE {
    uint32_t Version;
    const char* sText;
  };
  // The number is major times 10000 plus minor times 100 plus revision: 10203 gives 1, 02 and 3,
  // the letter "c". Revisions 1 to 26 are "a" to "z"; above that comes "z" and the rest in two
  // digits, so 27 is "z01" and 99 is "z73".
  const CASE aCase[] = {{10203, "V1.02c"}, {10200, "V1.02"}, {10201, "V1.02a"}, {10226, "V1.02z"},
                        {10227, "V1.02z01"}, {10299, "V1.02z73"}, {79802, "V7.98b"}};
  for (const CASE& c : aCase) {
    char ac[32];
    GDBSRV_FormatDLLVersion(c.Version, ac, sizeof(ac));
    EXPECT_STREQ(ac, c.sText) << c.Version;
  }
}

}  // namespace
