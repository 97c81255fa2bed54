/*
 * GUISRV: the receive buffer of a connection and splitting a message into
 * its fields.
 */
#include <string.h>

#include "GUISRV.h"
#include "SYS_MEM.h"
#include "UTIL.h"

// Holds what a connection has received and cuts it into messages and fields. Each receive first
// drops the message returned before, then reads until a NUL is in the buffer and leaves the new
// message there to be split in place. Pointers into a message are therefore good only until the
// next receive. The record does not own the socket: neither a failed creation nor freeing closes
// it.
GUISRV_CONN* GUISRV_CreateConnection(SYS_SOCKET Socket) {
  GUISRV_CONN* pConn = (GUISRV_CONN*)SYS_MEM_Alloc(sizeof(GUISRV_CONN), "GUI SRV conn. info");
  if (pConn == nullptr) {
    return nullptr;
  }
  memset(pConn, 0, sizeof(*pConn));
  pConn->pBuffer = (char*)SYS_MEM_Alloc(GUISRV_BUFFER_SIZE, "GUI SRV conn. info buffer");
  if (pConn->pBuffer == nullptr) {
    SYS_MEM_Free(pConn);
    return nullptr;
  }
  pConn->BufferSize = GUISRV_BUFFER_SIZE;
  pConn->Socket = Socket;
  return pConn;
}

void GUISRV_FreeConnection(GUISRV_CONN* pConn) {
  if (pConn != nullptr) {
    SYS_MEM_Free(pConn->pBuffer);
    SYS_MEM_Free(pConn);
  }
}

static int _Grow(GUISRV_CONN* pConn) {
  if (pConn->BufferSize >= GUISRV_BUFFER_LIMIT) {
    return -1;
  }
  uint32_t NewSize = pConn->BufferSize * 2u;
  if (NewSize > GUISRV_BUFFER_LIMIT) {
    NewSize = GUISRV_BUFFER_LIMIT;
  }
  char* p = (char*)SYS_MEM_Alloc(NewSize, "GUI SRV conn. info buffer (expanded)");
  if (p == nullptr) {
    return -1;
  }
  memcpy(p, pConn->pBuffer, pConn->NumBytes);
  SYS_MEM_Free(pConn->pBuffer);
  pConn->pBuffer = p;
  pConn->BufferSize = NewSize;
  return 0;
}

int GUISRV_RecvMessage(GUISRV_CONN* pConn) {
  if (pConn->NextOff != 0) {
    pConn->NumBytes -= pConn->NextOff;
    // Bytes after the last message may already belong to the next one: with 10 bytes held and
    // NextOff 7, three move to the front.
    memmove(pConn->pBuffer, pConn->pBuffer + pConn->NextOff, pConn->NumBytes);
    pConn->NextOff = 0;
  }
  uint32_t Scanned = 0;
  for (;;) {
    const char* pNul = (const char*)memchr(pConn->pBuffer + Scanned, 0, pConn->NumBytes - Scanned);
    if (pNul != nullptr) {
      pConn->NextOff = (uint32_t)(pNul - pConn->pBuffer) + 1u;
      return 0;
    }
    // What has been searched holds no NUL, so the next pass looks only at new bytes.
    Scanned = pConn->NumBytes;
    if (pConn->NumBytes == pConn->BufferSize && _Grow(pConn) != 0) {
      return -1;
    }
    int r = SYS_SOCKET_Receive(pConn->Socket, pConn->pBuffer + pConn->NumBytes, (int)(pConn->BufferSize - pConn->NumBytes));
    if (r <= 0) {
      return -2;
    }
    pConn->NumBytes += (uint32_t)r;
  }
}

/* A field's number: UTIL_ParseInt's text, nothing but blanks after it. */
static int _ParseField(const char* s, int* pValue) {
  const char* p = s;
  uint32_t v = 0;
  if (UTIL_ParseInt(&p, &v) != 0) {
    return -1;
  }
  while (*p == ' ' || *p == '\t') {
    p++;
  }
  if (*p != 0) {
    return -1;
  }
  *pValue = (int)v;
  return 0;
}

// The separators become NULs, so each field is a C string and *ppEnd points at the message's own
// NUL. For "0;Title;Hi;" Len is 11, the type field reads "0" and *ppKeys points at "Title".
int GUISRV_SplitMessage(char* sMsg, uint32_t Len, int* pType, const char** ppKeys, const char** ppEnd) {
  for (uint32_t i = 0; i < Len; i++) {
    if (sMsg[i] == ';') {
      sMsg[i] = 0;
    }
  }
  const char* pEnd = sMsg + Len;
  size_t n = strlen(sMsg);
  *ppKeys = (sMsg + n < pEnd) ? sMsg + n + 1 : pEnd;
  *ppEnd = pEnd;
  return _ParseField(sMsg, pType);
}
