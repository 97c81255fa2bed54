/* The command line: one table of argument vectors and the records they
 * leave, starting from the defaults (or from a stored field). */
#include <functional>

#include "QVIEW.h"
#include "TESTSUPPORT.h"

namespace {

// Feeds argument vectors to QVIEW_ParseCommandLine and checks the settings record they leave. Each
// case starts from the defaults, which Before may change to stand for stored values, then the
// parser runs and Check reads the result. All cases work on the global QVIEW_Settings, so the
// reset has to come first. Two further tests cover the check of control-block texts and the
// version texts.
struct CASE {
  // Pointers only: the strings must outlive the table, as the literals and s200 do.
  std::vector<const char*> Args;            /* after the program name */
  std::function<void(QVIEW_SETTINGS&)> Before;  /* what the file had stored (may be empty) */
  std::function<bool(const QVIEW_SETTINGS&)> Check;
  // The parser's wanted return value: 1 when -a or --AutoConnect was read as an option, else 0.
  int AutoConnect;
};

// The const of the settings does not reach through pConn, so one helper serves both Before, which
// writes, and Check, which reads.
QVIEW_CONN_CONFIG& C(const QVIEW_SETTINGS& s) { return *s.pConn; }

// Case does not matter in option names, and loose words and unknown options are passed over. An
// option takes the next argument as its value even if it looks like an option: "-sf -a" names a
// script file "-a" and does not connect. -d moves control-block mode 0 to 1 but leaves a stored
// mode 2 alone, and without a value it changes nothing.
TEST(QvCmdLine, EveryOptionLeavesItsRecord) {
  const std::string s200(200, 'x');
  // Numbers at their limits: 200 characters of device name are cut to 127; port 0x4A5D is 19037,
  // while 70000 exceeds 16 bits and is ignored; serial number 4294967295 fits 32 bits and one more
  // gives 0. Terminals count from 0 but their open flags start at terminal 1, so "-ti 3" sets
  // aTerminalOpen[2] and "-ti 0x10" sets the last used here, [15]; 17 and "two" fall back to
  // terminal 0. A range text is stored here unchecked, even with "$$" in it.
  const CASE aCase[] = {
      {{"-d", "STM32F407IE"}, {}, [](auto& s) { return std::string(C(s).acDevice) == "STM32F407IE" && C(s).CBMode == 1; }, 0},
      {{"-D", "A"}, {}, [](auto& s) { return std::string(C(s).acDevice) == "A"; }, 0},
      {{"--DEVICE", "B"}, {}, [](auto& s) { return std::string(C(s).acDevice) == "B"; }, 0},
      {{"-d", "X"}, [](auto& s) { C(s).CBMode = 2; }, [](auto& s) { return C(s).CBMode == 2; }, 0},
      {{"-d", s200.c_str()}, {}, [](auto& s) { return std::string(C(s).acDevice) == std::string(127, 'x'); }, 0},
      {{"-d"}, {}, [](auto& s) { return std::string(C(s).acDevice) == "unspecified" && C(s).CBMode == 0; }, 0},
      {{"-sf", "s.pcs"}, {}, [](auto& s) { return std::string(C(s).acScriptFile) == "s.pcs"; }, 0},
      {{"-ct", "ip"}, [](auto& s) { C(s).Attach = 1; }, [](auto& s) { return C(s).HostIF == 2 && C(s).Attach == 0; }, 0},
      {{"-ct", "usb"}, [](auto& s) { C(s).HostIF = 2; }, [](auto& s) { return C(s).HostIF == 1 && C(s).Attach == 0; }, 0},
      {{"-ct", "sess"}, {}, [](auto& s) { return C(s).Attach == 1 && C(s).LocalPort == 0; }, 0},
      {{"-ct", "localport", "0x4A5D"}, {}, [](auto& s) { return C(s).Attach == 1 && C(s).LocalPort == 19037; }, 0},
      {{"-ct", "localport", "70000"}, {}, [](auto& s) { return C(s).Attach == 0 && C(s).LocalPort == 0; }, 0},
      {{"-ct", "serial"}, {}, [](auto& s) { return C(s).Attach == 0 && C(s).HostIF == 1; }, 0},
      {{"-if", "jtag"}, {}, [](auto& s) { return C(s).TargetIF == 0; }, 0},
      {{"-if", "FINE"}, {}, [](auto& s) { return C(s).TargetIF == 3; }, 0},
      {{"-if", "cjtag"}, {}, [](auto& s) { return C(s).TargetIF == 1; }, 0},
      {{"-ip", "10.0.0.2"}, {}, [](auto& s) { return std::string(C(s).acHost) == "10.0.0.2" && C(s).HostIF == 2; }, 0},
      {{"-ip"}, {}, [](auto& s) { return C(s).HostIF == 2 && C(s).acHost[0] == '\0'; }, 0},
      {{"-s", "12000kHz"}, {}, [](auto& s) { return C(s).Speed == 12000; }, 0},
      {{"--speed", "fast"}, {}, [](auto& s) { return C(s).Speed == 0; }, 0},
      {{"-usb", "123456"}, {}, [](auto& s) { return C(s).SerialNo == 123456 && C(s).SelectionGiven == 1 && C(s).HostIF == 1; }, 0},
      {{"-usb", "Lab"}, [](auto& s) { C(s).SerialNo = 5; C(s).HostIF = 2; },
       [](auto& s) { return std::string(C(s).acNickname) == "Lab" && C(s).SerialNo == 0 && C(s).HostIF == 1; }, 0},
      {{"-usb"}, [](auto& s) { C(s).HostIF = 2; }, [](auto& s) { return C(s).SelectionGiven == 1 && C(s).HostIF == 1 && C(s).SerialNo == 0; }, 0},
      {{"-usb", "99999999999"}, [](auto& s) { C(s).HostIF = 2; },
       [](auto& s) { return C(s).SelectionGiven == 0 && C(s).HostIF == 2 && C(s).SerialNo == 0; }, 0},
      {{"-sn", "4294967295"}, {}, [](auto& s) { return C(s).SerialNo == 4294967295u; }, 0},
      {{"-sn", "4294967296"}, {}, [](auto& s) { return C(s).SerialNo == 0; }, 0},
      {{"-ra", "0x20000100"}, {}, [](auto& s) { return C(s).CBMode == 2 && std::string(C(s).acCBText) == "0x20000100"; }, 0},
      {{"-rr", "0x20000000 0x100$$SetQuorlAddr;0x0"}, {},
       [](auto& s) { return C(s).CBMode == 3 && std::string(C(s).acCBText) == "0x20000000 0x100$$SetQuorlAddr;0x0"; }, 0},
      {{"-ti", "3"}, {}, [](auto& s) { return s.SelectedTerminal == 3 && s.aTerminalOpen[2] == 1 && s.SelectAtStart == 1; }, 0},
      {{"-ti", "0x10"}, {}, [](auto& s) { return s.aTerminalOpen[15] == 1 && s.SelectAtStart == 1; }, 0},
      {{"-ti", "0"}, {}, [](auto& s) { return s.SelectedTerminal == 0 && s.SelectAtStart == 0; }, 0},
      {{"-ti", "17"}, {}, [](auto& s) { return s.SelectedTerminal == 0 && s.SelectAtStart == 0 && s.aTerminalOpen[15] == 0; }, 0},
      {{"-ti", "two"}, [](auto& s) { s.SelectedTerminal = 5; }, [](auto& s) { return s.SelectedTerminal == 0 && s.SelectAtStart == 0; }, 0},
      {{"-fg", "0x101"}, {}, [](auto& s) { return C(s).ForceGo == 1; }, 0},
      {{"-fg", "go"}, [](auto& s) { C(s).ForceGo = 1; }, [](auto& s) { return C(s).ForceGo == 0; }, 0},
      {{"-swt", "Board A"}, {}, [](auto& s) { return std::string(C(s).acWindowTitle) == "Board A"; }, 0},
      {{"-a"}, {}, [](auto& s) { return s.DarkColours == 1; }, 1},
      {{"--AutoConnect", "-b"}, {}, [](auto& s) { return s.DarkColours == 0; }, 1},
      {{"loose", "-unknown", "-a"}, {}, [](auto&) { return true; }, 1},
      {{"-sf", "-a"}, {}, [](auto& s) { return std::string(C(s).acScriptFile) == "-a"; }, 0},
  };
  for (const CASE& c : aCase) {
    QVIEW_SETTINGS& s = QVIEW_Settings;
    QVIEW_SetDefaults(&s);
    // Calling an empty std::function would throw.
    if (c.Before) {
      c.Before(s);
    }
    std::vector<const char*> v = {"ZelvoQuorlViewer"};
    v.insert(v.end(), c.Args.begin(), c.Args.end());
    std::string sArgs;
    for (const char* a : c.Args) {
      // Cut to 40 characters to keep the 200-character name from flooding the failure message.
      sArgs += std::string(a).substr(0, 40) + " ";
    }
    EXPECT_EQ(QVIEW_ParseCommandLine(&s, (int)v.size(), v.data()), c.AutoConnect) << sArgs;
    EXPECT_TRUE(c.Check(s)) << sArgs;
  }
}

TEST(QvCmdLine, TheControlBlockTextsAreChecked) {
  // Numbers of an address are read as hex with or without 0x, and blanks around them are allowed.
  // Ranges are pairs of start and size separated by commas: ten pairs pass, an eleventh is too
  // many, and a lone start or a negative size is invalid. Modes 0 and 1 take any text.
  struct { int Mode; const char* sText; const char* sMessage; } aCase[] = {
      {2, "0x20000000", ""}, {2, " 20000100 ", ""}, {2, "0x20000000 junk", "Invalid Quorl control block address entered."},
      {2, "", "Invalid Quorl control block address entered."},
      {3, "0x20000000 0x1000", ""}, {3, "20000000 4096, 0x10000000 0x100", ""},
      {3, "0x20000000 -1", "Invalid Quorl control block search range entered."},
      {3, "0x20000000 0x100$$SetQuorlAddr;0x0", "Invalid Quorl control block search range entered."},
      {3, "0x20000000", "Invalid Quorl control block search range entered."},
      {3, "1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10 10", ""},
      {3, "1 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10 10,11 11", "Too many Quorl control block search ranges entered."},
      {1, "anything", ""}, {0, "", ""},
  };
  for (const auto& c : aCase) {
    // Starts with a text, so that the comparison proves a successful check empties the message.
    char ac[128] = "stale";
    EXPECT_EQ(QVIEW_CheckQuorlCBText(c.Mode, c.sText, ac, sizeof(ac)), c.sMessage[0] == '\0' ? 0 : -1) << c.sText;
    EXPECT_STREQ(ac, c.sMessage) << c.sText;
  }
}

// The title is the name, a blank and the version; the attach test expects the same text at the
// head of the progress line.
TEST(QvCmdLine, TheVersionTexts) {
  EXPECT_STREQ(QVIEW_GetProgramName(), "Zelvo Quorl Viewer");
  EXPECT_STREQ(QVIEW_GetVersionString(), "V9.64");
  EXPECT_STREQ(QVIEW_GetProgramTitle(), "Zelvo Quorl Viewer V9.64");
}

}  // namespace
