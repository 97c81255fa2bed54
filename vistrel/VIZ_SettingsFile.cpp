/*
 * VIZ_SETTINGSFILE over the foundation's settings store. The ready flag is
 * set only after a successful open: a file the store could not load is
 * never written (the store refuses, and so does every accessor here).
 */
#include <string.h>

#include <atomic>

#include "PRINTF.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_SETTINGSFILE.h"

namespace {

// Opens one settings file in the application data folder and passes reads and writes on to the
// SETTINGS store. VIZ_SETTINGSFILE_Open has to succeed first; until then, and after
// VIZ_SETTINGSFILE_Close, the getters and the setter return -1.
std::atomic<int> _Ready{0};
char             _acPath[260];

void _OnError(const char* sText) { APP_ShowErrorBox(sText); }

}  // namespace

int VIZ_SETTINGSFILE_Open(const char* sName) {
  char acDir[260];
  if (sName == nullptr || sName[0] == 0) {
    return -1;
  }
  // An empty name returned above without closing anything; from here on a failure leaves the file
  // not ready.
  _Ready.store(0);
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0) {
    APP_ShowErrorBox("Could not open settings file\nThe application data folder cannot be created!");
    return -1;
  }
  size_t n = strlen(acDir);
  // Adds a slash only if the folder lacks one. A result of 259 or more counts as too long for the
  // 260-byte buffer.
  if (PRINTF_Snprintf(_acPath, sizeof(_acPath), "%s%s%s", acDir, (n > 0 && acDir[n - 1] == '/') ? "" : "/", sName) >=
      (int)sizeof(_acPath) - 1) {
    APP_ShowErrorBox("Could not open settings file\nPath too long!");
    _acPath[0] = 0;
    return -1;
  }
  // Ends a store left from an earlier open before the rules and the path of the new one are set.
  SETTINGS_Exit();
  SETTINGS_SetFileRules(VIZ_SETTINGSFILE_MAX_SIZE, 1);
  if (SETTINGS_Init(_acPath, _OnError) != 0) {
    return -1;
  }
  _Ready.store(1);
  return 0;
}

void VIZ_SETTINGSFILE_Close(void) {
  _Ready.store(0);
  SETTINGS_Exit();
}

int VIZ_SETTINGSFILE_IsReady(void) { return _Ready.load(); }

const char* VIZ_SETTINGSFILE_GetPath(void) { return _acPath; }

int VIZ_SETTINGSFILE_GetInt(const char* sSection, const char* sKey, int32_t* pValue) {
  int32_t v = 0;
  if (!_Ready.load() || pValue == nullptr) {
    return -1;
  }
  if (SETTINGS_GetInt(sSection, sKey, &v) != 0) {
    return -1;
  }
  // Negative numbers count as errors, and *pValue then keeps what the caller had in it.
  if (v < 0) {
    APP_ShowErrorBox("Expected a value >= 0");
    return -1;
  }
  *pValue = v;
  return 0;
}

int VIZ_SETTINGSFILE_GetString(const char* sSection, const char* sKey, char* sOut, uint32_t Size) {
  // The output is emptied first, so it is a valid string even when the file is not ready.
  if (sOut != nullptr && Size > 0) {
    sOut[0] = 0;
  }
  if (!_Ready.load() || sOut == nullptr || Size == 0) {
    return -1;
  }
  return SETTINGS_GetString(sSection, sKey, sOut, Size) == 0 ? 0 : -1;
}

int VIZ_SETTINGSFILE_SetString(const char* sSection, const char* sKey, const char* sText) {
  if (!_Ready.load() || sSection == nullptr || sKey == nullptr || sText == nullptr) {
    return -1;
  }
  // For example, a key of 10 and a text of 20 characters need 35.
  if (strlen(sKey) + strlen(sText) + 5 > VIZ_SETTINGSFILE_MAX_LINE) {  /* key, '="', '"', CR LF */
    char ac[400];
    PRINTF_Snprintf(ac, sizeof(ac), "Could not save file [%s]\nThe value of \"%.100s\" is too long!", _acPath, sKey);
    APP_ShowErrorBox(ac);
    return -1;
  }
  return SETTINGS_SetString(sSection, sKey, sText) == 0 ? 0 : -1;
}
