/* Clocks: first readings are 0, sleeping, the 32-bit millisecond wrap, a
 * missing multimedia timer and the tick conversion. */
#include "SYS.h"

#include <gtest/gtest.h>
#include <time.h>
#include <string.h>

/* Each test runs in a process of its own, so the first readings of a test
 * are the first of its process. */
namespace {

uint32_t RawMs(void) {
  struct timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return (uint32_t)((uint64_t)Now.tv_sec * 1000u + (uint64_t)Now.tv_nsec / 1000000u);
}

}  // namespace

TEST(SYS_Time, FirstReadingsOfAProcessAreZero) {
  EXPECT_EQ(0, SYS_GetTicks());
  EXPECT_EQ(0u, SYS_GetTickMs());
  SYS_Sleep(5);
  EXPECT_GE(SYS_GetTicks(), 5000000);
  EXPECT_GE(SYS_GetTickMs(), 5u);
}

TEST(SYS_Time, SleepLastsAtLeastItsTime) {
  SYS_GetTickMs();
  int64_t Start = SYS_GetTicks();
  uint32_t StartMs = SYS_GetTickMs();
  SYS_Sleep(100);
  uint64_t Us = SYS_GetElapsedUs(Start);
  EXPECT_GE(Us, 100000u);
  EXPECT_LE(Us, 115000u);
  uint32_t Ms = SYS_GetTickMs() - StartMs;
  EXPECT_GE(Ms, 99u);
  EXPECT_LE(Ms, 116u);
}

TEST(SYS_Time, MillisecondsStayRightAcrossTheWrap) {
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
