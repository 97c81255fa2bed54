/* RTOS_Folder: where the monitor command "rtos" may take a plug-in from.
 * A network client must not make the server load code of its choosing, so
 * the command names a file only, which is looked up in the plug-in folders:
 * the executable's folder, its "RTOSPlugins" sub-folder and the folder of
 * the command line's "-rtos" path. A file that others than its owner may
 * write, or that is owned by someone else than the server's user or root,
 * is refused as well (firmware can write host files through semihosting). */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "GDBSRV.h"
#include "RTOS.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

std::once_flag _Once;
std::string _sCmdLineDir;  /* folder of "-rtos" as the command line gave it, empty = none */

/* Remembers the command line's plug-in folder before a monitor command can change the path. */
void _Capture() {
  std::call_once(_Once, [] {
    std::string s = GDBSRV_GetSettings()->acRTOSPlugin;
    size_t n = s.rfind('/');
    if (n != std::string::npos) {
      _sCmdLineDir = s.substr(0, n + 1);
    } else if (!s.empty()) {
      _sCmdLineDir = "./";
    }
  });
}

std::vector<std::string> _Folders() {
  std::vector<std::string> v;
  char acExe[512];
  if (SYS_GetExeDir(acExe, sizeof(acExe)) == 0) {
    v.push_back(acExe);
    v.push_back(std::string(acExe) + "RTOSPlugins/");
  }
  if (!_sCmdLineDir.empty()) {
    v.push_back(_sCmdLineDir);
  }
  return v;
}

int _Fail(char* sError, uint32_t ErrorSize, const char* sText) {
  UTIL_CopyString(sError, sText, ErrorSize);
  return -1;
}

}  // namespace

int RTOS_FindPluginFile(const char* sName, char* sPath, uint32_t PathSize, char* sError, uint32_t ErrorSize) {
  _Capture();
  static const char kOutside[] = "ERROR: RTOS plug-ins can only be loaded from the plug-in folder";
  if (sName == nullptr || sName[0] == '\0' || std::strchr(sName, '/') != nullptr || std::strcmp(sName, ".") == 0 ||
      std::strcmp(sName, "..") == 0) {
    return _Fail(sError, ErrorSize, kOutside);
  }
  for (const std::string& sDir : _Folders()) {
    std::string sFile = sDir + sName;
    struct stat St;
    if (stat(sFile.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
      continue;
    }
    if ((St.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (St.st_uid != geteuid() && St.st_uid != 0)) {
      std::string sMsg = "ERROR: RTOS plug-in " + sFile +
                         " is not loaded: it is writable by others or not owned by the server's user";
      return _Fail(sError, ErrorSize, sMsg.c_str());
    }
    if (sFile.size() + 1 > PathSize) {
      return _Fail(sError, ErrorSize, kOutside);
    }
    UTIL_CopyString(sPath, sFile.c_str(), PathSize);
    return 0;
  }
  return _Fail(sError, ErrorSize, kOutside);
}
