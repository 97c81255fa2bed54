/* GDB_Memory: the memory packets "m", "x" (reads) and "M", "X" (writes).
 * Lengths are 64-bit and checked before anything is allocated or
 * written; a write must carry exactly the bytes it declares (counted from
 * the packet length, as binary data holds NULs), so a refused packet
 * leaves target memory as it was. Transfers up to 1024 bytes use the
 * stack, longer ones the connection's transfer buffer, which only grows. */
#include <cstring>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "SEMI.h"
#include "SYS_MEM.h"
#include "TGT.h"
#include "TGT_Internal.h"  /* the breakpoint list */
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

constexpr uint32_t kDS5BreakWord = 0xE7F001F0u;

/* "addr,len" followed by End (':' or NUL): the cursor behind End, or null. */
const char* _ParseAddrLen(const char* sText, char End, uint64_t* pAddr, uint64_t* pLen) {
  const char* s = sText;
  if (GDB_ParseHex64(&s, pAddr) != 0 || *s++ != ',' || GDB_ParseHex64(&s, pLen) != 0 || *s != End) {
    return nullptr;
  }
  return End != '\0' ? s + 1 : s;
}

/* A buffer for n bytes: the fixed one up to GDB_FIXED_BUF_SIZE, else the
 * connection's transfer buffer; null when it cannot be allocated. */
uint8_t* _Buffer(GDB_CONTEXT* pCtx, uint8_t* pFixed, uint64_t n) {
  if (n <= GDB_FIXED_BUF_SIZE) {
    return pFixed;
  }
  if (n > GDB_MAX_TRANSFER) {
    return nullptr;
  }
  if (pCtx->XferSize < n) {
    SYS_MEM_Free(pCtx->pXferBuf);
    pCtx->XferSize = 0;
    pCtx->pXferBuf = static_cast<uint8_t*>(SYS_MEM_Alloc((uint32_t)n, "GDB: Transfer buffer"));
    if (pCtx->pXferBuf == nullptr) {
      return nullptr;
    }
    pCtx->XferSize = (uint32_t)n;
  }
  return pCtx->pXferBuf;
}

void _Fail(GDB_CONTEXT* pCtx, const char* sText) {
  OUT_Error("%s", sText);
  GDB_SendError(pCtx, 1);
}

uint64_t _LoadTarget(const uint8_t* p, uint32_t n) {
  bool Big = GDBSRV_GetSettings()->Endian != 0;
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) {
    v |= (uint64_t)p[Big ? n - 1 - i : i] << (8 * i);
  }
  return v;
}

bool _HasListedBP(uint64_t Addr) { return TGT_FindListedBP(Addr) >= 0; }

/* The byte of a console read that GDB writes to the marker: no memory is
 * written, semihosting keeps it until the "F" reply. */
void _ReadCharReply(GDB_CONTEXT* pCtx, uint8_t Byte) {
  SEMI_REPLY Reply = {1, 0};
  SEMI_OnFileIOReply(&Reply, Byte, 0, 0);
  GDB_SendOK(pCtx);
}

}  // namespace

void GDB_HandleReadMem(GDB_CONTEXT* pCtx, const char* sText) {
  uint64_t Addr = 0;
  uint64_t Len = 0;
  if (_ParseAddrLen(sText, '\0', &Addr, &Len) == nullptr || Len == 0) {
    _Fail(pCtx, "Failed to decode 'read memory' packet!");
    return;
  }
  uint8_t abFixed[GDB_FIXED_BUF_SIZE];
  uint8_t* pBuf = _Buffer(pCtx, abFixed, Len);
  if (pBuf == nullptr) {
    _Fail(pCtx, "Could not read memory, failed to alloc buffer!");
    return;
  }
  uint32_t n = (uint32_t)Len;
  char acAddr[24];
  bool Print = GDB_IsOutputOn() != 0;
  if (Print) {
    GDB_FormatAddr(acAddr, sizeof(acAddr), Addr);
    if (n > 4) {
      OUT_Printf("Reading %d bytes @ address %s\n", (int)n, acAddr);
    }
  }
  /* memory itself holds what a client wrote, breakpoint words included */
  uint32_t Got = TGT_ReadMem(Addr, pBuf, n);
  if (Got != n) {
    GDB_SendError(pCtx, 1);
    return;
  }
  if (Print && n <= 4) {
    char acFormat[64];
    UTIL_Snprintf(acFormat, sizeof(acFormat), "Read %%d bytes @ address %%s (Data = 0x%%.%dX)\n", (int)(2 * n));
    OUT_Printf(acFormat, (int)n, acAddr, (uint32_t)_LoadTarget(pBuf, n));
  }
  char* pOut = GDB_GetSendBuffer(pCtx, 2 * n);
  if (pOut == nullptr) {
    GDB_SendError(pCtx, 1);
    return;
  }
  GDB_EncodeHex(pOut, pBuf, n);
  GDB_SendPacketBuffer(pCtx, 2 * n);
}

void GDB_HandleReadMemBinary(GDB_CONTEXT* pCtx, const char* sText) {
  const char* s = sText;
  uint64_t Addr = 0;
  uint64_t Len = 0;
  if (GDB_ParseHex64(&s, &Addr) != 0 || *s++ != ',') {
    _Fail(pCtx, "Protocol error: Error while parsing <Addr>");
    return;
  }
  if (GDB_ParseHex64(&s, &Len) != 0 || *s != '\0') {
    _Fail(pCtx, "Protocol error: Error while parsing <Len>");
    return;
  }
  if (Len > GDB_MAX_TRANSFER) {
    _Fail(pCtx, "<Len> exceeds internal buffer size");
    return;
  }
  uint8_t abFixed[GDB_FIXED_BUF_SIZE];
  uint8_t* pBuf = _Buffer(pCtx, abFixed, Len);
  if (pBuf == nullptr) {
    _Fail(pCtx, "Failed to allocate memory");
    return;
  }
  uint32_t Got = Len != 0 ? TGT_ReadMem(Addr, pBuf, (uint32_t)Len) : 0;
  if (Len != 0 && Got == 0) {
    _Fail(pCtx, "Failed to read memory");
    return;
  }
  if (GDB_IsOutputOn()) {
    char acAddr[24];
    GDB_FormatAddr(acAddr, sizeof(acAddr), Addr);
    OUT_Printf("Read %u bytes @ %s\n", Got, acAddr);
  }
  uint32_t Cap = 1 + 2 * Got;
  char* pOut = GDB_GetSendBuffer(pCtx, Cap);
  if (pOut == nullptr) {
    _Fail(pCtx, "Failed to allocate memory for response packet");
    return;
  }
  pOut[0] = 'b';
  int n = UTIL_EscapeBinary(pOut + 1, pBuf, Got, Cap - 1);
  if (n < 0) {
    _Fail(pCtx, "Failed to allocate memory for response packet");
    return;
  }
  GDB_SendPacketBuffer(pCtx, 1 + (uint32_t)n);
}

void GDB_HandleWriteMem(GDB_CONTEXT* pCtx, const char* sText) {
  uint64_t Addr = 0;
  uint64_t Len = 0;
  const char* sData = _ParseAddrLen(sText, ':', &Addr, &Len);
  if (sData == nullptr) {
    _Fail(pCtx, "Failed to decode 'write memory' packet!");
    return;
  }
  if (Len > GDB_MAX_TRANSFER) {
    _Fail(pCtx, "Could not write memory, failed to alloc buffer!");
    return;
  }
  uint64_t NumDigits = pCtx->CurPacketLen - (uint64_t)(sData - pCtx->pCurPacket);
  if (NumDigits != 2 * Len) {
    _Fail(pCtx, "Failed to decode data of 'write memory' packet!");
    return;
  }
  uint8_t abFixed[GDB_FIXED_BUF_SIZE];
  uint8_t* pBuf = _Buffer(pCtx, abFixed, Len);
  if (pBuf == nullptr) {
    _Fail(pCtx, "Could not write memory, failed to alloc buffer!");
    return;
  }
  if (GDB_DecodeHex(pBuf, sData, (uint32_t)Len) != 0) {
    _Fail(pCtx, "Failed to decode data of 'write memory' packet!");
    return;
  }
  if (Len == 1 && SEMI_IsReadCharMarker(Addr)) {
    _ReadCharReply(pCtx, pBuf[0]);  /* a GDB with binary writes off answers a console read this way */
    return;
  }
  uint32_t Got = Len != 0 ? TGT_Download(Addr, pBuf, (uint32_t)Len) : 0;
  GDBSRV_GetStatus()->BytesDownloaded.fetch_add(Got);
  if (Got == Len) {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}

void GDB_HandleWriteMemBinary(GDB_CONTEXT* pCtx, const char* sText, uint32_t NumBytes) {
  uint64_t Addr = 0;
  uint64_t Len = 0;
  const char* pData = _ParseAddrLen(sText, ':', &Addr, &Len);
  if (pData == nullptr || (uint64_t)(NumBytes - (uint32_t)(pData - sText)) != Len) {
    _Fail(pCtx, "Failed to decode 'write binary' packet!");
    return;
  }
  if (Len == 0) {
    GDB_SendOK(pCtx);  /* GDB asks this way whether "X" is supported */
    return;
  }
  uint32_t n = (uint32_t)Len;
  if (n == 1 && SEMI_IsReadCharMarker(Addr)) {
    _ReadCharReply(pCtx, (uint8_t)pData[0]);
    return;
  }
  bool DS5Clear = pCtx->DS5Mode && n == 4 && _HasListedBP(Addr);
  bool DS5Set = n == 4 && UTIL_LoadU32LE(pData) == kDS5BreakWord;
  if ((DS5Clear || DS5Set) && Addr > 0xFFFFFFFFu) {
    _Fail(pCtx, "64-bit addresses for BPs currently not supported for DS-5 mode!");
    return;
  }
  /* The bytes are always written, so every later read of the address (of
   * any length, by any packet or monitor command) shows what the client
   * wrote; the breakpoint rule only adds or removes the breakpoint. */
  GDB_BeginLongOperation(pCtx);
  uint32_t Got = TGT_Download(Addr, pData, n);
  GDBSRV_GetStatus()->BytesDownloaded.fetch_add(Got);
  bool Ok = Got == n;
  if (Ok && DS5Clear) {
    Ok = TGT_ClrBPByAddr(Addr, 4) != 0;  /* GDB put back the instruction it had replaced */
  } else if (Ok && DS5Set) {
    pCtx->TargetTouched = 1;
    Ok = TGT_SetBP(Addr, 4, 1, 0) != 0;
    pCtx->DS5Mode = 1;
  }
  GDB_EndLongOperation(pCtx);
  if (Ok) {
    GDB_SendOK(pCtx);
  } else {
    GDB_SendError(pCtx, 1);
  }
}
