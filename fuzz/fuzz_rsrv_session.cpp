/* libFuzzer target: a client's session stream as the remote server serves
 * it (read, write, write-and-read, lock and unlock), with the probe's
 * transfers going to the simulated probe's raw exchange (one probe with
 * 64 KiB of RAM, fuzz/rsrv_session_probe.json). Per input a fresh session
 * on a socket pair: the input is what the client sends after the greeting,
 * written to the peer end and shut down; a second thread drains the
 * greeting and the answers. The session ends when the stream does, and
 * every lock it took must be released by then. */
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "PROBE.h"
#include "RSRV.h"
#include "RSRV_Session.h"
#include "fuzz_quiet.h"
#include "fuzz_stream_peer.h"

namespace {

bool _Open = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_QuietStdout();
  setenv("SIMPROBE_CONFIG", ZELVO_SOURCE_DIR "/fuzz/rsrv_session_probe.json", 1);
  unsetenv("SIMPROBE_TRACE");
  RSRV_SetDefaults(&RSRV_Settings);
  _Open = VEZOREVI_Open() == nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (!_Open) {
    abort();  /* the simulated library belongs beside this program */
  }
  if (Size > 65536) {
    return 0;
  }
  int aFd[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aFd) != 0) {
    return 0;
  }
  std::thread Peer = FUZZ_StartStreamPeer(aFd[1], pData, Size);
  RSRV_SESSION* pSession = RSRV_NewSession(aFd[0], 0x7F000001u);
  if (pSession != nullptr) {
    RSRV_ServeClient(pSession);
    if (pSession->LockDepth != 0) {
      abort();  /* a lock the session took outlived it */
    }
    RSRV_FreeSession(pSession);
  }
  shutdown(aFd[0], SHUT_RDWR);
  Peer.join();
  close(aFd[0]);
  close(aFd[1]);
  return 0;
}
