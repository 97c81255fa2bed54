/* GDB_Framing: remote-serial-protocol frames on one connection: "$",
 * payload, "#", two hex digits of the modulo-256 sum; "+"/"-"
 * acknowledgements unless no-ack mode is on; the break-in byte 0x03
 * between packets; the "}" escape inside "X" packets. Bytes are read
 * through the connection's receive cache (one system call per 2048 bytes);
 * replies are built in the send buffer behind its reserved "$" and go out
 * in one send. Every byte received or sent is logged with the socket. */
#include <cstring>

#include "GDB.h"
#include "LOG.h"
#include "OUT.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

constexpr char kStraceReq[] = "qKovrenSTRACE:GetInstStats:";
constexpr uint32_t kStraceReqLen = sizeof(kStraceReq) - 1;  /* 27 */
constexpr uint32_t kStraceTotal = kStraceReqLen + 12;       /* the text, u32 type, u64 value */

/* Refills the empty cache with one blocking receive: 0, or -1 when the
 * connection ended or failed. */
int _Fill(GDB_CONTEXT* pCtx) {
  int32_t s = pCtx->Socket.load();
  if (s < 0) {
    return -1;
  }
  int r = SYS_SOCKET_Receive(s, pCtx->acRxCache, (int)GDB_RX_CACHE_SIZE);
  if (r <= 0) {
    return -1;
  }
  LOG_WriteEx(pCtx->acRxCache, r, LOG_TYPE_RECEIVED, (uint32_t)s);
  pCtx->RxPos = 0;
  pCtx->RxCount = (uint32_t)r;
  return 0;
}

inline int _Next(GDB_CONTEXT* pCtx) {
  if (pCtx->RxCount == 0 && _Fill(pCtx) != 0) {
    return -1;
  }
  pCtx->RxCount--;
  return pCtx->acRxCache[pCtx->RxPos++];
}

int _SendAck(GDB_CONTEXT* pCtx, char c) {
  return pCtx->NoAckMode ? 0 : GDB_SendRaw(pCtx->Socket.load(), &c, 1);
}

/* The raw trace-statistics request (no framing): its 39 bytes into pBuf
 * (at most BufSize), the count, or -1 when the connection ended. */
int _TakeStraceRequest(GDB_CONTEXT* pCtx, char* pBuf, uint32_t BufSize) {
  uint8_t ab[kStraceTotal];
  for (uint32_t i = 0; i < kStraceTotal; ++i) {
    int c = _Next(pCtx);
    if (c < 0) {
      return GDB_RX_ERROR;
    }
    ab[i] = (uint8_t)c;
  }
  uint32_t n = kStraceTotal < BufSize ? kStraceTotal : BufSize;
  std::memcpy(pBuf, ab, n);
  if (n < BufSize) {
    pBuf[n] = '\0';
  }
  return (int)kStraceTotal;
}

/* Step 3 of a receive: payload up to "#" into pBuf, with its sum. The
 * length, or -1 (connection ended, or the packet does not fit). */
int _ReadPayload(GDB_CONTEXT* pCtx, char* pBuf, uint32_t BufSize, uint8_t* pSum) {
  uint32_t Len = 0;
  uint32_t Sum = 0;
  bool IsX = false;
  for (;;) {
    if (pCtx->RxCount == 0 && _Fill(pCtx) != 0) {
      return GDB_RX_ERROR;
    }
    /* the bytes up to the next special one in one go */
    const uint8_t* p = pCtx->acRxCache + pCtx->RxPos;
    uint32_t Avail = pCtx->RxCount;
    if (Len == 0) {
      IsX = p[0] == 'X';  /* escapes count in "X" packets only */
    }
    uint32_t Run = 0;
    while (Run < Avail && p[Run] != '#' && !(IsX && p[Run] == '}')) {
      Sum += p[Run];
      ++Run;
    }
    if (Run > 0) {
      if (Run > BufSize - 1 - Len) {
        OUT_Error("Maximum packet size (%d) exceeded.", (int)BufSize);
        return GDB_RX_ERROR;
      }
      std::memcpy(pBuf + Len, p, Run);
      Len += Run;
      pCtx->RxPos += Run;
      pCtx->RxCount -= Run;
      continue;
    }
    int c = _Next(pCtx);
    if (c == '#') {
      break;
    }
    /* a "}" of an "X" packet: the next byte, XOR 0x20, both counted */
    Sum += (uint32_t)c;
    int e = _Next(pCtx);
    if (e < 0) {
      return GDB_RX_ERROR;
    }
    Sum += (uint32_t)e;
    if (Len >= BufSize - 1) {
      OUT_Error("Maximum packet size (%d) exceeded.", (int)BufSize);
      return GDB_RX_ERROR;
    }
    pBuf[Len++] = (char)(e ^ 0x20);
  }
  pBuf[Len] = '\0';
  *pSum = (uint8_t)Sum;
  return (int)Len;
}

}  // namespace

int GDB_ReadChar(GDB_CONTEXT* pCtx) { return _Next(pCtx); }

int GDB_ReadCharTimeout(GDB_CONTEXT* pCtx, int TimeoutMs, uint8_t* pChar) {
  if (pCtx->RxCount == 0) {
    int32_t s = pCtx->Socket.load();
    if (s < 0) {
      return GDB_RC_ERROR;
    }
    int r = SYS_SOCKET_WaitReadable(s, TimeoutMs);
    if (r == 0) {
      return GDB_RC_TIMEOUT;
    }
    if (r < 0 || _Fill(pCtx) != 0) {
      return GDB_RC_ERROR;
    }
  }
  *pChar = (uint8_t)_Next(pCtx);
  return GDB_RC_OK;
}

int GDB_ReceivePacket(GDB_CONTEXT* pCtx, char* pBuf, uint32_t BufSize, int TimeoutMs) {
  if (pBuf == nullptr || BufSize == 0) {
    return GDB_RX_ERROR;
  }
  for (;;) {
    for (;;) {
      int c;
      if (TimeoutMs < 0) {
        c = _Next(pCtx);
      } else {
        uint8_t b = 0;
        int r = GDB_ReadCharTimeout(pCtx, TimeoutMs, &b);
        if (r == GDB_RC_TIMEOUT) {
          return GDB_RX_TIMEOUT;
        }
        c = r == GDB_RC_OK ? b : -1;
      }
      if (c < 0) {
        return GDB_RX_ERROR;
      }
      if (c == '$') {
        break;
      }
      if (c == 0x03) {
        return GDB_RX_BREAK;
      }
    }
    if (pCtx->RxCount >= kStraceReqLen &&
        UTIL_CompareNoCaseN((const char*)pCtx->acRxCache + pCtx->RxPos, kStraceReq, kStraceReqLen) == 0) {
      return _TakeStraceRequest(pCtx, pBuf, BufSize);
    }
    uint8_t Sum = 0;
    int Len = _ReadPayload(pCtx, pBuf, BufSize, &Sum);
    if (Len < 0) {
      return GDB_RX_ERROR;
    }
    int c0 = _Next(pCtx);
    int c1 = c0 >= 0 ? _Next(pCtx) : -1;
    if (c1 < 0) {
      return GDB_RX_ERROR;
    }
    int h0 = UTIL_HexCharToVal(c0);
    int h1 = UTIL_HexCharToVal(c1);
    if (h0 >= 0 && h1 >= 0) {
      uint8_t Found = (uint8_t)(h0 * 16 + h1);
      if (Found == Sum) {
        _SendAck(pCtx, '+');
        return Len;
      }
      OUT_Warning("Bad checksum in packet (Expected: 0x%.2X, Found: 0x%.2X)", Sum, Found);
    }
    _SendAck(pCtx, '-');
  }
}

int GDB_SendRaw(int32_t Socket, const void* pData, uint32_t NumBytes) {
  if (Socket < 0) {
    return -1;
  }
  LOG_WriteEx(pData, (int)NumBytes, LOG_TYPE_SENT, (uint32_t)Socket);
  const char* p = static_cast<const char*>(pData);
  while (NumBytes > 0) {
    int r = SYS_SOCKET_Send(Socket, p, (int)NumBytes);
    if (r <= 0) {
      return -1;
    }
    p += r;
    NumBytes -= (uint32_t)r;
  }
  return 0;
}

int GDB_SendRawData(GDB_CONTEXT* pCtx, const void* pData, uint32_t NumBytes) {
  return GDB_SendRaw(pCtx->Socket.load(), pData, NumBytes);
}

char* GDB_GetSendBuffer(GDB_CONTEXT* pCtx, uint32_t NumBytes) {
  if (NumBytes > 0xFFFFFFFFu - 8) {
    return nullptr;
  }
  uint32_t Need = NumBytes + 8;
  if (pCtx->TxSize < Need) {
    SYS_MEM_Free(pCtx->pTxBuf);
    pCtx->TxSize = 0;
    uint32_t Size = Need < 0x80000000u ? Need + Need / 2 : Need;  /* room for the next, larger reply */
    pCtx->pTxBuf = static_cast<char*>(SYS_MEM_Alloc(Size, "GDB: Send buffer"));
    if (pCtx->pTxBuf == nullptr) {
      return nullptr;
    }
    pCtx->TxSize = Size;
  }
  return pCtx->pTxBuf + 1;
}

int GDB_SendPacketBuffer(GDB_CONTEXT* pCtx, uint32_t NumBytes) {
  static const char acHex[] = "0123456789abcdef";
  char* p = pCtx->pTxBuf;
  if (p == nullptr || NumBytes + 8 > pCtx->TxSize) {
    return -1;
  }
  uint32_t Sum = 0;
  const uint8_t* pPay = reinterpret_cast<const uint8_t*>(p + 1);
  for (uint32_t i = 0; i < NumBytes; ++i) {
    Sum += pPay[i];
  }
  p[0] = '$';
  p[NumBytes + 1] = '#';
  p[NumBytes + 2] = acHex[(Sum >> 4) & 15];
  p[NumBytes + 3] = acHex[Sum & 15];
  p[NumBytes + 4] = '\0';
  int32_t s = pCtx->Socket.load();
  if (GDB_SendRaw(s, p, NumBytes + 4) != 0) {
    return -1;
  }
  if (pCtx->NoAckMode) {
    return 0;
  }
  uint32_t Start = SYS_GetTickMs();
  for (;;) {
    int c = _Next(pCtx);
    if (c < 0) {
      return -1;
    }
    if (c == 0x03) {
      continue;
    }
    if (c == '+') {
      return 0;
    }
    if (SYS_GetTickMs() - Start > GDB_ACK_TIMEOUT_MS) {
      return -1;
    }
    if (c == '-' && GDB_SendRaw(s, p, NumBytes + 4) != 0) {
      return -1;
    }
  }
}

int GDB_SendPacket(GDB_CONTEXT* pCtx, const void* pData, uint32_t NumBytes) {
  char* p = GDB_GetSendBuffer(pCtx, NumBytes);
  if (p == nullptr) {
    return -1;
  }
  if (NumBytes != 0) {
    std::memmove(p, pData, NumBytes);
  }
  return GDB_SendPacketBuffer(pCtx, NumBytes);
}

int GDB_SendPacketStr(GDB_CONTEXT* pCtx, const char* sText) {
  return GDB_SendPacket(pCtx, sText, (uint32_t)std::strlen(sText));
}

int GDB_SendError(GDB_CONTEXT* pCtx, int Code) {
  char ac[4];
  UTIL_Snprintf(ac, sizeof(ac), "E%.2d", (int)((uint8_t)Code % 100));
  return GDB_SendPacketStr(pCtx, ac);
}

int GDB_SendEmpty(GDB_CONTEXT* pCtx) { return GDB_SendPacket(pCtx, "", 0); }
int GDB_SendOK(GDB_CONTEXT* pCtx) { return GDB_SendPacket(pCtx, "OK", 2); }
