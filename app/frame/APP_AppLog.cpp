/*
 * The product log file: every line the log view stores, as the view forms
 * it, while the file is open and the log is enabled (in the settings or by
 * the command line). The view hands lines over on whichever thread it runs,
 * so the file handle is guarded by a lock of its own.
 */
#include "APP.h"

#include <mutex>

#include "GUI_SERVICES.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

std::mutex _Lock;
SYS_HANDLE _hFile = nullptr;  /* open while the log is on */
bool       _On = false;

void _OnLine(const char* pLine, uint32_t Length) {
  std::lock_guard<std::mutex> Guard(_Lock);
  if (_hFile != nullptr && SETUP_GetEnableParviLog(1)) {
    SYS_FILE_Write(_hFile, pLine, Length);
  }
}

}  // namespace

int APP_EnableAppLog(int On) {
  if ((On != 0) == (APP_IsAppLogOn() != 0)) {
    return 0;
  }
  if (On == 0) {
    GUI_ClearLogLineCallback(APP_GetMainWindow());
    std::lock_guard<std::mutex> Guard(_Lock);
    SYS_FILE_Close(_hFile);
    _hFile = nullptr;
    _On = false;
    return 0;
  }
  char acPath[512];
  SETUP_GetParviLogFile(acPath, sizeof(acPath));
  SYS_HANDLE h = SYS_FILE_OpenCreateDir(acPath, SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE |
                                                    SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) {
    char acErr[768];
    UTIL_GetFileErrorText(acPath, "open", acErr, sizeof(acErr));
    APP_ShowWarningBox(acErr);
    return -1;
  }
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    _hFile = h;
    _On = true;
  }
  GUI_SetLogLineCallback(APP_GetMainWindow(), _OnLine);
  return 0;
}

int APP_IsAppLogOn(void) {
  std::lock_guard<std::mutex> Guard(_Lock);
  return _On ? 1 : 0;
}
