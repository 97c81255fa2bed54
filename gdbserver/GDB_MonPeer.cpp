/* GDB_MonPeer: who may run the monitor rows that reach host files or the
 * probe library's scripts ("loadbin", "exec"): the local user (a script of
 * the command line, a client on a loopback address), never a remote peer. */
#include <cstdint>
#include <cstring>

#include "MON_Internal.h"
#include "OUT.h"
#include "UTIL_NET.h"

int GDB_IsLoopbackPeer(const GDB_CONTEXT* pCtx) {
  if (pCtx == nullptr) {
    return 0;
  }
  const uint8_t* a = pCtx->abAddr;
  if (!pCtx->IsIPv6) {
    return a[0] == 127;
  }
  static const uint8_t abLoop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint8_t abMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(a, abLoop, 16) == 0) {
    return 1;
  }
  return std::memcmp(a, abMapped, 12) == 0 && a[12] == 127;
}

bool MON_AllowedForPeer(GDB_CONTEXT* pCtx, const char* sRow, char* sOut, uint32_t OutSize) {
  if (pCtx == nullptr || pCtx->FromScript || GDB_IsLoopbackPeer(pCtx)) {
    return true;
  }
  char acAddr[48];
  if (pCtx->IsIPv6) {
    UTIL_FormatIPv6(pCtx->abAddr, acAddr, sizeof(acAddr));
  } else {
    uint32_t Net = 0;
    std::memcpy(&Net, pCtx->abAddr, 4);
    UTIL_FormatIPv4(Net, acAddr, sizeof(acAddr));
  }
  OUT_Warning("Monitor command '%s' from %s refused: it is allowed for local connections only\n", sRow, acAddr);
  MON_Reply(sOut, OutSize, "ERROR: '%s' is not allowed for remote connections", sRow);
  return false;
}
