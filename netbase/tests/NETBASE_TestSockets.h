/*
 * Test support for the socket tests: the local port of a socket the system
 * gave a port to (bind or listen on port 0).
 */
#ifndef NETBASE_TESTSOCKETS_H
#define NETBASE_TESTSOCKETS_H

#include "SYS_SOCKET.h"

/* The socket's local port, -1 when it cannot be asked. */
inline int TestLocalPort(SYS_SOCKET s) {
  struct sockaddr_in6 Sa;
  int Len = (int)sizeof(Sa);
  if (SYS_LoadWs2Funcs()->pfgetsockname(s, (struct sockaddr*)&Sa, &Len) != 0) {
    return -1;
  }
  return WS2_ntohs(Sa.sin6_port);  /* same place in sockaddr_in and sockaddr_in6 */
}

#endif
