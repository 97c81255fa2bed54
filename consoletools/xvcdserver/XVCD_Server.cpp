/* XVCD_Server: the listener on all interfaces and the accept loop, which
 * starts one "ClientThread" per accepted connection and reports what the
 * connections do. The accept loop runs in the main thread; it reads the
 * connection counter and the client slot only under the server's mutex. */
#include "CONSOLE.h"
#include "UTIL.h"
#include "UTIL_NET.h"
#include "XVCD_Internal.h"

namespace {
XVCD_SERVER _Server = {SYS_SOCKET_INVALID, 0, 0, {0}, 0, {nullptr, nullptr, nullptr}, nullptr, {0, 0, 0}};

int _Fail(const char* sMessage, int Port) {
  CONSOLE_Printf(sMessage, (unsigned)Port);
  SYS_MUTEX_Delete(&_Server.pMutex);
  SYS_SOCKET_Close(_Server.Listener);
  _Server.Listener = SYS_SOCKET_INVALID;
  return -1;
}

/* The counter, and whether the slot is in use with its peer, read together. */
int _ReadState(XVCD_CLIENT_SLOT* pSlot) {
  SYS_MUTEX_Lock(_Server.pMutex, SYS_INFINITE);
  int n = _Server.NumConnections;
  *pSlot = _Server.Slot;
  SYS_MUTEX_Unlock(_Server.pMutex);
  return n;
}

void _AddConnections(int Delta) {
  SYS_MUTEX_Lock(_Server.pMutex, SYS_INFINITE);
  _Server.NumConnections += Delta;
  SYS_MUTEX_Unlock(_Server.pMutex);
}

/* Starts the client thread of an accepted socket; a thread that cannot be
 * started leaves the counter as it was and the socket closed. */
void _StartClient(SYS_SOCKET s) {
  _AddConnections(1);
  SYS_HANDLE h = SYS_THREAD_Create(XVCD_ClientThread, (void*)(intptr_t)s, nullptr, "ClientThread", 0);
  if (h == nullptr) {
    CONSOLE_Printf("Server: Failed to start a thread for the new connection.\n");
    SYS_SOCKET_Close(s);
    _AddConnections(-1);
    return;
  }
  SYS_CloseHandle(h);
}
}  // namespace

XVCD_SERVER* XVCD_Server(void) { return &_Server; }

int XVCD_StartServer(int Port, const XVCD_HOOKS* pHooks) {
  if (_Server.Started) {
    return -1;
  }
  _Server.Hooks = *pHooks;
  _Server.pMutex = SYS_MUTEX_Create(nullptr);
  if (_Server.pMutex == nullptr) {
    return _Fail("Server: Failed to create connection list mutex.\n", Port);
  }
  _Server.Listener = SYS_SOCKET_Create();
  if (_Server.Listener < 0) {
    return _Fail("Server: Failed to create socket.\n", Port);
  }
  if (SYS_SOCKET_Listen(_Server.Listener, 0, Port, 1) != 0) {
    return _Fail("Server: Failed to listen on TCP/IP port %u\n", Port);
  }
  int BoundPort = 0;
  if (SYS_SOCKET_GetLocalAddr(_Server.Listener, nullptr, &BoundPort) != 0) {
    return _Fail("Server: Could not retrieve socket information.\n", Port);
  }
  _Server.Port = BoundPort;
  CONSOLE_Printf("Max client connections: %u\n", 1u);
  CONSOLE_Printf("Listening on TCP/IP port %u\n", (unsigned)BoundPort);
  CONSOLE_Printf("WARNING: XVC server has no authentication: any host that can reach TCP port %u can drive the "
                 "JTAG chain of the target.\n",
                 (unsigned)BoundPort);
  _Server.Started = 1;
  return 0;
}

void XVCD_AcceptLoop(void) {
  CONSOLE_Printf("Waiting for XVC connection...\n");
  int Last = 0;
  bool Pending = false;
  while (_Server.Stop.load() == 0) {
    SYS_SOCKET s = SYS_SOCKET_Accept(_Server.Listener, 10);
    if (s >= 0) {
      _StartClient(s);
    }
    XVCD_CLIENT_SLOT Slot;
    int n = _ReadState(&Slot);
    if (n == Last && !Pending) {
      continue;
    }
    if (n < Last) {
      CONSOLE_Printf("XVC connection closed.\n");
      CONSOLE_Printf("Remaining connections: %d\n", n);
      if (n == 0) {
        CONSOLE_Printf("Waiting for XVC connection...\n");
      }
    }
    if (n != Last) {
      Pending = true;
      Last = n;
    }
    if (Slot.InUse) {
      char acAddr[16];
      UTIL_FormatIPv4(UTIL_Swap32(Slot.PeerAddr), acAddr, sizeof(acAddr));
      CONSOLE_Printf("New XVC connection (%s:%u)\n", acAddr, (unsigned)Slot.PeerPort);
      Pending = false;
    }
  }
}
