/*
 * Connect with retry on the loopback interface: a closed port is tried
 * about every 10 ms until the total time is used up, the abort callback
 * ends it at once, a listener that is there (or comes later) is reached.
 * Attempts are counted through the socket layer's creation seam.
 */
#include "SYS_SOCKET.h"
#include "SYS.h"
#include "NETBASE_TestSockets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

/* A loopback port on which nothing listens: one the system gave out and
 * that was closed again. */
int _ClosedPort() {
  SYS_SOCKET s = SYS_SOCKET_Create();
  int Port = -1;
  if (s >= 0 && SYS_SOCKET_Listen(s, 0x7F000001, 0, 1) == 0) {
    Port = TestLocalPort(s);
  }
  SYS_SOCKET_Close(s);
  return Port;
}

int _AbortAfter(uint64_t UserData) {
  int* pCalls = reinterpret_cast<int*>(UserData);
  return ++*pCalls >= 3 ? 1 : 0;
}

TEST(SYS_SOCKET_ConnectRetry, AClosedPortIsTriedEveryTenMillisecondsUntilTheTimeIsUsedUp) {
  int Port = _ClosedPort();
  ASSERT_GT(Port, 0);
  SYS_SOCKET_CONNECT_INFO Ci{};
  Ci.Addr = 0x7F000001;
  Ci.Port = (uint32_t)Port;
  Ci.TotalMs = 1000;
  Ci.RetryMs = 0;  /* taken as 10 */
  int Before = SYS_TEST_GetSocketCreateCount();
  int Startups = SYS_TEST_GetSocketStartups();
  Clock::time_point t0 = Clock::now();
  EXPECT_EQ(SYS_SOCKET_ConnectRetry(&Ci), SYS_SOCKET_CONNECT_ERR_TIMEOUT);
  long Ms = (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  int Attempts = SYS_TEST_GetSocketCreateCount() - Before;
  EXPECT_EQ(Ci.Socket, -1);
  EXPECT_GE(Ms, 1000);
  EXPECT_LE(Ms, 1300);
  EXPECT_GE(Attempts, 60);
  EXPECT_LE(Attempts, 125) << "about one attempt per period, no spinning";
  EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups) << "every attempt's socket was closed";
}

TEST(SYS_SOCKET_ConnectRetry, TheAbortCallbackEndsItAtOnce) {
  int Port = _ClosedPort();
  ASSERT_GT(Port, 0);
  int Calls = 0;
  SYS_SOCKET_CONNECT_INFO Ci{};
  Ci.pfAbort = _AbortAfter;
  Ci.UserData = reinterpret_cast<uint64_t>(&Calls);
  Ci.Addr = 0x7F000001;
  Ci.Port = (uint32_t)Port;
  Ci.TotalMs = 60000;
  Clock::time_point t0 = Clock::now();
  EXPECT_EQ(SYS_SOCKET_ConnectRetry(&Ci), SYS_SOCKET_CONNECT_ERR_ABORTED);
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Ci.Socket, -1);
}

TEST(SYS_SOCKET_ConnectRetry, AListenerIsReachedAlsoWhenItComesLater) {
  SYS_SOCKET l = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Listen(l, 0x7F000001, 0, 1), 0);
  int Port = TestLocalPort(l);
  SYS_SOCKET_CONNECT_INFO Ci{};
  Ci.Addr = 0x7F000001;
  Ci.Port = (uint32_t)Port;
  Ci.TotalMs = 1000;
  ASSERT_EQ(SYS_SOCKET_ConnectRetry(&Ci), 0);
  SYS_SOCKET c = SYS_SOCKET_Accept(l, 1000);
  ASSERT_GE(c, 0);
  EXPECT_EQ(SYS_SOCKET_Send(Ci.Socket, "x", 1), 1) << "connected and blocking";
  char b = 0;
  EXPECT_EQ(SYS_SOCKET_Receive(c, &b, 1), 1);
  SYS_SOCKET_Close(c);
  SYS_SOCKET_Close(Ci.Socket);
  SYS_SOCKET_Close(l);

  /* The port is closed now; a listener on it appears after 200 ms. */
  std::thread Late([Port] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SYS_SOCKET s = SYS_SOCKET_Create();
    if (SYS_SOCKET_Listen(s, 0x7F000001, Port, 1) == 0) {
      SYS_SOCKET a = SYS_SOCKET_Accept(s, 3000);
      SYS_SOCKET_Close(a);
    }
    SYS_SOCKET_Close(s);
  });
  Ci = SYS_SOCKET_CONNECT_INFO{};
  Ci.Addr = 0x7F000001;
  Ci.Port = (uint32_t)Port;
  Ci.TotalMs = 2000;
  EXPECT_EQ(SYS_SOCKET_ConnectRetry(&Ci), 0);
  SYS_SOCKET_Close(Ci.Socket);
  Late.join();
}

}  // namespace
