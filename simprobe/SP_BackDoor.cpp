/* SP_BackDoor: the test controls of SP_BackDoor.h. */
#define SP_BACKDOOR_EXPORT extern "C" __attribute__((visibility("default")))

#include <algorithm>

#include "SP.h"
#include "SP_BackDoor.h"

namespace {
/* The target of the open probe, without connecting it; else the first built. */
SP_TARGET* _Target() {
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
  if (pT == nullptr || (pBuf == nullptr && n > 0)) {
    return -1;
  }
  return (int)pT->Bus.Read(Addr, n, pBuf);
}

SP_BACKDOOR_EXPORT int SIMPROBE_WriteMem(uint32_t Addr, uint32_t n, const void* pData) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  if (pT == nullptr || (pData == nullptr && n > 0)) {
    return -1;
  }
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  uint32_t Done = 0;
  while (Done < n) {
    SP_BUS_REGION* r = pT->Bus.Find((uint64_t)Addr + Done);
    if (r == nullptr) {
      break;
    }
    uint32_t Off = Addr + Done - r->Win.Base;
    uint32_t Chunk = std::min<uint32_t>(n - Done, r->Win.Size - Off);
    if (r->Win.Kind == SP_WIN_FLASH) {
      std::copy(p + Done, p + Done + Chunk, r->Data.begin() + Off);
      pT->Bus.Changed((uint64_t)Addr + Done, Chunk);
    } else if (pT->Bus.Write((uint64_t)Addr + Done, Chunk, p + Done) != Chunk) {
      break;
    }
    Done += Chunk;
  }
  return (int)Done;
}

SP_BACKDOOR_EXPORT void SIMPROBE_Restart(void) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_RestartSession();
}

SP_BACKDOOR_EXPORT uint64_t SIMPROBE_GetInstCount(void) {
  SP_SESSION& S = SP_Session();
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  SP_TARGET* pT = _Target();
  return pT != nullptr && pT->pCore ? pT->pCore->InstCount() : 0;
}
