/*
 * The speed test: counting data (the flash size, at most 4 MiB) erased,
 * programmed, verified and read back at 50 MHz, each step timed in
 * microseconds. The project's interface speed and its modified counter
 * are put back as they were, so a test leaves the project unchanged.
 * Worker thread only.
 */
#include <memory>
#include <new>
#include <string>

#include "APP.h"
#include "PRINTF.h"
#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "SYS.h"
#include "TARGET_SPI.h"

namespace {

constexpr uint32_t kTestSpeedKHz = 50000;
constexpr uint64_t kMaxTestSize = 0x400000;

using IMAGE_PTR = std::unique_ptr<MEMAREA, void (*)(MEMAREA*)>;

template <typename F>
uint64_t _TimedUs(F f) {
  const int64_t t0 = SYS_GetTicks();
  f();
  return SYS_GetElapsedUs(t0);
}

/* Hundredths of KB/s (1 KB = 1024 bytes) for Size bytes in Us microseconds
 * (0 us counts as 1). */
uint64_t _Speed(uint64_t Size, uint64_t Us) {
  Us = Us != 0 ? Us : 1;
  return ((Size * 1000000u / Us) * 100u + 512u) >> 10;
}

std::string _ResultsText(uint64_t Size, uint64_t EraseUs, uint64_t ProgUs, uint64_t VerifyUs, uint64_t ReadUs) {
  const uint64_t SumUs = EraseUs + ProgUs + VerifyUs;
  const uint64_t ProgK = _Speed(Size, ProgUs), ReadK = _Speed(Size, ReadUs);
  auto S = [](uint64_t Us) { return (unsigned long long)(Us / 1000000u); };
  auto H = [](uint64_t Us) { return (unsigned)((Us % 1000000u) / 10000u); };
  char ac[512];
  PRINTF_Snprintf(ac, sizeof(ac),
                  "Results:\nTest data size: 0x%X B\nErase time: %llu.%02u s\nProgram time: %llu.%02u s\n"
                  "Verify time: %llu.%02u s\nErase + program + verify time: %llu.%02u s\n"
                  "Program speed: %llu.%02u KB/s\nRead speed: %llu.%02u KB/s",
                  (unsigned)Size, S(EraseUs), H(EraseUs), S(ProgUs), H(ProgUs), S(VerifyUs), H(VerifyUs), S(SumUs),
                  H(SumUs), (unsigned long long)(ProgK / 100), (unsigned)(ProgK % 100),
                  (unsigned long long)(ReadK / 100), (unsigned)(ReadK % 100));
  return ac;
}

/* The bytes the test erases and overwrites from address 0, connected. */
uint32_t _TestSize(void) {
  const uint64_t Usable = SPI__GetUsableSize();
  return (uint32_t)(Usable < kMaxTestSize ? Usable : kMaxTestSize);
}

/* The test proper, connected; the results text, or empty after an error. */
std::string _Run(void) {
  const uint32_t Size = _TestSize();
  std::unique_ptr<uint8_t[]> pBuf(new (std::nothrow) uint8_t[Size != 0 ? Size : 1]);
  IMAGE_PTR pImg(MEMAREA_Create(), MEMAREA_Delete);
  if (!pBuf || !pImg) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)Size);
    return std::string();
  }
  for (uint32_t i = 0; i < Size; ++i) {
    pBuf[i] = (uint8_t)i;
  }
  if (MEMAREA_AddData(pImg.get(), 0, Size, pBuf.get()) != 0) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)Size);
    return std::string();
  }
  pBuf.reset();
  uint64_t EraseUs = 0, ProgUs = 0, VerifyUs = 0, ReadUs = 0;
  EraseUs = _TimedUs([&] { TARGET_EraseAffectedSectors(pImg.get()); });
  if (APP_HasError() == 0) {
    ProgUs = _TimedUs([&] { TARGET_Program(pImg.get(), 1); });
  }
  if (APP_HasError() == 0) {
    VerifyUs = _TimedUs([&] { TARGET_Verify(pImg.get()); });
  }
  if (APP_HasError() == 0) {
    ReadUs = _TimedUs([&] { MEMAREA_Delete(TARGET_ReadAffectedSectors(pImg.get())); });
  }
  return APP_HasError() == 0 ? _ResultsText(Size, EraseUs, ProgUs, VerifyUs, ReadUs) : std::string();
}

}  // namespace

void TARGET_TestSpeed(void) { TARGET_TestSpeedConfirmed(nullptr); }

void TARGET_TestSpeedConfirmed(TARGET_SPEED_CONFIRM_FUNC* pfConfirm) {
  std::unique_ptr<SPI_PROJ_CPU> pCpu(new SPI_PROJ_CPU());
  PROJ_GetCpuSettings(pCpu.get());
  const uint32_t Speed0 = pCpu->Speed0;
  const uint32_t Modified = PROJ_GetModified();
  pCpu->Speed0 = kTestSpeedKHz;
  PROJ_SetCpuSettings(pCpu.get());
  APP_BeginOperation("Testing speed ...");
  std::string sResults;
  bool Declined = false;
  if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not test speed, not connected");
  } else if (pfConfirm != nullptr && pfConfirm(_TestSize() != 0 ? _TestSize() - 1 : 0) == 0) {
    Declined = true;  /* the chip is left as it is */
  } else {
    sResults = _Run();
  }
  if (Declined) {
    APP_LogOut("Speed test canceled by user");
  } else if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to test speed");
  } else {
    APP_ReportCompletedEx("Speed tested successfully", sResults.c_str());
    APP_LogOut(sResults.c_str());
  }
  /* the project as it was: its speed and its modified counter */
  pCpu->Speed0 = Speed0;
  PROJ_SetCpuSettings(pCpu.get());
  PROJ_SetModified(Modified);
  SPI__CommonEnd(nullptr);
}
