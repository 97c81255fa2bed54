/*
 * FIFO: a byte ring buffer over storage that the caller owns. One thread may
 * fill it with FIFO_Write while another empties it with FIFO_Read: each side
 * moves only its own position, and only after its bytes are copied.
 * FIFO_WriteOverwrite also moves the read position and so must not run while
 * another thread reads the same ring.
 *
 *   uint8_t ab[8]; FIFO f; FIFO_Init(&f, ab, sizeof(ab));
 *   FIFO_Write(&f, "abc", 3); n = FIFO_Read(&f, acOut, sizeof(acOut));
 *
 * The ring is empty when read equals write and holds at most size - 1 bytes.
 */
#ifndef FIFO_H
#define FIFO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FIFO {
  uint8_t* pStart;  /* first byte of the storage */
  int32_t  Size;    /* storage size in bytes */
  uint8_t* pRead;   /* next byte to read */
  uint8_t* pWrite;  /* next byte to write */
} FIFO;

/* Sets up the ring over pStorage (Size bytes, Size - 1 usable), empty. */
void FIFO_Init(FIFO* pFifo, void* pStorage, int32_t Size);
int  FIFO_GetNumBytes(const FIFO* pFifo);  /* bytes stored (0 for null) */
int  FIFO_GetNumFree(const FIFO* pFifo);   /* bytes that can still be written */
int  FIFO_GetCapacity(const FIFO* pFifo);  /* Size - 1 */
/* Copies up to n stored bytes out in order; the count (0 when empty). */
int  FIFO_Read(FIFO* pFifo, void* pBuffer, int n);
/* Stores as many of the n bytes as fit; the count (0 for n <= 0, null data
 * or a ring without storage). */
int  FIFO_Write(FIFO* pFifo, const void* pData, int n);
/* Stores the last min(n, Size - 1) bytes, dropping the oldest stored bytes
 * as needed, so the ring keeps the newest data. Nothing for n <= 0, null
 * data or no storage. */
void FIFO_WriteOverwrite(FIFO* pFifo, const void* pData, int n);

#ifdef __cplusplus
}
#endif

#endif
