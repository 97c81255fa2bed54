/* SP_BackDoor: the test controls of SP_BackDoor.h. */
#define SP_BACKDOOR_EXPORT extern "C" __attribute__((visibility("default")))

#include <algorithm>

#include "SP.h"
#include "SP_BackDoor.h"

namespace {
/* The target of the open probe, without connecting it; else the first built. */
SP_TARGET* _Target() {
  // Both paths hand out a pointer the session owns, so every caller here takes S.Lock first and
  // drops the pointer before releasing it.
  SP_SESSION& S = SP_Session();
  if (S.pTarget != nullptr) {
    return S.pTarget;
  }
  return S.Targets.empty() ? nullptr : S.Targets.begin()->second.get();
}
}  // namespace

SP_BACKDOOR_EXPORT int SIMPROBE_ReadMem(uint32_t Addr, uint32_t n, void* pBuf) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  // A null buffer passes only with n 0; Walk then visits nothing and the result is 0.
  if (pT == nullptr || (pBuf == nullptr && n > 0)) {
    return -1;
  }
  uint8_t* pOut = static_cast<uint8_t*>(pBuf);
  // Walk cuts the range at window borders and stops at the first gap: 16 bytes asked with 8 mapped
  // give 8.
  return (int)pT->Bus.Walk(Addr, n, [&pT, pOut](SP_BUS_REGION& r, uint32_t Off, uint32_t Done, uint32_t Chunk) {
    std::vector<uint8_t>* pArray = r.pMmio ? r.pMmio->Array() : nullptr;
    if (pArray != nullptr) {
      std::copy(pArray->begin() + Off, pArray->begin() + Off + Chunk, pOut + Done);  /* the chip's cells */
      return true;
    }
    // Windows without an array of their own go through Bus.Read, so a register model answers as it
    // does for a probe.
    return pT->Bus.Read((uint64_t)r.Win.Base + Off, Chunk, pOut + Done) == Chunk;
  });
}

SP_BACKDOOR_EXPORT int SIMPROBE_WriteMem(uint32_t Addr, uint32_t n, const void* pData) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  if (pT == nullptr || (pData == nullptr && n > 0)) {
    return -1;
  }
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  SP_BUS& Bus = pT->Bus;
  return (int)Bus.Walk(Addr, n, [&Bus, p](SP_BUS_REGION& r, uint32_t Off, uint32_t Done, uint32_t Chunk) {
    uint64_t At = (uint64_t)r.Win.Base + Off;
    std::vector<uint8_t>* pArray = r.pMmio ? r.pMmio->Array() : nullptr;
    if (pArray != nullptr) {
      std::copy(p + Done, p + Done + Chunk, pArray->begin() + Off);
      return true;
    }
    // Bus.Write covers RAM and registers, including the change report for RAM, but refuses flash,
    // which is therefore copied directly below.
    if (r.Win.Kind != SP_WIN_FLASH) {
      return Bus.Write(At, Chunk, p + Done) == Chunk;
    }
    std::copy(p + Done, p + Done + Chunk, r.Data.begin() + Off);  /* past the flash rules */
    // The direct copy bypasses Bus.Write, so the listener must be told here, or a core could go on
    // running code translated from the old bytes.
    Bus.Changed(At, Chunk);
    return true;
  });
}

SP_BACKDOOR_EXPORT void SIMPROBE_Restart(void) {
  SP_SESSION& S = SP_Session();
  // Guard unlocks S.Lock after the restart, so the session object and its mutex must outlive the
  // reset.
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_RestartSession();
}

SP_BACKDOOR_EXPORT uint64_t SIMPROBE_GetInstCount(void) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  // 0 stands both for no target and for a target without a core.
  return pT != nullptr && pT->pCore ? pT->pCore->InstCount() : 0;
}

SP_BACKDOOR_EXPORT int SIMPROBE_SetVTref(uint32_t mV) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  if (pT == nullptr) {
    return SIMPROBE_ERR_NO_TARGET;
  }
  // Larger values are clamped, not wrapped: 70000 becomes 65535.
  pT->VTrefMV = mV > 0xFFFFu ? 0xFFFF : (int)mV;  /* the status field holds 16 bits */
  return 0;
}

SP_BACKDOOR_EXPORT uint32_t SIMPROBE_GetViolationCount(void) { return SP_GetViolationCount(); }

SP_BACKDOOR_EXPORT uint64_t SIMPROBE_GetClockUs(void) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  // The clock is computed from the core's instruction count, hence the check of pCore first.
  return pT != nullptr && pT->pCore ? SP_ClockUs(pT) : 0;
}

SP_BACKDOOR_EXPORT uint64_t SIMPROBE_GetHSSDropped(void) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  return SP_HssDropped();
}
