/*
 * Raw SPI transfers of the engine: the checked form of the library's
 * transfer, one raw command, the raw ready poll with its pause rule, and
 * the engine's one sleep function. A failed transfer is always an error of
 * the running operation; nothing here calls the library again after one.
 */
#include <atomic>

#include "APP.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SYS.h"
#include "ZELVO_API.h"

namespace {

std::atomic<SPI_SLEEP_FUNC*> _pfSleep{nullptr};

}  // namespace

void SPI_TEST_SetSleepFunc(SPI_SLEEP_FUNC* pfSleep) { _pfSleep.store(pfSleep); }

void SPI_Sleep(uint32_t Ms) {
  SPI_SLEEP_FUNC* pf = _pfSleep.load();
  if (pf != nullptr) {
    pf(Ms);
  } else {
    SYS_Sleep(Ms);
  }
}

void SPI_PacePoll(SPI_POLL_PACE* pPace) {
  if (++pPace->NumPolls > SPI_POLLS_WITHOUT_PAUSE) {
    SPI_Sleep(1);
  }
}

int SPI_TransferChecked(const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, uint32_t Flags) {
  int r = ZELVO_SPI_Transfer(pOut, pIn, NumBits, Flags);
  if (r < 0) {
    APP_ErrorOutf("SPI transfer failed (%d)", r);
  }
  return r;
}

int SPI_SendRawCmd(const uint8_t* pBytes, uint32_t n) {
  return SPI_TransferChecked(pBytes, nullptr, n * 8, SPI_FLAGS_WHOLE) < 0 ? -1 : 0;
}

int SPI__ReadStatus(const SPI_FLASH_PARAMS& f, uint8_t* pStatus) {
  *pStatus = 0;
  return SPI_TransferChecked(&f.CmdReadStatus, nullptr, 8, SPI_FLAGS_BEGIN) < 0 ||
                 SPI_TransferChecked(nullptr, pStatus, 8, SPI_FLAGS_END) < 0
             ? -1
             : 0;
}

int SPI_PollReady(const SPI_FLASH_PARAMS* pParams, uint32_t TimeoutMs) {
  const uint32_t Deadline = SYS_GetTickMs() + TimeoutMs;
  const uint32_t Bit = pParams->StatusBitPos;
  SPI_POLL_PACE  Pace = {};
  for (;;) {
    uint8_t Status = 0;
    if (SPI__ReadStatus(*pParams, &Status) != 0) {
      return -1;  /* not ready; reported, and the library is not asked again */
    }
    if ((Bit < 8 ? ((uint32_t)Status >> Bit) & 1u : 0u) == (pParams->StatusIsReadyBit != 0 ? 1u : 0u)) {
      return 0;
    }
    if ((int32_t)(Deadline - SYS_GetTickMs()) < 0) {
      return -1;
    }
    SPI_PacePoll(&Pace);
  }
}
