/*
 * Files: open by flag set, read, write, seek, size, times, close, delete,
 * rename, attribute and identity queries, and lock files.
 *
 * Sharing between opens is an flock on the open file: an open that shares
 * both ways, or only reads and lets others read, shares it; any other open
 * holds it exclusively, and a conflict fails at once with
 * SYS_ERROR_SHARING_VIOLATION. Truncation happens only
 * after the lock is held, so a refused open never destroys data. A regular
 * file without any write bit is read-only: writing opens and deletion are
 * refused with SYS_ERROR_ACCESS_DENIED whatever the user's rights. Sizes and
 * positions stay below 4 GiB; beyond that calls fail instead of wrapping.
 * Only regular files (and folders with SYS_FILE_FLAG_BACKUP_SEMANTICS) are
 * opened: the open itself never blocks, and a FIFO, device or socket is
 * refused with SYS_ERROR_BAD_FILE_TYPE, so no reader or saver waits forever.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>

// Gives out handles that each own one descriptor, and answers questions about paths. An open runs
// from the path check through the system open to SYS__FinishFileOpen, which checks the descriptor,
// locks it, truncates if asked and wraps it. Calls on an open file look up the handle and work on
// its descriptor, whose kernel-held offset is shared by read, write and seek. Path calls normalise
// the path first, and failing system calls are turned into the thread's last error.
#define SYS_ERROR_NEGATIVE_SEEK 131u
#define MAX_FILE_POS            0xFFFFFFFEu  /* 0xFFFFFFFF is the failure value */

// Owns Fd until _DestroyFile closes it, which also gives up the flock unless a duplicate of the
// descriptor remains open.
struct SYS_FILE_OBJ : SYS_HANDLE_OBJ {
  int      Fd;
  uint32_t Flags;  /* the open flags */
};

static void _DestroyFile(SYS_HANDLE_OBJ* pObj) {
  SYS_FILE_OBJ* pFile = static_cast<SYS_FILE_OBJ*>(pObj);
  close(pFile->Fd);
  delete pFile;
}

// Returns null when the lookup refuses the handle; the callers then return their failure value and
// set no error of their own.
static SYS_FILE_OBJ* _GetFile(SYS_HANDLE h) {
  return static_cast<SYS_FILE_OBJ*>(SYS__GetHandle(h, SYS_HANDLE_KIND_FILE));
}

/* Refuses null, empty and drive-letter paths and paths beyond the system's
 * limit; returns 0 with the normalised path, or -1 with the last error set. */
static int _CheckPath(const char* sPath, std::string* pPath) {
  if (sPath == nullptr || sPath[0] == '\0') {
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
    return -1;
  }
  if (SYS__HasDrive(sPath)) {
    SYS_SetLastError(SYS_ERROR_INVALID_DRIVE);
    return -1;
  }
  *pPath = SYS__NormPath(sPath);
  // PATH_MAX includes the terminating zero, so a path of exactly that length is already too long.
  if (pPath->size() >= PATH_MAX) {
    SYS_SetLastError(SYS_ERROR_INVALID_NAME);
    return -1;
  }
  return 0;
}

/* Wraps an open descriptor into a file handle (closing it when memory runs out). */
static SYS_HANDLE _NewFileHandle(int Fd, uint32_t Flags) {
  SYS_FILE_OBJ* pFile = new (std::nothrow) SYS_FILE_OBJ;
  if (pFile == nullptr) {
    close(Fd);
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return SYS_INVALID_HANDLE;
  }
  pFile->Magic     = SYS_HANDLE_MAGIC;
  pFile->Kind      = SYS_HANDLE_KIND_FILE;
  pFile->pfDestroy = _DestroyFile;
  pFile->Fd        = Fd;
  pFile->Flags     = Flags;
  return pFile;
}

// Looks at the mode bits alone, not at who is asking: 0444 is read-only, 0644 and 0200 are not.
// Folders never count as read-only.
static int _IsReadOnly(const struct stat* pSt) {
  return S_ISREG(pSt->st_mode) && (pSt->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Truncation implies write access, yet O_TRUNC is not passed, because the file must stay untouched
// until SYS__FinishFileOpen holds the lock. CREATE_NEW counts only together with CREATE and
// switches truncation off, as the file is then new. CREATE with TRUNCATE and no READ, for example,
// gives O_WRONLY and O_CREAT.
int SYS__FileOpenFlags(uint32_t Flags) {
  int Create    = (Flags & SYS_FILE_FLAG_CREATE) != 0;
  int CreateNew = Create && (Flags & SYS_FILE_FLAG_CREATE_NEW) != 0;
  int Truncate  = !CreateNew && (Flags & SYS_FILE_FLAG_TRUNCATE) != 0;
  int Read      = (Flags & SYS_FILE_FLAG_READ) != 0;
  int Write     = (Flags & SYS_FILE_FLAG_WRITE) != 0 || Truncate;
  int OFlags    = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  /* a FIFO must not block the open */
  OFlags |= (Read && Write) ? O_RDWR : (Write ? O_WRONLY : O_RDONLY);
  if (Create) {
    OFlags |= O_CREAT;
  }
  if (CreateNew) {
    OFlags |= O_EXCL;
  }
  return OFlags;
}

// Takes over Fd in every case: it ends up in the returned handle or is closed. Flags must be those
// given to SYS__FileOpenFlags, since write access and truncation are derived from them again by
// the same rules.
SYS_HANDLE SYS__FinishFileOpen(int Fd, uint32_t Flags) {
  int CreateNew = (Flags & SYS_FILE_FLAG_CREATE) && (Flags & SYS_FILE_FLAG_CREATE_NEW);
  int Truncate  = !CreateNew && (Flags & SYS_FILE_FLAG_TRUNCATE) != 0;
  int Write     = (Flags & SYS_FILE_FLAG_WRITE) != 0 || Truncate;
  struct stat St;
  uint32_t Error = SYS_ERROR_SUCCESS;
  // The first failing test decides the error, and the later ones are skipped. O_NONBLOCK served
  // the open only and is cleared once the type is accepted, so that later reads and writes run in
  // the ordinary mode.
  if (fstat(Fd, &St) != 0) {
    Error = SYS_ERROR_GEN_FAILURE;
  } else if (!S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode)) {
    Error = SYS_ERROR_BAD_FILE_TYPE;
  } else if (fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    Error = SYS_ERROR_GEN_FAILURE;
  } else if (S_ISDIR(St.st_mode) && ((Flags & SYS_FILE_FLAG_BACKUP_SEMANTICS) == 0 || Write)) {
    // A folder can be opened only with backup semantics, and never for writing.
    Error = SYS_ERROR_ACCESS_DENIED;
  } else if (Write && _IsReadOnly(&St)) {
    // The open itself does not stop a privileged user from writing to such a file, so the mode
    // bits are tested here.
    Error = SYS_ERROR_ACCESS_DENIED;
  } else if (S_ISREG(St.st_mode)) {
    /* Readers that let others read meet each other, as two programs reading
     * the same data file do; a writer still has to wait for them. */
    int Shared = (Flags & (SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE)) ==
                     (SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE) ||
                 (!Write && (Flags & SYS_FILE_FLAG_SHARE_READ) != 0);
    int r;
    do {
      // LOCK_NB makes a conflict return instead of waiting. Two opens with READ and SHARE_READ
      // both take LOCK_SH and coexist; one with WRITE and SHARE_READ takes LOCK_EX and is refused
      // while either is open.
      r = flock(Fd, (Shared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      Error = (errno == EWOULDBLOCK) ? SYS_ERROR_SHARING_VIOLATION : SYS_ERROR_GEN_FAILURE;
    } else if (Truncate && ftruncate(Fd, 0) != 0) {
      Error = SYS_ERROR_ACCESS_DENIED;
    }
  }
  // Appending sets only the starting position. O_APPEND is not used, so after a seek the writes go
  // to the new position.
  if (Error == SYS_ERROR_SUCCESS && (Flags & SYS_FILE_FLAG_APPEND) && lseek(Fd, 0, SEEK_END) < 0) {
    Error = SYS_ERROR_GEN_FAILURE;
  }
  if (Error != SYS_ERROR_SUCCESS) {
    close(Fd);
    SYS_SetLastError(Error);
    return SYS_INVALID_HANDLE;
  }
  return _NewFileHandle(Fd, Flags);
}

static SYS_HANDLE _OpenOnce(const char* sPath, uint32_t Flags) {
  std::string Path;
  if (_CheckPath(sPath, &Path) != 0) {
    return SYS_INVALID_HANDLE;
  }
  int Fd = open(Path.c_str(), SYS__FileOpenFlags(Flags), 0666);
  if (Fd < 0) {
    // errno is saved first because the stat below may overwrite it.
    int Errno = errno;
    struct stat St;
    if (Errno == ENXIO && stat(Path.c_str(), &St) == 0 && !S_ISREG(St.st_mode) && !S_ISDIR(St.st_mode)) {
      SYS_SetLastError(SYS_ERROR_BAD_FILE_TYPE);  /* a FIFO without a reader, opened for writing */
    } else {
      SYS__SetErrorFromErrno(Errno, Path.c_str());
    }
    return SYS_INVALID_HANDLE;
  }
  return SYS__FinishFileOpen(Fd, Flags);
}

// NumRetries counts the attempts after the first: 3 with a delay of 100 ms means up to four opens
// and three pauses. Any failure is retried, not just a sharing conflict.
SYS_HANDLE SYS_FILE_OpenRetry(const char* sPath, uint32_t Flags, uint32_t NumRetries, uint32_t DelayMs) {
  for (uint32_t Try = 0;; Try++) {
    SYS_HANDLE hFile = _OpenOnce(sPath, Flags);
    if (hFile != SYS_INVALID_HANDLE || Try >= NumRetries) {
      return hFile;
    }
    if (DelayMs) {
      // The last error is kept across the sleep, so that it still describes the failed open.
      uint32_t Error = SYS_GetLastError();
      SYS_Sleep(DelayMs);
      SYS_SetLastError(Error);
    }
  }
}

SYS_HANDLE SYS_FILE_Open(const char* sPath, uint32_t Flags) {
  return SYS_FILE_OpenRetry(sPath, Flags, 0, 0);
}

// Folders are created only when the file itself may be created. If that fails, the open is not
// tried and the last error stays as SYS_DIR_Create left it.
SYS_HANDLE SYS_FILE_OpenCreateDir(const char* sPath, uint32_t Flags) {
  if (sPath == nullptr || sPath[0] == '\0') {
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
    return SYS_INVALID_HANDLE;
  }
  if (Flags & SYS_FILE_FLAG_CREATE) {
    char acDrive[3], acDir[SYS_MAX_PATH];
    SYS_SplitPath(sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
    if (acDir[0] != '\0') {
      // The two extra characters make room for a drive such as "C:" before a folder of full
      // length.
      char acFolder[SYS_MAX_PATH + 2];
      SYS_MakePath(acFolder, sizeof(acFolder), acDrive, acDir, nullptr, nullptr);
      if (SYS_DIR_Create(acFolder) != 0) {
        return SYS_INVALID_HANDLE;
      }
    }
  }
  return SYS_FILE_Open(sPath, Flags);
}

// Reads on until the request is met or the file ends, so a count below the request, up to INT_MAX,
// means end of file. After an error the result is -1, even if part of the buffer is already filled
// and the position has moved.
int SYS_FILE_Read(SYS_HANDLE hFile, void* pBuffer, uint32_t NumBytes) {
  SYS_FILE_OBJ* pFile = _GetFile(hFile);
  if (pFile == nullptr || (pBuffer == nullptr && NumBytes)) {
    if (pFile) {
      SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    }
    return -1;
  }
  // The count is returned as an int, so a request of 3000000000 bytes is cut to 2147483647;
  // callers must go by the returned count.
  if (NumBytes > INT_MAX) {
    NumBytes = INT_MAX;
  }
  uint32_t Done = 0;
  while (Done < NumBytes) {
    ssize_t n = read(pFile->Fd, static_cast<char*>(pBuffer) + Done, NumBytes - Done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      // The handle passed its lookup, so EBADF concerns the access mode; untranslated it would be
      // reported as SYS_ERROR_INVALID_HANDLE.
      SYS__SetErrorFromErrno(errno == EBADF ? EACCES : errno, nullptr);  /* not opened for reading */
      return -1;
    }
    if (n == 0) {
      break;
    }
    Done += (uint32_t)n;
  }
  return (int)Done;
}

// Returns NumBytes or -1, and a failure may come after part of the data was written. Unlike a
// read, a request above INT_MAX is refused, not shortened.
int SYS_FILE_Write(SYS_HANDLE hFile, const void* pBuffer, uint32_t NumBytes) {
  SYS_FILE_OBJ* pFile = _GetFile(hFile);
  if (pFile == nullptr || (pBuffer == nullptr && NumBytes)) {
    if (pFile) {
      SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    }
    return -1;
  }
  if (NumBytes > INT_MAX) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return -1;
  }
  off_t Pos = lseek(pFile->Fd, 0, SEEK_CUR);
  // The sum is formed in 64 bits and cannot wrap. At position 4294967290 a write of 10 bytes would
  // end at 4294967300, above the limit of 4294967295, and is refused before any byte is written.
  if (Pos >= 0 && (uint64_t)Pos + NumBytes > (uint64_t)MAX_FILE_POS + 1) {
    SYS_SetLastError(SYS_ERROR_FILE_TOO_LARGE);
    return -1;
  }
  uint32_t Done = 0;
  while (Done < NumBytes) {
    ssize_t n = write(pFile->Fd, static_cast<const char*>(pBuffer) + Done, NumBytes - Done);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      SYS__SetErrorFromErrno(errno == EBADF ? EACCES : errno, nullptr);  /* not opened for writing */
      return -1;
    }
    Done += (uint32_t)n;
  }
  return (int)Done;
}

// Any origin other than SYS_FILE_SEEK_CURRENT and SYS_FILE_SEEK_END counts from the start. In a
// file of 100 bytes, a distance of -30 from the end gives position 70.
uint32_t SYS_FILE_Seek(SYS_HANDLE hFile, int32_t Distance, int Origin) {
  SYS_FILE_OBJ* pFile = _GetFile(hFile);
  if (pFile == nullptr) {
    return 0xFFFFFFFFu;
  }
  int64_t Base = 0;
  if (Origin == SYS_FILE_SEEK_CURRENT) {
    Base = lseek(pFile->Fd, 0, SEEK_CUR);
  } else if (Origin == SYS_FILE_SEEK_END) {
    struct stat St;
    Base = fstat(pFile->Fd, &St) == 0 ? (int64_t)St.st_size : -1;
  }
  // A negative base means that lseek or fstat above has failed, and errno still holds the reason.
  if (Base < 0) {
    SYS__SetErrorFromErrno(errno, nullptr);
    return 0xFFFFFFFFu;
  }
  int64_t Target = Base + Distance;
  if (Target < 0) {
    SYS_SetLastError(SYS_ERROR_NEGATIVE_SEEK);
    return 0xFFFFFFFFu;
  }
  // The position shares its return type with the failure value 0xFFFFFFFF, so that value must not
  // be reached. A target past the end of the file is accepted; the file grows only when something
  // is written there.
  if (Target > (int64_t)MAX_FILE_POS) {
    SYS_SetLastError(SYS_ERROR_FILE_TOO_LARGE);
    return 0xFFFFFFFFu;
  }
  if (lseek(pFile->Fd, (off_t)Target, SEEK_SET) < 0) {
    SYS__SetErrorFromErrno(errno, nullptr);
    return 0xFFFFFFFFu;
  }
  return (uint32_t)Target;
}

uint32_t SYS_FILE_GetSize(SYS_HANDLE hFile) {
  SYS_FILE_OBJ* pFile = _GetFile(hFile);
  struct stat St;
  if (pFile == nullptr) {
    return 0xFFFFFFFFu;
  }
  if (fstat(pFile->Fd, &St) != 0) {
    SYS__SetErrorFromErrno(errno, nullptr);
    return 0xFFFFFFFFu;
  }
  // Without this test a file of 4 GiB and 5 bytes would be reported as 5 bytes long.
  if ((uint64_t)St.st_size > MAX_FILE_POS) {
    SYS_SetLastError(SYS_ERROR_FILE_TOO_LARGE);
    return 0xFFFFFFFFu;
  }
  return (uint32_t)St.st_size;
}

// A null pTime counts as success, so a caller of SYS_FILE_GetTime can ask for just one of the two
// times.
static int _ToUtc(const struct timespec* pTs, SYS_TIME* pTime) {
  if (pTime == nullptr) {
    return 0;
  }
  struct tm Tm;
  time_t Secs = pTs->tv_sec;
  // tm_year counts from 1900, so 124 stands for 2024. Years outside 1601 to 30827 are refused.
  if (gmtime_r(&Secs, &Tm) == nullptr || Tm.tm_year + 1900 < 1601 || Tm.tm_year + 1900 > 30827) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Nanoseconds are cut to whole milliseconds: 987654321 becomes 987.
  SYS_TIME_FromSystemTime(pTime, &Tm, (uint32_t)(pTs->tv_nsec / 1000000));
  return 0;
}

// The access time is converted first, so it may already be stored when the write time fails.
int SYS_FILE_GetTime(SYS_HANDLE hFile, SYS_TIME* pLastAccess, SYS_TIME* pLastWrite) {
  SYS_FILE_OBJ* pFile = _GetFile(hFile);
  struct stat St;
  if (pFile == nullptr) {
    return -1;
  }
  if (fstat(pFile->Fd, &St) != 0) {
    SYS__SetErrorFromErrno(errno, nullptr);
    return -1;
  }
  if (_ToUtc(&St.st_atim, pLastAccess) != 0 || _ToUtc(&St.st_mtim, pLastWrite) != 0) {
    return -1;
  }
  return 0;
}

// A handle that the file lookup refuses is not closed, and the result is still 0.
int SYS_FILE_Close(SYS_HANDLE hFile) {
  if (_GetFile(hFile) == nullptr) {
    return 0;
  }
  return SYS_CloseHandle(hFile);
}

int SYS_FILE_Delete(const char* sPath) {
  std::string Path;
  if (_CheckPath(sPath, &Path) != 0) {
    return -1;
  }
  struct stat St;
  // lstat looks at a link itself, so a link to a folder or to a read-only file can be deleted, and
  // its target stays. If lstat fails, unlink runs anyway and supplies the error.
  if (lstat(Path.c_str(), &St) == 0 && (S_ISDIR(St.st_mode) || _IsReadOnly(&St))) {
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);
    return -1;
  }
  if (unlink(Path.c_str()) != 0) {
    SYS__SetErrorFromErrno(errno, Path.c_str());
    return -1;
  }
  return 0;
}

int SYS_FILE_Rename(const char* sOldPath, const char* sNewPath) {
  std::string OldPath, NewPath;
  if (_CheckPath(sOldPath, &OldPath) != 0 || _CheckPath(sNewPath, &NewPath) != 0) {
    return -1;
  }
  // RENAME_NOREPLACE lets the kernel test for an existing entry and rename in one step.
  if (renameat2(AT_FDCWD, OldPath.c_str(), AT_FDCWD, NewPath.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  int Errno = errno;
  if (Errno == EINVAL || Errno == ENOSYS) {  /* the file system cannot refuse replacing by itself */
    struct stat St;
    // lstat also finds a link whose target is missing, so such a name counts as taken.
    if (lstat(NewPath.c_str(), &St) == 0) {
      SYS_SetLastError(SYS_ERROR_ALREADY_EXISTS);
      return -1;
    }
    if (rename(OldPath.c_str(), NewPath.c_str()) == 0) {
      return 0;
    }
    // The errno of the plain rename replaces the first one, which only told that the flag is not
    // supported.
    Errno = errno;
  }
  if (Errno == EEXIST) {
    SYS_SetLastError(SYS_ERROR_ALREADY_EXISTS);
  } else {
    struct stat St;
    // ENOENT can concern either path. If the old entry is there, the new path is the one to
    // examine: with "/a/x" present and no folder "/b", renaming to "/b/x" gives
    // SYS_ERROR_PATH_NOT_FOUND.
    SYS__SetErrorFromErrno(Errno, lstat(OldPath.c_str(), &St) != 0 ? OldPath.c_str() : NewPath.c_str());
  }
  return -1;
}

// stat follows links, so type and read-only state are those of the target, while the hidden
// attribute comes from the name in the path.
uint32_t SYS_FILE_GetAttributes(const char* sPath) {
  std::string Path;
  if (_CheckPath(sPath, &Path) != 0) {
    return SYS_INVALID_FILE_ATTRIBUTES;
  }
  struct stat St;
  if (stat(Path.c_str(), &St) != 0) {
    SYS__SetErrorFromErrno(errno, Path.c_str());
    return SYS_INVALID_FILE_ATTRIBUTES;
  }
  uint32_t Attr = 0;
  if (S_ISDIR(St.st_mode)) {
    Attr |= SYS_FILE_ATTR_DIRECTORY;
  }
  if (_IsReadOnly(&St)) {
    Attr |= SYS_FILE_ATTR_READONLY;
  }
  // Without this, "/home/.cfg/" would have an empty last component and not be seen as hidden.
  while (Path.size() > 1 && Path.back() == '/') {
    Path.pop_back();
  }
  size_t Slash = Path.rfind('/');
  const char* sName = Path.c_str() + (Slash == std::string::npos ? 0 : Slash + 1);
  // A leading dot hides the entry, except for the names "." and ".." themselves.
  if (sName[0] == '.' && sName[1] != '\0' && !(sName[1] == '.' && sName[2] == '\0')) {
    Attr |= SYS_FILE_ATTR_HIDDEN;
  }
  // SYS_FILE_ATTR_NORMAL is returned only when no other attribute applies.
  return Attr ? Attr : SYS_FILE_ATTR_NORMAL;
}

// Anything that is not a folder counts, a FIFO or device included.
int SYS_FILE_Exists(const char* sPath) {
  uint32_t Attr = SYS_FILE_GetAttributes(sPath);
  return (Attr != SYS_INVALID_FILE_ATTRIBUTES && (Attr & SYS_FILE_ATTR_DIRECTORY) == 0) ? 1 : 0;
}

int SYS_IsDir(const char* sPath) {
  uint32_t Attr = SYS_FILE_GetAttributes(sPath);
  return (Attr != SYS_INVALID_FILE_ATTRIBUTES && (Attr & SYS_FILE_ATTR_DIRECTORY)) ? 1 : 0;
}

int SYS_DirOfPathExists(const char* sPath) {
  if (sPath == nullptr) {
    return 0;
  }
  char acDrive[3], acDir[SYS_MAX_PATH], acFolder[SYS_MAX_PATH + 2];
  SYS_SplitPath(sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), nullptr, 0, nullptr, 0);
  SYS_MakePath(acFolder, sizeof(acFolder), acDrive, acDir, nullptr, nullptr);
  size_t Len = strlen(acFolder);
  if (Len > 1) {  /* drop the trailing separator, but keep the root "/" */
    acFolder[Len - 1] = '\0';
  }
  // The folder is really opened, so one that the user may not read gives 0 even though it exists.
  SYS_HANDLE hDir = SYS_FILE_Open(acFolder, SYS_FILE_FLAG_BACKUP_SEMANTICS);
  if (hDir == SYS_INVALID_HANDLE) {
    return 0;
  }
  SYS_CloseHandle(hDir);
  return SYS_IsDir(acFolder);  /* the open also works for a file */
}

static void _IdFromStat(const struct stat* pSt, SYS_FILE_ID* pId) {
  pId->Device    = (uint64_t)pSt->st_dev;
  pId->Inode     = (uint64_t)pSt->st_ino;
  pId->Size      = (uint64_t)pSt->st_size;
  // The seconds are widened before multiplying: 5 s and 7 ns give 5000000007.
  pId->ModTimeNs = (int64_t)pSt->st_mtim.tv_sec * 1000000000 + pSt->st_mtim.tv_nsec;
}

int SYS_FILE_GetId(const char* sPath, SYS_FILE_ID* pId) {
  std::string Path;
  // A null pId fails without touching the last error.
  if (pId == nullptr || _CheckPath(sPath, &Path) != 0) {
    return -1;
  }
  struct stat St;
  if (stat(Path.c_str(), &St) != 0) {
    SYS__SetErrorFromErrno(errno, Path.c_str());
    return -1;
  }
  _IdFromStat(&St, pId);
  return 0;
}

// Describes the file that was opened, even if its path leads to another one by now; comparing with
// SYS_FILE_GetId shows such a change.
int SYS_FILE_GetIdOfHandle(SYS_HANDLE hFile, SYS_FILE_ID* pId) {
  SYS_FILE_OBJ* pFile = _GetFile(hFile);
  struct stat St;
  if (pFile == nullptr || pId == nullptr) {
    return -1;
  }
  if (fstat(pFile->Fd, &St) != 0) {
    SYS__SetErrorFromErrno(errno, nullptr);
    return -1;
  }
  _IdFromStat(&St, pId);
  return 0;
}

// Size and modification time are compared too, so a file changed in either no longer matches, nor
// does a different file that got a reused inode number unless both agree.
int SYS_FILE_IsSameId(const SYS_FILE_ID* pA, const SYS_FILE_ID* pB) {
  if (pA == nullptr || pB == nullptr) {
    return 0;
  }
  return (pA->Device == pB->Device && pA->Inode == pB->Inode && pA->Size == pB->Size &&
          pA->ModTimeNs == pB->ModTimeNs) ? 1 : 0;
}

// Unlike the ordinary opens, this waits until the lock is granted, and the lock lasts as long as
// the handle. Mode matters only when the file is created, and the umask still applies.
SYS_HANDLE SYS_FILE_OpenLock(const char* sLockPath, int Shared, uint32_t Mode) {
  std::string Path;
  if (_CheckPath(sLockPath, &Path) != 0) {
    return SYS_INVALID_HANDLE;
  }
  int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, (mode_t)(Mode & 0777));
  // flock does not need write access, so a shared lock can fall back to a read-only open where the
  // file or file system refuses writing. Without O_CREAT this works only for an existing lock
  // file.
  if (Fd < 0 && Shared && (errno == EACCES || errno == EROFS)) {
    Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
  }
  if (Fd < 0) {
    SYS__SetErrorFromErrno(errno == ELOOP ? EACCES : errno, Path.c_str());  /* a planted link is refused */
    return SYS_INVALID_HANDLE;
  }
  while (flock(Fd, Shared ? LOCK_SH : LOCK_EX) != 0) {
    if (errno != EINTR) {
      // The error is translated before close, which could change errno.
      SYS__SetErrorFromErrno(errno, Path.c_str());
      close(Fd);
      return SYS_INVALID_HANDLE;
    }
  }
  return _NewFileHandle(Fd, SYS_FILE_FLAG_READ);
}
