/* The log files: header, data, footer; a file that cannot be created or
 * written; closing twice. */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <regex>

#include "QVIEW_LOG.h"
#include "TESTSUPPORT.h"

namespace {

// Takes a log file through open, write and close in a temporary folder and compares the whole text
// on disk, then makes creation and writing fail. In each failing case, the handle must end as
// SYS_INVALID_HANDLE, so that a caller cannot go on with a half-made log.
class QvLogFile : public TempDirTest {};

TEST_F(QvLogFile, HeaderDataAndFooter) {
  SYS_HANDLE h;
  ASSERT_EQ(QVIEW_OpenLogFile(&h, (Dir + "/t.log").c_str(), "Terminal"), 0);
  ASSERT_EQ(QVIEW_WriteLogFile(h, "00> abc\r\n", 9), 0);
  ASSERT_EQ(QVIEW_CloseLogFile(&h), 0);
  EXPECT_EQ(h, SYS_INVALID_HANDLE);
  EXPECT_EQ(QVIEW_CloseLogFile(&h), -1) << "closed already";
  std::string s = ReadText(Dir + "/t.log");
  // Times and dates vary, so they are patterns. The match must cover the whole file, so stray
  // bytes anywhere fail it.
  static const std::regex Want(
      "# KOVREN Zelvo Quorl Viewer V9\\.64 Terminal Log File\r\n"
      "# Compiled: [0-9]{2}:[0-9]{2}:[0-9]{2} on (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{1,2} [0-9]{4}\r\n"
      "# Logging started @ [0-9]{2} (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n"
      "00> abc\r\n"
      "\r\n# Logging stopped @ [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  EXPECT_TRUE(std::regex_match(s, Want)) << s;
}

TEST_F(QvLogFile, FilesThatCannotBeCreatedOrWrittenLeaveNoLogOpen) {
  SYS_HANDLE h = nullptr;
  EXPECT_EQ(QVIEW_OpenLogFile(&h, (Dir + "/no/such/folder/t.log").c_str(), "Data"), -1);
  EXPECT_EQ(h, SYS_INVALID_HANDLE);
  EXPECT_EQ(QVIEW_OpenLogFile(&h, "/dev/full", "Terminal"), -1) << "the system layer opens regular files only";
  /* a disk that is full after 40 bytes: the header is written short */
  std::string sPath = Dir + "/full.log";
  // The limit and the signal setting hold for a whole process, and a lowered hard limit cannot be
  // raised again without privilege, so a child does this.
  std::vector<pid_t> v = TestForkChildren(1, [&](int) {
    // By default this signal ends the process; ignored, it lets the write fail with an error
    // instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit Lim = {40, 40};
    setrlimit(RLIMIT_FSIZE, &Lim);
    SYS_HANDLE hChild = nullptr;
    int r = QVIEW_OpenLogFile(&hChild, sPath.c_str(), "Terminal");
    // -2 tells a header that could not be written from a file that could not be created, which is
    // -1.
    return r == -2 && hChild == SYS_INVALID_HANDLE ? 0 : 1;
  });
  int Status = -1;
  ASSERT_EQ(waitpid(v[0], &Status, 0), v[0]);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
}

}  // namespace
