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

#endif
