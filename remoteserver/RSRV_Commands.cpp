/*
 * Commands 1 to 3 of a client session: counts, scrambled data, one probe
 * transfer each, and the reply only when the probe delivered every byte
 * asked for. Data of up to 8192 bytes stays on the stack; a larger count
 * gets a heap block of exactly its size, freed on every way out.
 */
#include "RSRV_Session.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const char _sReadDesc[]  = "RSRV: Command read buffer";
const char _sWriteDesc[] = "RSRV: Command write buffer";

/* The stack buffer, or a heap block of exactly Size bytes above its size. */
class BUFFER {
public:
  BUFFER(uint8_t* pStack, uint32_t Size, const char* sDesc)
      : m_Heap(Size > RSRV_STACK_BUF_SIZE),
        m_p(m_Heap ? static_cast<uint8_t*>(SYS_MEM_Alloc(Size, sDesc)) : pStack) {}
  ~BUFFER() {
    if (m_Heap) {
      SYS_MEM_Free(m_p);
    }
  }
  BUFFER(const BUFFER&)            = delete;
  BUFFER& operator=(const BUFFER&) = delete;
  uint8_t* Get() const { return m_p; }

private:
  bool     m_Heap;
  uint8_t* m_p;
};

int _RecvU16(RSRV_SESSION* s, uint32_t* pValue) {
  uint8_t ab[2];
  if (s->pfRecv(s, ab, 2) != 0) {
    return 1;
  }
  *pValue = UTIL_LoadU16LE(ab);
  return 0;
}

/* The reply of commands 1 and 3: the count, then the scrambled bytes. */
int _Reply(RSRV_SESSION* s, uint8_t* pData, uint32_t n) {
  uint8_t ab[2] = {(uint8_t)(n & 0xFF), (uint8_t)(n >> 8)};
  if (s->pfSend(s, ab, 2) != 2) {
    return 1;
  }
  if (n == 0) {
    return 0;
  }
  RSRV_EncodePayload(pData, n);
  return s->pfSend(s, pData, n) == (int)n ? 0 : 1;
}

/* n bytes from the client, decoded and followed by the tracker. */
int _RecvData(RSRV_SESSION* s, uint8_t* pData, uint32_t n) {
  if (n > 0 && s->pfRecv(s, pData, n) != 0) {
    return 1;
  }
  RSRV_DecodePayload(pData, n);
  RSRV_TrackWrite(s, pData, n);
  return 0;
}

}  // namespace

int RSRV_CmdRead(RSRV_SESSION* pSession) {
  uint32_t n;
  if (_RecvU16(pSession, &n) != 0) {
    return 1;
  }
  uint8_t abStack[RSRV_STACK_BUF_SIZE];
  BUFFER  Buf(abStack, n, _sReadDesc);
  if (Buf.Get() == nullptr) {
    return 1;
  }
  if (RSRV_ProbeRead(pSession, Buf.Get(), n) != (int)n) {
    return 1;
  }
  return _Reply(pSession, Buf.Get(), n);
}

int RSRV_CmdWrite(RSRV_SESSION* pSession) {
  uint32_t n;
  if (_RecvU16(pSession, &n) != 0) {
    return 1;
  }
  uint8_t abStack[RSRV_STACK_BUF_SIZE];
  BUFFER  Buf(abStack, n, _sWriteDesc);
  if (Buf.Get() == nullptr || _RecvData(pSession, Buf.Get(), n) != 0) {
    return 1;
  }
  return RSRV_ProbeWrite(pSession, Buf.Get(), n, 0) == (int)n ? 0 : 1;
}

int RSRV_CmdWriteRead(RSRV_SESSION* pSession) {
  uint32_t w, r;
  if (_RecvU16(pSession, &w) != 0 || _RecvU16(pSession, &r) != 0) {
    return 1;
  }
  uint8_t abReadStack[RSRV_STACK_BUF_SIZE];
  uint8_t abWriteStack[RSRV_STACK_BUF_SIZE];
  BUFFER  ReadBuf(abReadStack, r, _sReadDesc);
  BUFFER  WriteBuf(abWriteStack, w, _sWriteDesc);
  if (ReadBuf.Get() == nullptr || WriteBuf.Get() == nullptr || _RecvData(pSession, WriteBuf.Get(), w) != 0) {
    return 1;
  }
  int Got = RSRV_ProbeWriteRead(pSession, WriteBuf.Get(), w, ReadBuf.Get(), r, 0);
  /* With nothing to read the transfer is a pure write, which the library
   * answers with the count written: any result that is no failure will do. */
  if (r == 0 ? Got < 0 : Got != (int)r) {
    return 1;
  }
  return _Reply(pSession, ReadBuf.Get(), r);
}
