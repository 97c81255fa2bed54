/*
 * Shared by the server thread's files (the cycle, the LAN listener, the
 * tunnel) and their tests.
 */
#ifndef RSRV_SERVER_INTERNAL_H
#define RSRV_SERVER_INTERNAL_H

#include "RSRV.h"
#include "RSRV_Session.h"

/* Body of every client thread (the part's _ThreadHandleClient):
 * RSRV_ServeClient, then the session's done flag (release). */
uint32_t RSRV__ThreadHandleClient(void* pSession);

/* The status as RSRV_SetStatus stores it; the previous value. */
RSRV_STATUS RSRV__ExchangeStatus(RSRV_STATUS Status);

/* Per cycle: the client count and the LAN address text. */
void RSRV__SetNumClients(uint32_t NumClients);
void RSRV__SetLANAddress(const char* sAddress);
/* Per cycle: the tunnel server's version read by a TLV registration. */
void RSRV__SetTunnelVersion(uint32_t Version);

#endif
