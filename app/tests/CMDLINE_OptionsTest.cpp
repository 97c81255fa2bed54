/* The command line's table without a run: the lookup by prefix in table
 * order (overlaps, case, "?"), the string argument reader (quotes, commas,
 * the missing and the too long string) and the help text. */
#include <cstring>
#include <string>

#include "APP_TestSupport.h"
#include "CMDLINE.h"
#include "CMDLINE_PARVI.h"

// Checks three parts of the command line without running an option: the lookup that turns an
// argument into a table row, the reader that takes one string from the joined argument text, and
// the help text built from the same table. The lookup compares prefixes without regard to case and
// takes the first row that fits, so the order of the table decides between overlapping options.
// The reader moves the caller's position forward, and reports failures through the log and the
// error flag.
TEST(CmdLineOptions, FoundByTheFirstRowThatBeginsTheArgument) {
  // A longer option has to stand before its own prefix in the table: if "-open" came before
  // "-openprj", "-openprj/tmp/a.parvi" would be read as "-open" with the argument
  // "prj/tmp/a.parvi". What follows the prefix is not judged here, so "-minimized" finds "-min".
  // An argument shorter than the option, such as "-ope", finds nothing.
  static const struct {
    const char* sArg;
    const char* sOption;  /* null: none */
  } _aCase[] = {
      {"-openprj/tmp/a.parvi", "-openprj"},
      {"-open/tmp/a.parvi", "-open"},
      {"-OpenPrj", "-openprj"},
      {"-OPEN", "-open"},
      {"-ope", nullptr},
      {"-saveprjas/tmp/b.parvi", "-saveprjas"},
      {"-saveprj", "-saveprj"},
      {"-saveas/tmp/x.bin,0,1", "-saveas"},
      {"-save0x10,0x1F", "-save"},
      {"-save", "-save"},
      {"-programverify", "-programverify"},
      {"-program", "-program"},
      {"-prog", nullptr},
      {"-production", "-production"},
      {"-auto", "-auto"},
      {"-readrange0x0,0x3FFFF", "-readrange"},
      {"-readsectors", "-readsectors"},
      {"-readchip", "-readchip"},
      {"-erasechip", "-erasechip"},
      {"-erasesectors", "-erasesectors"},
      {"-help", "-help"},
      {"-HELP", "-help"},
      {"-?", "-?"},
      {"?", "?"},
      {"?anything", "?"},
      {"-USB123456", "-usb"},
      {"-ip127.0.0.1", "-ip"},
      {"-zelvodevicesxmlpath/opt/x", "-zelvodevicesxmlpath"},
      {"-zelvolog/tmp/z.log", "-zelvolog"},
      {"-parvilog/tmp/p.log", "-parvilog"},
      {"-setrxidcode00", "-setrxidcode"},
      {"-setcpuidcode00", "-setcpuidcode"},
      {"-min", "-min"},
      {"-minimized", "-min"},
      {"-hide", "-hide"},
      {"-unsecurechip", "-unsecurechip"},
      {"-securechip", "-securechip"},
      {"-exit", "-exit"},
      {"-updateprj", "-updateprj"},
      {"-DisHDTest", nullptr},
      {"-foo", nullptr},
      {"/tmp/a.parvi", nullptr},
      {"", nullptr},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sArg);
    int Row = CMDLINE_FindOption(c.sArg);
    if (c.sOption == nullptr) {
      EXPECT_EQ(Row, -1);
    } else {
      // Compares with the text of the row found, not with an index, so rows can move as long as
      // the right one still wins.
      EXPECT_STREQ(CMDLINE_GetOptionText(Row), c.sOption);
    }
  }
  EXPECT_EQ(CMDLINE_FindOption(nullptr), -1);
  EXPECT_STREQ(CMDLINE_GetOptionText(0), "-openprj");
  // "-save" is the last row, behind the longer options that begin with it. An index outside the
  // table on either side gives null.
  EXPECT_STREQ(CMDLINE_GetOptionText(CMDLINE_NUM_OPTIONS - 1), "-save");
  EXPECT_EQ(CMDLINE_GetOptionText(CMDLINE_NUM_OPTIONS), nullptr);
  EXPECT_EQ(CMDLINE_GetOptionText(-1), nullptr);
}

// Adds the GUI log and its helpers from AppTest, which the plain lookup and help tests do without.
class CmdLineString : public AppTest {};

TEST_F(CmdLineString, ReadsOneArgumentAndMovesBehindIt) {
  // Blanks in front are skipped. An unquoted string ends at a comma, a quote or a line break; a
  // quoted one may hold commas, and the blanks behind its closing quote are skipped. BufSize
  // includes the terminator, so "abcdef" fits into 7 bytes but not into 6. A string that is too
  // long leaves the position at its start, while an empty quoted one is passed over although it is
  // an error.
  static const struct {
    const char* sText;
    uint32_t    BufSize;
    int         Result;
    const char* sValue;
    const char* sRest;   /* where the position is afterwards */
    const char* sError;  /* logged, with the error flag */
  } _aCase[] = {
      {"a.hex", 64, 0, "a.hex", "", nullptr},
      {"  a.hex  ", 64, 0, "a.hex  ", "", nullptr},  /* blanks at the end are the name's */
      {"dir with blanks/a.hex", 64, 0, "dir with blanks/a.hex", "", nullptr},
      {"a.bin,0x100", 64, 0, "a.bin", ",0x100", nullptr},
      {"\"a,b.bin\",0x100", 64, 0, "a,b.bin", ",0x100", nullptr},
      {"\"my file.hex\"  ,1", 64, 0, "my file.hex", ",1", nullptr},
      {"\"open, to the end", 64, 0, "open, to the end", "", nullptr},
      {"a\"b", 64, 0, "a", "b", nullptr},
      {"first\r\nsecond", 64, 0, "first", "second", nullptr},
      {"abcdef", 7, 0, "abcdef", "", nullptr},
      {"abcdef", 6, -1, "", "abcdef", "CMDLINE_GetString: String to long"},
      {"", 64, -1, "", "", "CMDLINE_GetString:  Missing string"},
      {"   ", 64, -1, "", "", "CMDLINE_GetString:  Missing string"},
      {",0x100", 64, -1, "", ",0x100", "CMDLINE_GetString:  Missing string"},
      {"\"\",1", 64, -1, "", ",1", "CMDLINE_GetString:  Missing string"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sText);
    APP_SetCmdLineError(0);
    Gui.ClearLog();
    char ac[64];
    // Filled with 'x' so that a missing terminator shows. The failing rows expect "", which means
    // the buffer must be terminated on an error too.
    std::memset(ac, 'x', sizeof(ac));
    const char* p = c.sText;
    EXPECT_EQ(CMDLINE_GetString(&p, ac, c.BufSize), c.Result);
    EXPECT_STREQ(ac, c.sValue);
    EXPECT_STREQ(p, c.sRest);
    // The flag and the log go together: a failing row sets the flag and logs its text, a good one
    // leaves both untouched.
    EXPECT_EQ(APP_GetCmdLineError(), c.sError != nullptr ? 1 : 0);
    if (c.sError != nullptr) {
      EXPECT_TRUE(Logged(c.sError)) << Gui.LogText();
    } else {
      EXPECT_TRUE(Gui.LogText().empty()) << Gui.LogText();
    }
  }
  /* no buffer: nothing happens */
  const char* p = "a.hex";
  char ac[4] = "abc";
  // Without a buffer, or with a size of 0, the call returns 0 and neither moves the position nor
  // writes, so a result of 0 alone does not prove that a string was read.
  EXPECT_EQ(CMDLINE_GetString(&p, nullptr, 64), 0);
  EXPECT_EQ(CMDLINE_GetString(&p, ac, 0), 0);
  EXPECT_STREQ(p, "a.hex");
  EXPECT_STREQ(ac, "abc");
}

TEST(CmdLineHelp, EveryRowWithItsHelpTextThenTheJoiningRule) {
  // The first call only measures. The length it returns leaves out the terminator, hence n + 1 for
  // the buffer and the resize to n afterwards.
  uint32_t n = CMDLINE_GetHelpText(nullptr, 0);
  std::string s(n + 1, '\0');
  EXPECT_EQ(CMDLINE_GetHelpText(&s[0], n + 1), n);
  s.resize(n);
  const std::string kHead = "Valid command line options:\r\n\r\n";
  // An ASSERT, because the walk over the rows starts right behind this heading.
  ASSERT_EQ(s.compare(0, kHead.size(), kHead), 0) << s;
  /* 44 rows of "<option><help>\r\n" in table order, each beginning with its option */
  size_t At = kHead.size();
  for (int i = 0; i < CMDLINE_NUM_OPTIONS; ++i) {
    std::string sOption = CMDLINE_GetOptionText(i);
    ASSERT_EQ(s.compare(At, sOption.size(), sOption), 0) << i << ": " << s.substr(At, 40);
    // Help texts break their own lines with a bare "\n", so the next "\r\n" is the end of the row
    // and not a break inside it.
    At = s.find("\r\n", At);
    ASSERT_NE(At, std::string::npos);
    At += 2;
  }
  // Comparing all that is left also catches a surplus row or text behind the rule.
  EXPECT_EQ(s.substr(At),
            "The arguments after an option are joined to it without blanks: a path with blanks must be quoted.\r\n");
  /* rows as they stand */
  for (const char* sRow : {
           "\r\n-openprj\t\t Opens an existing project\n\t\t   Syntax:\t -openprj<FILENAME>\r\n",
           "\r\n-merge\t\t Merges a given data file with the one currently opened in Parvi\n\t\t   Syntax:\t "
           "-merge<FILENAME> or -merge<FILENAME>.bin,<ADDR>\r\n",
           "\r\n-usb\t\t Overrides connection settings to USB S/N or Nickname\n\t\t   Syntax:\t -USB <SN>[:<MODULES>] "
           "or -USB <Nickname>[:<MODULES>]\r\n",
           "\r\n-unsecurechip  \t deprecated function. " APP_HELP_TEXT "\r\n",
           "\r\n-save\t\t Saves current data file\n\t\t   Syntax:\t -save[<SADDR>,<EADDR>]\r\n",
       }) {
    // The leading "\r\n" ties each text to the start of a row, so "-save" cannot be found inside
    // another option's help.
    EXPECT_NE(s.find(sRow), std::string::npos) << sRow;
  }
  /* a cut copy stays terminated */
  char ac[10];
  // The full length is returned even when the copy is cut, so a caller can tell that its buffer
  // was too small. Ten bytes hold nine characters and the terminator.
  EXPECT_EQ(CMDLINE_GetHelpText(ac, sizeof(ac)), n);
  EXPECT_STREQ(ac, "Valid com");
  /* the program's own note follows the rule */
  CMDLINE_SetHelpNote("This edition ends after its command line.");
  std::string s2(CMDLINE_GetHelpText(nullptr, 0) + 1, '\0');
  CMDLINE_GetHelpText(&s2[0], (uint32_t)s2.size());
  // The note stays set between calls, so it is removed before the comparison and cannot reach
  // another test even if that fails.
  CMDLINE_SetHelpNote(nullptr);
  // s2 still includes the terminator in its size; c_str() ends the comparison before it.
  EXPECT_EQ(s2.c_str(), s + "This edition ends after its command line.\r\n");
}
