/* GDB_Clients: the list of live connections and the five client slots.
 * An acceptor reserves a slot for a new connection before its thread
 * starts, so the slot count is the number of connections (also those whose
 * thread has not run yet) and no acceptor can seat a sixth client. The
 * list, its count and the slots are changed only under the client-list
 * lock. */
#include <cstring>
#include <mutex>
#include <string>

#include "GDB.h"
#include "MON.h"
#include "OUT.h"
#include "SEMI.h"
#include "TGT.h"

namespace {

std::mutex _Lock;
GDB_CONTEXT* _pHead = nullptr;  /* newest first */
int _NumConnections = 0;
thread_local GDB_CONTEXT* t_pThreadCtx = nullptr;

/* The connection that ended last, for semihosting while none is left. */
struct LAST_PEER {
  bool    Known = false;
  uint8_t abAddr[16] = {};
  uint8_t IsIPv6 = 0;
  bool    Refused = false;  /* its refusal was logged */
};
LAST_PEER _LastPeer;

/* Semihosting's host-file rule for one peer: true for a loopback peer;
 * else false, and the warning's text into acWarn the first time (the flag
 * is the peer's). */
bool _LocalPeer(const uint8_t* pAddr16, int IsIPv6, bool* pRefused, char* acWarn, uint32_t WarnSize) {
  if (GDB_IsLoopbackAddr(pAddr16, IsIPv6)) {
    return true;
  }
  if (!*pRefused) {
    *pRefused = true;
    GDB_FormatPeerAddr(pAddr16, IsIPv6, acWarn, WarnSize);
  }
  return false;
}

}  // namespace

int GDB_LockClientList(void) {
  _Lock.lock();
  return 0;
}

void GDB_UnlockClientList(void) { _Lock.unlock(); }

int GDB_GetNumConnections(void) {
  std::lock_guard<std::mutex> Guard(_Lock);
  return _NumConnections;
}

int GDB_ReserveClientSlot(const uint8_t* pAddr16, int IsIPv6) {
  std::lock_guard<std::mutex> Guard(_Lock);
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  for (uint32_t i = 0; i < GDBSRV_MAX_CLIENTS; ++i) {
    GDBSRV_CLIENT_SLOT& Slot = St.aClient[i];
    if (!Slot.Used) {
      std::memcpy(Slot.abAddr, pAddr16, sizeof(Slot.abAddr));
      Slot.IsIPv6 = IsIPv6 ? 1 : 0;
      Slot.Used = 1;
      St.NumClients.fetch_add(1);
      return (int)i;
    }
  }
  return -1;
}

void GDB_ReleaseClientSlot(uint32_t Slot) {
  std::lock_guard<std::mutex> Guard(_Lock);
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  if (Slot < GDBSRV_MAX_CLIENTS && St.aClient[Slot].Used) {
    St.aClient[Slot].Used = 0;
    St.NumClients.fetch_sub(1);
  }
}

void GDB_AddClient(GDB_CONTEXT* pCtx) {
  std::lock_guard<std::mutex> Guard(_Lock);
  pCtx->pNext = _pHead;
  _pHead = pCtx;
  ++_NumConnections;
}

void GDB_RemoveClient(GDB_CONTEXT* pCtx) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  bool Last = false;
  bool Unlinked = false;
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    GDB_CONTEXT** pp = &_pHead;
    while (*pp != nullptr && *pp != pCtx) {
      pp = &(*pp)->pNext;
    }
    if (*pp != nullptr) {
      Unlinked = true;
      *pp = pCtx->pNext;
      pCtx->pNext = nullptr;
      --_NumConnections;
      _LastPeer.Known = true;
      std::memcpy(_LastPeer.abAddr, pCtx->abAddr, sizeof(_LastPeer.abAddr));
      _LastPeer.IsIPv6 = pCtx->IsIPv6;
      _LastPeer.Refused = pCtx->SemiFilesRefused != 0;
      if (pCtx->Slot < GDBSRV_MAX_CLIENTS && St.aClient[pCtx->Slot].Used) {
        St.aClient[pCtx->Slot].Used = 0;
        St.NumClients.fetch_sub(1);
      }
      pCtx->Slot = GDBSRV_MAX_CLIENTS;
      Last = St.NumClients.load() == 0;
    }
  }
  if (!Unlinked) {
    /* The list is broken: it stays as it is (the slot may be another
     * connection's by now). Told and ended outside the lock: the panel
     * reads the slots under it, and the pause must not hold up the other
     * clients. */
    OUT_Error("Internal Error: GDB-Unlink. GDB Server will be closed...");
    GDBSRV_SetExitCode(GDBSRV_EXIT_REMOTE_FAILED);
    GDBSRV_PauseBeforeFatalExit();
    GDBSRV_RequestExit();
    GDBSRV_RequestGUIUpdate();
    return;
  }
  if (!Last) {
    GDBSRV_RequestGUIUpdate();
    return;
  }
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  if (St.ServerState.load() == GDBSRV_STATE_CONNECTED) {
    St.ServerState.store(GDBSRV_STATE_WAITING);
  }
  GDBSRV_ClearTargetArgs();
  S.SemiTermIOClientMode = 1;
  if (SEMI_IsRequestPending()) {
    /* no client is left to answer it: the core stays halted */
    SEMI_ClearRequest();
    if (TGT_GetRunState() == TGT_RUNSTATE_WAIT_FILEIO) {
      TGT_SetRunState(TGT_RUNSTATE_HALTED);
    }
  }
  if (!S.HaltOnConnect && TGT_GetRunState() == TGT_RUNSTATE_HALTED) {
    TGT_Go();
  }
  GDBSRV_RequestGUIUpdate();
  if (S.SingleRun) {
    GDBSRV_RequestExit();
  }
}

void GDB_DisconnectAllClients(void) {
  std::lock_guard<std::mutex> Guard(_Lock);
  for (GDB_CONTEXT* p = _pHead; p != nullptr; p = p->pNext) {
    int32_t s = p->Socket.load();
    if (s >= 0) {
      WS2_shutdown(s, SHUT_RDWR);  /* its thread wakes up, sees the end and closes it */
    }
  }
}

void GDB_CloseConnectionSocket(GDB_CONTEXT* pCtx) {
  int32_t s = pCtx->Socket.exchange(-1);
  SYS_SOCKET_Close(s);
}

void GDB_SendToLastClient(const char* sText) {
  std::lock_guard<std::mutex> Guard(_Lock);
  GDB_CONTEXT* p = _pHead;
  while (p != nullptr && p->pNext != nullptr) {
    p = p->pNext;
  }
  if (p == nullptr || sText == nullptr) {
    return;
  }
  /* framed here, not in the connection's send buffer, which its own
   * thread may be using; the acknowledgement is read by that thread */
  static const char acHex[] = "0123456789abcdef";
  std::string sFrame = "$";
  uint32_t Sum = 0;
  for (const char* c = sText; *c != '\0'; ++c) {
    Sum += (uint8_t)*c;
  }
  sFrame += sText;
  sFrame += '#';
  sFrame += acHex[(Sum >> 4) & 15];
  sFrame += acHex[Sum & 15];
  GDB_SendRaw(p->Socket.load(), sFrame.data(), (uint32_t)sFrame.size());
}

void GDB_SetThreadConnection(GDB_CONTEXT* pCtx) { t_pThreadCtx = pCtx; }

int GDB_SemihostHostFilesAllowed(void) {
  char acWarn[48] = "";
  bool Local = true;
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    GDB_CONTEXT* p = t_pThreadCtx;
    if (p == nullptr) {
      for (p = _pHead; p != nullptr && p->pNext != nullptr; p = p->pNext) {
      }
    }
    if (p != nullptr) {
      bool Refused = p->SemiFilesRefused != 0;
      Local = _LocalPeer(p->abAddr, p->IsIPv6, &Refused, acWarn, sizeof(acWarn));
      p->SemiFilesRefused = Refused ? 1 : 0;
    } else if (_LastPeer.Known) {  /* no client ever: the target runs for the local user */
      Local = _LocalPeer(_LastPeer.abAddr, _LastPeer.IsIPv6, &_LastPeer.Refused, acWarn, sizeof(acWarn));
    }
  }
  if (acWarn[0] != '\0') {  /* outside the lock: the output may take its time */
    OUT_Warning("Semihosting host file access is not allowed for remote connections (peer %s)", acWarn);
  }
  return Local ? 1 : 0;
}

void GDB_SendFileIORequest(const char* sText) {
  /* the polling thread owns its socket: its packet and the acknowledgement
   * that follows never meet another thread's traffic */
  if (t_pThreadCtx != nullptr) {
    GDB_SendPacketStr(t_pThreadCtx, sText);
  } else {
    GDB_SendToLastClient(sText);
  }
}
