/* GDB_Connection: one GDB client: its context, the packet loop of
 * "GDBServerChildThread", the cleanup when the client goes, and the
 * background thread "GDBChildBGThread" that sends a bare "-" every 750 ms
 * while a long operation (breakpoints, memory writes, registers, resets)
 * keeps the connection thread busy, so that GDB does not give up. The
 * background state is changed under the connection's in-process state
 * lock only; a send of the background thread holds that lock (and the
 * named mutex shared by every connection of every server around the send
 * itself), so the end of a long operation waits for it and the reply that
 * follows never interleaves with a "-". A long operation costs no system
 * call unless the background thread waits for one to begin: once woken,
 * it watches the state every 5 ms until none has begun for kLingerMs, so
 * a burst of packets wakes it once. */
#include <atomic>
#include <cstring>
#include <new>

#include "GDB.h"
#include "GDB_Internal.h"
#include "LOG.h"
#include "MON.h"
#include "OUT.h"
#include "SYS_MEM.h"
#include "TGT.h"

namespace {

constexpr uint32_t kKeepAliveMs = 750;
constexpr uint32_t kBGWaitMs = 200;
constexpr uint32_t kLingerMs = 200;

std::atomic<int> _NumConnectionThreads{0};

int _BGState(GDB_CONTEXT* pCtx) { return pCtx->BGState.load(); }

/* 1 when the background thread ended (or never ran). */
bool _StopBG(GDB_CONTEXT* pCtx) {
  if (pCtx->hBGThread == nullptr) {
    return true;
  }
  GDB_StopChildBGThread(pCtx);
  return pCtx->hBGThread == nullptr;
}

}  // namespace

GDB_CONTEXT* GDB_CreateContext(int32_t Socket) {
  GDB_CONTEXT* pCtx = new (std::nothrow) GDB_CONTEXT();
  if (pCtx == nullptr) {
    return nullptr;
  }
  pCtx->Socket.store(Socket);
  pCtx->Slot = GDBSRV_MAX_CLIENTS;
  if (GDB_GetSendBuffer(pCtx, GDB_TX_START_SIZE - 8) == nullptr) {
    delete pCtx;
    return nullptr;
  }
  return pCtx;
}

void GDB_FreeContext(GDB_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return;
  }
  SYS_MEM_Free(pCtx->pTxBuf);
  SYS_MEM_Free(pCtx->pXferBuf);
  for (void*& p : pCtx->apTraceBuf) {
    SYS_MEM_Free(p);
    p = nullptr;
  }
  delete pCtx;
}

void GDB_EndSession(GDB_CONTEXT* pCtx) {
  if (pCtx->TargetTouched) {
    TGT_ClrAllBPs();
    TGT_ClrAllWPs();
    pCtx->TargetTouched = 0;
  }
  for (void*& p : pCtx->apTraceBuf) {
    SYS_MEM_Free(p);
    p = nullptr;
  }
  pCtx->TraceBufSize = 0;
  pCtx->NoAckMode = 0;
  pCtx->ClientKind = GDB_CLIENT_GDB;
  pCtx->DS5Mode = 0;
  pCtx->ExtendedMode = 0;
  pCtx->Killed = 0;
  pCtx->VKill = 0;
}

int GDB_GetNumConnectionThreads(void) { return _NumConnectionThreads.load(); }
void GDB_CountConnectionThread(int Delta) { _NumConnectionThreads.fetch_add(Delta); }

/*********************************************************************
 * Background thread and long operations
 */
void GDB_SetBGState(GDB_CONTEXT* pCtx, int State) {
  SYS_MUTEX_Lock(pCtx->pBGStateLock, SYS_INFINITE);
  pCtx->BGState.store((uint8_t)State);
  SYS_MUTEX_Unlock(pCtx->pBGStateLock);
}

void GDB_BeginLongOperation(GDB_CONTEXT* pCtx) {
  if (pCtx->pBGStateLock == nullptr) {
    return;  /* a context without background thread (no client thread) */
  }
  GDB_SetBGState(pCtx, GDB_BG_LONG_OP);
  if (pCtx->BGWaiting.load()) {  /* else it is still watching the operation before */
    SYS_EVENT_Set(pCtx->hEvent);
  }
}

void GDB_EndLongOperation(GDB_CONTEXT* pCtx) {
  if (pCtx->pBGStateLock == nullptr) {
    return;
  }
  GDB_SetBGState(pCtx, GDB_BG_IDLE);
}

uint32_t GDB_ChildBGThread(void* p) {
  GDB_CONTEXT* pCtx = static_cast<GDB_CONTEXT*>(p);
  SYS_MUTEX_Lock(pCtx->pBGStateLock, SYS_INFINITE);
  if (pCtx->BGState.load() == GDB_BG_STOPPED) {
    pCtx->BGState.store(GDB_BG_IDLE);
  }
  SYS_MUTEX_Unlock(pCtx->pBGStateLock);
  while (!GDBSRV_IsExiting() && _BGState(pCtx) != GDB_BG_STOP_REQ && !SYS_THREAD_IsStopRequested()) {
    /* announced before the state is looked at: a begin either sees the
     * announcement and signals, or its state is seen here */
    pCtx->BGWaiting.store(1);
    int r = _BGState(pCtx) == GDB_BG_LONG_OP ? 0 : SYS_EVENT_Wait(pCtx->hEvent, kBGWaitMs);
    pCtx->BGWaiting.store(0);
    if (r == SYS_WAIT_TIMEOUT) {
      continue;
    }
    if (r != 0) {
      break;
    }
    uint32_t LastSend = SYS_GetTickMs();  /* the operation's start, as far as it is seen */
    uint32_t IdleSince = 0;
    bool InOperation = true;
    for (;;) {
      SYS_MUTEX_Lock(pCtx->pBGStateLock, SYS_INFINITE);
      uint32_t Now = SYS_GetTickMs();
      bool Stop = GDBSRV_IsExiting() || SYS_THREAD_IsStopRequested() || _BGState(pCtx) == GDB_BG_STOP_REQ;
      if (!Stop && _BGState(pCtx) == GDB_BG_LONG_OP) {
        if (!InOperation) {
          InOperation = true;  /* another one began */
          LastSend = Now;
        }
        if (Now - LastSend > kKeepAliveMs) {
          SYS_MUTEX_Lock(pCtx->pBGLock, SYS_INFINITE);
          GDB_SendRaw(pCtx->Socket.load(), "-", 1);  /* not a packet: GDB skips it */
          SYS_MUTEX_Unlock(pCtx->pBGLock);
          LastSend = SYS_GetTickMs();
        }
      } else if (InOperation) {
        InOperation = false;
        IdleSince = Now;
      }
      SYS_MUTEX_Unlock(pCtx->pBGStateLock);
      if (Stop || (!InOperation && Now - IdleSince > kLingerMs)) {
        break;
      }
      SYS_Sleep(5);
    }
  }
  GDB_SetBGState(pCtx, GDB_BG_STOPPED);
  return 0;
}

void GDB_StopChildBGThread(GDB_CONTEXT* pCtx) {
  GDB_SetBGState(pCtx, GDB_BG_STOP_REQ);
  SYS_EVENT_Set(pCtx->hEvent);
  for (int i = 0; i < 30 && _BGState(pCtx) != GDB_BG_STOPPED; ++i) {
    SYS_Sleep(10);
  }
  if (_BGState(pCtx) != GDB_BG_STOPPED) {
    SYS_Sleep(10);
    SYS_THREAD_Terminate(pCtx->hBGThread, 0);
    static const char sLine[] = "BG thread did not close itself correctly.\n";
    LOG_Write(sLine, (int)sizeof(sLine) - 1, LOG_TYPE_MESSAGE);
  }
  /* the context must outlive the thread: wait for its end, bounded */
  if (SYS_EVENT_Wait(pCtx->hBGThread, 1000) == 0) {
    SYS_CloseHandle(pCtx->hBGThread);
    pCtx->hBGThread = nullptr;
  }
}

/*********************************************************************
 * Connection thread
 */
namespace {

/* The packet loop until the client goes or the server ends. */
void _PacketLoop(GDB_CONTEXT* pCtx) {
  while (!GDBSRV_IsExiting()) {
    int Timeout = -1;
    if (GDB_IsFakeHalt() && pCtx->StopReplyDue) {
      GDB_SendStopReply(pCtx, 1);
    } else if (TGT_GetRunState() == TGT_RUNSTATE_RUNNING_GDB) {
      Timeout = 10;  /* the halt poll */
      if (pCtx->StopReplyDue && TGT_PollHalted() == 1) {
        GDB_SendStopReply(pCtx, 0);
        GDBSRV_RequestGUIUpdate();  /* the run is over: the panel shows the halt */
        Timeout = -1;
      }
    }
    int n = GDB_ReceivePacket(pCtx, pCtx->acPacket, GDB_MAX_PACKET, Timeout);
    if (n == GDB_RX_TIMEOUT) {
      continue;
    }
    if (n == GDB_RX_BREAK) {
      OUT_Printf("Debugger requested to halt target...\n");
      GDB_HandleBreakIn(pCtx);
      continue;
    }
    if (n < 0) {
      OUT_Printf("GDB closed TCP/IP connection (Socket %d)\n", (int)pCtx->Socket.load());
      break;
    }
    GDB_DispatchPacket(pCtx, pCtx->acPacket, (uint32_t)n);
  }
}

}  // namespace

uint32_t GDB_HandleConnection(void* p) {
  GDB_INIT_CONTEXT Init = *static_cast<GDB_INIT_CONTEXT*>(p);
  SYS_MEM_Free(p);
  GDB_CONTEXT* pCtx = GDB_CreateContext(Init.Socket);
  if (pCtx == nullptr) {
    SYS_SOCKET_Close(Init.Socket);
    GDB_ReleaseClientSlot(Init.Slot);
    GDB_CountConnectionThread(-1);
    return 0;
  }
  std::memcpy(pCtx->abAddr, Init.abAddr, Init.IsIPv6 ? 16 : 4);
  pCtx->IsIPv6 = Init.IsIPv6;
  pCtx->IsFirstConnection = (uint32_t)Init.IsFirstConnection;
  pCtx->Slot = Init.Slot;
  GDB_AddClient(pCtx);
  GDB_SetThreadConnection(pCtx);
  pCtx->BGState.store(GDB_BG_STOPPED);
  pCtx->hEvent = SYS_EVENT_Create(0, 0);
  pCtx->pBGLock = SYS_MUTEX_Create(GDB_BG_MUTEX_NAME);
  pCtx->pBGStateLock = SYS_MUTEX_Create(nullptr);
  if (pCtx->hEvent != nullptr && pCtx->pBGLock != nullptr && pCtx->pBGStateLock != nullptr) {
    pCtx->hBGThread = SYS_THREAD_Create(GDB_ChildBGThread, pCtx, nullptr, "GDBChildBGThread", 0);
  }
  int Every = 0;
  const char* sScript = GDBSRV_GetInitScript(&Every);
  if (sScript[0] != '\0' && (Every || pCtx->IsFirstConnection)) {
    GDB_RunScriptFile(pCtx, sScript);
  }
  _PacketLoop(pCtx);
  GDB_SetThreadConnection(nullptr);
  GDB_EndSession(pCtx);
  bool BGEnded = _StopBG(pCtx);
  GDB_RemoveClient(pCtx);
  GDB_CloseConnectionSocket(pCtx);
  if (BGEnded) {
    SYS_MUTEX_Delete(&pCtx->pBGLock);
    SYS_MUTEX_Delete(&pCtx->pBGStateLock);
    SYS_CloseHandle(pCtx->hEvent);
    GDB_FreeContext(pCtx);
  }
  GDB_CountConnectionThread(-1);
  return 0;
}
