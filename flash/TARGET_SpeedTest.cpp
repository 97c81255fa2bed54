/*
 * The speed test: writes and reads a target range through the probe as
 * often as asked and reports both directions in KB per second. A transfer
 * error stops the test with its address; a direction that took no
 * measurable time counts as 1 ms, so a fast probe still gets a figure.
 */
#include "TARGET.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "APP.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "PROGRESS.h"
#include "SYS.h"
#include "ZELVO_API.h"

namespace {

const uint32_t kBufSize = 0x10000;

/* The progress of both directions in units that fit the dialog's int. */
struct SPEED_PROGRESS {
  PROGRESS_INST* pInst = nullptr;
  uint64_t       Scale = 1;
  uint64_t       Done = 0;
  void Start(uint64_t Total) {
    while (Total / Scale > (uint64_t)INT32_MAX) {
      Scale *= 2;
    }
    PROGRESS_SetRange(pInst, 0, (int)(Total / Scale));
  }
  void Advance(uint32_t n) {
    uint64_t Before = Done / Scale;
    Done += n;
    PROGRESS_Advance(pInst, (int)(Done / Scale - Before));
  }
};

/* One direction: Readings passes over [Addr, Addr + Size); 0, or -1 after a
 * reported transfer error. */
int _Transfer(bool Write, uint32_t Addr, uint32_t Size, uint32_t Readings, std::vector<uint8_t>& aBuf,
              SPEED_PROGRESS& Progress) {
  for (uint32_t r = 0; r < Readings && TARGET_CheckContinue(); ++r) {
    for (uint64_t Done = 0; Done < Size && TARGET_CheckContinue();) {
      uint64_t a = (uint64_t)Addr + Done;
      if (a > 0xFFFFFFFFu) {
        break;  /* the range ends at the top of the address space */
      }
      uint32_t n = (uint32_t)std::min<uint64_t>({(uint64_t)Size - Done, kBufSize, 0x100000000ull - a});
      int rc = Write ? VEZOREVI_WriteMem((uint32_t)a, n, aBuf.data()) : VEZOREVI_ReadMem((uint32_t)a, n, aBuf.data());
      if (rc != 0) {
        APP_ErrorOutf(Write ? "Failed to write memory (0x%.2X bytes @ address 0x%.8X)"
                            : "Failed to read memory (0x%.2X bytes @ address 0x%.8X)",
                      n, (uint32_t)a);
        return -1;
      }
      Progress.Advance(n);
      Done += n;
    }
  }
  return 0;
}

/* Tenths of a KB per second. */
uint64_t _Rate(uint64_t Total, uint32_t Ms) {
  unsigned __int128 r = (unsigned __int128)Total * 1000 / (Ms == 0 ? 1 : Ms);
  return (uint64_t)(((r + 32) * 10) / 1024);
}

}  // namespace

void TARGET_TestSpeed(uint32_t Addr, uint32_t Size, uint32_t Readings) {
  APP_BeginOperation("Testing speed ...");
  if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not test speed, not connected");
    APP_EndOperation();
    return;
  }
  SPEED_PROGRESS Progress;
  Progress.pInst = GUI_CreateProgress(APP_GetMainWindow(), " Parvi", "Testing speed ...", 16);
  FLASH_SetProgressInst(Progress.pInst);
  std::vector<uint8_t> aBuf(kBufSize);
  for (uint32_t i = 0; i < kBufSize; ++i) {
    aBuf[i] = (uint8_t)(i % 255);
  }
  uint64_t Total = (uint64_t)Size * Readings;
  Progress.Start(2 * Total);
  PROGRESS_SetInfo(Progress.pInst, "Testing download speed (write memory) ...");
  uint32_t t0 = SYS_GetTickMs();
  _Transfer(true, Addr, Size, Readings, aBuf, Progress);
  uint32_t WriteMs = SYS_GetTickMs() - t0;
  uint32_t ReadMs = 0;
  if (TARGET_CheckContinue()) {
    PROGRESS_SetInfo(Progress.pInst, "Testing upload speed (read memory) ...");
    t0 = SYS_GetTickMs();
    _Transfer(false, Addr, Size, Readings, aBuf, Progress);
    ReadMs = SYS_GetTickMs() - t0;
  }
  PROGRESS_Close(Progress.pInst);
  if (APP_HasError() != 0) {
    APP_ErrorOut("Failed to test speed");
  } else if (PROGRESS_IsCanceled(Progress.pInst) == 1) {
    APP_ErrorOut("Speed test canceled by user");
  } else {
    uint64_t w = _Rate(Total, WriteMs), r = _Rate(Total, ReadMs);
    char ac[512];
    std::snprintf(ac, sizeof(ac), "Download speed: %" PRIu64 ".%01" PRIu64 " KB/sec\nUpload speed: %" PRIu64
                  ".%01" PRIu64 " KB/sec", w / 10, w % 10, r / 10, r % 10);
    APP_ReportCompletedEx("Speed tested successfully", ac);
  }
  FLASH_SetProgressInst(nullptr);
  GUI_CloseProgress(APP_GetMainWindow(), &Progress.pInst);
  APP_EndOperation();
}
