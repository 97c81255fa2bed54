/*
 * MEMAREA life cycle and lock: creating and freeing an image, its recursive
 * lock with the 10-second wait, and the change counter.
 */
#include "MEMAREA_Internal.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// SYS_MUTEX_Lock takes this wait in milliseconds, so 10000 is the 10 seconds.
const uint32_t _LockTimeoutMs = 10000;

}  // namespace

MEMAREA* MEMAREA_Create(void) {
  MEMAREA* pImg = static_cast<MEMAREA*>(SYS_MEM_Alloc(sizeof(MEMAREA), "MEMAREA: Image"));
  if (pImg == nullptr) {
    return nullptr;
  }
  std::memset(pImg, 0, sizeof(*pImg));
  // Starts at 1 because 0 means "not modified"; a new image therefore counts as changed until the
  // counter is set to 0.
  pImg->ChangeCnt = 1;
  // The zeroed 0 would be a valid index, that of the first range; -1 marks the range cache as
  // empty.
  pImg->CacheIndex = -1;
  pImg->pMutex = SYS_MUTEX_Create(nullptr);
  if (pImg->pMutex == nullptr) {
    SYS_MEM_Free(pImg);
    return nullptr;
  }
  return pImg;
}

void MEMAREA_Delete(MEMAREA* pImg) {
  if (pImg == nullptr) {
    return;
  }
  MEMAREA_RANGE* pRange = pImg->pFirst;
  while (pRange != nullptr) {
    // Read the link before the record that holds it is freed.
    MEMAREA_RANGE* pNext = pRange->pNext;
    // Data buffers come from the C heap and records from the system heap, so each goes back to its
    // own allocator.
    std::free(pRange->pData);
    SYS_MEM_Free(pRange);
    pRange = pNext;
  }
  SYS_MEM_Free(pImg->paEdit);
  SYS_MUTEX_Delete(&pImg->pMutex);
  SYS_MEM_Free(pImg);
}

void MEMAREA_DeleteAndClear(MEMAREA** ppImg) {
  if (ppImg == nullptr) {
    return;
  }
  MEMAREA_Delete(*ppImg);
  *ppImg = nullptr;
}

int MEMAREA_Lock(MEMAREA* pImg) {
  if (pImg == nullptr) {
    return MEMAREA_ERR_NO_IMAGE;
  }
  if (pImg->pMutex == nullptr) {
    pImg->pMutex = SYS_MUTEX_Create(nullptr);
    if (pImg->pMutex == nullptr) {
      return MEMAREA_ERR_GENERAL;
    }
  }
  // A timeout and other lock failures all become MEMAREA_ERR_GENERAL; the lock is then not held
  // and must not be released.
  return SYS_MUTEX_Lock(pImg->pMutex, _LockTimeoutMs) == 0 ? 0 : MEMAREA_ERR_GENERAL;
}

void MEMAREA_Unlock(MEMAREA* pImg) {
  if (pImg != nullptr && pImg->pMutex != nullptr) {
    SYS_MUTEX_Unlock(pImg->pMutex);
  }
}

uint32_t MEMAREA_GetChangeCnt(const MEMAREA* pImg) {
  return pImg == nullptr ? 0 : pImg->ChangeCnt;
}

// When the lock cannot be taken, the counter silently keeps its old value.
void MEMAREA_SetChangeCnt(MEMAREA* pImg, uint32_t ChangeCnt) {
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (Lock.Ok()) {
    pImg->ChangeCnt = ChangeCnt;
  }
}
