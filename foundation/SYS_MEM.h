/*
 * SYS_MEM: the heap of the system layer. Every block is requested with a
 * description text and freed explicitly by its owner with SYS_MEM_Free.
 *
 *   char* p = (char*)SYS_MEM_Alloc(Len + 1, "MODULE: Line buffer");
 *   if (p == NULL) { return -2; }   // the user was already told
 *   ...; SYS_MEM_Free(p);
 *
 * A failed allocation shows "Failed to allocate 0x%08X bytes of memory!" in
 * a message box titled "Error" (SYS_MessageBox) and returns null.
 *
 * Debug-heap mode keeps exactly the same interface. It is off in every
 * program; only tests switch it on (SYS_TEST_SetDebugHeap). A block then
 * carries a SYS_MEM_BLOCK header in front of the caller's bytes and 32 guard
 * bytes of 0xCE behind them, live blocks are linked in a list guarded by a
 * spin lock, and a freed block is filled with 0xCE. A block whose header or
 * guard is damaged is reported in a box titled " Debug Error" and is never
 * handed back to the C heap (it stays allocated and listed).
 */
#ifndef SYS_MEM_H
#define SYS_MEM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SYS_MEM_SIGNATURE   0xDEADBEEFu  /* signature of a live debug block */
#define SYS_MEM_GUARD_BYTE  0xCEu        /* guard bytes and freed blocks */
#define SYS_MEM_GUARD_SIZE  32u          /* guard bytes behind each debug block */
#define SYS_MEM_ERR_GENERAL (-1)         /* the -1 below: a damaged debug block, a refused mode switch */

/* Header of a block in debug-heap mode (the caller's bytes follow it). */
typedef struct SYS_MEM_BLOCK {
  uint32_t              Size;          /* bytes the caller asked for */
  uint32_t              Signature;     /* SYS_MEM_SIGNATURE while live */
  const char*           sDescription;  /* the caller's text (not copied) */
  struct SYS_MEM_BLOCK* pOlder;        /* previously allocated live block, null for the oldest */
  struct SYS_MEM_BLOCK* pNewer;        /* next allocated live block, null for the newest */
} SYS_MEM_BLOCK;

/* Size bytes (contents undefined), or null after the failure message. The
 * description (may be null) must live for the whole run. */
void* SYS_MEM_Alloc(uint32_t Size, const char* sDescription);
void* SYS_MEM_AllocNoDesc(uint32_t Size);  /* SYS_MEM_Alloc without a description */
void  SYS_MEM_Free(void* p);               /* null: nothing happens */
/* Resizes a block (null: allocates); the first min(old, new) bytes stay.
 * Null on failure, with the old block still valid (silent in the normal
 * mode; debug mode shows the messages). */
void* SYS_MEM_Realloc(void* p, uint32_t Size);
/* Checks a debug block's header and guard: 0 when intact (also for null),
 * -1 after a " Debug Error" message ("Wrong alloc signature in memory block !"
 * or "Buffer overflow in memory block. %d bytes overflowed."). */
int   SYS_MEM_CheckBlock(const SYS_MEM_BLOCK* pBlock);

/*********************************************************************
 * Test seams (tests only; programs never call them)
 */
/* Switches debug-heap mode on (1) or off (0) before the test allocates.
 * Blocks must be freed in the mode they were allocated in; switching off
 * while debug blocks are live is refused with -1. 0 on success. */
int  SYS_TEST_SetDebugHeap(int OnOff);
/* Makes the next NumFailures allocations (Alloc and Realloc) fail as if the
 * C heap were exhausted; 0 ends the failures. */
void SYS_TEST_FailAllocations(uint32_t NumFailures);
/* The same after NumPasses allocations that succeed (the second block of a
 * set-up, say). */
void SYS_TEST_FailAllocationsAfter(uint32_t NumPasses, uint32_t NumFailures);
/* Debug-heap bookkeeping: live blocks, their total size and the newest
 * block (any pointer may be null). */
void SYS_TEST_GetHeapInfo(uint32_t* pNumBlocks, uint32_t* pTotalSize, const SYS_MEM_BLOCK** ppNewest);

#ifdef __cplusplus
}
#endif

#endif
