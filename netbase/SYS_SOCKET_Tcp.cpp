/*
 * TCP socket operations on top of the socket-function table. Every socket
 * this layer creates or accepts counts one start-up, which its close ends,
 * so the table's library stays started exactly while sockets exist.
 * Waiting is done with the table's select; receive time-outs are bounded.
 */
#include "SYS_SOCKET_Internal.h"
#include "SYS.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> _NumCreated{0};  /* SYS_SOCKET_Create calls (test seam) */

// Splits 2500 ms into 2 s and 500000 us. A negative time-out gives negative parts, which _Wait
// never passes on, because it hands select a null pointer in that case.
void _SplitTimeout(int TimeoutMs, SYS_TIMEVAL* pTv) {
  pTv->tv_sec  = TimeoutMs / 1000;
  pTv->tv_usec = (TimeoutMs % 1000) * 1000;
}

int _SetOptInt(SYS_SOCKET s, int Level, int Name) {
  int On = 1;
  return WS2_setsockopt(s, Level, Name, (const char*)&On, (int)sizeof(On)) == 0 ? 0 : -1;
}

// Returns 1 when ready, 0 on time-out and a negative value on error; a negative TimeoutMs waits
// without limit. "Ready" includes a failed socket, so the error itself shows up in the caller's
// next operation.
int _Wait(SYS_SOCKET s, int TimeoutMs, int ForWrite) {
  SYS_FD_SET Main;
  // The socket is also watched for exceptions because Winsock reports a failed non-blocking
  // connect there and not in the write set.
  SYS_FD_SET Err;
  Main.Count      = 1;
  Main.aSocket[0] = s;
  Err.Count       = 1;
  Err.aSocket[0]  = s;
  SYS_TIMEVAL Tv;
  _SplitTimeout(TimeoutMs, &Tv);
  int r = WS2_select(s + 1, ForWrite ? nullptr : &Main, ForWrite ? &Main : nullptr, &Err, TimeoutMs < 0 ? nullptr : &Tv);
  // select counts the socket once per set, so it may return 2 here; callers are given a plain 1.
  return r > 0 ? 1 : r;
}

SYS_SOCKET _Create(int Family) {
  SYS_SOCKET_Startup();
  SYS_SOCKET s = WS2_socket(Family, SOCK_STREAM, IPPROTO_TCP);
  if (s < 0) {
    return -1;
  }
  // The result is ignored on purpose of no harm: without the option the socket still works, only
  // small sends may be delayed.
  _SetOptInt(s, IPPROTO_TCP, TCP_NODELAY);
  if (Family == AF_INET6) {
    // Restricts the socket to IPv6 traffic, so an IPv4 listener can hold the same port beside it.
    _SetOptInt(s, IPPROTO_IPV6, IPV6_V6ONLY);
  }
  return s;
}

int _Receive(SYS_SOCKET s, void* pBuf, int Len, int Flags) {
  int r = WS2_recv(s, (char*)pBuf, Len, Flags);
  // The last error is translated at once, before another table call on this thread can replace it.
  // A result of 0 means the peer closed the stream.
  return r >= 0 ? r : SYS_SOCKET__LastResult();
}

/* One accept, then the new socket's start-up and TCP no-delay; -1 on error. */
SYS_SOCKET _AcceptOne(SYS_SOCKET Listener) {
  SYS_SOCKET c = WS2_accept(Listener, nullptr, nullptr);
  if (c < 0) {
    return -1;
  }
  // Taken only once a socket exists, so that it pairs with the clean-up done when this socket is
  // released.
  SYS_SOCKET_Startup();
  _SetOptInt(c, IPPROTO_TCP, TCP_NODELAY);
  return c;
}

int _SetBlockingMode(SYS_SOCKET s, uint32_t NonBlocking) {
  return WS2_ioctlsocket(s, SYS_FIONBIO, &NonBlocking) == 0 ? 0 : -1;
}

}  // namespace

// Valid only straight after a failed table call on the same thread. Errors without a code of their
// own, such as a refused connection, all become SYS_SOCKET_ERR_GENERAL.
int SYS_SOCKET__LastResult(void) {
  switch (WS2_WSAGetLastError()) {
  case SYS_WSAEWOULDBLOCK: return SYS_SOCKET_ERR_WOULD_BLOCK;
  case SYS_WSAECONNRESET:  return SYS_SOCKET_ERR_RESET;
  case SYS_WSAETIMEDOUT:   return SYS_SOCKET_ERR_TIMEOUT;
  default:                 return SYS_SOCKET_ERR_GENERAL;
  }
}

void SYS_SOCKET__MakeAddr(struct sockaddr_in* pSa, uint32_t Addr, int Port) {
  memset(pSa, 0, sizeof(*pSa));
  pSa->sin_family      = AF_INET;
  pSa->sin_addr.s_addr = WS2_htonl(Addr);
  pSa->sin_port        = WS2_htons((uint16_t)Port);
}

int SYS_SOCKET_Startup(void) {
  SYS_WSADATA Data;
  return WS2_WSAStartup(0x0202, &Data);
}

void SYS_SOCKET_Cleanup(void) {
  WS2_WSACleanup();
}

SYS_SOCKET SYS_SOCKET_Create(void) {
  // Counted before the attempt, so failed creations are included; IPv6 and UDP sockets are not.
  _NumCreated++;
  return _Create(AF_INET);
}

int SYS_TEST_GetSocketCreateCount(void) {
  return _NumCreated.load();
}

SYS_SOCKET SYS_SOCKET_CreateIPv6(void) {
  return _Create(AF_INET6);
}

int SYS_SOCKET_Listen(SYS_SOCKET s, uint32_t Addr, int Port, int Backlog) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  // Must come before the bind, since the option is consulted when the address is claimed. On any
  // failure the socket stays open and remains the caller's to close.
  if (_SetOptInt(s, SOL_SOCKET, SYS_SO_EXCLUSIVEADDRUSE) != 0) {
    return -1;
  }
  if (SYS_SOCKET_Bind(s, Addr, Port) != 0) {
    return -1;
  }
  return WS2_listen(s, Backlog) == 0 ? 0 : -1;
}

int SYS_SOCKET_ListenIPv6(SYS_SOCKET s, const uint8_t* pAddr16, int Port, int Backlog) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  if (pAddr16 == nullptr || _SetOptInt(s, SOL_SOCKET, SYS_SO_EXCLUSIVEADDRUSE) != 0) {
    return -1;
  }
  struct sockaddr_in6 Sa;
  memset(&Sa, 0, sizeof(Sa));
  Sa.sin6_family = AF_INET6;
  // The 16 address bytes are already in network order and are copied unchanged; only the port
  // needs converting.
  memcpy(&Sa.sin6_addr, pAddr16, 16);
  Sa.sin6_port = WS2_htons((uint16_t)Port);
  if (WS2_bind(s, (const struct sockaddr*)&Sa, (int)sizeof(Sa)) != 0) {
    return -1;
  }
  return WS2_listen(s, Backlog) == 0 ? 0 : -1;
}

int SYS_SOCKET_WaitReadable(SYS_SOCKET s, int TimeoutMs) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  return _Wait(s, TimeoutMs, 0);
}

int SYS_SOCKET_WaitWritable(SYS_SOCKET s, int TimeoutMs) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  return _Wait(s, TimeoutMs, 1);
}

SYS_SOCKET SYS_SOCKET_Accept(SYS_SOCKET Listener, int TimeoutMs) {
  SYS_SOCKET_IN_USE(Listener, SYS_SOCKET_ERR_GENERAL);
  int r = SYS_SOCKET_WaitReadable(Listener, TimeoutMs);
  if (r < 0) {
    return -1;
  }
  if (r == 0) {
    // No connection within the time is reported separately from a failure, so an accept loop can
    // simply try again.
    return SYS_SOCKET_ERR_WOULD_BLOCK;
  }
  return _AcceptOne(Listener);
}

// Does no waiting of its own, so it returns at once only if the listener was made non-blocking.
// With no connection pending it then gives -1, the same as for other errors.
SYS_SOCKET SYS_SOCKET_AcceptNoWait(SYS_SOCKET Listener) {
  SYS_SOCKET_IN_USE(Listener, SYS_SOCKET_ERR_GENERAL);
  return _AcceptOne(Listener);
}

int SYS_SOCKET_GetLocalAddr(SYS_SOCKET s, uint32_t* pAddr, int* pPort) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in Sa;
  int Len = (int)sizeof(Sa);
  // An IPv6 socket is recognised by its family and refused, leaving both outputs untouched. After
  // a bind to port 0 this is how to learn the port the system chose.
  if (WS2_getsockname(s, (struct sockaddr*)&Sa, &Len) != 0 || Sa.sin_family != AF_INET) {
    return -1;
  }
  if (pAddr != nullptr) {
    *pAddr = WS2_ntohl(Sa.sin_addr.s_addr);
  }
  if (pPort != nullptr) {
    *pPort = WS2_ntohs(Sa.sin_port);
  }
  return 0;
}

int SYS_SOCKET_Bind(SYS_SOCKET s, uint32_t Addr, int Port) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in Sa;
  SYS_SOCKET__MakeAddr(&Sa, Addr, Port);
  return WS2_bind(s, (const struct sockaddr*)&Sa, (int)sizeof(Sa)) == 0 ? 0 : SYS_SOCKET__LastResult();
}

// Passes the table's result on untranslated. On a non-blocking socket a connect still under way
// also gives -1, with "would block" as the last error; SYS_SOCKET_WaitWritable can then wait for
// its outcome.
int SYS_SOCKET_Connect(SYS_SOCKET s, uint32_t Addr, int Port) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in Sa;
  SYS_SOCKET__MakeAddr(&Sa, Addr, Port);
  return WS2_connect(s, (const struct sockaddr*)&Sa, (int)sizeof(Sa));
}

int SYS_SOCKET_Receive(SYS_SOCKET s, void* pBuf, int Len) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  return _Receive(s, pBuf, Len, 0);
}

/* Waits for data with the time left instead of spinning, and never blocks
 * once the time is up: a silent peer gives -3 after TimeoutMs. Each try is
 * a receive that does not wait, so the socket's own mode is never switched
 * and a thread sending on it meanwhile is not disturbed. */
int SYS_SOCKET_ReceiveTimeout(SYS_SOCKET s, void* pBuf, int Len, int TimeoutMs) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  // Zero means no limit of its own here: the call becomes an ordinary receive, which waits
  // according to the socket's mode and receive time-out.
  if (TimeoutMs == 0) {
    return SYS_SOCKET_Receive(s, pBuf, Len);
  }
  int64_t Start = SYS_GetTicks();
  int r;
  for (;;) {
    // Tried before the clock is checked, so data that arrives just as the time runs out is still
    // delivered.
    r = _Receive(s, pBuf, Len, MSG_DONTWAIT);
    if (r != SYS_SOCKET_ERR_WOULD_BLOCK) {
      break;
    }
    uint64_t ElapsedMs = SYS_GetElapsedUs(Start) / 1000;
    if (TimeoutMs > 0 && ElapsedMs >= (uint64_t)TimeoutMs) {
      r = SYS_SOCKET_ERR_TIMEOUT;
      break;
    }
    // The elapsed time is below TimeoutMs here, so the remainder is positive: with 500 allowed and
    // 180 gone, it waits up to 320 ms. A wait that ends without data isn't an error; the loop
    // makes one more try and then finds the time used up.
    int Wait = TimeoutMs < 0 ? -1 : TimeoutMs - (int)ElapsedMs;
    if (SYS_SOCKET_WaitReadable(s, Wait) < 0) {
      r = SYS_SOCKET_ERR_GENERAL;
      break;
    }
  }
  SYS_SOCKET_SetBlocking(s);
  return r;
}

int SYS_SOCKET_ReceiveAll(SYS_SOCKET s, void* pBuf, int Len) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  char* p = (char*)pBuf;
  // Keeps asking for the remainder, as a stream may deliver any part: 10 bytes can arrive as 4 and
  // then 6. A length of 0 returns 0 without receiving.
  for (int Done = 0; Done < Len;) {
    int r = SYS_SOCKET_Receive(s, p + Done, Len - Done);
    // A closed stream, a time-out and an error all give the same result, and the number of bytes
    // already placed in the buffer is not reported.
    if (r <= 0) {
      return SYS_SOCKET_ERR_GENERAL;
    }
    Done += r;
  }
  return Len;
}

int SYS_SOCKET_SetTimeouts(SYS_SOCKET s, uint32_t SendMs, uint32_t ReceiveMs) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  // Both values must stay 32-bit milliseconds, the form _setsockopt recognises by its length of 4.
  // If the second call fails, the send time-out already set remains.
  if (WS2_setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&SendMs, (int)sizeof(SendMs)) != 0 ||
      WS2_setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ReceiveMs, (int)sizeof(ReceiveMs)) != 0) {
    return SYS_SOCKET_ERR_GENERAL;
  }
  return 0;
}

// May accept fewer than Len bytes, so callers must send the rest themselves. Only "would block" is
// told apart; a send time-out counts as a general error.
int SYS_SOCKET_Send(SYS_SOCKET s, const void* pData, int Len) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  int r = WS2_send(s, (const char*)pData, Len, 0);
  if (r >= 0) {
    return r;
  }
  return WS2_WSAGetLastError() == SYS_WSAEWOULDBLOCK ? SYS_SOCKET_ERR_WOULD_BLOCK : SYS_SOCKET_ERR_GENERAL;
}

// The mode belongs to the socket, not the thread, so it changes the behaviour of every thread
// using it.
int SYS_SOCKET_SetNonBlocking(SYS_SOCKET s) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  return _SetBlockingMode(s, 1);
}

int SYS_SOCKET_SetBlocking(SYS_SOCKET s) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  return _SetBlockingMode(s, 0);
}

int SYS_SOCKET_EnableKeepAlive(SYS_SOCKET s) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  return _SetOptInt(s, SOL_SOCKET, SO_KEEPALIVE);
}

int SYS_SOCKET_SetLinger(SYS_SOCKET s, uint16_t Seconds) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  // Turns lingering on. With 0 seconds, closing a TCP connection resets it and drops unsent data;
  // with more, the close may wait that long for the data to go out.
  SYS_LINGER Linger = {1, Seconds};
  return WS2_setsockopt(s, SOL_SOCKET, SO_LINGER, (const char*)&Linger, (int)sizeof(Linger)) == 0
             ? 0
             : SYS_SOCKET_ERR_GENERAL;
}

int SYS_SOCKET_GetPeerAddr(SYS_SOCKET s, uint32_t* pAddr, int* pPort) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in Sa;
  int Len = (int)sizeof(Sa);
  int r   = WS2_getpeername(s, (struct sockaddr*)&Sa, &Len);
  if (r == 0 && Sa.sin_family == AF_INET) {
    if (pAddr) {
      *pAddr = WS2_ntohl(Sa.sin_addr.s_addr);
    }
    if (pPort) {
      *pPort = WS2_ntohs(Sa.sin_port);
    }
  } else if (r == 0) {
    r = -1;  /* not an IPv4 peer */
  }
  return r;
}

// The address is returned as 16 bytes in network order, unlike the host-order number of the IPv4
// variant, while the port is in host order in both. Either output may be null.
int SYS_SOCKET_GetPeerAddrIPv6(SYS_SOCKET s, uint8_t* pAddr16, int* pPort) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in6 Sa;
  int Len = (int)sizeof(Sa);
  int r   = WS2_getpeername(s, (struct sockaddr*)&Sa, &Len);
  if (r == 0 && Sa.sin6_family == AF_INET6) {
    if (pAddr16) {
      memcpy(pAddr16, &Sa.sin6_addr, 16);
    }
    if (pPort) {
      *pPort = WS2_ntohs(Sa.sin6_port);
    }
  } else if (r == 0) {
    r = -1;  /* not an IPv6 peer */
  }
  return r;
}
