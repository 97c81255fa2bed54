/*
 * The plain transport of a client session and the greeting that opens
 * every connection (never encrypted).
 */
#include "RSRV.h"
#include "RSRV_Session.h"
#include "SYS.h"
#include "UTIL.h"
#include "UTIL_NET.h"

#include <string.h>

namespace {

const int _WaitMs = 20;  /* a receive looks at the stop request this often */

}  // namespace

int RSRV_Send(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes) {
  return SYS_SOCKET_Send(pSession->Socket, pData, (int)NumBytes);
}

int RSRV_Recv(RSRV_SESSION* pSession, void* pData, uint32_t NumBytes) {
  uint8_t* p   = static_cast<uint8_t*>(pData);
  uint32_t Got = 0;
  while (Got < NumBytes) {
    if (pSession->StopRequest.load(std::memory_order_acquire) != 0) {
      return 1;
    }
    if (pSession->FirstCommandDue != 0 && SYS_GetTickMs() - pSession->GreetingMs >= RSRV_FIRST_COMMAND_MS) {
      /* an idle connection must not hold one of the few sessions */
      char acPeer[20];
      UTIL_FormatIPv4(WS2_htonl(pSession->PeerAddr), acPeer, sizeof(acPeer));
      RSRV_Print("Conn. %d: Closed, no command from %s within %u s of the greeting.", (int)pSession->Socket, acPeer,
                 RSRV_FIRST_COMMAND_MS / 1000u);
      pSession->FirstCommandDue = 0;
      return 1;
    }
    int r = SYS_SOCKET_WaitReadable(pSession->Socket, _WaitMs);
    if (r < 0) {
      return 1;
    }
    if (r == 0) {
      continue;
    }
    r = SYS_SOCKET_Receive(pSession->Socket, p + Got, (int)(NumBytes - Got));
    if (r <= 0) {
      return 1;  /* closed by the peer, reset or broken */
    }
    Got += (uint32_t)r;
  }
  return 0;
}

int RSRV_SendGreeting(SYS_SOCKET Socket, uint8_t Code, const char* sMessage) {
  uint8_t  ab[4 + RSRV_MAX_GREETING + 4 + 256];
  uint32_t Len = RSRV_BuildGreetingText((char*)ab + 4, RSRV_MAX_GREETING) + 1;  /* with its zero */
  ab[0] = Code;
  ab[1] = (uint8_t)(RSRV_PROTOCOL_ID & 0xFF);
  ab[2] = (uint8_t)(RSRV_PROTOCOL_ID >> 8);
  ab[3] = (uint8_t)Len;
  uint32_t n = 4 + Len;
  if (Code != RSRV_GREET_SESSION && sMessage != nullptr) {
    uint32_t MsgLen = (uint32_t)strnlen(sMessage, sizeof(ab) - n - 5) + 1;
    UTIL_StoreU32LE(ab + n, MsgLen);
    memcpy(ab + n + 4, sMessage, MsgLen - 1);
    ab[n + 4 + MsgLen - 1] = 0;
    n += 4 + MsgLen;
  }
  return SYS_SOCKET_Send(Socket, ab, (int)n) == (int)n ? 0 : -1;
}
