/* Tovan's log records: the tag, the binary form, exactly one CR LF, the
 * verbosity and file-only rules, and whole records while probe-library
 * lines arrive from other threads. */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LOG.h"
#include "TESTSUPPORT.h"
#include "TovanTestHooks.h"

namespace {

// Each test drives the output calls and then reads the log file back, because the rules at stake
// concern exact record borders. The fixture puts the fake hooks in place and opens a log in a
// temporary folder under the log lock; on the way out it closes the file before it resets the
// state and drops the hooks. Console text lands in TovanFake::sOut, where some tests compare it
// with the file.
struct TovanLog : ::testing::Test {
  TestTempFolder Tmp{"tovanlog"};
  std::string sLog;
  void SetUp() override {
    TovanFake::Begin();
    sLog = Tmp.Path("t.log");
    ASSERT_EQ(LOG_Lock(), 0);
    ASSERT_EQ(LOG_OpenFile(sLog.c_str()), 0);
    LOG_Unlock();
  }
  void TearDown() override {
    LOG_Lock();
    LOG_CloseFile();
    LOG_Unlock();
    TOVAN_TEST_Reset();
    TOVAN_TEST_SetHooks(nullptr);
  }
  std::string Log() { return TestReadFile(sLog); }
};

const char* const kTag = "\\*TOVAN \\d{3}:\\d{3}\\.000 ";

TEST_F(TovanLog, EachMessageIsOneRecordWithItsTagAndOneLineEnd) {
  // The last text is split after \x01 because a hex escape takes in every hex digit that follows
  // it, and b is one. Its record gives the bytes 61 01 62 and a dot for the unprintable one.
  struct { std::string sText; std::string sRecord; } aCase[] = {
      {"plain", "plain\r\n"},
      {"\n", "\r\n"},
      {"ends in CR LF\r\n", "ends in CR LF\r\n"},
      {"ends in LF\n", "ends in LF\r\n"},
      {std::string("a\x01" "b"), "Binary: 610162 ASCII: a.b\r\n"},
  };
  for (const auto& c : aCase) {
    TOVAN_Write(c.sText.c_str());
  }
  std::string s = Log();
  size_t At = 0;
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sText);
    std::smatch m;
    std::string sRest = s.substr(At);
    ASSERT_TRUE(std::regex_search(sRest, m, std::regex(std::string("^") + kTag))) << sRest;
    ASSERT_EQ(sRest.compare(m.length(0), c.sRecord.size(), c.sRecord), 0) << sRest;
    // The next record must start exactly here, so a stray or missing byte in one case fails the
    // one after it.
    At += m.length(0) + c.sRecord.size();
  }
  EXPECT_EQ(At, s.size()) << "nothing else: " << s;
  EXPECT_EQ(TovanFake::sOut, "plain\nends in CR LF\r\nends in LF\na\x01" "b") << "the console gets the texts as they are";
}

TEST_F(TovanLog, VerbosityFileOnlyAndLongFormats) {
  TOVAN_Settings.Verbosity = 0;
  TOVAN_Print(1, "level one\n");
  TOVAN_Error("bad %d", 7);
  TOVAN_Settings.Verbosity = 1;
  TOVAN_Settings.FileOnly = 1;
  TOVAN_Print(1, "file only\n");
  // FileOnly does not hold target text back from the console, as the exact console text at the end
  // shows.
  TOVAN_PrintTarget("target\n", 7);
  TOVAN_Settings.FileOnly = 0;
  std::string sLong(2048, 'x');
  TOVAN_Print(1, sLong.c_str());
  TOVAN_Print(1, sLong.substr(1).c_str());
  std::string s = Log();
  EXPECT_EQ(s.find("level one"), std::string::npos) << "silent leaves level 1 out of both";
  EXPECT_NE(s.find("000 \nERROR: bad 7\r\n"), std::string::npos) << s;
  EXPECT_NE(s.find("file only\r\n"), std::string::npos);
  EXPECT_EQ(s.find("target"), std::string::npos) << "target text is not logged";
  EXPECT_EQ(s.find(sLong), std::string::npos) << "a format of 2048 characters prints nothing";
  EXPECT_NE(s.find(sLong.substr(1) + "\r\n"), std::string::npos);
  EXPECT_EQ(TovanFake::sOut, "\nERROR: bad 7\ntarget\n" + sLong.substr(1));
}

TEST_F(TovanLog, LibraryLinesHaveNoTagAndWaitForTheirLineEnd) {
  TOVAN_OnDLLLog("T_Connect()");
  // This piece ends one line and starts the next, whose text is held until the third call brings
  // its line end.
  TOVAN_OnDLLLog(" returned 0\r\nnext");
  TOVAN_OnDLLLog(" line\n");
  EXPECT_EQ(Log(), "T_Connect() returned 0\r\nnext line\r\n");
}

TEST_F(TovanLog, RecordsStayWholeWhileOtherThreadsLog) {
  const int kThreads = 4, kLines = 200;
  std::vector<std::thread> v;
  for (int t = 0; t < kThreads; ++t) {
    v.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        std::string s = "library thread " + std::to_string(t) + " line " + std::to_string(i) + "\n";
        TOVAN_OnDLLLog(s.c_str());
      }
    });
  }
  for (int i = 0; i < kLines; ++i) {
    TOVAN_Print(1, "main line %d\n", i);
  }
  for (std::thread& th : v) {
    th.join();
  }
  std::istringstream In(Log());
  std::string sLine;
  int NumMain = 0, NumLib = 0;
  // getline takes off the LF only, so the CR is still there for both patterns to demand.
  const std::regex Main(std::string("^") + kTag + "main line \\d+\r$");
  const std::regex Lib("^library thread \\d line \\d+\r$");
  while (std::getline(In, sLine)) {
    if (std::regex_match(sLine, Main)) {
      ++NumMain;
    } else if (std::regex_match(sLine, Lib)) {
      ++NumLib;
    } else {
      ADD_FAILURE() << "torn record: " << sLine;
    }
  }
  // The counts catch a lost or doubled record, which would still match its pattern.
  EXPECT_EQ(NumMain, kLines);
  EXPECT_EQ(NumLib, kThreads * kLines);
}

}  // namespace
