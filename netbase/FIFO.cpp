/*
 * Byte ring buffer. Invariant: pStart <= pRead, pWrite < pStart + Size.
 * Transfers copy in at most two pieces (to the end of the storage, then from
 * its start); a full barrier follows the copy and only then is the moved
 * position published, so the other side never sees a position that runs
 * ahead of the data. Positions are read and written atomically.
 */
#include "FIFO.h"

#include <atomic>
#include <cstring>

namespace {

uint8_t* _Load(uint8_t* const* pp) {
  return __atomic_load_n(pp, __ATOMIC_ACQUIRE);
}

void _Store(uint8_t** pp, uint8_t* p) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  __atomic_store_n(pp, p, __ATOMIC_RELEASE);
}

int _Stored(const FIFO* f, const uint8_t* pRead, const uint8_t* pWrite) {
  int n = (int)(pWrite - pRead);
  return n < 0 ? n + f->Size : n;
}

int _Free(const FIFO* f, const uint8_t* pRead, const uint8_t* pWrite) {
  int n = (int)(pRead - pWrite) - 1;
  return n < 0 ? n + f->Size : n;
}

/* Copies n bytes into the ring at p, wrapping; returns the position after them. */
uint8_t* _CopyIn(const FIFO* f, uint8_t* p, const uint8_t* pSrc, int n) {
  uint8_t* pEnd  = f->pStart + f->Size;
  int      First = (int)(pEnd - p);
  if (First > n) {
    First = n;
  }
  memcpy(p, pSrc, (size_t)First);
  memcpy(f->pStart, pSrc + First, (size_t)(n - First));
  p += n;
  if (p >= pEnd) {
    p -= f->Size;
  }
  return p;
}

bool _IsUsable(const FIFO* f) {
  return f != nullptr && f->pStart != nullptr && f->Size > 0;
}

}  // namespace

void FIFO_Init(FIFO* pFifo, void* pStorage, int32_t Size) {
  if (pFifo == nullptr) {
    return;
  }
  pFifo->pStart = (uint8_t*)pStorage;
  pFifo->Size   = Size;
  pFifo->pRead  = (uint8_t*)pStorage;
  pFifo->pWrite = (uint8_t*)pStorage;
}

int FIFO_GetNumBytes(const FIFO* pFifo) {
  if (!_IsUsable(pFifo)) {
    return 0;
  }
  return _Stored(pFifo, _Load(&pFifo->pRead), _Load(&pFifo->pWrite));
}

int FIFO_GetNumFree(const FIFO* pFifo) {
  if (!_IsUsable(pFifo)) {
    return 0;
  }
  return _Free(pFifo, _Load(&pFifo->pRead), _Load(&pFifo->pWrite));
}

int FIFO_GetCapacity(const FIFO* pFifo) {
  return _IsUsable(pFifo) ? pFifo->Size - 1 : 0;
}

int FIFO_Read(FIFO* pFifo, void* pBuffer, int n) {
  if (!_IsUsable(pFifo) || pBuffer == nullptr || n <= 0) {
    return 0;
  }
  uint8_t* pRead  = _Load(&pFifo->pRead);
  uint8_t* pWrite = _Load(&pFifo->pWrite);
  int Avail = _Stored(pFifo, pRead, pWrite);
  if (n > Avail) {
    n = Avail;
  }
  if (n == 0) {
    return 0;
  }
  uint8_t* pEnd  = pFifo->pStart + pFifo->Size;
  int      First = (int)(pEnd - pRead);
  if (First > n) {
    First = n;
  }
  memcpy(pBuffer, pRead, (size_t)First);
  memcpy((uint8_t*)pBuffer + First, pFifo->pStart, (size_t)(n - First));
  pRead += n;
  if (pRead >= pEnd) {
    pRead -= pFifo->Size;
  }
  _Store(&pFifo->pRead, pRead);
  return n;
}

int FIFO_Write(FIFO* pFifo, const void* pData, int n) {
  if (!_IsUsable(pFifo) || pData == nullptr || n <= 0) {
    return 0;
  }
  uint8_t* pRead  = _Load(&pFifo->pRead);
  uint8_t* pWrite = _Load(&pFifo->pWrite);
  int Free = _Free(pFifo, pRead, pWrite);
  if (n > Free) {
    n = Free;
  }
  if (n == 0) {
    return 0;
  }
  _Store(&pFifo->pWrite, _CopyIn(pFifo, pWrite, (const uint8_t*)pData, n));
  return n;
}

void FIFO_WriteOverwrite(FIFO* pFifo, const void* pData, int n) {
  if (!_IsUsable(pFifo) || pData == nullptr || n <= 0) {
    return;
  }
  uint8_t* pRead  = _Load(&pFifo->pRead);
  uint8_t* pWrite = _Load(&pFifo->pWrite);
  int Free = _Free(pFifo, pRead, pWrite);
  int Keep = n < pFifo->Size - 1 ? n : pFifo->Size - 1;
  pWrite   = _CopyIn(pFifo, pWrite, (const uint8_t*)pData + (n - Keep), Keep);
  _Store(&pFifo->pWrite, pWrite);
  if (n >= Free) {
    uint8_t* pNewRead = pWrite + 1;
    if (pNewRead >= pFifo->pStart + pFifo->Size) {
      pNewRead = pFifo->pStart;
    }
    _Store(&pFifo->pRead, pNewRead);
  }
}
