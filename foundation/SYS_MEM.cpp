/*
 * Heap of the system layer: the normal mode hands requests to the C heap;
 * the debug-heap mode (SYS_MEM_Debug.cpp) is chosen by one process-wide
 * switch that no program sets. A failed request is reported to the user
 * here, once, and the caller gets null.
 */
#include "SYS.h"
#include "SYS_MEM_Internal.h"
#include "PRINTF.h"

#include <stdlib.h>

#include <atomic>

namespace {

std::atomic<int>      _DebugHeap{0};     // nonzero: debug-heap mode
std::atomic<uint32_t> _NumFailures{0};   // test seam: allocations still to fail
std::atomic<uint32_t> _NumPasses{0};     // test seam: allocations that succeed before those

}  // namespace

int SYS_MEM__IsDebugHeap() {
  return _DebugHeap.load(std::memory_order_relaxed);
}

int SYS_MEM__ForcedFailure() {
  uint32_t n = _NumFailures.load(std::memory_order_relaxed);
  if (n == 0) {
    return 0;
  }
  uint32_t Pass = _NumPasses.load(std::memory_order_relaxed);
  while (Pass != 0) {
    if (_NumPasses.compare_exchange_weak(Pass, Pass - 1, std::memory_order_relaxed)) {
      return 0;
    }
  }
  while (n != 0) {
    if (_NumFailures.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
      return 1;
    }
  }
  return 0;
}

void* SYS_MEM__CAlloc(size_t NumBytes) {
  if (SYS_MEM__ForcedFailure()) {
    return nullptr;
  }
  return malloc(NumBytes != 0 ? NumBytes : 1);
}

void SYS_MEM__ShowFailure(const char* sFormat, uint32_t Size) {
  char ac[64];
  PRINTF_Snprintf(ac, (int32_t)sizeof(ac), sFormat, Size);
  SYS_MessageBox(ac, "Error", SYS_MB_OK | SYS_MB_ICONERROR | SYS_MB_TASKMODAL | SYS_MB_TOPMOST);
}

void* SYS_MEM_Alloc(uint32_t Size, const char* sDescription) {
  if (SYS_MEM__IsDebugHeap()) {
    return SYS_MEM__DebugAlloc(Size, sDescription);
  }
  void* p = SYS_MEM__CAlloc(Size);
  if (p == nullptr) {
    SYS_MEM__ShowFailure("Failed to allocate 0x%08X bytes of memory!", Size);
  }
  return p;
}

void* SYS_MEM_AllocNoDesc(uint32_t Size) {
  return SYS_MEM_Alloc(Size, nullptr);
}

void SYS_MEM_Free(void* p) {
  if (p == nullptr) {
    return;
  }
  if (SYS_MEM__IsDebugHeap()) {
    SYS_MEM__DebugFree(p);
    return;
  }
  free(p);
}

void* SYS_MEM_Realloc(void* p, uint32_t Size) {
  if (p == nullptr) {
    return SYS_MEM_AllocNoDesc(Size);
  }
  if (SYS_MEM__IsDebugHeap()) {
    return SYS_MEM__DebugRealloc(p, Size);
  }
  if (SYS_MEM__ForcedFailure()) {
    return nullptr;
  }
  // Never size 0: the C library would free the block and return null, which
  // the caller would take for a failure with the old block still valid.
  return realloc(p, Size != 0 ? Size : 1);
}

int SYS_TEST_SetDebugHeap(int OnOff) {
  if (OnOff == 0 && SYS_MEM__DebugNumBlocks() != 0) {
    return -1;
  }
  _DebugHeap.store(OnOff != 0 ? 1 : 0);
  return 0;
}

void SYS_TEST_FailAllocations(uint32_t NumFailures) {
  SYS_TEST_FailAllocationsAfter(0, NumFailures);
}

void SYS_TEST_FailAllocationsAfter(uint32_t NumPasses, uint32_t NumFailures) {
  _NumPasses.store(NumPasses);
  _NumFailures.store(NumFailures);
}
