/*
 * SOCKSTREAM: the buffered socket stream of the connection protocol. Reads
 * come from a 16 KB receive buffer, writes collect in a 16 KB send buffer
 * that goes out when it is full or at SOCKSTREAM_Flush, so the many small
 * fields of one command cost one receive and one send. Integers lie on the
 * wire little endian, as in memory; a string is a u32 size (length + 1, 0
 * for none) and its bytes with the NUL; a size-prefixed structure starts
 * with a u32 holding its own size.
 *
 *   SOCKSTREAM_Init(&s, Socket, abRecv, abSend);
 *   if (SOCKSTREAM_ReadU32(&s, &Cmd) == 0) { SOCKSTREAM_WriteU32(&s, 0); SOCKSTREAM_Flush(&s); }
 *
 * A stream belongs to one thread at a time and has no lock; it never
 * allocates (the buffers belong to its owner, the connection record).
 */
#ifndef SOCKSTREAM_H
#define SOCKSTREAM_H

#include <stdint.h>

#include "SYS_SOCKET.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SOCKSTREAM_BUFFER_SIZE 16384u  /* size of each of the two buffers */

#define SOCKSTREAM_ERR_BROKEN  (-1)    /* the connection broke (closed, reset, failed) */
#define SOCKSTREAM_ERR_TIMEOUT (-2)    /* SOCKSTREAM_ReadTimeout: the time ran out */

typedef struct SOCKSTREAM {
  int32_t  Socket;    /* -1 when none */
  uint8_t* pRecvBuf;  /* receive buffer */
  uint32_t RecvCap;   /* its capacity (SOCKSTREAM_BUFFER_SIZE) */
  uint32_t RecvHeld;  /* bytes it holds */
  uint32_t RecvPos;   /* next byte to read */
  uint8_t* pSendBuf;  /* send buffer */
  uint32_t SendCap;   /* its capacity (SOCKSTREAM_BUFFER_SIZE) */
  uint32_t SendFill;  /* bytes waiting in it */
} SOCKSTREAM;

/* A stream on the socket with two caller-owned buffers of
 * SOCKSTREAM_BUFFER_SIZE bytes each. */
void SOCKSTREAM_Init(SOCKSTREAM* pStream, SYS_SOCKET Socket, uint8_t* pRecvBuf, uint8_t* pSendBuf);

/* Reads: each waits until all its bytes are there; 0, or
 * SOCKSTREAM_ERR_BROKEN (a connection that ends inside a field too). */
int SOCKSTREAM_Read(SOCKSTREAM* pStream, void* pBuf, uint32_t NumBytes);  /* 0 bytes: 0, no socket call */
int SOCKSTREAM_ReadU8(SOCKSTREAM* pStream, uint8_t* pValue);
int SOCKSTREAM_ReadU16(SOCKSTREAM* pStream, uint16_t* pValue);
int SOCKSTREAM_ReadU32(SOCKSTREAM* pStream, uint32_t* pValue);
int SOCKSTREAM_ReadU64(SOCKSTREAM* pStream, uint64_t* pValue);
int SOCKSTREAM_GetU32(SOCKSTREAM* pStream, uint32_t* pValue);  /* exactly 0 or -1 */
int SOCKSTREAM_Skip(SOCKSTREAM* pStream, uint64_t NumBytes);  /* reads and drops */
/* As SOCKSTREAM_Read, but SOCKSTREAM_ERR_TIMEOUT once TimeoutMs have
 * passed (-1: no limit). The bytes taken before the time ran out are gone. */
int SOCKSTREAM_ReadTimeout(SOCKSTREAM* pStream, void* pBuf, uint32_t NumBytes, int TimeoutMs);
/* The core of every read: into pBuf, or dropped when pBuf is null. */
int SOCKSTREAM_ReadEx(SOCKSTREAM* pStream, void* pBuf, uint64_t NumBytes, int TimeoutMs);
/* A size-prefixed structure into a buffer of ServerSize (at least 4) bytes:
 * the client's bytes up to the smaller of the two sizes, the client's surplus
 * dropped, the bytes it did not send zeroed, and ServerSize in the size
 * field. The client's size, or -1 after logging the broken communication
 * (also for a client size below 4). */
int SOCKSTREAM_ReadSizedStruct(SOCKSTREAM* pStream, void* pStruct, uint32_t ServerSize);

/* Writes: into the send buffer, which goes out whole when it is full; they
 * always return 0 (a failed send shows at the next read). */
int SOCKSTREAM_Write(SOCKSTREAM* pStream, const void* pData, uint32_t NumBytes);
int SOCKSTREAM_WriteU8(SOCKSTREAM* pStream, uint8_t Value);
int SOCKSTREAM_WriteU16(SOCKSTREAM* pStream, uint16_t Value);
int SOCKSTREAM_WriteU32(SOCKSTREAM* pStream, uint32_t Value);
int SOCKSTREAM_WriteU64(SOCKSTREAM* pStream, uint64_t Value);
/* A string: u32 length + 1 and the bytes with their NUL; null: u32 0. */
int SOCKSTREAM_WriteString(SOCKSTREAM* pStream, const char* sText);
/* As many bytes as the structure's first u32 says (at least those 4). */
int SOCKSTREAM_WriteSizedStruct(SOCKSTREAM* pStream, const void* pStruct);
/* Sends what the send buffer holds (nothing for an empty one). */
int SOCKSTREAM_Flush(SOCKSTREAM* pStream);

#ifdef __cplusplus
}
#endif

#endif
