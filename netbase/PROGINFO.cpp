/*
 * The program's title strings, built once on first use and never changed.
 * The construction from a product name serves every program of the suite.
 */
#include "OUT.h"
#include "UTIL.h"
#include "VERSION.h"

#include <mutex>

namespace {

const char _sProgName[] = "Zelvo GDB Server";

std::once_flag  _Once;
PROGINFO_TITLES _Titles;

}  // namespace

void PROGINFO_BuildTitles(PROGINFO_TITLES* p, const char* sProduct) {
  UTIL_Snprintf(p->acVersion, sizeof(p->acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
  UTIL_Snprintf(p->acFullName, sizeof(p->acFullName), "Kovren %s %s%s", sProduct, p->acVersion, "");
  UTIL_Snprintf(p->acShortName, sizeof(p->acShortName), "%s %s", sProduct, p->acVersion);
  UTIL_Snprintf(p->acRegPath, sizeof(p->acRegPath), "Software\\Kovren\\%s", sProduct);
}

void PROGINFO_Init(void) {
  std::call_once(_Once, [] { PROGINFO_BuildTitles(&_Titles, _sProgName); });
}

const char* PROGINFO_GetFullName(void) {
  PROGINFO_Init();
  return _Titles.acFullName;
}

const char* PROGINFO_GetShortName(void) {
  PROGINFO_Init();
  return _Titles.acShortName;
}

const char* PROGINFO_GetVersion(void) {
  PROGINFO_Init();
  return _Titles.acVersion;
}

const char* PROGINFO_GetRegPath(void) {
  PROGINFO_Init();
  return _Titles.acRegPath;
}
