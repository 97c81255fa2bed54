/*
 * Connect with retry: one non-blocking connect per attempt with a short
 * wait for it to complete, then the rest of the period asleep, until a
 * connection stands, the total time is used up or the caller gives up.
 * A failed attempt never leaves its socket open.
 */
#include "SYS_SOCKET.h"
#include "SYS.h"

namespace {

constexpr uint32_t _LOOPBACK = 0x7F000001u;

/* Milliseconds since a tick value, rounded up. */
uint32_t _ElapsedMsRoundedUp(int64_t Ticks) {
  return (uint32_t)((SYS_GetElapsedUs(Ticks) + 999) / 1000);
}

/* One attempt: the connected socket, or -1 (its socket closed again). */
SYS_SOCKET _Attempt(SYS_SOCKET s, const SYS_SOCKET_CONNECT_INFO* pInfo, int WaitMs) {
  SYS_SOCKET_SetNonBlocking(s);
  SYS_SOCKET_Connect(s, pInfo->Addr, (int)pInfo->Port);
  if (SYS_SOCKET_WaitWritable(s, WaitMs) > 0) {
    SYS_SOCKET_SetBlocking(s);
    /* writable also means "failed": a send of nothing tells which */
    if (SYS_SOCKET_Send(s, "", 0) >= 0) {
      return s;
    }
  }
  SYS_SOCKET_Close(s);
  return -1;
}

}  // namespace

int SYS_SOCKET_ConnectRetry(SYS_SOCKET_CONNECT_INFO* pInfo) {
  if (pInfo == nullptr) {
    return SYS_SOCKET_CONNECT_ERR_SOCKET;
  }
  pInfo->Socket = -1;
  uint32_t PeriodMs = pInfo->RetryMs < 11 ? 10 : pInfo->RetryMs;
  int WaitMs = pInfo->Addr == _LOOPBACK ? 2 : (int)PeriodMs;
  uint32_t Start = SYS_GetTickMs();
  for (;;) {
    SYS_SOCKET s = SYS_SOCKET_Create();
    if (s < 0) {
      return SYS_SOCKET_CONNECT_ERR_SOCKET;
    }
    int64_t Tick = SYS_GetTicks();
    if (_Attempt(s, pInfo, WaitMs) >= 0) {
      pInfo->Socket = s;
      return 0;
    }
    uint32_t Used = _ElapsedMsRoundedUp(Tick);
    if (Used < PeriodMs) {
      SYS_Sleep(PeriodMs - Used);
    }
    if (pInfo->pfAbort != nullptr && pInfo->pfAbort(pInfo->UserData) != 0) {
      return SYS_SOCKET_CONNECT_ERR_ABORTED;
    }
    if (SYS_GetTickMs() - Start > pInfo->TotalMs) {
      return SYS_SOCKET_CONNECT_ERR_TIMEOUT;
    }
  }
}
