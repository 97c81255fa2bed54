/*
 * Log file: record format, binary records, the probe-library line buffer,
 * the size limit, and two processes appending to one file under the shared
 * log lock. The second process is this test program again, running the
 * LOG_Child test with its orders in the environment.
 */
#include "LOG.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "NETBASE_TestLog.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::regex _Record("^([0-9A-F]{2})-([0-9A-F]{8})-(0[01])-([0-9]{8})-([0-9A-F]{4,}): ([\\s\\S]*)$");

struct RECORD {
  int         Type = -1;
  uint32_t    Tag  = 0;
  int         Binary = -1;
  size_t      Len  = 0;
  std::string sBody;
};

RECORD _Parse(const std::string& Line) {
  RECORD r;
  std::smatch m;
  if (std::regex_match(Line, m, _Record)) {
    r.Type   = std::stoi(m[1].str(), nullptr, 16);
    r.Tag    = (uint32_t)std::stoul(m[2].str(), nullptr, 16);
    r.Binary = std::stoi(m[3].str());
    r.Len    = std::stoul(m[5].str(), nullptr, 16);
    r.sBody  = m[6].str();
  }
  return r;
}

std::string _SelfExe() {
  char ac[4096];
  ssize_t n = readlink("/proc/self/exe", ac, sizeof(ac) - 1);
  return n > 0 ? std::string(ac, (size_t)n) : std::string();
}

/* Body of record Seq of writer Who: its length varies so writes differ in size. */
std::string _ChildBody(const std::string& Who, int Seq) {
  std::string s = Who + " " + std::to_string(Seq) + " ";
  s.append((size_t)(50 + (Seq * 977) % 3000), (char)('a' + Seq % 26));
  return s;
}

}  // namespace

TEST(LOG, RecordsCarryTypeTagFlagTimeAndLength) {
  TestTempFolder Dir("zelvo-netbase-");
  std::string Path = Dir.Path("sub/dir/gdb.log");  /* folders are created */
  ASSERT_EQ(LOG_OpenFile(Path.c_str()), 0);
  EXPECT_EQ(LOG_IsOn(), 1);
  std::string Long(3000, 'L');
  struct CASE {
    std::string Data;
    int         Type;
    uint32_t    Tag;
    int         Binary;
    std::string sBody;
  } aCase[] = {
    {"$g#67", LOG_TYPE_RECEIVED, 0x1A4, 0, "$g#67"},
    {"+", LOG_TYPE_SENT, 0x1A4, 0, "+"},
    {std::string("\x03", 1), LOG_TYPE_RECEIVED, 7, 1, "Binary: 03 ASCII: ."},
    {"a\tb", LOG_TYPE_MESSAGE, 0, 1, "Binary: 610962 ASCII: a.b"},
    {std::string("\xFF\x00Z", 3), LOG_TYPE_MESSAGE, 0, 1, "Binary: ff005a ASCII: ..Z"},
    {Long, LOG_TYPE_CONSOLE, 0, 0, Long},
  };
  for (const CASE& c : aCase) {
    LOG_WriteEx(c.Data.data(), (int)c.Data.size(), c.Type, c.Tag);
  }
  LOG_Write("", 0, LOG_TYPE_MESSAGE);       /* empty: no record */
  LOG_Write(nullptr, 5, LOG_TYPE_MESSAGE);  /* null: no record */
  LOG_CloseFile();
  EXPECT_EQ(LOG_IsOn(), 0);
  LOG_Write("after close", 11, LOG_TYPE_MESSAGE);
  std::vector<std::string> Lines = ReadLogLines(Path);
  ASSERT_EQ(Lines.size(), sizeof(aCase) / sizeof(aCase[0]));
  for (size_t i = 0; i < Lines.size(); i++) {
    SCOPED_TRACE(Lines[i].substr(0, 60));
    RECORD r = _Parse(Lines[i]);
    EXPECT_EQ(r.Type, aCase[i].Type);
    EXPECT_EQ(r.Tag, aCase[i].Tag);
    EXPECT_EQ(r.Binary, aCase[i].Binary);
    EXPECT_EQ(r.Len, aCase[i].Data.size());
    EXPECT_EQ(r.sBody, aCase[i].sBody);
  }
  EXPECT_EQ(Lines[0].substr(0, 15), "00-000001A4-00-");
  EXPECT_EQ(Lines[0].substr(23), "-0005: $g#67");
}

TEST(LOG, ProbeLibraryTextBecomesOneRecordPerLine) {
  TestTempFolder Dir("zelvo-netbase-");
  ASSERT_EQ(LOG_OpenFile(Dir.Path("dll.log").c_str()), 0);
  std::string Huge(5000, 'H');
  struct CASE {
    std::string sText;
    std::vector<std::string> aRecords;  /* records written by this call */
  } aCase[] = {
    {"a\r\nb\nc", {"a", "b"}},
    {"d\n", {"cd"}},
    {"\n", {}},
    {"no end", {}},
    {Huge + "\n", {"no end", Huge}},
    {"x\r\r\n", {"x\r"}},
  };
  size_t Seen = 0;
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText.substr(0, 20));
    LOG_OnDLLLog(c.sText.c_str());
    std::vector<std::string> Lines = ReadLogLines(Dir.Path("dll.log"));
    ASSERT_EQ(Lines.size(), Seen + c.aRecords.size());
    for (size_t i = 0; i < c.aRecords.size(); i++) {
      RECORD r = _Parse(Lines[Seen + i]);
      EXPECT_EQ(r.Type, LOG_TYPE_MESSAGE);
      if (c.aRecords[i].find('\r') == std::string::npos) {
        EXPECT_EQ(r.sBody, c.aRecords[i]);
      } else {
        EXPECT_EQ(r.Binary, 0);
        EXPECT_EQ(r.Len, c.aRecords[i].size());
      }
    }
    Seen = Lines.size();
  }
  LOG_OnDLLLog(nullptr);
  LOG_CloseFile();
  LOG_OnDLLLog("ignored while off\n");
  EXPECT_EQ(ReadLogLines(Dir.Path("dll.log")).size(), Seen);
}

TEST(LOG, FileStopsGrowingAtTheLimit) {
  TestTempFolder Dir("zelvo-netbase-");
  std::string Path = Dir.Path("cap.log");
  LOG_TEST_SetMaxFileSize(1000);
  ASSERT_EQ(LOG_OpenFile(Path.c_str()), 0);
  std::string Body(60, 'r');
  for (int i = 0; i < 100; i++) {
    LOG_Write(Body.data(), (int)Body.size(), LOG_TYPE_MESSAGE);
  }
  std::string All = TestReadFile(Path, "");
  EXPECT_LE(All.size(), 1000u);
  EXPECT_GT(All.size(), 900u);
  std::vector<std::string> Lines = ReadLogLines(Path);
  for (const std::string& l : Lines) {
    EXPECT_EQ(_Parse(l).sBody, Body);
  }
  /* A small write that still fits goes in, a larger one is dropped whole. */
  size_t Room = 1000 - All.size();
  std::string Big(Room + 1, 'b');
  EXPECT_EQ(LOG_WriteRaw(Big.data(), (uint32_t)Big.size()), LOG_ERR_GENERAL);
  EXPECT_EQ(LOG_WriteRaw(Big.data(), (uint32_t)Room), Room ? 0 : LOG_ERR_GENERAL);
  EXPECT_EQ(TestReadFile(Path, "").size(), 1000u);
  LOG_CloseFile();
  EXPECT_EQ(LOG_WriteRaw("x", 1), LOG_ERR_GENERAL);
  LOG_TEST_SetMaxFileSize(0);
}

TEST(LOG, ReopeningReplacesTheFileAndBadPathsLeaveLoggingOff) {
  TestTempFolder Dir("zelvo-netbase-");
  std::string Path = Dir.Path("re.log");
  ASSERT_EQ(LOG_OpenFile(Path.c_str()), 0);
  LOG_Write("first", 5, LOG_TYPE_MESSAGE);
  ASSERT_EQ(LOG_OpenFile(Path.c_str()), 0);
  LOG_Write("second", 6, LOG_TYPE_MESSAGE);
  std::vector<std::string> Lines = ReadLogLines(Path);
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(_Parse(Lines[0]).sBody, "second");
  std::string FileAsFolder = Path + "/x.log";
  EXPECT_EQ(LOG_OpenFile(FileAsFolder.c_str()), LOG_ERR_GENERAL);
  EXPECT_EQ(LOG_IsOn(), 0);
  EXPECT_EQ(LOG_OpenFile(nullptr), LOG_ERR_GENERAL);
  EXPECT_EQ(LOG_OpenFile(""), LOG_ERR_GENERAL);
  LOG_CloseFile();
}

TEST(LOG, LockIsReentrantAndSharedByName) {
  ASSERT_EQ(LOG_Lock(), 0);
  ASSERT_EQ(LOG_Lock(), 0);
  SYS_MUTEX* pOther = nullptr;
  /* Another holder of the same name must wait while we hold it. */
  std::thread t([&pOther] {
    pOther = SYS_MUTEX_Create(LOG_MUTEX_NAME);
    EXPECT_EQ(SYS_MUTEX_Lock(pOther, 50), (int)SYS_WAIT_TIMEOUT);
  });
  t.join();
  LOG_Unlock();
  LOG_Unlock();
  EXPECT_EQ(SYS_MUTEX_Lock(pOther, 1000), 0);
  SYS_MUTEX_Unlock(pOther);
  SYS_MUTEX_Delete(&pOther);
}

/* Writer process of TwoProcessesAppendWholeLines (skipped when run alone). */
TEST(LOG, Child) {
  const char* sFile = getenv("ZELVO_LOG_CHILD_FILE");
  const char* sWho  = getenv("ZELVO_LOG_CHILD_WHO");
  if (sFile == nullptr || sWho == nullptr) {
    GTEST_SKIP() << "writer process of the two-process log test";
  }
  ASSERT_EQ(LOG_OpenFile(sFile), 0);
  printf("ready\n");
  fflush(stdout);
  for (int i = 0; i < 300; i++) {
    std::string s = _ChildBody(sWho, i);
    LOG_Write(s.data(), (int)s.size(), LOG_TYPE_MESSAGE);
  }
  LOG_CloseFile();
}

TEST(LOG, TwoProcessesAppendWholeLines) {
  TestTempFolder Dir("zelvo-netbase-");
  std::string Path = Dir.Path("shared.log");
  /* Hold the log lock until both writers have opened the file, so that
   * neither one's create can cut the other's records. */
  ASSERT_EQ(LOG_Lock(), 0);
  TestPeer aPeer[2];
  const char* asWho[2] = {"alpha", "beta"};
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(aPeer[i].Start({_SelfExe(), "--gtest_filter=LOG.Child"},
                               {"ZELVO_LOG_CHILD_FILE=" + Path, std::string("ZELVO_LOG_CHILD_WHO=") + asWho[i]}));
  }
  for (int i = 0; i < 2; i++) {
    std::string Line;
    for (int k = 0; k < 20 && Line != "ready"; k++) {
      Line = aPeer[i].ReadLine(15000);
    }
    EXPECT_EQ(Line, "ready");
  }
  LOG_Unlock();
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(aPeer[i].Stop(30000), 0);
  }
  std::map<std::string, int> NextSeq = {{"alpha", 0}, {"beta", 0}};
  std::vector<std::string> Lines = ReadLogLines(Path);
  EXPECT_EQ(Lines.size(), 600u);
  for (const std::string& l : Lines) {
    RECORD r = _Parse(l);
    ASSERT_EQ(r.Type, LOG_TYPE_MESSAGE) << l.substr(0, 80);
    std::string Who = r.sBody.substr(0, r.sBody.find(' '));
    ASSERT_TRUE(NextSeq.count(Who)) << l.substr(0, 80);
    EXPECT_EQ(r.sBody, _ChildBody(Who, NextSeq[Who])) << l.substr(0, 80);
    NextSeq[Who]++;
  }
  EXPECT_EQ(NextSeq["alpha"], 300);
  EXPECT_EQ(NextSeq["beta"], 300);
}

TEST(LOG, OpenWritesTheHeaderAndCloseEndsLogging) {
  // The simulated probe library is built beside the tests; without it the
  // log callback cannot be installed, which is a fault, not a reason to skip.
  ASSERT_NE(PROBEDLL_Load(0), PROBEDLL_LOAD_NOT_FOUND) << "the probe library for the log callback is missing";
  TestTempFolder Dir("zelvo-netbase-");
  std::string Path = Dir.Path("open.log");
  LOG_Open(Path.c_str());
  EXPECT_EQ(LOG_IsOn(), 1);
  LOG_Write("hello", 5, LOG_TYPE_CONSOLE);
  LOG_Close();
  EXPECT_EQ(LOG_IsOn(), 0);
  std::vector<std::string> Lines = ReadLogLines(Path);
  ASSERT_GE(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "Kovren Zelvo GDB Server V9.64 LogFile");
  EXPECT_TRUE(std::regex_match(Lines[1], std::regex("Logging started @ [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}")))
      << Lines[1];
  // Between the header and our line only the library's own log text may
  // stand (it reports the installing of the callback through it).
  for (size_t i = 2; i + 1 < Lines.size(); i++) {
    EXPECT_EQ(_Parse(Lines[i]).Type, LOG_TYPE_MESSAGE) << Lines[i];
  }
  RECORD Last = _Parse(Lines.back());
  EXPECT_EQ(Last.Type, LOG_TYPE_CONSOLE);
  EXPECT_EQ(Last.sBody, "hello");
}
