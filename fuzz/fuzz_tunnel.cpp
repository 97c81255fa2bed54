/* libFuzzer target: what a hostile tunnel server (and the client behind it)
 * sends the remote server. Input: byte 0 picks the road (bit 0: the legacy
 * registration instead of the TLV one; bit 1: a tunnel name instead of the
 * serial number; bit 2: password protection), then the bytes the server
 * receives, in order: the registration answers, the keep-alive packets up
 * to the end packet, and a client's 32-byte answer to a password challenge
 * (received whole or refused).
 * The peer closes after the last byte, so every read ends. */
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "RSRV.h"
#include "RSRV_Tunnel.h"
#include "SYS_SOCKET.h"
#include "fuzz_quiet.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_QuietStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 1 || Size > 4096) {
    return 0;
  }
  RSRV_SetDefaults(&RSRV_Settings);
  RSRV_Settings.IdentifyByName = (pData[0] & 2) != 0;
  std::strcpy(RSRV_Settings.acTunnelName, "fuzz");
  RSRV_Settings.UsePassword = (pData[0] & 4) != 0;
  std::strcpy(RSRV_Settings.acTunnelPassword, "secret");
  int aFd[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aFd) != 0) {
    return 0;
  }
  /* the whole stream fits the socket buffer: written at once, then closed */
  if (write(aFd[1], pData + 1, Size - 1) != (ssize_t)(Size - 1)) {
    std::abort();
  }
  shutdown(aFd[1], SHUT_WR);
  SYS_SOCKET s = aFd[0];
  int r = (pData[0] & 1) != 0 ? RSRV_RegisterLegacy(s) : RSRV_RegisterTLV(s);
  if (r != 0 && r != RSRV_REG_REFUSED && r != RSRV_REG_TRANSFER) {
    std::abort();
  }
  if (r == 0) {
    RSRV_KeepAlive(s);
    uint8_t abGot[RSRV_ANSWER_SIZE];  /* the answer is only compared: its bytes are never parsed */
    int n = RSRV_RecvTimed(s, abGot, sizeof(abGot), 0);
    if (n != (int)sizeof(abGot) && n != RSRV_RECV_ERROR && n != RSRV_RECV_TIMEOUT) {
      std::abort();
    }
  }
  close(aFd[0]);
  close(aFd[1]);
  return 0;
}
