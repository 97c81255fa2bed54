/*
 * Small helpers of the system layer's own: separator normalisation, drive
 * detection, the bounded copy, the user's configuration folder and creating
 * folder chains. Callers outside the layer use SYS_Path and SYS_Dir instead.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// Only the separator character changes: "." and ".." parts and doubled separators stay as they
// are, and null gives an empty text.
std::string SYS__NormPath(const char* sPath) {
  std::string Path = sPath ? sPath : "";
  for (char& c : Path) {
    if (c == '\\') {
      c = '/';
    }
  }
  return Path;
}

// The second character is read only after the first proved to be a letter, so an empty text is not
// read past its end.
int SYS__HasDrive(const char* sPath) {
  return sPath && ((sPath[0] >= 'A' && sPath[0] <= 'Z') || (sPath[0] >= 'a' && sPath[0] <= 'z')) && sPath[1] == ':';
}

std::string SYS__UserConfigDir(void) {
  const char* sXdg = getenv("XDG_CONFIG_HOME");
  if (sXdg && sXdg[0] == '/') {
    std::string Dir = sXdg;
    while (Dir.size() > 1 && Dir.back() == '/') {
      Dir.pop_back();
    }
    return Dir;
  }
  const char* sHome = getenv("HOME");
  std::string Home;
  if (sHome && sHome[0] == '/') {
    Home = sHome;
  } else {
    struct passwd Pw;
    struct passwd* pPw = nullptr;
    char acBuf[4096];
    // pw_dir points into acBuf, so it is copied to Home before the buffer goes out of scope.
    if (getpwuid_r(getuid(), &Pw, acBuf, sizeof(acBuf), &pPw) == 0 && pPw && pPw->pw_dir && pPw->pw_dir[0] == '/') {
      Home = pPw->pw_dir;
    }
  }
  if (Home.empty()) {
    return std::string();
  }
  while (Home.size() > 1 && Home.back() == '/') {
    Home.pop_back();
  }
  // A home of "/" is dropped first, giving "/.config" instead of "//.config".
  return (Home == "/" ? std::string() : Home) + "/.config";
}

int SYS__MakeDirs(const std::string& Path) {
  if (Path.empty()) {
    return -1;
  }
  size_t Pos = 0;
  for (;;) {
    // Searching from Pos + 1 skips a leading "/": "/a/b" creates "/a", then "/a/b" once find
    // returns npos.
    Pos = Path.find('/', Pos + 1);
    std::string Part = Path.substr(0, Pos);
    if (!Part.empty() && mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) {
      SYS__SetErrorFromErrno(errno, Part.c_str());
      return -1;
    }
    if (Pos == std::string::npos) {
      break;
    }
  }
  // mkdir also reports EEXIST for a plain file, so only this check proves that the path is a
  // folder.
  struct stat St;
  if (stat(Path.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) {
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
    return -1;
  }
  return 0;
}
