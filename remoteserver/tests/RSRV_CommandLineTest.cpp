/*
 * The command line of the remote server: every option with its edge cases
 * in one table (the whole settings record is compared, so an option that
 * touches more than its fields is caught), the refusal of values that do
 * not fit instead of cutting them, the messages of failures (which never
 * show a value), the joining of the program's arguments and the option
 * list of "?".
 */
#include "RSRV.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Settings = RSRV_SETTINGS;

// Runs option lines through the parser and checks the result code, the printed text and the
// settings left behind. Parse takes a finished line, ParseArgs an argument vector as main gets it;
// both reset the global RSRV_Settings, capture standard output around the call and return a
// PARSED. The settings themselves stay in the global, so a test must look at them before its next
// call resets them. Expected records start from Defaults and are changed field by field with SET.
struct PARSED {
  int         Result;
  std::string sOutput;
};

// The reset comes first because the parser writes into the global record, and fields that no
// option touches would otherwise keep the values of the previous line.
PARSED Parse(const std::string& sLine) {
  RSRV_SetDefaults(&RSRV_Settings);
  testing::internal::CaptureStdout();
  int r = RSRV_ParseCommandLine(sLine.c_str());
  return {r, testing::internal::GetCapturedStdout()};
}

// Argv points into the strings of Args, which outlive the call. The first entry must be the
// program name, which is not parsed as an option. A test that looks at the arguments afterwards
// builds its own vector.
PARSED ParseArgs(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  for (const std::string& s : Args) {
    Argv.push_back(const_cast<char*>(s.c_str()));
  }
  RSRV_SetDefaults(&RSRV_Settings);
  testing::internal::CaptureStdout();
  int r = RSRV_ParseArgs((int)Argv.size(), Argv.data());
  return {r, testing::internal::GetCapturedStdout()};
}

// The record is compared with memcmp, so RSRV_SetDefaults has to give the same bytes on this
// uninitialised local as on the global, including those behind the end of each text.
Settings Defaults() {
  Settings s;
  RSRV_SetDefaults(&s);
  return s;
}

// Copies the text with its terminator and leaves the bytes behind it alone. This matters for the
// memcmp: "h" over the default "localhost" leaves "h", a zero and "calhost", and the parser must
// leave the same tail. The strict size check keeps room for the terminator.
void Set(char* sField, size_t Size, const std::string& sValue) {
  ASSERT_LT(sValue.size(), Size);
  memcpy(sField, sValue.c_str(), sValue.size() + 1);
}

// Needs a settings record named e in scope, and a field that is an array, since sizeof gives its
// capacity.
#define SET(Field, Value) Set(e.Field, sizeof(e.Field), Value)

// The default server is pasted in by the macro, so the text follows a build that sets another one.
// -select and -SelectEmuBySN are accepted by the parser but not listed here.
const std::string _sHelpList =
    "Command line options: \n"
    "?  - Prints the list of available command line options\n"
    "-Log  - <LogFilePath> Enables and selects path for the Zelvo Log file\n"
    "-Port  - Specifies listening port of Zelvo Remote Server\n"
    "-USB  - Specifies a S/N or nickname for USB connection\n"
    "-IP  - Specifies an IP, S/N or nickname for IP connection\n"
    "-UseTunnel  - Specifies if tunneled connection shall be used\n"
    "-TunnelServer  - Specify a tunnel server to connect to (default: " RSRV_DEFAULT_TUNNEL_SERVER ":19020)\n"
    "-TunnelBySN  - Specifies to identify at tunnel server via Zelvo S/N\n"
    "-TunnelByName  - Specifies to identify at tunnel server via custom name\n"
    "-TunnelPW  - Specifies to protect the connection with a password\n"
    "-TunnelEncrypt  - Specifies to encrypt any transferred data of a tunneled connection\n"
    "-TunnelPort  - Specifies to connect to a tunnel server listening on a specific port\n";

}  // namespace

TEST(RSRV_Settings, DefaultsAreThoseOfTheConsoleEdition) {
  Settings s;
  // A nonzero pattern shows up in the checks below if a field is left unset.
  memset(&s, 0x5A, sizeof(s));
  RSRV_SetDefaults(&s);
  EXPECT_STREQ(s.acIPHost, "localhost");
  EXPECT_EQ(s.ConnectionType, RSRV_CONN_USB);
  EXPECT_EQ(s.TunnelMode, RSRV_TUNNEL_LAN);
  EXPECT_EQ(s.TunnelPort, 19020);
  EXPECT_EQ(s.LANPort, 19020);
  EXPECT_STREQ(s.acTunnelServer, RSRV_DEFAULT_TUNNEL_SERVER);
  EXPECT_NE(std::string(s.acTunnelServer).find(".invalid"), std::string::npos)
      << "the built-in default must not name a real host unless a packager sets one";
  EXPECT_STREQ(s.acDefaultTunnelServer, "");
  EXPECT_STREQ(s.acTunnelPassword, "");
  EXPECT_EQ(s.LogEnabled + s.SelectBySN + s.SerialNumber + s.UsePassword + s.UseEncryption + s.IdentifyByName, 0u);
}

// The rows fix these reading rules: case does not matter, "Port" works without its dash, unknown
// tokens are skipped, and the last of two equal options wins. Numbers may be hexadecimal (0x4E20
// is 20000). -Port stops at the first character that is no digit, so "2005abc" gives 2005, whereas
// -select refuses "USB=12a". An unquoted ':' ends a host or server, so "host:19030" stores "host"
// and TunnelPort stays 19020; in a password or tunnel name it is refused.
TEST(RSRV_CommandLine, OptionsTable) {
  // Longer than the largest value limit tested below (259), yet it must be skipped whole so that
  // the -Port behind it is still read.
  const std::string s600(600, 'u');
  // Several rows depend on order. A later -USB or "-select USB" takes the connection back from IP
  // but keeps the host, and a nickname behind a serial number clears SelectBySN but keeps the
  // number. -TunnelBySN likewise clears IdentifyByName and keeps the name. -TunnelServer sets mode
  // 2, a later -UseTunnel sets 1. -TunnelEncrypt takes effect in the row where -TunnelPW stands
  // before it, not where the password is absent or follows.
  struct CASE {
    std::string                   sLine;
    int                           Result;
    std::function<void(Settings&)> Expect;  /* changes to the defaults; unused when Result is 1 */
  } aCase[] = {
    {"-port 2000", 0, [](Settings& e) { e.LANPort = 2000; }},
    {"-PORT 2000", 0, [](Settings& e) { e.LANPort = 2000; }},
    {"Port 2001", 0, [](Settings& e) { e.LANPort = 2001; }},
    {"-Portx 2000", 0, [](Settings&) {}},
    {"-Port 0x4E20", 0, [](Settings& e) { e.LANPort = 20000; }},
    {"-Port 65535 -Port 1", 0, [](Settings& e) { e.LANPort = 1; }},
    {"-USB 123456", 0, [](Settings& e) { e.SerialNumber = 123456; e.SelectBySN = 1; }},
    {"-USB 4294967295", 0, [](Settings& e) { e.SerialNumber = 0xFFFFFFFFu; e.SelectBySN = 1; }},
    {"-USB 5 -USB lab1", 0, [](Settings& e) { e.SerialNumber = 5; SET(acUSBNickname, "lab1"); }},
    {"-IP h -USB \"my probe\"", 0, [](Settings& e) { SET(acIPHost, "h"); SET(acUSBNickname, "my probe"); }},
    {"-SelectEmuBySN 77", 0, [](Settings& e) { e.SerialNumber = 77; e.SelectBySN = 1; }},
    {"SelectEmuBySN 78", 0, [](Settings& e) { e.SerialNumber = 78; e.SelectBySN = 1; }},
    {"-IP 10.1.1.1", 0, [](Settings& e) { SET(acIPHost, "10.1.1.1"); e.ConnectionType = RSRV_CONN_IP; }},
    {"-select USB=12a", 1, nullptr},
    {"-select USB=", 1, nullptr},
    {"-select USB=" + std::string(128, '1'), 1, nullptr},
    {"-select USB=4294967296", 1, nullptr},
    {"-IP h -select USB", 0, [](Settings& e) { SET(acIPHost, "h"); }},
    {"-select usb=42 x", 0, [](Settings& e) { e.SerialNumber = 42; e.SelectBySN = 1; }},
    {"-select IP=\"my host\"", 0, [](Settings& e) { SET(acIPHost, "\"my host\""); e.ConnectionType = RSRV_CONN_IP; }},
    {"-select ip=10.0.0.1:19020", 0, [](Settings& e) { SET(acIPHost, "10.0.0.1"); e.ConnectionType = RSRV_CONN_IP; }},
    {"-select IP", 0, [](Settings& e) { e.ConnectionType = RSRV_CONN_IP; }},
    {"-select IP=\"open", 1, nullptr},
    {"-select COM", 1, nullptr},
    {"-select USBX", 1, nullptr},
    {"-select", 1, nullptr},
    {"-TunnelPW", 1, nullptr},
    {"-TunnelPW \"\"", 1, nullptr},
    {"-TunnelEncrypt -TunnelPW x", 0, [](Settings& e) { SET(acTunnelPassword, "x"); e.UsePassword = 1; }},
    {"-UseTunnel -TunnelEncrypt", 0, [](Settings& e) { e.TunnelMode = RSRV_TUNNEL_DEFAULT; }},
    {"UseTunnel -TunnelPW x -TunnelEncrypt", 0,
     [](Settings& e) { e.TunnelMode = 1; SET(acTunnelPassword, "x"); e.UsePassword = 1; e.UseEncryption = 1; }},
    {"-TunnelPW \"a:b c\"", 0, [](Settings& e) { SET(acTunnelPassword, "a:b c"); e.UsePassword = 1; }},
    {"-TunnelPW a:b", 1, nullptr},  /* the ":b" would be lost */
    {"-TunnelServer host:19030", 0, [](Settings& e) { SET(acTunnelServer, "host"); e.TunnelMode = 2; }},
    {"-TunnelServer h -UseTunnel", 0, [](Settings& e) { SET(acTunnelServer, "h"); e.TunnelMode = 1; }},
    {"-TunnelPort 19030 -TunnelServer t", 0,
     [](Settings& e) { e.TunnelPort = 19030; SET(acTunnelServer, "t"); e.TunnelMode = 2; }},
    {"-TunnelServer", 1, nullptr},
    {"-TunnelServer :19030", 1, nullptr},
    {"-TunnelByName lab -TunnelBySN", 0, [](Settings& e) { SET(acTunnelName, "lab"); }},
    {"-TunnelByName \"lab 2\"", 0, [](Settings& e) { SET(acTunnelName, "lab 2"); e.IdentifyByName = 1; }},
    {"-TunnelByName", 1, nullptr},
    {"-TunnelByName lab:2", 1, nullptr},
    {"-Log \"/tmp/my log.txt\"", 0, [](Settings& e) { SET(acProbeLogPath, "/tmp/my log.txt"); e.LogEnabled = 1; }},
    {"? -Port 3000", 0, [](Settings& e) { e.LANPort = 3000; }},
    {"unknown \"quoted token\" , -Port 2002", 0, [](Settings& e) { e.LANPort = 2002; }},
    {s600 + " -Port 2003", 0, [](Settings& e) { e.LANPort = 2003; }},
    {"\t-Port\t2004\r\n", 0, [](Settings& e) { e.LANPort = 2004; }},
    {"-Port 2005abc", 0, [](Settings& e) { e.LANPort = 2005; }},
    {"", 0, [](Settings&) {}},
    {"-Port", 1, nullptr},
    {"-Port abc", 1, nullptr},
    {"-Port 0", 1, nullptr},
    {"-Port 65536", 1, nullptr},
    {"-Port -1", 1, nullptr},
    {"-Port 4294987296", 1, nullptr},  /* would wrap to 20000 */
    {"-TunnelPort 70000", 1, nullptr},
    {"-USB 4294967296", 1, nullptr},
    {"-USB", 1, nullptr},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sLine.size() > 80 ? c.sLine.substr(0, 80) + "..." : c.sLine);
    PARSED p = Parse(c.sLine);
    // Must end the test on a mismatch: a row that expects failure has an empty Expect, and calling
    // that would throw.
    ASSERT_EQ(p.Result, c.Result);
    if (c.Result != 0) {
      EXPECT_NE(p.sOutput.find("Value of "), std::string::npos) << p.sOutput;
      continue;
    }
    // Help text is the one output a good line may give. The empty row is fine here, as index 0 of
    // an empty string reads the terminator.
    if (c.sLine[0] != '?') {
      EXPECT_EQ(p.sOutput, "");
    }
    Settings e = Defaults();
    c.Expect(e);
    Settings& g = RSRV_Settings;
    EXPECT_EQ(0, memcmp(&e, &g, sizeof(e)))
        << "port " << g.LANPort << " tunnel port " << g.TunnelPort << " SN " << g.SerialNumber << " by SN "
        << g.SelectBySN << " type " << g.ConnectionType << " mode " << g.TunnelMode << " enc " << g.UseEncryption
        << " pw " << g.UsePassword << " byname " << g.IdentifyByName << " log " << (int)g.LogEnabled << " ip '"
        << g.acIPHost << "' nick '" << g.acUSBNickname << "' server '" << g.acTunnelServer << "' name '"
        << g.acTunnelName << "' path '" << g.acProbeLogPath << "'";
  }
}

// Whole outputs are compared, so a refused value that slipped into a message would fail. The
// option is spelled as the program knows it, not as typed: "port" is reported as "Port", still
// without a dash.
TEST(RSRV_CommandLine, FailuresNameTheOptionAndTheirCause) {
  struct CASE {
    const char* sLine;
    const char* sOutput;
  } aCase[] = {
    {"-Port 0", "Value of -Port is out of range (1..65535).\n"},
    {"port 65536", "Value of Port is out of range (1..65535).\n"},
    {"-TunnelPort -1", "Value of -TunnelPort is out of range (1..65535).\n"},
    {"-USB 4294967296", "Value of -USB is out of range (0..4294967295).\n"},
    {"-SelectEmuBySN 99999999999", "Value of -SelectEmuBySN is out of range (0..4294967295).\n"},
    {"-select USB=4294967296", "Value of -select is out of range (0..4294967295).\n"},
    {"-select USB=12a", "Value of -select is no serial number (1 to 127 digits).\n"},
    {"-select COM1", "Value of -select must be USB or IP.\n"},
    {"-Port x", "Value of -Port is not a number.\n"},
    {"-TunnelServer", "Value of -TunnelServer is missing.\n"},
    {"-select IP=\"x", "Value of -select lacks its closing double quote.\n"},
    {"-TunnelPW ab:cd", "Value of -TunnelPW holds a ':' and must be put in double quotes.\n"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sLine);
    PARSED p = Parse(c.sLine);
    EXPECT_EQ(p.Result, 1);
    EXPECT_EQ(p.sOutput, c.sOutput);
  }
}

/* Each limited value: the longest that fits is taken whole, one character
 * more is refused with a line that names the option and its limit. */
TEST(RSRV_CommandLine, OverlongValuesAreRefusedNotCut) {
  // pField points into the global record, so it stays valid over the resets and shows the outcome
  // of the latest parse.
  struct CASE {
    const char* sOption;    /* as typed, up to the value */
    const char* sName;      /* the option named in the message */
    size_t      Limit;
    char*       pField;
  } aCase[] = {
    {"-Log ", "-Log", 259, RSRV_Settings.acProbeLogPath},
    {"-IP ", "-IP", 127, RSRV_Settings.acIPHost},
    {"-USB ", "-USB", 31, RSRV_Settings.acUSBNickname},
    {"-TunnelServer ", "-TunnelServer", 255, RSRV_Settings.acTunnelServer},
    {"-TunnelByName ", "-TunnelByName", 224, RSRV_Settings.acTunnelName},
    {"-TunnelPW ", "-TunnelPW", 255, RSRV_Settings.acTunnelPassword},
    {"-select IP=", "-select", 127, RSRV_Settings.acIPHost},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sOption);
    // Letters instead of digits, so that -USB takes the value as a nickname and not as a serial
    // number.
    const std::string sFits(c.Limit, 'v');
    PARSED p = Parse(c.sOption + sFits);
    EXPECT_EQ(p.Result, 0);
    EXPECT_EQ(std::string(c.pField), sFits);
    EXPECT_EQ(p.sOutput, "");
    for (size_t Extra : {1, 31}) {
      // Has Limit + Extra characters, for -USB 32 and 62. The leading Q makes "Qww" a mark that
      // occurs in no message or default, so finding it means that part of the value got through.
      const std::string sLong = "Q" + std::string(c.Limit + Extra - 1, 'w');
      p = Parse(std::string(c.sOption) + sLong + " -Port 2000");
      EXPECT_EQ(p.Result, 1);
      EXPECT_EQ(p.sOutput, "Value of " + std::string(c.sName) + " is too long (max. " + std::to_string(c.Limit) +
                               " characters).\n");
      EXPECT_EQ(p.sOutput.find("Qww"), std::string::npos);
      EXPECT_EQ(std::string(c.pField).find("Qww"), std::string::npos) << "no cut value is stored";
    }
  }
  /* A quoted host keeps its quotes, which count. */
  PARSED p = Parse("-select IP=\"" + std::string(125, 'h') + "\"");
  // 125 characters and two quotes make 127, exactly the limit; one more host character makes 128
  // and is refused.
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(std::string(RSRV_Settings.acIPHost), "\"" + std::string(125, 'h') + "\"");
  EXPECT_EQ(Parse("-select IP=\"" + std::string(126, 'h') + "\"").Result, 1);
  /* A tunnel name that cannot be registered is refused up to the field's size and beyond. */
  EXPECT_EQ(Parse("-TunnelByName " + std::string(255, 'n')).Result, 1);
}

TEST(RSRV_CommandLine, PasswordNeverShowsInMessages) {
  // The password stands before the failing option in each row. The first and third fail while
  // parsing, the second already while the arguments are joined, because of the quote inside
  // "a\"b".
  const std::vector<std::vector<std::string>> aArgs = {
    {"-TunnelPW", "Secret4711", "-Port", "0"},
    {"-TunnelPW", "Secret4711", "-select", "IP=open", "-Log", "a\"b"},
    {"-UseTunnel", "-TunnelPW", "Secret4711", "-TunnelEncrypt", "-TunnelByName", "bad:name"},
  };
  for (std::vector<std::string> Args : aArgs) {
    Args.insert(Args.begin(), "ZelvoRemoteServerCL");
    PARSED p = ParseArgs(Args);
    EXPECT_EQ(p.Result, 1);
    EXPECT_EQ(p.sOutput.find("Secret4711"), std::string::npos) << p.sOutput;
    EXPECT_NE(p.sOutput.find("Error while parsing command line arguments.\n"), std::string::npos);
  }
  PARSED p = Parse("? -TunnelPW Secret4711");
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(p.sOutput.find("Secret4711"), std::string::npos);
}

/* The shell has taken the user's quotes away: an argument with a blank is
 * quoted again when the line is joined, so it stays one value. */
TEST(RSRV_CommandLine, ArgumentsWithBlanksStayWhole) {
  struct CASE {
    std::vector<std::string> Args;
    std::function<void(Settings&)> Expect;
  };
  // The quoting must go around the right part. "/a=b c/z.log" is quoted whole although it holds a
  // '=', since NAME=VALUE is split only behind -select. There "IP=my probe" becomes IP="my probe"
  // and is stored with both quotes. A tab counts as a blank.
  const CASE aCase[] = {
    {{"-TunnelByName", "my lab"}, [](Settings& e) { SET(acTunnelName, "my lab"); e.IdentifyByName = 1; }},
    {{"-TunnelPW", "two words"}, [](Settings& e) { SET(acTunnelPassword, "two words"); e.UsePassword = 1; }},
    {{"-Log", "/data/my logs/z.log"}, [](Settings& e) { SET(acProbeLogPath, "/data/my logs/z.log"); e.LogEnabled = 1; }},
    {{"-Log", "/a=b c/z.log"}, [](Settings& e) { SET(acProbeLogPath, "/a=b c/z.log"); e.LogEnabled = 1; }},
    {{"-Log", "tab\there"}, [](Settings& e) { SET(acProbeLogPath, "tab\there"); e.LogEnabled = 1; }},
    {{"-USB", "my probe"}, [](Settings& e) { SET(acUSBNickname, "my probe"); }},
    /* behind -select only the value of NAME=VALUE is quoted; a quoted host keeps its quotes */
    {{"-select", "IP=my probe"}, [](Settings& e) { SET(acIPHost, "\"my probe\""); e.ConnectionType = RSRV_CONN_IP; }},
    {{"-select", "IP=host1"}, [](Settings& e) { SET(acIPHost, "host1"); e.ConnectionType = RSRV_CONN_IP; }},
  };
  for (const CASE& c : aCase) {
    std::vector<std::string> Args = c.Args;
    Args.insert(Args.begin(), "ZelvoRemoteServerCL");
    PARSED p = ParseArgs(Args);
    SCOPED_TRACE(Args[1] + " " + Args[2]);
    EXPECT_EQ(p.Result, 0) << p.sOutput;
    Settings e = Defaults();
    c.Expect(e);
    EXPECT_EQ(memcmp(&e, &RSRV_Settings, sizeof(e)), 0);
  }
  // A quote inside an argument would end the value early in the joined line, so it is refused
  // before parsing starts. That is why even the valid -Port in front of it has no effect.
  PARSED p = ParseArgs({"ZelvoRemoteServerCL", "-Port", "2006", "-Log", "say \"hi\""});
  EXPECT_EQ(p.Result, 1);
  EXPECT_EQ(p.sOutput, "Invalid character '\"' in command line argument.\nError while parsing command line arguments.\n");
  EXPECT_EQ(RSRV_Settings.LANPort, 19020) << "nothing parsed";
}

TEST(RSRV_CommandLine, PasswordArgumentsAreWiped) {
  std::vector<std::string> Args = {"ZelvoRemoteServerCL", "-Port", "2007", "-TunnelPW", "s3cret", "-Log", "x.log"};
  std::vector<char*> Argv;
  for (std::string& s : Args) {
    Argv.push_back(&s[0]);
  }
  RSRV_SetDefaults(&RSRV_Settings);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RSRV_ParseArgs((int)Argv.size(), Argv.data()), 0);
  // Wiping comes after parsing, since it destroys the argument text; the settings keep their own
  // copy.
  RSRV_WipePasswordArgs((int)Argv.size(), Argv.data());
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(RSRV_Settings.acTunnelPassword, "s3cret");
  // Comparing as std::string checks all six bytes of the password; a C string comparison would
  // stop at the first zero.
  EXPECT_EQ(Args[4], std::string(6, '\0'));
  EXPECT_STREQ(Argv[3], "-TunnelPW");
  EXPECT_STREQ(Argv[6], "x.log");
}

TEST(RSRV_CommandLine, ArgumentsAreJoinedUpToTheirLimit) {
  PARSED p = ParseArgs({"ZelvoRemoteServerCL", "-Port", "2004", "-TunnelByName", "lab"});
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(RSRV_Settings.LANPort, 2004);
  EXPECT_STREQ(RSRV_Settings.acTunnelName, "lab");

  // The program name alone gives an empty line, which is valid.
  p = ParseArgs({"ZelvoRemoteServerCL"});
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(p.sOutput, "");

  /* " -Port 2005 " is 12 characters; the filler brings the joined line to 1023 and then 1024. */
  for (size_t Filler : {1023 - 12, 1023 - 12 + 1}) {
    // The filler is one unknown token, which the parser skips. With 1011 characters the line has
    // 1023 and -Port takes effect; with 1012 it has 1024 and is refused as a whole.
    SCOPED_TRACE(Filler);
    p = ParseArgs({"ZelvoRemoteServerCL", "-Port", "2005", std::string(Filler, 'f')});
    if (Filler == 1023 - 12) {
      EXPECT_EQ(p.Result, 0);
      EXPECT_EQ(RSRV_Settings.LANPort, 2005);
    } else {
      EXPECT_EQ(p.Result, 1);
      EXPECT_EQ(RSRV_Settings.LANPort, 19020);  /* nothing parsed */
      EXPECT_EQ(p.sOutput,
                "Command line is too long (max. 1023 characters).\nError while parsing command line arguments.\n");
    }
  }
  p = ParseArgs({"ZelvoRemoteServerCL", "-Port", "0"});
  EXPECT_EQ(p.Result, 1);
  EXPECT_EQ(p.sOutput, "Value of -Port is out of range (1..65535).\nError while parsing command line arguments.\n");
}

TEST(RSRV_CommandLine, HelpListsTheOptionsWithHelpTexts) {
  char ac[2048];
  // The fill lets a missing terminator show up as trailing x characters.
  memset(ac, 'x', sizeof(ac));
  RSRV_PrintOptions(ac, sizeof(ac));
  EXPECT_EQ(std::string(ac), _sHelpList);

  char acSmall[64];
  memset(acSmall, 'x', sizeof(acSmall));
  RSRV_PrintOptions(acSmall, sizeof(acSmall));
  // 63 characters and the terminator fill the 64 bytes, so the list is cut but still ends
  // properly.
  EXPECT_EQ(std::string(acSmall), _sHelpList.substr(0, 63));
  RSRV_PrintOptions(nullptr, 64);  /* nothing happens */

  PARSED p = Parse("?");
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(p.sOutput, _sHelpList);
  int NumListed = 0;
  // A row without help text is an option that works but is not listed. The 12 rows with one match
  // the 12 option lines of _sHelpList.
  for (const RSRV_OPTION& Row : RSRV_aOption) {
    NumListed += Row.sHelp != nullptr;
  }
  EXPECT_EQ(NumListed, 12);
}
