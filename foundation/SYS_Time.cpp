/*
 * Clocks. Ticks are nanoseconds of CLOCK_MONOTONIC counted from the first
 * SYS_GetTicks of the process; the millisecond counter is the multimedia
 * stand-in (monotonic milliseconds, 32 bits, plus the test offset) counted
 * from the first SYS_GetTickMs. Each base is set exactly once, and the call
 * that sets it returns 0. A test may fix the clock (SYS_TEST_SetFixedClock):
 * local time, ticks and milliseconds then answer the fixed values until the
 * test moves them on or clears them.
 */
#include "SYS_Internal.h"

#include <math.h>
#include <sys/time.h>
#include <mutex>

#define TICKS_PER_US 1000  /* CLOCK_MONOTONIC counts nanoseconds */

static std::once_flag        _TicksOnce;
static int64_t               _TicksBase;
static std::once_flag        _MsOnce;
static uint32_t              _MsBase;
static std::atomic<uint32_t> _TickOffset;

/* The fixed clock of the tests: one record under one lock; the flag lets the
 * clocks skip the lock while no test fixed them. */
static std::atomic<bool> _IsFixed;
static std::mutex        _FixedLock;
static SYS_TIME          _FixedTime;
static uint32_t          _FixedTickMs;

/* Reads the fixed clock: true with its values (either pointer may be null). */
static bool _GetFixed(SYS_TIME* pTime, uint32_t* pTickMs) {
  if (!_IsFixed.load()) {
    return false;
  }
  std::lock_guard<std::mutex> Lock(_FixedLock);
  if (!_IsFixed.load()) {
    return false;
  }
  if (pTime != nullptr) {
    *pTime = _FixedTime;
  }
  if (pTickMs != nullptr) {
    *pTickMs = _FixedTickMs;
  }
  return true;
}

static int64_t _NowNs(void) {
  struct timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return (int64_t)Now.tv_sec * 1000000000 + Now.tv_nsec;
}

void SYS_TIME_FromSystemTime(SYS_TIME* pTime, const struct tm* pCalendar, uint32_t Millisecond) {
  if (pTime == nullptr || pCalendar == nullptr) {
    return;
  }
  pTime->Year        = (uint16_t)(pCalendar->tm_year + 1900);
  pTime->Month       = (uint16_t)(pCalendar->tm_mon + 1);
  pTime->Day         = (uint16_t)pCalendar->tm_mday;
  pTime->Hour        = (uint16_t)pCalendar->tm_hour;
  pTime->Minute      = (uint16_t)pCalendar->tm_min;
  pTime->Second      = (uint16_t)pCalendar->tm_sec;
  pTime->Millisecond = (uint16_t)Millisecond;
}

int64_t SYS_GetTicks(void) {
  uint32_t FixedMs;
  if (_GetFixed(nullptr, &FixedMs)) {
    return (int64_t)FixedMs * 1000000;
  }
  bool First = false;
  std::call_once(_TicksOnce, [&First] {
    _TicksBase = _NowNs();
    First      = true;
  });
  return First ? 0 : _NowNs() - _TicksBase;
}

/* Integer division: a single-precision quotient would lose microseconds
 * after a few seconds of ticks. */
uint64_t SYS_TicksToUs(int64_t Ticks) {
  return Ticks <= 0 ? 0 : (uint64_t)Ticks / TICKS_PER_US;
}

uint64_t SYS_GetElapsedUs(int64_t StartTicks) {
  return SYS_TicksToUs(SYS_GetTicks() - StartTicks);
}

uint32_t SYS__TimeGetTime(void) {
  return (uint32_t)SYS__MonotonicMs() + _TickOffset.load();
}

uint32_t SYS__TimeBeginPeriod(uint32_t ResolutionMs) {
  (void)ResolutionMs;  /* the Linux timers already run at full resolution */
  return 0;
}

uint32_t SYS__TimeEndPeriod(uint32_t ResolutionMs) {
  (void)ResolutionMs;
  return 0;
}

void SYS_TEST_SetTickOffset(uint32_t OffsetMs) {
  _TickOffset = OffsetMs;
}

uint32_t SYS_GetTickMs(void) {
  uint32_t FixedMs;
  if (_GetFixed(nullptr, &FixedMs)) {
    return FixedMs;
  }
  const SYS_WINMM_FUNCS* pWinmm = SYS_LoadWinmmFuncs();
  if (pWinmm->pfTimeGetTime == nullptr) {
    return 0;
  }
  bool First = false;
  std::call_once(_MsOnce, [&First, pWinmm] {
    _MsBase = pWinmm->pfTimeGetTime();
    First   = true;
  });
  return First ? 0 : (uint32_t)(pWinmm->pfTimeGetTime() - _MsBase);
}

/* The calendar time now, as local time or UTC. */
static void _GetCalendarTime(SYS_TIME* pTime, struct tm* (*pfConvert)(const time_t*, struct tm*)) {
  if (pTime == nullptr) {
    return;
  }
  struct timespec Now;
  clock_gettime(CLOCK_REALTIME, &Now);
  struct tm Tm;
  time_t Secs = Now.tv_sec;
  pfConvert(&Secs, &Tm);
  SYS_TIME_FromSystemTime(pTime, &Tm, (uint32_t)(Now.tv_nsec / 1000000));
}

void SYS_GetLocalTime(SYS_TIME* pTime) {
  if (pTime != nullptr && _GetFixed(pTime, nullptr)) {
    return;
  }
  _GetCalendarTime(pTime, localtime_r);
}

void SYS_TEST_SetFixedClock(const SYS_TIME* pLocalTime, uint32_t TickMs) {
  std::lock_guard<std::mutex> Lock(_FixedLock);
  if (pLocalTime == nullptr) {
    _IsFixed = false;
    return;
  }
  _FixedTime   = *pLocalTime;
  _FixedTickMs = TickMs;
  _IsFixed     = true;
}

void SYS_TEST_AdvanceFixedClock(uint32_t Ms) {
  std::lock_guard<std::mutex> Lock(_FixedLock);
  if (!_IsFixed.load()) {
    return;
  }
  _FixedTickMs += Ms;
  /* The calendar moves on through the C library's normalisation, taking
   * the fixed time as a time without zone. */
  struct tm Tm = {};
  Tm.tm_year = _FixedTime.Year - 1900;
  Tm.tm_mon  = _FixedTime.Month - 1;
  Tm.tm_mday = _FixedTime.Day;
  Tm.tm_hour = _FixedTime.Hour;
  Tm.tm_min  = _FixedTime.Minute;
  Tm.tm_sec  = _FixedTime.Second;
  uint64_t TotalMs = (uint64_t)_FixedTime.Millisecond + Ms;
  time_t Secs = timegm(&Tm) + (time_t)(TotalMs / 1000);
  gmtime_r(&Secs, &Tm);
  SYS_TIME_FromSystemTime(&_FixedTime, &Tm, (uint32_t)(TotalMs % 1000));
}

void SYS_GetSystemTime(SYS_TIME* pTime) {
  _GetCalendarTime(pTime, gmtime_r);
}

void SYS_TimeBeginPeriod(uint32_t ResolutionMs) {
  const SYS_WINMM_FUNCS* pWinmm = SYS_LoadWinmmFuncs();
  if (pWinmm->pfTimeBeginPeriod) {
    pWinmm->pfTimeBeginPeriod(ResolutionMs);
  }
}

uint32_t SYS_TimeEndPeriod(uint32_t ResolutionMs) {
  const SYS_WINMM_FUNCS* pWinmm = SYS_LoadWinmmFuncs();
  return pWinmm->pfTimeEndPeriod ? pWinmm->pfTimeEndPeriod(ResolutionMs) : 0;
}

double SYS_Pow(double Base, double Exponent) {
  return pow(Base, Exponent);
}
