/*
 * The check of a project's work RAM against the device information of the
 * probe library, made while a file is read: outdated RAM settings are
 * updated when the user agrees (or asked to remember the answer, or the
 * command line asked for updates). The remembered answer lives in the
 * registry value "SavedRAMUpdateHandlingChoice" of the program's key.
 */
#include "PROJ_Internal.h"

#include "APP.h"
#include "UTIL.h"

namespace {

const char kChoiceValue[] = "SavedRAMUpdateHandlingChoice";

uint32_t _GetChoice(void) {
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, APP_GetRegistryKey(), 0);
  uint32_t Value = 0, Size = sizeof(Value), Type = 0;
  if (hKey == nullptr) {
    return PROJ_RAM_CHOICE_ASK;
  }
  int r = SYS_REG_QueryValue(hKey, kChoiceValue, &Type, &Value, &Size);
  SYS_REG_CloseKey(hKey);
  return r == 0 && Type == SYS_REG_DWORD && Size == sizeof(Value) ? Value : PROJ_RAM_CHOICE_ASK;
}

int _SetChoice(uint32_t Value) {
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, APP_GetRegistryKey());
  if (hKey == nullptr) {
    return -1;
  }
  int r = SYS_REG_SetValue(hKey, kChoiceValue, SYS_REG_DWORD, &Value, sizeof(Value));
  SYS_REG_CloseKey(hKey);
  return r == 0 ? 0 : -1;
}

}  // namespace

int PROJ_AskRAMInfoUpdate(const char* sDeviceName) {
  char acText[1024];
  PRINTF_Snprintf(acText, sizeof(acText),
                  "This project contains outdated RAM information.\nThis is due to an update of the RAM information "
                  "for \"%s\" inside the Zelvo DLL.\nIf you experience problems while flashing, we recommend to let "
                  "Parvi update the RAM information.\n\nWould you like Parvi to automatically update your project?",
                  sDeviceName != nullptr ? sDeviceName : "");
  int Remember = 0;
  int a = APP_MessageBox("Project auto-update", nullptr, acText, "Update project", "Do not update project", 1,
                         "Remember this choice", &Remember, APP_BOX_QUESTION, -1, -1);
  if (Remember && (a == 0 || a == 1)) {
    if (_SetChoice(a == 0 ? PROJ_RAM_CHOICE_UPDATE : PROJ_RAM_CHOICE_KEEP) != 0) {
      APP_ErrorOut("Failed to save auto-update choice for the future!");
    }
  }
  return a == 0 ? 1 : 0;
}

int PROJ_CheckRAMInfoUpdate(PROJ_CPU* pCpu) {
  uint32_t Addr = 0, Size = 0;
  if (pCpu == nullptr || APP__GetDeviceRAM((int)pCpu->DeviceIndex, &Addr, &Size) != 0) {
    return PROJ_ERR_GENERAL;
  }
  if (Size == 0) {
    return 0;  /* the library knows no RAM of the device (a generic core): nothing to compare */
  }
  if (pCpu->RAMAddr == Addr && pCpu->RAMSize == APP_RoundRAMSize(Size, (int)pCpu->DeviceIndex)) {
    return 0;
  }
  char acName[256];
  if (MCUDB_GetDeviceDisplayName((int)pCpu->DeviceIndex, acName, sizeof(acName)) != 0) {
    return PROJ_ERR_GENERAL;
  }
  if (!APP_IsAutoUpdateProject()) {
    uint32_t Choice = _GetChoice();
    if (Choice == PROJ_RAM_CHOICE_KEEP) {
      return 0;
    }
    if (Choice != PROJ_RAM_CHOICE_UPDATE && !PROJ_AskRAMInfoUpdate(acName)) {
      return 0;
    }
  }
  pCpu->RAMAddr = Addr;
  pCpu->RAMSize = Size;
  pCpu->UseCustomRAM = 0;
  return 1;
}
