/*
 * The LAN listener of one server cycle: accepts up to four clients, serves
 * each on a thread of its own and reaps the sessions that have ended. A
 * session record is freed only after its thread has ended; at a stop the
 * sessions are asked to end and their connections shut down, which wakes
 * a thread blocked in a receive or in a send to a client that does not
 * read. One discovery responder runs from the first accepted client until
 * the last session is gone.
 */
#include "RSRV.h"
#include "RSRV_Server_Internal.h"
#include "RSRV_Session.h"
#include "RSRV_Tunnel.h"
#include "PRINTF.h"
#include "SYS.h"
#include "SYS_IP.h"
#include "SYS_MEM.h"
#include "SYS_SOCKET.h"

#include <new>
#include <vector>

namespace {

const char _sSessionDesc[] = "RSRV: Client session";
const char _sAdapterDesc[] = "RSRV: Adapter list";
const int  _AcceptMs       = 10;
/* Connections that arrive together wait here until accepted. With room for
 * one, the system answered the others with SYN cookies and dropped the end
 * of a handshake while the queue was full: such a client stood connected
 * and was never accepted, so it waited for a greeting that never came.
 * Every waiting connection is accepted, served or turned away (254). */
const int  _ListenBacklog  = 64;

/* A session with the thread that serves it. */
struct CLIENT {
  RSRV_SESSION* pSession;
  SYS_HANDLE    hThread;
};

/* The first adapter in 192.168.0.0/16, as the address text. */
void _FindLANAddress(void) {
  SYS_IP_ADAPTER  aLocal[16];
  SYS_IP_ADAPTER* pList = aLocal;
  int             n     = SYS_IP_GetAdaptersInfo(aLocal, 16);
  if (n > 16) {
    pList = static_cast<SYS_IP_ADAPTER*>(SYS_MEM_Alloc((uint32_t)n * sizeof(SYS_IP_ADAPTER), _sAdapterDesc));
    n     = pList != nullptr ? SYS_IP_GetAdaptersInfo(pList, (uint32_t)n) : 0;
  }
  char ac[128] = "<RemoteServerIPAddr>";
  for (int i = 0; i < n; i++) {
    uint32_t a = pList[i].IPAddr;
    if ((a >> 16) == 0xC0A8u) {
      PRINTF_Snprintf(ac, sizeof(ac), "%d.%d.%d.%d", (int)(a >> 24), (int)(a >> 16) & 0xFF, (int)(a >> 8) & 0xFF,
                      (int)a & 0xFF);
      break;
    }
  }
  if (pList != aLocal) {
    SYS_MEM_Free(pList);
  }
  RSRV__SetLANAddress(ac);
}

/* Waits for the client's thread, closes its connection and frees it. */
void _Release(CLIENT& c) {
  SYS_EVENT_Wait(c.hThread, SYS_INFINITE);
  SYS_CloseHandle(c.hThread);
  SYS_SOCKET_Close(c.pSession->Socket);
  RSRV_FreeSession(c.pSession);
}

void _Accept(SYS_SOCKET Socket, std::vector<CLIENT>& Clients, int* pNumServed) {
  if (RSRV_IsStopping()) {
    SYS_SOCKET_Close(Socket);
    return;
  }
  if (Clients.size() >= RSRV_MAX_CLIENTS) {
    char ac[128];
    PRINTF_Snprintf(ac, sizeof(ac), "Connection %d: Rejected. Max. number of connections exceeded.", (int)Socket);
    RSRV_SendGreeting(Socket, RSRV_GREET_REJECTED, ac);
    RSRV_PrintText(ac);
    SYS_SOCKET_Close(Socket);
    return;
  }
  uint32_t PeerAddr = 0;
  SYS_SOCKET_GetPeerAddr(Socket, &PeerAddr, nullptr);
  RSRV_SESSION* pSession = RSRV_NewSession(Socket, PeerAddr);
  if (pSession == nullptr) {
    SYS_SOCKET_Close(Socket);
    return;
  }
  RSRV__SetNumClients((uint32_t)Clients.size() + 1);
  RSRV_Print("Conn. %d: Client connected.", (int)Socket);
  SYS_HANDLE hThread = SYS_THREAD_Create(RSRV__ThreadHandleClient, pSession, nullptr, "RemoteServerClient", 0);
  if (hThread == nullptr) {
    RSRV_PrintError("Failed to create client thread.");
    SYS_SOCKET_Close(Socket);
    RSRV_FreeSession(pSession);
    RSRV__SetNumClients((uint32_t)Clients.size());
    return;
  }
  Clients.insert(Clients.begin(), CLIENT{pSession, hThread});
  (*pNumServed)++;
}

/* Frees the sessions whose threads are done; true when it freed any. */
bool _Reap(std::vector<CLIENT>& Clients) {
  bool Freed = false;
  for (size_t i = 0; i < Clients.size();) {
    if (Clients[i].pSession->Done.load(std::memory_order_acquire) != 0) {
      _Release(Clients[i]);
      Clients.erase(Clients.begin() + (std::ptrdiff_t)i);
      RSRV__SetNumClients((uint32_t)Clients.size());
      Freed = true;
    } else {
      i++;
    }
  }
  return Freed;
}

/* Asks every session to end, wakes its thread and frees it once it ended. */
void _EndAll(std::vector<CLIENT>& Clients) {
  for (CLIENT& c : Clients) {
    c.pSession->StopRequest.store(1, std::memory_order_release);
    WS2_shutdown(c.pSession->Socket, SHUT_RDWR);  /* the descriptor stays ours until _Release */
  }
  for (CLIENT& c : Clients) {
    _Release(c);
  }
  Clients.clear();
  RSRV__SetNumClients(0);
}

}  // namespace

RSRV_SESSION* RSRV_NewSession(SYS_SOCKET Socket, uint32_t PeerAddr) {
  void* p = SYS_MEM_Alloc(sizeof(RSRV_SESSION), _sSessionDesc);
  if (p == nullptr) {
    return nullptr;
  }
  RSRV_SESSION* pSession = new (p) RSRV_SESSION();  /* zeroed */
  pSession->Socket       = Socket;
  pSession->PeerAddr     = PeerAddr;
  return pSession;
}

void RSRV_FreeSession(RSRV_SESSION* pSession) {
  if (pSession != nullptr) {
    pSession->~RSRV_SESSION();
    SYS_MEM_Free(pSession);
  }
}

uint32_t RSRV__ThreadHandleClient(void* p) {
  RSRV_SESSION* pSession = static_cast<RSRV_SESSION*>(p);
  RSRV_ServeClient(pSession);
  pSession->Done.store(1, std::memory_order_release);
  return 0;
}

int RSRV_ServeLAN(void) {
  _FindLANAddress();
  SYS_SOCKET Listener = SYS_SOCKET_Create();
  if (Listener < 0) {
    RSRV_PrintText("Failed to create listener socket.");
    return -1;
  }
  if (SYS_SOCKET_Listen(Listener, 0, RSRV_Settings.LANPort, _ListenBacklog) != 0) {
    RSRV_PrintText("Failed to put socket into listening state.");
    SYS_SOCKET_Close(Listener);
    return -1;
  }
  RSRV_PrintText("Waiting for client connections... ");
  std::vector<CLIENT> Clients;
  Clients.reserve(RSRV_MAX_CLIENTS);
  int             NumServed  = 0;
  RSRV_RESPONDER* pResponder = nullptr;
  for (;;) {
    SYS_SOCKET Socket = SYS_SOCKET_Accept(Listener, _AcceptMs);
    if (Socket >= 0) {
      _Accept(Socket, Clients, &NumServed);
      if (pResponder == nullptr && !Clients.empty()) {
        pResponder = RSRV_StartResponder();
      }
    } else if (Socket != SYS_SOCKET_ERR_WOULD_BLOCK) {
      SYS_Sleep(_AcceptMs);  /* an accept that fails at once must not make the loop spin */
    }
    if (_Reap(Clients) && Clients.empty()) {
      break;
    }
    if (RSRV_IsStopping()) {
      break;
    }
  }
  SYS_SOCKET_Close(Listener);
  _EndAll(Clients);
  RSRV_StopResponder(pResponder);
  return NumServed;
}
