/*
 * The stream's reads. Every read is served from the receive buffer; only
 * when it is empty does one receive of up to its capacity refill it, so a
 * command's small fields cost one receive. A read is complete or fails: a
 * peer that closes inside a field gives SOCKSTREAM_ERR_BROKEN, never a short
 * result. Invariant: RecvPos <= RecvHeld <= RecvCap.
 */
#include "SOCKSTREAM.h"
#include "CONNSRV_PROTOCOL.h"
#include "SYS.h"

#include <cstring>

// Keeps the two buffer pointers as given, so both buffers must outlive the stream and hold
// SOCKSTREAM_BUFFER_SIZE bytes each.
void SOCKSTREAM_Init(SOCKSTREAM* pStream, SYS_SOCKET Socket, uint8_t* pRecvBuf, uint8_t* pSendBuf) {
  pStream->Socket = Socket;
  pStream->pRecvBuf = pRecvBuf;
  pStream->RecvCap = SOCKSTREAM_BUFFER_SIZE;
  pStream->RecvHeld = 0;
  pStream->RecvPos = 0;
  pStream->pSendBuf = pSendBuf;
  pStream->SendCap = SOCKSTREAM_BUFFER_SIZE;
  pStream->SendFill = 0;
}

// Alternates between taking buffered bytes and refilling until NumBytes is used up. A negative
// TimeoutMs waits without limit; otherwise it is one budget for all waits of the call. On an error
// the bytes already taken stay consumed, so the read cannot be repeated from its start.
int SOCKSTREAM_ReadEx(SOCKSTREAM* pStream, void* pBuf, uint64_t NumBytes, int TimeoutMs) {
  uint8_t* pOut = static_cast<uint8_t*>(pBuf);
  uint32_t Start = SYS_GetTickMs();
  int Remaining = TimeoutMs;
  for (;;) {
    uint32_t Held = pStream->RecvHeld - pStream->RecvPos;
    uint32_t Take = NumBytes < Held ? (uint32_t)NumBytes : Held;
    if (Take > 0) {
      // SOCKSTREAM_Skip passes null: the bytes are consumed but not copied.
      if (pOut != nullptr) {
        memcpy(pOut, pStream->pRecvBuf + pStream->RecvPos, Take);
        pOut += Take;
      }
      pStream->RecvPos += Take;
      NumBytes -= Take;
    }
    if (NumBytes == 0) {
      return 0;
    }
    if (TimeoutMs >= 0) {
      // With a budget of 0 only bytes already in the buffer can satisfy the read.
      if (Remaining <= 0) {
        return SOCKSTREAM_ERR_TIMEOUT;
      }
      int r = SYS_SOCKET_WaitReadable(pStream->Socket, Remaining);
      if (r < 0) {
        return SOCKSTREAM_ERR_BROKEN;
      }
      if (r == 0) {
        return SOCKSTREAM_ERR_TIMEOUT;
      }
      // The unsigned subtraction stays right when the tick counter wraps. With 150 allowed and 40
      // elapsed, 110 are left.
      uint32_t Elapsed = SYS_GetTickMs() - Start;
      Remaining = Elapsed >= (uint32_t)TimeoutMs ? 0 : TimeoutMs - (int)Elapsed;
    }
    // The buffer is drained here, since a Take below Held would have finished the read; refilling
    // from the front loses nothing.
    int r = SYS_SOCKET_Receive(pStream->Socket, pStream->pRecvBuf, (int)pStream->RecvCap);
    if (r <= 0) {
      return SOCKSTREAM_ERR_BROKEN;
    }
    pStream->RecvHeld = (uint32_t)r;
    pStream->RecvPos = 0;
  }
}

int SOCKSTREAM_Read(SOCKSTREAM* pStream, void* pBuf, uint32_t NumBytes) {
  return NumBytes == 0 ? 0 : SOCKSTREAM_ReadEx(pStream, pBuf, NumBytes, -1);
}

int SOCKSTREAM_ReadTimeout(SOCKSTREAM* pStream, void* pBuf, uint32_t NumBytes, int TimeoutMs) {
  return NumBytes == 0 ? 0 : SOCKSTREAM_ReadEx(pStream, pBuf, NumBytes, TimeoutMs);
}

int SOCKSTREAM_ReadU8(SOCKSTREAM* pStream, uint8_t* pValue) { return SOCKSTREAM_Read(pStream, pValue, 1); }
int SOCKSTREAM_ReadU16(SOCKSTREAM* pStream, uint16_t* pValue) { return SOCKSTREAM_Read(pStream, pValue, 2); }
int SOCKSTREAM_ReadU32(SOCKSTREAM* pStream, uint32_t* pValue) { return SOCKSTREAM_Read(pStream, pValue, 4); }
int SOCKSTREAM_ReadU64(SOCKSTREAM* pStream, uint64_t* pValue) { return SOCKSTREAM_Read(pStream, pValue, 8); }

int SOCKSTREAM_GetU32(SOCKSTREAM* pStream, uint32_t* pValue) {
  return SOCKSTREAM_ReadU32(pStream, pValue) == 0 ? 0 : -1;
}

int SOCKSTREAM_Skip(SOCKSTREAM* pStream, uint64_t NumBytes) {
  return NumBytes == 0 ? 0 : SOCKSTREAM_ReadEx(pStream, nullptr, NumBytes, -1);
}

// The client's size prefix tells how much is on the wire: with 20 against a ServerSize of 12, 8
// bytes after the prefix are stored and 8 skipped, which keeps the stream in step. pStruct needs
// room for ServerSize bytes.
int SOCKSTREAM_ReadSizedStruct(SOCKSTREAM* pStream, void* pStruct, uint32_t ServerSize) {
  uint8_t* p = static_cast<uint8_t*>(pStruct);
  uint32_t ClientSize = 0;
  if (ServerSize < 4 || SOCKSTREAM_ReadU32(pStream, &ClientSize) != 0 || ClientSize < 4) {
    DLLSRV_LogCommBroken(pStream);  /* a size below its own field is no structure */
    return -1;
  }
  uint32_t Common = ClientSize < ServerSize ? ClientSize : ServerSize;
  if (SOCKSTREAM_Read(pStream, p + 4, Common - 4) != 0 ||
      (ClientSize > ServerSize && SOCKSTREAM_Skip(pStream, ClientSize - ServerSize) != 0)) {
    DLLSRV_LogCommBroken(pStream);
    return -1;
  }
  if (ClientSize < ServerSize) {
    memset(p + ClientSize, 0, ServerSize - ClientSize);
  }
  // The structure ends up with the server's size; the client's is only in the return value.
  memcpy(p, &ServerSize, 4);
  return (int)ClientSize;
}
