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

#endif
