/*
 * MEMV_Version: Dunmo's version, title and registry-key texts, built once
 * from the suite's version (VERSION.h) by the shared title builder.
 */
#include <mutex>

#include "MEMV.h"
#include "OUT.h"

namespace {

const char _sProduct[] = "Dunmo";

const PROGINFO_TITLES& _Titles() {
  static PROGINFO_TITLES _Titles;
  static std::once_flag  _Once;
  std::call_once(_Once, [] { PROGINFO_BuildTitles(&_Titles, _sProduct); });
  return _Titles;
}

}  // namespace

void        APP_InitVersionStrings(void) { (void)_Titles(); }
const char* APP_GetVersionText(void) { return _Titles().acVersion; }
const char* APP_GetAppTitle(void) { return _Titles().acFullName; }
const char* APP_GetProductVersion(void) { return _Titles().acShortName; }
const char* APP_GetRegistryKey(void) { return _Titles().acRegPath; }
