/*
 * Test support for the socket tests: the local port of a socket the system
 * gave a port to (bind or listen on port 0), and a listener on such a port.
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

/* A loopback listener on a port the system picks (Port -1 when it failed);
 * closed at the end of its scope. */
struct TestListener {
  SYS_SOCKET s = -1;
  int Port = -1;
  TestListener() {
    s = SYS_SOCKET_Create();
    if (s >= 0 && SYS_SOCKET_Listen(s, 0x7F000001, 0, 4) == 0) {
      Port = TestLocalPort(s);
    }
  }
  ~TestListener() { SYS_SOCKET_Close(s); }
  TestListener(const TestListener&) = delete;
  TestListener& operator=(const TestListener&) = delete;
};

#endif
