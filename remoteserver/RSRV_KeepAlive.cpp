/*
 * The keep-alive phase of a tunnel cycle: status packets about every 5 s
 * while the tunnel server waits for a client, the end packet when one is
 * being connected. Only the end packet lets the cycle go on.
 */
#include "RSRV_Tunnel.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

const int _PacketMs = 10000;  /* no packet for this long ends the phase */

void _End(void) {
  RSRV_LogPrintf(RSRV_LOG_SERVER, "End periodic keep alive");
}

}  // namespace

uint32_t RSRV_KeepAliveDelay(int IsFirst, uint32_t SincePreviousMs) {
  if (IsFirst || SincePreviousMs <= RSRV_KA_PERIOD_MS) {
    return 0;
  }
  return SincePreviousMs - RSRV_KA_PERIOD_MS;
}

int RSRV_KeepAlive(SYS_SOCKET Socket) {
  RSRV_LogPrintf(RSRV_LOG_SERVER, "Begin periodic keep alive");
  bool     First = true;
  uint32_t Last  = 0;
  for (;;) {
    uint8_t ab[5];
    int     r = RSRV_RecvTimed(Socket, ab, sizeof(ab), _PacketMs);
    if (r != (int)sizeof(ab)) {
      if (r >= 0) {
        RSRV_PrintText("Invalid keep alive packet received");
      } else if (r != RSRV_RECV_STOP) {
        RSRV_PrintError("%s during periodic keep alive handling", r == RSRV_RECV_TIMEOUT ? "Timeout" : "Unspecified error");
      }
      _End();
      return -1;
    }
    uint32_t TS = UTIL_LoadU32LE(ab + 1);
    if (ab[0] == RSRV_KA_STATUS) {
      uint32_t Now = SYS_GetTickMs();
      RSRV_LogPrintf(RSRV_LOG_SERVER, "  Received keep alive status packet (TS: %u). Transmission delay: ~%u ms", TS,
                     RSRV_KeepAliveDelay(First, Now - Last));
      First = false;
      Last  = Now;
      continue;
    }
    if (ab[0] == RSRV_KA_END) {
      RSRV_LogPrintf(RSRV_LOG_SERVER, "  Received keep alive end packet (TS: %u)", TS);
      _End();
      return 0;
    }
    RSRV_PrintText("Invalid keep alive packet received");
    _End();
    return -1;
  }
}
