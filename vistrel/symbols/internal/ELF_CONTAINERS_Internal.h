/*
 * The arena and the three containers of the symbol database: the arena
 * (bump allocation in 1,000,000-byte chunks, released all at once), the
 * chunked array of fixed-size elements with its floor search, the hash map
 * of 64-bit keys to 64-bit values, and the list of 64-bit values. None of
 * them locks: the symbol database runs on the worker thread only.
 *
 *   ELF_ARENA* pA = ELF_ArenaCreate();  void* p = ELF_ArenaAlloc(pA, 40);
 *   ...  ELF_ArenaFreeAll(pA);  ELF_ArenaDestroy(pA);
 */
#ifndef ELF_CONTAINERS_INTERNAL_H
#define ELF_CONTAINERS_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

/*********************************************************************
 * Arena: one per open file.
 */
#define ELF_ARENA_CHUNK_SIZE   1000000u  /* bytes of one chunk */
#define ELF_ARENA_LARGE_LIMIT  500000u   /* requests of this size or more get a block of their own */
#define ELF_ARENA_MAX_CHUNKS   1000000u  /* room of the chunk table */
#define ELF_ARENA_ALIGN        alignof(max_align_t)

typedef struct ELF_ARENA {
  uint8_t** papChunk;     /* chunk table (grown as chunks open, at most ELF_ARENA_MAX_CHUNKS) */
  uint32_t  ChunkRoom;    /* entries the chunk table has room for now */
  int32_t   iChunk;       /* current chunk, -1 before the first request */
  uint32_t  Used;         /* bytes used in the current chunk (ELF_ARENA_CHUNK_SIZE initially) */
  void**    papLarge;     /* large blocks */
  uint32_t  NumLarge;
  uint32_t  LargeRoom;    /* starts at 10, doubles */
} ELF_ARENA;

/* Zero-filled memory, aligned for any type, that lives until
 * ELF_ArenaFreeAll; null when the heap is exhausted or NumBytes is 0 (a
 * failure is reported as "parser is out of memory" under
 * "_dwarf_calloc_mem"). */
void*      ELF_ArenaAlloc(ELF_ARENA* pArena, size_t NumBytes);
/* Frees every chunk and large block and restores the initial state. */
void       ELF_ArenaFreeAll(ELF_ARENA* pArena);
/* The arena record itself (heap), in the initial state; null on failure. */
ELF_ARENA* ELF_ArenaCreate(void);
void       ELF_ArenaDestroy(ELF_ARENA* pArena);  /* ELF_ArenaFreeAll, then the record */

/*********************************************************************
 * ELF_CHUNK_ARRAY: growable array of fixed-size elements kept in chunks.
 */
/* Comparator: 0 equal, -1 element smaller than the key, 1 greater
 * (unordered floats compare as greater). */
typedef int ELF_COMPARE_FUNC(const void* pElement, const void* pKey);

typedef struct ELF_CHUNK_ARRAY {
  uint64_t          Capacity;     /* elements the chunks hold */
  uint64_t          Count;        /* elements stored */
  uint32_t          NumChunks;
  uint32_t          ElementSize;  /* at least 1 */
  uint32_t          ChunkBytes;   /* bytes of one chunk */
  uint32_t          PerChunk;     /* ChunkBytes / ElementSize (at least 1) */
  int               IsFloat;      /* elements are float (4) or double (8) */
  ELF_COMPARE_FUNC* pfCompare;    /* null: no search */
  uint8_t**         papChunk;
} ELF_CHUNK_ARRAY;

/* The comparator is chosen by element size and the float flag when pfCompare
 * is null: 4-byte float, 8-byte double, signed 32-bit, signed 64-bit. */
void        ELF_ChunkArrayInit(ELF_CHUNK_ARRAY* pA, uint32_t ChunkBytes, uint32_t ElementSize, int IsFloat,
                               ELF_COMPARE_FUNC* pfCompare);
int         ELF_ChunkArrayReserve(ELF_CHUNK_ARRAY* pA, uint64_t NumElements);  /* 0, or -1 (no memory) */
int         ELF_ChunkArrayAppend(ELF_CHUNK_ARRAY* pA, const void* pElement);   /* 0, or -1 (no memory) */
void*       ELF_ChunkArrayAt(const ELF_CHUNK_ARRAY* pA, uint64_t i);          /* null outside 0..Count-1 */
uint64_t    ELF_ChunkArrayGetU64(const ELF_CHUNK_ARRAY* pA, uint64_t i);      /* 0 outside */
void*       ELF_ChunkArrayGetPtr(const ELF_CHUNK_ARRAY* pA, uint64_t i);      /* null outside */
int         ELF_ChunkArraySet(ELF_CHUNK_ARRAY* pA, uint64_t i, const void* pElement);  /* 0, or -1 outside */
/* Copies n elements from index a into pDest: the number copied, 0 for a
 * run outside the array. */
uint64_t    ELF_ChunkArrayCopy(const ELF_CHUNK_ARRAY* pA, uint64_t a, uint64_t n, void* pDest);
void        ELF_ChunkArrayRemove(ELF_CHUNK_ARRAY* pA, uint64_t a, uint64_t n);  /* shifts the tail down */
/* Index of the greatest element not greater than the key (the last one of
 * equal elements), -1 when every element is greater or the array is empty.
 * The elements must be sorted. */
int64_t     ELF_ChunkArrayFloor(const ELF_CHUNK_ARRAY* pA, const void* pKey);
void        ELF_ChunkArrayDestroy(ELF_CHUNK_ARRAY* pA);

/*********************************************************************
 * ELF_HASH_MAP: 64-bit keys to 64-bit values, open addressing over
 * buckets of at most BucketLimit entries.
 */
typedef struct ELF_HASH_ENTRY {
  uint64_t Key;
  uint64_t Value;
} ELF_HASH_ENTRY;

typedef struct ELF_HASH_MAP {
  uint64_t        Capacity;     /* buckets */
  uint32_t        BucketLimit;  /* entries per bucket */
  int             IsMulti;      /* equal keys are kept side by side */
  uint64_t        NumEntries;
  ELF_HASH_ENTRY* paEntry;      /* Capacity * BucketLimit */
  uint16_t*       paFill;       /* entries used per bucket */
} ELF_HASH_MAP;

/* 0, or -1 (no memory). Capacity 0 gives 1021, below 4 gives 4; a bucket
 * limit of 0 gives 10. */
int      ELF_HashMapCreate(ELF_HASH_MAP* pMap, uint64_t Capacity, uint32_t BucketLimit, int IsMulti);
/* 0, or -1 (no memory: the map is unchanged). */
int      ELF_HashMapInsert(ELF_HASH_MAP* pMap, uint64_t Key, uint64_t Value);
uint64_t ELF_HashMapLookup(const ELF_HASH_MAP* pMap, uint64_t Key);  /* 0 when absent */
void     ELF_HashMapDestroy(ELF_HASH_MAP* pMap);
/* The capacity the map grows to from OldCapacity. */
uint64_t ELF_HashMapNextCapacity(uint64_t OldCapacity);

/*********************************************************************
 * ELF_U64_LIST: 64-bit values, room for 4 at first, doubling.
 */
typedef struct ELF_U64_LIST {
  uint64_t* paItem;
  uint32_t  Capacity;
  uint32_t  Count;
} ELF_U64_LIST;

/* An append whose growth fails is dropped (0 appended, -1 dropped). */
int  ELF_U64ListAppend(ELF_U64_LIST* pList, uint64_t Value);
void ELF_U64ListFree(ELF_U64_LIST* pList);

#endif
