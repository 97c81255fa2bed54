/*
 * The program's version and product texts, built once from the suite's
 * version numbers (VERSION.h) before any other thread reads them; read-only
 * afterwards.
 */
#include "APP.h"

#include <mutex>

#include "UTIL.h"
#include "VERSION.h"

namespace {

struct VERSION_TEXTS {
  char acVersion[16];        /* "V9.64" */
  char acAppTitle[64];       /* "Kovren Parvi V9.64" */
  char acProductVersion[64]; /* "Parvi V9.64" */
  char acRegistryKey[64];    /* "Software\Kovren\Parvi" */
};

std::once_flag _Once;
VERSION_TEXTS  _Texts;

const VERSION_TEXTS& _Get(void) {
  std::call_once(_Once, [] {
    PRINTF_Snprintf(_Texts.acVersion, sizeof(_Texts.acVersion), "V%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
    PRINTF_Snprintf(_Texts.acAppTitle, sizeof(_Texts.acAppTitle), "Kovren %s %s%s", APP_GetProductName(),
                    _Texts.acVersion, "");
    PRINTF_Snprintf(_Texts.acProductVersion, sizeof(_Texts.acProductVersion), "%s %s", APP_GetProductName(),
                    _Texts.acVersion);
    PRINTF_Snprintf(_Texts.acRegistryKey, sizeof(_Texts.acRegistryKey), "Software\\Kovren\\%s",
                    APP_GetProductName());
  });
  return _Texts;
}

}  // namespace

void APP_InitVersionStrings(void) {
  (void)_Get();
}

const char* APP_GetProductName(void) {
  return "Parvi";
}

const char* APP_GetVersionText(void) {
  return _Get().acVersion;
}

const char* APP_GetAppTitle(void) {
  return _Get().acAppTitle;
}

const char* APP_GetProductVersion(void) {
  return _Get().acProductVersion;
}

const char* APP_GetRegistryKey(void) {
  return _Get().acRegistryKey;
}
