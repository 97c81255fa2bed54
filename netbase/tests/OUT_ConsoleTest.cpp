/*
 * Console output: prefixed lines with their colour sequences, log-only
 * output, bounds of long messages, the flash-progress bars, program strings
 * and the argument store. This test program installs its own console writer
 * (as every program may), which records what reaches the console.
 */
#include "LOG.h"
#include "OUT.h"
#include "ZELVO_API.h"
#include "NETBASE_TestLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

// One call of the console writer. sColor is empty when the writer was handed no colour, so a null
// colour and an empty one look the same here.
struct CONSOLE_LINE {
  std::string sText;
  std::string sColor;
};

// Guards _aConsole. The writer and _TakeConsole both hold it, so a line can be recorded while
// another thread takes the list.
std::mutex                _ConsoleLock;
// Shared by the tests of this program: output that a test does not take is still here when the
// next one looks.
std::vector<CONSOLE_LINE> _aConsole;

// Swapping with an empty vector under the lock hands the lines over and clears the record in one
// step, so no line is lost or seen twice.
std::vector<CONSOLE_LINE> _TakeConsole() {
  std::lock_guard<std::mutex> Guard(_ConsoleLock);
  std::vector<CONSOLE_LINE> v;
  v.swap(_aConsole);
  return v;
}

// Joins the texts without separators and drops the colours. It empties the record too, so a second
// call returns just what was printed since the first.
std::string _ConsoleText() {
  std::string s;
  for (const CONSOLE_LINE& l : _TakeConsole()) {
    s += l.sText;
  }
  return s;
}

/* Body of the log record on a line, checking the record header. */
std::string _RecordBody(const std::string& Line, int Type) {
  // Group 1 is the record type, group 2 the body length, both in hexadecimal. The body "ERROR:
  // x\n" has 9 bytes, so its length field reads 0009.
  static const std::regex Header("^([0-9A-F]{2})-00000000-0[01]-[0-9]{8}-([0-9A-F]{4,}): ");
  std::smatch m;
  // A mismatch comes back as text in angle brackets, so the caller's comparison fails and prints
  // the offending line.
  if (!std::regex_search(Line, m, Header) || std::stoi(m[1].str(), nullptr, 16) != Type) {
    return "<bad header: " + Line + ">";
  }
  std::string Body = m.suffix().str();
  // The suffix keeps the trailing line feed, and the length field counts it.
  if ((size_t)std::stoul(m[2].str(), nullptr, 16) != Body.size()) {
    return "<bad length: " + Line + ">";
  }
  return Body;
}

void _RecordConsole(const char* sText, const char* sColor) {
  std::lock_guard<std::mutex> Guard(_ConsoleLock);
  // A std::string cannot be built from null, so a missing colour becomes "". The text has no such
  // check: the writer must not be called without one.
  _aConsole.push_back({sText, sColor ? sColor : ""});
}

/* Installed before any test runs. */
const bool _Recording = (OUT_SetConsoleWriter(_RecordConsole), true);

// Has no lock: the one test that installs this writer prints from its own thread.
std::string _sOther;
void _OtherWriter(const char* sText, const char*) { _sOther += sText; }

}  // namespace

TEST(OUT, ConsoleWriterIsInstalledAndReplacedAtRunTime) {
  ASSERT_TRUE(_Recording);
  // The setter returns the writer it replaces, which shows that the recorder was in place before
  // the test began.
  EXPECT_EQ(OUT_SetConsoleWriter(_OtherWriter), &_RecordConsole);
  OUT_Printf("to the other writer\n");
  OUT_ConsoleWrite(nullptr, nullptr);  /* no text: the writer is not called */
  EXPECT_EQ(_sOther, "to the other writer\n");
  /* null puts the default one back (standard output), and the default one
   * is reported as null when it is replaced */
  EXPECT_EQ(OUT_SetConsoleWriter(nullptr), &_OtherWriter);
  // Capturing starts once the default writer is back, and the expected text holds no colour
  // sequence.
  testing::internal::CaptureStdout();
  OUT_Error("on stdout");
  std::string sStdout = testing::internal::GetCapturedStdout();
  EXPECT_EQ(sStdout, "ERROR: on stdout\n");
  // The other tests read _aConsole, so the recorder has to be back before this one ends.
  EXPECT_EQ(OUT_SetConsoleWriter(_RecordConsole), nullptr);
  OUT_Warning("recorded again");
  std::vector<CONSOLE_LINE> Console = _TakeConsole();
  ASSERT_EQ(Console.size(), 1u);
  EXPECT_EQ(Console[0].sText, "WARNING: recorded again\n");
  EXPECT_EQ(Console[0].sColor, OUT_COLOR_WARNING);
}

TEST(OUT, ErrorAndWarningLinesReachConsoleAndLog) {
  TestTempFolder Dir("zelvo-netbase-");
  ASSERT_EQ(LOG_OpenFile(Dir.Path("out.log").c_str()), 0);
  struct CASE {
    bool        IsError;
    const char* sMessage;
    const char* sLine;
    const char* sColor;
  } aCase[] = {
    {true, "x", "ERROR: x\n", "\33[2;31m"},
    {true, "x\n", "ERROR: x\n", "\33[2;31m"},
    {true, "", "ERROR: \n", "\33[2;31m"},
    {false, "low voltage", "WARNING: low voltage\n", "\33[2;33m"},
    {false, "two\nlines\n", "WARNING: two\nlines\n", "\33[2;33m"},
  };
  // One line feed ends the line whether or not the message brought its own: "x" and "x\n" give the
  // same output. An empty message still prints its prefix, and inner line feeds stay.
  for (const CASE& c : aCase) {
    if (c.IsError) {
      OUT_Error("%s", c.sMessage);
    } else {
      OUT_Warning("%s", c.sMessage);
    }
  }
  // The log is closed before it is read back, so that its records are in the file.
  LOG_CloseFile();
  std::vector<CONSOLE_LINE> Console = _TakeConsole();
  std::vector<std::string>  Log     = ReadLogLines(Dir.Path("out.log"));
  ASSERT_EQ(Console.size(), sizeof(aCase) / sizeof(aCase[0]));
  // "two\nlines\n" must come back as one log entry, or the counts differ. The loop below also
  // needs equal counts for its shared index.
  ASSERT_EQ(Log.size(), Console.size());
  for (size_t i = 0; i < Console.size(); i++) {
    SCOPED_TRACE(aCase[i].sMessage);
    EXPECT_EQ(Console[i].sText, aCase[i].sLine);
    EXPECT_EQ(Console[i].sColor, aCase[i].sColor);
    EXPECT_EQ(_RecordBody(Log[i], LOG_TYPE_CONSOLE), aCase[i].sLine);
  }
}

TEST(OUT, PrintfExWithTheFlagWritesOnlyTheLog) {
  TestTempFolder Dir("zelvo-netbase-");
  ASSERT_EQ(LOG_OpenFile(Dir.Path("out.log").c_str()), 0);
  // A first argument of 1 keeps the line off the console; 0 writes to both places.
  OUT_PrintfEx(1, "log only %d\n", 1);
  OUT_PrintfEx(0, "both %s\n", "places");
  OUT_Printf("plain %u", 7u);
  LOG_CloseFile();
  // OUT_Printf adds no line feed of its own, hence the bare "plain 7" at the end.
  EXPECT_EQ(_ConsoleText(), "both places\nplain 7");
  std::vector<std::string> Log = ReadLogLines(Dir.Path("out.log"));
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_EQ(_RecordBody(Log[0], LOG_TYPE_CONSOLE), "log only 1\n");
  EXPECT_EQ(_RecordBody(Log[1], LOG_TYPE_CONSOLE), "both places\n");
  EXPECT_EQ(_RecordBody(Log[2], LOG_TYPE_CONSOLE), "plain 7");
}

TEST(OUT, LongMessagesAreCutAndStillEndWithALineFeed) {
  const std::string Long(5000, 'q');
  OUT_Error("%s", Long.c_str());
  OUT_Warning("%s", Long.c_str());
  OUT_Printf("%s", Long.c_str());
  std::vector<CONSOLE_LINE> Console = _TakeConsole();
  ASSERT_EQ(Console.size(), 3u);
  const char* asPrefix[2] = {"ERROR: ", "WARNING: "};
  for (int i = 0; i < 2; i++) {
    const std::string& s = Console[i].sText;
    // 4095 characters and the NUL make 4096 bytes. "ERROR: " takes 7 and the line feed 1, which
    // leaves 4087 of the message; with "WARNING: " it is 4085.
    EXPECT_EQ(s.size(), 4095u);
    EXPECT_EQ(s.compare(0, strlen(asPrefix[i]), asPrefix[i]), 0);
    EXPECT_EQ(s.back(), '\n');
    EXPECT_EQ(s[s.size() - 2], 'q');
  }
  // Without a prefix or forced line feed, all 4095 characters come from the message.
  EXPECT_EQ(Console[2].sText, Long.substr(0, 4095));
}

TEST(OUT, NullAndOverlongFormatsAreDropped) {
  std::string Format2047(2047, 'f');
  std::string Format2048(2048, 'f');
  OUT_Printf(nullptr);
  OUT_Error(nullptr);
  OUT_Warning(nullptr);
  OUT_PrintfEx(0, nullptr);
  // 2048 characters are one too many, and the text is dropped whole, not cut; 2047 still print.
  // The formats hold no conversion, so the extra 0 goes unused.
  OUT_Printf(Format2048.c_str(), 0);
  OUT_Error(Format2048.c_str(), 0);
  OUT_DebugPrintf("debug %d\n", 1);
  EXPECT_EQ(_ConsoleText(), "");
  OUT_Printf(Format2047.c_str(), 0);
  EXPECT_EQ(_ConsoleText(), Format2047);
}

TEST(OUT, LinesEndWithALineFeedAndAreCutOrDroppedAsFormattedText) {
  const std::string Long(5000, 'q');
  const std::string Format2048(2048, 'f');
  OUT_WriteLine("plain");
  OUT_WriteLine("");
  OUT_WriteLine("50% of %s");             /* a text, not a format */
  OUT_PrintLine("Port %u", 19700u);
  OUT_PrintLine("%s", Long.c_str());
  OUT_PrintLine(Format2048.c_str(), 0);  /* dropped */
  OUT_WriteLine(nullptr);
  OUT_ErrorText("100% sure");
  OUT_ErrorText(nullptr);
  std::vector<CONSOLE_LINE> Console = _TakeConsole();
  // Nine calls give six lines: the two null texts and the format of 2048 characters leave no entry
  // at all.
  ASSERT_EQ(Console.size(), 6u);
  EXPECT_EQ(Console[0].sText, "plain\n");
  EXPECT_EQ(Console[1].sText, "\n");
  EXPECT_EQ(Console[2].sText, "50% of %s\n");
  EXPECT_EQ(Console[3].sText, "Port 19700\n");
  EXPECT_EQ(Console[4].sText, Long.substr(0, 4094) + "\n") << "cut at 4096 bytes with the NUL";
  EXPECT_EQ(Console[5].sText, "ERROR: 100% sure\n");
  EXPECT_EQ(Console[5].sColor, OUT_COLOR_ERROR);
}

TEST(OUT, FlashProgressBarsLineUp) {
  /* It is handed to the probe library as its flash-progress callback. */
  ZELVO_FLASH_PROGRESS_FUNC* pfProgress = OUT_FlashProgress;
  ASSERT_NE(pfProgress, nullptr);
  struct STEP {
    const char* sAction;
    int         Percent;
    const char* sOutput;
  } aStep[] = {
    {"Erase", 0, "Erasing flash     ["},
    {"Erase", 40, "........"},
    {"Erase", 100, "............] Done.\n"},
    {"Erase", 100, ""},
    {"Erase sectors", 0, ""},             /* same phase again: nothing new */
    {"Program", 30, "Programming flash [......"},
    {"Erase", 100, ""},                   /* late completion of an earlier phase */
    {"program", 60, "......"},
    {"Verify", 10, "........] Done.\nVerifying flash   [.."},
    {"Unknown", 50, ""},
    {"Verify", 250, "..................] Done.\n"},
    {"Compare", -5, "Comparing flash   ["},
    {"COMPARE", 100, "....................] Done.\n"},
    {"Erase", 60, "Erasing flash     [............"},
    {"Program", 30, "........] Done.\nProgramming flash [......"},
    {nullptr, 50, ""},
  };
  // The steps depend on each other, because the progress state carries over. A bar has 20 dots,
  // one per 5 percent: Erase at 40 prints 8, and 100 adds the other 12. A new phase first fills
  // the open bar: Program stands at 60 (12 dots), so Verify at 10 prints 8 dots, closes that line
  // and starts its own with 2. Percentages outside 0 to 100 are limited, case is ignored, and
  // unknown or null actions print nothing.
  for (const STEP& s : aStep) {
    SCOPED_TRACE(std::string(s.sAction ? s.sAction : "(null)") + " " + std::to_string(s.Percent));
    OUT_FlashProgress(s.sAction, "detail", s.Percent);
    EXPECT_EQ(_ConsoleText(), s.sOutput);
  }
}

TEST(OUT, ProgramStringsAreBuiltOnce) {
  const char* s = PROGINFO_GetFullName();
  EXPECT_STREQ(s, "Kovren Zelvo GDB Server V9.64");
  // Compares pointers, not characters: the second call must return the same buffer.
  EXPECT_EQ(PROGINFO_GetFullName(), s);
  EXPECT_STREQ(PROGINFO_GetVersion(), "V9.64");
  EXPECT_STREQ(PROGINFO_GetShortName(), "Zelvo GDB Server V9.64");
  EXPECT_STREQ(PROGINFO_GetRegPath(), "Software\\Kovren\\Zelvo GDB Server");
}

TEST(OUT, ArgumentStoreTable) {
  char ac[64];
  // Expects that nothing in this process has stored arguments before.
  OUT_GetArgs(nullptr, nullptr, ac, sizeof(ac));
  EXPECT_STREQ(ac, "No arguments.");
  struct CASE {
    const char* sSet;
    const char* sReply;
  } aCase[] = {
    {"  -v  file.bin", "Arguments: -v  file.bin"},
    {"\t\r\n", "No arguments."},
    {"one", "Arguments: one"},
  };
  for (const CASE& c : aCase) {
    OUT_SetArgs(nullptr, c.sSet, nullptr, 0);
    OUT_GetArgs(nullptr, "ignored", ac, sizeof(ac));
    // Leading blanks go and inner ones stay; a text of nothing but white space counts as no
    // arguments.
    EXPECT_STREQ(ac, c.sReply);
  }
  std::string Long(600, 'a');
  char acBig[700];
  OUT_SetArgs(nullptr, Long.c_str(), acBig, sizeof(acBig));
  // The store keeps 512 characters. With the 11 of "Arguments: " that is 523 and a NUL, which fits
  // acBig.
  EXPECT_EQ(std::string(acBig), "Arguments: " + Long.substr(0, 512));
  // The result is the stored length, 512, although just 63 characters and the NUL fit into ac.
  EXPECT_EQ(OUT_CopyArgText(ac, sizeof(ac)), 512);
  EXPECT_EQ(std::string(ac), Long.substr(0, 63));
  OUT_GetArgs(nullptr, nullptr, ac, 8);
  EXPECT_STREQ(ac, "Argumen");
}
