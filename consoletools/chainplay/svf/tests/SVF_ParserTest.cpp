/* The SVF reader with a recording executor: every message with its line
 * and column, the commands it hands over for the edge cases of the format,
 * warnings, and that nothing runs from the failing command on. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SVF_TestPlay.h"

namespace {

// Builds the inputs that sit at a limit: 128 copies of a state must pass and 129 must fail. A
// count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) {
    r += s;
  }
  return r;
}

// Counts matches by restarting the search one character after the previous match, so overlapping
// ones count too: "aa" is found twice in "aaa". The texts searched for here cannot overlap
// themselves, so each printed message counts once.
size_t Count(const std::string& s, const std::string& sWhat) {
  size_t n = 0;
  // Stepping to p + 1 is what ends the loop; a search from beyond the end of s returns npos.
  for (size_t p = s.find(sWhat); p != std::string::npos; p = s.find(sWhat, p + 1)) {
    ++n;
  }
  return n;
}

// A text that must fail, with the parts from which the test rebuilds the printed message.
struct ERROR_CASE {
  std::string Text;
  // Only the message itself; the "ERROR:" heading, the file name and the position are added by the
  // test.
  std::string Message;
  // The place the reader had reached when it noticed the error, which may be before or after the
  // offending word. "ENDIR FOO;" reports column 7, the start of FOO, but "ENDDR DRSHIFT;" reports
  // 14, just past the state name.
  int Line, Column;       /* as printed, from 1 */
  // Must be given when the text goes on after the failing line, when a lone CR starts the quoted
  // line, or when the line is longer than the 75 characters that are quoted. The 129 states show
  // the cut: "STATE " is 6 characters, 13 times "IDLE " is 65, and the last "IDLE" is 4.
  std::string LineText;   /* the quoted line; empty: the text's last line */
  // Counts executor calls without the opening speed and the closing flush, which SvfPlay strips.
  // PIOMAP makes no executor call, so a case with a good PIOMAP before the failing command still
  // has 0.
  size_t NumOps;          /* commands carried out before the failing one */
};

const std::string sPio2 = "PIOMAP (IN A OUT B);\n";
// One letter more than SVF_MAX_COLUMN_NAME. The 11 characters before the name and its 32 letters
// put the error at column 44, after the whole name. This string and sPio2 must stay above kErrors,
// which copies them during initialization in order of definition.
const std::string sLong = "PIOMAP (IN " + std::string(32, 'N') + ");";

// When adding a case, count the column from the point of detection, not from the start of the
// command. "STATE IDLE DRSHIFT;" fails at column 20, past the semicolon, because the last state is
// checked only once the command is complete. The 129th "IDLE" ends at 6 + 128 * 5 + 4 = 650, so
// that error is at 651.
const ERROR_CASE kErrors[] = {
    {"SDR 8 TDI (00);\n/* a /* b */", "Nested comments not allowed", 2, 6, "", 1},
    {"SDR 8 TDI (00);\n/* open", "Unexpected end-of-file in comment", 2, 8, "", 1},
    {"SDR 8 TDI (00);\n;", "No identifier", 2, 1, "", 1},
    {"FOO 8;", "Unknown identifier", 1, 1, "", 0},
    {"SDR 8 TDI 00);", "Expected '(', Found '0'", 1, 11, "", 0},
    {"SDR 8 TDI \x01(00);", "Expected '(', Found char with code 0x1", 1, 11, "", 0},
    {"SDR 8 TDI \xC3(00);", "Expected '(', Found char with code 0xFFFFFFC3", 1, 11, "", 0},
    {"SDR 8 TDI", "Expected '(', Found End-of-file", 1, 10, "", 0},
    {"SDR 0xG TDI (0);", "Expected a hexadecimal digit (0..9, A..F) after hex specified \"0x\"", 1, 7, "", 0},
    {"SDR x TDI (0);", "Expected an integer value", 1, 5, "", 0},
    {"SDR 4294967296 TDI (0);", "Expected an integer value", 1, 15, "", 0},
    {"FREQUENCY 1E30 HZ;", "Expected an integer value", 1, 15, "", 0},
    {"RUNTEST 9.223372036854775808E12 SEC;", "Expected an integer value", 1, 32, "", 0},
    {"FREQUENCY 5. HZ;", "Expected an integer value", 1, 13, "", 0},
    {"SDR 8 TDI ();", "Expected a hex value as \"TDI\" data in \"SDR\" command !", 1, 12, "", 0},
    {"SIR 8 TDI (0) MASK (G);", "Expected a hex value as \"MASK\" data in \"SIR\" command !", 1, 21, "", 0},
    {"SDR 8 TDI (1FF);", "\"TDI\" data is larger than specified number of bits in \"SDR\" command !", 1, 15, "", 0},
    {"ENDDR DRSHIFT;", "\"DRSHIFT\" is not a stable JTAG state !", 1, 14, "", 0},
    {"ENDIR FOO;", "Invalid state identifier !", 1, 7, "", 0},
    {"FREQUENCY 1E6;", "Missing identifier \"HZ\" after definition of new frequency !", 1, 14, "", 0},
    {"SDR 0;", "Bit length of 0 is not allowed with \"SDR\" command !", 1, 6, "", 0},
    {"SIR 0;", "Bit length of 0 is not allowed with \"SIR\" command !", 1, 6, "", 0},
    {"STATE;", "No stable state specified when using command \"STATE\" !", 1, 7, "", 0},
    {"STATE IDLE", "Missing ';' before end of file !", 1, 11, "", 0},
    {"SDR 8 TDI (00)", "Missing ';' before end of file !", 1, 15, "", 0},
    {"STATE IDLE DRSHIFT;", "\"DRSHIFT\" is not a stable JTAG state !", 1, 20, "", 0},
    {"STATE " + Repeat("IDLE ", 129) + ";", "Too many states specified in command \"STATE\" !", 1, 651,
     "STATE " + Repeat("IDLE ", 13) + "IDLE", 0},
    {"TRST FOO;", "Invalid TRST mode identifier !", 1, 6, "", 0},
    {"SDR 8 TDI (00) FOO;", "Missing ';' before new identifier !", 1, 16, "", 0},
    {"SDR 8 /* x */ TDI (00);", "Missing ';' before new identifier !", 1, 7, "", 0},
    {"SDR 8 TDI (00) TDI (01);", "Multiple definition of optional parameter \"TDI\" in \"SDR\" command !", 1, 19, "", 0},
    {"SDR 8 TDI (A5);\nSDR 8;\nSDR 16;", "\"TDI\" parameter must be specified if number of bits changed !", 3, 8, "",
     2},
    {"PIOMAP (IN A);\nPIOMAP (IN B);", "Only one \"PIOMAP\" command is allowed per file !", 2, 7, "", 0},
    {"PIOMAP (UP A);", "Invalid column direction identifier !", 1, 9, "", 0},
    {"PIOMAP (1 A 3 B);", "The column numbers must be successive !", 1, 14, "", 0},
    {sLong, "Column name is too long for buffer !", 1, 44, "", 0},
    {"PIOMAP ();", "Expected at least one vector column !", 1, 9, "", 0},
    {"PIOMAP (" + Repeat("IN C ", 129) + ");", "Too many vector columns in command \"PIOMAP\" !", 1, 649,
     "PIOMAP (" + Repeat("IN C ", 13) + "IN", 0},
    {"PIO (H);", "The \"PIOMAP\" command must be used before using \"PIO\" statement !", 1, 4, "", 0},
    {"PIOMAP (IN A);\nPIO (" + std::string(129, 'H') + ");", "Vector string is too long for buffer !", 2, 135,
     "PIO (" + std::string(70, 'H'), 0},
    {"PIOMAP (IN A);\nPIO ();", "Missing vector string for command \"PIO\" !", 2, 6, "", 0},
    {"PIOMAP (IN A);\nPIO (HH);",
     "Length of vector string must be equal to the number\nof logical names previously specified !", 2, 8, "", 0},
    {sPio2 + "PIO (DH);", "Vector column #1 is defined as input and can not be used with a detect state !", 2, 8, "",
     0},
    {sPio2 + "PIO (HH);", "Vector column #2 is defined as output and can not be used with a drive state !", 2, 8, "",
     0},
    {sPio2 + "PIO (HQ);", "Character 'Q' is not allowed in vector string !", 2, 8, "", 0},
    {"RUNTEST 10;", "Missing identifier \"TCK\", \"SCK\" or \"SEC\" in command \"RUNTEST\" !", 1, 11, "", 0},
    {"RUNTEST 0 TCK;", "At least one clock must be specified !", 1, 14, "", 0},
    {"RUNTEST 10 TCK 1E-3;", "Missing identifier \"SEC\" after specifying minimum time !", 1, 20, "", 0},
    {"RUNTEST -1 SEC;", "Minimum time must be a positive real number !", 1, 15, "", 0},
    {"RUNTEST IDLE SEC;", "Either number of clocks or minimum time must be specified !", 1, 14, "", 0},
    {"RUNTEST SEC;", "Invalid state identifier !", 1, 9, "", 0},
    {"RUNTEST 1 SEC MAXIMUM 2;", "Missing identifier \"SEC\" after specifying maximum time !", 1, 24, "", 0},
    {"RUNTEST 1 SEC MAXIMUM -2 SEC;", "Maximum time must be a positive real number !", 1, 29, "", 0},
    {"RUNTEST 2 SEC MAXIMUM 1 SEC;", "Maximum time must be greater than minimum time !", 1, 28, "", 0},
    {"RUNTEST DRSHIFT 10 TCK;", "\"DRSHIFT\" is not a stable JTAG state !", 1, 16, "", 0},
    {"sdrx 8 TDI (00);", "Expected an integer value", 1, 4, "", 0},
    /* lines: LF counts one, CR LF one, a lone CR none (but starts the quoted line) */
    {"SDR 8 TDI (00);\r\nFOO;", "Unknown identifier", 2, 1, "FOO;", 1},
    {"SDR 8 TDI (00);\rFOO;", "Unknown identifier", 1, 1, "FOO;", 1},
    {"! one\n// two\n/* three\nfour */ SDR 8 TDI (0) X;", "Missing ';' before new identifier !", 4, 23, "", 0},
    {"SDR 8 TDI (00); " + std::string(90, ' ') + "FOO;", "Unknown identifier", 1, 107,
     "SDR 8 TDI (00); " + std::string(59, ' '), 1},
    /* only the first error is printed */
    {"FOO;\nBAR;", "Unknown identifier", 1, 1, "FOO;", 0},
};

// Each text is played as a run of its own, and the checks are non-fatal, so one wrong case does
// not hide the others.
TEST(SvfReader, EveryErrorWithItsPosition) {
  for (const ERROR_CASE& c : kErrors) {
    SVF_PLAYED r = SvfPlay(c.Text);
    std::string sLine = c.LineText;
    // Without a line feed the whole text is the expected line; otherwise it is what follows the
    // last one, so "SDR 8 TDI (00);\n;" gives ";".
    if (sLine.empty()) {
      size_t p = c.Text.find_last_of('\n');
      sLine = p == std::string::npos ? c.Text : c.Text.substr(p + 1);
    }
    // The layout is compared to the character, including the blank line at the end. The name t.svf
    // is the one SvfPlay gives to the error sink.
    std::string Want = "\nERROR:\n  " + c.Message + "\n  Error in file [t.svf], line " + std::to_string(c.Line) +
                       ", column " + std::to_string(c.Column) + ":\n  \"" + sLine + "\"\n\n";
    EXPECT_EQ(r.Class, SVF_CLASS_SYNTAX) << c.Text;
    // Searched for rather than compared with the whole output, since a PIOMAP before the failing
    // command prints its warning first.
    EXPECT_NE(r.Out.find(Want), std::string::npos) << c.Text << "\nwant:" << Want << "\ngot:" << r.Out;
    // Guards against follow-up errors: after "FOO;" the equally unknown "BAR;" must stay silent.
    EXPECT_EQ(Count(r.Out, "ERROR:"), 1u) << c.Text;
    EXPECT_EQ(r.Ops.size(), c.NumOps) << c.Text;
  }
}

// A text that must play without error, with the recorder's lines it must produce.
struct PLAY_CASE {
  const char* sWhat;
  std::string Text;
  // In the format of SVF_TestPlay.h: buffers with the most significant byte first and "-" for one
  // that is absent, times in microseconds and -1 for a time not given.
  std::vector<std::string> Ops;
  // PIOMAP, PIO and TRST warn once per command and leave no entry in Ops, so their cases are
  // judged by this count alone.
  int Warnings;
};

// The tail the recorder adds to an SDR when no header, trailer or end state was set. SIR cases
// spell theirs out, since the recorder names HIR and TIR there.
const std::string kNone = " | HDR 0 | TDR 0 | END IDLE";

TEST(SvfReader, CommandsReachTheExecutorAsParsed) {
  // Times are scaled exactly and then truncated: 5E-7 seconds is half a microsecond and becomes 0,
  // and 1234.56789012 seconds becomes 1234567890. The largest time ends in 807, which is 2^63 - 1
  // microseconds; the same number ending in 808 is in kErrors as a failure.
  const PLAY_CASE aCase[] = {
      {"a later SDR keeps TDI", "SDR 8 TDI (A5);\nSDR 8;",
       {"SDR 8 TDI a5 TDO - MASK - SMASK -" + kNone, "SDR 8 TDI a5 TDO - MASK - SMASK -" + kNone}, 0},
      {"TDO only in its own command", "SDR 8 TDI (A5) TDO (5A);\nSDR 8 TDI (A5);",
       {"SDR 8 TDI a5 TDO 5a MASK - SMASK -" + kNone, "SDR 8 TDI a5 TDO - MASK - SMASK -" + kNone}, 0},
      {"MASK and SMASK stay while the length does", "SDR 8 TDI (0) TDO (FF) MASK (0F) SMASK (3);\nSDR 8 TDI (1) TDO (FF);",
       {"SDR 8 TDI 00 TDO ff MASK 0f SMASK 03" + kNone, "SDR 8 TDI 01 TDO ff MASK 0f SMASK 03" + kNone}, 0},
      {"a new length drops them", "SDR 8 TDI (0) MASK (0F);\nSDR 4 TDI (0);",
       {"SDR 8 TDI 00 TDO - MASK 0f SMASK -" + kNone, "SDR 4 TDI 00 TDO - MASK - SMASK -" + kNone}, 0},
      {"leading zero digits do not count", "SDR 8 TDI (00FF);", {"SDR 8 TDI ff TDO - MASK - SMASK -" + kNone}, 0},
      {"white space between digits", "SDR 12 TDI (F 0\n 0);", {"SDR 12 TDI 0f00 TDO - MASK - SMASK -" + kNone}, 0},
      {"a short value fills from the right", "SDR 16 TDI (5);", {"SDR 16 TDI 0005 TDO - MASK - SMASK -" + kNone}, 0},
      {"an odd leftmost digit is a low nibble", "SDR 12 TDI (ABC);", {"SDR 12 TDI 0abc TDO - MASK - SMASK -" + kNone}, 0},
      {"lower case", "sdr 8 tdi (a5);", {"SDR 8 TDI a5 TDO - MASK - SMASK -" + kNone}, 0},
      {"header, trailer and end state", "HDR 4 TDI (5);\nTDR 2 TDI (1);\nENDDR DRPAUSE;\nSDR 8 TDI (A5);",
       {"SDR 8 TDI a5 TDO - MASK - SMASK - | HDR 4 TDI 05 TDO - MASK - SMASK - | TDR 2 TDI 01 TDO - MASK - SMASK - | "
        "END DRPAUSE"}, 0},
      {"HDR 0 clears the header", "HDR 4 TDI (5);\nHDR 0;\nSDR 8 TDI (A5);", {"SDR 8 TDI a5 TDO - MASK - SMASK -" + kNone},
       0},
      {"SIR with its own sets", "HIR 3 TDI (7);\nENDIR IRPAUSE;\nSIR 4 TDI (E);",
       {"SIR 4 TDI 0e TDO - MASK - SMASK - | HIR 3 TDI 07 TDO - MASK - SMASK - | TIR 0 | END IRPAUSE"}, 0},
      {"comments between commands", "! one\n// two\n/* three\n   four */ SDR 8 TDI (01); ! five",
       {"SDR 8 TDI 01 TDO - MASK - SMASK -" + kNone}, 0},
      {"RUNTEST by time only", "RUNTEST 1E-3 SEC;", {"RUNTEST 0 TCK MIN 1000 MAX -1 RUN IDLE END IDLE"}, 0},
      {"RUNTEST with run and end state", "RUNTEST IDLE 100 TCK ENDSTATE DRPAUSE;",
       {"RUNTEST 100 TCK MIN -1 MAX -1 RUN IDLE END DRPAUSE"}, 0},
      {"RUNTEST states persist", "RUNTEST IRPAUSE 1 TCK ENDSTATE IDLE;\nRUNTEST 2 SCK 1.5 SEC MAXIMUM 3 SEC;",
       {"RUNTEST 1 TCK MIN -1 MAX -1 RUN IRPAUSE END IDLE", "RUNTEST 2 SCK MIN 1500000 MAX 3000000 RUN IRPAUSE END IDLE"},
       0},
      {"a run state alone is also the end state", "RUNTEST DRPAUSE 5 TCK;\nRUNTEST 6 TCK;",
       {"RUNTEST 5 TCK MIN -1 MAX -1 RUN DRPAUSE END DRPAUSE", "RUNTEST 6 TCK MIN -1 MAX -1 RUN DRPAUSE END DRPAUSE"}, 0},
      {"times exact beyond 64-bit mantissas", "RUNTEST 123456789012345678901234567890E-26 SEC;",
       {"RUNTEST 0 TCK MIN 1234567890 MAX -1 RUN IDLE END IDLE"}, 0},
      {"below one microsecond is 0", "RUNTEST 5E-7 SEC;", {"RUNTEST 0 TCK MIN 0 MAX -1 RUN IDLE END IDLE"}, 0},
      {"the largest time that fits", "RUNTEST 9.223372036854775807E12 SEC;",
       {"RUNTEST 0 TCK MIN 9223372036854775807 MAX -1 RUN IDLE END IDLE"}, 0},
      {"hex clock counts", "RUNTEST 0x10 TCK;", {"RUNTEST 16 TCK MIN -1 MAX -1 RUN IDLE END IDLE"}, 0},
      {"frequencies", "FREQUENCY 12E6 HZ;\nFREQUENCY 1.5e3Hz;\nFREQUENCY;",
       {"FREQUENCY 12000000", "FREQUENCY 1500", "FREQUENCY 0"}, 0},
      {"STATE paths", "STATE RESET DRPAUSE IDLE;", {"STATE RESET DRPAUSE IDLE"}, 0},
      {"128 states fit", "STATE " + Repeat("IDLE ", 128) + ";", {"STATE" + Repeat(" IDLE", 128)}, 0},
      {"PIOMAP and PIO are checked and warned about", "PIOMAP (IN A OUT B);\nPIO (HD);", {}, 2},
      {"numbered columns are INOUT", "PIOMAP (1 A 2 B_2);\nPIO (hz);\nPIO (xu);", {}, 3},
      {"128 columns and a 31-character name fit",
       "PIOMAP (" + Repeat("INOUT C ", 127) + "IN " + std::string(31, 'n') + ");\nPIO (" + std::string(128, 'Z') + ");",
       {}, 2},
      {"TRST is checked and warned about", "TRST ON;\nTRST OFF;\nTRST Z;\nTRST ABSENT;", {}, 4},
  };
  for (const PLAY_CASE& c : aCase) {
    SVF_PLAYED r = SvfPlay(c.Text);
    EXPECT_EQ(r.Class, SVF_CLASS_NONE) << c.sWhat << ":\n" << r.Out;
    // Compares the whole list, so a missing, extra or reordered command fails as well as a wrong
    // value.
    EXPECT_EQ(r.Ops, c.Ops) << c.sWhat;
    // The pattern includes the line breaks and indentation of the heading, so the word alone
    // elsewhere in the output would not count. The cast avoids comparing signed with unsigned.
    EXPECT_EQ((int)Count(r.Out, "\nWARNING:\n  "), c.Warnings) << c.sWhat << ":\n" << r.Out;
  }
}

// Compares the complete output, so the order of the warnings and the absence of any other text are
// checked too.
TEST(SvfReader, WarningsNameTheirCommand) {
  SVF_PLAYED r = SvfPlay("PIOMAP (IN A OUT B);\nPIO (HD);\nTRST ON;");
  EXPECT_EQ(r.Out,
            "\nWARNING:\n  Command \"PIOMAP\" is not supported in this software version !\n"
            "\nWARNING:\n  Command \"PIO\" is not supported in this software version !\n"
            "\nWARNING:\n  Command \"TRST\" is not supported in this software version !\n");
}

// Three runs in one process: the first changes the state, and the other two would show whatever
// was left of it.
TEST(SvfReader, TheStateOfOneRunIsNotCarriedToTheNext) {
  SVF_PLAYED r = SvfPlay("HDR 4 TDI (5);\nENDDR DRPAUSE;\nRUNTEST DRPAUSE 1 TCK;\nPIOMAP (IN A);\nSDR 8 TDI (1);");
  // Fatal, because the later runs prove nothing unless the first one really stored its settings.
  ASSERT_EQ(r.Class, SVF_CLASS_NONE);
  // The length repeats the 8 bits of the first run on purpose: a leftover TDI would make "SDR 8;"
  // valid, while after a reset the length counts as changed from 0.
  r = SvfPlay("PIOMAP (OUT A);\nSDR 8;");
  EXPECT_EQ(r.Class, SVF_CLASS_SYNTAX) << "the SDR set was dropped, and PIOMAP was allowed again";
  // The class alone would not do, as a leftover PIOMAP also ends in a syntax error, with a
  // different message.
  EXPECT_NE(r.Out.find("\"TDI\" parameter must be specified if number of bits changed !"), std::string::npos) << r.Out;
  // Shows that the 4-bit header and both DRPAUSE settings of the first run are gone, and that a
  // run works again after a failed one.
  r = SvfPlay("SDR 8 TDI (1);\nRUNTEST 1 TCK;");
  // The parentheses around the vector keep the macro from taking the commas in its braces as
  // argument separators.
  EXPECT_EQ(r.Ops, (std::vector<std::string>{"SDR 8 TDI 01 TDO - MASK - SMASK -" + kNone,
                                             "RUNTEST 1 TCK MIN -1 MAX -1 RUN IDLE END IDLE"}));
}

}  // namespace
