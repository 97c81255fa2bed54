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

#include <cstdint>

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
  SEMI_TEST_SetRequest((uint32_t)(Size % 13));
  FUZZ_GdbServeStream(pData, Size);
  return 0;
}
