/*
 * Block pool. Chunks are heap blocks described "OTALLOC block", zeroed when
 * allocated; memory handed out is never reused before the pool is freed,
 * so it stays zero-filled. Chunk headers are a multiple of 8 bytes, so
 * every address handed out is 8-byte aligned.
 */
#include "OTALLOC.h"

#include "SYS_MEM.h"

#include <cstring>

static_assert(sizeof(OTALLOC) % 8 == 0, "chunk data must stay 8-byte aligned");

namespace {

OTALLOC* _NewChunk(uint32_t Capacity) {
  if (Capacity > 0xFFFFFFFFu - sizeof(OTALLOC)) {
    return nullptr;
  }
  uint32_t Total = (uint32_t)sizeof(OTALLOC) + Capacity;
  OTALLOC* p = (OTALLOC*)SYS_MEM_Alloc(Total, "OTALLOC block");
  if (p == nullptr) {
    return nullptr;
  }
  std::memset(p, 0, Total);
  p->pData = (uint8_t*)(p + 1);
  p->Capacity = Capacity;
  return p;
}

}  // namespace

OTALLOC* OTALLOC_Create(void) { return _NewChunk(OTALLOC_CHUNK_SIZE); }

void* OTALLOC_Alloc(OTALLOC* pPool, uint32_t Size) {
  if (pPool == nullptr || Size > 0xFFFFFFF8u) {
    return nullptr;
  }
  uint32_t n = (Size + 7u) & ~7u;
  OTALLOC* pLast = pPool;
  if (n < OTALLOC_CHUNK_SIZE) {
    for (OTALLOC* p = pPool; p != nullptr; p = p->pNext) {
      if (p->Capacity - p->Used >= n) {
        void* pMem = p->pData + p->Used;
        p->Used += n;
        return pMem;
      }
      pLast = p;
    }
  } else {
    while (pLast->pNext != nullptr) {
      pLast = pLast->pNext;
    }
  }
  OTALLOC* pNew = _NewChunk(n > OTALLOC_CHUNK_SIZE ? n : OTALLOC_CHUNK_SIZE);
  if (pNew == nullptr) {
    return nullptr;
  }
  pNew->Used = n;
  pLast->pNext = pNew;
  return pNew->pData;
}

void OTALLOC_Free(OTALLOC* pPool) {
  while (pPool != nullptr) {
    OTALLOC* pNext = pPool->pNext;
    SYS_MEM_Free(pPool);
    pPool = pNext;
  }
}
