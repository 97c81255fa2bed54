/*
 * WEBSRV server: the listener on 127.0.0.1, the accept thread
 * "WEBS_SERVER" and one "WEBS_CLIENT" thread per connection. At most 64
 * client threads run; a connection that finds no free one within about a
 * second gets the 503 page. A kept-alive connection has no idle time-out.
 */
#include <string.h>

#include "OUT.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "SYS_SOCKET.h"
#include "WEBSRV.h"
#include "WEBSRV_Internal.h"

#define MAX_CLIENTS   64
#define CLOSE_MODE_AT 48  /* from this many threads on, each connection serves one request */

static WEBSRV_STATE _State;

WEBSRV_STATE* WEBSRV__GetState(void) {
  return &_State;
}

/* A linger of 1 s before a close, so that the last answer still leaves. */
static void _LingerAndClose(SYS_SOCKET s) {
  SYS_SOCKET_SetLinger(s, 1);
  SYS_SOCKET_Close(s);
}

static int _Send(const void* pData, int NumBytes, void* pCtx) {
  SYS_SOCKET s = static_cast<WEBSRV_CONN*>(pCtx)->Socket;
  return SYS_SOCKET_Send(s, pData, NumBytes);
}

static int _Receive(void* pBuf, int NumBytes, void* pCtx) {
  SYS_SOCKET s = static_cast<WEBSRV_CONN*>(pCtx)->Socket;
  for (;;) {
    if (_State.Stop) return -1;
    int r = SYS_SOCKET_WaitReadable(s, 10);
    if (r < 0) return -1;
    if (r > 0) return SYS_SOCKET_Receive(s, pBuf, NumBytes);
  }
}

static int _SendBusy(const void* pData, int NumBytes, void* pCtx) {
  return SYS_SOCKET_Send((SYS_SOCKET)(intptr_t)pCtx, pData, NumBytes);
}

static void* _Alloc(uint32_t n) {
  return SYS_MEM_Alloc(n, "WEBSRV: web connection");
}
static void _Free(void* p) {
  SYS_MEM_Free(p);
}

static int _CountClients(int Delta) {
  SYS_MUTEX_Lock(_State.pClientMutex, SYS_INFINITE);
  _State.NumClients += Delta;
  int n = _State.NumClients;
  SYS_MUTEX_Unlock(_State.pClientMutex);
  return n;
}

static uint32_t _ClientThread(void* pParam) {
  static const WEBRIN_IO_API IO = {_Send, _Receive};
  static const WEBRIN_MEM_API Mem = {_Alloc, _Free};
  static const WEBRIN_NONCE_API Nonce = {WEBSRV__WriteNonce};
  WEBSRV_CONN Conn = {(SYS_SOCKET)(intptr_t)pParam, 0};
  WEBRIN_SETUP Setup;
  memset(&Setup, 0, sizeof(Setup));
  WEBRIN_ConfigInit(&Setup, &IO, &Mem, WEBSRV__GetFS(), WEBSRV__GetTables());
  if (_CountClients(0) >= CLOSE_MODE_AT) {
    WEBRIN_ProcessClientClose(&Setup, &Conn);
  } else {
    WEBRIN_EnableDigestAuth(&Setup, &Nonce);
    WEBRIN_ProcessClient(&Setup, &Conn);
  }
  _LingerAndClose(Conn.Socket);
  _CountClients(-1);
  return 0;
}

static uint32_t _WebserverParentThread(void*) {
  WEBSRV__InstallHooks();
  WEBRIN_SETUP Defaults;  // the buffer defaults are written once here, only read by the client threads
  WEBRIN_ConfigInit(&Defaults, nullptr, nullptr, nullptr, nullptr);
  while (!_State.Stop) {
    SYS_SOCKET s = SYS_SOCKET_Accept(_State.Listener, 10);
    if (s == -2) continue;
    if (s < 0) {
      OUT_Printf("WEBSRV: _WebserverParentThread(): Invalid client socket. Exiting thread\n");
      break;
    }
    uint32_t t0 = SYS_GetTickMs();
    int Started = 0;
    for (;;) {
      SYS_MUTEX_Lock(_State.pClientMutex, SYS_INFINITE);
      if (_State.NumClients < MAX_CLIENTS) {
        _State.NumClients++;
        Started = 1;
      }
      SYS_MUTEX_Unlock(_State.pClientMutex);
      if (Started || SYS_GetTickMs() - t0 >= 1001) break;
      SYS_Sleep(10);
    }
    if (Started) {
      SYS_HANDLE h = SYS_THREAD_Create(_ClientThread, (void*)(intptr_t)s, nullptr, "WEBS_CLIENT", 0);
      if (h) {
        SYS_CloseHandle(h);
        continue;
      }
      _CountClients(-1);
    }
    WEBRIN_SendBusy(_SendBusy, nullptr, (void*)(intptr_t)s);
    _LingerAndClose(s);
  }
  _State.Ended = 1;
  return 0;
}

int WEBSRV_Init(int Port) {
  SYS_MUTEX* pPage = _State.pPageMutex;
  memset(&_State, 0, sizeof(_State));
  _State.pPageMutex = pPage ? pPage : SYS_MUTEX_Create(nullptr);
  _State.Listener = SYS_SOCKET_Create();
  if (_State.Listener < 0) {
    OUT_Printf("WEBSRV: Failed to open socket\n");
    return -1;
  }
  if (SYS_SOCKET_Listen(_State.Listener, 0x7F000001u, Port, 1) < 0) {
    OUT_Printf("WEBSRV: Failed to put socket into listener state\n");
    SYS_SOCKET_Close(_State.Listener);
    _State.Listener = -1;
    return -1;
  }
  _State.pClientMutex = SYS_MUTEX_Create(nullptr);
  _State.hServerThread = SYS_THREAD_Create(_WebserverParentThread, nullptr, nullptr, "WEBS_SERVER", 0);
  return _State.hServerThread ? 0 : -1;
}

void WEBSRV_Exit(void) {
  if (_State.hServerThread == nullptr) {
    return;
  }
  _State.Stop = 1;
  SYS_EVENT_Wait(_State.hServerThread, 5000);
  SYS_CloseHandle(_State.hServerThread);
  _State.hServerThread = nullptr;
  /* client threads see Stop in their next receive (10 ms at most) */
  for (int i = 0; i < 500 && _CountClients(0) > 0; ++i) {
    SYS_Sleep(10);
  }
  SYS_SOCKET_Close(_State.Listener);
  _State.Listener = -1;
}
