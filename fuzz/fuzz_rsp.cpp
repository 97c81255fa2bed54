/* libFuzzer target of the GDB server's packet layer: framing and every
 * packet handler, with the target layer connected to the simulated probe
 * (a virtual core, fuzz/rsp_target.json). Per input a fresh connection in
 * no-ack mode over a socket pair: the input is written to the peer end
 * and shut down, packets are received and dispatched until the input ends,
 * the replies are drained by a second thread, and the connection's
 * breakpoints and watchpoints are removed as a closing connection does.
 * Monitor commands (qRcmd) run with the parse-only seam of the rows that
 * wait or reach the host. Semihosting is set up, and each input starts
 * with a File-I/O request of a type chosen by its size pending, so "F"
 * replies and the read-character marker writes reach their parsers and
 * the reply hook (once an input switched semihosting on). */
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>

#include "GDB.h"
#include "SEMI.h"
#include "fuzz_gdb_common.h"

namespace {

bool _Connected = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  _Connected = FUZZ_GdbConnect("fuzz_rsp");
  SEMI_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (!_Connected) {
    abort();
  }
  int aFd[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aFd) != 0) {
    return 0;
  }
  GDB_CONTEXT* pCtx = GDB_CreateContext(aFd[0]);
  if (pCtx == nullptr) {
    close(aFd[0]);
    close(aFd[1]);
    return 0;
  }
  pCtx->NoAckMode = 1;
  SEMI_TEST_SetRequest((uint32_t)(Size % 13));
  std::thread Peer([&] {
    size_t Done = 0;
    while (Done < Size) {
      ssize_t n = send(aFd[1], pData + Done, Size - Done, MSG_NOSIGNAL);
      if (n <= 0) {
        break;
      }
      Done += (size_t)n;
    }
    shutdown(aFd[1], SHUT_WR);
    char ac[65536];
    while (recv(aFd[1], ac, sizeof(ac), 0) > 0) {
    }
  });
  for (;;) {
    int n = GDB_ReceivePacket(pCtx, pCtx->acPacket, GDB_MAX_PACKET, -1);
    if (n == GDB_RX_BREAK) {
      GDB_HandleBreakIn(pCtx);
      continue;
    }
    if (n < 0) {
      break;
    }
    GDB_DispatchPacket(pCtx, pCtx->acPacket, (uint32_t)n);
  }
  GDB_EndSession(pCtx);
  shutdown(aFd[0], SHUT_RDWR);
  Peer.join();
  close(aFd[0]);
  close(aFd[1]);
  GDB_FreeContext(pCtx);
  return 0;
}
