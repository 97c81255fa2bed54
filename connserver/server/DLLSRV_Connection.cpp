/*
 * Connections: accepting (peers of this user only), the connection record
 * and its list, and the connection thread from the exchange of the two
 * connection-info strings to the teardown. The list mutex guards the list
 * and the peer records in it; the API mutex is taken before it, never
 * after.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

std::atomic<bool> _Closing{false};  /* DLLSRV_CloseSockets ran: an accept that fails ends the loop */
/* Connection threads started and not yet past their last use of the
 * server state: the teardown waits for 0, not only for an empty list, since
 * a thread still signals connection-ended after it has unlinked itself. */
std::atomic<int> _NumThreads{0};

uint32_t DLLSRV_ConnectionThread(void* pParam) {
  DLLSRV_ServeConnection(static_cast<CONN_INFO*>(pParam));
  _NumThreads--;  /* the last touch of the state */
  return 0;
}

/* Only the server's own user and root may drive the probe. */
bool _PeerAllowed(SYS_SOCKET s) {
  uint32_t Uid = 0;
  if (SYS_SOCKET_GetPeerUid(s, &Uid) != 0) {
    return false;
  }
  return Uid == (uint32_t)geteuid() || Uid == 0;
}

void _LogPeer(void* pContext, const char* sText) {
  OUT_Error("DLLSRV:   C%X: %s", (unsigned)static_cast<CONN_INFO*>(pContext)->Stream.Socket, sText);
}

}  // namespace

void DLLSRV_StopAccepting(void) { _Closing = true; }

int DLLSRV_CountConnectionThreads(void) { return _NumThreads.load(); }

void DLLSRV_AcceptLoop(SYS_SOCKET Listener) {
  _Closing = false;
  for (;;) {
    SYS_SOCKET s = SYS_SOCKET_AcceptNoWait(Listener);
    if (s < 0) {
      if (_Closing) {
        return;
      }
      SYS_Sleep(10);  /* out of descriptors or a connection that went away at once: try on */
      continue;
    }
    if (!_PeerAllowed(s)) {
      OUT_Error("DLLSRV: C%X: Connection from another user refused", (unsigned)s);
      SYS_SOCKET_Close(s);
      continue;
    }
    DLLSRV_AddConnection(s, 0);
  }
}

CONN_INFO* DLLSRV_NewConnection(SYS_SOCKET Socket) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  CONN_INFO* p = static_cast<CONN_INFO*>(SYS_MEM_Alloc(sizeof(CONN_INFO), "CONN_INFO"));
  if (p == nullptr) {
    OUT_Error("DLLSRV: C%X: Failed allocate CONN_INFO.", (unsigned)Socket);
    SYS_SOCKET_Close(Socket);
    return nullptr;
  }
  memset(p, 0, sizeof(*p));
  if (s->PresetSize > 0) {
    p->pPreset = static_cast<uint8_t*>(SYS_MEM_Alloc(s->PresetSize, "MAIN_PresetData"));
    if (p->pPreset == nullptr) {
      OUT_Error("DLLSRV: Failed to allocate buffer for <MAIN_PresetData>\n");
      SYS_SOCKET_Close(Socket);
      SYS_MEM_Free(p);
      return nullptr;
    }
    memset(p->pPreset, 0, s->PresetSize);
  }
  SOCKSTREAM_Init(&p->Stream, Socket, p->abRecv, p->abSend);
  return p;
}

void DLLSRV_LinkConnection(CONN_INFO* pConn) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
  pConn->pPrev = nullptr;
  pConn->pNext = s->pConnList;
  if (s->pConnList != nullptr) {
    s->pConnList->pPrev = pConn;
  }
  s->pConnList = pConn;
  SYS_EVENT_Set(s->hListChanged);
  SYS_MUTEX_Unlock(s->pListMutex);
}

void DLLSRV_UnlinkConnection(CONN_INFO* pConn) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
  if (pConn->pPrev != nullptr) {
    pConn->pPrev->pNext = pConn->pNext;
  } else if (s->pConnList == pConn) {
    s->pConnList = pConn->pNext;
  }
  if (pConn->pNext != nullptr) {
    pConn->pNext->pPrev = pConn->pPrev;
  }
  pConn->pPrev = pConn->pNext = nullptr;
  SYS_EVENT_Set(s->hListChanged);
  SYS_MUTEX_Unlock(s->pListMutex);
}

int DLLSRV_AddConnection(SYS_SOCKET Socket, int IsBackChannel) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  CONN_INFO* p = DLLSRV_NewConnection(Socket);
  if (p == nullptr) {
    return -1;
  }
  p->IsBackChannel = IsBackChannel != 0 ? 1 : 0;
  DLLSRV_LinkConnection(p);
  if (s->Config.Mode == DLLSRV_MODE_CHILD) {
    DLLSRV_NotifyClients();
  }
  _NumThreads++;
  SYS_HANDLE h = SYS_THREAD_Create(DLLSRV_ConnectionThread, p, nullptr, "Connection thread", 0);
  if (h == nullptr) {
    _NumThreads--;
    OUT_Error("DLLSRV: C%X: Failed to start the connection thread", (unsigned)Socket);
    DLLSRV_UnlinkConnection(p);
    DLLSRV_FreeConnection(p);
    return -1;
  }
  SYS_CloseHandle(h);
  return 0;
}

void DLLSRV_FreeConnection(CONN_INFO* pConn) {
  if (pConn->Stream.Socket != 0 && pConn->Stream.Socket != -1) {
    SYS_SOCKET_Close(pConn->Stream.Socket);
  }
  SYS_MEM_Free(pConn->pPreset);
  SYS_MEM_Free(pConn->pScratch);
  SYS_MEM_Free(pConn);
}

int DLLSRV_ReadPeerInfo(CONN_INFO* pConn, CONNSRV_PEER_INFO* pInfo) {
  return CONNSRV_ReadFeatureString(&pConn->Stream, pInfo, pConn, _LogPeer, -1, 0);
}

void DLLSRV_ServeConnection(CONN_INFO* pConn) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  const bool Master = s->Config.Mode == DLLSRV_MODE_MASTER;
  const unsigned Sock = (unsigned)pConn->Stream.Socket;
  bool Served = false;
  CONNSRV_PEER_INFO Peer;
  if (DLLSRV_SendFeatureString(s, pConn) == 0 && DLLSRV_ReadPeerInfo(pConn, &Peer) == 0) {
    SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
    pConn->PeerInfo = Peer;
    SYS_EVENT_Set(s->hListChanged);  /* a child that has come up can be found now */
    SYS_MUTEX_Unlock(s->pListMutex);
    if (Master && Peer.ConnType == CONNSRV_CONN_MASTER) {
      OUT_Error("DLLSRV: C%X: Incoming connection on master server from another master server not allowed.", Sock);
    } else if (Peer.ConnType == CONNSRV_CONN_CHILD) {
      DLLSRV_WatchChild(s, pConn);
    } else {
      if (Master) {
        OUT_PrintLine("Client process '%s' connected", Peer.acProc);
        Served = true;
      }
      DLLSRV_CommandLoop(s, pConn);
    }
  }
  if (!Master && pConn->IsBackChannel) {
    /* the master went away: end once the running command is done */
    SYS_MUTEX_Lock(s->pApiMutex, SYS_INFINITE);
    SYS_ExitProcess(0);
  }
  DLLSRV_ReleaseClientLock(pConn);
  DLLSRV_UnlinkConnection(pConn);
  if (!Master) {
    DLLSRV_NotifyClients();
  }
  if (Served) {
    OUT_PrintLine("Client process '%s' disconnected", Peer.acProc);
  }
  DLLSRV_FreeConnection(pConn);
  SYS_EVENT_Set(s->hConnEnded);
}

int DLLSRV_CountConnections(uint32_t ConnType) {
  int n = 0;
  for (CONN_INFO* p = DLLSRV_GetContext()->pConnList; p != nullptr; p = p->pNext) {
    n += p->PeerInfo.ConnType == ConnType ? 1 : 0;
  }
  return n;
}

int DLLSRV_GetConnectionList(DLLSRV_CONN_ENTRY* paEntry, uint32_t Capacity) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
  int n = 0;
  for (CONN_INFO* p = s->pConnList; p != nullptr; p = p->pNext, ++n) {
    if (paEntry == nullptr || (uint32_t)n >= Capacity) {
      continue;
    }
    DLLSRV_CONN_ENTRY& e = paEntry[n];
    memset(&e, 0, sizeof(e));
    const CONNSRV_PEER_INFO& i = p->PeerInfo;
    e.Socket = (uint32_t)p->Stream.Socket;
    e.ConnType = i.ConnType;
    e.VerMajor = i.VerMajor;
    e.VerMinor = i.VerMinor;
    e.VerRevision = i.VerRevision;
    if (i.ConnType == CONNSRV_CONN_CLIENT) {
      memcpy(e.u.acProc, i.acProc, sizeof(e.u.acProc));
    } else if (i.ConnType == CONNSRV_CONN_CHILD) {
      e.u.Child.Port = i.Port;
      e.u.Child.PortCP = i.PortCP;
      e.u.Child.HostIF = i.HostIF;
      memcpy(e.u.Child.acIdent, i.acIdent, sizeof(e.u.Child.acIdent));
    }
  }
  SYS_MUTEX_Unlock(s->pListMutex);
  return n;
}

static_assert(sizeof(DLLSRV_CONN_ENTRY) == 800, "an entry of the connection list is 800 bytes");
