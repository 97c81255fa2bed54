/*
 * The fixed-block, linear and heap allocators. Fixed: a singly linked list
 * of equal blocks threaded through their first word. Linear: blocks are
 * handed out from the front of the region; freeing a block releases it and
 * everything after it. Heap: the C library's malloc, free and realloc.
 */
#include "CRYPTO_ALLOC.h"
#include "CRYPTO_Internal.h"

#include <stdlib.h>

namespace {

CRYPTO_FIXED_POOL* _Fixed(void* p) { return static_cast<CRYPTO_FIXED_POOL*>(p); }
CRYPTO_LINEAR_POOL* _Linear(void* p) { return static_cast<CRYPTO_LINEAR_POOL*>(p); }

}  // namespace

int CRYPTO_FIXED_InitPool(CRYPTO_FIXED_POOL* pPool, void* pRegion, uint32_t RegionSize, uint32_t BlockSize) {
  if (BlockSize == 0 || BlockSize > 0xFFFFFFF0u) {
    return CRYPTO_ERROR_RANGE;
  }
  uint32_t Stride = (BlockSize + 7u) & ~7u;
  if (Stride < sizeof(void*)) {
    Stride = sizeof(void*);
  }
  pPool->BlockSize = Stride;
  pPool->pRegion = static_cast<uint8_t*>(pRegion);
  pPool->NumBlocks = RegionSize / Stride;
  pPool->pFree = nullptr;
  if (pPool->NumBlocks == 0) {
    return CRYPTO_ERROR_RANGE;
  }
  for (uint32_t i = pPool->NumBlocks; i-- > 0;) {
    CRYPTO_FIXED_Free(pPool, pPool->pRegion + (size_t)i * Stride);
  }
  return 0;
}

void* CRYPTO_FIXED_Alloc(void* pPoolArg, uint32_t NumBytes) {
  CRYPTO_FIXED_POOL* pPool = _Fixed(pPoolArg);
  if (NumBytes > pPool->BlockSize || pPool->pFree == nullptr) {
    return nullptr;
  }
  void* p = pPool->pFree;
  memcpy(&pPool->pFree, p, sizeof(void*));
  return p;
}

void CRYPTO_FIXED_Free(void* pPoolArg, void* p) {
  if (p == nullptr) {
    return;
  }
  CRYPTO_FIXED_POOL* pPool = _Fixed(pPoolArg);
  memcpy(p, &pPool->pFree, sizeof(void*));
  pPool->pFree = p;
}

void* CRYPTO_FIXED_Realloc(void* pPoolArg, void* p, uint32_t NumBytes) {
  if (p == nullptr) {
    return CRYPTO_FIXED_Alloc(pPoolArg, NumBytes);
  }
  if (NumBytes == 0) {
    CRYPTO_FIXED_Free(pPoolArg, p);
    return nullptr;
  }
  return NumBytes <= _Fixed(pPoolArg)->BlockSize ? p : nullptr;
}

void CRYPTO_LINEAR_InitPool(CRYPTO_LINEAR_POOL* pPool, void* pRegion, uint32_t Capacity) {
  pPool->pBase = static_cast<uint8_t*>(pRegion);
  pPool->Capacity = Capacity;
  pPool->Used = 0;
  pPool->pLast = nullptr;
}

void* CRYPTO_LINEAR_Alloc(void* pPoolArg, uint32_t NumBytes) {
  CRYPTO_LINEAR_POOL* pPool = _Linear(pPoolArg);
  // Compared as "what is left", so that used + size cannot wrap.
  if (NumBytes > pPool->Capacity - pPool->Used) {
    return nullptr;
  }
  uint8_t* p = pPool->pBase + pPool->Used;
  pPool->Used += NumBytes;
  pPool->pLast = p;
  return p;
}

void CRYPTO_LINEAR_Free(void* pPoolArg, void* p) {
  CRYPTO_LINEAR_POOL* pPool = _Linear(pPoolArg);
  uint8_t* pByte = static_cast<uint8_t*>(p);
  if (pByte == nullptr || pByte < pPool->pBase || pByte >= pPool->pBase + pPool->Used ||
      pByte >= pPool->pBase + pPool->Capacity) {
    return;
  }
  pPool->Used = (uint32_t)(pByte - pPool->pBase);
  pPool->pLast = nullptr;
}

void* CRYPTO_LINEAR_Realloc(void* pPoolArg, void* p, uint32_t NumBytes) {
  CRYPTO_LINEAR_POOL* pPool = _Linear(pPoolArg);
  if (p == nullptr) {
    return CRYPTO_LINEAR_Alloc(pPool, NumBytes);
  }
  if (p != pPool->pLast) {
    return nullptr;
  }
  if (NumBytes == 0) {
    CRYPTO_LINEAR_Free(pPool, p);
    return nullptr;
  }
  // The most recent block ends at the used mark, so it may grow or shrink
  // in place as long as it stays inside the capacity.
  uint32_t Start = (uint32_t)(static_cast<uint8_t*>(p) - pPool->pBase);
  if (NumBytes > pPool->Capacity - Start) {
    return nullptr;
  }
  pPool->Used = Start + NumBytes;
  return p;
}

void* CRYPTO_HEAP_Alloc(void* pPool, uint32_t NumBytes) {
  (void)pPool;
  return malloc(NumBytes);
}

void CRYPTO_HEAP_Free(void* pPool, void* p) {
  (void)pPool;
  free(p);
}

void* CRYPTO_HEAP_Realloc(void* pPool, void* p, uint32_t NumBytes) {
  (void)pPool;
  if (NumBytes == 0) {
    free(p);
    return nullptr;
  }
  return realloc(p, NumBytes);
}

const CRYPTO_MEM_API CRYPTO_MEM_FIXED = {CRYPTO_FIXED_Alloc, CRYPTO_FIXED_Free, CRYPTO_FIXED_Realloc, nullptr};
const CRYPTO_MEM_API CRYPTO_MEM_LINEAR = {CRYPTO_LINEAR_Alloc, CRYPTO_LINEAR_Free, CRYPTO_LINEAR_Realloc, nullptr};
const CRYPTO_MEM_API CRYPTO_MEM_HEAP = {CRYPTO_HEAP_Alloc, CRYPTO_HEAP_Free, CRYPTO_HEAP_Realloc, nullptr};
