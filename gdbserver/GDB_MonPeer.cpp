/* GDB_MonPeer: who may run the monitor rows that reach host files or the
 * probe library's scripts ("loadbin", "exec"): the local user (a script of
 * the command line, a client on a loopback address), never a remote peer;
 * and the loopback test and address text that semihosting's host-file rule
 * uses as well. */
#include <cstdint>
#include <cstring>

#include "MON_Internal.h"
#include "OUT.h"
#include "UTIL_NET.h"

int GDB_IsLoopbackPeer(const GDB_CONTEXT* pCtx) {
  return pCtx != nullptr ? GDB_IsLoopbackAddr(pCtx->abAddr, pCtx->IsIPv6) : 0;
}

int GDB_IsLoopbackAddr(const uint8_t* a, int IsIPv6) {
  if (!IsIPv6) {
    return a[0] == 127;
  }
  static const uint8_t abLoop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint8_t abMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(a, abLoop, 16) == 0) {
    return 1;
  }
  return std::memcmp(a, abMapped, 12) == 0 && a[12] == 127;
}

void GDB_FormatPeerAddr(const uint8_t* pAddr16, int IsIPv6, char* sBuf, uint32_t BufSize) {
  if (IsIPv6) {
    UTIL_FormatIPv6(pAddr16, sBuf, BufSize);
  } else {
    uint32_t Net = 0;
    std::memcpy(&Net, pAddr16, 4);
    UTIL_FormatIPv4(Net, sBuf, BufSize);
  }
}

bool MON_AllowedForPeer(GDB_CONTEXT* pCtx, const char* sRow, char* sOut, uint32_t OutSize) {
  if (pCtx == nullptr || pCtx->FromScript || GDB_IsLoopbackPeer(pCtx)) {
    return true;
  }
  char acAddr[48];
  GDB_FormatPeerAddr(pCtx->abAddr, pCtx->IsIPv6, acAddr, sizeof(acAddr));
  OUT_Warning("Monitor command '%s' from %s refused: it is allowed for local connections only\n", sRow, acAddr);
  MON_Reply(sOut, OutSize, "ERROR: '%s' is not allowed for remote connections", sRow);
  return false;
}
