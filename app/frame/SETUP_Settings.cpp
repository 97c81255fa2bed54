/*
 * The program's global settings file (Parvi's "ParviSettings.ini") on the
 * settings-file store: where it lives, its keys with their defaults, and the typed getters and
 * setters. A key that is missing (or a store that cannot be read) gives the
 * key's default; the store reports its own errors through an error box.
 */
#include "SETUP.h"

#include <cstring>

#include "APP.h"
#include "APP_Internal.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

// These functions turn typed calls into section and key look-ups in the settings-file store and
// supply a default where the store has no value. SETUP_Init builds the path kept here and starts
// the store with it, so it has to run before settings can be read from the file or saved. Some
// setters go further once the value is stored: they update the recent projects or switch the
// product log. Log paths take part of their route elsewhere, as the override code asks
// SETUP__GetLogFileSetting only when no override applies.
char _acFileName[SETTINGS_MAX_FILE_NAME];

void _OnStoreError(const char* sText) {
  APP_ShowErrorBox(sText);
}

// The default stands in only when the store reports a failure. A stored 0 is a value like any
// other: TimeoutCalcCRC gives 0 for it, but 5000 when the key is missing.
int _GetInt(const char* sSection, const char* sKey, int Default) {
  int32_t v = 0;
  return SETTINGS_GetInt(sSection, sKey, &v) == 0 ? v : Default;
}

/* A file name in the program's writable folder. */
void _WritableFile(const char* sName, char* sBuf, uint32_t BufSize) {
  char acDir[512];
  SYS_GetWritableDir(acDir, sizeof(acDir));
  SYS_MakePath(sBuf, BufSize, nullptr, acDir, sName, "log");
}

}  // namespace

int SETUP_Init(void) {
  const char* sFile = APP_GetProgram()->sSettingsFile;
  // Without a file name the store is not started, and the empty path tells callers of
  // SETUP_GetFileName so.
  if (sFile == nullptr || sFile[0] == 0) {
    _acFileName[0] = 0;
    GUI_Log(APP_GetMainWindow(), "APP_PROGRAM: the program has no entry sSettingsFile");
    return SETUP_ERR_GENERAL;
  }
  char acDir[SETTINGS_MAX_FILE_NAME];
  if (SYS_GetAppDataDir(acDir, sizeof(acDir)) != 0 ||
      SYS_MakePath(_acFileName, sizeof(_acFileName), nullptr, acDir, sFile, nullptr) != 0) {
    // A failed build may leave part of a path in the buffer, so it is emptied rather than kept as
    // the name of some other file.
    _acFileName[0] = 0;
    return SETUP_ERR_GENERAL;
  }
  SETTINGS_Init(_acFileName, _OnStoreError);
  return 0;
}

void SETUP_Exit(void) {
  SETTINGS_Exit();
}

// The pointer leads to a static buffer: the caller must not free it, and another SETUP_Init
// rewrites its content.
const char* SETUP_GetFileName(void) {
  return _acFileName;
}

void SETUP_GetCurrentProject(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return;
  }
  if (SETTINGS_GetString("PROJECT", "Current", sBuf, BufSize) != 0) {
    sBuf[0] = 0;
  }
}

int SETUP_GetAutoSaveProject(void) {
  return _GetInt("PROJECT", "AutoSaveProject", 0);
}

int SETUP_GetDataFilesPath(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return SETUP_ERR_GENERAL;
  }
  int r = SETTINGS_GetString("PATH", "DataFiles", sBuf, BufSize);
  // An empty value counts as missing. The store's own result is still returned, so a nonzero
  // result can come with a filled buffer: a missing key gives the program's folder and the error
  // together.
  if (r != 0 || sBuf[0] == 0) {
    SYS_GetExeDir(sBuf, BufSize);
  }
  return r;
}

int SETUP_GetProjectFilesPath(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return SETUP_ERR_GENERAL;
  }
  if (SETTINGS_GetString("PATH", "ProjectFiles", sBuf, BufSize) == 0 && sBuf[0] != 0) {
    return 0;
  }
  char acExe[512], acSamples[512];
  SYS_GetExeDir(acExe, sizeof(acExe));
  // The samples folder is taken only if its path fits and the folder exists; otherwise the
  // program's folder is the answer. Both cases return 0, unlike the getter for the data files.
  if (SYS_MakePath(acSamples, sizeof(acSamples), nullptr, acExe, SETUP_PROJECT_SAMPLES, nullptr) == 0 &&
      SYS_IsDir(acSamples)) {
    UTIL_CopyString(sBuf, acSamples, BufSize);
  } else {
    UTIL_CopyString(sBuf, acExe, BufSize);
  }
  return 0;
}

int SETUP_GetEnableParviLog(int HonourOverride) {
  // With an override in force the settings file is not read at all. Passing 0 for HonourOverride
  // gives the stored value.
  if (HonourOverride && APP_IsParviLogOverridden()) {
    return 1;
  }
  return _GetInt("LOG", "EnableParviLog", 0);
}

int SETUP_GetEnableZelvoLog(int HonourOverride) {
  if (HonourOverride && APP_IsZelvoLogOverridden()) {
    return 1;
  }
  return _GetInt("LOG", "EnableZelvoLog", 0);
}

int SETUP_GetLogLevel(void) {
  int v = _GetInt("LOG", "LogLevel", 3);
  // The file may hold any number, so the limits are applied on reading: 0 becomes 1 and 12 becomes
  // 9.
  return v < 1 ? 1 : v > 9 ? 9 : v;
}

int SETUP_GetTimeoutCalcCRC(void) {
  return _GetInt("TIMEOUT", "TimeoutCalcCRC", 5000);
}

int SETUP_GetTimeoutCheckBlank(void) {
  return _GetInt("TIMEOUT", "TimeoutCheckBlank", 5000);
}

int SETUP_GetTimeoutReadBack(void) {
  return _GetInt("TIMEOUT", "TimeoutReadBack", 5000);
}

/* The setting of a log path, else its default file in the writable folder. */
int SETUP__GetLogFileSetting(const char* sKey, const char* sDefaultName, char* sBuf, uint32_t BufSize) {
  // The first character is read without a check of the buffer; SETUP_GetParviLogFile and
  // SETUP_GetZelvoLogFile have turned away a null or zero-sized one before.
  if (SETTINGS_GetString("LOG", sKey, sBuf, BufSize) != 0 || sBuf[0] == 0) {
    _WritableFile(sDefaultName, sBuf, BufSize);
  }
  return 0;
}

int SETUP_SetCurrentProject(const char* sPath) {
  if (sPath == nullptr) {
    return SETUP_ERR_GENERAL;
  }
  int r = SETTINGS_SetString("PROJECT", "Current", sPath);
  if (r == 0) {
    // The entry is added before the refresh, so that the menus are rebuilt with it. Neither step
    // runs if the store could not save the path.
    APP_AddMRUEntry(APP_MRU_PROJECTS, sPath);
    GUI_UpdateRecentFiles(APP_GetMainWindow());
  }
  return r;
}

int SETUP_SetAutoSaveProject(int Value) {
  return SETTINGS_SetInt("PROJECT", "AutoSaveProject", Value);
}

int SETUP_SetEnableZelvoLog(int Value) {
  return SETTINGS_SetInt("LOG", "EnableZelvoLog", Value);
}

// The value is stored as given; SETUP_GetLogLevel does the limiting.
int SETUP_SetLogLevel(int Value) {
  return SETTINGS_SetInt("LOG", "LogLevel", Value);
}

int SETUP_SetEnableParviLog(int Value) {
  int r = SETTINGS_SetInt("LOG", "EnableParviLog", Value);
  // The log is switched only after a successful save, so a failed one leaves the running log as it
  // was.
  if (r == 0) {
    APP_EnableAppLog(Value);
  }
  return r;
}

int SETUP_SetParviLogFile(const char* sPath) {
  // An empty path is accepted and brings the default log file back, because the getter treats an
  // empty value as missing.
  return sPath != nullptr ? SETTINGS_SetString("LOG", "ParviLogFile", sPath) : SETUP_ERR_GENERAL;
}

int SETUP_SetZelvoLogFile(const char* sPath) {
  return sPath != nullptr ? SETTINGS_SetString("LOG", "ZelvoLogFile", sPath) : SETUP_ERR_GENERAL;
}

int SETUP_GetDirOfPath(const char* sPath, char* sBuf, uint32_t BufSize) {
  if (sPath == nullptr || sBuf == nullptr || BufSize == 0) {
    return SETUP_ERR_GENERAL;
  }
  char acDrive[4], acDir[512];
  SYS_SplitPath(sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  int n = PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s%s", acDrive, acDir);
  // A length equal to BufSize is already too long, as the terminator needs a place: a folder of 10
  // characters needs a buffer of 11.
  return n < (int)BufSize ? 0 : SETUP_ERR_GENERAL;
}

// The last part of the path counts as a file name and is dropped, so a folder must come with its
// trailing separator: "/w/data/" is stored whole, "/w/data" as "/w/".
static int _SetFolder(const char* sKey, const char* sPath) {
  if (sPath == nullptr) {
    return SETUP_ERR_GENERAL;
  }
  char acDir[512];
  SETUP_GetDirOfPath(sPath, acDir, sizeof(acDir));
  return SETTINGS_SetString("PATH", sKey, acDir);
}

int SETUP_SetDataFilesPath(const char* sPath) {
  return _SetFolder("DataFiles", sPath);
}

int SETUP_SetProjectFilesPath(const char* sPath) {
  return _SetFolder("ProjectFiles", sPath);
}
