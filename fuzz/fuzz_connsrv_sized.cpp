/* libFuzzer target of the size-prefixed structures of the connection
 * protocol: the first two bytes pick the server's size (4 to 1027), the
 * rest is a stream of structures read until it ends. Each read gives the
 * client's size (at least 4) and leaves the server's size in the field. */
#include <cstring>
#include <vector>

#include "fuzz_connsrv_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OUT_SetConsoleWriter(FUZZ_ConnDiscardConsole);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 2 || Size > 65536) {
    return 0;
  }
  uint32_t ServerSize = 4u + ((uint32_t)pData[0] | (uint32_t)(pData[1] & 3u) << 8);
  int aFd[2];
  SOCKSTREAM Stream;
  if (!FUZZ_ConnStream(pData + 2, Size - 2, aFd, &Stream)) {
    return 0;
  }
  std::vector<uint8_t> Struct(ServerSize);
  for (;;) {
    int r = SOCKSTREAM_ReadSizedStruct(&Stream, Struct.data(), ServerSize);
    if (r < 0) {
      break;
    }
    uint32_t Field;
    memcpy(&Field, Struct.data(), 4);
    if (r < 4 || Field != ServerSize) {
      abort();
    }
  }
  close(aFd[0]);
  close(aFd[1]);
  return 0;
}
