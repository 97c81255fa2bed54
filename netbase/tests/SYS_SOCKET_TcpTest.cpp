/*
 * Socket layer against real peers on the loopback interface: python3's
 * socket module, OpenBSD netcat and socat. Ports are chosen by the system
 * (port 0) and every wait is bounded.
 */
#include "SYS_SOCKET.h"
#include "SYS.h"
#include "NETBASE_TestSockets.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down, on the steady clock, so a change of the system time does not
// disturb the limits checked with it.
long _MsSince(Clock::time_point t) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The count includes "." and ".." and the descriptor opendir itself uses. That surplus is the same
// on each call, so only the difference between two counts means something. Gives -1 when the
// folder cannot be opened.
int _CountFds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) {
    return -1;
  }
  while (readdir(d) != nullptr) {
    n++;
  }
  closedir(d);
  return n;
}

/* Python client: connects to argv[1], prints its own port, sends "hi",
 * waits for one byte, then closes normally or with a reset (argv[2]). */
const char* _sClientThenClose =
    "import socket,struct,sys\n"
    "c=socket.create_connection(('127.0.0.1',int(sys.argv[1])),timeout=5)\n"
    "print(c.getsockname()[1])\n"
    "c.sendall(b'hi')\n"
    "c.recv(1)\n"
    "if sys.argv[2]=='reset':\n"
    "  c.setsockopt(socket.SOL_SOCKET,socket.SO_LINGER,struct.pack('ii',1,0))\n"
    "c.close()\n"
    "print('done')\n";

}  // namespace

TEST(SYS_SOCKET, AcceptWithoutClientTimesOutAfterItsTime) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  auto t0 = Clock::now();
  // An accept whose time runs out gives the would-block code, while ReceiveTimeout has a time-out
  // code of its own.
  EXPECT_EQ(SYS_SOCKET_Accept(L.s, 100), SYS_SOCKET_ERR_WOULD_BLOCK);
  long Ms = _MsSince(t0);
  // A little under 100 ms is allowed for rounding; the upper limit leaves room for a busy machine.
  EXPECT_GE(Ms, 95);
  EXPECT_LT(Ms, 2000);
}

TEST(SYS_SOCKET, PeerCloseAndPeerResetAreTold) {
  struct CASE {
    const char* sMode;
    int         Expect;
  } aCase[] = {
    {"close", 0},
    {"reset", SYS_SOCKET_ERR_RESET},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sMode);
    TestListener L;
    ASSERT_GT(L.Port, 0);
    TestPeer Peer;
    ASSERT_TRUE(Peer.StartPython(_sClientThenClose, {std::to_string(L.Port), c.sMode}));
    SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 5000);
    ASSERT_GE(s, 0);
    // The client prints its port before it sends, so this line can be read before any data is
    // exchanged.
    int PeerPort = std::atoi(Peer.ReadLine().c_str());
    uint32_t Addr = 0;
    int Port = 0;
    EXPECT_EQ(SYS_SOCKET_GetPeerAddr(s, &Addr, &Port), 0);
    EXPECT_EQ(Addr, 0x7F000001u);
    EXPECT_EQ(Port, PeerPort);
    char ac[16];
    EXPECT_EQ(SYS_SOCKET_ReceiveTimeout(s, ac, 2, 5000), 2);
    EXPECT_EQ(std::string(ac, 2), "hi");
    // Releases the client from its recv(1). It has then read everything, which matters: on Linux,
    // closing with unread data sends a reset even without the linger option.
    EXPECT_EQ(SYS_SOCKET_Send(s, "x", 1), 1);
    // "done" is printed after the close, so the end or the reset is already on its way when the
    // wait starts.
    EXPECT_EQ(Peer.ReadLine(), "done");
    EXPECT_EQ(SYS_SOCKET_WaitReadable(s, 5000), 1);
    // Both endings make the socket readable, and only the receive tells them apart: 0 for an
    // orderly end, the reset code when the peer lingered for 0 seconds.
    EXPECT_EQ(SYS_SOCKET_Receive(s, ac, sizeof(ac)), c.Expect);
    SYS_SOCKET_Close(s);
    EXPECT_EQ(Peer.Stop(5000), 0);
  }
}

TEST(SYS_SOCKET, ListenOnAPortAnotherProgramListensOnFails) {
  TestPeer Peer;
  ASSERT_TRUE(Peer.StartPython(
      "import socket,sys\n"
      "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
      "s.bind(('127.0.0.1',0)); s.listen(1)\n"
      "print(s.getsockname()[1])\n"
      "sys.stdin.read()\n"));
  int Port = std::atoi(Peer.ReadLine().c_str());
  ASSERT_GT(Port, 0);
  SYS_SOCKET s = SYS_SOCKET_Create();
  ASSERT_GE(s, 0);
  EXPECT_EQ(SYS_SOCKET_Listen(s, 0x7F000001, Port, 1), SYS_SOCKET_ERR_GENERAL);
  // Address 0 means all interfaces, which overlaps the loopback address the other program listens
  // on, so this has to fail too.
  EXPECT_EQ(SYS_SOCKET_Listen(s, 0, Port, 1), SYS_SOCKET_ERR_GENERAL);
  SYS_SOCKET_Close(s);
  EXPECT_EQ(Peer.Stop(5000), 0);
  /* Once the other program is gone the port can be used at once. */
  s = SYS_SOCKET_Create();
  // Uses the very port that was refused above, on a new socket.
  EXPECT_EQ(SYS_SOCKET_Listen(s, 0x7F000001, Port, 1), 0);
  SYS_SOCKET_Close(s);
}

TEST(SYS_SOCKET, ReceiveTimeoutIsBoundedAndLeavesTheSocketBlocking) {
  struct CASE {
    const char* sName;
    const char* sPeerAction;  /* what the python peer does after connecting */
    int         TimeoutMs;
    int         Expect;       /* result of ReceiveTimeout */
    long        MaxMs;        /* it returns well within this */
    long        MinMs;
  } aCase[] = {
    {"data waiting", "c.sendall(b'abc')", 5000, 3, 2500, 0},
    {"silent peer", "pass", 200, SYS_SOCKET_ERR_TIMEOUT, 2500, 190},
    {"peer closed", "c.close()", 5000, 0, 2500, 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    TestListener L;
    ASSERT_GT(L.Port, 0);
    TestPeer Peer;
    std::string Script = std::string("import socket,sys\n"
                                     "c=socket.create_connection(('127.0.0.1',int(sys.argv[1])),timeout=5)\n") +
                         c.sPeerAction + "\nprint('ready')\nsys.stdin.read()\n";
    ASSERT_TRUE(Peer.StartPython(Script, {std::to_string(L.Port)}));
    SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 5000);
    ASSERT_GE(s, 0);
    ASSERT_EQ(Peer.ReadLine(), "ready");
    // Waits until the data or the end of the stream is really there, so the timing below measures
    // the receive alone. The silent peer would never become readable.
    if (c.Expect != SYS_SOCKET_ERR_TIMEOUT) {
      ASSERT_EQ(SYS_SOCKET_WaitReadable(s, 5000), 1);
    }
    char ac[16];
    auto t0 = Clock::now();
    EXPECT_EQ(SYS_SOCKET_ReceiveTimeout(s, ac, sizeof(ac), c.TimeoutMs), c.Expect);
    long Ms = _MsSince(t0);
    // The two cases with a limit of 5000 ms must return within 2500, so a receive that sits out
    // its time despite a ready socket is noticed.
    EXPECT_LT(Ms, c.MaxMs);
    EXPECT_GE(Ms, c.MinMs);
    // The descriptor must be in blocking mode after the call, whatever the result was.
    EXPECT_EQ(fcntl(s, F_GETFL) & O_NONBLOCK, 0);
    SYS_SOCKET_Close(s);
  }
}

TEST(SYS_SOCKET, IPv6ListenerAcceptsLoopbackButNoIPv4Client) {
  SYS_SOCKET l = SYS_SOCKET_CreateIPv6();
  const uint8_t abLoop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  // The first socket only finds out whether ::1 can be used here; if creating it or listening
  // fails, the test is skipped.
  if (l >= 0 && SYS_SOCKET_ListenIPv6(l, abLoop, 0, 1) != 0) {
    SYS_SOCKET_Close(l);
    l = -1;
  }
  if (l < 0) {
    GTEST_SKIP() << "this machine has no IPv6 loopback";
  }
  SYS_SOCKET_Close(l);
  l = SYS_SOCKET_CreateIPv6();
  ASSERT_GE(l, 0);
  // The all-zero address takes clients on all interfaces. This is where IPv4 clients could come in
  // as mapped addresses, so the refusal below means something.
  const uint8_t abAny[16] = {0};
  ASSERT_EQ(SYS_SOCKET_ListenIPv6(l, abAny, 0, 4), 0);
  int Port = TestLocalPort(l);
  ASSERT_GT(Port, 0);
  TestPeer Peer;
  ASSERT_TRUE(Peer.StartPython(
      "import socket,sys\n"
      "p=int(sys.argv[1])\n"
      "try:\n"
      "  socket.create_connection(('127.0.0.1',p),timeout=2); print('v4 connected')\n"
      "except OSError: print('v4 refused')\n"
      "c=socket.create_connection(('::1',p),timeout=5)\n"
      "print('v6 %d' % c.getsockname()[1])\n"
      "sys.stdin.read()\n",
      {std::to_string(Port)}));
  // The script tries IPv4 first. Had that worked, the accept below would have picked up the wrong
  // client.
  EXPECT_EQ(Peer.ReadLine(), "v4 refused");
  SYS_SOCKET s = SYS_SOCKET_Accept(l, 5000);
  ASSERT_GE(s, 0);
  std::string V6 = Peer.ReadLine();
  ASSERT_EQ(V6.substr(0, 3), "v6 ");
  uint8_t ab[16];
  int PeerPort = 0;
  ASSERT_EQ(SYS_SOCKET_GetPeerAddrIPv6(s, ab, &PeerPort), 0);
  EXPECT_EQ(memcmp(ab, abLoop, 16), 0);
  // The port starts at index 3, right after "v6 ".
  EXPECT_EQ(PeerPort, std::atoi(V6.c_str() + 3));
  EXPECT_EQ(SYS_SOCKET_GetPeerAddr(s, nullptr, nullptr), SYS_SOCKET_ERR_GENERAL);  /* not an IPv4 peer */
  SYS_SOCKET_Close(s);
  SYS_SOCKET_Close(l);
}

TEST(SYS_SOCKET, SendToAResetPeerFailsAndTheProcessSurvives) {
  // With the default action, a SIGPIPE would end the whole test program, so the send has to keep
  // the signal from being raised.
  signal(SIGPIPE, SIG_DFL);
  TestListener L;
  ASSERT_GT(L.Port, 0);
  TestPeer Peer;
  ASSERT_TRUE(Peer.StartPython(
      "import socket,struct,sys\n"
      "c=socket.create_connection(('127.0.0.1',int(sys.argv[1])),timeout=5)\n"
      "c.setsockopt(socket.SOL_SOCKET,socket.SO_LINGER,struct.pack('ii',1,0))\n"
      "c.close()\n"
      "print('gone')\n",
      {std::to_string(L.Port)}));
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 5000);
  ASSERT_GE(s, 0);
  ASSERT_EQ(Peer.ReadLine(), "gone");
  char ab[1024] = {0};
  int r = 0;
  // The first sends may still succeed until the reset has been noticed. The loop ends at the first
  // failure and gives up after 200 tries, about one second of waiting.
  for (int i = 0; i < 200 && r >= 0; i++) {
    r = SYS_SOCKET_Send(s, ab, sizeof(ab));
    if (r >= 0) {
      SYS_Sleep(5);
    }
  }
  EXPECT_EQ(r, SYS_SOCKET_ERR_GENERAL);
  SYS_SOCKET_Close(s);
}

TEST(SYS_SOCKET, ClosingAListenerEndsABlockedAcceptQuickly) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  // The thread works with its own copy, because L.s is overwritten while it runs.
  SYS_SOCKET l = L.s;
  auto Done = std::async(std::launch::async, [l] { return SYS_SOCKET_Accept(l, 20000); });
  // Gives the thread time to get into the accept before the listener is closed.
  SYS_Sleep(100);
  auto t0 = Clock::now();
  SYS_SOCKET_Close(L.s);
  // Keeps the destructor of L from closing the same socket number a second time.
  L.s = -1;
  ASSERT_EQ(Done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The accept would wait 20 seconds by itself, so an end within 2 can only come from the close.
  EXPECT_LT(_MsSince(t0), 2000);
  EXPECT_EQ(Done.get(), SYS_SOCKET_ERR_GENERAL);
}

/* A close from another thread ends the calls blocked on the socket; the
 * descriptor is released by the last of them, never under a running call
 * (ThreadSanitizer checks the hand-over), and nothing leaks. */
TEST(SYS_SOCKET, ClosingASocketEndsABlockedReceive) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  // Taken while the listener is open and before any pair exists, so equal numbers at the end mean
  // that every pair is gone.
  const int Fds      = _CountFds();
  const int Startups = SYS_TEST_GetSocketStartups();
  const int NumPairs = 4;
  std::vector<SYS_SOCKET> aClient, aServer;
  for (int i = 0; i < NumPairs; i++) {
    aClient.push_back(SYS_SOCKET_Create());
    ASSERT_EQ(SYS_SOCKET_Connect(aClient.back(), 0x7F000001, L.Port), 0);
    aServer.push_back(SYS_SOCKET_Accept(L.s, 5000));
    ASSERT_GE(aServer.back(), 0);
  }
  // Two threads in calls on each socket: a plain receive and one with a
  // time-out (which waits in select between its tries).
  std::atomic<int> Running{0};
  std::vector<std::future<int>> aDone;
  for (SYS_SOCKET s : aServer) {
    for (int Kind = 0; Kind < 2; Kind++) {
      // s and Kind are copied because the loops move on while the thread runs; Running is shared,
      // so it has to outlive the threads.
      aDone.push_back(std::async(std::launch::async, [s, Kind, &Running] {
        char ac[8];
        // Counts up before the call, so it tells that a thread is about to receive, not that it is
        // blocked; the sleep of 50 ms after the waiting loop covers the gap.
        Running++;
        return Kind == 0 ? SYS_SOCKET_Receive(s, ac, sizeof(ac)) : SYS_SOCKET_ReceiveTimeout(s, ac, sizeof(ac), 20000);
      }));
    }
  }
  // Four sockets with two threads each: all 8 must have started.
  while (Running.load() < 2 * NumPairs) {
    SYS_Sleep(1);
  }
  SYS_Sleep(50);
  std::thread Closer([&] {
    for (SYS_SOCKET s : aServer) {
      SYS_SOCKET_Close(s);
    }
  });
  for (std::future<int>& Done : aDone) {
    // The limit lies far below the 20 seconds of the timed receive, so running out of time cannot
    // pass for being ended by the close.
    ASSERT_EQ(Done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // No client ever sends, so a positive count would be wrong. An end of stream (0) and an error
    // code are both accepted, since either may be what the blocked call sees.
    EXPECT_LE(Done.get(), 0);
  }
  // After this every close has returned, so the checks below cannot overlap with one.
  Closer.join();
  // Closed: a later call fails at once, a second close changes nothing.
  char ac[8];
  auto Start = Clock::now();
  EXPECT_EQ(SYS_SOCKET_ReceiveTimeout(aServer[0], ac, sizeof(ac), 2000), SYS_SOCKET_ERR_GENERAL);
  // Half of the 2000 ms allowed: the call must fail at once, not wait on a closed socket.
  EXPECT_LT(_MsSince(Start), 1000);
  SYS_SOCKET_Close(aServer[0]);
  for (SYS_SOCKET c : aClient) {
    SYS_SOCKET_Close(c);
  }
  EXPECT_EQ(_CountFds(), Fds);
  EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups);
}

TEST(SYS_SOCKET, ThousandConnectCloseCyclesLeakNothing) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  const int Fds      = _CountFds();
  const int Startups = SYS_TEST_GetSocketStartups();
  for (int i = 0; i < 1000; i++) {
    SYS_SOCKET c = SYS_SOCKET_Create();
    ASSERT_GE(c, 0);
    // Connecting and accepting in one thread works because the system completes the connection in
    // the listener's queue before anyone accepts it.
    ASSERT_EQ(SYS_SOCKET_Connect(c, 0x7F000001, L.Port), 0);
    SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 2000);
    ASSERT_GE(s, 0);
    SYS_SOCKET_Close(s);
    SYS_SOCKET_Close(c);
  }
  // A single descriptor lost per cycle would show up here as 1000.
  EXPECT_EQ(_CountFds(), Fds);
  EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups);
}

TEST(SYS_SOCKET, SocketsAreCloseOnExec) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  // Without this flag a program started later, such as a test peer, would inherit the socket and
  // keep the connection or port open after it is closed here.
  EXPECT_NE(fcntl(L.s, F_GETFD) & FD_CLOEXEC, 0);
  SYS_SOCKET c = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Connect(c, 0x7F000001, L.Port), 0);
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 2000);
  ASSERT_GE(s, 0);
  EXPECT_NE(fcntl(c, F_GETFD) & FD_CLOEXEC, 0);
  // On Linux an accepted socket does not take this flag over from its listener, so it is checked
  // separately.
  EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0);
  int On = 0;
  int Len = (int)sizeof(On);
  EXPECT_EQ(WS2_getsockopt(s, IPPROTO_TCP, TCP_NODELAY, (char*)&On, &Len), 0);
  // With TCP_NODELAY on, small packets go out at once instead of being held back to be joined.
  EXPECT_NE(On, 0);
  SYS_SOCKET_Close(s);
  SYS_SOCKET_Close(c);
}

TEST(SYS_SOCKET, LingerIsSetOnTheConnectionAndRefusedOnAClosedSocket) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  SYS_SOCKET c = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Connect(c, 0x7F000001, L.Port), 0);
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 2000);
  ASSERT_GE(s, 0);
  // 0 is the special value: linger stays switched on with no time, which makes a close reset the
  // connection. It must not be taken as "off".
  for (uint16_t Seconds : {1, 0, 30}) {
    SCOPED_TRACE(Seconds);
    ASSERT_EQ(SYS_SOCKET_SetLinger(s, Seconds), 0);
    struct linger Native = {};
    socklen_t Len = sizeof(Native);
    // Asks the system directly, so the check does not rest on the layer under test.
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_LINGER, &Native, &Len), 0);
    EXPECT_NE(Native.l_onoff, 0);
    EXPECT_EQ(Native.l_linger, Seconds);
  }
  SYS_SOCKET_Close(s);
  SYS_SOCKET_Close(c);
  // The number of the closed socket is used again on purpose; no socket is opened in between that
  // could have received the same number.
  EXPECT_EQ(SYS_SOCKET_SetLinger(s, 1), SYS_SOCKET_ERR_GENERAL);
}

TEST(SYS_SOCKET, MissingSocketLibraryGivesFallbacks) {
  SYS_TEST_SetLibraryMissing("Ws2_32.dll", 1);
  // Drops the functions already loaded, so that the next use tries to load and finds the library
  // missing.
  SYS_FreeLibraries();
  EXPECT_EQ(SYS_LoadWs2Funcs()->hModule, nullptr);
  EXPECT_EQ(SYS_SOCKET_Create(), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_CreateIPv6(), SYS_SOCKET_ERR_GENERAL);
  // Without the library the conversions return their argument unchanged. Once it is back, 0x1234
  // becomes 0x3412 on a little-endian machine.
  EXPECT_EQ(WS2_htons(0x1234), 0x1234);
  EXPECT_EQ(WS2_ntohs(0x1234), 0x1234);
  EXPECT_EQ(WS2_htonl(0x12345678u), 0x12345678u);
  EXPECT_EQ(WS2_ntohl(0x12345678u), 0x12345678u);
  EXPECT_EQ(WS2_WSAStartup(0x0202, nullptr), SYS_SOCKET_ERR_GENERAL);
  // No socket was created here, so 5 is just a number; the calls must fail before its value
  // matters.
  EXPECT_EQ(SYS_SOCKET_Listen(5, 0, 0, 1), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_Accept(5, 10), SYS_SOCKET_ERR_GENERAL);
  // This setting holds for the whole process, so it has to be undone and the library loaded anew
  // before other tests run.
  SYS_TEST_SetLibraryMissing("Ws2_32.dll", 0);
  SYS_FreeLibraries();
  EXPECT_NE(SYS_LoadWs2Funcs()->hModule, nullptr);
  EXPECT_EQ(WS2_htons(0x1234), 0x3412);
  SYS_SOCKET s = SYS_SOCKET_Create();
  EXPECT_GE(s, 0);
  SYS_SOCKET_Close(s);
}

TEST(SYS_SOCKET, NetcatClientDataArrivesWhole) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  TestPeer Nc;
  ASSERT_TRUE(Nc.Start({"nc", "-N", "-w", "5", "127.0.0.1", std::to_string(L.Port)}));
  ASSERT_TRUE(Nc.Write("$qSupported#37"));
  // With -N, netcat shuts down its sending side at the end of its input; that is what ends the
  // receive loop below with 0.
  Nc.CloseInput();
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 5000);
  ASSERT_GE(s, 0);
  std::string Got;
  char ac[64];
  int r;
  // TCP keeps no message borders, so the text may come in several pieces. A positive result is a
  // piece, 0 the end of the stream, a negative one an error.
  while ((r = SYS_SOCKET_ReceiveTimeout(s, ac, sizeof(ac), 5000)) > 0) {
    Got.append(ac, (size_t)r);
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Got, "$qSupported#37");
  SYS_SOCKET_Close(s);
  EXPECT_EQ(Nc.Stop(5000), 0);
}

TEST(SYS_SOCKET, SocatEchoPeerReturnsWhatWeSend) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  TestPeer Socat;
  ASSERT_TRUE(Socat.Start({"socat", "-T", "5", "TCP:127.0.0.1:" + std::to_string(L.Port), "EXEC:cat"}));
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 5000);
  ASSERT_GE(s, 0);
  std::string Msg(10000, 'x');
  for (size_t i = 0; i < Msg.size(); i++) {
    // A repeating alphabet instead of one letter, so a piece that is lost, doubled or moved
    // changes the text.
    Msg[i] = (char)('a' + i % 26);
  }
  size_t Sent = 0;
  while (Sent < Msg.size()) {
    // A send may take fewer bytes than offered, so the loop goes on from what was really sent.
    int r = SYS_SOCKET_Send(s, Msg.data() + Sent, (int)(Msg.size() - Sent));
    ASSERT_GT(r, 0);
    Sent += (size_t)r;
  }
  std::string Got;
  char ac[4096];
  // The peer keeps the connection open, so the loop stops by the number of bytes, not by an end of
  // stream.
  while (Got.size() < Msg.size()) {
    int r = SYS_SOCKET_ReceiveTimeout(s, ac, sizeof(ac), 5000);
    ASSERT_GT(r, 0);
    Got.append(ac, (size_t)r);
  }
  EXPECT_EQ(Got, Msg);
  SYS_SOCKET_Close(s);
  Socat.Stop(5000);
}

TEST(SYS_SOCKET, NonBlockingConnectToAPythonServerAndToAClosedPort) {
  TestPeer Server;
  ASSERT_TRUE(Server.StartPython(
      "import socket\n"
      "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(1)\n"
      "print(s.getsockname()[1])\n"
      "s.settimeout(5); c,_=s.accept(); c.settimeout(5)\n"
      "c.sendall(c.recv(64).upper())\n"
      "c.close()\n"));
  int Port = std::atoi(Server.ReadLine().c_str());
  ASSERT_GT(Port, 0);
  SYS_SOCKET c = SYS_SOCKET_Create();
  ASSERT_GE(c, 0);
  ASSERT_EQ(SYS_SOCKET_SetNonBlocking(c), 0);
  int r = SYS_SOCKET_Connect(c, 0x7F000001, Port);
  // On the loopback interface the connect may be finished at once; otherwise it is still under
  // way, which is told as would-block.
  EXPECT_TRUE(r == 0 || WS2_WSAGetLastError() == SYS_WSAEWOULDBLOCK);
  // Writable means that the attempt has ended, whether well or badly, as the second half of this
  // test shows.
  EXPECT_EQ(SYS_SOCKET_WaitWritable(c, 5000), 1);
  // Back to blocking, so that the send and receive below can wait for the peer.
  ASSERT_EQ(SYS_SOCKET_SetBlocking(c), 0);
  EXPECT_EQ(SYS_SOCKET_Send(c, "ping", 4), 4);
  char ac[8];
  EXPECT_EQ(SYS_SOCKET_ReceiveTimeout(c, ac, sizeof(ac), 5000), 4);
  EXPECT_EQ(std::string(ac, 4), "PING");
  SYS_SOCKET_Close(c);
  EXPECT_EQ(Server.Stop(5000), 0);

  /* The server is gone: a connect to its port fails; the wait reports it as
   * ready and the first send tells the failure. */
  c = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_SetNonBlocking(c), 0);
  SYS_SOCKET_Connect(c, 0x7F000001, Port);
  EXPECT_EQ(SYS_SOCKET_WaitWritable(c, 5000), 1);
  SYS_SOCKET_SetBlocking(c);
  // Sends no data at all; the call still picks up the error left by the failed connect.
  EXPECT_EQ(SYS_SOCKET_Send(c, "", 0), SYS_SOCKET_ERR_GENERAL);
  SYS_SOCKET_Close(c);
}

TEST(SYS_SOCKET, WaitsTellReadyAndTimeOut) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  SYS_SOCKET c = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Connect(c, 0x7F000001, L.Port), 0);
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 2000);
  ASSERT_GE(s, 0);
  EXPECT_EQ(SYS_SOCKET_WaitReadable(s, 50), 0);
  // Nothing has been sent yet, so the send buffer has room and the wait ends at once.
  EXPECT_EQ(SYS_SOCKET_WaitWritable(s, 50), 1);
  EXPECT_EQ(SYS_SOCKET_Send(c, "z", 1), 1);
  EXPECT_EQ(SYS_SOCKET_WaitReadable(s, 2000), 1);
  EXPECT_EQ(SYS_SOCKET_SetNonBlocking(s), 0);
  char ac[4];
  EXPECT_EQ(SYS_SOCKET_Receive(s, ac, sizeof(ac)), 1);
  // The receive before it took the only byte; a non-blocking socket then gives would-block instead
  // of waiting.
  EXPECT_EQ(SYS_SOCKET_Receive(s, ac, sizeof(ac)), SYS_SOCKET_ERR_WOULD_BLOCK);
  /* A receive time-out set on a blocking socket is told as SYS_SOCKET_ERR_TIMEOUT. */
  EXPECT_EQ(SYS_SOCKET_SetBlocking(s), 0);
  uint32_t Ms = 100;
  // The time is passed the Winsock way, as a 32-bit count of milliseconds. Linux itself expects a
  // timeval, so the wrapper has to convert it.
  EXPECT_EQ(WS2_setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&Ms, 4), 0);
  EXPECT_EQ(SYS_SOCKET_Receive(s, ac, sizeof(ac)), SYS_SOCKET_ERR_TIMEOUT);
  EXPECT_EQ(SYS_SOCKET_WaitReadable(-5, 10), SYS_SOCKET_ERR_GENERAL);
  SYS_SOCKET_Close(s);
  SYS_SOCKET_Close(c);
}

TEST(SYS_SOCKET, ReceiveTimeoutDoesNotDisturbASenderOnTheSameSocket) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  SYS_SOCKET c = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Connect(c, 0x7F000001, L.Port), 0);
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 2000);
  ASSERT_GE(s, 0);
  // 8 MiB, meant to be more than the socket buffers hold, so the sender has to wait for the
  // reader.
  const size_t Total = 8u * 1024 * 1024;
  std::atomic<bool> Sending{true};
  /* s sends a lot (blocking, so the send buffer fills up) while this thread
   * waits for data on s that never comes. */
  auto Sender = std::async(std::launch::async, [s, &Sending, Total] {
    std::vector<char> ab(64 * 1024, 's');
    size_t Done = 0;
    int    Bad  = 0;
    while (Done < Total) {
      // The last piece is cut to what is left, so exactly Total bytes go out and the reader's
      // count can be compared with it.
      int r = SYS_SOCKET_Send(s, ab.data(), (int)std::min(ab.size(), Total - Done));
      if (r <= 0) {
        Bad = r;
        break;
      }
      Done += (size_t)r;
    }
    // Lets the loop on the main thread stop before its 2000 rounds are over.
    Sending = false;
    return Bad;
  });
  auto Reader = std::async(std::launch::async, [c, Total] {
    std::vector<char> ab(16 * 1024);
    size_t Got = 0;
    while (Got < Total) {
      int r = SYS_SOCKET_ReceiveTimeout(c, ab.data(), (int)ab.size(), 5000);
      if (r <= 0) {
        break;
      }
      Got += (size_t)r;
      // True for the first read past each multiple of 256 KiB. A read brings 16 KiB at most, so no
      // multiple can be jumped over: going from 250 to 266 KiB leaves a remainder of 10 KiB and
      // sleeps for 1 ms.
      SYS_Sleep(Got % (256 * 1024) < ab.size() ? 1 : 0);  /* a slow reader now and then */
    }
    return Got;
  });
  char ac[8];
  for (int i = 0; i < 2000 && Sending; i++) {
    // c never sends, so each try has to run out of time after 2 ms, even while the other thread is
    // inside a send on s.
    EXPECT_EQ(SYS_SOCKET_ReceiveTimeout(s, ac, sizeof(ac), 2), SYS_SOCKET_ERR_TIMEOUT);
  }
  ASSERT_EQ(Sender.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Had a receive switched the shared socket to non-blocking, a send on a full buffer would have
  // failed and left its error code here.
  EXPECT_EQ(Sender.get(), 0);
  ASSERT_EQ(Reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(Reader.get(), Total);
  SYS_SOCKET_Close(s);
  SYS_SOCKET_Close(c);
}

TEST(SYS_SOCKET, ReceiveAllGathersPiecesAndFailsOnceThePeerCloses) {
  TestListener L;
  ASSERT_GT(L.Port, 0);
  TestPeer Peer;
  ASSERT_TRUE(Peer.StartPython("import socket,sys,time\n"
                               "c=socket.create_connection(('127.0.0.1',int(sys.argv[1])),timeout=5)\n"
                               "c.sendall(b'abc'); time.sleep(0.05); c.sendall(b'defgh')\n"
                               "c.sendall(b'xy'); c.close()\n",
                               {std::to_string(L.Port)}));
  SYS_SOCKET s = SYS_SOCKET_Accept(L.s, 5000);
  ASSERT_GE(s, 0);
  char ac[16] = {0};
  // The 8 bytes come as "abc" and, 50 ms later, "defgh", so a single receive would normally stop
  // at 3. The "xy" behind them must stay in the stream for the next call.
  EXPECT_EQ(SYS_SOCKET_ReceiveAll(s, ac, 8), 8);
  EXPECT_EQ(std::string(ac, 8), "abcdefgh");
  EXPECT_EQ(SYS_SOCKET_ReceiveAll(s, ac, 4), SYS_SOCKET_ERR_GENERAL);  /* two bytes, then the end of the stream */
  SYS_SOCKET_Close(s);
  EXPECT_EQ(Peer.Stop(5000), 0);
}
