/*
 * MEMV_Version: Dunmo's version, title and registry-key texts, built once.
 */
#include <mutex>

#include "MEMV.h"
#include "PRINTF.h"
#include "VERSION.h"

namespace {

struct VERSION_TEXTS {
  char acVersion[16];
  char acTitle[64];
  char acProductVersion[48];
  char acRegistryKey[64];
};

const VERSION_TEXTS& _Texts() {
  static VERSION_TEXTS  _Texts;
  static std::once_flag _Once;
  std::call_once(_Once, [] {
    PRINTF_Snprintf(_Texts.acVersion, sizeof(_Texts.acVersion), "V%d.%.2d", MEMV_VERSION_MAJOR, MEMV_VERSION_MINOR);
    PRINTF_Snprintf(_Texts.acTitle, sizeof(_Texts.acTitle), "Kovren %s %s%s", MEMV_PRODUCT_NAME, _Texts.acVersion, "");
    PRINTF_Snprintf(_Texts.acProductVersion, sizeof(_Texts.acProductVersion), "%s %s", MEMV_PRODUCT_NAME,
                    _Texts.acVersion);
    PRINTF_Snprintf(_Texts.acRegistryKey, sizeof(_Texts.acRegistryKey), "Software\\Kovren\\%s", MEMV_PRODUCT_NAME);
  });
  return _Texts;
}

}  // namespace

void        APP_InitVersionStrings(void) { (void)_Texts(); }
const char* APP_GetVersionText(void) { return _Texts().acVersion; }
const char* APP_GetAppTitle(void) { return _Texts().acTitle; }
const char* APP_GetProductVersion(void) { return _Texts().acProductVersion; }
const char* APP_GetRegistryKey(void) { return _Texts().acRegistryKey; }
