/*
 * The program's own folders: the executable's path and folder, the
 * per-user application-data folder ("$XDG_CONFIG_HOME/Kovren") and the
 * folder where the program may write its own files.
 */
#include "SYS_Internal.h"
#include "UTIL.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <mutex>

// Works out folder paths from two sources: the running executable's path, read from /proc/self/exe
// unless an override is set, and the user's configuration folder. Nothing is cached, so a changed
// override shows at the next call. The writable folder is the executable's own if a trial file
// succeeds there, otherwise the per-user one.
static std::mutex  _ExeLock;     /* guards the override */
static std::string _ExeOverride; /* test seam; empty = the real executable */

void SYS_TEST_SetExePath(const char* sPath) {
  std::lock_guard<std::mutex> Guard(_ExeLock);
  _ExeOverride = sPath ? SYS__NormPath(sPath) : std::string();
}

static std::string _ExePath(void) {
  {
    std::lock_guard<std::mutex> Guard(_ExeLock);
    if (!_ExeOverride.empty()) {
      return _ExeOverride;
    }
  }
  char acPath[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for the '\0' stored below.
  ssize_t Len = readlink("/proc/self/exe", acPath, sizeof(acPath) - 1);
  if (Len <= 0) {
    return std::string();
  }
  acPath[Len] = '\0';
  return acPath;
}

void SYS_GetModuleFileName(char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return;
  }
  UTIL_CopyString(sBuffer, _ExePath().c_str(), BufferSize);
}

// Keeps the trailing slash: "/opt/app/run" gives "/opt/app/", so _CanWriteIn can append a file
// name directly. An empty path has no slash and gives an empty string.
static std::string _ExeDir(void) {
  std::string Path = _ExePath();
  size_t Pos = Path.rfind('/');
  return Pos == std::string::npos ? std::string() : Path.substr(0, Pos + 1);
}

int SYS_GetExeDir(char* sBuffer, uint32_t BufferSize) {
  std::string Dir = _ExeDir();
  if (Dir.empty()) {
    if (sBuffer && BufferSize) {
      sBuffer[0] = '\0';
    }
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
    return -1;
  }
  int r = UTIL_CopyString(sBuffer, Dir.c_str(), BufferSize);
  return (r < 0 || (uint32_t)r > BufferSize) ? -1 : 0;
}

int SYS_GetAppDataDir(char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return -1;
  }
  std::string Dir = SYS__UserConfigDir();
  if (Dir.empty()) {
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
    return -1;
  }
  Dir += "/Kovren";
  if (SYS__MakeDirs(Dir) != 0) {
    return -1;
  }
  int r = UTIL_CopyString(sBuffer, Dir.c_str(), BufferSize);
  // On failure the buffer is emptied, so the caller is not left with part of a path.
  if (r < 0 || (uint32_t)r > BufferSize) {
    sBuffer[0] = '\0';
    return -1;
  }
  return 0;
}

/* 1 when a fresh file can be created, written and deleted in the folder. */
static int _CanWriteIn(const std::string& Dir) {
  std::string Template = Dir + "KovXXXXXX";
  // mkostemp replaces the X's in place, so Template then holds the real name that is reopened and
  // unlinked below.
  int Fd = mkostemp(&Template[0], O_CLOEXEC);
  if (Fd < 0) {
    return 0;
  }
  close(Fd);
  SYS_HANDLE hFile = SYS_FILE_Open(Template.c_str(), SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE);
  int Ok = hFile != SYS_INVALID_HANDLE;
  if (Ok) {
    SYS_CloseHandle(hFile);
  }
  unlink(Template.c_str());
  return Ok;
}

// Returns UTIL_CopyString's result, not 0 or -1 as SYS_GetAppDataDir does. Both candidate folders
// end in a slash; with neither known, an empty string is copied.
int SYS_GetWritableDir(char* sBuffer, uint32_t BufferSize) {
  std::string Dir = _ExeDir();
  if (Dir.empty() || !_CanWriteIn(Dir)) {
    std::string Config = SYS__UserConfigDir();
    Dir = Config.empty() ? std::string() : Config + "/Kovren/";
    if (!Dir.empty()) {
      SYS__MakeDirs(Config + "/Kovren");
    }
  }
  return UTIL_CopyString(sBuffer, Dir.c_str(), BufferSize);
}
