/*
 * STRPOOL: a pool that stores distinct strings once each and hands out a
 * small index for each, so large tables can keep an index instead of a copy.
 * Linear search, one reallocation per new string: meant for a few thousand
 * short strings.
 *
 *   STRPOOL* pPool = STRPOOL_Create();
 *   int i = STRPOOL_Add(pPool, "Kovren");   // the same text gives the same index
 *   puts(STRPOOL_Get(pPool, i));  STRPOOL_Delete(pPool);
 */
#ifndef STRPOOL_H
#define STRPOOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STRPOOL_ERR_GENERAL (-1)  /* STRPOOL_Add: nothing added (the block cannot grow, the pool would overflow) */
#define STRPOOL_NOT_FOUND   (-1)  /* STRPOOL_Find: no equal string */

typedef struct STRPOOL {
  uint32_t NumBytesUsed;  /* length of the text block including all terminators */
  uint32_t NumStrings;    /* number of strings */
  char*    pBlock;        /* the strings one after another, each NUL-ended; null while empty */
} STRPOOL;

STRPOOL* STRPOOL_Create(void);  /* a new empty pool, null when memory runs out */
/* Index of an equal string (case counts), else appends the text and returns
 * its new index. 0 for a null pool; -1 (nothing added) when the block cannot
 * grow or for a null text. Pointers from STRPOOL_Get become invalid. */
int  STRPOOL_Add(STRPOOL* pPool, const char* sText);
int  STRPOOL_Find(const STRPOOL* pPool, const char* sText);  /* index of the first equal string, -1 */
/* The string with that index (owned by the pool); null for a null pool or
 * an index not below the count. */
const char* STRPOOL_Get(const STRPOOL* pPool, int Index);
void STRPOOL_Delete(STRPOOL* pPool);  /* frees the block and the pool; null allowed */

#ifdef __cplusplus
}
#endif

#endif
