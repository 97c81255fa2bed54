/*
 * What the command line puts in front of the global settings: the product
 * log and probe-library log paths and the device-description path. They are
 * written while the command line is read, before any other job runs, and
 * read by every thread afterwards.
 */
#include "SETUP.h"

#include <mutex>

#include "APP.h"
#include "APP_Internal.h"
#include "APP_PROGRAM.h"
#include "UTIL.h"

namespace {

struct OVERRIDES {
  bool ParviLogOn;
  char acParviLog[512];
  bool ZelvoLogOn;
  char acZelvoLog[512];
  char acDevicesXML[512];
};

std::mutex _Lock;
OVERRIDES  _Ov;

/* Takes a log path override: -1 (and off) for 512 or more characters. */
int _Take(const char* sPath, bool* pOn, char* acPath, bool ClearFlagOnNull) {
  std::lock_guard<std::mutex> Guard(_Lock);
  if (sPath == nullptr) {
    acPath[0] = 0;
    if (ClearFlagOnNull) {
      *pOn = false;
    }
    return 0;
  }
  if (UTIL_StrNLen(sPath, 512) >= 512) {
    *pOn = false;
    return SETUP_ERR_GENERAL;
  }
  UTIL_CopyString(acPath, sPath, 512);
  *pOn = true;
  return 0;
}

/* The override path when it is on and not empty, else the setting. */
int _LogFile(bool Parvi, const char* sKey, const char* sDefault, char* sBuf, uint32_t BufSize) {
  {
    std::lock_guard<std::mutex> Guard(_Lock);
    bool On = Parvi ? _Ov.ParviLogOn : _Ov.ZelvoLogOn;
    const char* sPath = Parvi ? _Ov.acParviLog : _Ov.acZelvoLog;
    if (On && sPath[0] != 0) {
      UTIL_CopyString(sBuf, sPath, BufSize);
      return 0;
    }
  }
  return SETUP__GetLogFileSetting(sKey, sDefault, sBuf, BufSize);
}

}  // namespace

int APP_OverrideParviLogFile(const char* sPath) {
  int r = _Take(sPath, &_Ov.ParviLogOn, _Ov.acParviLog, true);
  if (r == 0 && sPath != nullptr) {
    APP_EnableAppLog(0);  /* a log opened from the settings moves to the given path */
    APP_EnableAppLog(1);
  }
  return r;
}

int APP_OverrideZelvoLogFile(const char* sPath) {
  return _Take(sPath, &_Ov.ZelvoLogOn, _Ov.acZelvoLog, false);
}

int APP_IsParviLogOverridden(void) {
  std::lock_guard<std::mutex> Guard(_Lock);
  return _Ov.ParviLogOn ? 1 : 0;
}

int APP_IsZelvoLogOverridden(void) {
  std::lock_guard<std::mutex> Guard(_Lock);
  return _Ov.ZelvoLogOn ? 1 : 0;
}

int SETUP_GetParviLogFile(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return SETUP_ERR_GENERAL;
  }
  return _LogFile(true, "ParviLogFile", APP_ProgramText(APP_GetProgram()->sAppLogName), sBuf, BufSize);
}

int SETUP_GetZelvoLogFile(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return SETUP_ERR_GENERAL;
  }
  return _LogFile(false, "ZelvoLogFile", APP_ProgramText(APP_GetProgram()->sLibLogName), sBuf, BufSize);
}

void SETUP_SetDevicesXMLPath(const char* sPath) {
  std::lock_guard<std::mutex> Guard(_Lock);
  UTIL_CopyString(_Ov.acDevicesXML, sPath != nullptr ? sPath : "", sizeof(_Ov.acDevicesXML));
}

void SETUP_GetDevicesXMLPath(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return;
  }
  std::lock_guard<std::mutex> Guard(_Lock);
  UTIL_CopyString(sBuf, _Ov.acDevicesXML, BufSize);
}
