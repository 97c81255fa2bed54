/*
 * The global settings as the settings dialog exchanges them with the
 * worker ("Get global settings", "Set global settings"), and the start
 * action kept in the registry under the program's key and value name. A log path given on the command line is a
 * temporary choice: showing it in the dialog and pressing OK must not make
 * it the stored setting.
 */
#include "APP.h"

#include <cstring>

#include "APP_PROGRAM.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

/* The program's registry value of the start action. */
const char* _StartActionValue(void) { return APP_ProgramText(APP_GetProgram()->sStartActionValue); }

/* Stores a log path unless it is the active override's path. */
int _StoreLogPath(const char (&acPath)[512], int Overridden, int (*pfGet)(char*, uint32_t),
                  int (*pfSet)(const char*)) {
  char acNew[512];
  APP_CopyField(acNew, sizeof(acNew), acPath, sizeof(acPath));  /* the record's text need not end */
  if (Overridden) {
    char acOverride[512];
    pfGet(acOverride, sizeof(acOverride));
    if (strcmp(acOverride, acNew) == 0) {
      return 0;
    }
  }
  return pfSet(acNew);
}

}  // namespace

int APP_GetStartAction(void) {
  if (APP_GetRegistryKey()[0] == 0) {
    return 0;  /* a program without a key of its own keeps no start action */
  }
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, APP_GetRegistryKey(), 0);
  if (hKey == nullptr) {
    return 0;
  }
  uint32_t Value = 0, Size = sizeof(Value), Type = 0;
  int r = SYS_REG_QueryValue(hKey, _StartActionValue(), &Type, &Value, &Size);
  SYS_REG_CloseKey(hKey);
  return (r == 0 && Type == SYS_REG_DWORD && Size == sizeof(Value)) ? (int)Value : 0;
}

int APP_SetStartAction(int Action) {
  if (APP_GetRegistryKey()[0] == 0) {
    return -1;
  }
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, APP_GetRegistryKey());
  if (hKey == nullptr) {
    return -1;
  }
  uint32_t Value = (uint32_t)Action;
  SYS_REG_SetValue(hKey, _StartActionValue(), SYS_REG_DWORD, &Value, sizeof(Value));
  SYS_REG_CloseKey(hKey);
  return 0;
}

void APP_ReadGlobalSettings(APP_GLOBAL_SETTINGS* p) {
  if (p == nullptr) {
    return;
  }
  std::memset(p, 0, sizeof(*p));
  SETUP_GetParviLogFile(p->ParviLogFile, sizeof(p->ParviLogFile));
  SETUP_GetZelvoLogFile(p->ZelvoLogFile, sizeof(p->ZelvoLogFile));
  p->AutoSaveProject = SETUP_GetAutoSaveProject();
  p->EnableParviLog = SETUP_GetEnableParviLog(0);
  p->EnableZelvoLog = SETUP_GetEnableZelvoLog(0);
  p->LogLevel = SETUP_GetLogLevel();
  p->StartAction = APP_GetStartAction();
}

int APP_StoreGlobalSettings(const APP_GLOBAL_SETTINGS* p) {
  if (p == nullptr) {
    return -1;
  }
  int aResult[] = {
      _StoreLogPath(p->ParviLogFile, APP_IsParviLogOverridden(), SETUP_GetParviLogFile, SETUP_SetParviLogFile),
      _StoreLogPath(p->ZelvoLogFile, APP_IsZelvoLogOverridden(), SETUP_GetZelvoLogFile, SETUP_SetZelvoLogFile),
      SETUP_SetAutoSaveProject(p->AutoSaveProject),
      SETUP_SetEnableParviLog(p->EnableParviLog),
      SETUP_SetEnableZelvoLog(p->EnableZelvoLog),
      SETUP_SetLogLevel(p->LogLevel),
      APP_SetStartAction(p->StartAction)};
  for (int r : aResult) {
    if (r != 0) {
      return r;
    }
  }
  return 0;
}
