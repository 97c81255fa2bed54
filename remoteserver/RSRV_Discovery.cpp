/*
 * The discovery responder of the LAN listener: one thread
 * "RemoteServerUDPCheck" per LAN cycle, from the first accepted client
 * until the last session is gone, answering "Discover" datagrams on UDP
 * port 19020 so that probe libraries list this server. It answers the
 * sender of each request only and reports nothing; a responder that cannot
 * bind the port simply never answers.
 */
#include "RSRV_Tunnel.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "SYS_SOCKET.h"

#include <string.h>

#include <atomic>
#include <new>

struct RSRV_RESPONDER {
  std::atomic<uint32_t> Stop{0};
  SYS_HANDLE            hThread = nullptr;
};

namespace {

const int  _WaitMs      = 20;
const char _sDesc[]     = "RSRV: Discovery responder";
const char _sRequest[8] = {'D', 'i', 's', 'c', 'o', 'v', 'e', 'r'};

uint32_t _ThreadHandleUDPCheck(void* p) {
  RSRV_RESPONDER* pResponder = static_cast<RSRV_RESPONDER*>(p);
  SYS_SOCKET      Socket     = SYS_SOCKET_CreateUDP();
  if (Socket < 0) {
    return 0;
  }
  SYS_SOCKET_Bind(Socket, 0, RSRV_DISCOVER_PORT);  /* a port in use: no answers */
  SYS_SOCKET_SetTimeouts(Socket, 10, 10);
  uint8_t abReply[RSRV_DISCOVER_REPLY_SIZE];
  RSRV_BuildDiscoverReply(abReply);
  while (pResponder->Stop.load(std::memory_order_acquire) == 0) {
    if (SYS_SOCKET_WaitReadable(Socket, _WaitMs) <= 0) {
      continue;
    }
    uint8_t  ab[RSRV_DISCOVER_REQ_SIZE + 1];  /* one more: a longer datagram is not a request */
    uint32_t Addr = 0;
    int      Port = 0;
    int      n    = SYS_SOCKET_RecvFrom(Socket, ab, (int)sizeof(ab), &Addr, &Port);
    if (RSRV_IsDiscoverRequest(ab, n)) {
      SYS_SOCKET_SendTo(Socket, abReply, (int)sizeof(abReply), Addr, Port);
    }
  }
  SYS_SOCKET_Close(Socket);
  return 0;
}

}  // namespace

int RSRV_IsDiscoverRequest(const uint8_t* pData, int NumBytes) {
  return NumBytes == RSRV_DISCOVER_REQ_SIZE && memcmp(pData, _sRequest, sizeof(_sRequest)) == 0 && pData[8] == 0;
}

void RSRV_BuildDiscoverReply(uint8_t* p) {
  memset(p, 0, RSRV_DISCOVER_REPLY_SIZE);
  memcpy(p, "Found", 5);
  memset(p + 16, 0xFF, 4);
  memset(p + 32, 0xFF, 6);
  memset(p + 48, 0xFF, 8);
  memcpy(p + 64, "Zelvo", 5);
}

RSRV_RESPONDER* RSRV_StartResponder(void) {
  void* p = SYS_MEM_Alloc(sizeof(RSRV_RESPONDER), _sDesc);
  if (p == nullptr) {
    return nullptr;
  }
  RSRV_RESPONDER* pResponder = new (p) RSRV_RESPONDER();
  pResponder->hThread = SYS_THREAD_Create(_ThreadHandleUDPCheck, pResponder, nullptr, "RemoteServerUDPCheck", 0);
  if (pResponder->hThread == nullptr) {
    pResponder->~RSRV_RESPONDER();
    SYS_MEM_Free(p);
    return nullptr;
  }
  return pResponder;
}

void RSRV_StopResponder(RSRV_RESPONDER* pResponder) {
  if (pResponder == nullptr) {
    return;
  }
  pResponder->Stop.store(1, std::memory_order_release);
  SYS_EVENT_Wait(pResponder->hThread, SYS_INFINITE);
  SYS_CloseHandle(pResponder->hThread);
  pResponder->~RSRV_RESPONDER();
  SYS_MEM_Free(pResponder);
}
