/*
 * User lines and the server log, in a temporary folder: the file's exact
 * layout, UTC time stamps on the console, the 512-byte line, records of
 * other kinds and the probe library's own lines kept out of the file, the
 * size limit, closing, and log paths that cannot be created.
 */
#include "RSRV.h"
#include "LOG.h"
#include "PROBEDLL.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Checks the server's console lines and its log file side by side, with a fresh temporary folder
// for each test. The fixture makes that folder the working directory, so a log opened under the
// bare RSRV_LOG_FILE_NAME lands where File() reads it back. Tests typically open the log, print
// inside Console() to collect standard output, and then compare both texts with exact patterns.
// The open log and its size limit outlive a single test, so TearDown resets both.
class RSRV_Log : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_Tmp.Make("rsrv-log-"));
    ASSERT_EQ(chdir(m_Tmp.Dir().c_str()), 0);
  }
  void TearDown() override {
    // Closing comes first, then the limit is reset, so neither the open log nor a small test limit
    // reaches the next test. Leaving the folder matters because m_Tmp is destroyed only after
    // TearDown.
    RSRV_LogOpen(nullptr);
    LOG_TEST_SetMaxFileSize(0);
    chdir("/");
  }
  std::string File() const { return TestReadFile(m_Tmp.Path(RSRV_LOG_FILE_NAME)); }
  TestTempFolder m_Tmp;
};

/* Runs Fn with standard output captured; returns what it printed. */
template <typename FN>
std::string Console(FN Fn) {
  testing::internal::CaptureStdout();
  Fn();
  return testing::internal::GetCapturedStdout();
}

/* "YYYY-MM-DD hh:mm:ss" of a UTC time in seconds since the epoch. */
std::string UtcText(time_t t, const char* sFormat) {
  struct tm Tm;
  gmtime_r(&t, &Tm);
  char ac[32];
  strftime(ac, sizeof(ac), sFormat, &Tm);
  return ac;
}

/* True when the text is the UTC time of now, give or take 2 s. */
bool IsUtcNow(const std::string& sText, const char* sFormat) {
  time_t Now = time(nullptr);
  // Tries five whole seconds, Now - 2 to Now + 2, because the text was made shortly before this
  // check. Comparing formatted text also covers a change of minute when the format has no seconds.
  for (time_t t = Now - 2; t <= Now + 2; t++) {
    if (UtcText(t, sFormat) == sText) {
      return true;
    }
  }
  return false;
}

// The hexadecimal count covers the message text alone: "Remote Server started" has 21 characters,
// 0x0015. The record's prefix and its CR LF are not counted.
const std::regex _StartedRecord("\\d{8} - SERVER  \\(0x0015 bytes\\): Remote Server started\r\n");

}  // namespace

TEST_F(RSRV_Log, FileHoldsTheHeaderAndOneRecordPerMessage) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  ASSERT_EQ(LOG_IsOn(), 1);
  std::string sOut = Console([] { RSRV_Print("Remote Server started"); });

  std::smatch m;
  // The match results point into sOut, so m must be used before sOut is assigned again further
  // down.
  ASSERT_TRUE(std::regex_match(sOut, m, std::regex("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) - Remote Server started\n")))
      << sOut;
  EXPECT_TRUE(IsUtcNow(m[1].str(), "%Y-%m-%d %H:%M:%S")) << m[1].str() << " is not the UTC time";

  std::string sFile = File();
  std::string sHead = std::string(APP_GetAppTitle()) + " LogFile\r\nLogging started @ ";
  ASSERT_EQ(sFile.compare(0, sHead.size(), sHead), 0) << sFile;
  std::string sStarted = sFile.substr(sHead.size(), 16);
  EXPECT_TRUE(IsUtcNow(sStarted, "%Y-%m-%d %H:%M")) << sStarted;
  // The header's time has no seconds: "YYYY-MM-DD hh:mm" is 16 characters, and the header line
  // must end right after it.
  std::string sRest = sFile.substr(sHead.size() + 16);
  ASSERT_EQ(sRest.substr(0, 2), "\r\n");
  EXPECT_TRUE(std::regex_match(sRest.substr(2), _StartedRecord)) << sRest;

  sOut = Console([] { RSRV_PrintError("Could not open %s", "probe"); });
  EXPECT_TRUE(std::regex_match(sOut, std::regex("[-0-9: ]{19} - ERROR: Could not open probe\n"))) << sOut;
  // The "ERROR: " prefix is part of the counted text: 7 + 20 characters make 27, 0x001B.
  EXPECT_TRUE(std::regex_search(File(), std::regex("\r\n\\d{8} - SERVER  \\(0x001B bytes\\): ERROR: Could not open probe\r\n$")));
}

TEST_F(RSRV_Log, LongMessagesAreCutToOneLine) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  const std::string s600(600, 'm');
  std::string sOut = Console([&] { RSRV_PrintText(s600.c_str()); });
  // 19 characters of time stamp, 3 of " - ", 488 of text and the line feed make 511, which leaves
  // one byte of a 512-byte buffer for the terminator.
  ASSERT_EQ(sOut.size(), 511u);
  EXPECT_EQ(sOut.substr(22, 488), s600.substr(0, 488));
  EXPECT_EQ(sOut.back(), '\n');
  // The file record keeps 489 characters (0x01E9), one more than the console, where the line feed
  // takes that last place.
  EXPECT_NE(File().find("(0x01E9 bytes): " + std::string(489, 'm') + "\r\n"), std::string::npos);

  sOut = Console([] { RSRV_Print("ends with its own line feed\n"); });
  EXPECT_EQ(sOut.substr(19), " - ends with its own line feed\n");
  sOut = Console([] { RSRV_Print("%d%%", 100); });
  EXPECT_EQ(sOut.substr(19), " - 100%\n");
}

TEST_F(RSRV_Log, OnlyServerRecordsReachTheFile) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  const std::string sHeader = File();
  std::string sOut = Console([] {
    // The loop relies on the constants from RSRV_LOG_IP_IN to RSRV_LOG_ZELVO being consecutive,
    // with RSRV_LOG_SERVER outside them; a server record here would change the file and fail the
    // comparison with sHeader.
    for (int Kind = RSRV_LOG_IP_IN; Kind <= RSRV_LOG_ZELVO; Kind++) {
      RSRV_LogWriteText(Kind, "traffic");
      RSRV_LogWrite(Kind, "\x01\x02", 2);
      RSRV_LogPrintf(Kind, "kind %d", Kind);
    }
    // A length of zero, null data and numbers that are no known kind must also leave the file as
    // it was.
    RSRV_LogWrite(RSRV_LOG_SERVER, "x", 0);
    RSRV_LogWrite(RSRV_LOG_SERVER, nullptr, 4);
    RSRV_LogWrite(99, "x", 1);
    RSRV_LogWrite(-1, "x", 1);
  });
  EXPECT_EQ(sOut, "");  /* records never reach the console */
  EXPECT_EQ(File(), sHeader);
  // Shows that the log was still open, so the unchanged file above comes from filtering and not
  // from a log that was off.
  RSRV_LogPrintf(RSRV_LOG_SERVER, "Conn. %d: Client connected.", 1);
  EXPECT_TRUE(std::regex_search(File(), std::regex("\r\n\\d{8} - SERVER  \\(0x001A bytes\\): Conn. 1: Client connected.\r\n$")));
}

TEST_F(RSRV_Log, ProbeLibraryLinesStayOutOfTheFile) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  ASSERT_NE(PROBEDLL_Load(0), 255) << "the simulated probe library beside the test program is missing";
  char acReply[64];
  VEZOREVI_ExecCommand("SetIsRemoteServer", acReply, sizeof(acReply));
  VEZOREVI_GetSN();
  ZELVO_EMU_SelectByUSBNickname("nobody");
  // Without this line the two checks for missing names would also pass on a log that records
  // nothing.
  RSRV_Print("after the library calls");
  std::string sFile = File();
  EXPECT_EQ(sFile.find("VEZOREVI_"), std::string::npos) << sFile;
  EXPECT_EQ(sFile.find("ZELVO_"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("after the library calls"), std::string::npos);
}

TEST_F(RSRV_Log, RecordPastTheSizeLimitIsDroppedAndTheFileStaysOpen) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  const size_t HeaderSize = File().size();
  // The margin lies between the two records: the 200-character text needs 237 bytes with its
  // prefix and CR LF, "short one" only 46. The limit is set after opening because it is measured
  // from the header's real size.
  LOG_TEST_SetMaxFileSize((uint32_t)HeaderSize + 100);
  std::string sOut = Console([] {
    RSRV_Print("%s", std::string(200, 'b').c_str());
    RSRV_Print("short one");
  });
  EXPECT_NE(sOut.find(std::string(200, 'b')), std::string::npos);  /* the console still gets both */
  EXPECT_NE(sOut.find("short one"), std::string::npos);
  std::string sFile = File();
  EXPECT_EQ(sFile.find("bbbb"), std::string::npos);
  EXPECT_TRUE(std::regex_search(sFile, std::regex("\r\n\\d{8} - SERVER  \\(0x0009 bytes\\): short one\r\n$")));
  EXPECT_LE(sFile.size(), HeaderSize + 100);
}

TEST_F(RSRV_Log, ClosingEndsTheRecords) {
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);
  RSRV_Print("one");
  RSRV_LogOpen(nullptr);
  EXPECT_EQ(LOG_IsOn(), 0);
  // Taken after closing, so any later difference could only come from the "two" printed next.
  const std::string sFile = File();
  std::string sOut = Console([] { RSRV_Print("two"); });
  EXPECT_NE(sOut.find(" - two\n"), std::string::npos);
  EXPECT_EQ(File(), sFile);
  RSRV_LogOpen(RSRV_LOG_FILE_NAME);  /* a new start replaces the file */
  EXPECT_EQ(File().find("one"), std::string::npos);
}

TEST_F(RSRV_Log, PathsThatCannotBeCreatedLeaveLoggingOff) {
  TestWriteFile(m_Tmp.Path("plain.txt"), "not a folder");
  ASSERT_EQ(mkdir(m_Tmp.Path("folder.log").c_str(), 0755), 0);
  // The first path runs through a regular file and the second names an existing folder, so neither
  // can be opened for writing.
  const std::string aPath[] = {m_Tmp.Path("plain.txt/ZelvoRemoteServer.log"), m_Tmp.Path("folder.log"), ""};
  for (const std::string& sPath : aPath) {
    SCOPED_TRACE(sPath);
    std::string sOut = Console([&] {
      RSRV_LogOpen(sPath.c_str());
      RSRV_Print("still printed");
    });
    EXPECT_EQ(LOG_IsOn(), 0);
    EXPECT_TRUE(std::regex_match(sOut, std::regex("[-0-9: ]{19} - still printed\n"))) << sOut;  /* no message */
  }
  // A failed open must not truncate or replace what already stands at the path.
  EXPECT_EQ(TestReadFile(m_Tmp.Path("plain.txt")), "not a folder");
  struct stat St;
  EXPECT_EQ(stat(m_Tmp.Path("folder.log").c_str(), &St), 0);
  EXPECT_TRUE(S_ISDIR(St.st_mode));
}
