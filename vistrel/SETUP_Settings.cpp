/*
 * The typed keys of the settings file.
 */
#include <unistd.h>

#include "SETUP.h"
#include "SYS.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_GUI.h"
#include "VIZ_SETTINGSFILE.h"

// Reads and writes single settings by fixed section and key, adding defaults and clean-up around
// the settings file. The folder setters share one helper that reduces a path to its drive and
// folder before storing it. Output buffers are emptied before a null path is looked at, so the
// caller still gets a valid string.
void SETUP_GetDirOfPath(const char* sPath, char* sOut, uint32_t Size) {
  char acDrive[4];
  char acDir[SYS_MAX_PATH];
  if (sOut == nullptr || Size == 0) {
    return;
  }
  sOut[0] = 0;
  if (sPath == nullptr) {
    return;
  }
  SYS_SplitPath(sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  UTIL_CopyString(sOut, acDrive, Size);
  UTIL_AppendString(sOut, acDir, Size);
  SYS_ConvertSlashes(sOut);
}

static int _SetDir(const char* sKey, const char* sPath) {
  char ac[SYS_MAX_PATH];
  if (sPath == nullptr) {
    return -1;
  }
  // A bare name such as "c.csv" has no folder and stores "", which SETUP_GetDataFilesPath later
  // answers with the current folder.
  SETUP_GetDirOfPath(sPath, ac, sizeof(ac));
  return VIZ_SETTINGSFILE_SetString("PATH", sKey, ac);
}

int SETUP_GetCurrentProject(char* sOut, uint32_t Size) {
  return VIZ_SETTINGSFILE_GetString("PROJECT", "Current", sOut, Size);
}

int SETUP_SetCurrentProject(const char* sPath) {
  if (sPath == nullptr) {
    return -1;
  }
  int r = VIZ_SETTINGSFILE_SetString("PROJECT", "Current", sPath);
  // An empty path clears the key but stays off the recent list. The list is updated even when the
  // settings write failed; r reports that write alone.
  if (sPath[0] != 0) {
    APP_AddMRUEntry(VIZ_MRU_PROJECTS, sPath);
    GUI_UpdateRecentFiles(VIZ_GetMainWindow());
  }
  return r;
}

int SETUP_GetProjectFilesPath(char* sOut, uint32_t Size) {
  return VIZ_SETTINGSFILE_GetString("PATH", "ProjectFiles", sOut, Size);
}
int SETUP_SetProjectFilesPath(const char* sPath) { return _SetDir("ProjectFiles", sPath); }
int SETUP_GetELFFilesPath(char* sOut, uint32_t Size) { return VIZ_SETTINGSFILE_GetString("PATH", "ELFFiles", sOut, Size); }
int SETUP_SetELFFilesPath(const char* sPath) { return _SetDir("ELFFiles", sPath); }

void SETUP_GetDataFilesPath(char* sOut, uint32_t Size) {
  if (sOut == nullptr || Size == 0) {
    return;
  }
  if (VIZ_SETTINGSFILE_GetString("PATH", "DataFiles", sOut, Size) != 0 || sOut[0] == 0) {
    // getcwd fails when the folder does not fit into Size and leaves the buffer undefined, so it
    // is emptied.
    if (getcwd(sOut, Size) == nullptr) {
      sOut[0] = 0;
    }
  }
}
int SETUP_SetDataFilesPath(const char* sPath) { return _SetDir("DataFiles", sPath); }

int SETUP_GetLogLevel(void) {
  int32_t v = 0;
  if (VIZ_SETTINGSFILE_GetInt("LOG", "LogLevel", &v) != 0) {
    return 3;
  }
  return v < 1 ? 1 : (v > 9 ? 9 : v);
}
