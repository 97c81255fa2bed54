/*
 * SAFESAVE: saving through a temporary file beside the target.
 *
 * Invariants: the target is only ever replaced by a rename of a temporary
 * file that was written completely and closed; every path that does not end
 * in that rename removes the temporary. The first error text wins.
 *
 * A replaced file keeps its permission bits, and a target that is a
 * symbolic link keeps being one: the file it points to is replaced (the
 * temporary is made beside that file). The rename and these two details
 * use the C library directly, because the system layer's rename refuses to
 * replace an existing file.
 */
#include "SAFESAVE.h"

#include "SYS.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

struct SAFESAVE {
  SYS_HANDLE  hFile;      /* the open temporary file, null once closed */
  std::string sTarget;    /* the path being saved, as the caller gave it (for texts) */
  std::string sFile;      /* the file replaced: the target, or the file its link points to */
  std::string sTemp;      /* sFile + ".tmp" */
  bool        KeepMode;   /* the target exists: its permission bits go to the new file */
  mode_t      Mode;       /* those bits */
  char*       sError;     /* caller's error buffer (may be null) */
  uint32_t    ErrorSize;  /* its size */
  int         Failed;     /* 1 after the first error */
};

namespace {

const char _sTempSuffix[] = ".tmp";

void _SetText(char* sError, uint32_t ErrorSize, const char* sFormat, const char* sPath) {
  if (sError == nullptr || ErrorSize == 0) {
    return;
  }
  std::snprintf(sError, ErrorSize, sFormat, sPath != nullptr ? sPath : "");
}

/* Text for an open of the target or its temporary that failed with Error. */
void _SetOpenError(char* sError, uint32_t ErrorSize, uint32_t Error, const char* sTarget) {
  if (Error == SYS_ERROR_ACCESS_DENIED) {
    _SetText(sError, ErrorSize, "Could not write file. Access denied.\n%s", sTarget);
  } else if (Error == SYS_ERROR_NOT_ENOUGH_MEMORY) {
    _SetText(sError, ErrorSize, "Could not write file. Out of memory.", nullptr);
  } else {
    _SetText(sError, ErrorSize, "Could not write file.\n%s", sTarget);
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

void _CloseFile(SAFESAVE* pSave) {
  if (pSave->hFile != nullptr) {
    if (SYS_FILE_Close(pSave->hFile) == 0 && pSave->Failed == 0) {
      SAFESAVE_SetError(pSave, "Error writing file.");
    }
    pSave->hFile = nullptr;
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
  if (_CheckTarget(sPath, sError, ErrorSize) != 0) {
    return nullptr;
  }
  SAFESAVE* pSave = new (std::nothrow) SAFESAVE();
  if (pSave == nullptr) {
    _SetText(sError, ErrorSize, "Could not write file. Out of memory.", nullptr);
    return nullptr;
  }
  try {
    pSave->sTarget = sPath;
    pSave->sFile = _RealFile(sPath, &pSave->KeepMode, &pSave->Mode);
    pSave->sTemp = pSave->sFile + _sTempSuffix;
  } catch (const std::bad_alloc&) {
    delete pSave;
    _SetText(sError, ErrorSize, "Could not write file. Out of memory.", nullptr);
    return nullptr;
  }
  pSave->sError = sError;
  pSave->ErrorSize = ErrorSize;
  // A temporary left behind by an interrupted save is ours to replace.
  if (SYS_FILE_Exists(pSave->sTemp.c_str())) {
    SYS_FILE_Delete(pSave->sTemp.c_str());
  }
  SYS_HANDLE hFile = SYS_FILE_OpenCreateDir(pSave->sTemp.c_str(), SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE |
                                                                     SYS_FILE_FLAG_TRUNCATE | SYS_FILE_FLAG_SHARE_READ);
  if (hFile == SYS_INVALID_HANDLE || hFile == nullptr) {
    _SetOpenError(sError, ErrorSize, SYS_GetLastError(), sPath);
    delete pSave;
    return nullptr;
  }
  pSave->hFile = hFile;
  return pSave;
}

int SAFESAVE_Write(SAFESAVE* pSave, const void* pData, uint32_t NumBytes) {
  if (pSave == nullptr) {
    return -1;
  }
  if (pSave->Failed || pSave->hFile == nullptr) {
    return -1;
  }
  const unsigned char* p = static_cast<const unsigned char*>(pData);
  while (NumBytes > 0) {
    // Pieces below 2 GiB keep the byte count of one call in range of int.
    uint32_t Piece = NumBytes > 0x40000000u ? 0x40000000u : NumBytes;
    int r = SYS_FILE_Write(pSave->hFile, p, Piece);
    if (r <= 0) {
      SAFESAVE_SetError(pSave, "Error writing file.");
      return -1;
    }
    p += r;
    NumBytes -= (uint32_t)r;
  }
  return 0;
}

int SAFESAVE_Commit(SAFESAVE* pSave) {
  if (pSave == nullptr) {
    return -1;
  }
  _CloseFile(pSave);
  int r = -1;
  if (pSave->Failed == 0) {
    // The system layer's rename refuses to replace an existing file (as the
    // platform's plain move does); the C library's rename replaces the
    // target in one step, so there is never a moment without a whole file.
    if (pSave->KeepMode) {
      chmod(pSave->sTemp.c_str(), pSave->Mode);  // best effort: a new mode is no reason to lose the save
    }
    if (std::rename(pSave->sTemp.c_str(), pSave->sFile.c_str()) == 0) {
      r = 0;
    } else {
      int Errno = errno;
      pSave->Failed = 1;
      _SetOpenError(pSave->sError, pSave->ErrorSize,
                    (Errno == EACCES || Errno == EPERM || Errno == EISDIR) ? SYS_ERROR_ACCESS_DENIED
                                                                           : SYS_ERROR_GEN_FAILURE,
                    pSave->sTarget.c_str());
    }
  }
  if (r != 0) {
    SYS_FILE_Delete(pSave->sTemp.c_str());
  }
  delete pSave;
  return r;
}

void SAFESAVE_Abort(SAFESAVE* pSave) {
  if (pSave == nullptr) {
    return;
  }
  pSave->Failed = 1;  // a close error of an abandoned save is no news
  _CloseFile(pSave);
  SYS_FILE_Delete(pSave->sTemp.c_str());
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
