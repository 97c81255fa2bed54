/*
 * Registration at the tunnel server: where to connect, the TLV records and
 * the legacy 8-byte form, and the timed receive that every tunnel wait uses
 * (it looks at the server's stop request every 10 ms).
 */
#include "RSRV_Tunnel.h"
#include "RSRV_Server_Internal.h"
#include "SYS.h"
#include "UTIL.h"

#include <string.h>

namespace {

const int _WaitMs      = 10;
const int _AnswerMs    = 10000;  /* a tunnel server that stays silent ends the cycle */

/* Appends one record; false when it does not fit. */
bool _Put(uint8_t* pBuffer, uint32_t Size, uint32_t* pLen, uint32_t Tag, const void* pData, uint32_t n) {
  if (Size - *pLen < 8 || Size - *pLen - 8 < n) {
    return false;
  }
  UTIL_StoreU32LE(pBuffer + *pLen, Tag);
  UTIL_StoreU32LE(pBuffer + *pLen + 4, n);
  if (n != 0) {
    memcpy(pBuffer + *pLen + 8, pData, n);
  }
  *pLen += 8 + n;
  return true;
}

bool _SendAll(SYS_SOCKET Socket, const void* pData, uint32_t n) {
  return SYS_SOCKET_Send(Socket, pData, (int)n) == (int)n;
}

/* The tunnel server's 4-byte answer; false when it did not come whole. */
bool _RecvU32(SYS_SOCKET Socket, uint32_t* pValue) {
  uint8_t ab[4];
  if (RSRV_RecvTimed(Socket, ab, 4, _AnswerMs) != 4) {
    return false;
  }
  *pValue = UTIL_LoadU32LE(ab);
  return true;
}

int _Result(SYS_SOCKET Socket) {
  uint32_t v;
  if (!_RecvU32(Socket, &v)) {
    return RSRV_REG_TRANSFER;
  }
  return (int32_t)v < 0 ? RSRV_REG_REFUSED : 0;
}

}  // namespace

void RSRV_GetTunnelTarget(const RSRV_SETTINGS* pSettings, char* sHost, uint32_t HostSize, int* pPort) {
  if (pSettings->TunnelMode == RSRV_TUNNEL_NAMED) {
    UTIL_CopyString(sHost, pSettings->acTunnelServer, HostSize);
    *pPort = pSettings->TunnelPort;
    return;
  }
  const char* s = pSettings->acDefaultTunnelServer[0] != '\0' ? pSettings->acDefaultTunnelServer
                                                               : RSRV_DEFAULT_TUNNEL_SERVER;
  UTIL_CopyString(sHost, s, HostSize);
  *pPort = RSRV_DEFAULT_PORT;
}

int RSRV_BuildTLVRecords(const RSRV_SETTINGS* pSettings, uint32_t Version, uint8_t* pBuffer, uint32_t BufferSize) {
  uint32_t Len = 0;
  bool     Ok;
  if (pSettings->IdentifyByName) {
    const char* s = pSettings->acTunnelName;
    Ok = _Put(pBuffer, BufferSize, &Len, RSRV_TLV_TAG_NAME, s, (uint32_t)strnlen(s, sizeof(pSettings->acTunnelName)));
  } else {
    uint8_t abSN[4];
    UTIL_StoreU32LE(abSN, pSettings->SerialNumber);
    Ok = _Put(pBuffer, BufferSize, &Len, RSRV_TLV_TAG_SN, abSN, 4);
  }
  if (Ok && pSettings->UsePassword) {
    Ok = _Put(pBuffer, BufferSize, &Len, RSRV_TLV_TAG_PW, nullptr, 0);
  }
  if (Ok && Version >= RSRV_TLV_KEEPALIVE_VERSION) {
    Ok = _Put(pBuffer, BufferSize, &Len, RSRV_TLV_TAG_KA, nullptr, 0);
  }
  if (Ok) {
    Ok = _Put(pBuffer, BufferSize, &Len, RSRV_TLV_TAG_END, nullptr, 0);
  }
  return Ok ? (int)Len : -1;
}

int RSRV_RegisterTLV(SYS_SOCKET Socket) {
  uint8_t ab[RSRV_TLV_MAX];
  UTIL_StoreU32LE(ab, RSRV_TLV_OPENER);
  uint32_t V;
  if (!_SendAll(Socket, ab, 4) || !_RecvU32(Socket, &V)) {
    return RSRV_REG_TRANSFER;
  }
  RSRV__SetTunnelVersion(V);
  RSRV_LogPrintf(RSRV_LOG_SERVER, "Tunnel Server TLV Protocol: V%u.%u.%u ", V / 10000, (V / 100) % 100, V % 100);
  int n = RSRV_BuildTLVRecords(&RSRV_Settings, V, ab, sizeof(ab));
  if (n < 0 || !_SendAll(Socket, ab, (uint32_t)n)) {  /* the name's limit keeps n in range */
    return RSRV_REG_TRANSFER;
  }
  uint32_t Start = SYS_GetTickMs();
  int      r     = _Result(Socket);
  if (r == RSRV_REG_TRANSFER) {
    return r;
  }
  RSRV_LogPrintf(RSRV_LOG_SERVER, "TLV round-trip time: ~%u ms", SYS_GetTickMs() - Start);
  return r;
}

int RSRV_RegisterLegacy(SYS_SOCKET Socket) {
  uint8_t ab[8];
  UTIL_StoreU32LE(ab, RSRV_LEGACY_OPENER);
  UTIL_StoreU32LE(ab + 4, RSRV_Settings.SerialNumber);
  if (!_SendAll(Socket, ab, sizeof(ab))) {
    return RSRV_REG_TRANSFER;
  }
  return _Result(Socket);
}

/* A closed peer is readable at once and every receive gives 0: that is
 * an error at once, not a wait for the time-out. */
int RSRV_RecvTimed(SYS_SOCKET Socket, void* pData, uint32_t NumBytes, int TimeoutMs) {
  uint8_t* p     = static_cast<uint8_t*>(pData);
  uint32_t Got   = 0;
  uint32_t Start = SYS_GetTickMs();
  while (Got < NumBytes) {
    if (RSRV_IsStopping()) {
      return RSRV_RECV_STOP;
    }
    int r = SYS_SOCKET_WaitReadable(Socket, _WaitMs);
    if (r < 0) {
      return RSRV_RECV_ERROR;
    }
    if (r > 0) {
      r = SYS_SOCKET_Receive(Socket, p + Got, (int)(NumBytes - Got));
      if (r <= 0) {
        return RSRV_RECV_ERROR;
      }
      Got += (uint32_t)r;
      if (Got == NumBytes) {
        break;
      }
    }
    if (TimeoutMs >= 0 && SYS_GetTickMs() - Start > (uint32_t)TimeoutMs) {
      return RSRV_RECV_TIMEOUT;
    }
  }
  return (int)NumBytes;
}
