/* Replacing a file in another tool's folder without ever leaving it broken:
 * the new bytes go to a fresh temporary file beside the target, are synced
 * and renamed over it in one step; a move to a backup name never replaces
 * an existing backup. */
#include "internal/DLLUPD_SafeFile_Internal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static std::atomic<int64_t> _FailAfter{-1};

void DLLUPD_TEST_FailWritesAfter(int64_t NumBytes) { _FailAfter = NumBytes; }

int DLLUPD__MoveNoReplace(const char* sFrom, const char* sTo) {
  if (renameat2(AT_FDCWD, sFrom, AT_FDCWD, sTo, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  /* A file system without the flag: a link fails as well when the name exists. */
  if (link(sFrom, sTo) != 0) return -1;
  if (unlink(sFrom) != 0) {
    unlink(sTo);
    return -1;
  }
  return 0;
}

int DLLUPD__ModeOf(const char* sPath) {
  struct stat st;
  if (lstat(sPath, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (int)(st.st_mode & 07777);
}

int DLLUPD__ClearReadOnly(const char* sPath) {
  int Mode = DLLUPD__ModeOf(sPath);
  if (Mode < 0) return -1;
  if ((Mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) chmod(sPath, (mode_t)(Mode | S_IWUSR));
  return Mode;
}

static int _WriteAll(int fd, const char* p, size_t n, int64_t* pWritten) {
  while (n > 0) {
    size_t Chunk = n;
    int64_t Limit = _FailAfter.load();
    if (Limit >= 0) {
      if (*pWritten >= Limit) {
        errno = ENOSPC;
        return -1;
      }
      if ((int64_t)Chunk > Limit - *pWritten) Chunk = (size_t)(Limit - *pWritten);
    }
    ssize_t r = write(fd, p, Chunk);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += r;
    n -= (size_t)r;
    *pWritten += r;
  }
  return 0;
}

/* Writes the bytes of the source file (or of pData) to a temporary file in
 * the target's folder and renames it over the target; the target stays as
 * it was when anything fails. */
static int _Replace(const char* sSource, const void* pData, size_t NumBytes, const char* sTarget, int Mode) {
  std::string sTmp = std::string(sTarget) + ".tmpXXXXXX";
  int fdOut = mkstemp(&sTmp[0]);  /* created exclusively */
  if (fdOut < 0) return -1;
  int fdIn = -1;
  bool Ok = true;
  int64_t Written = 0;
  if (sSource != nullptr) {
    fdIn = open(sSource, O_RDONLY | O_CLOEXEC);
    Ok = fdIn >= 0;
    static const size_t kBuf = 1u << 16;
    std::string Buf(kBuf, '\0');
    while (Ok) {
      ssize_t r = read(fdIn, &Buf[0], kBuf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        Ok = r == 0;
        break;
      }
      Ok = _WriteAll(fdOut, Buf.data(), (size_t)r, &Written) == 0;
    }
    if (fdIn >= 0) close(fdIn);
  } else {
    Ok = _WriteAll(fdOut, (const char*)pData, NumBytes, &Written) == 0;
  }
  Ok = Ok && fchmod(fdOut, (mode_t)Mode) == 0 && fsync(fdOut) == 0;
  Ok = (close(fdOut) == 0) && Ok;
  if (Ok && rename(sTmp.c_str(), sTarget) != 0) Ok = false;
  if (!Ok) {
    unlink(sTmp.c_str());
    return -1;
  }
  return 0;
}

static int _NewFileMode(const char* sSource, int OldMode) {
  if (OldMode >= 0) return OldMode;
  int m = sSource != nullptr ? DLLUPD__ModeOf(sSource) : -1;
  if (m < 0) return 0644;
  return m & 0755;
}

int DLLUPD__CopyOver(const char* sSource, const char* sTarget, int OldMode) {
  return _Replace(sSource, nullptr, 0, sTarget, _NewFileMode(sSource, OldMode));
}

int DLLUPD__WriteOver(const void* pData, size_t NumBytes, const char* sTarget) {
  return _Replace(nullptr, pData, NumBytes, sTarget, _NewFileMode(nullptr, DLLUPD__ModeOf(sTarget)));
}
