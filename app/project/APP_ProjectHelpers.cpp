/*
 * Helpers of project editing that work on copies of project sections: the
 * device's own RAM, the rounding of a work-RAM size for a device, and the
 * sector count of a bank record.
 */
#include "APP.h"

#include <cstring>

#include "PROJ_Internal.h"
#include "PROBEDLL.h"

namespace {

/* Selectable work-RAM sizes in KB, ascending. */
const uint32_t _aRAMSizeKB[] = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024};

}  // namespace

int APP__GetDeviceRAM(int DeviceIndex, uint32_t* pAddr, uint32_t* pSize) {
  *pAddr = 0;
  *pSize = 0;
  int Dll = MCUDB_GetDLLIndex(DeviceIndex);
  if (Dll < 0) {
    return -1;
  }
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  if (VEZOREVI_DEVICE_GetInfo(Dll, &Info) < 0) {
    return -1;
  }
  *pAddr = Info.RAMAddr;
  *pSize = Info.RAMSize;
  return 0;
}

uint32_t APP_RoundRAMSize(uint32_t Size, int DeviceIndex) {
  uint32_t DevAddr = 0, DevSize = 0;
  APP__GetDeviceRAM(DeviceIndex, &DevAddr, &DevSize);
  return APP_RoundRAMSizeFor(Size, DevSize);
}

uint32_t APP_RoundRAMSizeFor(uint32_t Size, uint32_t DevSize) {
  const uint32_t KB = 1024, MB = 1024 * KB;
  uint32_t Default = DevSize == 0 ? MB : (DevSize < KB ? KB : DevSize > MB ? MB : DevSize) & ~(KB - 1);
  if (Size == Default) {
    return Size;
  }
  uint32_t r = Size;  /* below the smallest entry: kept as it is, never enlarged */
  for (uint32_t k : _aRAMSizeKB) {
    if (k * KB <= Size) {
      r = k * KB;
    }
  }
  if (DevSize != 0 && r > DevSize) {
    r = DevSize;  /* never beyond the device's real RAM */
  }
  return r;
}

int APP_GetBankNumSectors(const PROJ_FLASH_BANK* pBank, int BankIndex) {
  if (pBank == nullptr) {
    return -1;
  }
  int n;
  if (pBank->IsInternal) {
    char acLoader[sizeof(pBank->LoaderName)];
    APP_CopyField(acLoader, sizeof(acLoader), pBank->LoaderName, sizeof(pBank->LoaderName));
    n = MCUDB_GetBankNumSectors((int)pBank->DeviceIndex, (uint32_t)BankIndex, acLoader, APP_Report, nullptr);
  } else if (pBank->AutoDetect) {
    n = 0;
  } else {
    n = (int)FLASHDEV_GetNumSectors((int)pBank->DeviceIndex);
  }
  return n < 0 ? 0 : n > PROJ_MAX_SECTORS ? PROJ_MAX_SECTORS : n;
}
