/*
 * UDP sockets and name resolution against a python3 peer on the loopback
 * interface: datagrams arrive whole in both directions with the sender's
 * address, a datagram larger than the buffer fails instead of arriving
 * cut, receive time-outs are bounded, and a missing socket library fails
 * softly. Names resolved are "localhost" and numeric addresses only.
 */
#include "SYS_SOCKET.h"
#include "SYS.h"
#include "NETBASE_TestSockets.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/* Python UDP peer: prints its port; for each datagram prints its length,
 * its hex digits and the sender's port, and answers "reply-" + the first
 * four bytes and then a datagram of 3000 bytes. */
const char* _sUdpPeer =
    "import socket\n"
    "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); s.bind(('127.0.0.1',0)); s.settimeout(5)\n"
    "print(s.getsockname()[1])\n"
    "d,a=s.recvfrom(65536)\n"
    "print(len(d), d.hex(), a[1])\n"
    "s.sendto(b'reply-'+d[:4], a); s.sendto(b'z'*3000, a)\n";

}  // namespace

// The steps follow the peer's script, which takes one datagram, answers twice and ends. Its port
// line is read before its report line, and the two answers are received in the order they were
// sent. Leaving a step out would give the next read the wrong line or datagram.
TEST(SYS_SOCKET_UDP, DatagramsArriveWholeWithTheSenderAndOversizeOnesFail) {
  const int Startups = SYS_TEST_GetSocketStartups();
  TestPeer Peer;
  ASSERT_TRUE(Peer.StartPython(_sUdpPeer));
  int PeerPort = std::atoi(Peer.ReadLine().c_str());
  ASSERT_GT(PeerPort, 0);

  SYS_SOCKET u = SYS_SOCKET_CreateUDP();
  ASSERT_GE(u, 0);
  // Port 0 lets the system pick a free port. Binding before the send makes that port known, so it
  // can be compared with the sender's port the peer reports.
  ASSERT_EQ(SYS_SOCKET_Bind(u, 0x7F000001, 0), 0);
  int OwnPort = TestLocalPort(u);
  ASSERT_GT(OwnPort, 0);
  ASSERT_EQ(SYS_SOCKET_SetTimeouts(u, 5000, 5000), 0);

  std::vector<uint8_t> Data(1400);
  std::string          Hex;
  for (size_t i = 0; i < Data.size(); i++) {
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a lost or shifted piece shows
    // up in the hex text. The first four bytes are 01 08 0F 16.
    Data[i] = (uint8_t)(i * 7 + 1);
    char ac[3];
    snprintf(ac, sizeof(ac), "%02x", Data[i]);
    Hex += ac;
  }
  EXPECT_EQ(SYS_SOCKET_SendTo(u, Data.data(), (int)Data.size(), 0x7F000001, PeerPort), 1400);
  EXPECT_EQ(Peer.ReadLine(), "1400 " + Hex + " " + std::to_string(OwnPort));

  char     ac[1024];
  uint32_t Addr = 0;
  int      Port = 0;
  // Ten bytes are the six of "reply-" and the four the peer echoes. The address comes back in host
  // order, as it was given to the send.
  ASSERT_EQ(SYS_SOCKET_RecvFrom(u, ac, sizeof(ac), &Addr, &Port), 10);
  EXPECT_EQ(std::string(ac, 10), "reply-" + std::string((const char*)Data.data(), 4));
  EXPECT_EQ(Addr, 0x7F000001u);
  EXPECT_EQ(Port, PeerPort);
  EXPECT_EQ(SYS_SOCKET_RecvFrom(u, ac, sizeof(ac), &Addr, &Port), SYS_SOCKET_ERR_GENERAL);  /* 3000 bytes */
  // The error code is read straight after the failed receive, before another socket call can
  // replace it.
  EXPECT_EQ(WS2_WSAGetLastError(), SYS_WSAEMSGSIZE);
  EXPECT_EQ(Peer.Stop(5000), 0);

  SYS_SOCKET_Close(u);
  EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups);
}

TEST(SYS_SOCKET_UDP, ReceiveTimeOutComesBackInTime) {
  SYS_SOCKET u = SYS_SOCKET_CreateUDP();
  ASSERT_GE(u, 0);
  ASSERT_EQ(SYS_SOCKET_Bind(u, 0x7F000001, 0), 0);
  // Nobody sends to this port, so only the time-out can end the receive. The limit of 100 ms below
  // leaves room for scheduling delays on top of the 10 ms.
  ASSERT_EQ(SYS_SOCKET_SetTimeouts(u, 10, 10), 0);
  char ac[16];
  auto Start = Clock::now();
  EXPECT_EQ(SYS_SOCKET_RecvFrom(u, ac, sizeof(ac), nullptr, nullptr), SYS_SOCKET_ERR_TIMEOUT);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count(), 100);
  SYS_SOCKET_Close(u);
}

TEST(SYS_SOCKET_UDP, BindToAPortInUseFails) {
  SYS_SOCKET a = SYS_SOCKET_CreateUDP();
  SYS_SOCKET b = SYS_SOCKET_CreateUDP();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_EQ(SYS_SOCKET_Bind(a, 0x7F000001, 0), 0);
  // Socket a must stay open until here, because the clash exists only while it holds the port.
  EXPECT_EQ(SYS_SOCKET_Bind(b, 0x7F000001, TestLocalPort(a)), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(WS2_WSAGetLastError(), SYS_WSAEADDRINUSE);
  SYS_SOCKET_Close(a);
  SYS_SOCKET_Close(b);
}

TEST(SYS_SOCKET_UDP, ResolvesLocalhostAndDottedAddressesAndBalancesStartups) {
  const int Startups = SYS_TEST_GetSocketStartups();
  struct CASE {
    const char* sHost;
    const char* sService;
    int         Result;
    uint32_t    Addr;
  } aCase[] = {
    {"localhost", nullptr, 0, 0x7F000001u},
    {"127.0.0.1", nullptr, 0, 0x7F000001u},
    {"10.1.2.3", "19020", 0, 0x0A010203u},
    {"", nullptr, SYS_SOCKET_ERR_GENERAL, 0xEEEEEEEEu},
    {nullptr, "19020", SYS_SOCKET_ERR_GENERAL, 0xEEEEEEEEu},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sHost ? c.sHost : "(null)");
    // The filler shows that a failed lookup leaves the caller's address untouched.
    uint32_t Addr = 0xEEEEEEEEu;
    EXPECT_EQ(SYS_SOCKET_ResolveIPv4(c.sHost, c.sService, &Addr), c.Result);
    EXPECT_EQ(Addr, c.Addr);
    EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups);
  }
  EXPECT_EQ(WS2_inet_addr("1.2.3.4"), WS2_htonl(0x01020304u));
  EXPECT_EQ(WS2_inet_addr("no address"), 0xFFFFFFFFu);
}

TEST(SYS_SOCKET_UDP, MissingSocketLibraryFailsSoftly) {
  SYS_TEST_SetLibraryMissing("Ws2_32.dll", 1);
  // Freeing comes after the switch, so that a library loaded by an earlier test is not still in
  // use. The checks are all EXPECT, because an ASSERT would return before the switch is set back
  // and spoil later tests.
  SYS_FreeLibraries();
  const int Startups = SYS_TEST_GetSocketStartups();
  EXPECT_EQ(SYS_SOCKET_CreateUDP(), SYS_SOCKET_INVALID);
  uint32_t Addr = 0;
  EXPECT_EQ(SYS_SOCKET_ResolveIPv4("127.0.0.1", nullptr, &Addr), SYS_SOCKET_ERR_GENERAL);
  char ac[4];
  EXPECT_EQ(SYS_SOCKET_RecvFrom(5, ac, sizeof(ac), &Addr, nullptr), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_SendTo(5, "x", 1, 0x7F000001, 9), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_Bind(5, 0, 0), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_SetTimeouts(5, 1, 1), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(WS2_inet_addr("1.2.3.4"), 0xFFFFFFFFu);
  EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups);
  SYS_TEST_SetLibraryMissing("Ws2_32.dll", 0);
  SYS_FreeLibraries();
  SYS_SOCKET u = SYS_SOCKET_CreateUDP();
  EXPECT_GE(u, 0);
  SYS_SOCKET_Close(u);
}
