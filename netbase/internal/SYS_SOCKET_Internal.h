/*
 * Internal interface between the socket-table binding and the POSIX
 * functions behind the table (not for callers of the socket layer).
 */
#ifndef SYS_SOCKET_INTERNAL_H
#define SYS_SOCKET_INTERNAL_H

#include "SYS_SOCKET.h"

/* Stores the address of every POSIX-backed function in the table (not hModule). */
void SYS_SOCKET__FillTable(SYS_WS2_FUNCS* pFuncs);
/* Start-ups not yet ended. */
int  SYS_SOCKET__NumStartups(void);
/* The calling thread's last socket error as a layer result: -2 would block,
 * -4 reset, -3 timed out, -1 any other. */
int  SYS_SOCKET__LastResult(void);
/* An IPv4 socket address from a host-order address and port. */
void SYS_SOCKET__MakeAddr(struct sockaddr_in* pSa, uint32_t Addr, int Port);

/* Use counts of sockets shared between threads (SYS_SOCKET_Use.cpp): the
 * table registers every descriptor it makes; every operation of the layer
 * on a socket runs between Enter and Leave (SYS_SOCKET_USE). Enter: 1 (a
 * counted call), 0 (a descriptor the table did not make: not counted), -1
 * (the socket is closed or being closed: the call must not touch it). */
void SYS_SOCKET__Register(SYS_SOCKET s);
int  SYS_SOCKET__Enter(SYS_SOCKET s);
void SYS_SOCKET__Leave(SYS_SOCKET s);

/* One operation on a socket: Ok() is false once the socket is closed. */
class SYS_SOCKET_USE {
 public:
  explicit SYS_SOCKET_USE(SYS_SOCKET s) : m_s(s), m_r(SYS_SOCKET__Enter(s)) {}
  ~SYS_SOCKET_USE() {
    if (m_r > 0) {
      SYS_SOCKET__Leave(m_s);
    }
  }
  SYS_SOCKET_USE(const SYS_SOCKET_USE&) = delete;
  SYS_SOCKET_USE& operator=(const SYS_SOCKET_USE&) = delete;
  bool Ok() const { return m_r >= 0; }

 private:
  SYS_SOCKET m_s;
  int        m_r;
};

/* Opens an operation on s; a closed socket makes the function return Failure. */
#define SYS_SOCKET_IN_USE(s, Failure) \
  SYS_SOCKET_USE _Use(s);             \
  if (!_Use.Ok()) {                   \
    return (Failure);                 \
  }

#endif
