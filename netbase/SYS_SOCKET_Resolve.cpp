/*
 * Name resolution to an IPv4 address through the socket-function table.
 * The resolver's list is always released and the start-up taken for the
 * query always ended, whatever the outcome.
 */
#include "SYS_SOCKET.h"

#include <cstring>

int SYS_SOCKET_ResolveIPv4(const char* sHost, const char* sService, uint32_t* pAddr) {
  if (sHost == nullptr || sHost[0] == '\0' || pAddr == nullptr) {
    return SYS_SOCKET_ERR_GENERAL;
  }
  SYS_SOCKET_Startup();
  struct addrinfo Hints;
  memset(&Hints, 0, sizeof(Hints));
  Hints.ai_family   = AF_INET;
  Hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* pList = nullptr;
  int r = SYS_SOCKET_ERR_GENERAL;
  if (WS2_getaddrinfo(sHost, sService, &Hints, &pList) == 0) {
    for (const struct addrinfo* p = pList; p != nullptr; p = p->ai_next) {
      if (p->ai_family == AF_INET && p->ai_addr != nullptr && p->ai_addrlen >= sizeof(struct sockaddr_in)) {
        struct sockaddr_in Sa;
        memcpy(&Sa, p->ai_addr, sizeof(Sa));
        *pAddr = WS2_ntohl(Sa.sin_addr.s_addr);
        r      = 0;
        break;
      }
    }
  }
  WS2_freeaddrinfo(pList);
  SYS_SOCKET_Cleanup();
  return r;
}
