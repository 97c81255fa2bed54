/* Console keys. The key wait: the end of redirected input ends it at once,
 * a pipe gives its bytes one by one, and on a terminal one key is read
 * without echo and without Return, with the terminal's mode put back
 * afterwards. The keys of a console loop: a pipe gives its bytes and then
 * the end, the end of input never makes a loop spin (each later poll waits
 * its time-out), no key within the time-out is "none", and a terminal is in
 * non-canonical mode without echo between begin and end, with its mode put
 * back after. */
#include "SYS.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

/* Puts another descriptor on standard input for the life of the object. */
class StdinSwap {
public:
  explicit StdinSwap(int Fd) : m_Saved(dup(STDIN_FILENO)) { dup2(Fd, STDIN_FILENO); }
  ~StdinSwap() {
    dup2(m_Saved, STDIN_FILENO);
    close(m_Saved);
  }

private:
  int m_Saved;
};

TEST(SYS_WaitKey, EndOfInputEndsTheWaitAtOnce) {
  int Fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(Fd, 0);
  {
    StdinSwap Swap(Fd);
    EXPECT_EQ(-1, SYS_WaitKey());
  }
  close(Fd);
}

TEST(SYS_WaitKey, PipeGivesOneByteAtATime) {
  int aFd[2];
  ASSERT_EQ(0, pipe(aFd));
  ASSERT_EQ(3, write(aFd[1], "x\xFFz", 3));
  close(aFd[1]);
  {
    StdinSwap Swap(aFd[0]);
    EXPECT_EQ('x', SYS_WaitKey());
    EXPECT_EQ(0xFF, SYS_WaitKey());  // a byte, never a negative char
    EXPECT_EQ('z', SYS_WaitKey());
    EXPECT_EQ(-1, SYS_WaitKey());
  }
  close(aFd[0]);
}

/* A pseudo terminal: its master (the typist's side) and slave. */
void OpenPty(int* pMaster, int* pSlave) {
  int Master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Master, 0);
  ASSERT_EQ(0, grantpt(Master));
  ASSERT_EQ(0, unlockpt(Master));
  *pSlave = open(ptsname(Master), O_RDWR | O_NOCTTY);
  ASSERT_GE(*pSlave, 0);
  *pMaster = Master;
}

TEST(SYS_WaitKey, TerminalReadsOneKeyWithoutEchoAndRestoresItsMode) {
  int Master = -1, Slave = -1;
  OpenPty(&Master, &Slave);
  struct termios Before;
  ASSERT_EQ(0, tcgetattr(Slave, &Before));
  ASSERT_NE(0u, Before.c_lflag & ICANON);
  ASSERT_NE(0u, Before.c_lflag & ECHO);

  // The key is typed once the wait has switched the terminal, as a user
  // would type it; without Return, which canonical mode would need.
  bool SawRawMode = false;
  std::thread Typist([&] {
    for (int i = 0; i < 2000 && !SawRawMode; i++) {
      struct termios Now;
      SawRawMode = tcgetattr(Slave, &Now) == 0 && (Now.c_lflag & (ICANON | ECHO)) == 0;
      if (!SawRawMode) {
        usleep(1000);
      }
    }
    // Without the switch a Return follows, so that a failing wait fails
    // the test instead of hanging it.
    if (write(Master, "k\n", SawRawMode ? 1 : 2) <= 0) {
      ADD_FAILURE() << "cannot type the key";
    }
  });
  int Key;
  {
    StdinSwap Swap(Slave);
    Key = SYS_WaitKey();
  }
  Typist.join();
  EXPECT_TRUE(SawRawMode);
  EXPECT_EQ('k', Key);

  struct termios After;
  ASSERT_EQ(0, tcgetattr(Slave, &After));
  EXPECT_EQ(Before.c_lflag, After.c_lflag);
  EXPECT_EQ(Before.c_cc[VMIN], After.c_cc[VMIN]);
  // Nothing was echoed back to the terminal.
  fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
  char ac[8];
  EXPECT_LE(read(Master, ac, sizeof(ac)), 0);
  close(Slave);
  close(Master);
}

double MsOf(int (*pf)(uint32_t), uint32_t Arg, int* pResult) {
  auto t0  = std::chrono::steady_clock::now();
  *pResult = pf(Arg);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(SYS_Keys, PipeGivesItsBytesThenTheEndWithoutSpinning) {
  int aFd[2];
  ASSERT_EQ(0, pipe(aFd));
  {
    StdinSwap Swap(aFd[0]);
    SYS_KEYS_Begin();
    int r;
    EXPECT_GE(MsOf(SYS_KEYS_Poll, 30, &r), 25.0);
    EXPECT_EQ(SYS_KEY_NONE, r) << "nothing typed yet";
    ASSERT_EQ(2, write(aFd[1], "q\xFF", 2));
    close(aFd[1]);
    EXPECT_EQ('q', SYS_KEYS_Poll(30));
    EXPECT_EQ(0xFF, SYS_KEYS_Poll(30));
    EXPECT_EQ(SYS_KEY_END, SYS_KEYS_Poll(30));
    for (int i = 0; i < 3; i++) {
      EXPECT_GE(MsOf(SYS_KEYS_Poll, 20, &r), 15.0) << "the end of input is no key that comes at once";
      EXPECT_EQ(SYS_KEY_END, r);
    }
    SYS_KEYS_End();
  }
  close(aFd[0]);
}

TEST(SYS_Keys, DevNullHasEnded) {
  int Fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(Fd, 0);
  {
    StdinSwap Swap(Fd);
    SYS_KEYS_Begin();
    EXPECT_EQ(SYS_KEY_END, SYS_KEYS_Poll(10));
    SYS_KEYS_End();
  }
  close(Fd);
}

TEST(SYS_Keys, TerminalIsRawBetweenBeginAndEnd) {
  int Master = -1, Slave = -1;
  OpenPty(&Master, &Slave);
  struct termios Before;
  ASSERT_EQ(0, tcgetattr(Slave, &Before));
  {
    StdinSwap Swap(Slave);
    SYS_KEYS_Begin();
    struct termios Now;
    ASSERT_EQ(0, tcgetattr(Slave, &Now));
    EXPECT_EQ(0u, Now.c_lflag & (ICANON | ECHO));
    EXPECT_NE(0u, Now.c_lflag & ISIG) << "Ctrl-C still interrupts";
    EXPECT_EQ(SYS_KEY_NONE, SYS_KEYS_Poll(10));
    ASSERT_EQ(1, write(Master, "?", 1));  // no Return needed
    EXPECT_EQ('?', SYS_KEYS_Poll(1000));
    SYS_KEYS_End();
  }
  struct termios After;
  ASSERT_EQ(0, tcgetattr(Slave, &After));
  EXPECT_EQ(Before.c_lflag, After.c_lflag);
  EXPECT_EQ(Before.c_cc[VMIN], After.c_cc[VMIN]);
  fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
  char ac[8];
  EXPECT_LE(read(Master, ac, sizeof(ac)), 0) << "nothing was echoed";
  close(Slave);
  close(Master);
}

}  // namespace
