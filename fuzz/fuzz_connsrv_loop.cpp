/* libFuzzer target of the connection server's command loop: a master in
 * this process with the simulated probe behind it (fuzz/connsrv_target.json);
 * per input a fresh connection over a socket pair that sends a client's
 * connection-info string and then the input as its command stream, served
 * until the stream ends, the replies drained by a second thread. Child
 * servers cannot be started here (the program's path is made to lead
 * nowhere once the library is loaded), so a request for one is answered
 * at once. */
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>

#include "DLLSRV_APICALL.h"
#include "DLLSRV_Internal.h"
#include "OUT.h"
#include "PROBEDLL.h"

namespace {

bool _Started = false;

void _Discard(const char*, const char*) {}
int _NoBox(const char*, const char*, uint32_t) { return SYS_IDOK; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SIMPROBE_CONFIG", ZELVO_SOURCE_DIR "/fuzz/connsrv_target.json", 1);
  unsetenv("SIMPROBE_TRACE");
  unsetenv(DLLSRV_ENV_CHILD_OUTPUT);
  OUT_SetConsoleWriter(_Discard);
  PROBEDLL_Load(1);  /* beside this program, before its path is bent below */
  SYS_SetMessageBoxHandler(_NoBox);
  SYS_TEST_SetExePath("/nonexistent/ZelvoConnServer");
  DLLSRV_SetApiTable(DLLSRV_GetApiTable(), ZELVO_CONN_SRV_CMD_NUM_API_CALLS);
  DLLSRV_CONFIG Config = {};
  Config.Mode = DLLSRV_MODE_MASTER;
  Config.Port = 0;  /* a free port: nothing connects to it */
  _Started = DLLSRV_Init(&Config) == 0;
  if (!_Started) {
    std::fprintf(stderr, "fuzz_connsrv_loop: the server did not start\n");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (!_Started) {
    abort();
  }
  int aFd[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, aFd) != 0) {
    return 0;
  }
  CONN_INFO* pConn = DLLSRV_NewConnection(aFd[0]);
  if (pConn == nullptr) {
    close(aFd[1]);
    return 0;
  }
  DLLSRV_LinkConnection(pConn);
  std::thread Peer([&] {
    static const char s_acHello[] = "ConnType=1;Proc=fuzz;PPath=/fuzz;Ver=96400;AppType=5";
    ssize_t n = send(aFd[1], s_acHello, sizeof(s_acHello), MSG_NOSIGNAL);
    for (size_t Done = 0; n > 0 && Done < Size; Done += (size_t)n) {
      n = send(aFd[1], pData + Done, Size - Done, MSG_NOSIGNAL);
    }
    shutdown(aFd[1], SHUT_WR);
    char ac[65536];
    while (recv(aFd[1], ac, sizeof(ac), 0) > 0) {
    }
  });
  DLLSRV_ServeConnection(pConn);  /* unlinks, frees and closes end 0 */
  Peer.join();
  close(aFd[1]);
  return 0;
}
