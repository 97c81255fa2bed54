/* GDB_QueryDummy: the throughput tests of the maker's debuggers: read n
 * bytes of the pattern 0, 1, ..., 255, 0, ... (hex or escaped binary) and
 * write n bytes that are checked for their length only. n is the first 8
 * hex digits of the text, at most GDB_MAX_TRANSFER. */
#include <cstring>

#include "GDB.h"
#include "GDB_Internal.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

/* The count: 0 and n, or -1 after the error reply. */
int _Count(GDB_CONTEXT* pCtx, const char* sText, uint32_t* pNum) {
  uint32_t n = 0;
  for (int i = 0; i < 8; ++i) {
    int v = UTIL_HexCharToVal((unsigned char)sText[i]);
    if (sText[i] == '\0' || v < 0) {
      GDB_SendPacketStr(pCtx, "ERROR:Invalid packet length");
      return -1;
    }
    n = (n << 4) | (uint32_t)v;
  }
  if (n > GDB_MAX_TRANSFER) {
    GDB_SendPacketStr(pCtx, "ERROR:Too many bytes requested");
    return -1;
  }
  *pNum = n;
  return 0;
}

}  // namespace

void GDB_HandleDummyRead(GDB_CONTEXT* pCtx, const char* sText, int Binary) {
  uint32_t n = 0;
  if (_Count(pCtx, sText, &n) != 0) {
    return;
  }
  uint32_t Cap = 2 * n + 3;
  char* pOut = GDB_GetSendBuffer(pCtx, Cap);
  if (pOut == nullptr) {
    GDB_SendPacketStr(pCtx, "ERROR:Out of memory");
    return;
  }
  std::memcpy(pOut, "OK:", 3);
  uint32_t Len = 3;
  if (!Binary) {
    static const char acHex[] = "0123456789abcdef";
    for (uint32_t i = 0; i < n; ++i) {
      pOut[Len++] = acHex[(i >> 4) & 0xF];
      pOut[Len++] = acHex[i & 0xF];
    }
  } else {
    uint8_t abPattern[256];
    for (uint32_t i = 0; i < 256; ++i) {
      abPattern[i] = (uint8_t)i;
    }
    for (uint32_t Done = 0; Done < n;) {
      uint32_t Chunk = n - Done < 256 ? n - Done : 256;
      int r = UTIL_EscapeBinary(pOut + Len, abPattern, Chunk, Cap - Len);
      if (r < 0) {
        GDB_SendPacketStr(pCtx, "ERROR:Out of memory");
        return;
      }
      Len += (uint32_t)r;
      Done += Chunk;
    }
  }
  GDB_SendPacketBuffer(pCtx, Len);
}

void GDB_HandleDummyWrite(GDB_CONTEXT* pCtx, const char* sText, int Binary) {
  uint32_t n = 0;
  if (_Count(pCtx, sText, &n) != 0) {
    return;
  }
  if (sText[8] != ':') {
    GDB_SendPacketStr(pCtx, "ERROR:Invalid packet syntax");
    return;
  }
  const char* pData = sText + 9;
  /* binary data may hold NULs: its end is the packet's */
  uint64_t NumChars = std::strlen(pData);
  if (Binary && pCtx->pCurPacket != nullptr && pData >= pCtx->pCurPacket &&
      pData <= pCtx->pCurPacket + pCtx->CurPacketLen) {
    NumChars = (uint64_t)(pCtx->pCurPacket + pCtx->CurPacketLen - pData);
  }
  uint64_t Decoded = 0;
  if (Binary) {
    for (uint64_t i = 0; i < NumChars; ++i, ++Decoded) {
      if (pData[i] == '}' && ++i >= NumChars) {
        GDB_SendPacketStr(pCtx, "ERROR:Invalid escaped binary stream detected");
        return;
      }
    }
  } else {
    for (uint64_t i = 0; i < NumChars; ++i) {
      if (UTIL_HexCharToVal((unsigned char)pData[i]) < 0) {
        GDB_SendPacketStr(pCtx, "ERROR:Invalid hex-encoded data");
        return;
      }
    }
    Decoded = NumChars % 2 == 0 ? NumChars / 2 : ~0ull;
  }
  if (NumChars == 0 || Decoded != n) {
    GDB_SendPacketStr(pCtx, "ERROR:Invalid packet length");
    return;
  }
  GDB_SendOK(pCtx);
}
