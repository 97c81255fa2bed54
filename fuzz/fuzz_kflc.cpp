/* libFuzzer target: KFLC loader containers and their decompressor. The
 * input is parsed as a container, and its bytes behind a one-byte size
 * choice are decoded as a bare compressed stream. */
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "RAMCODE_DECOMPRESS.h"
#include "fuzz_flash_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  FUZZ_ParseLoader(MCUDB_ParseKFLContainer, pData, Size, nullptr, 0);
  if (Size > 0) {
    std::vector<uint8_t> Out((size_t)(pData[0] & 0x3F) * 1024 + 64);
    RAMCODE_Decompress(pData + 1, (uint32_t)(Size - 1), Out.data(), (uint32_t)Out.size());
  }
  return 0;
}
