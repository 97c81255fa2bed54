/* libFuzzer target: a datagram at the remote server's discovery port. Only
 * the exact request is answered; the reply is built in a buffer of its own
 * size. */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "RSRV_Tunnel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  std::vector<uint8_t> Datagram(pData, pData + Size);  /* exactly the bytes that came */
  if (RSRV_IsDiscoverRequest(Datagram.data(), (int)Datagram.size()) != 0) {
    if (Size != RSRV_DISCOVER_REQ_SIZE) {
      std::abort();
    }
    std::vector<uint8_t> Reply(RSRV_DISCOVER_REPLY_SIZE);
    RSRV_BuildDiscoverReply(Reply.data());
  }
  return 0;
}
