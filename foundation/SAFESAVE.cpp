/*
 * SAFESAVE: saving through a temporary file beside the target.
 *
 * Invariants: the target is only ever replaced by a rename of a temporary
 * file that this save created itself (a fresh name, opened with O_EXCL and
 * O_NOFOLLOW, so no other file and no planted link is ever written or
 * renamed), wrote completely, flushed to the disk and closed; every path
 * that does not end in that rename removes that temporary and no other
 * file. Two saves of one target never share a temporary: the one renamed
 * last wins, and each is whole. The first error text wins.
 *
 * A replaced file keeps its permission bits (a new file gets 0666 less the
 * umask), and a target that is a symbolic link keeps being one: the file it
 * points to is replaced (the temporary is made beside that file). The
 * system layer's file calls know neither exclusive creation without
 * following links nor flushing, so the temporary is handled with the
 * C library directly.
 */
#include "SAFESAVE.h"

#include "SYS.h"
#include "SYS_Internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

struct SAFESAVE {
  int         Fd;         /* the open temporary file, -1 once closed */
  std::string sTarget;    /* the path being saved, as the caller gave it (for texts) */
  std::string sFile;      /* the file replaced: the target, or the file its link points to */
  std::string sTemp;      /* the temporary file this save created */
  bool        KeepMode;   /* the target exists: its permission bits go to the new file */
  mode_t      Mode;       /* those bits */
  char*       sError;     /* caller's error buffer (may be null) */
  uint32_t    ErrorSize;  /* its size */
  uint64_t    Size;       /* bytes written so far */
  int         Failed;     /* 1 after the first error */
};

namespace {

/* A write beyond the file-size limit (ulimit -f) fails with EFBIG instead of
 * ending the program by SIGXFSZ: the save then removes its temporary and
 * names the file. Every program that saves links this file. */
__attribute__((constructor)) void _IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

const int _MaxNameTries = 64;  /* fresh names tried before giving up */

void _SetText(char* sError, uint32_t ErrorSize, const char* sFormat, const char* sPath) {
  if (sError == nullptr || ErrorSize == 0) {
    return;
  }
  std::snprintf(sError, ErrorSize, sFormat, sPath != nullptr ? sPath : "");
}

/* "Could not write file [<target>]: <reason of Errno>". */
void _SetReason(char* sError, uint32_t ErrorSize, const char* sTarget, int Errno) {
  if (sError != nullptr && ErrorSize > 0) {
    char acReason[128];
    std::snprintf(sError, ErrorSize, "Could not write file [%s]: %s", sTarget,
                  strerror_r(Errno, acReason, sizeof(acReason)));
  }
}

/* Text for an open of the target or its temporary that failed with Error. */
void _SetOpenError(char* sError, uint32_t ErrorSize, uint32_t Error, const char* sTarget) {
  if (Error == SYS_ERROR_ACCESS_DENIED) {
    _SetText(sError, ErrorSize, "Could not write file. Access denied.\n%s", sTarget);
  } else if (Error == SYS_ERROR_BAD_FILE_TYPE) {
    _SetText(sError, ErrorSize, "Could not write file.\n%s is not a regular file", sTarget);
  } else if (Error == SYS_ERROR_NOT_ENOUGH_MEMORY) {
    _SetText(sError, ErrorSize, "Could not write file. Out of memory.", nullptr);
  } else {
    _SetText(sError, ErrorSize, "Could not write file.\n%s", sTarget);
  }
}

/* The same for a failed open(2) of the temporary: the texts above for
 * refused access, the reason for the rest (a full disk, for instance). */
void _SetCreateError(char* sError, uint32_t ErrorSize, int Errno, const char* sTarget) {
  if (Errno == EACCES || Errno == EPERM || Errno == EROFS || Errno == ENOMEM) {
    _SetOpenError(sError, ErrorSize, Errno == ENOMEM ? SYS_ERROR_NOT_ENOUGH_MEMORY : SYS_ERROR_ACCESS_DENIED,
                  sTarget);
  } else {
    _SetReason(sError, ErrorSize, sTarget, Errno);
  }
}

/* Checks that the target may be replaced: 0, or -1 with the text set. */
int _CheckTarget(const char* sPath, char* sError, uint32_t ErrorSize) {
  uint32_t Attr = SYS_FILE_GetAttributes(sPath);
  if (Attr == SYS_INVALID_FILE_ATTRIBUTES) {
    return 0;  // a new file; the temporary's open tells whether the folder takes it
  }
  if ((Attr & SYS_FILE_ATTR_DIRECTORY) == 0 && (Attr & SYS_FILE_ATTR_READONLY) != 0) {
    _SetText(sError, ErrorSize, "Could not write file. File has read only attribute.\n%s", sPath);
    return -1;
  }
  // An open for writing without truncation asks the system whether we may
  // write the existing file (folders and locked files are refused here).
  SYS_HANDLE hFile = SYS_FILE_Open(sPath, SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (hFile == SYS_INVALID_HANDLE || hFile == nullptr) {
    _SetOpenError(sError, ErrorSize, SYS_GetLastError(), sPath);
    return -1;
  }
  SYS_FILE_Close(hFile);
  return 0;
}

/* The file a save replaces, with "/" separators: a symbolic link is
 * followed (the link stays a link); *pKeep and *pMode tell the permission bits
 * of an existing file, which the new file takes over. */
std::string _RealFile(const char* sPath, bool* pKeep, mode_t* pMode) {
  std::string Path = sPath;
  SYS_ConvertSlashes(&Path[0]);
  struct stat St;
  if (lstat(Path.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) {
    char* sReal = realpath(Path.c_str(), nullptr);
    if (sReal != nullptr) {
      Path = sReal;
      std::free(sReal);
    }
  }
  *pKeep = stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
  *pMode = *pKeep ? (St.st_mode & 07777) : 0;
  return Path;
}

/* The folder of a path with "/" separators ("" for a bare name). */
std::string _FolderOf(const std::string& Path) {
  size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) {
    return std::string();
  }
  return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

/* Creates the target's missing folders: 0, or -1 with the text set. */
int _MakeFolder(const std::string& Folder, const char* sTarget, char* sError, uint32_t ErrorSize) {
  if (Folder.empty() || SYS_IsDir(Folder.c_str())) {
    return 0;
  }
  if (SYS_DIR_Create((Folder + "/").c_str()) == 0) {
    return 0;
  }
  uint32_t Error = SYS_GetLastError();
  if (Error == SYS_ERROR_INVALID_DRIVE || Error == SYS_ERROR_INVALID_NAME) {
    _SetOpenError(sError, ErrorSize, Error, sTarget);
    return -1;
  }
  if (sError != nullptr && ErrorSize > 0) {
    std::snprintf(sError, ErrorSize, "Could not write file [%s]: the folder [%s] does not exist and cannot be created.",
                  sTarget, Folder.c_str());
  }
  return -1;
}

/* A name for the temporary that no one else uses: the file's name, eight
 * hex digits drawn at random and ".tmp". Each try draws anew and mixes in
 * its number, so the names differ from try to try even where the random
 * source is fixed or fails. */
std::string _TempName(const std::string& File, int Try) {
  uint32_t Draw = 0;
  if (SYS_GetRandomBytes(&Draw, sizeof(Draw)) != 0) {
    Draw = (uint32_t)getpid() * 2654435761u;
  }
  Draw ^= (uint32_t)Try * 0x9E3779B9u;
  char acTag[16];
  std::snprintf(acTag, sizeof(acTag), ".%08x", (unsigned)Draw);
  return File + acTag + ".tmp";
}

/* Creates the temporary file: 0, or -1 with the text set. A name already
 * taken (by anything, a dangling link too) is never opened. */
int _CreateTemp(SAFESAVE* pSave) {
  mode_t Mode = pSave->KeepMode ? 0600 : 0666;  // 0666 less the umask for a new file
  for (int Try = 0; Try < _MaxNameTries; Try++) {
    pSave->sTemp = _TempName(pSave->sFile, Try);
    int Fd = open(pSave->sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, Mode);
    if (Fd >= 0) {
      if (pSave->KeepMode) {
        (void)fchmod(Fd, pSave->Mode);  // best effort: a new mode is no reason to lose the save
      }
      pSave->Fd = Fd;
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) {
      int Errno = errno;
      SYS__SetErrorFromErrno(Errno, pSave->sTemp.c_str());
      pSave->sTemp.clear();
      _SetCreateError(pSave->sError, pSave->ErrorSize, Errno, pSave->sTarget.c_str());
      return -1;
    }
  }
  pSave->sTemp.clear();
  SYS_SetLastError(SYS_ERROR_FILE_EXISTS);
  _SetReason(pSave->sError, pSave->ErrorSize, pSave->sTarget.c_str(), EEXIST);
  return -1;
}

/* Closes the temporary; a failed close dooms the save. */
void _CloseFile(SAFESAVE* pSave) {
  if (pSave->Fd >= 0) {
    if (close(pSave->Fd) != 0 && pSave->Failed == 0) {
      pSave->Failed = 1;
      _SetReason(pSave->sError, pSave->ErrorSize, pSave->sTarget.c_str(), errno);
    }
    pSave->Fd = -1;
  }
}

/* Removes the temporary of this save, if it made one. */
void _RemoveTemp(SAFESAVE* pSave) {
  if (!pSave->sTemp.empty()) {
    unlink(pSave->sTemp.c_str());
    pSave->sTemp.clear();
  }
}

/* Flushes the folder's entry of the renamed file to the disk. */
void _SyncFolder(const std::string& File) {
  std::string Folder = _FolderOf(File);
  int Fd = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd >= 0) {
    (void)fsync(Fd);  // the rename is done; a folder that cannot be flushed changes nothing of it
    close(Fd);
  }
}

}  // namespace

SAFESAVE* SAFESAVE_Begin(const char* sPath, char* sError, uint32_t ErrorSize) {
  if (sError != nullptr && ErrorSize > 0) {
    sError[0] = '\0';
  }
  size_t Len = sPath != nullptr ? std::strlen(sPath) : 0;
  if (Len == 0 || sPath[Len - 1] == '/' || sPath[Len - 1] == '\\') {  // no name, or a folder
    _SetText(sError, ErrorSize, "Could not write file. Invalid filename.", nullptr);
    return nullptr;
  }
  if (SYS__HasDrive(sPath)) {
    SYS_SetLastError(SYS_ERROR_INVALID_DRIVE);
    _SetOpenError(sError, ErrorSize, SYS_ERROR_INVALID_DRIVE, sPath);
    return nullptr;
  }
  if (_CheckTarget(sPath, sError, ErrorSize) != 0) {
    return nullptr;
  }
  SAFESAVE* pSave = new (std::nothrow) SAFESAVE();
  if (pSave == nullptr) {
    _SetText(sError, ErrorSize, "Could not write file. Out of memory.", nullptr);
    return nullptr;
  }
  try {
    pSave->Fd = -1;
    pSave->sTarget = sPath;
    pSave->sFile = _RealFile(sPath, &pSave->KeepMode, &pSave->Mode);
    pSave->sError = sError;
    pSave->ErrorSize = ErrorSize;
    if (_MakeFolder(_FolderOf(pSave->sFile), sPath, sError, ErrorSize) != 0 || _CreateTemp(pSave) != 0) {
      delete pSave;
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    delete pSave;
    _SetText(sError, ErrorSize, "Could not write file. Out of memory.", nullptr);
    return nullptr;
  }
  return pSave;
}

int SAFESAVE_Write(SAFESAVE* pSave, const void* pData, uint32_t NumBytes) {
  if (pSave == nullptr) {
    return -1;
  }
  if (pSave->Failed || pSave->Fd < 0) {
    return -1;
  }
  if (pSave->Size + NumBytes > SAFESAVE_MAX_SIZE) {
    pSave->Failed = 1;
    _SetReason(pSave->sError, pSave->ErrorSize, pSave->sTarget.c_str(), EFBIG);
    return -1;
  }
  pSave->Size += NumBytes;
  const unsigned char* p = static_cast<const unsigned char*>(pData);
  while (NumBytes > 0) {
    ssize_t n = write(pSave->Fd, p, NumBytes);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      pSave->Failed = 1;
      _SetReason(pSave->sError, pSave->ErrorSize, pSave->sTarget.c_str(), n < 0 ? errno : ENOSPC);
      return -1;
    }
    p += n;
    NumBytes -= (uint32_t)n;
  }
  return 0;
}

int SAFESAVE_Commit(SAFESAVE* pSave) {
  if (pSave == nullptr) {
    return -1;
  }
  // The data reaches the disk before the name does: after a crash the
  // target is the old file or the whole new one, never an empty one.
  if (pSave->Failed == 0 && pSave->Fd >= 0 && fsync(pSave->Fd) != 0) {
    pSave->Failed = 1;
    _SetReason(pSave->sError, pSave->ErrorSize, pSave->sTarget.c_str(), errno);
  }
  _CloseFile(pSave);
  int r = -1;
  if (pSave->Failed == 0 && !pSave->sTemp.empty()) {
    // The system layer's rename refuses to replace an existing file (as the
    // platform's plain move does); the C library's rename replaces the
    // target in one step, so there is never a moment without a whole file.
    if (std::rename(pSave->sTemp.c_str(), pSave->sFile.c_str()) == 0) {
      pSave->sTemp.clear();
      _SyncFolder(pSave->sFile);
      r = 0;
    } else {
      int Errno = errno;
      pSave->Failed = 1;
      if (Errno == EACCES || Errno == EPERM || Errno == EISDIR) {
        _SetOpenError(pSave->sError, pSave->ErrorSize, SYS_ERROR_ACCESS_DENIED, pSave->sTarget.c_str());
      } else {
        _SetReason(pSave->sError, pSave->ErrorSize, pSave->sTarget.c_str(), Errno);
      }
    }
  }
  _RemoveTemp(pSave);
  delete pSave;
  return r;
}

void SAFESAVE_Abort(SAFESAVE* pSave) {
  if (pSave == nullptr) {
    return;
  }
  pSave->Failed = 1;  // a close error of an abandoned save is no news
  _CloseFile(pSave);
  _RemoveTemp(pSave);
  delete pSave;
}

void SAFESAVE_SetError(SAFESAVE* pSave, const char* sText) {
  if (pSave == nullptr || sText == nullptr) {
    return;
  }
  if (pSave->Failed == 0) {
    pSave->Failed = 1;
    if (pSave->sError != nullptr && pSave->ErrorSize > 0 && pSave->sError[0] == '\0') {
      std::snprintf(pSave->sError, pSave->ErrorSize, "%s", sText);
    }
  }
}

int SAFESAVE_HasFailed(const SAFESAVE* pSave) {
  return pSave == nullptr ? 1 : pSave->Failed;
}

const char* SAFESAVE_GetTempPath(const SAFESAVE* pSave) {
  return pSave == nullptr ? "" : pSave->sTemp.c_str();
}
