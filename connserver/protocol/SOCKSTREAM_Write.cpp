/*
 * The stream's writes: bytes collect in the send buffer, which is sent
 * whole when it is full and at SOCKSTREAM_Flush. Send results are not
 * checked here: a broken connection shows at the next read.
 * Invariant: SendFill <= SendCap.
 *
 * A reply larger than the buffer leaves in several sends. Each send on its
 * own would be a segment of its own (the sockets have no-delay), with the
 * peer woken for each, which costs more than the copy: so the first full
 * buffer corks the TCP socket and the flush uncorks it, and the kernel
 * joins the sends into as few segments as it can. The bytes and the sends
 * stay the same; on a socket that is not TCP the cork is refused and
 * nothing changes.
 */
#include "SOCKSTREAM.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <cstring>

namespace {

/* The socket this thread corked and has not yet flushed (a stream belongs
 * to one thread at a time, and its flush follows on that thread). */
thread_local SYS_SOCKET _Corked = -1;

void _SetCork(SYS_SOCKET Socket, int On) {
  WS2_setsockopt(Socket, IPPROTO_TCP, TCP_CORK, reinterpret_cast<const char*>(&On), (int)sizeof(On));
}

void _SendBuffer(SOCKSTREAM* pStream) {
  uint32_t Done = 0;
  while (Done < pStream->SendFill) {
    int r = SYS_SOCKET_Send(pStream->Socket, pStream->pSendBuf + Done, (int)(pStream->SendFill - Done));
    if (r <= 0) {
      break;  /* the peer is gone; the next read tells */
    }
    Done += (uint32_t)r;
  }
  pStream->SendFill = 0;
}

}  // namespace

int SOCKSTREAM_Write(SOCKSTREAM* pStream, const void* pData, uint32_t NumBytes) {
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  while (NumBytes > 0) {
    if (pStream->SendFill == pStream->SendCap) {
      if (_Corked != pStream->Socket) {
        _SetCork(pStream->Socket, 1);  /* more follows: held until the flush */
        _Corked = pStream->Socket;
      }
      _SendBuffer(pStream);
    }
    uint32_t Free = pStream->SendCap - pStream->SendFill;
    uint32_t n = NumBytes < Free ? NumBytes : Free;
    memcpy(pStream->pSendBuf + pStream->SendFill, p, n);
    pStream->SendFill += n;
    p += n;
    NumBytes -= n;
  }
  return 0;
}

int SOCKSTREAM_WriteU8(SOCKSTREAM* pStream, uint8_t Value) { return SOCKSTREAM_Write(pStream, &Value, 1); }
int SOCKSTREAM_WriteU16(SOCKSTREAM* pStream, uint16_t Value) { return SOCKSTREAM_Write(pStream, &Value, 2); }
int SOCKSTREAM_WriteU32(SOCKSTREAM* pStream, uint32_t Value) { return SOCKSTREAM_Write(pStream, &Value, 4); }
int SOCKSTREAM_WriteU64(SOCKSTREAM* pStream, uint64_t Value) { return SOCKSTREAM_Write(pStream, &Value, 8); }

int SOCKSTREAM_WriteString(SOCKSTREAM* pStream, const char* sText) {
  if (sText == nullptr) {
    return SOCKSTREAM_WriteU32(pStream, 0);
  }
  uint32_t Size = (uint32_t)strlen(sText) + 1;
  SOCKSTREAM_WriteU32(pStream, Size);
  return SOCKSTREAM_Write(pStream, sText, Size);
}

int SOCKSTREAM_WriteSizedStruct(SOCKSTREAM* pStream, const void* pStruct) {
  uint32_t Size;
  memcpy(&Size, pStruct, 4);
  return SOCKSTREAM_Write(pStream, pStruct, Size < 4 ? 4 : Size);
}

int SOCKSTREAM_Flush(SOCKSTREAM* pStream) {
  if (pStream->SendFill > 0) {
    _SendBuffer(pStream);
  }
  if (_Corked == pStream->Socket) {
    _SetCork(pStream->Socket, 0);  /* what the kernel holds goes out now */
    _Corked = -1;
  }
  return 0;
}
