/* The console key wait: the end of redirected input ends it at once, a pipe
 * gives its bytes one by one, and on a terminal one key is read without
 * echo and without Return, with the terminal's mode put back afterwards. */
#include "SYS.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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

TEST(SYS_WaitKey, TerminalReadsOneKeyWithoutEchoAndRestoresItsMode) {
  int Master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(Master, 0);
  ASSERT_EQ(0, grantpt(Master));
  ASSERT_EQ(0, unlockpt(Master));
  int Slave = open(ptsname(Master), O_RDWR | O_NOCTTY);
  ASSERT_GE(Slave, 0);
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

}  // namespace
