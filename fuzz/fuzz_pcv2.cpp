/* libFuzzer target: "PCV2" parameter containers: both entries the flash
 * engine reads, each byte of the data the reader hands back. */
#include <stddef.h>
#include <stdint.h>

#include "MCUDB_Internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  static const struct {
    const char* sName;
    uint32_t    MinSize;
  } aEntry[] = {{"FLASH_AlgoParams", 40}, {"FLASH_CFIConfig", 20}, {"", 0}};
  for (const auto& e : aEntry) {
    const uint8_t* p = nullptr;
    uint32_t n = 0;
    if (MCUDB_FindPCV2Entry(pData, (uint32_t)Size, e.sName, e.MinSize, &p, &n) == 0) {
      volatile uint32_t Sum = 0;
      for (uint32_t i = 0; i < n; i++) {
        Sum += p[i];
      }
      (void)Sum;
    }
  }
  return 0;
}
