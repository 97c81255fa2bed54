/*
 * Memory interface of the big-number code: thin calls into the allocator
 * bound to a CRYPTO_MEM_CONTEXT. A context or allocator without the asked
 * entry answers null / 0 instead of calling through null.
 */
#include "CRYPTO_Internal.h"

void* CRYPTO_MEM_Realloc(CRYPTO_MEM_CONTEXT* pMem, void* p, uint32_t NumBytes) {
  if (pMem == nullptr || pMem->pAPI == nullptr || pMem->pAPI->pfRealloc == nullptr) {
    return nullptr;
  }
  return pMem->pAPI->pfRealloc(pMem->pPool, p, NumBytes);
}

void CRYPTO_MEM_Free(CRYPTO_MEM_CONTEXT* pMem, void* p) {
  if (pMem == nullptr || pMem->pAPI == nullptr || pMem->pAPI->pfFree == nullptr) {
    return;
  }
  pMem->pAPI->pfFree(pMem->pPool, p);
}

uint32_t CRYPTO_MEM_GetBlockSize(CRYPTO_MEM_CONTEXT* pMem) {
  if (pMem == nullptr || pMem->pAPI == nullptr || pMem->pAPI->pfGetBlockSize == nullptr) {
    return 0;
  }
  return pMem->pAPI->pfGetBlockSize(pMem->pPool);
}
