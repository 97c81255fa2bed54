/*
 * ELF_CHUNK_ARRAY: fixed-size elements in equal zero-filled chunks, so that
 * growing never moves an element. Element i lives in chunk i / PerChunk at
 * position i % PerChunk. The floor search assumes sorted elements.
 */
#include "ELF_CONTAINERS_Internal.h"

#include "SYS_MEM.h"

#include <cmath>
#include <cstring>

namespace {

// The element comes first and the key second, and both are copied out because they need not be
// aligned.
int _CompareFloat(const void* pE, const void* pK) {
  float e, k;
  std::memcpy(&e, pE, 4);
  std::memcpy(&k, pK, 4);
  return e < k ? -1 : (e == k ? 0 : 1);  // unordered compares as greater
}

int _CompareDouble(const void* pE, const void* pK) {
  double e, k;
  std::memcpy(&e, pE, 8);
  std::memcpy(&k, pK, 8);
  return e < k ? -1 : (e == k ? 0 : 1);
}

// The order is signed: a stored 0xFFFFFFFF sorts as -1, before 0.
int _CompareI32(const void* pE, const void* pK) {
  int32_t e, k;
  std::memcpy(&e, pE, 4);
  std::memcpy(&k, pK, 4);
  return e < k ? -1 : (e == k ? 0 : 1);
}

int _CompareI64(const void* pE, const void* pK) {
  int64_t e, k;
  std::memcpy(&e, pE, 8);
  std::memcpy(&k, pK, 8);
  return e < k ? -1 : (e == k ? 0 : 1);
}

inline uint8_t* _Slot(const ELF_CHUNK_ARRAY* pA, uint64_t i) {
  return pA->papChunk[i / pA->PerChunk] + (i % pA->PerChunk) * pA->ElementSize;
}

}  // namespace

void ELF_ChunkArrayInit(ELF_CHUNK_ARRAY* pA, uint32_t ChunkBytes, uint32_t ElementSize, int IsFloat,
                        ELF_COMPARE_FUNC* pfCompare) {
  std::memset(pA, 0, sizeof(*pA));
  pA->ElementSize = ElementSize ? ElementSize : 1;
  // A chunk holds at least one element, which keeps PerChunk from being 0 and the divisions in
  // _Slot defined. Bytes left over stay unused: 100-byte chunks of 8-byte elements hold 12.
  pA->ChunkBytes = ChunkBytes < pA->ElementSize ? pA->ElementSize : ChunkBytes;
  pA->PerChunk = pA->ChunkBytes / pA->ElementSize;
  pA->IsFloat = IsFloat;
  // For sizes other than 4 and 8 no default exists; pfCompare then stays null and the floor search
  // answers -1.
  if (pfCompare == nullptr) {
    if (pA->ElementSize == 4) {
      pfCompare = IsFloat ? _CompareFloat : _CompareI32;
    } else if (pA->ElementSize == 8) {
      pfCompare = IsFloat ? _CompareDouble : _CompareI64;
    }
  }
  pA->pfCompare = pfCompare;
}

int ELF_ChunkArrayReserve(ELF_CHUNK_ARRAY* pA, uint64_t NumElements) {
  while (pA->Capacity < NumElements) {
    // The test holds for 0, 1, 2, 4, 8 chunks. At 4 the table grows to 8 places, and 5, 6 and 7
    // chunks then need no new table.
    if ((pA->NumChunks & (pA->NumChunks - 1)) == 0) {  // table room doubles at powers of two
      uint64_t Room = pA->NumChunks ? (uint64_t)pA->NumChunks * 2 : 1;
      if (Room * sizeof(uint8_t*) > 0xFFFFFFF0u) {
        return -1;
      }
      void* pNew = SYS_MEM_Realloc(pA->papChunk, (uint32_t)(Room * sizeof(uint8_t*)));
      if (pNew == nullptr) {
        return -1;
      }
      pA->papChunk = (uint8_t**)pNew;
    }
    uint8_t* pChunk = (uint8_t*)SYS_MEM_Alloc(pA->ChunkBytes, "ELF: array chunk");
    if (pChunk == nullptr) {
      return -1;
    }
    std::memset(pChunk, 0, pA->ChunkBytes);
    // Chunks gained before a later failure stay in the array; Count is untouched, so the contents
    // remain valid.
    pA->papChunk[pA->NumChunks++] = pChunk;
    pA->Capacity += pA->PerChunk;
  }
  return 0;
}

int ELF_ChunkArrayAppend(ELF_CHUNK_ARRAY* pA, const void* pElement) {
  if (ELF_ChunkArrayReserve(pA, pA->Count + 1) != 0) {
    return -1;
  }
  std::memcpy(_Slot(pA, pA->Count), pElement, pA->ElementSize);
  pA->Count++;
  return 0;
}

void* ELF_ChunkArrayAt(const ELF_CHUNK_ARRAY* pA, uint64_t i) {
  return i < pA->Count ? _Slot(pA, i) : nullptr;
}

uint64_t ELF_ChunkArrayGetU64(const ELF_CHUNK_ARRAY* pA, uint64_t i) {
  uint64_t v = 0;
  if (i < pA->Count) {
    // Narrow elements fill the first bytes of a zeroed value, which on a little-endian host means
    // zero extension: a 4-byte -1 reads as 0xFFFFFFFF.
    std::memcpy(&v, _Slot(pA, i), pA->ElementSize < 8 ? pA->ElementSize : 8);
  }
  return v;
}

void* ELF_ChunkArrayGetPtr(const ELF_CHUNK_ARRAY* pA, uint64_t i) {
  void* p = nullptr;
  if (i < pA->Count && pA->ElementSize == sizeof(void*)) {
    std::memcpy(&p, _Slot(pA, i), sizeof(void*));
  }
  return p;
}

int ELF_ChunkArraySet(ELF_CHUNK_ARRAY* pA, uint64_t i, const void* pElement) {
  if (i >= pA->Count) {
    return -1;
  }
  std::memcpy(_Slot(pA, i), pElement, pA->ElementSize);
  return 0;
}

uint64_t ELF_ChunkArrayCopy(const ELF_CHUNK_ARRAY* pA, uint64_t a, uint64_t n, void* pDest) {
  if (a >= pA->Count || n == 0) {
    return 0;
  }
  // Clipping by subtraction cannot wrap, as a is below Count here, whereas a + n could overflow.
  if (n > pA->Count - a) {
    n = pA->Count - a;
  }
  uint8_t* d = (uint8_t*)pDest;
  for (uint64_t i = 0; i < n;) {
    uint64_t k = a + i;
    // With 4 elements per chunk, a = 3 and n = 6, the runs are 1, 4 and 1 elements long.
    uint64_t InChunk = pA->PerChunk - k % pA->PerChunk;  // a run inside one chunk at a time
    if (InChunk > n - i) {
      InChunk = n - i;
    }
    std::memcpy(d, _Slot(pA, k), InChunk * pA->ElementSize);
    d += InChunk * pA->ElementSize;
    i += InChunk;
  }
  return n;
}

void ELF_ChunkArrayRemove(ELF_CHUNK_ARRAY* pA, uint64_t a, uint64_t n) {
  if (a >= pA->Count || n == 0) {
    return;
  }
  if (n > pA->Count - a) {
    n = pA->Count - a;
  }
  // Closes the gap from the front, so each source is read before it is overwritten. With 5
  // elements, a = 1 and n = 2, elements 3 and 4 move to 1 and 2.
  for (uint64_t i = a; i + n < pA->Count; i++) {
    std::memcpy(_Slot(pA, i), _Slot(pA, i + n), pA->ElementSize);
  }
  pA->Count -= n;
  // The vacated places are zeroed again, keeping the space behind Count as blank as new chunks
  // are. Capacity does not shrink.
  for (uint64_t i = pA->Count; i < pA->Count + n; i++) {
    std::memset(_Slot(pA, i), 0, pA->ElementSize);
  }
}

// Among equal elements the last one is returned. With 10, 20, 30, 40, 50, two per chunk and key
// 35, the walk stops at the chunk starting with 30, the bisection rejects 40, and the answer is
// index 2.
int64_t ELF_ChunkArrayFloor(const ELF_CHUNK_ARRAY* pA, const void* pKey) {
  if (pA->Count == 0 || pA->pfCompare == nullptr) {
    return -1;
  }
  // The chunk: the last one whose first element is not greater than the key.
  uint64_t NumUsed = (pA->Count + pA->PerChunk - 1) / pA->PerChunk;
  uint64_t c = 0;
  if (pA->pfCompare(pA->papChunk[0], pKey) > 0) {
    return -1;
  }
  while (c + 1 < NumUsed && pA->pfCompare(pA->papChunk[c + 1], pKey) <= 0) {
    c++;
  }
  // Bisection inside it: the last element not greater than the key.
  uint64_t Lo = c * pA->PerChunk;
  uint64_t Hi = Lo + pA->PerChunk;
  if (Hi > pA->Count) {
    Hi = pA->Count;
  }
  int64_t LastSmaller = (int64_t)Lo;  // the chunk's first element is not greater
  Lo++;
  while (Lo < Hi) {
    uint64_t Mid = Lo + (Hi - Lo) / 2;
    if (pA->pfCompare(_Slot(pA, Mid), pKey) <= 0) {
      LastSmaller = (int64_t)Mid;
      Lo = Mid + 1;
    } else {
      Hi = Mid;
    }
  }
  return LastSmaller;
}

// Element size, chunk size and comparison survive, so the array can be filled again without
// another init.
void ELF_ChunkArrayDestroy(ELF_CHUNK_ARRAY* pA) {
  for (uint32_t i = 0; i < pA->NumChunks; i++) {
    SYS_MEM_Free(pA->papChunk[i]);
  }
  SYS_MEM_Free(pA->papChunk);
  pA->papChunk = nullptr;
  pA->NumChunks = 0;
  pA->Capacity = 0;
  pA->Count = 0;
}
