/* Clocks: first readings are 0, sleeping, the 32-bit millisecond wrap, a
 * missing multimedia timer and the tick conversion. */
#include "SYS.h"

#include <gtest/gtest.h>
#include <time.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

namespace {

/* First readings need a fresh process: the test runs itself again in a new
 * process (same binary, only this test) unless it is that process already.
 * Returns 1 in the fresh process, where the checks run; in the caller it
 * checks the fresh run's result and returns 0. */
int InFreshProcess(void) {
  if (getenv("SYS_TIME_FRESH_RUN")) {
    return 1;
  }
  const ::testing::TestInfo* pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string Filter = std::string("--gtest_filter=") + pInfo->test_suite_name() + "." + pInfo->name();
  pid_t Child = fork();
  if (Child == 0) {
    setenv("SYS_TIME_FRESH_RUN", "1", 1);
    execl("/proc/self/exe", "fresh", Filter.c_str(), (char*)nullptr);
    _exit(127);
  }
  int Status = -1;
  waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "fresh run of " << Filter << " failed";
  return 0;
}

uint32_t RawMs(void) {
  struct timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return (uint32_t)((uint64_t)Now.tv_sec * 1000u + (uint64_t)Now.tv_nsec / 1000000u);
}

}  // namespace

TEST(SYS_Time, FirstReadingsOfAProcessAreZero) {
  if (!InFreshProcess()) {
    return;
  }
  EXPECT_EQ(0, SYS_GetTicks());
  EXPECT_EQ(0u, SYS_GetTickMs());
  SYS_Sleep(5);
  EXPECT_GE(SYS_GetTicks(), 5000000);
  EXPECT_GE(SYS_GetTickMs(), 5u);
}

/* Never shorter than asked; not longer than 115 ms in at least one of a few
 * tries (a loaded machine may delay a single wake-up). */
TEST(SYS_Time, SleepLastsAtLeastItsTime) {
  SYS_GetTickMs();
  int NumInRange = 0;
  for (int Try = 0; Try < 5 && NumInRange == 0; Try++) {
    int64_t Start = SYS_GetTicks();
    uint32_t StartMs = SYS_GetTickMs();
    SYS_Sleep(100);
    uint64_t Us = SYS_GetElapsedUs(Start);
    uint32_t Ms = SYS_GetTickMs() - StartMs;
    EXPECT_GE(Us, 100000u);
    EXPECT_GE(Ms, 99u);
    if (Us <= 115000u && Ms <= 116u) {
      NumInRange++;
    }
  }
  EXPECT_EQ(1, NumInRange);
}

TEST(SYS_Time, MillisecondsStayRightAcrossTheWrap) {
  if (!InFreshProcess()) {
    return;
  }
  SYS_TEST_SetTickOffset(0xFFFFFFFFu - 30u - RawMs());
  uint32_t RawBefore = SYS_LoadWinmmFuncs()->pfTimeGetTime();
  EXPECT_EQ(0u, SYS_GetTickMs());
  SYS_Sleep(80);
  uint32_t RawAfter = SYS_LoadWinmmFuncs()->pfTimeGetTime();
  uint32_t Elapsed  = SYS_GetTickMs();
  EXPECT_LT(RawAfter, RawBefore);  /* the raw counter wrapped */
  EXPECT_GE(Elapsed, 79u);
  EXPECT_LT(Elapsed, 200u);
}

TEST(SYS_Time, MissingMultimediaTimerGivesZero) {
  SYS_TEST_SetLibraryMissing("Winmm.dll", 1);
  SYS_FreeLibraries();
  SYS_TimeBeginPeriod(1);
  EXPECT_EQ(0u, SYS_TimeEndPeriod(1));
  EXPECT_EQ(0u, SYS_GetTickMs());
  SYS_Sleep(5);
  EXPECT_EQ(0u, SYS_GetTickMs());
  SYS_TEST_SetLibraryMissing("Winmm.dll", 0);
  SYS_FreeLibraries();
  EXPECT_NE(nullptr, SYS_LoadWinmmFuncs()->pfTimeGetTime);
}

TEST(SYS_Time, TicksToMicroseconds) {
  struct {
    int64_t  Ticks;
    uint64_t Us;
  } aCase[] = {
    {0, 0}, {999, 0}, {1000, 1}, {1999, 1}, {-5, 0},
    {3600LL * 1000000000LL + 1500, 3600ULL * 1000000ULL + 1},  /* an hour stays exact */
  };
  for (auto& c : aCase) {
    EXPECT_EQ(c.Us, SYS_TicksToUs(c.Ticks)) << c.Ticks;
  }
}

TEST(SYS_Time, LocalTimeMatchesTheCalendar) {
  SYS_TIME Time;
  SYS_GetLocalTime(&Time);
  SYS_GetLocalTime(nullptr);
  time_t Now = time(nullptr);
  struct tm Tm;
  localtime_r(&Now, &Tm);
  EXPECT_EQ(Tm.tm_year + 1900, Time.Year);
  EXPECT_EQ(Tm.tm_mon + 1, Time.Month);
  EXPECT_GE(Time.Day, 1);
  EXPECT_LE(Time.Hour, 23);
  EXPECT_LE(Time.Millisecond, 999);
  struct tm Fixed = {};
  Fixed.tm_year = 124; Fixed.tm_mon = 1; Fixed.tm_mday = 29; Fixed.tm_hour = 23; Fixed.tm_min = 59; Fixed.tm_sec = 58;
  SYS_TIME_FromSystemTime(&Time, &Fixed, 999);
  SYS_TIME Expect = {2024, 2, 29, 23, 59, 58, 999};
  EXPECT_EQ(0, memcmp(&Expect, &Time, sizeof(Time)));
  EXPECT_DOUBLE_EQ(1024.0, SYS_Pow(2.0, 10.0));
}

TEST(SYS_Time, SystemTimeIsUTC) {
  setenv("TZ", "XYZ-5:45", 1);  /* a local time far from UTC, no time-zone data needed */
  tzset();
  SYS_TIME Utc;
  SYS_GetSystemTime(&Utc);
  SYS_GetSystemTime(nullptr);
  struct tm Tm = {};
  Tm.tm_year = Utc.Year - 1900;
  Tm.tm_mon  = Utc.Month - 1;
  Tm.tm_mday = Utc.Day;
  Tm.tm_hour = Utc.Hour;
  Tm.tm_min  = Utc.Minute;
  Tm.tm_sec  = Utc.Second;
  long Diff  = (long)(timegm(&Tm) - time(nullptr));
  EXPECT_LE(labs(Diff), 2L) << "SYS_GetSystemTime is " << Diff << " s away from the C library's UTC";
  EXPECT_LE(Utc.Millisecond, 999);
}

TEST(SYS_Time, FixedClockAnswersUntilMovedOnOrCleared) {
  const SYS_TIME Fixed = {2024, 12, 31, 23, 59, 59, 500};
  SYS_TEST_SetFixedClock(&Fixed, 1000);
  SYS_TIME t;
  SYS_GetLocalTime(&t);
  EXPECT_EQ(0, memcmp(&t, &Fixed, sizeof(t)));
  EXPECT_EQ(1000u, SYS_GetTickMs());
  int64_t Start = SYS_GetTicks();
  SYS_Sleep(20);
  EXPECT_EQ(1000u, SYS_GetTickMs());  /* a fixed clock does not run */
  SYS_TEST_AdvanceFixedClock(1250);
  EXPECT_EQ(2250u, SYS_GetTickMs());
  EXPECT_EQ(1250000u, SYS_GetElapsedUs(Start));
  SYS_GetLocalTime(&t);  /* 23:59:59.500 + 1.250 s: the year carries over */
  const SYS_TIME Moved = {2025, 1, 1, 0, 0, 0, 750};
  EXPECT_EQ(0, memcmp(&t, &Moved, sizeof(t)));
  SYS_TEST_SetFixedClock(nullptr, 0);
  SYS_GetLocalTime(&t);
  EXPECT_GE(t.Year, 2024);  /* the real calendar again */
  SYS_TEST_AdvanceFixedClock(5);  /* nothing while free */
  uint32_t a = SYS_GetTickMs();
  SYS_Sleep(15);
  EXPECT_GE(SYS_GetTickMs() - a, 10u);
}
