/* libFuzzer target: CMSIS flash algorithms and KFL loaders as ELF images in
 * memory, with and without a loader description that bounds or replaces
 * their sector layout. */
#include <stddef.h>
#include <stdint.h>

#include "fuzz_flash_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  static const FLASH_SECTOR_REGION aDesc[] = {{6, 0x1000, 0}, {2, 0x8000, 0}, {0, 0, 0}};
  FUZZ_ParseLoader(MCUDB_ParseCMSISElf, pData, Size, nullptr, 0);
  FUZZ_ParseLoader(MCUDB_ParseCMSISElf, pData, Size, aDesc, 0);
  FUZZ_ParseLoader(MCUDB_ParseCMSISElf, pData, Size, aDesc, 1);
  return 0;
}
