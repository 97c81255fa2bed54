/*
 * Wake-up for a waiting socket thread: a non-blocking datagram socket bound
 * to 127.0.0.1 that sends to itself. The waiter selects on its own socket
 * and on this one; a set wake makes the select return, and the wait takes
 * every datagram that came so that the next wait blocks again.
 */
#include "SYS_SOCKET_Internal.h"

#include <initializer_list>

int SYS_SOCKET_WakeCreate(SYS_SOCKET_WAKE* pWake) {
  if (pWake == nullptr) {
    return -1;
  }
  pWake->Socket = SYS_SOCKET_INVALID;
  pWake->Port   = 0;
  SYS_SOCKET s  = SYS_SOCKET_CreateUDP();
  struct sockaddr_in Sa;
  int Len = (int)sizeof(Sa);
  if (s < 0 || SYS_SOCKET_Bind(s, 0x7F000001u, 0) != 0 || SYS_SOCKET_SetNonBlocking(s) != 0 ||
      WS2_getsockname(s, (struct sockaddr*)&Sa, &Len) != 0 || Sa.sin_family != AF_INET) {
    SYS_SOCKET_Close(s);
    return -1;
  }
  pWake->Port   = WS2_ntohs(Sa.sin_port);
  pWake->Socket = s;
  return 0;
}

void SYS_SOCKET_WakeSet(const SYS_SOCKET_WAKE* pWake) {
  if (pWake != nullptr && pWake->Socket >= 0) {
    static const char c = 1;
    SYS_SOCKET_SendTo(pWake->Socket, &c, 1, 0x7F000001u, pWake->Port);  /* a full queue is woken already */
  }
}

void SYS_SOCKET_WakeClose(SYS_SOCKET_WAKE* pWake) {
  if (pWake != nullptr) {
    SYS_SOCKET_Close(pWake->Socket);
    pWake->Socket = SYS_SOCKET_INVALID;
    pWake->Port   = 0;
  }
}

int SYS_SOCKET_WaitOrWake(SYS_SOCKET s, int Events, const SYS_SOCKET_WAKE* pWake, int TimeoutMs) {
  SYS_SOCKET w = pWake != nullptr ? pWake->Socket : SYS_SOCKET_INVALID;
  if (s < 0 && w < 0) {
    return SYS_SOCKET_ERR_GENERAL;
  }
  SYS_SOCKET_USE UseS(s);
  SYS_SOCKET_USE UseW(w);
  if ((s >= 0 && !UseS.Ok()) || (w >= 0 && !UseW.Ok())) {
    return SYS_SOCKET_ERR_GENERAL;  /* closed meanwhile */
  }
  SYS_FD_SET Read = {};
  SYS_FD_SET Write = {};
  SYS_FD_SET Err = {};
  if (s >= 0) {
    if ((Events & SYS_SOCKET_WAIT_READ) != 0) {
      Read.aSocket[Read.Count++] = s;
    }
    if ((Events & SYS_SOCKET_WAIT_WRITE) != 0) {
      Write.aSocket[Write.Count++] = s;
    }
    Err.aSocket[Err.Count++] = s;
  }
  if (w >= 0) {
    Read.aSocket[Read.Count++] = w;
  }
  SYS_TIMEVAL Tv;
  Tv.tv_sec  = TimeoutMs / 1000;
  Tv.tv_usec = (TimeoutMs % 1000) * 1000;
  int Max = s > w ? s : w;
  int r = WS2_select(Max + 1, Read.Count ? &Read : nullptr, Write.Count ? &Write : nullptr, Err.Count ? &Err : nullptr,
                     TimeoutMs < 0 ? nullptr : &Tv);
  if (r < 0) {
    return SYS_SOCKET_ERR_GENERAL;
  }
  int Result = 0;
  for (const SYS_FD_SET* p : {&Read, &Write, &Err}) {
    for (uint32_t i = 0; i < p->Count; i++) {
      Result |= p->aSocket[i] == w ? SYS_SOCKET_WOKEN : SYS_SOCKET_READY;
    }
  }
  if ((Result & SYS_SOCKET_WOKEN) != 0) {
    char ab[16];
    while (SYS_SOCKET_RecvFrom(w, ab, (int)sizeof(ab), nullptr, nullptr) > 0) {
    }
  }
  return r == 0 ? 0 : Result;
}
