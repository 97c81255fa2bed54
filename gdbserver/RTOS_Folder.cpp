/* RTOS_Folder: where the monitor command "rtos" may take a plug-in from.
 * A network client must not make the server load code of its choosing, so
 * the command names a file only, which is looked up in the plug-in folders:
 * the executable's folder, its "RTOSPlugins" sub-folder and the folder of
 * the command line's "-rtos" path. A file that others than its owner may
 * write, that is owned by someone else than the server's user or root, or
 * that was modified after the server started (planted during the run) is
 * refused as well; and semihosting never creates or changes a file in these
 * folders (RTOS_IsProtectedPath). */
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "GDBSRV.h"
#include "RTOS.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

/* When the program started: a plug-in file modified later was planted. */
struct timespec _StartTime() {
  struct timespec t = {};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}
const struct timespec _tStart = _StartTime();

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

bool _IsLater(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

/* The absolute path with every link followed; for a file that does not
 * exist (yet), its folder resolved and the name appended. Empty when
 * neither resolves, or when the name is a link that leads nowhere (a
 * create would follow it). */
std::string _Resolve(const std::string& sPath) {
  char ac[PATH_MAX];
  if (realpath(sPath.c_str(), ac) != nullptr) {
    return ac;
  }
  struct stat St;
  if (lstat(sPath.c_str(), &St) == 0) {
    return "";  /* there, but not resolvable: a dangling link */
  }
  size_t n = sPath.rfind('/');
  std::string sDir = n == std::string::npos ? "." : n == 0 ? "/" : sPath.substr(0, n);
  std::string sName = n == std::string::npos ? sPath : sPath.substr(n + 1);
  if (sName.empty() || sName == "." || sName == ".." || realpath(sDir.c_str(), ac) == nullptr) {
    return "";
  }
  std::string s = ac;
  return s == "/" ? "/" + sName : s + "/" + sName;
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
    if (RTOS_CheckPluginFile(sFile.c_str(), sError, ErrorSize) != 0) {
      return -1;
    }
    if (sFile.size() + 1 > PathSize) {
      return _Fail(sError, ErrorSize, kOutside);
    }
    UTIL_CopyString(sPath, sFile.c_str(), PathSize);
    return 0;
  }
  return _Fail(sError, ErrorSize, kOutside);
}

int RTOS_CheckPluginFile(const char* sPath, char* sError, uint32_t ErrorSize) {
  struct stat St;
  std::string sFile = sPath != nullptr ? sPath : "";
  if (stat(sFile.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) {
    return 0;  /* the loader says why it cannot load it */
  }
  if ((St.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (St.st_uid != geteuid() && St.st_uid != 0)) {
    std::string sMsg = "ERROR: RTOS plug-in " + sFile +
                       " is not loaded: it is writable by others or not owned by the server's user";
    return _Fail(sError, ErrorSize, sMsg.c_str());
  }
  if (_IsLater(St.st_mtim, _tStart)) {
    std::string sMsg = "ERROR: RTOS plug-in " + sFile + " is not loaded: it was modified after the server started";
    return _Fail(sError, ErrorSize, sMsg.c_str());
  }
  return 0;
}

int RTOS_IsProtectedPath(const char* sPath) {
  _Capture();
  std::string sFile = _Resolve(sPath != nullptr ? sPath : "");
  if (sFile.empty()) {
    return 1;
  }
  for (const std::string& sDir : _Folders()) {
    std::string sReal = _Resolve(sDir);
    if (sReal.empty()) {
      continue;
    }
    if (sReal.back() != '/') {
      sReal += '/';
    }
    if (sFile.compare(0, sReal.size(), sReal) == 0 || sFile + "/" == sReal) {
      return 1;
    }
  }
  return 0;
}
