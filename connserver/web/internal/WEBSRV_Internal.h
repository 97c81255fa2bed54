/*
 * WEBSRV internals: the web server's state, shared by its files.
 */
#ifndef WEBSRV_INTERNAL_H
#define WEBSRV_INTERNAL_H

#include "SYS.h"
#include "SYS_SOCKET.h"
#include "WEBRIN.h"

typedef struct WEBSRV_STATE {
  SYS_SOCKET Listener;
  SYS_HANDLE hServerThread;
  volatile int Stop;        /* read by the receive function and the event stream; set by WEBSRV_Exit */
  volatile int Ended;
  int        NumClients;    /* active client threads, under pClientMutex */
  SYS_MUTEX* pClientMutex;
  SYS_MUTEX* pPageMutex;    /* the connection-list capacity and snapshot */
  uint32_t   ListCapacity;  /* 0 until the page was first loaded, then 8, at least 512 once more were seen */
} WEBSRV_STATE;

/* The user context of one web connection. */
typedef struct WEBSRV_CONN {
  SYS_SOCKET Socket;
  int        PageIndex;
} WEBSRV_CONN;

WEBSRV_STATE* WEBSRV__GetState(void);
/* The Webrin tables of the web interface (WEBSRV_Pages.cpp). */
const WEBRIN_FS_API*     WEBSRV__GetFS(void);
const WEBRIN_APP_TABLES* WEBSRV__GetTables(void);
void WEBSRV__InstallHooks(void);
int  WEBSRV__WriteNonce(const WEBRIN_ACCESS* pAccess, const char* sPath, char* pBuf, int BufSize);

#endif
