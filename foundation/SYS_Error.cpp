/*
 * Last-error numbers of the system layer: one per thread, set by every
 * failing call, with the translation of errno values into the numbers that
 * the rest of the suite knows.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <sys/stat.h>

// Holds one error number per thread, zero until a call stores one, and maps errno values onto
// those numbers. Callers hand over the errno they caught and, where they have one, the path,
// because ENOENT alone does not tell a missing file from a missing folder. Storing a new number
// simply overwrites the previous one.
static thread_local uint32_t _LastError;

uint32_t SYS_GetLastError(void) {
  return _LastError;
}

void SYS_SetLastError(uint32_t Error) {
  _LastError = Error;
}

/* 1 when the folder that holds the path's last component exists. */
static int _ParentExists(const char* sPath) {
  if (sPath == nullptr) {
    return 0;
  }
  std::string Path = SYS__NormPath(sPath);
  // Trailing slashes go first, so that "/a/b/" is looked up in "/a" and not in "/a/b"; the size
  // test keeps "/" itself from becoming empty.
  while (Path.size() > 1 && Path.back() == '/') {
    Path.pop_back();
  }
  size_t Pos = Path.rfind('/');
  std::string Parent;
  if (Pos == std::string::npos) {
    Parent = ".";
  } else if (Pos == 0) {
    Parent = "/";
  } else {
    Parent = Path.substr(0, Pos);
  }
  struct stat St;
  // stat follows links, so a link that leads to a folder counts as a folder.
  return (stat(Parent.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) ? 1 : 0;
}

// The path matters for ENOENT only. With a null path the parent counts as missing, so ENOENT then
// becomes SYS_ERROR_PATH_NOT_FOUND.
void SYS__SetErrorFromErrno(int Errno, const char* sPath) {
  uint32_t Error;
  switch (Errno) {
  case 0:            Error = SYS_ERROR_SUCCESS;                                             break;
  case ENOENT:       Error = _ParentExists(sPath) ? SYS_ERROR_FILE_NOT_FOUND : SYS_ERROR_PATH_NOT_FOUND; break;
  case ENOTDIR:      Error = SYS_ERROR_PATH_NOT_FOUND;                                      break;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:       Error = SYS_ERROR_ACCESS_DENIED;                                       break;
  case ENAMETOOLONG: Error = SYS_ERROR_INVALID_NAME;                                        break;
  case EEXIST:       Error = SYS_ERROR_FILE_EXISTS;                                         break;
  case ENOSPC:
  case EDQUOT:       Error = SYS_ERROR_DISK_FULL;                                           break;
  case ENOMEM:       Error = SYS_ERROR_NOT_ENOUGH_MEMORY;                                   break;
  case EBADF:        Error = SYS_ERROR_INVALID_HANDLE;                                      break;
  case EINVAL:       Error = SYS_ERROR_INVALID_PARAMETER;                                   break;
  case ENOTEMPTY:    Error = SYS_ERROR_DIR_NOT_EMPTY;                                       break;
  case EFBIG:
  case EOVERFLOW:    Error = SYS_ERROR_FILE_TOO_LARGE;                                      break;
  // flock with LOCK_NB reports this value when another open holds the lock.
  case EWOULDBLOCK:  Error = SYS_ERROR_SHARING_VIOLATION;                                   break;
  default:           Error = SYS_ERROR_GEN_FAILURE;                                         break;
  }
  _LastError = Error;
}
