/*
 * The arena of one open file: bump allocation in 1,000,000-byte zero-filled
 * chunks, large requests in blocks of their own, everything released at
 * once when the file closes. Every request is rounded up to the alignment
 * of any type, so the records carved from it may hold 64-bit fields.
 */
#include "ELF_CONTAINERS_Internal.h"
#include "ELF_Internal.h"

#include "SYS_MEM.h"

#include <cstring>

// The length is bounded before the cast to 32 bits, so a huge request fails instead of shrinking
// to a small block. Failure is silent here; callers decide whether to report it.
static void* _AllocZero(size_t NumBytes) {
  if (NumBytes == 0 || NumBytes > 0xFFFFFFF0u) {
    return nullptr;
  }
  void* p = SYS_MEM_Alloc((uint32_t)NumBytes, "ELF: arena");
  if (p != nullptr) {
    std::memset(p, 0, NumBytes);
  }
  return p;
}

static void* _Fail(void) {
  ELF_ReportErrorArgs(ELF_ERR_NO_MEMORY, "_dwarf_calloc_mem", nullptr);
  return nullptr;
}

static void* _AllocLarge(ELF_ARENA* pA, size_t NumBytes) {
  // The pointer table grows 10, 20, 40 and so on. It grows before the block is allocated, so a
  // block that exists always has a place where ELF_ArenaFreeAll finds it.
  if (pA->NumLarge == pA->LargeRoom) {
    uint32_t Room = pA->LargeRoom ? pA->LargeRoom * 2 : 10;
    void*    pNew = SYS_MEM_Realloc(pA->papLarge, Room * (uint32_t)sizeof(void*));
    if (pNew == nullptr) {
      return _Fail();
    }
    pA->papLarge = (void**)pNew;
    pA->LargeRoom = Room;
  }
  void* p = _AllocZero(NumBytes);
  if (p == nullptr) {
    return _Fail();
  }
  pA->papLarge[pA->NumLarge++] = p;
  return p;
}

void* ELF_ArenaAlloc(ELF_ARENA* pA, size_t NumBytes) {
  if (pA == nullptr || NumBytes == 0) {
    return nullptr;
  }
  if (NumBytes >= ELF_ARENA_LARGE_LIMIT) {
    return _AllocLarge(pA, NumBytes);
  }
  // Rounds up by masking, which needs a power-of-two alignment: with 16, a request of 20 takes 32
  // bytes.
  size_t Need = (NumBytes + ELF_ARENA_ALIGN - 1) & ~(size_t)(ELF_ARENA_ALIGN - 1);
  // A request that does not fit opens a new chunk, and the tail of the old one stays unused. A
  // fresh arena has Used at the chunk size, so its first request takes this path as well.
  if (pA->Used + Need > ELF_ARENA_CHUNK_SIZE) {
    uint32_t iNext = (uint32_t)(pA->iChunk + 1);
    if (iNext >= ELF_ARENA_MAX_CHUNKS) {
      return _Fail();
    }
    // Room for chunk pointers goes 16, 32, 64 up to the cap. iChunk and Used change after both
    // allocations have succeeded, so a failure leaves the arena as it was.
    if (iNext >= pA->ChunkRoom) {
      uint32_t Room = pA->ChunkRoom ? pA->ChunkRoom * 2 : 16;
      if (Room > ELF_ARENA_MAX_CHUNKS) {
        Room = ELF_ARENA_MAX_CHUNKS;
      }
      void* pNew = SYS_MEM_Realloc(pA->papChunk, Room * (uint32_t)sizeof(uint8_t*));
      if (pNew == nullptr) {
        return _Fail();
      }
      pA->papChunk = (uint8_t**)pNew;
      pA->ChunkRoom = Room;
    }
    uint8_t* pChunk = (uint8_t*)_AllocZero(ELF_ARENA_CHUNK_SIZE);
    if (pChunk == nullptr) {
      return _Fail();
    }
    pA->papChunk[iNext] = pChunk;
    pA->iChunk = (int32_t)iNext;
    pA->Used = 0;
  }
  void* p = pA->papChunk[pA->iChunk] + pA->Used;
  pA->Used += (uint32_t)Need;
  return p;
}

void ELF_ArenaFreeAll(ELF_ARENA* pA) {
  if (pA == nullptr) {
    return;
  }
  for (uint32_t i = 0; i < pA->NumLarge; i++) {
    SYS_MEM_Free(pA->papLarge[i]);
  }
  SYS_MEM_Free(pA->papLarge);
  for (int32_t i = 0; i <= pA->iChunk; i++) {
    SYS_MEM_Free(pA->papChunk[i]);
  }
  SYS_MEM_Free(pA->papChunk);
  std::memset(pA, 0, sizeof(*pA));
  // Back to the state ELF_ArenaCreate sets up: the arena can be used again, and pointers handed
  // out earlier are dead.
  pA->iChunk = -1;
  pA->Used = ELF_ARENA_CHUNK_SIZE;
}

ELF_ARENA* ELF_ArenaCreate(void) {
  ELF_ARENA* pA = (ELF_ARENA*)_AllocZero(sizeof(ELF_ARENA));
  if (pA == nullptr) {
    return nullptr;
  }
  pA->iChunk = -1;
  pA->Used = ELF_ARENA_CHUNK_SIZE;
  return pA;
}

void ELF_ArenaDestroy(ELF_ARENA* pA) {
  ELF_ArenaFreeAll(pA);
  SYS_MEM_Free(pA);
}
