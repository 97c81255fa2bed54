/* APP_ProgramStrings: the configurator's name, version and title, built once
 * from VERSION.h, and the display name of a probe. */
#include <mutex>

#include "APP_CFG.h"
#include "PRINTF.h"
#include "UTIL.h"
#include "VERSION.h"

namespace {

// Holds the program's name, version and title and formats a probe's name with its hardware
// version. The getters build the texts on first use and return pointers to these static buffers,
// which callers must not free.
char _acProductName[64];
char _acVersion[16];
char _acTitle[128];
std::once_flag _Once;

}  // namespace

void APP_InitAppStrings(void) {
  // Safe to reach from several threads at once: later callers wait until the first has filled all
  // three buffers.
  std::call_once(_Once, [] {
    UTIL_CopyString(_acProductName, "Zelvo Configurator", sizeof(_acProductName));
    PRINTF_Snprintf(_acVersion, sizeof(_acVersion), "V%d.%02d", VERSION_MAJOR, VERSION_MINOR);
    // Reads the two buffers filled just above, so it must come last.
    PRINTF_Snprintf(_acTitle, sizeof(_acTitle), "Kovren %s %s%s", _acProductName, _acVersion, "");
  });
}

const char* APP_GetProductName(void) {
  APP_InitAppStrings();
  return _acProductName;
}

const char* APP_GetVersionText(void) {
  APP_InitAppStrings();
  return _acVersion;
}

const char* APP_GetAppTitle(void) {
  APP_InitAppStrings();
  return _acTitle;
}

void APP_FormatProductName(char* sBuf, uint32_t BufSize, const char* sName, uint32_t HWVersion) {
  if (sBuf == NULL || BufSize == 0) {
    return;
  }
  if (HWVersion == 0) {
    UTIL_CopyString(sBuf, sName != NULL ? sName : "", BufSize);
    return;
  }
  // 96400 gives 9 and 964 % 100 = 64, hence "V9.64"; the last two digits are dropped.
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s V%d.%02d", sName != NULL ? sName : "", (int)(HWVersion / 10000 % 100),
                  (int)(HWVersion / 100 % 100));
}
