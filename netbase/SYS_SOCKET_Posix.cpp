/*
 * The POSIX functions behind the socket-function table. Each keeps the
 * Winsock contract: -1 (or an invalid socket) on failure with the Winsock
 * error number in the calling thread's last socket error. Descriptors are
 * close-on-exec and sends never raise SIGPIPE.
 */
#include "SYS_SOCKET_Internal.h"
#include "SYS.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>
#include <cstring>

namespace {

// Set on failure and otherwise left alone, apart from the two name lookups, which also store 0 on
// success. A caller should therefore read it only after a call has failed, and on the same thread.
thread_local int _LastError;
// Only a count: no library is loaded or unloaded here. _WSACleanup keeps it from going below zero.
std::atomic<int> _NumStartups{0};


// Several errno values share one Winsock number, so the mapping can't be reversed. EINPROGRESS
// joins EAGAIN because Winsock reports a non-blocking connect that is still under way as "would
// block". Anything not listed becomes SYS_WSAEINVAL.
int _MapErrno(int e) {
  switch (e) {
  case EINTR:           return SYS_WSAEINTR;
  case EBADF:           return SYS_WSAENOTSOCK;
  case EACCES:
  case EPERM:           return SYS_WSAEACCES;
  case EFAULT:          return SYS_WSAEFAULT;
  case EINVAL:          return SYS_WSAEINVAL;
  case EMFILE:
  case ENFILE:          return SYS_WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
  // Where both names have the same value, as on Linux, a second case label with it would not
  // compile.
  case EWOULDBLOCK:
#endif
  case EAGAIN:
  case EINPROGRESS:     return SYS_WSAEWOULDBLOCK;
  case EALREADY:        return SYS_WSAEALREADY;
  case ENOTSOCK:        return SYS_WSAENOTSOCK;
  case EMSGSIZE:        return SYS_WSAEMSGSIZE;
  case ENOPROTOOPT:     return SYS_WSAENOPROTOOPT;
  case EPROTONOSUPPORT: return SYS_WSAEPROTONOSUPPORT;
  case EOPNOTSUPP:      return SYS_WSAEOPNOTSUPP;
  case EAFNOSUPPORT:    return SYS_WSAEAFNOSUPPORT;
  case EADDRINUSE:      return SYS_WSAEADDRINUSE;
  case EADDRNOTAVAIL:   return SYS_WSAEADDRNOTAVAIL;
  case ENETDOWN:        return SYS_WSAENETDOWN;
  case ENETUNREACH:     return SYS_WSAENETUNREACH;
  case ECONNABORTED:    return SYS_WSAECONNABORTED;
  case ECONNRESET:      return SYS_WSAECONNRESET;
  case EPIPE:           return SYS_WSAESHUTDOWN;
  case ENOBUFS:
  case ENOMEM:          return SYS_WSAENOBUFS;
  case EISCONN:         return SYS_WSAEISCONN;
  case ENOTCONN:        return SYS_WSAENOTCONN;
  case ETIMEDOUT:       return SYS_WSAETIMEDOUT;
  case ECONNREFUSED:    return SYS_WSAECONNREFUSED;
  case EHOSTUNREACH:    return SYS_WSAEHOSTUNREACH;
  default:              return SYS_WSAEINVAL;
  }
}

// Takes the error as an argument so that it is read right after the failing call, before another
// library call can change errno. The -1 lets callers fail in a single return statement.
int _Fail(int e) {
  _LastError = _MapErrno(e);
  return -1;
}

/* A blocking socket that reports EAGAIN on a waiting transfer ran into its
 * SO_RCVTIMEO/SO_SNDTIMEO. */
int _FailTransfer(SYS_SOCKET s, int Flags, int e) {
  // With MSG_DONTWAIT the caller asked not to wait, so EAGAIN keeps its plain meaning.
  // SYS_SOCKET_ReceiveTimeout depends on this to tell "nothing yet" from a time-out.
  if ((e == EAGAIN || e == EWOULDBLOCK) && (Flags & MSG_DONTWAIT) == 0) {
    int Fl = fcntl(s, F_GETFL);
    // If the mode can't be read, or the socket is non-blocking, the error falls through to the
    // ordinary mapping and is reported as "would block".
    if (Fl >= 0 && (Fl & O_NONBLOCK) == 0) {
      _LastError = SYS_WSAETIMEDOUT;
      return -1;
    }
  }
  return _Fail(e);
}

// Turns getaddrinfo and getnameinfo results into Winsock numbers, with 0 staying 0. EAI_SYSTEM
// means the real cause is in errno, so this must run directly after the lookup.
int _MapGaiError(int e) {
  switch (e) {
  case 0:          return 0;
  case EAI_NONAME: return SYS_WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
  case EAI_NODATA: return SYS_WSAHOST_NOT_FOUND;
#endif
  case EAI_AGAIN:  return SYS_WSATRY_AGAIN;
  case EAI_FAIL:   return SYS_WSANO_RECOVERY;
  case EAI_FAMILY: return SYS_WSAEAFNOSUPPORT;
  case EAI_MEMORY: return SYS_WSAENOBUFS;
  case EAI_SYSTEM: return _MapErrno(errno);
  default:         return SYS_WSAEINVAL;
  }
}

// A failed query counts as "not a datagram socket", so the receive goes ahead without MSG_TRUNC
// and reports the descriptor's error itself.
bool _IsDatagram(SYS_SOCKET s) {
  int       Type = 0;
  socklen_t n    = sizeof(Type);
  return ::getsockopt(s, SOL_SOCKET, SO_TYPE, &Type, &n) == 0 && Type == SOCK_DGRAM;
}

/* On a datagram socket MSG_TRUNC makes the kernel report the datagram's
 * real size, so that one larger than the buffer fails as on Winsock
 * instead of arriving cut without a word. */
int _recvfrom(SYS_SOCKET s, char* pBuf, int Len, int Flags, struct sockaddr* pFrom, int* pFromLen) {
  socklen_t n = pFromLen ? (socklen_t)*pFromLen : 0;
  // A negative length becomes 0; cast directly to size_t it would turn into a huge size and let
  // the kernel write past the buffer.
  size_t    Size  = (size_t)(Len < 0 ? 0 : Len);
  // Limited to datagram sockets because on a Linux TCP socket MSG_TRUNC throws the received bytes
  // away instead of reporting a size.
  int       Trunc = _IsDatagram(s) ? MSG_TRUNC : 0;
  ssize_t r;
  do {
    // A signal that interrupts the wait restarts the call, so callers don't see EINTR from a
    // transfer.
    r = ::recvfrom(s, pBuf, Size, Flags | Trunc, pFrom, pFromLen ? &n : nullptr);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    return _FailTransfer(s, Flags, errno);
  }
  if (pFromLen) {
    *pFromLen = (int)n;
  }
  // A 1500-byte datagram read into a 512-byte buffer gives r = 1500, which is more than 512, so
  // the call fails with SYS_WSAEMSGSIZE. The first 512 bytes and the sender's address have been
  // stored by then.
  if (Trunc && (size_t)r > Size) {
    _LastError = SYS_WSAEMSGSIZE;
    return -1;
  }
  return (int)r;
}

int _sendto(SYS_SOCKET s, const char* pBuf, int Len, int Flags, const struct sockaddr* pTo, int ToLen) {
  ssize_t r;
  do {
    // MSG_NOSIGNAL turns a send on a broken stream into an EPIPE error; without it the default
    // action of SIGPIPE would end the process.
    r = ::sendto(s, pBuf, (size_t)(Len < 0 ? 0 : Len), Flags | MSG_NOSIGNAL, pTo, (socklen_t)ToLen);
  } while (r < 0 && errno == EINTR);
  return r < 0 ? _FailTransfer(s, Flags, errno) : (int)r;
}

int _send(SYS_SOCKET s, const char* pBuf, int Len, int Flags) {
  ssize_t r;
  do {
    r = ::send(s, pBuf, (size_t)(Len < 0 ? 0 : Len), Flags | MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  return r < 0 ? _FailTransfer(s, Flags, errno) : (int)r;
}

int _recv(SYS_SOCKET s, char* pBuf, int Len, int Flags) {
  ssize_t r;
  do {
    r = ::recv(s, pBuf, (size_t)(Len < 0 ? 0 : Len), Flags);
  } while (r < 0 && errno == EINTR);
  // A result of 0 is passed on as it is; on a stream it means the peer has ended its side, not
  // that an error occurred.
  return r < 0 ? _FailTransfer(s, Flags, errno) : (int)r;
}

int _bind(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen) {
  return ::bind(s, pAddr, (socklen_t)AddrLen) == 0 ? 0 : _Fail(errno);
}

uint16_t _ntohs(uint16_t v) { return ntohs(v); }
uint32_t _ntohl(uint32_t v) { return ntohl(v); }
uint16_t _htons(uint16_t v) { return htons(v); }
uint32_t _htonl(uint32_t v) { return htonl(v); }

/* Winsock select over poll: read set = data, end of stream, a pending
 * connection or an error; write set = writable or failed; except set =
 * urgent data or a failed connect. The lists keep the ready sockets. */
int _select(int, SYS_FD_SET* pRead, SYS_FD_SET* pWrite, SYS_FD_SET* pExcept, const SYS_TIMEVAL* pTimeout) {
  SYS_FD_SET* apSet[3] = {pRead, pWrite, pExcept};
  const short aEvents[3] = {POLLIN, POLLOUT, POLLPRI};
  struct pollfd aPoll[3 * SYS_FD_SETSIZE];
  int NumPoll = 0;
  for (int k = 0; k < 3; k++) {
    if (apSet[k] == nullptr) {
      continue;
    }
    // This check keeps aPoll within bounds: three full sets fill it exactly.
    if (apSet[k]->Count > SYS_FD_SETSIZE) {
      _LastError = SYS_WSAEINVAL;
      return -1;
    }
    for (uint32_t i = 0; i < apSet[k]->Count; i++) {
      // poll silently skips negative descriptors, so a bad socket would look as if it were never
      // ready; it is refused here instead.
      if (apSet[k]->aSocket[i] < 0) {
        _LastError = SYS_WSAENOTSOCK;
        return -1;
      }
      aPoll[NumPoll].fd      = apSet[k]->aSocket[i];
      aPoll[NumPoll].events  = aEvents[k];
      aPoll[NumPoll].revents = 0;
      NumPoll++;
    }
  }
  // With nothing to watch, Winsock's select fails rather than acting as a sleep, and so does this
  // one.
  if (NumPoll == 0) {
    _LastError = SYS_WSAEINVAL;
    return -1;
  }
  int64_t TimeoutMs = -1;
  if (pTimeout) {
    if (pTimeout->tv_sec < 0 || pTimeout->tv_usec < 0) {
      _LastError = SYS_WSAEINVAL;
      return -1;
    }
    // Microseconds are rounded up so that a short wait doesn't become a zero wait: 1 s and 1500 us
    // give 1000 + 2499 / 1000 = 1002 ms, and 1 us gives 1 ms.
    TimeoutMs = (int64_t)pTimeout->tv_sec * 1000 + (pTimeout->tv_usec + 999) / 1000;
  }
  int64_t Start = SYS_GetTicks();
  int r;
  for (;;) {
    int Wait = -1;
    if (TimeoutMs >= 0) {
      // Recomputed from the start time on each pass, so repeated signals can't stretch the total
      // wait. The value is held between 0 and the largest int, because a negative one would make
      // poll wait forever.
      int64_t Left = TimeoutMs - (int64_t)(SYS_GetElapsedUs(Start) / 1000);
      Wait = Left < 0 ? 0 : (Left > 0x7FFFFFFF ? 0x7FFFFFFF : (int)Left);
    }
    r = ::poll(aPoll, (nfds_t)NumPoll, Wait);
    if (r >= 0 || errno != EINTR) {
      break;
    }
  }
  if (r < 0) {
    return _Fail(errno);
  }
  // Checked for all entries before any set is changed, so one closed descriptor fails the whole
  // call and leaves the caller's lists intact.
  for (int i = 0; i < NumPoll; i++) {
    if (aPoll[i].revents & POLLNVAL) {
      _LastError = SYS_WSAENOTSOCK;
      return -1;
    }
  }
  int NumReady = 0;
  int j        = 0;
  for (int k = 0; k < 3; k++) {
    if (apSet[k] == nullptr) {
      continue;
    }
    uint32_t Kept = 0;
    // j runs through aPoll in the order it was filled, across all three sets, so both loops must
    // visit the sets and sockets identically.
    for (uint32_t i = 0; i < apSet[k]->Count; i++, j++) {
      short Ev = aPoll[j].revents;
      bool Ready;
      if (k == 0) {
        Ready = (Ev & (POLLIN | POLLERR | POLLHUP)) != 0;
      } else if (k == 1) {
        // A hang-up or error counts as writable, so that the caller goes on to write and learns of
        // the failure there.
        Ready = (Ev & (POLLOUT | POLLERR | POLLHUP)) != 0;
      } else {
        Ready = (Ev & (POLLPRI | POLLERR)) != 0;
      }
      if (Ready) {
        // Compacts in place: Kept never exceeds i, so no unread entry is overwritten. From {5, 7,
        // 9} with 7 and 9 ready, the list becomes {7, 9} with Count 2. After a time-out every
        // given set ends up empty.
        apSet[k]->aSocket[Kept++] = apSet[k]->aSocket[i];
        // A socket that is ready in two sets is counted twice, so the result can exceed the number
        // of distinct sockets.
        NumReady++;
      }
    }
    apSet[k]->Count = Kept;
  }
  return NumReady;
}

SYS_SOCKET _socket(int Family, int Type, int Protocol) {
  int s = ::socket(Family, Type | SOCK_CLOEXEC, Protocol);
  if (s < 0) {
    return _Fail(errno);
  }
  // Descriptor numbers are reused, so the entry left by an earlier closed socket with this number
  // must be reset, or calls on the new one would be refused as closing.
  SYS_SOCKET__Register(s);
  return s;
}

int _closesocket(SYS_SOCKET s) {
  // Not retried on EINTR, unlike the transfers: Linux has already released the descriptor by then,
  // and a second close could hit another file that was given the same number.
  return ::close(s) == 0 ? 0 : _Fail(errno);
}

int _shutdown(SYS_SOCKET s, int How) {
  return ::shutdown(s, How) == 0 ? 0 : _Fail(errno);
}

SYS_SOCKET _accept(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) {
  socklen_t n = pAddrLen ? (socklen_t)*pAddrLen : 0;
  int c;
  do {
    // The peer's address is requested only when both pointers are given. Close-on-exec is set in
    // the same call, leaving no gap in which a child process could inherit the socket.
    c = ::accept4(s, pAddr, (pAddr && pAddrLen) ? &n : nullptr, SOCK_CLOEXEC);
  } while (c < 0 && errno == EINTR);
  if (c < 0) {
    return _Fail(errno);
  }
  if (pAddr && pAddrLen) {
    *pAddrLen = (int)n;
  }
  SYS_SOCKET__Register(c);
  return c;
}

int _setsockopt(SYS_SOCKET s, int Level, int Name, const char* pVal, int Len) {
  if (Level == SOL_SOCKET) {
    if (Name == SYS_SO_EXCLUSIVEADDRUSE) {
      // On Linux SO_REUSEADDR lets a restarted server bind while old connections are in TIME_WAIT,
      // yet still refuses a second listener on the same address and port.
      Name = SO_REUSEADDR;
    } else if ((Name == SO_RCVTIMEO || Name == SO_SNDTIMEO) && Len == 4 && pVal) {
      // Winsock passes these time-outs as 32-bit milliseconds, while POSIX wants a timeval: 1500
      // becomes 1 s and 500000 us. Zero means no time-out in both.
      uint32_t Ms;
      memcpy(&Ms, pVal, 4);
      struct timeval Tv;
      Tv.tv_sec  = (time_t)(Ms / 1000);
      Tv.tv_usec = (suseconds_t)((Ms % 1000) * 1000);
      return ::setsockopt(s, Level, Name, &Tv, sizeof(Tv)) == 0 ? 0 : _Fail(errno);
    } else if (Name == SO_LINGER && Len == (int)sizeof(SYS_LINGER) && pVal) {
      SYS_LINGER Win;
      memcpy(&Win, pVal, sizeof(Win));
      // The Winsock structure has 16-bit fields and the POSIX one has ints, so the values are
      // copied field by field rather than passed through.
      struct linger L;
      L.l_onoff  = Win.l_onoff ? 1 : 0;
      L.l_linger = Win.l_linger;
      return ::setsockopt(s, Level, Name, &L, sizeof(L)) == 0 ? 0 : _Fail(errno);
    }
  }
  if (Len < 0) {
    _LastError = SYS_WSAEFAULT;
    return -1;
  }
  return ::setsockopt(s, Level, Name, pVal, (socklen_t)Len) == 0 ? 0 : _Fail(errno);
}

int _getsockopt(SYS_SOCKET s, int Level, int Name, char* pVal, int* pLen) {
  if (pLen == nullptr || *pLen < 0) {
    _LastError = SYS_WSAEFAULT;
    return -1;
  }
  if (Level == SOL_SOCKET) {
    if (Name == SYS_SO_EXCLUSIVEADDRUSE) {
      Name = SO_REUSEADDR;
    } else if ((Name == SO_RCVTIMEO || Name == SO_SNDTIMEO) && *pLen == 4 && pVal) {
      struct timeval Tv;
      socklen_t n = sizeof(Tv);
      if (::getsockopt(s, Level, Name, &Tv, &n) != 0) {
        return _Fail(errno);
      }
      // The reverse of the conversion in _setsockopt: 2 s and 250000 us give 2250. Fractions of a
      // millisecond are dropped.
      uint32_t Ms = (uint32_t)(Tv.tv_sec * 1000 + Tv.tv_usec / 1000);
      memcpy(pVal, &Ms, 4);
      return 0;
    } else if (Name == SO_LINGER && *pLen == (int)sizeof(SYS_LINGER) && pVal) {
      struct linger L;
      socklen_t n = sizeof(L);
      if (::getsockopt(s, Level, Name, &L, &n) != 0) {
        return _Fail(errno);
      }
      SYS_LINGER Win;
      Win.l_onoff  = (uint16_t)(L.l_onoff ? 1 : 0);
      Win.l_linger = (uint16_t)L.l_linger;
      memcpy(pVal, &Win, sizeof(Win));
      return 0;
    }
  }
  socklen_t n = (socklen_t)*pLen;
  if (::getsockopt(s, Level, Name, pVal, &n) != 0) {
    return _Fail(errno);
  }
  *pLen = (int)n;
  return 0;
}

int _connect(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen) {
  return ::connect(s, pAddr, (socklen_t)AddrLen) == 0 ? 0 : _Fail(errno);
}

int _listen(SYS_SOCKET s, int Backlog) {
  return ::listen(s, Backlog) == 0 ? 0 : _Fail(errno);
}

/* getpeername / getsockname with an int length in and out. */
int _GetName(int (*pfGet)(int, struct sockaddr*, socklen_t*), SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) {
  if (pAddrLen == nullptr || *pAddrLen < 0) {
    _LastError = SYS_WSAEFAULT;
    return -1;
  }
  socklen_t n = (socklen_t)*pAddrLen;
  if (pfGet(s, pAddr, &n) != 0) {
    return _Fail(errno);
  }
  *pAddrLen = (int)n;
  return 0;
}

int _getpeername(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) {
  return _GetName(::getpeername, s, pAddr, pAddrLen);
}

int _getsockname(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) {
  return _GetName(::getsockname, s, pAddr, pAddrLen);
}

int _getaddrinfo(const char* sNode, const char* sService, const struct addrinfo* pHints, struct addrinfo** ppResult) {
  // Returns the Winsock number itself, not -1 or an EAI_ code, and stores the same number as the
  // last error; success therefore resets the last error to 0.
  int r = ::getaddrinfo(sNode, sService, pHints, ppResult);
  _LastError = _MapGaiError(r);
  return _LastError;
}

void _freeaddrinfo(struct addrinfo* pList) {
  // Lets callers release unconditionally, as SYS_SOCKET_ResolveIPv4 does even when its lookup
  // failed and the list is still null.
  if (pList) {
    ::freeaddrinfo(pList);
  }
}

int _getnameinfo(const struct sockaddr* pAddr, int AddrLen, char* sHost, uint32_t HostSize, char* sServ,
                 uint32_t ServSize, int Flags) {
  int r = ::getnameinfo(pAddr, (socklen_t)AddrLen, sHost, HostSize, sServ, ServSize, Flags);
  _LastError = _MapGaiError(r);
  return _LastError;
}

uint32_t _inet_addr(const char* sDotted) {
  return sDotted ? (uint32_t)::inet_addr(sDotted) : 0xFFFFFFFFu;
}

int _WSAGetLastError(void) {
  return _LastError;
}

int _WSAStartup(uint16_t Version, SYS_WSADATA* pData) {
  if (pData) {
    memset(pData, 0, sizeof(*pData));
    // Grants the lower of the requested version and 0x0202: a request for 0x0101 gets 0x0101, and
    // one for 0x0202 or above gets 0x0202.
    pData->wVersion     = Version < 0x0202 ? Version : 0x0202;
    pData->wHighVersion = 0x0202;
    memcpy(pData->szDescription, "POSIX sockets", sizeof("POSIX sockets"));
    memcpy(pData->szSystemStatus, "Running", sizeof("Running"));
  }
  _NumStartups.fetch_add(1);
  return 0;
}

int _WSACleanup(void) {
  int n = _NumStartups.load();
  while (n > 0) {
    // Decrements only if the count is still n; otherwise n is reloaded and tested again. If two
    // threads clean up with a count of 1, one succeeds and the other sees 0 and fails, where a
    // plain decrement would reach -1.
    if (_NumStartups.compare_exchange_weak(n, n - 1)) {
      return 0;
    }
  }
  _LastError = SYS_WSANOTINITIALISED;
  return -1;
}

int _ioctlsocket(SYS_SOCKET s, long Cmd, uint32_t* pArg) {
  if (pArg == nullptr) {
    _LastError = SYS_WSAEFAULT;
    return -1;
  }
  if (Cmd == SYS_FIONBIO) {
    // Any non-zero argument switches non-blocking mode on, and zero switches it off.
    int On = *pArg ? 1 : 0;
    return ::ioctl(s, FIONBIO, &On) == 0 ? 0 : _Fail(errno);
  }
  if (Cmd == SYS_FIONREAD) {
    int n = 0;
    if (::ioctl(s, FIONREAD, &n) != 0) {
      return _Fail(errno);
    }
    *pArg = (uint32_t)n;
    return 0;
  }
  _LastError = SYS_WSAEINVAL;
  return -1;
}

int _gethostname(char* sName, int Size) {
  if (sName == nullptr || Size <= 0) {
    _LastError = SYS_WSAEFAULT;
    return -1;
  }
  return ::gethostname(sName, (size_t)Size) == 0 ? 0 : _Fail(errno);
}

}  // namespace

// The socket functions above have internal linkage, so other files reach them through the pointers
// set here. A new function needs its assignment here as well.
void SYS_SOCKET__FillTable(SYS_WS2_FUNCS* p) {
  p->pfrecvfrom        = _recvfrom;
  p->pfsendto          = _sendto;
  p->pfsend            = _send;
  p->pfrecv            = _recv;
  p->pfbind            = _bind;
  p->pfntohs           = _ntohs;
  p->pfntohl           = _ntohl;
  p->pfhtons           = _htons;
  p->pfhtonl           = _htonl;
  p->pfselect          = _select;
  p->pfsocket          = _socket;
  p->pfclosesocket     = _closesocket;
  p->pfshutdown        = _shutdown;
  p->pfaccept          = _accept;
  p->pfsetsockopt      = _setsockopt;
  p->pfgetsockopt      = _getsockopt;
  p->pfconnect         = _connect;
  p->pflisten          = _listen;
  p->pfgetpeername     = _getpeername;
  p->pfgetaddrinfo     = _getaddrinfo;
  p->pffreeaddrinfo    = _freeaddrinfo;
  p->pfgetnameinfo     = _getnameinfo;
  p->pfinet_addr       = _inet_addr;
  p->pfWSAGetLastError = _WSAGetLastError;
  p->pfWSAStartup      = _WSAStartup;
  p->pfWSACleanup      = _WSACleanup;
  p->pfgetsockname     = _getsockname;
  p->pfioctlsocket     = _ioctlsocket;
  p->pfgethostname     = _gethostname;
}

// A snapshot: other threads may start up or clean up before the caller uses it.
int SYS_SOCKET__NumStartups(void) {
  return _NumStartups.load();
}
