/* SP_SpiBackDoor: the tests' controls of the SPI flash and of the state
 * files (SP_BackDoor.h). Each takes the API lock. */
#define SP_BACKDOOR_EXPORT extern "C" __attribute__((visibility("default")))

#include <cstring>

#include "SP.h"
#include "SP_BackDoor.h"

namespace {
// Prefers the target of the session and otherwise takes the first configured target with a chip,
// so the tests can reach the flash even when no probe is open. Null when no target has one. The
// caller holds the API lock.
SP_SPI_CHIP* _Chip() {
  SP_SESSION& S = SP_Session();
  if (S.pTarget != nullptr && S.pTarget->pSpiChip) {
    return S.pTarget->pSpiChip.get();
  }
  for (auto& t : S.Targets) {
    if (t.second->pSpiChip) {
      return t.second->pSpiChip.get();
    }
  }
  return nullptr;
}
}  // namespace

// The sum is taken in 64 bits because Off + n could wrap in 32: Off 0xFFFFFFFF with n 2 must fail,
// not read from 1. A null buffer is accepted when n is 0.
SP_BACKDOOR_EXPORT int SIMPROBE_ReadSpi(uint32_t Off, uint32_t n, void* pBuf) {
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  SP_SPI_CHIP* c = _Chip();
  if (c == nullptr || (pBuf == nullptr && n > 0) || (uint64_t)Off + n > c->Array().size()) {
    return SIMPROBE_ERR_NO_TARGET;
  }
  if (n > 0) {
    std::memcpy(pBuf, c->Array().data() + Off, n);
  }
  return (int)n;
}

// Writes straight into the array, past WEL, protection, the AND rule of NOR programming and busy
// time.
SP_BACKDOOR_EXPORT int SIMPROBE_WriteSpi(uint32_t Off, uint32_t n, const void* pData) {
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  SP_SPI_CHIP* c = _Chip();
  if (c == nullptr || (pData == nullptr && n > 0) || (uint64_t)Off + n > c->Array().size()) {
    return SIMPROBE_ERR_NO_TARGET;
  }
  if (n > 0) {
    std::memcpy(c->Array().data() + Off, pData, n);
  }
  return (int)n;
}

SP_BACKDOOR_EXPORT int SIMPROBE_GetSpiStatus(uint8_t aSR[3]) {
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  SP_SPI_CHIP* c = _Chip();
  if (c == nullptr || aSR == nullptr) {
    return SIMPROBE_ERR_NO_TARGET;
  }
  std::memcpy(aSR, c->Status(), 3);
  return 0;
}

SP_BACKDOOR_EXPORT int SIMPROBE_SetSpiStatus(const uint8_t aSR[3]) {
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  SP_SPI_CHIP* c = _Chip();
  if (c == nullptr || aSR == nullptr) {
    return SIMPROBE_ERR_NO_TARGET;
  }
  // Bits 0 and 1 are dropped, since the chip composes WIP and WEL from its own state when 05 is
  // read.
  c->Status()[0] = (uint8_t)(aSR[0] & 0xFC);
  c->Status()[1] = aSR[1];
  c->Status()[2] = aSR[2];
  return 0;
}

SP_BACKDOOR_EXPORT uint64_t SIMPROBE_GetSpiTimeNs(void) {
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  return SP_SpiNowNs();
}

SP_BACKDOOR_EXPORT int SIMPROBE_SaveState(void) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  if (S.OpenProbe < 0) {
    return SIMPROBE_ERR_NO_TARGET;
  }
  SP_SaveOpenProbeState();
  return 0;
}
