/*
 * The GUI edition's command line as the start-up job runs it: the boxes
 * each line raises (caption, text, flags) and whether the server starts
 * at once or the configuration dialog follows.
 */
#include "RSRVGUI.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// One message box as the handler received it. The comparison covers all four fields, so a wrong
// caption or flag fails a test just as a wrong text does.
struct BOX {
  std::string Caption;
  std::string Text;
  std::string Button;
  uint32_t    Flags;
  bool operator==(const BOX& o) const {
    return Caption == o.Caption && Text == o.Text && Button == o.Button && Flags == o.Flags;
  }
};

// Lets gtest print a box in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& os, const BOX& b) {
  return os << "{" << b.Caption << " | " << b.Text << " | " << b.Button << " | " << b.Flags << "}";
}

// The handler is a plain function without a context argument, so the boxes collect here. Each test
// that compares them must start from a cleared list.
std::vector<BOX> _aBox;

// Returns the default answer at once, so no test waits for a user. A null button is recorded as an
// empty text, since a std::string must not be built from null.
int _Capture(const char* sCaption, const char* sText, const char* sButton, uint32_t Flags, int DefaultAnswer) {
  _aBox.push_back({sCaption, sText, sButton != nullptr ? sButton : "", Flags});
  return DefaultAnswer;
}

struct RUN {
  int              StartAtOnce;
  std::vector<BOX> Boxes;
};

// Runs the start-up job on a copy of the arguments, because the job overwrites password values in
// place and so needs writable text. The program name goes in as argv[0], and it must go in before
// the pointers are taken: inserting moves the strings and would leave the pointers stale.
RUN Startup(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "ZelvoRemoteServer");
  std::vector<char*> Argv;
  for (std::string& s : Args) {
    Argv.push_back(&s[0]);
  }
  _aBox.clear();
  RSRVGUI_SetMsgBoxHandler(_Capture);
  int r = RSRVGUI_RunStartup((int)Argv.size(), Argv.data());
  RSRVGUI_SetMsgBoxHandler(nullptr);
  return {r, _aBox};
}

// Caption, button and flags are the same for each warning, so the case tables list only the texts.
BOX Warning(const std::string& sText) {
  return {"Zelvo Remote Server V9.64 Warning", sText, "OK", 768};
}

}  // namespace

// A refused option gives its box and StartAtOnce 0, while an unknown option or disabled encryption
// only warns and the server still starts. Every line here has an argument, so the job resets the
// settings to their defaults each time and no case depends on the one before.
TEST(RSRVGUI_CommandLine, BoxesAndStartOfEachLine) {
  struct CASE {
    std::vector<std::string> Args;
    int                      StartAtOnce;
    std::vector<std::string> Warnings;
  } aCase[] = {
    {{"-TunnelEncrypt"}, 1,
     {"WARNING: Encryption can only be enabled for tunneled connections with a password!\nEncryption has been "
      "disabled."}},
    {{"-UseTunnel", "-TunnelEncrypt"}, 1,
     {"WARNING: Encryption can only be enabled for tunneled connections with a password!\nEncryption has been "
      "disabled."}},
    {{"-UseTunnel", "-TunnelPW", "x", "-TunnelEncrypt"}, 1, {}},
    {{"-foo"}, 1, {"Unknown Command: -foo"}},
    {{"-foo", "bar", "-Port", "2000"}, 1, {"Unknown Command: -foo", "Unknown Command: bar"}},
    {{"-Port", "x"}, 0, {"Error while parsing value for -port"}},
    {{"Port", "x"}, 0, {"Error while parsing value for -port"}},
    {{"-select", "USB=" + std::string(128, '1')}, 0, {"-select USB: Serial number is too long (>=128 digits)."}},
    {{"-select", "USB=12a"}, 0, {"-select USB: Invalid character detected."}},
    {{"-select", "USB=99999999999"}, 0, {"-select USB: Failed to parse serial number."}},
    {{"-select", "USB="}, 0, {"-select USB: Expected serial number."}},
    {{"-select", "COM1"}, 0, {"-select: Expected \"USB\" or \"IP\"."}},
    {{"-USB", "99999999999"}, 0, {"-USB: Invalid value given for S/N"}},
    {{"-SelectEmuBySN", "99999999999"}, 0, {"-USB: Invalid value given for S/N"}},
    {{"SelectEmuBySN", "99999999999"}, 0, {"-USB: Invalid value given for S/N"}},
    {{"-TunnelByName", ""}, 0, {"-TunnelByName: missing parameter\n"}},
    {{"-TunnelServer"}, 0, {"-TunnelServer: missing parameter\n"}},
    {{"-TunnelPW", ""}, 0, {"-TunnelPW: Invalid password\n"}},
    {{"-TunnelPort", "x"}, 0, {"-TunnelPort: Invalid value for <Port>"}},
    /* The console's refusals keep their cause texts. */
    {{"-Port", "70000"}, 0, {"Value of -Port is out of range (1..65535)."}},
    {{"-TunnelPort", "0"}, 0, {"Value of -TunnelPort is out of range (1..65535)."}},
    {{"-TunnelByName", std::string(225, 'n')}, 0, {"Value of -TunnelByName is too long (max. 224 characters)."}},
    {{"-TunnelPW", "ab:cd"}, 0, {"Value of -TunnelPW holds a ':' and must be put in double quotes."}},
    {{"-TunnelByName", "a\"b"}, 0, {"Invalid character '\"' in command line argument."}},
    {{"-Log", std::string(1100, 'p')}, 0, {"Command line is too long (max. 1023 characters)."}},
    /* The parse stops at the first failing option: nothing behind it is read. */
    {{"-Port", "x", "-foo"}, 0, {"Error while parsing value for -port"}},
  };
  for (const CASE& c : aCase) {
    // Names the failing case by its first two arguments, the second cut to 40 characters so that
    // the 1100-character one does not flood the output.
    SCOPED_TRACE(c.Args.empty() ? "" : c.Args[0] + " " + (c.Args.size() > 1 ? c.Args[1].substr(0, 40) : ""));
    RUN r = Startup(c.Args);
    EXPECT_EQ(c.StartAtOnce, r.StartAtOnce);
    std::vector<BOX> Expected;
    for (const std::string& s : c.Warnings) {
      Expected.push_back(Warning(s));
    }
    // Compares the whole list, so an extra box, a missing one or a changed order fails as well.
    EXPECT_EQ(Expected, r.Boxes);
  }
}

/* A quote in an argument cannot reach the parser through the arguments;
 * the parser still has its text for a line that holds one. */
TEST(RSRVGUI_CommandLine, HostThatCannotBeReadHasItsText) {
  _aBox.clear();
  RSRVGUI_SetMsgBoxHandler(_Capture);
  // The parser is called directly here, without the start-up job that would set the defaults and
  // join the arguments, so the test sets the defaults itself.
  RSRV_SetDefaults(&RSRV_Settings);
  // The parser returns nonzero for a refused line; the start-up job turns that into 0, meaning
  // that the dialog follows.
  EXPECT_EQ(1, RSRV_ParseCommandLineGUI("-select IP=\"x"));
  RSRVGUI_SetMsgBoxHandler(nullptr);
  EXPECT_EQ(std::vector<BOX>{Warning("-select IP: Failed to parse host name.")}, _aBox);
}

TEST(RSRVGUI_CommandLine, ParsedValuesReachTheSettings) {
  RUN r = Startup({"-TunnelEncrypt"});
  EXPECT_EQ(1, r.StartAtOnce);
  EXPECT_EQ(RSRV_TUNNEL_LAN, RSRV_Settings.TunnelMode);
  // The line asks for encryption, but without a tunnel and a password the setting stays off.
  EXPECT_EQ(0, RSRV_Settings.UseEncryption);

  r = Startup({"-foo"});
  RSRV_SETTINGS d;
  RSRV_SetDefaults(&d);
  // A byte compare covers every field and the bytes behind the texts. It relies on
  // RSRV_SetDefaults leaving the same bytes in a local structure as in the global one.
  EXPECT_EQ(0, memcmp(&d, &RSRV_Settings, sizeof(d))) << "an unknown option leaves the defaults";

  r = Startup({"-TunnelServer", "127.0.0.1", "-TunnelPort", "2001", "-TunnelByName", "lab", "-TunnelPW", "x"});
  EXPECT_EQ(1, r.StartAtOnce);
  // -TunnelServer alone selects the named mode; the line holds no -UseTunnel.
  EXPECT_EQ(RSRV_TUNNEL_NAMED, RSRV_Settings.TunnelMode);
  EXPECT_STREQ("lab", RSRV_Settings.acTunnelName);
  // Giving -TunnelPW also switches the use of the password on.
  EXPECT_EQ(1, RSRV_Settings.UsePassword);
  EXPECT_TRUE(r.Boxes.empty());
}

TEST(RSRVGUI_CommandLine, HelpShowsTheOptionListAndGoesOn) {
  // As large as the buffer of the help hook, so both lists are built under the same size limit.
  char acList[2048];
  RSRV_PrintOptions(acList, sizeof(acList));
  // The port behind the "?" shows that help is not a failure: the parse goes on and the server
  // starts with port 2000.
  RUN r = Startup({"?", "-Port", "2000"});
  EXPECT_EQ(1, r.StartAtOnce);
  // Must stop the test on a mismatch, since the next check reads the first box.
  ASSERT_EQ(1u, r.Boxes.size());
  EXPECT_EQ((BOX{"Zelvo Remote Server V9.64 Command line options", acList, "OK", 1024}), r.Boxes[0]);
  EXPECT_EQ(2000, RSRV_Settings.LANPort);
}

TEST(RSRVGUI_CommandLine, NoArgumentsLoadTheRegistryAndAskForTheDialog) {
  TestTempFolder Tmp("rsrvgui-cmd-");
  // Set before the save, so that the save and the later load both work on the temporary folder.
  setenv("KOVREN_REGISTRY_DIR", Tmp.Path("registry").c_str(), 1);
  RSRV_SETTINGS s;
  RSRV_SetDefaults(&s);
  s.LANPort = 2345;
  RSRV_SaveSettings(&s);
  // With the program name alone argc is 1, which takes the registry branch. The port 2345 can
  // reach the global settings only through that load, as it was set in a local structure.
  RUN r = Startup({});
  EXPECT_EQ(2345, RSRV_Settings.LANPort);
  EXPECT_EQ(0, r.StartAtOnce);
  EXPECT_TRUE(r.Boxes.empty());
}

/* The program runs on after any line, so the process's command line never
 * keeps the password: neither after a parse nor after a refused line. */
TEST(RSRVGUI_CommandLine, PasswordArgumentIsWipedWhateverTheLine) {
  // The lines end at different stages: a full parse, a failing option, a quote refused while
  // joining and a line that is too long. The last two never reach the parser, so they prove the
  // wipe on the early return.
  struct CASE {
    std::vector<std::string> Args;
    int                      StartAtOnce;
  } aCase[] = {
    {{"-UseTunnel", "-TunnelPW", "s3cret"}, 1},
    {{"-TunnelPW", "s3cret", "-Port", "x"}, 0},
    {{"-TunnelPW", "s3cret", "-TunnelByName", "a\"b"}, 0},
    {{"-TunnelPW", "s3cret", "-Log", std::string(1100, 'p')}, 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Args.back().substr(0, 40));
    // The arguments are built here and not through Startup, whose copy is gone when it returns,
    // while this test must look at the strings afterwards.
    std::vector<std::string> Args = c.Args;
    Args.insert(Args.begin(), "ZelvoRemoteServer");
    std::vector<char*> Argv;
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    RSRVGUI_SetMsgBoxHandler(_Capture);
    EXPECT_EQ(c.StartAtOnce, RSRVGUI_RunStartup((int)Argv.size(), Argv.data()));
    RSRVGUI_SetMsgBoxHandler(nullptr);
    // Counted with the program name at 0: the value is at 2 when -TunnelPW comes first, and at 3
    // behind -UseTunnel.
    int Value = Args[1] == "-TunnelPW" ? 2 : 3;
    // The wipe overwrites the characters but cannot change the std::string's length, so "s3cret"
    // becomes six zero bytes. Comparing as std::string checks all six, where a C string compare
    // would stop at the first.
    EXPECT_EQ(std::string(6, '\0'), Args[Value]);
    // Only the value is wiped; the option's name stays readable.
    EXPECT_STREQ("-TunnelPW", Argv[Value - 1]);
  }
}
