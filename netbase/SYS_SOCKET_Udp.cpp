/*
 * UDP over IPv4 on top of the socket-function table: datagram sockets,
 * receiving with the sender's address and sending to an address. Like the
 * TCP sockets, each socket counts one start-up that its close ends.
 */
#include "SYS_SOCKET_Internal.h"

SYS_SOCKET SYS_SOCKET_CreateUDP(void) {
  SYS_SOCKET_Startup();
  SYS_SOCKET s = WS2_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  return s < 0 ? SYS_SOCKET_INVALID : s;
}

int SYS_SOCKET_RecvFrom(SYS_SOCKET s, void* pBuf, int Size, uint32_t* pAddr, int* pPort) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in Sa = {};
  int SaLen = (int)sizeof(Sa);
  int r     = WS2_recvfrom(s, (char*)pBuf, Size, 0, (struct sockaddr*)&Sa, &SaLen);
  if (r < 0) {
    return SYS_SOCKET__LastResult();
  }
  if (pAddr) {
    *pAddr = Sa.sin_family == AF_INET ? WS2_ntohl(Sa.sin_addr.s_addr) : 0;
  }
  if (pPort) {
    *pPort = Sa.sin_family == AF_INET ? WS2_ntohs(Sa.sin_port) : 0;
  }
  return r;
}

int SYS_SOCKET_SendTo(SYS_SOCKET s, const void* pData, int Len, uint32_t Addr, int Port) {
  SYS_SOCKET_IN_USE(s, SYS_SOCKET_ERR_GENERAL);
  struct sockaddr_in Sa;
  SYS_SOCKET__MakeAddr(&Sa, Addr, Port);
  return WS2_sendto(s, (const char*)pData, Len, 0, (const struct sockaddr*)&Sa, (int)sizeof(Sa));
}
