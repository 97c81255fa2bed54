/* Received text on the console, and the command line's values and texts. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "QCLI.h"
#include "TESTSUPPORT.h"

namespace {

struct QcliText : public TempDirTest {
  // Returns what QCLI_PrintText writes for sIn by pointing the stdout descriptor at a file for the
  // length of the call.
  std::string Printed(const std::string& sIn) {
    // Text still buffered from before must go out first, or it would end up in the file.
    fflush(stdout);
    int Saved = dup(STDOUT_FILENO);
    int Fd = open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(Fd, STDOUT_FILENO);
    close(Fd);
    QCLI_PrintText(sIn.data(), (uint32_t)sIn.size());
    // Empties the buffer while the descriptor still leads to the file; the saved one is put back
    // only then.
    fflush(stdout);
    dup2(Saved, STDOUT_FILENO);
    close(Saved);
    return ReadText(P("out.txt"));
  }
};

// In the third case only the second CR stands right before an LF, so the first CR and both LFs
// remain. A CR as the last byte has no partner and stays.
TEST_F(QcliText, CrLfPairsBecomeOneLineFeed) {
  const struct {
    std::string sIn, sOut;
  } aCase[] = {
      {"x\r\ny", "x\ny"},
      {"a\rb\n", "a\rb\n"},          /* a lone CR stays: progress lines */
      {"\r\r\n\n", "\r\n\n"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"end\r", "end\r"},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(Printed(c.sIn), c.sOut) << c.sIn;
  }
}

// Port 0 in a successful row means the option was not given. The hexadecimal row checks the
// prefix: 0x4A5D is 19037.
TEST(QcliOptions, ValuesAndTexts) {
  const struct {
    std::vector<const char*> aArg;
    int Result;
    uint32_t Port;
    int Echo;
    const char* sFinal;
  } aCase[] = {
      {{}, 0, 0, 1, ""},
      {{"-quorltelnetport", "0x4A5D"}, 0, 19037, 1, ""},
      {{"-QuorlTelnetPort", "19500", "-localecho", "OFF"}, 0, 19500, 0, ""},
      {{"-LocalEcho", "on"}, 0, 0, 1, ""},
      {{"-quorltelnetport", "70000"}, -1, 0, 1, "Given port (70000) is > 65535. \nQuorl Client will close."},
      {{"-quorltelnetport"}, -1, 0, 1,
       "Missing command line parameter after option \"-quorltelnetport\".\nQuorl Client will close."},
      {{"-LocalEcho", "maybe"}, -1, 0, 1,
       "Invalid option \"maybe\" following command line parameter -LocalEcho.\nValid options are: \"On\", \"Off\"."},
      {{"-LOCALECHO"}, -1, 0, 1,
       "Command line parameter -LOCALECHO must be followed by an option.\nValid options are: \"On\", \"Off\"."},
      {{"-x"}, -1, 0, 1, "Unknown command line parameter -x found."},
  };
  for (const auto& c : aCase) {
    // The parser starts at index 1, so a program name has to fill index 0.
    std::vector<char*> aArgv{const_cast<char*>("ZelvoQuorlClient")};
    for (const char* s : c.aArg) {
      aArgv.push_back(const_cast<char*>(s));
    }
    QCLI_OPTIONS o;
    EXPECT_EQ(QCLI_ParseOptions((int)aArgv.size(), aArgv.data(), &o), c.Result) << c.sFinal;
    // Port and echo are compared for successful rows only; the message is compared for every row
    // and must be empty on success.
    if (c.Result == 0) {
      EXPECT_EQ(o.Port, c.Port);
      EXPECT_EQ(o.LocalEcho, c.Echo);
    }
    EXPECT_STREQ(o.acFinal, c.sFinal);
  }
}

// The first part of the message comes from the number parser, so only the ending added by
// QCLI_ParseOptions is checked.
TEST(QcliOptions, ParserTextsNameTheOption) {
  char acArg0[] = "ZelvoQuorlClient", acArg1[] = "-quorltelnetport", acArg2[] = "port";
  char* aArgv[] = {acArg0, acArg1, acArg2};
  QCLI_OPTIONS o;
  EXPECT_EQ(QCLI_ParseOptions(3, aArgv, &o), -1);
  EXPECT_NE(strstr(o.acFinal, " after option \"-quorltelnetport\".\nQuorl Client will close."), nullptr) << o.acFinal;
}

}  // namespace
