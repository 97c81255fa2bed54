/* libFuzzer target of the connection server's connection-info parser: the
 * input is what a peer sends, parsed through the stream over a socket pair
 * (the first byte picks the flags). A string that parses is built again as
 * a child's string and must parse back to the same record. */
#include <cstring>

#include "CONNSRV_PROTOCOL.h"
#include "fuzz_connsrv_common.h"

namespace {
void _NoLog(void*, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OUT_SetConsoleWriter(FUZZ_ConnDiscardConsole);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 1 || Size > 65536) {
    return 0;
  }
  int aFd[2];
  SOCKSTREAM Stream;
  if (!FUZZ_ConnStream(pData + 1, Size - 1, aFd, &Stream)) {
    return 0;
  }
  CONNSRV_PEER_INFO Info;
  int r = CONNSRV_ReadFeatureString(&Stream, &Info, nullptr, _NoLog, -1, pData[0] & 3u);
  if (r == 0 && Info.acIdent[sizeof(Info.acIdent) - 1] == 0 && strlen(Info.acProc) < sizeof(Info.acProc)) {
    CONNSRV_FEATURE_STRING f = {CONNSRV_CONN_CHILD, "P", CONNSRV_VERSION, Info.Port, 9, Info.PortCP, Info.HostIF,
                                Info.acIdent};
    char ac[CONNSRV_FEATURE_SIZE];
    int n = CONNSRV_BuildFeatureString(&f, ac, sizeof(ac), nullptr);
    if (n > 0) {
      int b[2];
      SOCKSTREAM s2;
      if (FUZZ_ConnStream(reinterpret_cast<const uint8_t*>(ac), (size_t)n + 1, b, &s2)) {
        CONNSRV_PEER_INFO Again;
        if (CONNSRV_ReadFeatureString(&s2, &Again, nullptr, _NoLog, -1, 0) != 0 || Again.Port != Info.Port ||
            Again.PortCP != Info.PortCP || Again.HostIF != Info.HostIF || strcmp(Again.acIdent, Info.acIdent) != 0) {
          abort();  /* what a server sends must read back as it was */
        }
        close(b[0]);
        close(b[1]);
      }
    }
  }
  close(aFd[0]);
  close(aFd[1]);
  return 0;
}
