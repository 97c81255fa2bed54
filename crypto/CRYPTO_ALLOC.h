/*
 * CRYPTO_ALLOC: the four allocators behind CRYPTO_MEM_API that give the
 * big-number code its memory: a buddy allocator over one region, a pool of
 * equal-size blocks, a linear (stack-like) allocator and the C heap. Every
 * operation takes its pool record first. No allocator locks: a pool belongs
 * to one thread at a time.
 *
 *   static uint8_t abRegion[1u << 16];
 *   CRYPTO_BUDDY_POOL Pool;
 *   CRYPTO_BUDDY_InitPool(&Pool, abRegion, sizeof(abRegion), 16, 5);
 *   CRYPTO_MEM_CONTEXT Mem = {&CRYPTO_MEM_BUDDY, 0, &Pool};
 *
 * Realloc convention (all four): a null pointer allocates, size 0 frees and
 * returns null, otherwise the block is resized or null is returned with the
 * block left as it was. The buddy pool never resizes; the fixed pool "resizes"
 * within its block size; the linear pool resizes only its most recent block.
 * Requests that would wrap a 32-bit size sum are refused, and the buddy and
 * linear pools ignore frees of pointers that are not theirs. A buddy pool
 * record holds its own list heads: it must not be copied or moved once set up.
 */
#ifndef CRYPTO_ALLOC_H
#define CRYPTO_ALLOC_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { CRYPTO_BUDDY_MAX_ORDERS = 32 };  /* orders 0..31 */

/* Head of a circular doubly linked free list (an empty head points to itself). */
typedef struct CRYPTO_BUDDY_LIST {
  void* pNext;  /* first free block (its link area), or the head itself */
  void* pPrev;  /* last free block, or the head itself */
} CRYPTO_BUDDY_LIST;

typedef struct CRYPTO_BUDDY_POOL {
  uint8_t* pBase;          /* block offsets are counted from here */
  uint32_t MaxOrder;       /* the largest block is 2^MaxOrder bytes */
  uint32_t MinOrder;       /* the smallest block is 2^MinOrder bytes (at least 5: header + links) */
  uint32_t MinBlockSize;   /* a request whose size + 4 is below this takes MinOrder */
  uint32_t RegionSize;     /* bytes from pBase that belong to the pool */
  CRYPTO_BUDDY_LIST aFree[CRYPTO_BUDDY_MAX_ORDERS];  /* free lists, orders 0..MaxOrder */
} CRYPTO_BUDDY_POOL;

typedef struct CRYPTO_FIXED_POOL {
  uint32_t BlockSize;  /* bytes per block */
  void* pFree;         /* first free block; each free block's first word points to the next */
  uint8_t* pRegion;    /* the carved region */
  uint32_t NumBlocks;  /* blocks in the region */
} CRYPTO_FIXED_POOL;

typedef struct CRYPTO_LINEAR_POOL {
  uint8_t* pBase;      /* start of the region */
  uint32_t Capacity;   /* bytes in the region */
  uint32_t Used;       /* bytes handed out, from pBase */
  uint8_t* pLast;      /* most recent block, or null */
} CRYPTO_LINEAR_POOL;

/* Pool set-up. Buddy: the region is cut into blocks of 2^MaxOrder bytes
 * (at most 2^31); returns 0, or CRYPTO_ERROR_RANGE when the orders are out of range or the
 * region holds no maximum block. Fixed: the region is cut into blocks of
 * BlockSize rounded up to 8 bytes; CRYPTO_ERROR_RANGE when it holds none. Linear: never fails. */
int  CRYPTO_BUDDY_InitPool(CRYPTO_BUDDY_POOL* pPool, void* pRegion, uint32_t RegionSize, uint32_t MaxOrder,
                           uint32_t MinOrder);
int  CRYPTO_FIXED_InitPool(CRYPTO_FIXED_POOL* pPool, void* pRegion, uint32_t RegionSize, uint32_t BlockSize);
void CRYPTO_LINEAR_InitPool(CRYPTO_LINEAR_POOL* pPool, void* pRegion, uint32_t Capacity);

void* CRYPTO_BUDDY_Alloc(void* pPool, uint32_t NumBytes);
void  CRYPTO_BUDDY_Free(void* pPool, void* p);
void* CRYPTO_BUDDY_Realloc(void* pPool, void* p, uint32_t NumBytes);

void* CRYPTO_FIXED_Alloc(void* pPool, uint32_t NumBytes);
void  CRYPTO_FIXED_Free(void* pPool, void* p);
void* CRYPTO_FIXED_Realloc(void* pPool, void* p, uint32_t NumBytes);

void* CRYPTO_LINEAR_Alloc(void* pPool, uint32_t NumBytes);
void  CRYPTO_LINEAR_Free(void* pPool, void* p);
void* CRYPTO_LINEAR_Realloc(void* pPool, void* p, uint32_t NumBytes);

void* CRYPTO_HEAP_Alloc(void* pPool, uint32_t NumBytes);   /* malloc; the pool is ignored */
void  CRYPTO_HEAP_Free(void* pPool, void* p);
void* CRYPTO_HEAP_Realloc(void* pPool, void* p, uint32_t NumBytes);

/* The allocator tables (the fixed-block-size entry is empty in all four). */
extern const CRYPTO_MEM_API CRYPTO_MEM_BUDDY;
extern const CRYPTO_MEM_API CRYPTO_MEM_FIXED;
extern const CRYPTO_MEM_API CRYPTO_MEM_LINEAR;
extern const CRYPTO_MEM_API CRYPTO_MEM_HEAP;

int      CRYPTO_IsPowerOf2(uint32_t x);   /* x AND (x - 1) is 0 (so also for 0) */
uint32_t CRYPTO_Log2Floor(uint32_t x);    /* times x halves while above 1; 0 for 0 and 1 */

#ifdef __cplusplus
}
#endif

#endif
