/*
 * String pool: distinct strings stored one after another in one heap block,
 * each NUL-ended; a string's index is its position in that order.
 */
#include "STRPOOL.h"
#include "SYS.h"

#include <string.h>

// Lookups by text and by index both walk the block from its start, so their cost grows with the
// text stored ahead of the match. Adding searches first and appends only an unknown text, which
// keeps entries distinct and earlier indexes unchanged.
static_assert(sizeof(STRPOOL) == 16, "a pool record is 16 bytes");

STRPOOL* STRPOOL_Create(void) {
  STRPOOL* pPool = (STRPOOL*)SYS_MEM_Alloc(sizeof(STRPOOL), "STRPOOL: string pool");
  if (pPool != nullptr) {
    memset(pPool, 0, sizeof(*pPool));
  }
  return pPool;
}

int STRPOOL_Find(const STRPOOL* pPool, const char* sText) {
  if (pPool == nullptr || sText == nullptr) {
    return -1;
  }
  const char* s = pPool->pBlock;
  // An empty pool has a null block, but the zero count keeps the loop from reading it.
  for (uint32_t i = 0; i < pPool->NumStrings; i++) {
    if (strcmp(s, sText) == 0) {
      return (int)i;
    }
    s += strlen(s) + 1;
  }
  return -1;
}

int STRPOOL_Add(STRPOOL* pPool, const char* sText) {
  if (pPool == nullptr) {
    return 0;
  }
  // The count limit keeps the largest index, 0x7FFFFFFE, within int.
  if (sText == nullptr || pPool->NumStrings >= 0x7FFFFFFFu) {
    return -1;
  }
  int Index = STRPOOL_Find(pPool, sText);
  if (Index >= 0) {
    return Index;
  }
  size_t Len = strlen(sText) + 1;
  // Comparing against the remaining room avoids a 32-bit sum that could wrap.
  if (Len > 0xFFFFFFFFu - pPool->NumBytesUsed) {
    return -1;
  }
  char* pNew = (char*)SYS_MEM_Realloc(pPool->pBlock, pPool->NumBytesUsed + (uint32_t)Len);
  if (pNew == nullptr) {
    return -1;  // the pool is unchanged
  }
  memcpy(pNew + pPool->NumBytesUsed, sText, Len);
  pPool->pBlock = pNew;
  pPool->NumBytesUsed += (uint32_t)Len;
  return (int)pPool->NumStrings++;
}

const char* STRPOOL_Get(const STRPOOL* pPool, int Index) {
  if (pPool == nullptr || Index < 0 || (uint32_t)Index >= pPool->NumStrings) {
    return nullptr;
  }
  const char* s = pPool->pBlock;
  // With "ab" and "c" stored, index 1 takes one step of 3 bytes to "c".
  while (Index-- > 0) {
    s += strlen(s) + 1;
  }
  return s;
}

void STRPOOL_Delete(STRPOOL* pPool) {
  if (pPool != nullptr) {
    SYS_MEM_Free(pPool->pBlock);
    SYS_MEM_Free(pPool);
  }
}
