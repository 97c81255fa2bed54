/* Events: auto-reset hands one set to one waiter, manual-reset to all,
 * time-outs, null handles and waiting for a thread's end. */
#include "SYS.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

/* Starts two waiters, sets the event once and counts who got it. */
void CountReleased(int ManualReset, int* pNumSignalled, int* pNumTimedOut) {
  // ASSERT_NE in a helper ends the helper only, not the test. The two outputs then stay at the
  // caller's 0, so the caller's expected 1 or 2 signalled waiters fails as well.
  SYS_HANDLE hEvent = SYS_EVENT_Create(ManualReset, 0);
  ASSERT_NE(nullptr, hEvent);
  std::atomic<int> Waiting{0};
  // -1 is neither 0 nor a time-out, so a wait that ends in another way counts in neither total.
  int aResult[2] = {-1, -1};
  std::thread aWaiter[2];
  for (int i = 0; i < 2; i++) {
    // i is captured by value because the loop goes on changing it. The rest is by reference, which
    // holds only because both threads are joined before the locals go.
    aWaiter[i] = std::thread([&, i] {
      Waiting++;
      aResult[i] = SYS_EVENT_Wait(hEvent, 400);
    });
  }
  while (Waiting < 2) {
    SYS_Sleep(1);
  }
  // A thread raises Waiting before it enters the wait, so a count of 2 does not yet prove that
  // both are inside. The 50 ms let them get there and stay well below their 400 ms time-out.
  SYS_Sleep(50);
  SYS_EVENT_Set(hEvent);
  // The results are plain ints, so they may be read only after the joins. With auto-reset the
  // loser's join lasts until its time-out.
  for (auto& t : aWaiter) {
    t.join();
  }
  *pNumSignalled = (aResult[0] == 0) + (aResult[1] == 0);
  *pNumTimedOut  = (aResult[0] == (int)SYS_WAIT_TIMEOUT) + (aResult[1] == (int)SYS_WAIT_TIMEOUT);
  EXPECT_NE(0, SYS_CloseHandle(hEvent));
}

// Stays alive for 50 ms, so that a wait with time-out 0 right after the start finds the thread
// still running.
uint32_t SleepThenReturn(void* p) {
  SYS_Sleep(50);
  return (uint32_t)(uintptr_t)p;
}

}  // namespace

// Which of the two waiters wins is left open; only the totals count.
TEST(SYS_Event, AutoResetReleasesOneOfTwoWaiters) {
  int NumSignalled = 0, NumTimedOut = 0;
  CountReleased(0, &NumSignalled, &NumTimedOut);
  EXPECT_EQ(1, NumSignalled);
  EXPECT_EQ(1, NumTimedOut);
}

TEST(SYS_Event, ManualResetReleasesBothWaiters) {
  int NumSignalled = 0, NumTimedOut = 0;
  CountReleased(1, &NumSignalled, &NumTimedOut);
  EXPECT_EQ(2, NumSignalled);
  EXPECT_EQ(0, NumTimedOut);
}

TEST(SYS_Event, StatesAfterSetWaitAndReset) {
  struct {
    int ManualReset, Initial;
    int FirstWait, SecondWait;  /* results of two waits with time-out 0 */
  } aCase[] = {
    {0, 1, 0, (int)SYS_WAIT_TIMEOUT},  /* auto reset: the first wait consumes the set */
    {1, 1, 0, 0},                      /* manual reset: stays set */
    {0, 0, (int)SYS_WAIT_TIMEOUT, (int)SYS_WAIT_TIMEOUT},
    {1, 0, (int)SYS_WAIT_TIMEOUT, (int)SYS_WAIT_TIMEOUT},
  };
  for (auto& c : aCase) {
    SYS_HANDLE hEvent = SYS_EVENT_Create(c.ManualReset, c.Initial);
    ASSERT_NE(nullptr, hEvent);
    EXPECT_EQ(c.FirstWait, SYS_EVENT_Wait(hEvent, 0)) << c.ManualReset << c.Initial;
    EXPECT_EQ(c.SecondWait, SYS_EVENT_Wait(hEvent, 0)) << c.ManualReset << c.Initial;
    // With nobody waiting, the set must be undone by the reset in both kinds, also where the event
    // was still set from the start.
    SYS_EVENT_Set(hEvent);
    SYS_EVENT_Reset(hEvent);
    EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_EVENT_Wait(hEvent, 0));
    SYS_CloseHandle(hEvent);
  }
}

TEST(SYS_Event, TimeOutReturns258AfterTheTime) {
  SYS_HANDLE hEvent = SYS_EVENT_Create(0, 0);
  int64_t Start = SYS_GetTicks();
  EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_EVENT_Wait(hEvent, 60));
  // 60 ms are 60000 us. Only the lower bound is checked, since a busy machine may wake the thread
  // late.
  EXPECT_GE(SYS_GetElapsedUs(Start), 60000u);
  SYS_CloseHandle(hEvent);
}

TEST(SYS_Event, NullAndBadHandles) {
  // A null handle must return at once even with an endless time-out; if it really waited, the test
  // would hang here.
  EXPECT_EQ(0, SYS_EVENT_Wait(nullptr, SYS_INFINITE));
  SYS_EVENT_Set(nullptr);
  SYS_EVENT_Reset(nullptr);
  EXPECT_EQ(0, SYS_CloseHandle(nullptr));
  EXPECT_EQ(0, SYS_CloseHandle(SYS_INVALID_HANDLE));
  // Unlike null, the invalid handle is reported as a failed wait and sets the error number.
  EXPECT_EQ((int)SYS_WAIT_FAILED, SYS_EVENT_Wait(SYS_INVALID_HANDLE, 0));
  EXPECT_EQ(SYS_ERROR_INVALID_HANDLE, SYS_GetLastError());
  /* A handle of another kind is refused by the calls of each kind. */
  SYS_HANDLE hEvent = SYS_EVENT_Create(1, 1);
  char c;
  // Clears the number left by the failed wait above, so that the next check sees the one from the
  // read.
  SYS_SetLastError(0);
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Read(hEvent, &c, 1));
  EXPECT_EQ(SYS_ERROR_INVALID_HANDLE, SYS_GetLastError());
  EXPECT_EQ(0, SYS_FILE_Close(hEvent));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_THREAD_Resume(hEvent));
  EXPECT_EQ(0, SYS_EVENT_Wait(hEvent, 0));  /* still open and set */
  EXPECT_NE(0, SYS_CloseHandle(hEvent));
  EXPECT_EQ(nullptr, SYS_THREAD_Create(nullptr, nullptr, nullptr, "x", 0));
  EXPECT_EQ(nullptr, SYS_THREAD_CreateNoArg(nullptr, nullptr, "x"));
}

TEST(SYS_Event, WaitOnThreadHandleWaitsForItsEnd) {
  SYS_HANDLE hThread = SYS_THREAD_Create(SleepThenReturn, (void*)7, nullptr, nullptr, 0);
  ASSERT_NE(nullptr, hThread);
  EXPECT_EQ((int)SYS_WAIT_TIMEOUT, SYS_EVENT_Wait(hThread, 0));
  // 5000 ms is just the upper limit; the wait ends when the thread returns, after about 50 ms.
  EXPECT_EQ(0, SYS_EVENT_Wait(hThread, 5000));
  EXPECT_EQ(0, SYS_EVENT_Wait(hThread, 0));  /* stays ended */
  EXPECT_NE(0, SYS_CloseHandle(hThread));
}
