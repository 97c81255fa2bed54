/*
 * The wake-up a socket thread waits on together with its socket: a set
 * from another thread ends the wait, the wait takes it (the next one
 * blocks again), and the socket's own readiness is told beside it. Loopback
 * only, every wait bounded.
 */
#include "SYS_SOCKET.h"
#include "NETBASE_TestSockets.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

/* A connected pair on 127.0.0.1: a (client) and b (accepted). */
struct PAIR {
  SYS_SOCKET l = -1, a = -1, b = -1;
  PAIR() {
    l = SYS_SOCKET_Create();
    if (l >= 0 && SYS_SOCKET_Listen(l, 0x7F000001, 0, 1) == 0) {
      a = SYS_SOCKET_Create();
      if (SYS_SOCKET_Connect(a, 0x7F000001, TestLocalPort(l)) == 0) {
        b = SYS_SOCKET_Accept(l, 2000);
      }
    }
  }
  ~PAIR() {
    SYS_SOCKET_Close(b);
    SYS_SOCKET_Close(a);
    SYS_SOCKET_Close(l);
  }
};

}  // namespace

TEST(SYS_SOCKET_WAKE, ASetFromAnotherThreadEndsTheWaitOnce) {
  const int Startups = SYS_TEST_GetSocketStartups();
  SYS_SOCKET_WAKE w;
  ASSERT_EQ(SYS_SOCKET_WakeCreate(&w), 0);
  ASSERT_GE(w.Socket, 0);
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(-1, 0, &w, 20), 0);
  std::thread t([&w] { SYS_SOCKET_WakeSet(&w); SYS_SOCKET_WakeSet(&w); });
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(-1, 0, &w, 10000), SYS_SOCKET_WOKEN);
  t.join();
  /* both sets may have arrived before the first wait returned: at most one more wake */
  int r = SYS_SOCKET_WaitOrWake(-1, 0, &w, 20);
  EXPECT_TRUE(r == 0 || r == SYS_SOCKET_WOKEN) << r;
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(-1, 0, &w, 20), 0);
  SYS_SOCKET_WakeClose(&w);
  EXPECT_EQ(w.Socket, SYS_SOCKET_INVALID);
  EXPECT_EQ(SYS_TEST_GetSocketStartups(), Startups);
  SYS_SOCKET_WakeSet(&w);  /* no socket: nothing */
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(-1, 0, &w, 20), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(-1, 0, nullptr, 20), SYS_SOCKET_ERR_GENERAL);
  EXPECT_EQ(SYS_SOCKET_WakeCreate(nullptr), -1);
}

TEST(SYS_SOCKET_WAKE, TheSocketIsToldBesideTheWake) {
  PAIR p;
  ASSERT_GE(p.b, 0);
  SYS_SOCKET_WAKE w;
  ASSERT_EQ(SYS_SOCKET_WakeCreate(&w), 0);
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(p.b, SYS_SOCKET_WAIT_READ, &w, 20), 0);
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(p.b, SYS_SOCKET_WAIT_READ | SYS_SOCKET_WAIT_WRITE, &w, 10000), SYS_SOCKET_READY);
  ASSERT_EQ(SYS_SOCKET_Send(p.a, "x", 1), 1);
  SYS_SOCKET_WakeSet(&w);
  /* the datagram and the byte may be seen in one wait or two */
  int Seen = 0;
  for (int i = 0; i < 2 && Seen != (SYS_SOCKET_READY | SYS_SOCKET_WOKEN); ++i) {
    int r = SYS_SOCKET_WaitOrWake(p.b, SYS_SOCKET_WAIT_READ, &w, 10000);
    ASSERT_GT(r, 0);
    Seen |= r;
  }
  EXPECT_EQ(Seen, SYS_SOCKET_READY | SYS_SOCKET_WOKEN);
  char c = 0;
  EXPECT_EQ(SYS_SOCKET_Receive(p.b, &c, 1), 1);
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(p.b, SYS_SOCKET_WAIT_READ, &w, 20), 0);
  /* a closed peer counts as ready; a null wake waits for the socket alone */
  SYS_SOCKET_Close(p.a);
  p.a = -1;
  EXPECT_EQ(SYS_SOCKET_WaitOrWake(p.b, SYS_SOCKET_WAIT_READ, nullptr, 10000), SYS_SOCKET_READY);
  SYS_SOCKET_WakeClose(&w);
}
