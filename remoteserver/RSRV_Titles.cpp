/*
 * The remote server's title strings: program title, short title and
 * version, built once from the product name and the suite's version.
 */
#include "RSRV.h"
#include "OUT.h"

#include <mutex>

namespace {

const char _sProduct[] = "Zelvo Remote Server";

std::once_flag  _Once;
PROGINFO_TITLES _Titles;

}  // namespace

void RSRV_InitTitles(void) {
  std::call_once(_Once, [] { PROGINFO_BuildTitles(&_Titles, _sProduct); });
}

const char* APP_GetAppTitle(void) {
  RSRV_InitTitles();
  return _Titles.acFullName;
}

const char* RSRV_GetShortTitle(void) {
  RSRV_InitTitles();
  return _Titles.acShortName;
}

const char* RSRV_GetProductName(void) {
  return _sProduct;
}
