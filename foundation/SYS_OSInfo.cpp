/*
 * The Windows version code, read from the local machine's
 * "SOFTWARE\Microsoft\Windows NT\CurrentVersion" key of the registry store.
 * A store without that key (every plain Linux machine) gives SYS_OS_UNKNOWN.
 */
#include "SYS.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

static const struct {
  const char* sText;
  uint32_t    Code;
} _aVersion[] = {
  {"11.0", SYS_OS_11_0}, {"10.0", SYS_OS_10_0}, {"6.3", SYS_OS_6_3}, {"6.2", SYS_OS_6_2}, {"6.1", SYS_OS_6_1},
  {"6.0", SYS_OS_6_0},   {"5.2", SYS_OS_5_2},   {"5.1", SYS_OS_5_1}, {"5.0", SYS_OS_5_0},
};

/* Reads a text value into the buffer (terminated); 0 or a registry error. */
static int _ReadText(SYS_HKEY hKey, const char* sName, char* sBuffer, uint32_t BufferSize) {
  uint32_t Size = BufferSize - 1;
  int r = SYS_REG_QueryValue(hKey, sName, nullptr, sBuffer, &Size);
  sBuffer[r == 0 ? Size : 0] = '\0';
  return r;
}

uint32_t SYS_GetOSVersion(void) {
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0);
  if (hKey == nullptr) {
    return SYS_OS_UNKNOWN;
  }
  char acVersion[65];
  uint32_t Code = SYS_OS_UNKNOWN;
  if (_ReadText(hKey, "CurrentVersion", acVersion, sizeof(acVersion)) == 0) {
    if (strcasecmp(acVersion, "6.3") == 0 && SYS_REG_QueryValue(hKey, "CurrentMajorVersionNumber", nullptr, nullptr, nullptr) == 0) {
      char acBuild[33];
      if (_ReadText(hKey, "CurrentBuildNumber", acBuild, sizeof(acBuild)) != 0) {
        strcpy(acVersion, "10.0");
      } else {
        strcpy(acVersion, strtoul(acBuild, nullptr, 10) >= 22000 ? "11.0" : "10.0");
      }
    }
    for (const auto& Row : _aVersion) {
      if (strcasecmp(acVersion, Row.sText) == 0) {
        Code = Row.Code;
        break;
      }
    }
  }
  SYS_REG_CloseKey(hKey);
  return Code;
}
