/* The attach back end against a second process that holds the probe
 * (simhost) and against python peers for the answers simhost cannot give:
 * the welcome as the first text of terminal 0, the configuration block of
 * each control-block mode (zeros behind it), refusals, a silent server, a
 * wrong welcome, channel 1, the wait for a server with its progress steps
 * and its cancel, a lost connection, and port 0 as the default port (in a
 * network namespace of its own, where 19021 is free). */
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "QUORL.h"
#include "QVIEW.h"
#include "QVIEW_TestGui.h"
#include "QVIEW_TestHost.h"
#include "UTIL.h"

namespace {

// Drives attach sessions through their function pointers, in the order open, start, read or write,
// close. Outcomes are checked from the return values, the lines the test GUI recorded and
// simhost's trace. The settings and the recorded lines are global, so SetUp resets both, and tests
// that loop over several cases clear the lines again for each one. pfOpen blocks while it waits
// for a server, so the tests that may have to cancel it run it in a thread of its own.
class QvAttach : public ::testing::Test {
 protected:
  void SetUp() override {
    QVIEW_SetDefaults(&QVIEW_Settings);
    QvTestGuiClear();
  }
  /* A fresh attach session on Port. */
  QuorlSession Session(int Port) {
    QuorlSession s;
    // Zeroed first, so that no field holds stack garbage whatever QUORL_InitAttach leaves alone.
    std::memset(&s, 0, sizeof(s));
    QUORL_InitAttach(&s, 0, (uint32_t)Port);
    return s;
  }
  /* Reads terminal 0 until n bytes came (bounded). */
  std::string ReadUntil(QuorlSession& s, size_t n) {
    std::string sAll;
    char ab[4096];
    // A read of 0 bytes only uses up one of the 400 tries; a negative result ends the loop. The
    // text can be shorter than n, or longer since one read takes up to 4096 bytes, so callers
    // compare a prefix or search in it.
    for (int i = 0; i < 400 && sAll.size() < n; ++i) {
      int r = s.pfRead(&s, ab, sizeof(ab), 0);
      if (r < 0) {
        break;
      }
      sAll.append(ab, (size_t)r);
    }
    return sAll;
  }
};

// The block as simhost's trace prints it: resize pads the command with zeros to the full block
// size, then each byte becomes two lower-case hex digits, so the leading "$$K" reads 24244b.
std::string BlockHex(const std::string& sCommand) {
  std::string s = "$$KOVREN_TELNET_ConfigStr=" + sCommand + "$$";
  s.resize(QUORL_CONFIG_BLOCK_SIZE, '\0');
  std::string sHex;
  // Unsigned, since a negative char would be widened and print as more than two digits.
  for (unsigned char c : s) {
    char ab[3];
    std::snprintf(ab, sizeof(ab), "%02x", c);
    sHex += ab;
  }
  return sHex;
}

TEST_F(QvAttach, TheWelcomeComesFirstAndEachModeSendsItsBlock) {
  SimHost H;
  ASSERT_TRUE(H.Start());
  // Modes 0 and 1 both send address 0, mode 1 even with a text set. In the last case the "$$"
  // inside the range text would end the command early and smuggle in a second one, so the text is
  // dropped, a line is logged and auto detection is sent.
  struct CASE {
    int Mode;
    const char* sText;
    const char* sCommand;
    bool Invalid;
  } aCase[] = {
      {3, "0x20000000 0x1000", "SetQuorlSearchRanges;0x20000000 0x1000", false},
      {2, "0x20000100", "SetQuorlAddr;0x20000100", false},
      {0, "", "SetQuorlAddr;0", false},
      {1, "0x20000100", "SetQuorlAddr;0", false},
      {3, "0x20000000 0x100$$SetQuorlAddr;0x0", "SetQuorlAddr;0", true},
  };
  for (const CASE& c : aCase) {
    QvTestGuiClear();
    QVIEW_Settings.pConn->CBMode = c.Mode;
    UTIL_CopyString(QVIEW_Settings.pConn->acCBText, c.sText, QVIEW_TEXT_SIZE);
    QuorlSession s = Session(H.Port);
    // An attach open returns the size of the configuration block on success, where the direct back
    // end returns 0.
    ASSERT_EQ(s.pfOpen(&s), QUORL_CONFIG_BLOCK_SIZE) << c.sText;
    ASSERT_EQ(s.pfStart(&s), 0);
    const std::string sFirst = "Quorl telnet server of the simulated probe\r\n";
    std::string sGot = ReadUntil(s, sFirst.size());
    EXPECT_EQ(sGot.substr(0, sFirst.size()), sFirst) << c.sText;
    s.pfClose(&s);
    // One simhost serves all cases, so its trace grows: the case at index 2 waits for 3 closes and
    // then expects 3 config lines. The wait ends after about 1 s without failing by itself.
    for (int i = 0; i < 100 && H.TraceWith("{\"telnet\":\"close\"").size() < (size_t)(&c - aCase + 1); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> v = H.TraceWith("{\"telnet\":\"config\"");
    ASSERT_EQ(v.size(), (size_t)(&c - aCase + 1));
    EXPECT_NE(v.back().find("\"block\":\"" + BlockHex(c.sCommand) + "\""), std::string::npos) << v.back();
    EXPECT_EQ(QvTestGuiLinesWith("log: Invalid Quorl control block text, using auto detection.").size(), c.Invalid ? 1u : 0u)
        << c.sText;
  }
  EXPECT_EQ(H.Stop(), 0);
}

TEST_F(QvAttach, TerminalZeroGoesBothWaysAndOtherChannelsAreRefused) {
  SimHost H;
  ASSERT_TRUE(H.Start());
  QuorlSession s = Session(H.Port);
  ASSERT_GT(s.pfOpen(&s), 0);
  // 44 bytes of welcome line and 7 of "Hello\r\n".
  std::string sGot = ReadUntil(s, 44 + 7);
  EXPECT_NE(sGot.find("Hello\r\n"), std::string::npos) << sGot;
  EXPECT_EQ(s.pfWrite(&s, "ping", 4, 0), 4);
  EXPECT_EQ(ReadUntil(s, 4), "ping") << "echoed by the target";
  // A write to another channel fails with an error line, while a read from one just returns 0,
  // like a channel with nothing to say.
  EXPECT_EQ(s.pfWrite(&s, "x", 1, 1), -1);
  EXPECT_EQ(QvTestGuiLinesWith("error: In attach mode only channel 0 is supported.").size(), 1u);
  char ab[16];
  EXPECT_EQ(s.pfRead(&s, ab, sizeof(ab), 1), 0);
  H.Kill();
  int r = 0;
  // Reads may still succeed for a while after the kill, so the loop goes on until the first
  // negative result.
  for (int i = 0; i < 400 && r >= 0; ++i) {
    r = s.pfRead(&s, ab, sizeof(ab), 0);
  }
  EXPECT_EQ(r, -3) << "the server went away";
  s.pfClose(&s);
}

TEST_F(QvAttach, RefusalsAndWrongWelcomesFailWithTheirTexts) {
  struct CASE {
    const char* sWhat;
    const char* sKeys;       /* simhost's library keys, or null for the python peer */
    const char* sGreeting;   /* python peer */
    const char* sReason;
  } aCase[] = {
      {"refused", "\"quorl_telnet_refuse\": \"busy\"", nullptr, "busy"},
      {"silent", "\"quorl_telnet_silent\": true", nullptr, "Zelvo DLL did not send welcome string in time."},
      {"short welcome", nullptr, "abc", "Unexpected welcome string from Zelvo DLL."},
  };
  for (const CASE& c : aCase) {
    QvTestGuiClear();
    SimHost H(c.sKeys != nullptr ? c.sKeys : "");
    TestPeer Py;
    int Port = H.Port;
    if (c.sKeys != nullptr) {
      ASSERT_TRUE(H.Start());
    } else {
      // The peer prints READY only after listen, so the session cannot connect too early. After
      // the greeting it waits in recv, which keeps the connection open: the open fails over the
      // text "abc" and not over a hang-up.
      Port = TestFreeTcpPort();
      ASSERT_TRUE(Py.StartPython(
          "import socket, sys\n"
          "l = socket.socket(); l.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
          "l.bind(('127.0.0.1', int(sys.argv[1]))); l.listen(1); print('READY', flush=True)\n"
          "l.settimeout(10); c, _ = l.accept(); c.sendall(sys.argv[2].encode()); c.settimeout(10)\n"
          "try:\n    c.recv(1)\nexcept Exception:\n    pass\n",
          {std::to_string(Port), c.sGreeting}));
      ASSERT_EQ(Py.ReadLine(10000), "READY");
    }
    QuorlSession s = Session(Port);
    EXPECT_EQ(s.pfOpen(&s), -3) << c.sWhat;
    EXPECT_EQ(s.Active, 0);
    EXPECT_EQ(s.Socket, -1);
    // The two counts together prove that the one box shown is the one with the expected reason.
    EXPECT_EQ(QvTestGuiLinesWith("box: ").size(), 1u) << c.sWhat;
    EXPECT_EQ(QvTestGuiLinesWith("box: Error while attaching to session|" + std::string(c.sReason)).size(), 1u) << c.sWhat;
    EXPECT_EQ(QvTestGuiLinesWith("error: " + std::string(c.sReason)).size(), 1u) << c.sWhat;
    s.pfClose(&s);
  }
}

TEST_F(QvAttach, WithoutAServerTheProgressStepsEvery500msUntilCancelled) {
  QuorlSession s = Session(TestFreeTcpPort());
  s.Reattach = 1;
  int r = 1;
  auto T0 = std::chrono::steady_clock::now();
  // r needs no atomic here, because it is read only after the join.
  std::thread t([&] { r = s.pfOpen(&s); });
  ASSERT_TRUE(QvTestGuiAwait("progress: 3", 5000));
  auto dt = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - T0).count();
  QvTestGuiCancelProgress();
  t.join();
  EXPECT_EQ(r, -1);
  EXPECT_GE(dt, 900) << "two steps of about 500 ms";
  EXPECT_LE(dt, 3000);
  std::vector<std::string> v = QvTestGuiLinesWith("progress");
  // Open, three steps and close make five lines. Further steps may come before the cancel takes
  // effect, so the close is looked for at the end and not at a fixed index.
  ASSERT_GE(v.size(), 5u);
  EXPECT_EQ(v[0], "progress open: Zelvo Quorl Viewer V9.64|Connection lost.\nWaiting for new Zelvo connection (port: " +
                      std::to_string(s.Port) + ")...|1|21");
  EXPECT_EQ(v[1], "progress: 1");
  EXPECT_EQ(v[2], "progress: 2");
  EXPECT_EQ(v[3], "progress: 3");
  EXPECT_EQ(v.back(), "progress close: ");
}

/* Local port 0 is the default port 19021. Only this case binds the fixed
 * port, so it runs again in a private network namespace (unshare -rn, the
 * loopback interface brought up) with QV_IN_NETNS=1, where simhost listens on
 * 19021 and the session with port 0 must reach it. Skipped with a note where
 * the namespace is refused. */
TEST_F(QvAttach, PortZeroConnectsToTheDefaultPort) {
  if (const char* s = std::getenv("QV_IN_NETNS"); s != nullptr && std::strcmp(s, "1") == 0) {
    SimHost H("", "\"48656c6c6f0d0a\"", QVIEW_DEFAULT_PORT);
    ASSERT_TRUE(H.Start());
    QuorlSession s0 = Session(0);
    // Atomic because this thread polls it while the other one writes it; 1 means that pfOpen has
    // not returned yet.
    std::atomic<int> r{1};
    std::thread t([&] { r = s0.pfOpen(&s0); });
    for (int i = 0; i < 1000 && r == 1; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (r == 1) {
      QvTestGuiCancelProgress();  /* no server on the port it chose: give up */
    }
    t.join();
    ASSERT_EQ(r, QUORL_CONFIG_BLOCK_SIZE) << "no connection to " << QVIEW_DEFAULT_PORT;
    ASSERT_EQ(s0.pfStart(&s0), 0);
    const std::string sFirst = "Quorl telnet server of the simulated probe\r\n";
    std::string sGot = ReadUntil(s0, sFirst.size() + 7);
    EXPECT_EQ(sGot.substr(0, sFirst.size()), sFirst);
    EXPECT_NE(sGot.find("Hello\r\n"), std::string::npos) << sGot;
    s0.pfClose(&s0);
    EXPECT_EQ(H.Stop(), 0);
    return;
  }
  {
    // A trial run of the same unshare and ip commands; its exit code decides whether the real run
    // is possible, and its first output line gives the reason for the skip.
    TestPeer Probe;
    ASSERT_TRUE(Probe.Start({"sh", "-c", "unshare -rn sh -c 'ip link set lo up' 2>&1"}));
    std::string sWhy = Probe.ReadLine(10000);
    if (Probe.Stop(10000) != 0) {
      GTEST_SKIP() << "no private network namespace (unshare -rn refused: " << sWhy
                   << "); the default port 19021 is not tested here";
    }
  }
  char acSelf[4096];
  // readlink writes no terminating zero, hence the byte held back.
  ssize_t n = readlink("/proc/self/exe", acSelf, sizeof(acSelf) - 1);
  ASSERT_GT(n, 0);
  acSelf[n] = 0;
  const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string sFilter = std::string("--gtest_filter=") + pInfo->test_suite_name() + "." + pInfo->name();
  TestPeer Child;
  // The "sh" after the script becomes $0, so "$@" is the program path and the filter, each kept
  // whole even with blanks. exec lets the test program replace the shell, so Stop sees its exit
  // code.
  ASSERT_TRUE(Child.Start({"unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$@\" 2>&1", "sh", acSelf, sFilter},
                          {"QV_IN_NETNS=1"}));
  std::string sOut;
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < Until) {
    std::string l = Child.ReadLine(5000);
    sOut += l + "\n";
    if (l.rfind("[  PASSED  ]", 0) == 0 || l.rfind("[  FAILED  ]", 0) == 0 || l.find("FAILED TEST") != std::string::npos) {
      break;
    }
  }
  EXPECT_EQ(Child.Stop(15000), 0) << sOut;
  // The exit code alone is not enough: a filter that matches no test, or a skipped test, also ends
  // with 0.
  EXPECT_NE(sOut.find("[  PASSED  ] 1 test"), std::string::npos) << sOut;
}

}  // namespace
