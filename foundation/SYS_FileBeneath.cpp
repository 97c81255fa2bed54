/*
 * Files confined to a folder: open, delete and rename of a relative path so
 * that nothing on the way leads outside the folder, neither "..", nor a
 * symbolic link, nor an absolute name.
 *
 * The kernel's confined open (openat2 with RESOLVE_BENEATH and
 * RESOLVE_NO_MAGICLINKS) does the work where it exists. Elsewhere the path
 * is resolved lexically (".." removes the previous component, a climb above
 * the folder fails) and walked one component at a time with O_NOFOLLOW, so
 * no link is followed at all; without links the lexical result is the real
 * one. Delete and rename confine the folders on the way; the last component
 * is the entry itself and is never followed.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool _UseWalk = false;  /* the kernel refused openat2, or a test asked for the walk */

struct Fd {
  int f = -1;
  Fd() = default;
  explicit Fd(int x) : f(x) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (f >= 0) {
      close(f);
    }
  }
};

/* The components of a relative path after lexical resolution; false for an
 * absolute path or a climb above the folder. */
bool _Resolve(const std::string& Rel, std::vector<std::string>* pOut) {
  if (Rel.empty() || Rel[0] == '/') {
    return false;
  }
  size_t i = 0;
  while (i <= Rel.size()) {
    size_t j = Rel.find('/', i);
    if (j == std::string::npos) {
      j = Rel.size();
    }
    std::string c = Rel.substr(i, j - i);
    if (c == "..") {
      if (pOut->empty()) {
        return false;
      }
      pOut->pop_back();
    } else if (!c.empty() && c != ".") {
      pOut->push_back(c);
    }
    i = j + 1;
  }
  return true;
}

int _Openat2(int DirFd, const char* sPath, int OFlags, int Mode) {
  struct open_how How = {};
  How.flags = (uint64_t)OFlags;
  How.mode = (OFlags & O_CREAT) ? (uint64_t)Mode : 0;
  How.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int r;
  do {
    r = (int)syscall(SYS_openat2, DirFd, sPath, &How, sizeof(How));
  } while (r < 0 && errno == EINTR);
  if (r < 0 && (errno == ENOSYS || errno == EPERM)) {
    _UseWalk = true;  /* no confined open here (or a filter forbids it) */
  }
  return r;
}

/* Opens the folder sFolder itself. */
int _OpenRoot(const char* sFolder) {
  std::string Folder = SYS__NormPath(sFolder && sFolder[0] ? sFolder : ".");
  int f = open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (f < 0) {
    SYS__SetErrorFromErrno(errno, Folder.c_str());
  }
  return f;
}

/* Opens the folder that holds the last of the components (the walk). */
int _WalkToParent(int Root, const std::vector<std::string>& Comps) {
  int Cur = dup(Root);
  for (size_t i = 0; Cur >= 0 && i + 1 < Comps.size(); i++) {
    int Next = openat(Cur, Comps[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int Errno = errno;
    close(Cur);
    Cur = Next;
    errno = Errno;
  }
  return Cur;
}

/* Sets the last error for a failed confined call. */
void _SetError(int Errno) {
  if (Errno == EXDEV || Errno == ELOOP) {
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);  /* the path would leave the folder, or through a link */
  } else if (Errno == ENOTDIR) {
    SYS_SetLastError(SYS_ERROR_PATH_NOT_FOUND);
  } else {
    SYS__SetErrorFromErrno(Errno, nullptr);
  }
}

/* The folder of an entry and the entry's name, both confined: the folder's
 * descriptor, or -1 with the last error set. */
int _OpenParent(int Root, const char* sRel, std::string* pName) {
  std::string Rel = SYS__NormPath(sRel ? sRel : "");
  std::vector<std::string> Comps;
  if (!_Resolve(Rel, &Comps) || Comps.empty()) {
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);
    return -1;
  }
  /* The last component as written must be a name, not a climb. */
  size_t Slash = Rel.find_last_of('/');
  std::string Last = Slash == std::string::npos ? Rel : Rel.substr(Slash + 1);
  if (Last.empty() || Last == "." || Last == "..") {
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);
    return -1;
  }
  *pName = Last;
  int Dir = -1;
  if (!_UseWalk) {
    std::string Folder = Slash == std::string::npos ? "." : Rel.substr(0, Slash + 1);
    Dir = _Openat2(Root, Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  }
  if (Dir < 0 && _UseWalk) {
    Dir = _WalkToParent(Root, Comps);
  }
  if (Dir < 0) {
    _SetError(errno);
  }
  return Dir;
}

}  // namespace

void SYS__FileBeneathUseWalk(int On) { _UseWalk = On != 0; }

SYS_HANDLE SYS_FILE_OpenBeneath(const char* sFolder, const char* sRelPath, uint32_t Flags) {
  std::string Rel = SYS__NormPath(sRelPath ? sRelPath : "");
  std::vector<std::string> Comps;
  if (!_Resolve(Rel, &Comps) || Comps.empty()) {
    SYS_SetLastError(Rel.empty() ? SYS_ERROR_PATH_NOT_FOUND : SYS_ERROR_ACCESS_DENIED);
    return SYS_INVALID_HANDLE;
  }
  Fd Root(_OpenRoot(sFolder));
  if (Root.f < 0) {
    return SYS_INVALID_HANDLE;
  }
  int OFlags = SYS__FileOpenFlags(Flags);
  int f = -1;
  if (!_UseWalk) {
    f = _Openat2(Root.f, Rel.c_str(), OFlags, 0666);
  }
  if (f < 0 && _UseWalk) {
    Fd Parent(_WalkToParent(Root.f, Comps));
    f = Parent.f < 0 ? -1 : openat(Parent.f, Comps.back().c_str(), OFlags | O_NOFOLLOW, 0666);
  }
  if (f < 0) {
    _SetError(errno);
    return SYS_INVALID_HANDLE;
  }
  return SYS__FinishFileOpen(f, Flags);
}

int SYS_FILE_DeleteBeneath(const char* sFolder, const char* sRelPath) {
  Fd Root(_OpenRoot(sFolder));
  if (Root.f < 0) {
    return -1;
  }
  std::string Name;
  Fd Dir(_OpenParent(Root.f, sRelPath, &Name));
  if (Dir.f < 0) {
    return -1;
  }
  struct stat St;
  if (fstatat(Dir.f, Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 &&
      (S_ISDIR(St.st_mode) || (S_ISREG(St.st_mode) && (St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))) {
    SYS_SetLastError(SYS_ERROR_ACCESS_DENIED);  /* as SYS_FILE_Delete: no folders, no read-only files */
    return -1;
  }
  if (unlinkat(Dir.f, Name.c_str(), 0) != 0) {
    _SetError(errno);
    return -1;
  }
  return 0;
}

int SYS_FILE_RenameBeneath(const char* sFolder, const char* sOldRelPath, const char* sNewRelPath) {
  Fd Root(_OpenRoot(sFolder));
  if (Root.f < 0) {
    return -1;
  }
  std::string OldName, NewName;
  Fd OldDir(_OpenParent(Root.f, sOldRelPath, &OldName));
  if (OldDir.f < 0) {
    return -1;
  }
  Fd NewDir(_OpenParent(Root.f, sNewRelPath, &NewName));
  if (NewDir.f < 0) {
    return -1;
  }
  /* As SYS_FILE_Rename: an existing entry of the new name is not replaced. */
  if (renameat2(OldDir.f, OldName.c_str(), NewDir.f, NewName.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  int Errno = errno;
  if (Errno == EINVAL || Errno == ENOSYS) {
    struct stat St;
    if (fstatat(NewDir.f, NewName.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0) {
      SYS_SetLastError(SYS_ERROR_ALREADY_EXISTS);
      return -1;
    }
    if (renameat(OldDir.f, OldName.c_str(), NewDir.f, NewName.c_str()) == 0) {
      return 0;
    }
    Errno = errno;
  }
  if (Errno == EEXIST) {
    SYS_SetLastError(SYS_ERROR_ALREADY_EXISTS);  /* as SYS_FILE_Rename */
  } else {
    _SetError(Errno);
  }
  return -1;
}
