/*
 * What the files of the sessions share (not for other modules; the fuzz
 * target of the command loop reaches it as the module's satellite).
 */
#ifndef DLLSRV_INTERNAL_H
#define DLLSRV_INTERNAL_H

#include "DLLSRV.h"

/* The current client: the connection whose command runs, which the
 * forwarding hooks write to; null between commands. Set and read only by
 * the thread that holds the API mutex. */
void       DLLSRV_SetCurrentClient(CONN_INFO* pConn);
CONN_INFO* DLLSRV_GetCurrentClient(void);

/* Registers the server with the probe library (mode, application type,
 * output forwarders, error and warning handlers, text-request forwarder,
 * log handler): 0, or -2 when an entry is missing. */
int  DLLSRV_RegisterWithProbeLib(DLLSRV_CONTEXT* pState);
/* Installs or removes the per-call hooks by the connection's flags. */
void DLLSRV_InstallHooks(CONN_INFO* pConn);
/* Hands the library the output forwarders (codes 1, 3, 2, 4 in the
 * handler order of entry 85) and the text-request forwarder (entry 87). */
void DLLSRV_RegisterOutputForwarders(ZELVO_ENTRY_SET_CONN_SRV_OUTPUT* pfSet);
void DLLSRV_RegisterTextForwarder(ZELVO_ENTRY_SET_CONN_SRV_TEXT_HOOK* pfSet);

/* The accept loop of the "DLL server" thread: peers of another user are
 * closed at once; it ends when the listener fails after StopAccepting. */
void DLLSRV_AcceptLoop(SYS_SOCKET Listener);
void DLLSRV_StopAccepting(void);

/* Sends the server's connection-info string and flushes: 0, or -1 after
 * the message (the string does not fit, an unknown host interface). */
int  DLLSRV_SendFeatureString(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
/* Reads the peer's string (no time limit), messages prefixed with the
 * connection: 0 or -1. */
int  DLLSRV_ReadPeerInfo(CONN_INFO* pConn, CONNSRV_PEER_INFO* pInfo);

/* Makes a connection record for the socket, links it and starts its
 * thread: 0, or -1 (the socket closed, the record freed). */
int  DLLSRV_AddConnection(SYS_SOCKET Socket, int IsBackChannel);
/* A connection record for the socket, not linked; null when out of memory
 * (the socket is then closed). */
CONN_INFO* DLLSRV_NewConnection(SYS_SOCKET Socket);
/* The body of a connection's thread: identify the peer, serve it, unlink
 * and free the record. Runs on the calling thread. */
void DLLSRV_ServeConnection(CONN_INFO* pConn);
/* Connection threads that may still use the server state. */
int  DLLSRV_CountConnectionThreads(void);
/* Closes the socket, frees the buffers and the record. */
void DLLSRV_FreeConnection(CONN_INFO* pConn);
/* Links and unlinks under the list mutex (both signal list-changed). */
void DLLSRV_LinkConnection(CONN_INFO* pConn);
void DLLSRV_UnlinkConnection(CONN_INFO* pConn);

/* The command loop of a client or master connection. */
void DLLSRV_CommandLoop(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
/* Master side of a child's back channel: asks for its string every second
 * until it goes away, then waits for the process. */
void DLLSRV_WatchChild(DLLSRV_CONTEXT* pState, CONN_INFO* pConn);
/* Child side: connects to the master (1000 ms) and adds the connection. */
int  DLLSRV_OpenBackChannel(DLLSRV_CONTEXT* pState, uint32_t Port);

/* The server's full title, "Kovren Zelvo Connection Server V9.64". */
const char* DLLSRV_GetTitle(void);

#endif
