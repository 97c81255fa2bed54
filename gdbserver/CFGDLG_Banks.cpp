/* CFGDLG_Banks: the flash banks of the dialog's device and the loaders the
 * probe library offers for each bank, every loader checked through the
 * library's entry 59 before the dialog may offer it. */
#include <cstring>

#include "CFGDLG.h"
#include "GDBGUI.h"
#include "PROBEDLL.h"

int CFGDLG_ReadBanks(const char* sDeviceName, CFGDLG_BANK* paBank) {
  if (sDeviceName == nullptr || sDeviceName[0] == '\0') {
    return -1;
  }
  ZELVO_DEVICE_INFO Info;
  int Index = GDBGUI_ReadDeviceInfo(sDeviceName, &Info, 0);
  if (Index < 0) {
    return -1;
  }
  auto* pfCheck = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(ZELVO_GetpFunc(CFGDLG_ENTRY_LOADER_INFO));
  if (pfCheck == nullptr) {
    return -1;
  }
  uint32_t NumBanks = GDBGUI_CountBanks(&Info);
  for (uint32_t b = 0; b < NumBanks; ++b) {
    CFGDLG_BANK& B = paBank[b];
    B.BaseAddr = Info.aBank[b].BaseAddr;
    B.sName = Info.aBank[b].sName;
    B.NumLoaders = 0;
    for (uint32_t i = 0; i < CFGDLG_MAX_LOADERS; ++i) {
      const char* sLoader = ZELVO_DEVICE_GetLoaderName(Index, B.BaseAddr, i);
      if (sLoader == nullptr) {
        break;
      }
      ZELVO_LOADER_INFO Loader;
      std::memset(&Loader, 0, sizeof(Loader));
      Loader.SizeOfStruct = sizeof(Loader);
      if (pfCheck(Index, B.BaseAddr, sLoader, &Loader) < 0) {
        return -1;  /* a loader the library refuses: no bank is offered */
      }
      B.asLoader[B.NumLoaders++] = sLoader;
    }
  }
  return (int)NumBanks;
}
