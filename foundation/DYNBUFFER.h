/*
 * DYNBUFFER: a byte buffer that grows on demand (doubling) up to a fixed
 * maximum, fills new space with a chosen byte and reports problems through
 * a callback. The Vorder file writers build their images in it.
 *
 *   DYNBUFFER Buf;
 *   if (DYNBUFFER_Init(&Buf, NULL, 0x100000, 4096, 0xFF) == 0) {
 *     DYNBUFFER_Append(&Buf, p, n);  ...;  DYNBUFFER_Free(&Buf);
 *   }
 *
 * Offsets must stay below the maximum. A failed call leaves contents and
 * size as they were. A buffer belongs to one thread at a time.
 */
#ifndef DYNBUFFER_H
#define DYNBUFFER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DYNBUFFER_ERR_GENERAL       (-1)  /* null buffer, data or source */
#define DYNBUFFER_ERR_NO_MEMORY     (-2)  /* the buffer could not grow */
#define DYNBUFFER_ERR_OUT_OF_BOUNDS (-3)  /* offset at or beyond the maximum */

typedef void DYNBUFFER_ERROR_FUNC(const char* sMessage);

typedef struct DYNBUFFER {
  uint8_t*              pData;         /* the bytes (heap block) */
  uint32_t              MaxSize;       /* size the buffer may never reach */
  uint32_t              Size;          /* bytes currently allocated */
  uint32_t              Highest;       /* highest offset written so far */
  int32_t               Written;       /* 1 once anything was written */
  int32_t               LastError;     /* error of the last failed DYNBUFFER_Write, 0 when none */
  int32_t               Fill;          /* byte value for new space, -1 = none */
  DYNBUFFER_ERROR_FUNC* pfOnError;     /* receives the messages; null = none */
} DYNBUFFER;

/* Allocates InitialSize bytes (set to Fill unless it is -1). 0, or -2 after
 * "Cannot allocate %d bytes of memory for dynamic buffer" (data stays null). */
int DYNBUFFER_Init(DYNBUFFER* pBuf, DYNBUFFER_ERROR_FUNC* pfOnError, uint32_t MaxSize, uint32_t InitialSize,
                   int Fill);
/* Makes Offset addressable: 0, -3 beyond the maximum (message "Debugger
 * accesses memory in dynamic buffer at offset 0x%08X which is out of array
 * bounds."), -2 out of memory. */
int DYNBUFFER_Reserve(DYNBUFFER* pBuf, uint32_t Offset);
/* Copies NumBytes at Offset, growing as needed. Offset + NumBytes beyond the
 * maximum (also when the sum wraps 32 bits) is refused before anything is
 * reserved or written. 0, or the error, which is also kept in LastError.
 * 0 bytes: nothing happens, 0. */
int DYNBUFFER_Write(DYNBUFFER* pBuf, uint32_t Offset, const void* pSource, uint32_t NumBytes);
/* As DYNBUFFER_Write with NumBytes copies of Value; LastError is kept. */
int DYNBUFFER_Fill(DYNBUFFER* pBuf, uint32_t Offset, uint8_t Value, uint32_t NumBytes);
/* DYNBUFFER_Write behind the highest offset written (at 0 while empty). */
int DYNBUFFER_Append(DYNBUFFER* pBuf, const void* pSource, uint32_t NumBytes);
void DYNBUFFER_Reset(DYNBUFFER* pBuf);  /* forgets what was written; contents and size stay */
int  DYNBUFFER_Free(DYNBUFFER* pBuf);   /* frees the data and zeroes the record; 0 */

#ifdef __cplusplus
}
#endif

#endif
