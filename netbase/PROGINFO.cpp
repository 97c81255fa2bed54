/*
 * The program's title strings, built once on first use and never changed.
 */
#include "OUT.h"
#include "UTIL.h"
#include "VERSION.h"

#include <mutex>

namespace {

const char _sProgName[] = "Zelvo GDB Server";

std::once_flag _Once;
char _acVersion[16];
char _acFullName[64];
char _acShortName[64];
char _acRegPath[64];

}  // namespace

void PROGINFO_Init(void) {
  std::call_once(_Once, [] {
    UTIL_Snprintf(_acVersion, sizeof(_acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
    UTIL_Snprintf(_acFullName, sizeof(_acFullName), "Kovren %s %s%s", _sProgName, _acVersion, "");
    UTIL_Snprintf(_acShortName, sizeof(_acShortName), "%s %s", _sProgName, _acVersion);
    UTIL_Snprintf(_acRegPath, sizeof(_acRegPath), "Software\\Kovren\\%s", _sProgName);
  });
}

const char* PROGINFO_GetFullName(void) {
  PROGINFO_Init();
  return _acFullName;
}

const char* PROGINFO_GetShortName(void) {
  PROGINFO_Init();
  return _acShortName;
}

const char* PROGINFO_GetVersion(void) {
  PROGINFO_Init();
  return _acVersion;
}

const char* PROGINFO_GetRegPath(void) {
  PROGINFO_Init();
  return _acRegPath;
}
