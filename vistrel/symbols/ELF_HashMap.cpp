/*
 * ELF_HASH_MAP: open addressing over buckets that hold up to BucketLimit
 * entries each. The probe starts at key mod capacity and steps by
 * (key mod (capacity - 2)) + 1; a lookup stops at the first bucket that is
 * not full, since an insert never passes one. Names are never compared:
 * the map holds keys only.
 */
#include "ELF_CONTAINERS_Internal.h"

#include "SYS_MEM.h"

#include <cstring>

namespace {

void* _Calloc(uint64_t NumBytes) {
  if (NumBytes == 0 || NumBytes > 0xFFFFFFF0u) {
    return nullptr;
  }
  void* p = SYS_MEM_Alloc((uint32_t)NumBytes, "ELF: hash map");
  if (p != nullptr) {
    std::memset(p, 0, NumBytes);
  }
  return p;
}

int _Alloc(ELF_HASH_MAP* pMap, uint64_t Capacity) {
  ELF_HASH_ENTRY* paEntry = (ELF_HASH_ENTRY*)_Calloc(Capacity * pMap->BucketLimit * sizeof(ELF_HASH_ENTRY));
  uint16_t*       paFill = (uint16_t*)_Calloc(Capacity * sizeof(uint16_t));
  if (paEntry == nullptr || paFill == nullptr) {
    SYS_MEM_Free(paEntry);
    SYS_MEM_Free(paFill);
    return -1;
  }
  pMap->paEntry = paEntry;
  pMap->paFill = paFill;
  pMap->Capacity = Capacity;
  pMap->NumEntries = 0;
  return 0;
}

inline uint64_t _Step(uint64_t Key, uint64_t Capacity) {
  return Capacity > 2 ? Key % (Capacity - 2) + 1 : 1;
}

/* Puts an entry into the first bucket that is not full; with the multi flag
 * clear an entry of the same key is replaced. 1 done, 0 every visited
 * bucket is full. */
int _Put(ELF_HASH_MAP* pMap, uint64_t Key, uint64_t Value) {
  uint64_t Cap = pMap->Capacity;
  uint64_t b = Key % Cap;
  uint64_t Step = _Step(Key, Cap);
  for (uint64_t n = 0; n < Cap; n++, b = (b + Step) % Cap) {
    ELF_HASH_ENTRY* pBucket = pMap->paEntry + b * pMap->BucketLimit;
    uint16_t        Fill = pMap->paFill[b];
    if (!pMap->IsMulti) {
      for (uint16_t i = 0; i < Fill; i++) {
        if (pBucket[i].Key == Key) {
          pBucket[i].Value = Value;
          return 1;
        }
      }
    }
    if (Fill < pMap->BucketLimit) {
      pBucket[Fill].Key = Key;
      pBucket[Fill].Value = Value;
      pMap->paFill[b] = (uint16_t)(Fill + 1);
      pMap->NumEntries++;
      return 1;
    }
  }
  return 0;
}

/* Rehashes into the next capacity (and beyond while a probe sequence of
 * the new map fills up). 0, or -1 with the map unchanged. */
int _Grow(ELF_HASH_MAP* pMap) {
  ELF_HASH_MAP Old = *pMap;
  uint64_t     Cap = Old.Capacity;
  for (;;) {
    Cap = ELF_HashMapNextCapacity(Cap);
    if (_Alloc(pMap, Cap) != 0) {
      *pMap = Old;
      return -1;
    }
    bool Done = true;
    for (uint64_t b = 0; b < Old.Capacity && Done; b++) {
      for (uint16_t i = 0; i < Old.paFill[b] && Done; i++) {
        const ELF_HASH_ENTRY& e = Old.paEntry[b * Old.BucketLimit + i];
        Done = _Put(pMap, e.Key, e.Value) != 0;
      }
    }
    if (Done) {
      break;
    }
    SYS_MEM_Free(pMap->paEntry);
    SYS_MEM_Free(pMap->paFill);
  }
  SYS_MEM_Free(Old.paEntry);
  SYS_MEM_Free(Old.paFill);
  return 0;
}

}  // namespace

uint64_t ELF_HashMapNextCapacity(uint64_t OldCapacity) {
  uint64_t c = OldCapacity * 2;
  if (c < 100) {
    return 97;
  }
  if (c < 1000) {
    return 997;
  }
  if (c < 10000) {
    return 9967;
  }
  if (c < 100000) {
    return 99991;
  }
  if (c < 1000000) {
    return 999983;
  }
  return (uint64_t)(1.33333 * (double)c);
}

int ELF_HashMapCreate(ELF_HASH_MAP* pMap, uint64_t Capacity, uint32_t BucketLimit, int IsMulti) {
  std::memset(pMap, 0, sizeof(*pMap));
  if (Capacity == 0) {
    Capacity = 1021;
  } else if (Capacity < 4) {
    Capacity = 4;
  }
  pMap->BucketLimit = BucketLimit ? (BucketLimit > 0xFFFF ? 0xFFFF : BucketLimit) : 10;
  pMap->IsMulti = IsMulti;
  return _Alloc(pMap, Capacity);
}

int ELF_HashMapInsert(ELF_HASH_MAP* pMap, uint64_t Key, uint64_t Value) {
  if (pMap->paEntry == nullptr) {
    return -1;
  }
  if (pMap->NumEntries >= pMap->Capacity * pMap->BucketLimit && _Grow(pMap) != 0) {
    return -1;
  }
  while (!_Put(pMap, Key, Value)) {
    if (_Grow(pMap) != 0) {
      return -1;
    }
  }
  return 0;
}

uint64_t ELF_HashMapLookup(const ELF_HASH_MAP* pMap, uint64_t Key) {
  if (pMap->paEntry == nullptr) {
    return 0;
  }
  uint64_t Cap = pMap->Capacity;
  uint64_t b = Key % Cap;
  uint64_t Step = _Step(Key, Cap);
  for (uint64_t n = 0; n < Cap; n++, b = (b + Step) % Cap) {
    const ELF_HASH_ENTRY* pBucket = pMap->paEntry + b * pMap->BucketLimit;
    uint16_t              Fill = pMap->paFill[b];
    for (uint16_t i = 0; i < Fill; i++) {
      if (pBucket[i].Key == Key) {
        return pBucket[i].Value;
      }
    }
    if (Fill < pMap->BucketLimit) {
      break;
    }
  }
  return 0;
}

void ELF_HashMapDestroy(ELF_HASH_MAP* pMap) {
  SYS_MEM_Free(pMap->paEntry);
  SYS_MEM_Free(pMap->paFill);
  std::memset(pMap, 0, sizeof(*pMap));
}

