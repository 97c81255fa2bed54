/* GDB_Server: "GDBParentThread" (probe connect, target-voltage wait,
 * listeners, target connect, the IPv4 accept loop), the IPv6 acceptor and
 * the listeners. A listener socket is used by its acceptor under the
 * listener's lock (one accept wait of at most 100 ms) and closed only by
 * GDB_CloseListeners, which first shuts it down to wake that wait; so a
 * socket number is never used after it was closed. */
#include <cstring>
#include <mutex>

#include "GDB.h"
#include "GDB_Internal.h"
#include "OUT.h"
#include "SYS_MEM.h"
#include "TGT.h"
#include "UTIL_NET.h"

namespace {

constexpr uint32_t kMinVoltageMV = 1000;
/* Connections the system holds until they are accepted: with a queue of one,
 * clients that come together wait for the system's connect retries (a
 * second each) before they are seated or refused. */
constexpr int kBacklog = 16;

struct LISTENER {
  std::mutex Use;                 /* held by the acceptor while it waits on the socket */
  std::atomic<int32_t> Socket{-1};
};
LISTENER _aListener[2];           /* IPv4, IPv6 */
std::mutex _CloseLock;            /* one closer at a time */
std::atomic<bool> _FirstConnectionTaken{false};

/* The IPv6 acceptor: its thread and the end event it sets on leaving. */
SYS_HANDLE _hIPv6Thread = nullptr;
SYS_HANDLE _hIPv6End = nullptr;

GDBSRV_STATUS& _Status() { return *GDBSRV_GetStatus(); }

void _Sleep(uint32_t Ms) { SYS_Sleep(Ms); }

/* Asks for the end of the program (after the edition's pause when a fatal
 * error ends it) and waits until the shutdown begins. */
void _EndServer(bool Fatal) {
  if (Fatal) {
    GDBSRV_PauseBeforeFatalExit();
  }
  GDBSRV_RequestExit();
  while (!GDBSRV_IsExiting()) {
    _Sleep(10);
  }
}

}  // namespace

int GDB_OpenListeners(void) {
  GDB_CloseListeners();
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  SYS_SOCKET s = SYS_SOCKET_Create();
  if (s < 0) {
    OUT_Printf("Failed to open socket\n");
    return 0;
  }
  int r = SYS_SOCKET_Listen(s, S.LocalhostOnly ? 0x7F000001u : 0u, (int)S.GDBPort, kBacklog);
  if (r != 0) {
    OUT_Printf("Failed to listen at socket (Err = %d)\n", r);
    SYS_SOCKET_Close(s);
    return 0;
  }
  _aListener[0].Socket.store(s);
  SYS_SOCKET s6 = SYS_SOCKET_CreateIPv6();
  if (s6 < 0) {
    OUT_Warning("Failed to open optional IPv6 listener socket (no critical error)");
    return 1;
  }
  uint8_t abAddr[16] = {0};
  if (S.LocalhostOnly) {
    abAddr[15] = 1;  /* ::1 */
  }
  if (SYS_SOCKET_ListenIPv6(s6, abAddr, (int)S.GDBPort, kBacklog) != 0) {
    SYS_SOCKET_Close(s6);
  } else {
    _aListener[1].Socket.store(s6);
  }
  return 1;
}

void GDB_CloseListeners(void) {
  std::lock_guard<std::mutex> Closer(_CloseLock);
  for (LISTENER& L : _aListener) {
    int32_t s = L.Socket.load();
    if (s < 0) {
      continue;
    }
    WS2_shutdown(s, SHUT_RDWR);  /* wakes an accept wait */
    std::lock_guard<std::mutex> Use(L.Use);
    L.Socket.store(-1);
    SYS_SOCKET_Close(s);
  }
}

int GDB_AcceptClient(int IPv6, int TimeoutMs) {
  LISTENER& L = _aListener[IPv6 ? 1 : 0];
  SYS_SOCKET c = -1;
  {
    std::lock_guard<std::mutex> Use(L.Use);
    int32_t s = L.Socket.load();
    c = s >= 0 ? SYS_SOCKET_Accept(s, TimeoutMs) : -1;
  }
  if (GDBSRV_IsExiting()) {
    SYS_SOCKET_Close(c);
    return -1;
  }
  if (c < 0) {
    /* the listeners were closed after the target was lost */
    bool Lost = _Status().VTarget.load() < kMinVoltageMV && _Status().ServerState.load() == GDBSRV_STATE_WAITING;
    if (c == -1 && L.Socket.load() < 0 && !Lost) {
      _Sleep((uint32_t)(TimeoutMs > 0 ? TimeoutMs : 0));  /* no listener: nothing to wait on */
    }
    return Lost ? -1 : 0;
  }
  uint8_t abAddr[16] = {0};
  char acAddr[48];
  if (IPv6) {
    SYS_SOCKET_GetPeerAddrIPv6(c, abAddr, nullptr);
    UTIL_FormatIPv6(abAddr, acAddr, sizeof(acAddr));
  } else {
    uint32_t Addr = 0;
    SYS_SOCKET_GetPeerAddr(c, &Addr, nullptr);
    uint32_t Net = WS2_htonl(Addr);
    std::memcpy(abAddr, &Net, 4);
    UTIL_FormatIPv4(Net, acAddr, sizeof(acAddr));
  }
  OUT_Printf("Connected to %s\n", acAddr);
  int Slot = GDB_ReserveClientSlot(abAddr, IPv6);
  if (Slot < 0) {
    char acRefusal[128];
    int n = snprintf(acRefusal, sizeof(acRefusal), "All %d client slots are in use: connection from %s closed\n",
                     (int)GDBSRV_MAX_CLIENTS, acAddr);
    OUT_Printf("%s", acRefusal);
    GDB_SendRaw(c, acRefusal, (uint32_t)n);  /* the peer learns why, then the socket closes */
    SYS_SOCKET_Close(c);
    return 0;
  }
  GDB_INIT_CONTEXT* pInit = static_cast<GDB_INIT_CONTEXT*>(SYS_MEM_Alloc(sizeof(GDB_INIT_CONTEXT), "GDB_INIT_CONTEXT"));
  if (pInit == nullptr) {
    GDB_ReleaseClientSlot((uint32_t)Slot);
    SYS_SOCKET_Close(c);
    return 0;
  }
  SYS_SOCKET_EnableKeepAlive(c);
  _Status().ServerState.store(GDBSRV_STATE_CONNECTED);
  GDBSRV_RequestGUIUpdate();
  std::memset(pInit, 0, sizeof(*pInit));
  pInit->Socket = c;
  std::memcpy(pInit->abAddr, abAddr, sizeof(abAddr));
  pInit->IsFirstConnection = _FirstConnectionTaken.exchange(true) ? 0 : 1;
  pInit->IsIPv6 = IPv6 ? 1 : 0;
  pInit->Slot = (uint32_t)Slot;
  GDB_CountConnectionThread(1);
  SYS_HANDLE h = SYS_THREAD_Create(GDB_HandleConnection, pInit, nullptr, "GDBServerChildThread", 0);
  if (h == nullptr) {
    GDB_CountConnectionThread(-1);
    GDB_ReleaseClientSlot((uint32_t)Slot);
    SYS_SOCKET_Close(c);
    SYS_MEM_Free(pInit);
    return 0;
  }
  SYS_CloseHandle(h);
  return 0;
}

uint32_t GDB_IPv6AcceptThread(void*) {
  while (!GDBSRV_IsExiting()) {
    if (_aListener[1].Socket.load() >= 0 && GDB_AcceptClient(1, 100) == -1) {
      break;
    }
    if (_aListener[1].Socket.load() < 0) {
      _Sleep(100);  /* no IPv6 listener: nothing to wait on */
    }
  }
  SYS_EVENT_Set(_hIPv6End);
  return 0;
}

namespace {

/* TO_SHUTDOWN: a fatal error ends the program (after the edition's pause);
 * TO_END_NOW: it ends without a further pause; TO_END: the run is over. */
enum NEXT { TO_SHUTDOWN, TO_END_NOW, TO_END };

/* Steps 2 to 7 of a server run; where it goes on, and whether the
 * listeners were reached (*pListening). */
NEXT _Serve(bool* pListening) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  GDBSRV_STATUS& St = _Status();
  int r = TGT_ConnectProbe();
  if (r & 0x80) {
    OUT_Printf("GDBServer will be closed...\n");
    GDBSRV_SetExitCode(r == TGT_PROBE_SETUP_FAILED ? (S.Strict ? GDBSRV_EXIT_STRICT : GDBSRV_EXIT_TARGET_FAILED)
                                                   : GDBSRV_EXIT_PROBE_FAILED);
    return TO_SHUTDOWN;
  }
  St.VTarget.store(TGT_GetTargetVoltage());
  OUT_Printf("Checking target voltage...\n");
  uint32_t Waited = 0;
  while (St.VTarget.load() < kMinVoltageMV) {
    if (GDBSRV_IsExiting()) {
      return TO_END;
    }
    _Sleep(100);
    Waited += 100;
    if (Waited >= S.TimeoutMs) {
      if (S.NoTimeout) {
        OUT_Printf("Connecting to target failed. Connected correctly?\nChecking target voltage...\n");
        Waited = 0;
      } else {
        OUT_Printf("Connecting to target failed. Connected correctly?\nGDB Server will be closed...\n");
        GDBSRV_SetExitCode(GDBSRV_EXIT_TARGET_FAILED);
        if (!S.SingleRun) {
          _EndServer(true);
        }
        return TO_END;
      }
    }
  }
  uint32_t v = St.VTarget.load() + 5;
  OUT_Printf("Target voltage: %d.%.2d V\n", (int)(v / 1000), (int)(v / 10 % 100));
  if (GDB_OpenListeners() == 0) {
    OUT_Error("Failed to open listener port %d", (int)S.GDBPort);
    GDBSRV_SetExitCode(GDBSRV_EXIT_LISTEN_FAILED);
    GDBSRV_ShowFatalError("Failed to open listener port. GDBServer will be closed.");
    return TO_SHUTDOWN;
  }
  *pListening = true;
  OUT_Printf("Listening on TCP/IP port %d\n", (int)S.GDBPort);
  OUT_Printf("Connecting to target...\n");
  if (TGT_Connect() != 0) {
    OUT_Printf("Target connection failed. GDBServer will be closed...\n");
    GDBSRV_SetExitCode(GDBSRV_EXIT_TARGET_FAILED);
    return TO_SHUTDOWN;
  }
  St.TargetState.store(2);
  GDBSRV_UpdateStatus();
  if (_hIPv6Thread == nullptr) {
    _hIPv6End = SYS_EVENT_Create(1, 0);
    if (_hIPv6End == nullptr) {
      OUT_Printf("Failed to allocate system resource (event). GDBServer will be closed...\n");
      GDBSRV_SetExitCode(GDBSRV_EXIT_UNKNOWN);
      return TO_SHUTDOWN;
    }
    _hIPv6Thread = SYS_THREAD_Create(GDB_IPv6AcceptThread, nullptr, nullptr, "IPv6 Connector thread", 0);
    if (_hIPv6Thread == nullptr) {
      OUT_Printf("Failed to create thread. GDBServer will be closed...\n");
      GDBSRV_SetExitCode(GDBSRV_EXIT_UNKNOWN);
      return TO_SHUTDOWN;
    }
  }
  OUT_Printf("Connected to target\n");
  OUT_Printf("Waiting for GDB connection...");
  St.ServerState.store(GDBSRV_STATE_WAITING);
  GDBSRV_RequestGUIUpdate();
  for (;;) {
    r = GDB_AcceptClient(0, 100);
    if (GDBSRV_IsExiting() || GDBSRV_IsShutdownRequested()) {
      return TO_END;  /* a shutdown on its way (single run ended) is no failure of the listener */
    }
    if (r == -1) {
      OUT_Error("Failed to open remote socket. GDBServer will be closed.");
      GDBSRV_SetExitCode(GDBSRV_EXIT_REMOTE_FAILED);
      if (GDBSRV_UIHasAsk()) {
        GDBSRV_ShowFatalError("Failed to open remote socket. GDBServer will be closed.");
      } else {
        _Sleep(2000);
      }
      return TO_END_NOW;  /* the user has read it */
    }
  }
}

/* Lets the connection threads end (their sockets were shut down). */
void _WaitForConnections() {
  for (int i = 0; i < 300 && GDB_GetNumConnectionThreads() > 0; ++i) {
    _Sleep(10);
  }
}

void _Disconnect(bool Listening) {
  GDBSRV_STATUS& St = _Status();
  St.ServerState.store(GDBSRV_STATE_IDLE);
  if (Listening) {
    OUT_Printf("Restoring target state and closing Zelvo connection...\n");
  }
  TGT_Disconnect();
  TGT_SetSWOStarted(0);  /* capture starts again only when asked on the next run */
  St.TargetState.store(0);
}

}  // namespace

uint32_t GDB_ServerThread(void*) {
  GDBSRV_STATUS& St = _Status();
  St.ServerState.store(GDBSRV_STATE_IDLE);
  for (;;) {
    bool Listening = false;
    NEXT Next = _Serve(&Listening);
    if (Next != TO_END) {
      _EndServer(Next == TO_SHUTDOWN);
    }
    if (GDBSRV_IsShutdownRequested()) {
      _EndServer(false);  /* the shutdown is on its way: end as it would */
    }
    if (GDBSRV_IsExiting() || GDBSRV_GetSettings()->SingleRun) {
      if (!GDBSRV_IsExiting()) {
        GDB_CloseListeners();
        GDBSRV_RequestExit();  /* single run: this run was the only one */
      }
      /* the connection threads end first: a monitor wait or a halt poll
       * of theirs must never reach a probe that is already closed */
      GDB_DisconnectAllClients();
      _WaitForConnections();
      _Disconnect(Listening);
      OUT_Printf("Shutting down...\n");
      if (_hIPv6Thread != nullptr) {
        SYS_EVENT_Wait(_hIPv6End, 3000);
        SYS_CloseHandle(_hIPv6Thread);
        SYS_CloseHandle(_hIPv6End);
        _hIPv6Thread = nullptr;
        _hIPv6End = nullptr;
      }
      return 0;
    }
    GDB_CloseListeners();
    _Disconnect(true);
  }
}
