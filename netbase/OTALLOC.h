/*
 * OTALLOC: a block pool. Memory is handed out from large zero-filled chunks
 * by bumping an offset and is only given back all at once, when the pool is
 * freed. The XML tree draws every element, attribute and copied text from
 * the pool of its document.
 *
 *   OTALLOC* pPool = OTALLOC_Create();
 *   p = OTALLOC_Alloc(pPool, 40);  ...  OTALLOC_Free(pPool);
 *
 * A pool belongs to one thread at a time.
 */
#ifndef OTALLOC_H
#define OTALLOC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OTALLOC_CHUNK_SIZE 0x400000u  /* standard usable bytes of a chunk (4 MB) */

/* Header of a chunk; its usable bytes follow it directly. A pool is the
 * pointer to its first chunk. */
typedef struct OTALLOC {
  uint8_t*        pData;     /* the chunk's usable bytes (behind this header) */
  struct OTALLOC* pNext;     /* next chunk, null for the last */
  uint32_t        Used;      /* bytes handed out from this chunk */
  uint32_t        Capacity;  /* usable bytes of the chunk */
} OTALLOC;

/* A new pool with one empty 4 MB chunk, or null when out of memory. */
OTALLOC* OTALLOC_Create(void);
/* Size bytes rounded up to a multiple of 8, 8-byte aligned and zero-filled;
 * from the first chunk with room when below 4 MB, else (or when none has
 * room) from a new chunk of 4 MB or of the request's size appended to the
 * chain. Null for a null pool or when a chunk cannot be allocated. */
void*    OTALLOC_Alloc(OTALLOC* pPool, uint32_t Size);
/* Frees every chunk of the chain (null allowed). */
void     OTALLOC_Free(OTALLOC* pPool);

#ifdef __cplusplus
}
#endif

#endif
