/* The jobs on the worker with the direct back end on the simulated library:
 * connect and the read loop, sending in attempts, echo, channel
 * information, data logging; and the worker itself (its thread, the order
 * of jobs). */
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "QVIEW_GUI.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_TestGui.h"
#include "QVIEW_TestHost.h"
#include "QVIEW_TestViews.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "TESTSUPPORT_WORKER.h"
#include "UTIL.h"

namespace {

// Drives jobs through the real worker thread and checks what they leave behind: recorded window
// requests, recorded view calls, the simulated library's trace and log files. The fixture starts
// the worker once per process and resets the settings, recorded lines and views before a case. A
// case posts a job from the test thread, then waits for a recorded line or view text, or for an
// empty job queued behind its own. QVIEW_State and QVIEW_Settings are shared by test and worker,
// so the order of setting, posting and waiting matters. The worker test at the end stops the
// worker for good, and cases that find it ended skip themselves.
const std::string kConfig = std::string(ZELVO_SOURCE_DIR) + "/viewers/quorlviewer/tests/data/qview_sim.json";

/* Waits (bounded) until Done holds. */
template <typename F>
bool Until(F Done, int TimeoutMs = 5000) {
  // Done is asked before the clock, so it runs at least once even with a timeout of 0, and false
  // comes back only after a failed check.
  auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class QvJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QVIEW_State.WorkerEnded) {
      GTEST_SKIP() << "an earlier case of this process ended the worker";
    }
    // The worker outlives the fixture object, which googletest builds anew for each case, so the
    // flag is static. It is set only after a successful start, so the next case tries a failed
    // start again.
    static bool Started = false;
    if (!Started) {
      ASSERT_EQ(QVIEW_StartWorker(), 0);
      Started = true;
    }
    QVIEW_SetDefaults(&QVIEW_Settings);
    QvTestGuiClear();
    QvTestViewsInstall();
  }
  void TearDown() override {
    // googletest calls TearDown even when SetUp skipped or failed, so the ended worker has to be
    // ruled out here too: it would refuse the disconnect job and the job of Barrier().
    if (!QVIEW_State.WorkerEnded) {
      QVIEW_State.DataLogging = 0;
      Disconnect();
    }
  }
  /* Restarts the library with the configuration and connects (direct). */
  void Connect() {
    // Changes to Sim.Config must be made before this call to count for the connection.
    Sim.Start();
    QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CONNECT);
    QVIEW_FillConnectJob(p, 0);
    ASSERT_EQ(QVIEW_PostJob(p), 0);
    // The wait looks at all lines since the last clear. A second Connect() in one case would match
    // the old line at once unless the lines are cleared in between. A failed assertion here leaves
    // this helper but not the calling case.
    ASSERT_TRUE(QvTestGuiAwait("log: Quorl Viewer connected.")) << Dump();
  }
  void Disconnect() {
    // The flag is cleared on the test thread before the job is posted, so jobs still queued ahead
    // of the disconnect already see the connection as gone.
    QVIEW_State.Connected = 0;
    QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_DISCONNECT);
    p->WasConnected = 0;
    QVIEW_PostJob(p);
    Barrier();
  }
  /* Every job posted so far has run. */
  void Barrier() { ASSERT_TRUE(TestWorkerWait(TestWorkerRun([] {}))); }
  // Returns only after the send job has run, so the caller can check the trace and the log lines
  // at once. Text the target sends back arrives later and still needs Until().
  void Send(const char* sText) {
    QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_SEND);
    QVIEW_FillSendJob(p, sText);
    ASSERT_EQ(QVIEW_PostJob(p), 0);
    Barrier();
  }
  std::string Dump() {
    std::string s;
    for (const std::string& l : QvTestGuiLines()) {
      s += l + "\n";
    }
    return s;
  }
  /* The sizes of the library's channel-0 writes since the mark, and how many took bytes. */
  std::vector<uint32_t> WriteSizes(bool TookBytesOnly) {
    // The third argument of a write is the number of bytes offered, not the number taken. A write
    // counts as having taken bytes when its trace line has a non-empty "data".
    std::vector<uint32_t> v;
    for (const std::string& l : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
      if (j.value("fn", "") == "ZELVO_QUORLTERMINAL_Write" && (!TookBytesOnly || !j.value("data", "").empty())) {
        v.push_back(j["args"][2].get<uint32_t>());
      }
    }
    return v;
  }
  // A new object for each case, so what one case changes in Config does not reach the next.
  TestSimProbe Sim{kConfig};
};

TEST_F(QvJobs, ConnectStartsTheReadLoopAndTheTextReachesTerminalZero) {
  Connect();
  // The connected line can come before the first text is read, so the text is polled for.
  ASSERT_TRUE(Until([] { return QvTestViewText(0).find("Hello\r\n") != std::string::npos; })) << Dump();
  EXPECT_NE(QvTestViewText(-1).find("Hello\r\n"), std::string::npos) << "the whole chunk goes to All Terminals";
  EXPECT_FALSE(QvTestGuiLinesWith("bytes: ").empty());
  EXPECT_EQ(QvTestGuiLinesWith("log: Connecting to Zelvo via USB...").size(), 1u);
  EXPECT_EQ(QvTestGuiLinesWith("status: Quorl Viewer connected.").size(), 1u);
}

TEST_F(QvJobs, ALineIsSentInAttemptsWhileTheRingIsFull) {
  Connect();
  QVIEW_Settings.EOLMode = QVIEW_EOL_CRLF;
  QVIEW_Settings.RetrySend = 1;
  Sim.MarkTrace();
  Send("abcde");
  // Five characters and CR LF make 7 bytes: 7 offered and 3 taken, 4 offered and 3 taken, then the
  // last 1. Attempts that found the ring full are left out, because their number depends on how
  // fast the target reads.
  EXPECT_EQ(WriteSizes(true), (std::vector<uint32_t>{7, 4, 1})) << "a ring of 4 takes 3 at a time";
  EXPECT_EQ(QvTestGuiLinesWith("log: Sent 7 bytes.").size(), 1u) << Dump();
  // The local echo goes to view -1 here, so the text in view 0 comes from the target. It also
  // shows that the ring has been emptied before the next send.
  ASSERT_TRUE(Until([] { return QvTestViewText(0).find("abcde\r\n") != std::string::npos; })) << "echoed by the target";
  std::vector<QV_VIEW_CALL> v = QvTestViewCalls();
  bool Echo = false;
  for (const QV_VIEW_CALL& c : v) {
    // The echo line carries the typed text without the CR LF that was sent. All calls are searched
    // because text from the read loop is recorded among them.
    Echo = Echo || (c.View == -1 && c.Kind == "echo line" && c.Bytes == "abcde");
  }
  EXPECT_TRUE(Echo) << "echo bit 0: the line into All Terminals";
  /* without blocking: one attempt */
  QVIEW_Settings.RetrySend = 0;
  // The single attempt offers 7 bytes to an empty ring and ends with the 3 that fit.
  Send("fghij");
  EXPECT_EQ(QvTestGuiLinesWith("warning: Sent 3 of 7 bytes.").size(), 1u) << Dump();
  /* one byte, echo into terminal 0 */
  ASSERT_TRUE(Until([] { return QvTestViewText(0).find("fgh") != std::string::npos; }));
  QVIEW_Settings.EOLMode = QVIEW_EOL_NONE;
  QVIEW_Settings.EchoInput = (int32_t)QVIEW_ECHO_TERMINAL_0;
  // Empties the recorded calls, so that the first call checked below is the local echo of "k".
  QvTestViewsInstall();
  Send("k");
  EXPECT_EQ(QvTestGuiLinesWith("log: Sent 1 byte.").size(), 1u) << Dump();
  EXPECT_EQ(QvTestViewCalls().front().View, 0);
  EXPECT_EQ(QvTestViewCalls().front().Bytes, "k");
}

TEST_F(QvJobs, SendingWithoutConnectionOrIntoARingThatNeverEmpties) {
  // With the default settings no line end is counted: 5 characters are 5 bytes.
  Send("abcde");
  EXPECT_EQ(QvTestGuiLinesWith("warning: Sent 0 of 5 bytes.").size(), 1u) << Dump();
  // Without "echo_from" the target does not read down channel 0, so the first 3 bytes stay in the
  // ring. This has to be changed before Connect(), which starts the library with the
  // configuration.
  Sim.Config["targets"]["board1"]["activities"][0]["up"][0].erase("echo_from");
  Connect();
  QVIEW_Settings.EOLMode = QVIEW_EOL_CRLF;
  Sim.MarkTrace();
  /* 2047 characters and CR LF: the echo cuts at the bytes sent */
  std::string sLong(QVIEW_MAX_INPUT, 'L');
  Send(sLong.c_str());
  // The writes that took nothing count here, as they show when the sender gives up: 1 + 101 = 102.
  std::vector<uint32_t> v = WriteSizes(false);
  EXPECT_EQ(v.size(), 102u) << "one write that took 3 bytes, then 101 that took none";
  EXPECT_EQ(QvTestGuiLinesWith("warning: Sent 3 of 2049 bytes.").size(), 1u) << Dump();
  for (const QV_VIEW_CALL& c : QvTestViewCalls()) {
    if (c.Kind == "echo line") {
      EXPECT_EQ(c.Bytes, "LLL");
    }
  }
}

TEST_F(QvJobs, ChannelInformationGrowsItsTableAndWarnsBeyond64) {
  // With 2 + 1 = 3 up channels the job runs once. With 2 + 68 = 70 the table is too small at
  // first, so the job runs a second time after the table has grown, and the rows stop at 64.
  struct CASE {
    int UpCount;   /* plain channels after the two listed */
    int Runs;      /* how often the job ran */
    const char* sWarning;
  } aCase[] = {{1, 1, nullptr}, {68, 2, "warning: 70 up channels available but channel info dialog is limited to max. 64 channels."}};
  for (const CASE& c : aCase) {
    // Called again by hand to clear the recorded lines between the two passes. Otherwise the line
    // counts would add up and the waits would match lines of the first pass.
    SetUp();
    Sim.Config["targets"]["board1"]["activities"][0]["up_count"] = c.UpCount;
    Sim.Config["targets"]["board1"]["activities"][0]["ram"][1] = 8192;
    Connect();
    QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CHANNEL_INFO);
    ASSERT_EQ(QVIEW_PostJob(p), 0);
    ASSERT_TRUE(QvTestGuiAwait("channel dialog: ")) << Dump();
    EXPECT_EQ(QvTestGuiLinesWith("activity: Receiving Quorl channel info...").size(), (size_t)c.Runs);
    EXPECT_EQ(QvTestGuiLinesWith("warning: ").size(), c.sWarning != nullptr ? 1u : 0u) << Dump();
    if (c.sWarning != nullptr) {
      EXPECT_EQ(QvTestGuiLinesWith("warning: ")[0], c.sWarning);
    }
    // The worker fills this table. It is read here only after the dialog request was recorded,
    // when the job is done with it.
    const QVIEW_CHANNEL_TABLE& t = QVIEW_State.Channels;
    EXPECT_EQ(t.Up.NumChannels, std::min(2 + c.UpCount, 64));
    EXPECT_EQ(t.Down.NumChannels, 2);
    EXPECT_STREQ(t.Up.paRows[1].acName, "Data");
    EXPECT_EQ(t.Up.paRows[1].BufferSize, 1024);
    EXPECT_STREQ(t.Up.paRows[2].acName, "Ch2");
    EXPECT_STREQ(t.Down.paRows[1].acName, "Stuck");
    Disconnect();
  }
}

TEST_F(QvJobs, ChannelQueriesThatFailShowTheirBox) {
  // The fault makes the library's control call return -1, so the query fails although the
  // connection stands.
  Sim.Config["library"]["faults"] = nlohmann::json::array({{{"call", "QUORLTERMINAL_Control"}, {"result", -1}}});
  Connect();
  QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_CHANNEL_INFO));
  ASSERT_TRUE(QvTestGuiAwait("box: Channel description|Quorl control block not found on target, yet.\n")) << Dump();
  Disconnect();
  /* attach mode: this process holds no probe */
  QuorlSession* s = static_cast<QuorlSession*>(calloc(1, sizeof(QuorlSession)));
  QUORL_InitAttach(s, 0, 1);
  // The library restarts without the fault, so the next box can come only from the attach mode and
  // not from a failing control call.
  Sim.Config["library"].erase("faults");
  Sim.Start();
  // The session is set by a job, so it changes between two jobs and not under a running one.
  ASSERT_TRUE(TestWorkerWait(TestWorkerRun([s] { QVIEW_State.pSession = s; })));
  QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_CHANNEL_INFO));
  ASSERT_TRUE(QvTestGuiAwait("box: Channel description|Quorl channel information is not available,\nif \"Existing "
                             "Session\" is used to connect to the target.\n"))
      << Dump();
}

TEST_F(QvJobs, DataLoggingWritesChannelOneBetweenStartAndStop) {
  TestTempFolder Tmp("qv_datalog_");
  Connect();
  // The flag is set before the job is posted, and cleared before the stop job below, so the worker
  // finds the wanted state when it gets there.
  QVIEW_State.DataLogging = 1;
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_DATA_LOG);
  UTIL_CopyString(p->acPath, Tmp.Path("data.bin").c_str(), QVIEW_PATH_SIZE);
  ASSERT_EQ(QVIEW_PostJob(p), 0);
  const std::string sPath = Tmp.Path("data.bin");
  // The header is three short lines, so a file of more than 600 bytes holds well over the 100 data
  // bytes asked for below.
  EXPECT_TRUE(Until([&] { return TestReadFile(sPath, "").size() > 600; }, 10000)) << "data arrives";
  QVIEW_State.DataLogging = 0;
  QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_STOP_DATA_LOG));
  ASSERT_TRUE(QvTestGuiAwait("status: Data logging stopped.", 10000)) << Dump();
  // A second stop finds no open file and must report that instead of closing again.
  QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_STOP_DATA_LOG));
  ASSERT_TRUE(QvTestGuiAwait("error: Data log already closed.", 10000)) << Dump();
  std::string s = TestReadFile(Tmp.Path("data.bin"));
  size_t Head = 0;
  for (int i = 0; i < 3; ++i) {
    // Steps over the three header lines, each time to the byte after the next CR LF. For "A", "B"
    // and "C" as lines, Head would become 3, 6 and 9.
    Head = s.find("\r\n", Head) + 2;
  }
  // Searched from the end, with the footer's own leading CR LF in the pattern, so those two bytes
  // do not count as data.
  size_t Foot = s.rfind("\r\n# Logging stopped @ ");
  ASSERT_NE(Foot, std::string::npos);
  std::string sData = s.substr(Head, Foot - Head);
  ASSERT_GT(sData.size(), 100u);
  for (size_t k = 1; k < sData.size(); ++k) {
    // The cast wraps 0xFF + 1 to 0x00, so one lost or doubled byte anywhere fails. The first value
    // is left open, because logging may begin in the middle of the stream.
    ASSERT_EQ((uint8_t)sData[k], (uint8_t)(sData[k - 1] + 1)) << "the stream of k & 0xFF, whole, at " << k;
  }
  /* a file that cannot be created */
  QVIEW_State.DataLogging = 1;
  p = QVIEW_NewJob(QVIEW_JOB_DATA_LOG);
  UTIL_CopyString(p->acPath, "/dev/full", QVIEW_PATH_SIZE);
  QVIEW_PostJob(p);
  ASSERT_TRUE(QvTestGuiAwait("stop data logger: ")) << Dump();  /* the completion's last request */
  EXPECT_EQ(QvTestGuiLinesWith("box: Datalogger error|Could not create data log file").size(), 1u);
  EXPECT_EQ(QvTestGuiLinesWith("error: Could not create data log file").size(), 1u);
}

TEST_F(QvJobs, AnAttachedSessionThatIsLostIsRegainedWhenTheServerIsBack) {
  auto H = std::make_unique<SimHost>();
  ASSERT_TRUE(H->Start());
  // Kept apart from H, because the second host must listen on the same port after the first object
  // is gone.
  int Port = H->Port;
  QVIEW_Settings.pConn->Attach = 1;
  QVIEW_Settings.pConn->LocalPort = (uint32_t)Port;
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_CONNECT);
  QVIEW_FillConnectJob(p, 0);
  ASSERT_EQ(QVIEW_PostJob(p), 0);
  ASSERT_TRUE(QvTestGuiAwait("log: Quorl Viewer connected.")) << Dump();
  EXPECT_EQ(QvTestGuiLinesWith("log: Attaching to existing Zelvo connection (port " + std::to_string(Port) + ")...").size(), 1u);
  ASSERT_TRUE(Until([] { return QvTestViewText(0) == "Quorl telnet server of the simulated probe\r\nHello\r\n"; }))
      << QvTestViewText(0);
  {
    /* The jobs the loss brings queue behind the gate until simhost is gone
     * whole: a dying process closes its client before its listener, and a
     * reattach that came in between would land in that listener and be reset. */
    TestWorkerGate Gate;
    // The gate must be in the queue before the kill, or the worker could handle the loss too
    // early.
    ASSERT_TRUE(Gate.Posted());
    H->Kill();
  }
  ASSERT_TRUE(QvTestGuiAwait("log: Zelvo connection lost.")) << Dump();
  ASSERT_TRUE(QvTestGuiAwait("progress open: Zelvo Quorl Viewer V9.64|Connection lost.\nWaiting for new Zelvo connection (port: " +
                             std::to_string(Port) + ")...|1|21"))
      << Dump();
  EXPECT_EQ(QvTestGuiLinesWith("allterm: (Connection lost)").size(), 1u);
  EXPECT_EQ(QvTestGuiLinesWith("log: Reattaching to existing Zelvo connection (port " + std::to_string(Port) + ")...").size(), 1u);
  // The constructor only writes the configuration; simhost takes the port in Start(). It sends a
  // different first chunk, so the text awaited below cannot be left over from the first host.
  H = std::make_unique<SimHost>("", "\"776f726c640d0a\"", Port);  /* the debugger is back on the port */
  ASSERT_TRUE(H->Start());
  ASSERT_TRUE(Until([] { return QvTestViewText(0).find("world\r\n") != std::string::npos; }, 10000)) << Dump();
  EXPECT_EQ(QvTestGuiLinesWith("log: Quorl Viewer connected.").size(), 2u);
  /* without auto-reconnect the window is asked */
  QVIEW_Settings.pConn->Reconnect = 0;
  QVIEW_JOB* pAgain = QVIEW_NewJob(QVIEW_JOB_CONNECT);
  QVIEW_FillConnectJob(pAgain, 0);
  QVIEW_PostJob(pAgain);
  // Counted instead of awaited: the line is there twice already, so QvTestGuiAwait() would return
  // at once.
  ASSERT_TRUE(Until([] { return QvTestGuiLinesWith("log: Quorl Viewer connected.").size() == 3u; })) << Dump();
  // No gate is needed this time, because no reattach follows the loss.
  H->Kill();
  ASSERT_TRUE(QvTestGuiAwait("ask reconnect: ")) << Dump();
}

TEST_F(QvJobs, TerminalLoggingHooksTheAllTerminalsViewAndClosesWithItsFooter) {
  TestTempFolder Tmp("qv_termlog_");
  QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_START_TERM_LOG);
  UTIL_CopyString(p->acPath, Tmp.Path("t.log").c_str(), QVIEW_PATH_SIZE);
  QVIEW_PostJob(p);
  ASSERT_TRUE(QvTestGuiAwait("status: Terminal logging started.")) << Dump();
  // Four characters of prefix, three of text and CR LF make the 9 bytes passed.
  QVIEW_WriteTermLog("00> abc\r\n", 9);
  EXPECT_EQ(QvTestGuiLinesWith("termlog: 00> abc\r\n").size(), 1u) << "the line goes to the window, which writes it";
  QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_STOP_TERM_LOG));
  ASSERT_TRUE(QvTestGuiAwait("log: Terminal logging stopped.")) << Dump();
  std::vector<QV_VIEW_CALL> v = QvTestViewCalls();
  // Exactly two calls: the line callback is set at the start and cleared at the stop, both on a
  // view and not on the file.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].Kind, "set line callback");
  EXPECT_EQ(v[1].Kind, "clear line callback");
  EXPECT_EQ(v[0].View, -1);
  // The recording window does not write the logged line to the file, so only header and footer are
  // checked.
  std::string sFile = TestReadFile(Tmp.Path("t.log"));
  // rfind() with position 0 tries the start of the text only, which makes this a test for the
  // first line.
  EXPECT_EQ(sFile.rfind("# KOVREN Zelvo Quorl Viewer V9.64 Terminal Log File\r\n", 0), 0u) << sFile;
  EXPECT_NE(sFile.find("\r\n# Logging stopped @ "), std::string::npos) << sFile;
  QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_STOP_TERM_LOG));
  ASSERT_TRUE(QvTestGuiAwait("error: Terminal log already closed.")) << Dump();
  /* a file that cannot be created: logging is off again */
  QVIEW_State.TermLogging = 1;
  p = QVIEW_NewJob(QVIEW_JOB_START_TERM_LOG);
  UTIL_CopyString(p->acPath, Tmp.Path("no/folder/t.log").c_str(), QVIEW_PATH_SIZE);
  QVIEW_PostJob(p);
  ASSERT_TRUE(QvTestGuiAwait("box: Terminallogger error|Failed to create terminal log file.")) << Dump();
  EXPECT_EQ(QVIEW_State.TermLogging.load(), 0);
}

TEST(QvWorker, JobsRunInPostingOrderOnTheWorkerThread) {
  if (QVIEW_State.WorkerEnded) {
    GTEST_SKIP() << "an earlier case of this process ended the worker";
  }
  // The fixture's cases may have started the worker already, so a start while it runs must also
  // return 0.
  ASSERT_EQ(QVIEW_StartWorker(), 0);
  QVIEW_SetDefaults(&QVIEW_Settings);
  QvTestGuiClear();
  std::string sName;
  ASSERT_TRUE(TestWorkerWait(TestWorkerRun([&] {
    // gettid() has to be called inside the job to name the worker's own thread. sName may be
    // captured by reference because the test waits for the job.
    std::ifstream f("/proc/self/task/" + std::to_string(gettid()) + "/comm");
    std::getline(f, sName);
  })));
  EXPECT_EQ(sName, "WorkerThread");
  {
    TestWorkerGate Gate;  /* the worker waits in it: the jobs queue behind it */
    std::atomic<int> Posted{0};
    std::thread Poster([&] {  /* the ring holds 31 besides the gate: the poster waits for room */
      for (int i = 1; i <= 40; ++i) {
        QVIEW_JOB* p = QVIEW_NewJob(QVIEW_JOB_SEND);
        // Job i carries i characters, so the byte count in its warning tells which job it was.
        QVIEW_FillSendJob(p, std::string((size_t)i, 'x').c_str());
        EXPECT_EQ(QVIEW_PostJob(p), 0);
        // Counted after the post returned, so the 32nd job, whose post is still waiting for room,
        // is not included.
        ++Posted;
      }
    });
    EXPECT_TRUE(Until([&] { return Posted.load() >= 31; }));
    // Gives the poster time to go past 31 if the ring had more room than expected.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Posted.load(), 31) << "the ring is full";
    EXPECT_TRUE(QvTestGuiLinesWith("warning: ").empty());
    // The gate must open before the join: the poster waits for room that only a running worker
    // makes.
    Gate.Open();
    Poster.join();
  }
  ASSERT_TRUE(TestWorkerWait(TestWorkerRun([] {})));
  std::vector<std::string> v = QvTestGuiLinesWith("warning: ");
  ASSERT_EQ(v.size(), 40u);
  for (int i = 1; i <= 40; ++i) {
    // Nothing is connected, so each send reports 0 bytes. The counts 1 to 40 in this sequence
    // prove the posting order.
    EXPECT_EQ(v[(size_t)i - 1], "warning: Sent 0 of " + std::to_string(i) + (i == 1 ? " byte." : " bytes."));
  }
  /* the end: the flag follows, a later post is refused and its job freed */
  EXPECT_EQ(QVIEW_StopWorker(nullptr), 0);
  EXPECT_EQ(QVIEW_State.WorkerEnded.load(), 1);
  EXPECT_EQ(QVIEW_PostJob(QVIEW_NewJob(QVIEW_JOB_SEND)), WORKER_POST_SHUTDOWN);
}

}  // namespace
