/*
 * Status-bar texts and the frame-rate figures (read by the GUI thread
 * without a lock, hence atomics).
 */
#include <atomic>

#include "PRINTF.h"
#include "VIZ_STATUS.h"

namespace {
// Formats the status-bar texts into the caller's buffers and holds the measured and the limiting
// frame rate, each a separate atomic.
std::atomic<int> _MeasuredFps{0};
std::atomic<int> _FpsLimit{VIZ_FPS_LIMIT_DEFAULT};
}  // namespace

void VIZ_FormatBufferInfo(uint32_t NumSelected, double FillPercent, char* sOut, uint32_t Size) {
  // Widened before multiplying, as 64 symbols already reach 2^32 bytes. Three symbols give
  // 201326592, then 196608 KB, then 192 MB; none gives 0 Byte.
  uint64_t n = (uint64_t)NumSelected * VIZ_BYTES_PER_SYMBOL;
  const char* sUnit = "Byte";
  if (n > 1024) {
    n /= 1024;
    sUnit = "KB";
    if (n > 1024) {
      n /= 1024;
      sUnit = "MB";
    }
  }
  // NaN is the one value unequal to itself; it must not reach the int cast below.
  if (FillPercent < 0 || FillPercent != FillPercent) {
    FillPercent = 0;
  }
  if (FillPercent > 100) {
    FillPercent = 100;
  }
  PRINTF_Snprintf(sOut, (int32_t)Size, "Buffer: %u %s (%u samples), %d %%", (unsigned)n, sUnit,
                  (unsigned)VIZ_SAMPLES_PER_SYMBOL, (int)FillPercent);
}

void VIZ_FormatSampleRate(uint32_t SamplesPerSecond, char* sOut, uint32_t Size) {
  if (SamplesPerSecond < 1000) {
    PRINTF_Snprintf(sOut, (int32_t)Size, "%u Samples/s", (unsigned)SamplesPerSecond);
  } else {
    // Whole thousands only: 1999 shows as 1 kSamples/s.
    PRINTF_Snprintf(sOut, (int32_t)Size, "%u kSamples/s", (unsigned)(SamplesPerSecond / 1000));
  }
}

void VIZ_FormatFps(int Limit, int Measured, char* sOut, uint32_t Size) {
  // With the limit at 30, a measured 60 shows 30 and a measured 12 shows 12.
  PRINTF_Snprintf(sOut, (int32_t)Size, "FPS: %d  ", Limit < Measured ? Limit : Measured);
}

void VIZ_SetMeasuredFps(int Fps) { _MeasuredFps.store(Fps); }
int  VIZ_GetMeasuredFps(void) { return _MeasuredFps.load(); }
void VIZ_SetFpsLimit(int Fps) { _FpsLimit.store(Fps); }
int  VIZ_GetFpsLimit(void) { return _FpsLimit.load(); }
