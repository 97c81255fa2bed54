/*
 * Folders: creating a folder with its missing parents (at most 128 nested
 * levels per call) and listing a folder's entries in name order.
 */
#include "SYS_Internal.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <algorithm>
#include <string>
#include <vector>

// Creates folders by recursing up to the nearest existing ancestor and then making the missing
// levels on the way back down. Listing first reads all names, sorts them, and only then looks up
// each entry's details and hands it to the callback. Failures are reported as -1 with the last
// error set.
#define MAX_DIR_LEVELS 128

/* Makes one folder whose parent exists: 0 also when it is there already. */
static int _MakeOne(const std::string& Path) {
  struct stat St;
  if (mkdir(Path.c_str(), 0777) != 0) {
    // Saved first because the stat below may overwrite errno. EEXIST counts as success only for a
    // folder, which also covers another process creating it in the meantime.
    int Errno = errno;
    if (Errno == EEXIST && stat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
      return 0;
    }
    SYS__SetErrorFromErrno(Errno, Path.c_str());
    return -1;
  }
  return 0;
}

// Level starts at 1 and grows with each missing parent. Since folders are made only after the
// recursion returns, a path that exceeds the limit leaves nothing half created.
static int _Create(const char* sPath, int Level) {
  if (sPath == nullptr || Level > MAX_DIR_LEVELS) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (strlen(sPath) >= PATH_MAX) {
    SYS_SetLastError(SYS_ERROR_INVALID_NAME);
    return -1;
  }
  char acDrive[3], acDir[PATH_MAX];
  SYS_SplitPath(sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  if (acDir[0] == '\0') {
    return 0;  /* a drive alone or a bare name: nothing to create */
  }
  if (acDrive[0]) {
    SYS_SetLastError(SYS_ERROR_INVALID_DRIVE);
    return -1;
  }
  std::string Path = SYS__NormPath(sPath);
  struct stat St;
  if (stat(Path.c_str(), &St) == 0) {
    if (S_ISDIR(St.st_mode)) {
      return 0;
    }
    SYS_SetLastError(SYS_ERROR_ALREADY_EXISTS);
    return -1;
  }
  // Only ENOENT means there is something to create; other errors, such as a denied search
  // permission, end the call here.
  if (errno != ENOENT) {
    SYS__SetErrorFromErrno(errno, Path.c_str());
    return -1;
  }
  std::string Parent = acDir;
  // Drops the trailing slash but keeps a lone "/", which would otherwise become an empty path.
  if (Parent.size() > 1) {
    Parent.pop_back();
  }
  // A relative path's top folder is a bare name: a call on it alone creates
  // nothing, but here it is a parent to make (in the current folder), or
  // "a/b/c" would fail where "a/b" works.
  char acParentDir[PATH_MAX];
  SYS_SplitPath(Parent.c_str(), nullptr, 0, acParentDir, sizeof(acParentDir), nullptr, 0, nullptr, 0);
  // With nothing there yet, "a/b/c" recurses on "a/b", whose parent "a" goes straight to _MakeOne;
  // then "a/b" and "a/b/c" follow.
  int r = (acParentDir[0] == '\0' && !SYS__HasDrive(Parent.c_str())) ? _MakeOne(SYS__NormPath(Parent.c_str()))
                                                                     : _Create(Parent.c_str(), Level + 1);
  if (r != 0) {
    return -1;
  }
  return _MakeOne(Path);
}

int SYS_DIR_Create(const char* sPath) {
  return _Create(sPath, 1);
}

static void _ToUtc(const struct timespec* pTs, SYS_TIME* pTime) {
  struct tm Tm;
  time_t Secs = pTs->tv_sec;
  if (gmtime_r(&Secs, &Tm)) {
    SYS_TIME_FromSystemTime(pTime, &Tm, (uint32_t)(pTs->tv_nsec / 1000000));
  }
}

// Returns the number of entries, or -1. A null callback just counts them. The entry and its name
// are valid only during the callback, and sFolder is the caller's own path, not the normalized
// one.
int SYS_DIR_EnumFiles(const char* sPath, void* pContext, SYS_DIR_ENUM_FUNC* pfCallback) {
  if (sPath == nullptr) {
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
    return -1;
  }
  if (SYS__HasDrive(sPath)) {
    SYS_SetLastError(SYS_ERROR_INVALID_DRIVE);
    return -1;
  }
  std::string Path = SYS__NormPath(sPath);
  if (Path.empty()) {
    Path = ".";
  }
  DIR* pDir = opendir(Path.c_str());
  if (pDir == nullptr) {
    SYS__SetErrorFromErrno(errno, Path.c_str());
    return -1;
  }
  std::vector<std::string> aName;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    struct dirent* pEnt = readdir(pDir);
    if (pEnt == nullptr) {
      break;
    }
    if (strcmp(pEnt->d_name, ".") != 0 && strcmp(pEnt->d_name, "..") != 0) {
      aName.push_back(pEnt->d_name);
    }
  }
  int Errno = errno;
  if (Errno != 0) {
    closedir(pDir);
    SYS__SetErrorFromErrno(Errno, Path.c_str());
    return -1;
  }
  std::sort(aName.begin(), aName.end());
  // The descriptor belongs to pDir, so closedir has to wait until the loop is done.
  int DirFd = dirfd(pDir);
  for (const std::string& Name : aName) {
    if (pfCallback == nullptr) {
      continue;
    }
    SYS_DIR_ENTRY Entry;
    memset(&Entry, 0, sizeof(Entry));
    Entry.sName   = Name.c_str();
    Entry.sFolder = sPath;
    struct stat St;
    // Follows a symbolic link first; if its target is gone, the link itself is described. If both
    // lookups fail, the entry is still passed on, with only its name and folder set.
    if (fstatat(DirFd, Name.c_str(), &St, 0) == 0 || fstatat(DirFd, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
      _ToUtc(&St.st_mtim, &Entry.LastWriteTime);
      Entry.Size = S_ISDIR(St.st_mode) ? 0 : (uint64_t)St.st_size;
      if (S_ISDIR(St.st_mode)) {
        Entry.Attributes |= SYS_FILE_ATTR_DIRECTORY;
      } else if ((St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        Entry.Attributes |= SYS_FILE_ATTR_READONLY;
      }
      if (Name[0] == '.') {
        Entry.Attributes |= SYS_FILE_ATTR_HIDDEN;
      }
      if (Entry.Attributes == 0) {
        Entry.Attributes = SYS_FILE_ATTR_NORMAL;
      }
    }
    pfCallback(&Entry, pContext);
  }
  closedir(pDir);
  return (int)aName.size();
}
