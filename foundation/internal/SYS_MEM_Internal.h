/*
 * Shared between the heap's normal mode (SYS_MEM.cpp) and its debug mode
 * (SYS_MEM_Debug.cpp); nothing outside the heap uses these.
 */
#ifndef SYS_MEM_INTERNAL_H
#define SYS_MEM_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

int   SYS_MEM__IsDebugHeap();                    /* nonzero in debug-heap mode */
int   SYS_MEM__ForcedFailure();                  /* 1 when the test seam makes this request fail */
void* SYS_MEM__CAlloc(size_t NumBytes);          /* C heap (honours the test seam); never asks for 0 bytes */
/* "Error" box with the size formatted into 64 characters. */
void  SYS_MEM__ShowFailure(const char* sFormat, uint32_t Size);

void*    SYS_MEM__DebugAlloc(uint32_t Size, const char* sDescription);
void     SYS_MEM__DebugFree(void* p);
void*    SYS_MEM__DebugRealloc(void* p, uint32_t Size);
uint32_t SYS_MEM__DebugNumBlocks();              /* live debug blocks */

#endif
