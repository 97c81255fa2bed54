/* libFuzzer target: the flash-device list "Flash.csv": the text is parsed,
 * every chip is looked up and walked, and the list is emptied again. */
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "FLASHDEV.h"
#include "FLASHDEV_Internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  std::vector<char> Text(pData, pData + Size);
  Text.push_back(0);
  FLASHDEV_ParseText(Text.data());
  for (int i = 0; i < FLASHDEV_GetNumDevices() && i < 64; i++) {
    FLASHDEV_INFO Info;
    FLASHDEV_GetDeviceInfo(i, &Info);
    FLASHDEV_FindDevice(Info.sName);
    uint32_t Addr = 0, Size32 = 0, n = FLASHDEV_GetNumSectors(i);
    for (uint32_t s = 0; s < n && s < 1024; s++) {
      FLASHDEV_GetSectorInfo(i, 0x60000000, 2, s, &Addr, &Size32);
    }
    FLASHDEV_GetFlashSize(i, 1, 1);
  }
  FLASHDEV_Reset();
  return 0;
}
