/* SP_AlgoApi: the functions the library puts into the ALGO_API of its own
 * RAM-code algorithms ("api" of a loader): slot 0 the text of an error
 * code, slot 8 securing the device, slot 11 the erased value of a range.
 * The suite calls them directly, outside any export, so the one with state
 * takes the API lock itself. */
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "SP.h"

namespace {

/* Slot 0: (buffer, its size, error code, address) -> 0. */
int _ErrorText(char* sBuf, uint32_t BufSize, int32_t ErrorCode, uint32_t Addr) {
  if (sBuf == nullptr || BufSize == 0) {
    return -1;
  }
  std::snprintf(sBuf, BufSize, "Simulated flash error %d @ 0x%08X", (int)ErrorCode, (unsigned)Addr);
  return 0;
}

/* Slot 8: (bank base, work RAM, CPU clock, ALGO_API) -> 0, or -1 without a
 * connected target with a flash controller. */
/* The configured answer of each table's slot 8 (the slot has no context
 * but its ALGO_API argument). */
std::mutex _ResultLock;
std::map<const ZELVO_ALGO_API*, int32_t> _SecureResult;

int _Secure(uint32_t BaseAddr, uint32_t RAMAddr, uint32_t CPUClock, const ZELVO_ALGO_API* pAPI) {
  (void)BaseAddr;
  (void)RAMAddr;
  (void)CPUClock;
  SP_CALL_CHECK Check("ALGO_API secure");
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  Check.Report();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || pT->pFlashCtrl == nullptr) {
    return -1;
  }
  int32_t Result = 0;
  {
    std::lock_guard<std::mutex> g(_ResultLock);
    auto it = _SecureResult.find(pAPI);
    Result = it != _SecureResult.end() ? it->second : 0;
  }
  if (Result == 0) {
    pT->pFlashCtrl->Secure();
  }
  SP_TraceLine("{\"algo_api\":8,\"result\":" + std::to_string(Result) + "}");
  return Result;
}

/* Slot 11: (first address, last address) -> the configured value; one
 * function per value (-1 = unknown .. 255), since the slot has no context. */
template <int V>
int _ErasedValue(uint32_t FirstAddr, uint32_t LastAddr) {
  (void)FirstAddr;
  (void)LastAddr;
  return V;
}

typedef int ERASED_VALUE_FUNC(uint32_t, uint32_t);

template <int... I>
constexpr std::array<ERASED_VALUE_FUNC*, sizeof...(I)> _ErasedValueTable(std::integer_sequence<int, I...>) {
  return {{&_ErasedValue<I - 1>...}};
}

const std::array<ERASED_VALUE_FUNC*, 257> _aErasedValue = _ErasedValueTable(std::make_integer_sequence<int, 257>());

}  // namespace

void SP_FillAlgoApi(const SP_API_CONF& Conf, ZELVO_ALGO_API* pApi) {
  for (void*& p : pApi->apSlot) {
    p = nullptr;
  }
  if (Conf.ErrorText) {
    pApi->apSlot[0] = reinterpret_cast<void*>(&_ErrorText);
  }
  if (Conf.Secure) {
    pApi->apSlot[8] = reinterpret_cast<void*>(&_Secure);
    std::lock_guard<std::mutex> g(_ResultLock);
    _SecureResult[pApi] = Conf.SecureResult;
  }
  if (Conf.HasErasedValue && Conf.ErasedValue >= -1 && Conf.ErasedValue <= 255) {
    pApi->apSlot[11] = reinterpret_cast<void*>(_aErasedValue[(size_t)(Conf.ErasedValue + 1)]);
  }
}
