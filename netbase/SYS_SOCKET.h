/*
 * SYS_SOCKET: TCP over IPv4 and IPv6 and UDP over IPv4 for the console and
 * network programs, with name resolution and a small set of result codes, reached through a socket-function table
 * that is bound at run time (SYS_LoadWs2Funcs). A program that never opens a
 * socket never binds it.
 *
 *   SYS_SOCKET l = SYS_SOCKET_Create();
 *   if (l >= 0 && SYS_SOCKET_Listen(l, 0x7F000001, 2331, 1) == 0) { c = SYS_SOCKET_Accept(l, 100); ... }
 *
 * Results: a byte count (0 or more) or 0 for success; SYS_SOCKET_ERR_GENERAL
 * (-1), SYS_SOCKET_ERR_WOULD_BLOCK (-2, also an accept time-out),
 * SYS_SOCKET_ERR_TIMEOUT (-3), SYS_SOCKET_ERR_RESET (-4, reset by the peer).
 *
 * Threads share sockets safely: each operation of this layer on a socket
 * counts as a use, and a close from another thread waits for the uses to
 * end before it releases the descriptor (see SYS_SOCKET_Close).
 *
 * This Linux build keeps the table's Winsock shape on POSIX sockets:
 * - the socket functions report their error through WS2_WSAGetLastError as a
 *   SYS_WSAE* number (errno never reaches a caller);
 * - select takes Winsock-style socket lists (SYS_FD_SET, any descriptor
 *   value) and waits with poll;
 * - sends never raise SIGPIPE, every socket is close-on-exec;
 * - SYS_SO_EXCLUSIVEADDRUSE binds a port so that no other socket can listen
 *   on it while ours does (ports in TIME_WAIT are reused);
 * - SO_RCVTIMEO, SO_SNDTIMEO take a 32-bit millisecond count and SO_LINGER a
 *   SYS_LINGER record, as on Winsock (the native forms are accepted too);
 * - recvfrom on a datagram socket reports a datagram larger than the buffer
 *   as SYS_WSAEMSGSIZE (the buffer holds its first bytes), as Winsock does.
 * The table is treated as missing when SYS_IsLibraryMissing("Ws2_32.dll")
 * (test seam SYS_TEST_SetLibraryMissing, then SYS_FreeLibraries): every
 * wrapper then returns its fallback and the byte-order wrappers pass values
 * through unchanged.
 */
#ifndef SYS_SOCKET_H
#define SYS_SOCKET_H

#include <stdint.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SYS_SOCKET;  /* socket descriptor; -1 = none or failure */

#define SYS_SOCKET_INVALID         (-1)
#define SYS_SOCKET_ERR_GENERAL     (-1)  /* any other error */
#define SYS_SOCKET_ERR_WOULD_BLOCK (-2)  /* would block; accept time-out */
#define SYS_SOCKET_ERR_TIMEOUT     (-3)  /* receive timed out */
#define SYS_SOCKET_ERR_RESET       (-4)  /* connection reset by the peer */

/* Error numbers of WS2_WSAGetLastError (Winsock numbering). */
#define SYS_WSAEINTR           10004
#define SYS_WSAEBADF           10009
#define SYS_WSAEACCES          10013
#define SYS_WSAEFAULT          10014
#define SYS_WSAEINVAL          10022
#define SYS_WSAEMFILE          10024
#define SYS_WSAEWOULDBLOCK     10035  /* also a connect in progress on a non-blocking socket */
#define SYS_WSAEINPROGRESS     10036
#define SYS_WSAEALREADY        10037
#define SYS_WSAENOTSOCK        10038
#define SYS_WSAEMSGSIZE        10040
#define SYS_WSAENOPROTOOPT     10042
#define SYS_WSAEPROTONOSUPPORT 10043
#define SYS_WSAEOPNOTSUPP      10045
#define SYS_WSAEAFNOSUPPORT    10047
#define SYS_WSAEADDRINUSE      10048
#define SYS_WSAEADDRNOTAVAIL   10049
#define SYS_WSAENETDOWN        10050
#define SYS_WSAENETUNREACH     10051
#define SYS_WSAECONNABORTED    10053
#define SYS_WSAECONNRESET      10054
#define SYS_WSAENOBUFS         10055
#define SYS_WSAEISCONN         10056
#define SYS_WSAENOTCONN        10057
#define SYS_WSAESHUTDOWN       10058
#define SYS_WSAETIMEDOUT       10060
#define SYS_WSAECONNREFUSED    10061
#define SYS_WSAEHOSTUNREACH    10065
#define SYS_WSANOTINITIALISED  10093
#define SYS_WSAHOST_NOT_FOUND  11001
#define SYS_WSATRY_AGAIN       11002
#define SYS_WSANO_RECOVERY     11003

/* Socket option of the table's setsockopt/getsockopt (level SOL_SOCKET). */
#define SYS_SO_EXCLUSIVEADDRUSE ((int)(~SO_REUSEADDR))

/* Socket list of WS2_select (Winsock layout: a count and the sockets). */
#define SYS_FD_SETSIZE 64
typedef struct SYS_FD_SET {
  uint32_t   Count;                     /* sockets in the list */
  SYS_SOCKET aSocket[SYS_FD_SETSIZE];   /* the sockets; select keeps the ready ones */
} SYS_FD_SET;

typedef struct SYS_TIMEVAL {
  int32_t tv_sec;   /* whole seconds */
  int32_t tv_usec;  /* microseconds */
} SYS_TIMEVAL;

typedef struct SYS_LINGER {
  uint16_t l_onoff;   /* nonzero: linger on close */
  uint16_t l_linger;  /* seconds; 0 with l_onoff: reset on close */
} SYS_LINGER;

typedef struct SYS_WSADATA {
  uint16_t wVersion;            /* version in use (2.2 = 0x0202) */
  uint16_t wHighVersion;        /* highest version offered */
  char     szDescription[257];  /* text describing the implementation */
  char     szSystemStatus[129]; /* status text */
} SYS_WSADATA;

#define SYS_FIONBIO  ((long)FIONBIO)   /* ioctlsocket: *pArg nonzero = non-blocking */
#define SYS_FIONREAD ((long)FIONREAD)  /* ioctlsocket: *pArg = bytes readable */

/* The process-wide socket-function table, in binding order. hModule is null
 * while the table is still to be bound and stays null when it is missing;
 * each function pointer is null when missing. */
typedef struct SYS_WS2_FUNCS {
  void* hModule;
  int        (*pfrecvfrom)(SYS_SOCKET s, char* pBuf, int Len, int Flags, struct sockaddr* pFrom, int* pFromLen);
  int        (*pfsendto)(SYS_SOCKET s, const char* pBuf, int Len, int Flags, const struct sockaddr* pTo, int ToLen);
  int        (*pfsend)(SYS_SOCKET s, const char* pBuf, int Len, int Flags);
  int        (*pfrecv)(SYS_SOCKET s, char* pBuf, int Len, int Flags);
  int        (*pfbind)(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen);
  uint16_t   (*pfntohs)(uint16_t v);
  uint32_t   (*pfntohl)(uint32_t v);
  uint16_t   (*pfhtons)(uint16_t v);
  uint32_t   (*pfhtonl)(uint32_t v);
  int        (*pfselect)(int NumFds, SYS_FD_SET* pRead, SYS_FD_SET* pWrite, SYS_FD_SET* pExcept,
                         const SYS_TIMEVAL* pTimeout);
  SYS_SOCKET (*pfsocket)(int Family, int Type, int Protocol);
  int        (*pfclosesocket)(SYS_SOCKET s);
  int        (*pfshutdown)(SYS_SOCKET s, int How);
  SYS_SOCKET (*pfaccept)(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen);
  int        (*pfsetsockopt)(SYS_SOCKET s, int Level, int Name, const char* pVal, int Len);
  int        (*pfgetsockopt)(SYS_SOCKET s, int Level, int Name, char* pVal, int* pLen);
  int        (*pfconnect)(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen);
  int        (*pflisten)(SYS_SOCKET s, int Backlog);
  int        (*pfgetpeername)(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen);
  int        (*pfgetaddrinfo)(const char* sNode, const char* sService, const struct addrinfo* pHints,
                              struct addrinfo** ppResult);  /* 0 or a SYS_WSA* error */
  void       (*pffreeaddrinfo)(struct addrinfo* pList);
  int        (*pfgetnameinfo)(const struct sockaddr* pAddr, int AddrLen, char* sHost, uint32_t HostSize,
                              char* sServ, uint32_t ServSize, int Flags);  /* 0 or a SYS_WSA* error */
  uint32_t   (*pfinet_addr)(const char* sDotted);  /* network order; 0xFFFFFFFF when invalid */
  int        (*pfWSAGetLastError)(void);
  int        (*pfWSAStartup)(uint16_t Version, SYS_WSADATA* pData);
  int        (*pfWSACleanup)(void);
  int        (*pfgetsockname)(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen);
  int        (*pfioctlsocket)(SYS_SOCKET s, long Cmd, uint32_t* pArg);
  int        (*pfgethostname)(char* sName, int Size);
} SYS_WS2_FUNCS;

/* Binds the table on first use (thread-safe) and returns it (never null).
 * SYS_FreeLibraries clears it; the next use binds afresh. */
const SYS_WS2_FUNCS* SYS_LoadWs2Funcs(void);

/* Wrappers: each binds the table when needed and calls the function; when it
 * is missing they return -1 (closesocket: nothing; byte order: the value). */
int        WS2_WSAStartup(uint16_t Version, SYS_WSADATA* pData);  /* 0 */
int        WS2_WSACleanup(void);                                  /* 0; -1 without a start-up */
int        WS2_WSAGetLastError(void);                             /* the calling thread's last socket error */
SYS_SOCKET WS2_socket(int Family, int Type, int Protocol);
int        WS2_bind(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen);
int        WS2_listen(SYS_SOCKET s, int Backlog);
SYS_SOCKET WS2_accept(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen);
int        WS2_connect(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen);
int        WS2_select(int NumFds, SYS_FD_SET* pRead, SYS_FD_SET* pWrite, SYS_FD_SET* pExcept,
                      const SYS_TIMEVAL* pTimeout);               /* ready sockets, 0 time-out, -1 */
int        WS2_recv(SYS_SOCKET s, char* pBuf, int Len, int Flags);
int        WS2_send(SYS_SOCKET s, const char* pBuf, int Len, int Flags);
int        WS2_shutdown(SYS_SOCKET s, int How);
void       WS2_closesocket(SYS_SOCKET s);
int        WS2_setsockopt(SYS_SOCKET s, int Level, int Name, const char* pVal, int Len);
int        WS2_getsockopt(SYS_SOCKET s, int Level, int Name, char* pVal, int* pLen);
int        WS2_ioctlsocket(SYS_SOCKET s, long Cmd, uint32_t* pArg);
/* Clears the first 16 bytes of the address buffer, then asks for the peer. */
int        WS2_getpeername(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen);
/* The same for the socket's own address. */
int        WS2_getsockname(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen);
int        WS2_recvfrom(SYS_SOCKET s, char* pBuf, int Len, int Flags, struct sockaddr* pFrom, int* pFromLen);
int        WS2_sendto(SYS_SOCKET s, const char* pBuf, int Len, int Flags, const struct sockaddr* pTo, int ToLen);
/* 0 with the list in *ppResult (release it with WS2_freeaddrinfo), else a
 * SYS_WSA* error (-1 when the function is missing). */
int        WS2_getaddrinfo(const char* sNode, const char* sService, const struct addrinfo* pHints,
                           struct addrinfo** ppResult);
void       WS2_freeaddrinfo(struct addrinfo* pList);  /* null ignored */
/* A dotted IPv4 address in network order; 0xFFFFFFFF when invalid. */
uint32_t   WS2_inet_addr(const char* sDotted);
uint32_t   WS2_htonl(uint32_t v);
uint32_t   WS2_ntohl(uint32_t v);
uint16_t   WS2_htons(uint16_t v);
uint16_t   WS2_ntohs(uint16_t v);

/* Socket operations. Time-outs are milliseconds; a negative one waits
 * without limit. */
int        SYS_SOCKET_Startup(void);     /* one start-up (version 2.2); its result */
void       SYS_SOCKET_Cleanup(void);     /* ends one start-up */
/* IPv4 / IPv6 stream socket with TCP no-delay (IPv6: IPv6 only); each counts
 * one start-up, also when it fails. The socket, or -1. */
SYS_SOCKET SYS_SOCKET_Create(void);
SYS_SOCKET SYS_SOCKET_CreateIPv6(void);
/* Exclusive address use, bind, listen. Address in host order (0 = any,
 * 0x7F000001 = loopback); 0, or -1 when a step fails (port in use). */
int        SYS_SOCKET_Listen(SYS_SOCKET s, uint32_t Addr, int Port, int Backlog);
int        SYS_SOCKET_ListenIPv6(SYS_SOCKET s, const uint8_t* pAddr16, int Port, int Backlog);
/* >0 readable (listener: a connection waits) or in error, 0 time-out, <0 error. */
int        SYS_SOCKET_WaitReadable(SYS_SOCKET s, int TimeoutMs);
/* >0 writable (a connect finished, also when it failed), 0 time-out, <0 error. */
int        SYS_SOCKET_WaitWritable(SYS_SOCKET s, int TimeoutMs);
/* The new socket (one start-up, TCP no-delay), -2 when none came in time,
 * -1 on error (also when the listener was closed meanwhile). */
SYS_SOCKET SYS_SOCKET_Accept(SYS_SOCKET Listener, int TimeoutMs);
/* Starts a TCP connect to an IPv4 address (host order); the connect result
 * (0, or -1: on a non-blocking socket usually "in progress"). */
int        SYS_SOCKET_Connect(SYS_SOCKET s, uint32_t Addr, int Port);
/* One receive: bytes (0 = peer closed), -2, -3, -4 or -1. */
int        SYS_SOCKET_Receive(SYS_SOCKET s, void* pBuf, int Len);
/* Waits at most TimeoutMs for data, then receives what is there: bytes,
 * 0 = peer closed, -3 when nothing came in time, -4, -1. 0 ms: one plain
 * receive. The socket is left in blocking mode. */
int        SYS_SOCKET_ReceiveTimeout(SYS_SOCKET s, void* pBuf, int Len, int TimeoutMs);
/* Receives until Len bytes are in: Len, or SYS_SOCKET_ERR_GENERAL as soon
 * as a receive gives 0 (peer closed) or an error. */
int        SYS_SOCKET_ReceiveAll(SYS_SOCKET s, void* pBuf, int Len);
/* One send: bytes sent, -2 would block, -1 any other error. */
int        SYS_SOCKET_Send(SYS_SOCKET s, const void* pData, int Len);
/* Send and receive time-outs of a socket in milliseconds (0 = none); a
 * receive that runs into its time-out gives -3. 0, or SYS_SOCKET_ERR_GENERAL. */
int        SYS_SOCKET_SetTimeouts(SYS_SOCKET s, uint32_t SendMs, uint32_t ReceiveMs);
/* Binds to an IPv4 address (host order, 0 = any) and port (0 = any free
 * one): 0, or -2, -3, -4, -1 from the socket error. */
int        SYS_SOCKET_Bind(SYS_SOCKET s, uint32_t Addr, int Port);

/* UDP over IPv4: a datagram socket (one start-up, also when it fails), or -1. */
SYS_SOCKET SYS_SOCKET_CreateUDP(void);
/* Receives one datagram: its size, or -2, -3 (time-out), -4, -1 (also for a
 * datagram larger than the buffer, whose rest is lost). The sender's
 * address (host order) and port go to pAddr and pPort (either may be null). */
int        SYS_SOCKET_RecvFrom(SYS_SOCKET s, void* pBuf, int Size, uint32_t* pAddr, int* pPort);
/* Sends one datagram to an IPv4 address (host order) and port: the bytes
 * sent, or -1. */
int        SYS_SOCKET_SendTo(SYS_SOCKET s, const void* pData, int Len, uint32_t Addr, int Port);

/* Wake-up for a thread that waits on a socket: a datagram socket on the
 * loopback address that another thread makes readable by sending to it,
 * so one select waits for the socket and for news at once.
 *
 *   SYS_SOCKET_WAKE w;  SYS_SOCKET_WakeCreate(&w);
 *   waiter: r = SYS_SOCKET_WaitOrWake(c, SYS_SOCKET_WAIT_READ, &w, 100);   any thread: SYS_SOCKET_WakeSet(&w);
 */
typedef struct SYS_SOCKET_WAKE {
  SYS_SOCKET Socket;  /* -1 when none */
  int        Port;    /* its port on 127.0.0.1 */
} SYS_SOCKET_WAKE;
/* 0, or -1 (the record then holds no socket). */
int        SYS_SOCKET_WakeCreate(SYS_SOCKET_WAKE* pWake);
/* Makes the wake readable (one datagram); nothing without a socket. */
void       SYS_SOCKET_WakeSet(const SYS_SOCKET_WAKE* pWake);
/* Closes its socket and marks the record empty. */
void       SYS_SOCKET_WakeClose(SYS_SOCKET_WAKE* pWake);
/* Waits up to TimeoutMs (-1 without limit) until s is ready for one of the
 * Events (SYS_SOCKET_WAIT_READ, _WRITE; an error or a closed connection
 * counts as ready) or the wake was set, and takes the wake's datagrams. s
 * -1 waits for the wake alone, a null wake (or one without a socket) for s
 * alone. SYS_SOCKET_READY and/or SYS_SOCKET_WOKEN, 0 on time-out,
 * SYS_SOCKET_ERR_GENERAL on an error. */
#define SYS_SOCKET_WAIT_READ  1
#define SYS_SOCKET_WAIT_WRITE 2
#define SYS_SOCKET_READY      1
#define SYS_SOCKET_WOKEN      2
int        SYS_SOCKET_WaitOrWake(SYS_SOCKET s, int Events, const SYS_SOCKET_WAKE* pWake, int TimeoutMs);

/* Resolves a host name or dotted address (and an optional service) to its
 * first IPv4 address, in host order: 0, or SYS_SOCKET_ERR_GENERAL (also for
 * an empty or null name). Balances its own start-up. */
int        SYS_SOCKET_ResolveIPv4(const char* sHost, const char* sService, uint32_t* pAddr);
int        SYS_SOCKET_SetNonBlocking(SYS_SOCKET s);  /* 0 or -1 */
int        SYS_SOCKET_SetBlocking(SYS_SOCKET s);     /* 0 or -1 */
int        SYS_SOCKET_EnableKeepAlive(SYS_SOCKET s); /* 0 or -1 */
/* Turns lingering on: a later close waits up to Seconds for data not yet
 * sent to leave (0: the close resets the connection). 0, or
 * SYS_SOCKET_ERR_GENERAL. */
int        SYS_SOCKET_SetLinger(SYS_SOCKET s, uint16_t Seconds);
/* Peer address in host order and port (either pointer may be null); 0 or -1. */
int        SYS_SOCKET_GetPeerAddr(SYS_SOCKET s, uint32_t* pAddr, int* pPort);
int        SYS_SOCKET_GetPeerAddrIPv6(SYS_SOCKET s, uint8_t* pAddr16, int* pPort);
/* Shuts both directions down, closes the socket and ends its start-up; -1
 * and a second close are ignored. Threads: a socket may be closed from any
 * thread. The shut-down ends every call on the socket that other threads
 * are in (a receive gives 0 or an error), and the descriptor is closed only
 * when the last of those calls has returned, so its number cannot be handed
 * to another file while a call still uses it. A call that begins after the
 * close fails at once (SYS_SOCKET_ERR_GENERAL) without touching the
 * descriptor; the rule for callers is only that no thread begins a call on
 * a socket after the socket's number may have been reused, i.e. after a
 * later create or accept got it: stop using a socket before closing it, or
 * close it from the thread that uses it. */
void       SYS_SOCKET_Close(SYS_SOCKET s);

/* The socket's own IPv4 address (host order) and port, as the system bound
 * them (a listener on port 0 learns its port this way); either pointer may
 * be null. 0, or -1. */
int        SYS_SOCKET_GetLocalAddr(SYS_SOCKET s, uint32_t* pAddr, int* pPort);
/* Waits without limit for the next connection and accepts it: the new
 * socket (one start-up, TCP no-delay), or -1 on error, also when another
 * thread closes the listener meanwhile. */
SYS_SOCKET SYS_SOCKET_AcceptNoWait(SYS_SOCKET Listener);
/* The user id of the process at the other end of a connection on this
 * machine: for a TCP socket the owner of the peer's endpoint in
 * /proc/net/tcp or /proc/net/tcp6, for a local (AF_UNIX) socket the peer's
 * credentials. 0 and *pUid, or -1 when the peer is not on this machine,
 * has gone or cannot be told. */
int        SYS_SOCKET_GetPeerUid(SYS_SOCKET s, uint32_t* pUid);

/* Connect with retry: attempts with a short wait each until one succeeds,
 * the total time is used up or the abort callback gives up.
 *
 *   SYS_SOCKET_CONNECT_INFO Ci = {0};  Ci.Addr = 0x7F000001;  Ci.Port = 19700;  Ci.TotalMs = 1000;
 *   if (SYS_SOCKET_ConnectRetry(&Ci) == 0) { ...Ci.Socket... }
 */
typedef int SYS_SOCKET_ABORT_FUNC(uint64_t UserData);  /* non-zero: give up */
typedef struct SYS_SOCKET_CONNECT_INFO {
  SYS_SOCKET_ABORT_FUNC* pfAbort;   /* asked after each failed attempt; may be null */
  uint64_t   UserData;              /* handed to pfAbort */
  SYS_SOCKET Socket;                /* out: the connected socket, -1 until connected */
  uint32_t   Addr;                  /* IPv4 address in host order (0x7F000001 = 127.0.0.1) */
  uint32_t   Port;
  uint32_t   TotalMs;               /* no new attempt starts once more than this has passed since the first */
  uint32_t   RetryMs;               /* period of the attempts; below 11 taken as 10 */
} SYS_SOCKET_CONNECT_INFO;
#define SYS_SOCKET_CONNECT_ERR_SOCKET  (-1)  /* no socket could be created */
#define SYS_SOCKET_CONNECT_ERR_TIMEOUT (-2)  /* the total time is used up */
#define SYS_SOCKET_CONNECT_ERR_ABORTED (-3)  /* the abort callback gave up */
/* 0 with the socket in pInfo->Socket (blocking, TCP no-delay), or one of
 * the errors above with pInfo->Socket -1. Each attempt waits 2 ms for the
 * loopback address, one period for any other, and sleeps out the rest of
 * its period before the next. */
int        SYS_SOCKET_ConnectRetry(SYS_SOCKET_CONNECT_INFO* pInfo);

/* Test seam: the number of start-ups not yet ended. */
int        SYS_TEST_GetSocketStartups(void);
/* Test seam: the number of SYS_SOCKET_Create calls so far in this process. */
int        SYS_TEST_GetSocketCreateCount(void);

#ifdef __cplusplus
}
#endif

#endif
