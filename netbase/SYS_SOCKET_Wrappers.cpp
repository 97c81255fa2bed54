/*
 * WS2_* wrappers: one per socket function the layer calls. Each binds the
 * table on first use, calls the function when it is there and otherwise
 * returns the fallback of its kind (-1; nothing; the value unchanged).
 */
#include "SYS_SOCKET.h"

#include <cstring>

// Routes socket calls through the function table that SYS_LoadWs2Funcs returns, so a missing
// system function shows up as a failed call instead of a jump through null. The macro expands to a
// declaration of p and a return, so it has to be the last statement of a body that has no p of its
// own. The table pointer itself is used unchecked; just the single entry is tested. The closing
// and freeing wrappers return nothing and spell the same steps out, and the two name queries clear
// the caller's address before the call.
#define WS2_CALL(Func, Fallback, ...)                        \
  const SYS_WS2_FUNCS* p = SYS_LoadWs2Funcs();               \
  return p->pf##Func ? p->pf##Func(__VA_ARGS__) : (Fallback)

// Winsock reports success here as 0, so the fallback -1 reads as a failed start.
int WS2_WSAStartup(uint16_t Version, SYS_WSADATA* pData) { WS2_CALL(WSAStartup, -1, Version, pData); }
int WS2_WSACleanup(void) { WS2_CALL(WSACleanup, -1); }
int WS2_WSAGetLastError(void) { WS2_CALL(WSAGetLastError, -1); }
// A negative handle is what callers test for, as SYS_SOCKET_WakeCreate does with s < 0.
SYS_SOCKET WS2_socket(int Family, int Type, int Protocol) { WS2_CALL(socket, -1, Family, Type, Protocol); }
int WS2_bind(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen) { WS2_CALL(bind, -1, s, pAddr, AddrLen); }
int WS2_listen(SYS_SOCKET s, int Backlog) { WS2_CALL(listen, -1, s, Backlog); }
SYS_SOCKET WS2_accept(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) { WS2_CALL(accept, -1, s, pAddr, pAddrLen); }
int WS2_connect(SYS_SOCKET s, const struct sockaddr* pAddr, int AddrLen) { WS2_CALL(connect, -1, s, pAddr, AddrLen); }
int WS2_select(int NumFds, SYS_FD_SET* pRead, SYS_FD_SET* pWrite, SYS_FD_SET* pExcept, const SYS_TIMEVAL* pTimeout) {
  WS2_CALL(select, -1, NumFds, pRead, pWrite, pExcept, pTimeout);
}
// The fallback must not be 0, because recv returns 0 when the peer has closed the connection in an
// orderly way.
int WS2_recv(SYS_SOCKET s, char* pBuf, int Len, int Flags) { WS2_CALL(recv, -1, s, pBuf, Len, Flags); }
int WS2_send(SYS_SOCKET s, const char* pBuf, int Len, int Flags) { WS2_CALL(send, -1, s, pBuf, Len, Flags); }
int WS2_shutdown(SYS_SOCKET s, int How) { WS2_CALL(shutdown, -1, s, How); }
int WS2_setsockopt(SYS_SOCKET s, int Level, int Name, const char* pVal, int Len) {
  WS2_CALL(setsockopt, -1, s, Level, Name, pVal, Len);
}
int WS2_getsockopt(SYS_SOCKET s, int Level, int Name, char* pVal, int* pLen) {
  WS2_CALL(getsockopt, -1, s, Level, Name, pVal, pLen);
}
int WS2_ioctlsocket(SYS_SOCKET s, long Cmd, uint32_t* pArg) { WS2_CALL(ioctlsocket, -1, s, Cmd, pArg); }
int WS2_recvfrom(SYS_SOCKET s, char* pBuf, int Len, int Flags, struct sockaddr* pFrom, int* pFromLen) {
  WS2_CALL(recvfrom, -1, s, pBuf, Len, Flags, pFrom, pFromLen);
}
int WS2_sendto(SYS_SOCKET s, const char* pBuf, int Len, int Flags, const struct sockaddr* pTo, int ToLen) {
  WS2_CALL(sendto, -1, s, pBuf, Len, Flags, pTo, ToLen);
}
int WS2_getaddrinfo(const char* sNode, const char* sService, const struct addrinfo* pHints,
                    struct addrinfo** ppResult) {
  WS2_CALL(getaddrinfo, -1, sNode, sService, pHints, ppResult);
}
// 0xFFFFFFFF is also what inet_addr gives for malformed text, so a caller needs one test for both
// cases.
uint32_t WS2_inet_addr(const char* sDotted) { WS2_CALL(inet_addr, 0xFFFFFFFFu, sDotted); }
uint32_t WS2_htonl(uint32_t v) { WS2_CALL(htonl, v, v); }
uint32_t WS2_ntohl(uint32_t v) { WS2_CALL(ntohl, v, v); }
uint16_t WS2_htons(uint16_t v) { WS2_CALL(htons, v, v); }
uint16_t WS2_ntohs(uint16_t v) { WS2_CALL(ntohs, v, v); }

void WS2_closesocket(SYS_SOCKET s) {
  const SYS_WS2_FUNCS* p = SYS_LoadWs2Funcs();
  if (p->pfclosesocket) {
    p->pfclosesocket(s);
  }
}

void WS2_freeaddrinfo(struct addrinfo* pList) {
  const SYS_WS2_FUNCS* p = SYS_LoadWs2Funcs();
  if (p->pffreeaddrinfo) {
    p->pffreeaddrinfo(pList);
  }
}

int WS2_getpeername(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) {
  // The length is checked before the cast: a negative one would turn into a huge size_t.
  if (pAddr && pAddrLen && *pAddrLen > 0) {
    memset(pAddr, 0, (size_t)(*pAddrLen < 16 ? *pAddrLen : 16));
  }
  WS2_CALL(getpeername, -1, s, pAddr, pAddrLen);
}

int WS2_getsockname(SYS_SOCKET s, struct sockaddr* pAddr, int* pAddrLen) {
  if (pAddr && pAddrLen && *pAddrLen > 0) {
    // Clears at most 16 bytes and never more than the caller's length: 28 clears 16, 4 clears 4.
    // If the call then fails or the entry is missing, the caller finds zeros there instead of
    // stack contents.
    memset(pAddr, 0, (size_t)(*pAddrLen < 16 ? *pAddrLen : 16));
  }
  WS2_CALL(getsockname, -1, s, pAddr, pAddrLen);
}
