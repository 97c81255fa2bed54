/* PROBE_ReadItemAPSpace, PROBE_ReadMemAP, PROBE_ReadCSR and PROBE_WriteCSR:
 * functions of the library's numbered entries 57, 58, 37 and 38. The entry address is asked of ZELVO_GetpFunc
 * (resolved by name, with the binding's message when it is missing) and kept
 * once it is known; until then each call asks again and answers -262. */
#include <atomic>

#include "PROBEDLL_Bind.h"
#include "PROBE.h"

namespace {

std::atomic<void*> _pfGetpFunc{nullptr};

/* The entry's address, resolving and caching it on demand; null when absent. */
void* _Entry(std::atomic<void*>* pCache, uint32_t Num) {
  void* pf = pCache->load(std::memory_order_acquire);
  if (pf != nullptr) {
    return pf;
  }
  void* pfGetpFunc = PROBEDLL_ResolveCached(&_pfGetpFunc, "ZELVO_GetpFunc");
  if (pfGetpFunc == nullptr) {
    return nullptr;
  }
  pf = reinterpret_cast<ZELVO_PF_GetpFunc*>(pfGetpFunc)(Num);
  if (pf != nullptr) {
    pCache->store(pf, std::memory_order_release);
  }
  return pf;
}

std::atomic<void*> _pfReadItemAPSpace{nullptr};
std::atomic<void*> _pfReadMemAP{nullptr};
std::atomic<void*> _pfReadCSR{nullptr};
std::atomic<void*> _pfWriteCSR{nullptr};

}  // namespace

int PROBE_ReadItemAPSpace(uint32_t APBase, uint32_t RegOff, uint32_t* pData) {
  void* pf = _Entry(&_pfReadItemAPSpace, 57);
  if (pf == nullptr) {
    return ZELVO_ERR_NOT_SUPPORTED;
  }
  return reinterpret_cast<ZELVO_ENTRY_READ_ITEM_AP_SPACE*>(pf)(APBase, RegOff, pData);
}

int PROBE_ReadMemAP(uint32_t APIndex, uint64_t Addr, uint32_t NumItems, uint32_t Flags, uint32_t* paData) {
  void* pf = _Entry(&_pfReadMemAP, 58);
  if (pf == nullptr) {
    return ZELVO_ERR_NOT_SUPPORTED;
  }
  return reinterpret_cast<ZELVO_ENTRY_READ_MEM_AP*>(pf)(APIndex, Addr, NumItems, Flags, paData);
}

int PROBE_ReadCSR(uint32_t RegIndex, uint64_t* pValue, uint32_t RegSize) {
  void* pf = _Entry(&_pfReadCSR, 37);
  if (pf == nullptr) {
    return ZELVO_ERR_NOT_SUPPORTED;
  }
  return reinterpret_cast<ZELVO_ENTRY_READ_CSR*>(pf)(RegIndex, pValue, RegSize);
}

int PROBE_WriteCSR(uint32_t RegIndex, uint64_t Value, uint32_t RegSize) {
  void* pf = _Entry(&_pfWriteCSR, 38);
  if (pf == nullptr) {
    return ZELVO_ERR_NOT_SUPPORTED;
  }
  return reinterpret_cast<ZELVO_ENTRY_WRITE_CSR*>(pf)(RegIndex, Value, RegSize);
}
