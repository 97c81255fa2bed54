/* Locks: null locks, re-entry, time-outs, and named locks shared between
 * processes, including a holder that dies. */
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <string>
#include <thread>

namespace {

// The process id keeps test runs going on at the same time from sharing a lock. The slash and
// backslash check that separators are allowed in a lock name: process 123 and base "A" give
// "A_123/x\y".
std::string UniqueName(const char* sBase) {
  return std::string(sBase) + "_" + std::to_string(getpid()) + "/x\\y";
}

/* Holds the lock on another thread until told to let go. */
struct Holder {
  // Atomic, because one thread sets each flag while the other polls it.
  std::atomic<int> Locked{0};
  std::atomic<int> Release{0};
  std::thread      Thread;
  // Returns only once the other thread really has the lock, so the tests need no guessed delay.
  // Lock and Unlock are both called on that thread, since ownership belongs to the thread.
  explicit Holder(SYS_MUTEX* pMutex) {
    Thread = std::thread([this, pMutex] {
      SYS_MUTEX_Lock(pMutex, SYS_INFINITE);
      Locked = 1;
      while (!Release) {
        SYS_Sleep(1);
      }
      SYS_MUTEX_Unlock(pMutex);
    });
    while (!Locked) {
      SYS_Sleep(1);
    }
  }
  // After this the lock is free and the thread has ended. The mutex must therefore outlive the
  // Holder, which is why the tests put it in an inner block.
  ~Holder() {
    Release = 1;
    Thread.join();
  }
};

}  // namespace

/* Named locks keep their lock files in a private folder of the test. */
class SYS_NamedMutex : public TempDirTest {
protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Dir is used only after the base SetUp has run, and the variable is set before the test
    // creates its first named lock.
    setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
  }
};

// Locking null succeeds at once even with no time limit, while unlocking it returns 1, the same
// answer as for a lock the caller does not own.
TEST(SYS_Mutex, NullLockLocksAndRefusesUnlock) {
  EXPECT_EQ(0, SYS_MUTEX_Lock(nullptr, 0));
  EXPECT_EQ(0, SYS_MUTEX_Lock(nullptr, SYS_INFINITE));
  EXPECT_EQ(1, SYS_MUTEX_Unlock(nullptr));
  SYS_MUTEX_Delete(nullptr);
  // Delete takes the address of the caller's pointer, so both a null address and a null pointer
  // behind a valid address are tried.
  SYS_MUTEX* pNull = nullptr;
  SYS_MUTEX_Delete(&pNull);
}

TEST_F(SYS_NamedMutex, OwnerReentersAndNeedsOneUnlockPerLock) {
  const char* asName[] = {nullptr, "SysMutexTest_Reenter"};
  // The same steps run for a local lock (null name) and for a named one.
  for (const char* sName : asName) {
    std::string Name = sName ? UniqueName(sName) : std::string();
    SYS_MUTEX* pMutex = SYS_MUTEX_Create(sName ? Name.c_str() : nullptr);
    ASSERT_NE(nullptr, pMutex);
    EXPECT_EQ(sName ? SYS_MUTEX_KIND_NAMED : SYS_MUTEX_KIND_LOCAL, pMutex->Kind);
    EXPECT_EQ(0, SYS_MUTEX_Lock(pMutex, 0));
    // The owner's second lock does not wait, even with time-out 0, but it counts: two unlocks are
    // needed before another thread gets in.
    EXPECT_EQ(0, SYS_MUTEX_Lock(pMutex, 0));
    EXPECT_EQ(0, SYS_MUTEX_Unlock(pMutex));
    /* Still held once: another thread cannot take it. */
    int Other = -1;
    // join comes before Other is read, so the two threads never touch it at the same time.
    std::thread([&] { Other = SYS_MUTEX_Lock(pMutex, 0); }).join();
    EXPECT_EQ((int)SYS_WAIT_TIMEOUT, Other);
    EXPECT_EQ(0, SYS_MUTEX_Unlock(pMutex));
    EXPECT_EQ(1, SYS_MUTEX_Unlock(pMutex));  /* no longer owned */
    std::thread([&] {
      Other = SYS_MUTEX_Lock(pMutex, 0);
      if (Other == 0) {
        // Only the thread that took the lock can give it back, so this has to happen before the
        // thread ends.
        SYS_MUTEX_Unlock(pMutex);
      }
    }).join();
    EXPECT_EQ(0, Other);
    SYS_MUTEX_Delete(&pMutex);
    EXPECT_EQ(nullptr, pMutex);
  }
}

TEST(SYS_Mutex, HeldElsewhereTimesOut) {
  const uint32_t aTimeout[] = {0, 50};
  SYS_MUTEX* pMutex = SYS_MUTEX_Create(nullptr);
  ASSERT_NE(nullptr, pMutex);
  {
    Holder Hold(pMutex);
    EXPECT_EQ(1, SYS_MUTEX_Unlock(pMutex));  /* not the owner */
    for (uint32_t Timeout : aTimeout) {
      int64_t Start = SYS_GetTicks();
      EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_MUTEX_Lock(pMutex, Timeout)) << Timeout;
      // The time-out is in milliseconds and the elapsed time in microseconds: 50 must give at
      // least 50000.
      EXPECT_GE(SYS_GetElapsedUs(Start), (uint64_t)Timeout * 1000) << Timeout;
    }
  }
  // Hold has gone out of scope, so its thread has released the lock.
  EXPECT_EQ(0, SYS_MUTEX_Lock(pMutex, 50));
  EXPECT_EQ(0, SYS_MUTEX_Unlock(pMutex));
  SYS_MUTEX_Delete(&pMutex);
}

TEST(SYS_Mutex, WaiterGetsLockWhenReleased) {
  SYS_MUTEX* pMutex = SYS_MUTEX_Create(nullptr);
  ASSERT_EQ(0, SYS_MUTEX_Lock(pMutex, SYS_INFINITE));
  std::atomic<int> Result{-1};
  std::thread Waiter([&] {
    // The limit is far longer than the 30 ms below, yet it lets the test end if the release never
    // wakes the waiter.
    Result = SYS_MUTEX_Lock(pMutex, 5000);
    SYS_MUTEX_Unlock(pMutex);
  });
  SYS_Sleep(30);
  // Still -1 means that the waiter's Lock has not returned while this thread holds the lock.
  EXPECT_EQ(-1, Result.load());
  SYS_MUTEX_Unlock(pMutex);
  Waiter.join();
  EXPECT_EQ(0, Result.load());
  SYS_MUTEX_Delete(&pMutex);
}

TEST_F(SYS_NamedMutex, SharedByRecordsOfTheSameName) {
  std::string Name = UniqueName("SysMutexTest_Shared");
  SYS_MUTEX* pFirst  = SYS_MUTEX_Create(Name.c_str());
  SYS_MUTEX* pSecond = SYS_MUTEX_Create(Name.c_str());
  SYS_MUTEX* pOther  = SYS_MUTEX_Create((Name + "2").c_str());
  ASSERT_TRUE(pFirst && pSecond && pOther);
  {
    Holder Hold(pFirst);
    // The lock was taken through pFirst, yet pSecond is refused: the name decides, not the record.
    // A name longer by one character is a different lock.
    EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_MUTEX_Lock(pSecond, 20));
    EXPECT_EQ(0, SYS_MUTEX_Lock(pOther, 0));
    EXPECT_EQ(0, SYS_MUTEX_Unlock(pOther));
  }
  EXPECT_EQ(0, SYS_MUTEX_Lock(pSecond, 0));
  EXPECT_EQ(0, SYS_MUTEX_Unlock(pSecond));
  SYS_MUTEX_Delete(&pFirst);
  SYS_MUTEX_Delete(&pSecond);
  SYS_MUTEX_Delete(&pOther);
}

TEST_F(SYS_NamedMutex, LockOfKilledProcessIsTakenByTheNextWaiter) {
  std::string Name = UniqueName("ZelvoGDBServer_LogFile");
  int aPipe[2];
  ASSERT_EQ(0, pipe(aPipe));
  // The child makes its own record after the fork, so the two processes share nothing but the
  // name. One byte through the pipe tells the parent whether the lock is held ('L') or not ('F').
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    SYS_MUTEX* pMutex = SYS_MUTEX_Create(Name.c_str());
    char c = (pMutex && SYS_MUTEX_Lock(pMutex, 1000) == 0) ? 'L' : 'F';
    if (write(aPipe[1], &c, 1) != 1) {
      _exit(2);
    }
    // Stays alive with the lock until killed, and never reaches an unlock.
    for (;;) {
      pause();
    }
  }
  // With the parent's write end closed, read returns 0 if the child ends early; otherwise it would
  // block for ever.
  close(aPipe[1]);
  char c = 0;
  ASSERT_EQ(1, read(aPipe[0], &c, 1));
  close(aPipe[0]);
  ASSERT_EQ('L', c);
  SYS_MUTEX* pMutex = SYS_MUTEX_Create(Name.c_str());
  ASSERT_NE(nullptr, pMutex);
  int64_t Start = SYS_GetTicks();
  EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_MUTEX_Lock(pMutex, 100));
  EXPECT_GE(SYS_GetElapsedUs(Start), 100000u);
  // SIGKILL cannot be caught, so no code of the child can release the lock.
  kill(Child, SIGKILL);
  int Status = 0;
  waitpid(Child, &Status, 0);
  // The record that timed out before now gets the lock, without being created anew.
  EXPECT_EQ(0, SYS_MUTEX_Lock(pMutex, 2000));
  EXPECT_EQ(0, SYS_MUTEX_Unlock(pMutex));
  SYS_MUTEX_Delete(&pMutex);
  EXPECT_EQ(1, SYS_IsDir(P("kovren-locks").c_str()));
}
