/*
 * What a server learns about a connection: its own bound address, the
 * accept that waits without limit (and ends when the listener is closed
 * from another thread), and the user id behind the other end, for peers
 * on IPv4, IPv4 through an IPv6 socket, a local socket pair and (as root)
 * a peer run as another user through setpriv.
 */
#include "SYS_SOCKET.h"
#include "SYS.h"
#include "NETBASE_TestSockets.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace {

/* A python client that connects (family 4 or 6) and waits for the server
 * to close. */
const char* _sClient =
    "import socket,sys\n"
    "fam = socket.AF_INET if sys.argv[2] == '4' else socket.AF_INET6\n"
    "s = socket.socket(fam)\n"
    "s.connect(('127.0.0.1' if fam == socket.AF_INET else '::ffff:127.0.0.1', int(sys.argv[1])))\n"
    "print('connected', flush=True)\n"
    "s.recv(1)\n";

TEST(SYS_SOCKET_Peer, LocalAddressOfAListenerOnPortZero) {
  TestListener l;
  ASSERT_GT(l.Port, 0);
  uint32_t Addr = 0;
  int Port = 0;
  EXPECT_EQ(SYS_SOCKET_GetLocalAddr(l.s, &Addr, &Port), 0);
  EXPECT_EQ(Addr, 0x7F000001u);
  EXPECT_EQ(Port, l.Port);
  EXPECT_EQ(SYS_SOCKET_GetLocalAddr(l.s, nullptr, nullptr), 0);
  EXPECT_EQ(SYS_SOCKET_GetLocalAddr(-1, &Addr, &Port), -1);
}

TEST(SYS_SOCKET_Peer, AcceptWithoutTimeLimitEndsWhenAnotherThreadClosesTheListener) {
  TestListener l;
  ASSERT_GT(l.Port, 0);
  SYS_SOCKET c = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Connect(c, 0x7F000001, l.Port), 0);
  SYS_SOCKET a = SYS_SOCKET_AcceptNoWait(l.s);
  ASSERT_GE(a, 0);
  int On = 0;
  int Len = (int)sizeof(On);
  EXPECT_EQ(WS2_getsockopt(a, IPPROTO_TCP, TCP_NODELAY, (char*)&On, &Len), 0);
  EXPECT_NE(On, 0);
  SYS_SOCKET_Close(a);
  SYS_SOCKET_Close(c);

  std::future<SYS_SOCKET> f = std::async(std::launch::async, [&l] { return SYS_SOCKET_AcceptNoWait(l.s); });
  EXPECT_EQ(f.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "it waits";
  SYS_SOCKET_Close(l.s);
  ASSERT_EQ(f.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(f.get(), -1);
  l.s = -1;
}

TEST(SYS_SOCKET_Peer, UidOfPeersOfThisUser) {
  for (const char* sFamily : {"4", "6"}) {
    SCOPED_TRACE(sFamily);
    TestListener l;
    ASSERT_GT(l.Port, 0);
    TestPeer Client;
    ASSERT_TRUE(Client.StartPython(_sClient, {std::to_string(l.Port), sFamily}));
    ASSERT_EQ(Client.ReadLine(), "connected");
    SYS_SOCKET a = SYS_SOCKET_Accept(l.s, 3000);
    ASSERT_GE(a, 0);
    uint32_t Uid = 12345;
    EXPECT_EQ(SYS_SOCKET_GetPeerUid(a, &Uid), 0);
    EXPECT_EQ(Uid, (uint32_t)geteuid());
    SYS_SOCKET_Close(a);
  }
  int afd[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, afd), 0);
  uint32_t Uid = 12345;
  EXPECT_EQ(SYS_SOCKET_GetPeerUid(afd[0], &Uid), 0);
  EXPECT_EQ(Uid, (uint32_t)geteuid());
  close(afd[0]);
  close(afd[1]);
}

TEST(SYS_SOCKET_Peer, UidOfAPeerOfAnotherUser) {
  if (geteuid() != 0 || TestRunCommand("command -v setpriv >/dev/null") != 0) {
    GTEST_SKIP() << "needs root and setpriv to run a peer as another user";
  }
  TestListener l;
  ASSERT_GT(l.Port, 0);
  TestPeer Client;
  ASSERT_TRUE(Client.Start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c", _sClient,
                            std::to_string(l.Port), "4"}));
  ASSERT_EQ(Client.ReadLine(), "connected");
  SYS_SOCKET a = SYS_SOCKET_Accept(l.s, 3000);
  ASSERT_GE(a, 0);
  uint32_t Uid = 0;
  EXPECT_EQ(SYS_SOCKET_GetPeerUid(a, &Uid), 0);
  EXPECT_EQ(Uid, 65534u);
  SYS_SOCKET_Close(a);
}

TEST(SYS_SOCKET_Peer, NoUidWithoutAPeer) {
  uint32_t Uid = 7;
  TestListener l;
  EXPECT_EQ(SYS_SOCKET_GetPeerUid(l.s, &Uid), -1) << "a listener has no peer";
  EXPECT_EQ(SYS_SOCKET_GetPeerUid(-1, &Uid), -1);
  EXPECT_EQ(SYS_SOCKET_GetPeerUid(l.s, nullptr), -1);
  EXPECT_EQ(Uid, 7u);
}

}  // namespace
