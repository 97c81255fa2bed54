/* XVCD_Client: the thread of one connection. It claims the one client slot
 * (a second client is closed at once) and serves XVC commands in steps of
 * at most 10 ms of waiting, until the client goes, sends what can never be
 * a command, or stops taking its replies. */
#include <string.h>

#include "SYS_MEM.h"
#include "XVCD_Internal.h"

namespace {

/* Sends one reply; a socket that stays unwritable, or a send that cannot
 * place every byte within the limit, fails. */
int _SendReply(CLIENT_CONTEXT* pCtx, int NumBytes) {
  int WaitedMs = 0;
  for (;;) {
    int r = SYS_SOCKET_WaitWritable(pCtx->Socket, 10);
    if (r > 0) {
      break;
    }
    WaitedMs += 10;
    if (r < 0 || WaitedMs >= XVCD_SEND_LIMIT_MS) {
      return -1;
    }
  }
  return SYS_SOCKET_Send(pCtx->Socket, pCtx->abReply, NumBytes) == NumBytes ? 0 : -1;
}

/* One serve step: 0 to go on, -1 to end the connection. */
int _ServeStep(CLIENT_CONTEXT* pCtx, const XVCD_HOOKS* pHooks) {
  int r = SYS_SOCKET_WaitReadable(pCtx->Socket, 10);
  if (r == 0) {
    return 0;
  }
  if (r < 0 || pCtx->NumRx >= XVCD_BUFFER_SIZE) {
    return -1;  /* an error, or a buffer full of bytes that are no command */
  }
  int n = SYS_SOCKET_Receive(pCtx->Socket, pCtx->abRx + pCtx->NumRx, XVCD_BUFFER_SIZE - pCtx->NumRx);
  if (n <= 0) {
    return -1;
  }
  pCtx->NumRx += n;
  int Done = 0;
  while (Done < pCtx->NumRx) {
    int ReplyLen = 0;
    int Used = XVCD_ParseCommand(pHooks, pCtx->abRx + Done, pCtx->NumRx - Done, pCtx->abReply,
                                 (int)sizeof(pCtx->abReply), &ReplyLen);
    if (Used < 0) {
      return -1;
    }
    if (Used == 0) {
      break;
    }
    if (ReplyLen > 0 && _SendReply(pCtx, ReplyLen) != 0) {
      return -1;
    }
    Done += Used;
  }
  if (Done > 0) {
    memmove(pCtx->abRx, pCtx->abRx + Done, (size_t)(pCtx->NumRx - Done));
    pCtx->NumRx -= Done;
  }
  return 0;
}

/* Claims the client slot for this peer: 0, or -1 when another client holds it. */
int _ClaimSlot(XVCD_SERVER* pS, SYS_SOCKET s) {
  uint32_t Addr = 0;
  int Port = 0;
  SYS_SOCKET_GetPeerAddr(s, &Addr, &Port);
  SYS_MUTEX_Lock(pS->pMutex, SYS_INFINITE);
  int r = -1;
  if (!pS->Slot.InUse) {
    pS->Slot.InUse = 1;
    pS->Slot.PeerAddr = Addr;
    pS->Slot.PeerPort = Port;
    r = 0;
  }
  SYS_MUTEX_Unlock(pS->pMutex);
  return r;
}

void _EndThread(XVCD_SERVER* pS, int HeldSlot) {
  SYS_MUTEX_Lock(pS->pMutex, SYS_INFINITE);
  if (HeldSlot) {
    pS->Slot.InUse = 0;
  }
  pS->NumConnections -= 1;
  SYS_MUTEX_Unlock(pS->pMutex);
}
}  // namespace

uint32_t XVCD_ClientThread(void* pParam) {
  XVCD_SERVER* pS = XVCD_Server();
  SYS_SOCKET s = (SYS_SOCKET)(intptr_t)pParam;
  CLIENT_CONTEXT* pCtx = (CLIENT_CONTEXT*)SYS_MEM_Alloc(sizeof(CLIENT_CONTEXT), "CLIENT_CONTEXT");
  if (pCtx == nullptr) {
    SYS_SOCKET_Close(s);
    _EndThread(pS, 0);
    return 0;
  }
  memset(pCtx, 0, sizeof(*pCtx));
  pCtx->Socket = s;
  SYS_SOCKET_EnableKeepAlive(s);
  /* a send that cannot place the whole reply within the limit returns short */
  SYS_SOCKET_SetTimeouts(s, XVCD_SEND_LIMIT_MS, 0);
  if (_ClaimSlot(pS, s) != 0) {
    SYS_SOCKET_Close(s);
    SYS_MEM_Free(pCtx);
    _EndThread(pS, 0);
    return 0;
  }
  while (pS->Stop.load() == 0 && _ServeStep(pCtx, &pS->Hooks) == 0) {
  }
  SYS_SOCKET_Close(s);
  SYS_MEM_Free(pCtx);
  _EndThread(pS, 1);
  return 0;
}
