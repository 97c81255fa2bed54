/*
 * Debug-heap mode: each block is [SYS_MEM_BLOCK header][caller's bytes]
 * [32 guard bytes of 0xCE]. Live blocks form a doubly linked list from the
 * oldest to the newest; the newest block, the count and the total size are
 * changed only under the spin lock. A block that fails its check is never
 * unlinked or returned to the C heap: it stays allocated and listed, so a
 * damaged header cannot corrupt the list or the C heap.
 */
#include "SYS.h"
#include "SYS_MEM_Internal.h"
#include "PRINTF.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

namespace {

constexpr size_t HEADER_SIZE = sizeof(SYS_MEM_BLOCK);
static_assert(HEADER_SIZE + SYS_MEM_GUARD_SIZE == 64, "header and guard take 64 bytes");
static_assert(HEADER_SIZE % 16 == 0, "the caller's bytes stay 16-byte aligned");

std::atomic<uint32_t> _Lock{0};          // spin lock: taken by exchange, released by storing 0
SYS_MEM_BLOCK*        _pNewest = nullptr;
uint32_t              _NumBlocks = 0;
uint32_t              _TotalSize = 0;

void _Lock_() {
  while (_Lock.exchange(1, std::memory_order_acquire) != 0) {
  }
}

void _Unlock() {
  _Lock.store(0, std::memory_order_release);
}

SYS_MEM_BLOCK* _HeaderOf(void* p) {
  return (SYS_MEM_BLOCK*)((uint8_t*)p - HEADER_SIZE);
}

uint8_t* _UserOf(SYS_MEM_BLOCK* pBlock) {
  return (uint8_t*)pBlock + HEADER_SIZE;
}

void _DebugMessage(const char* sText) {
  SYS_MessageBox(sText, " Debug Error", SYS_MB_OK | SYS_MB_ICONWARNING | SYS_MB_TASKMODAL | SYS_MB_TOPMOST);
}

}  // namespace

int SYS_MEM_CheckBlock(const SYS_MEM_BLOCK* pBlock) {
  if (pBlock == nullptr) {
    return 0;
  }
  if (pBlock->Signature != SYS_MEM_SIGNATURE) {
    _DebugMessage("Wrong alloc signature in memory block !");
    return -1;
  }
  const uint8_t* pGuard = (const uint8_t*)pBlock + HEADER_SIZE + pBlock->Size;
  int NumDamaged = 0;
  for (uint32_t i = 0; i < SYS_MEM_GUARD_SIZE; i++) {
    if (pGuard[i] != SYS_MEM_GUARD_BYTE) {
      NumDamaged++;
    }
  }
  if (NumDamaged != 0) {
    char ac[80];
    PRINTF_Snprintf(ac, (int32_t)sizeof(ac), "Buffer overflow in memory block. %d bytes overflowed.", NumDamaged);
    _DebugMessage(ac);
    return -1;
  }
  return 0;
}

void* SYS_MEM__DebugAlloc(uint32_t Size, const char* sDescription) {
  SYS_MEM_BLOCK* pBlock = (SYS_MEM_BLOCK*)SYS_MEM__CAlloc((size_t)Size + HEADER_SIZE + SYS_MEM_GUARD_SIZE);
  if (pBlock == nullptr) {
    SYS_MEM__ShowFailure("Failed to allocate 0x%08X bytes of memory!", Size);
    return nullptr;
  }
  memset(_UserOf(pBlock) + Size, SYS_MEM_GUARD_BYTE, SYS_MEM_GUARD_SIZE);
  pBlock->Size         = Size;
  pBlock->Signature    = SYS_MEM_SIGNATURE;
  pBlock->sDescription = sDescription;
  pBlock->pNewer       = nullptr;
  _Lock_();
  pBlock->pOlder = _pNewest;
  if (_pNewest != nullptr) {
    _pNewest->pNewer = pBlock;
  }
  _pNewest = pBlock;
  _NumBlocks++;
  _TotalSize += Size;
  _Unlock();
  return _UserOf(pBlock);
}

void SYS_MEM__DebugFree(void* p) {
  SYS_MEM_BLOCK* pBlock = _HeaderOf(p);
  if (SYS_MEM_CheckBlock(pBlock) != 0) {
    return;  // reported; kept allocated and listed
  }
  memset(p, SYS_MEM_GUARD_BYTE, pBlock->Size);
  _Lock_();
  if (pBlock->pOlder != nullptr) {
    pBlock->pOlder->pNewer = pBlock->pNewer;
  }
  if (pBlock->pNewer != nullptr) {
    pBlock->pNewer->pOlder = pBlock->pOlder;
  } else {
    _pNewest = pBlock->pOlder;
  }
  _NumBlocks--;
  _TotalSize -= pBlock->Size;
  _Unlock();
  free(pBlock);
}

void* SYS_MEM__DebugRealloc(void* p, uint32_t Size) {
  SYS_MEM_BLOCK* pOld = _HeaderOf(p);
  if (SYS_MEM_CheckBlock(pOld) != 0) {
    return nullptr;
  }
  void* pNew = SYS_MEM__DebugAlloc(Size, pOld->sDescription);
  if (pNew == nullptr) {
    SYS_MEM__ShowFailure("Failed to reallocate 0x%08X bytes of memory!", Size);
    return nullptr;
  }
  memcpy(pNew, p, pOld->Size < Size ? pOld->Size : Size);
  SYS_MEM__DebugFree(p);
  return pNew;
}

uint32_t SYS_MEM__DebugNumBlocks() {
  _Lock_();
  uint32_t n = _NumBlocks;
  _Unlock();
  return n;
}

void SYS_TEST_GetHeapInfo(uint32_t* pNumBlocks, uint32_t* pTotalSize, const SYS_MEM_BLOCK** ppNewest) {
  _Lock_();
  if (pNumBlocks != nullptr) {
    *pNumBlocks = _NumBlocks;
  }
  if (pTotalSize != nullptr) {
    *pTotalSize = _TotalSize;
  }
  if (ppNewest != nullptr) {
    *ppNewest = _pNewest;
  }
  _Unlock();
}
