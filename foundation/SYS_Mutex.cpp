/*
 * SYS_MUTEX: re-entrant locks with time-outs. Both kinds share one core: a
 * plain process lock plus owner and depth, so that re-entry by the owner
 * never touches the lock again and an unlock by anyone else is refused.
 * A named lock adds an exclusive flock on a lock file that every process
 * opening the same name shares; the kernel drops it when its owner dies, so
 * a dead owner's lock is simply taken by the next waiter ("abandoned").
 *
 * Lock files live in a private folder ($XDG_RUNTIME_DIR/kovren-locks, else
 * /tmp/kovren-locks-<uid>) that must be a real folder owned by the user;
 * names are escaped so that no name can leave that folder.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>

namespace {

struct LOCK {
  pthread_mutex_t       Local;  /* held by the owner thread while Depth > 0 */
  std::atomic<uint32_t> Owner;  /* thread id of the owner, 0 = free */
  uint32_t              Depth;  /* number of locks the owner holds */
  int                   Fd;     /* lock file of a named lock, -1 otherwise */
};

std::string _LockDir(void) {
  const char* sRuntime = getenv("XDG_RUNTIME_DIR");
  std::string Dir;
  if (sRuntime && sRuntime[0] == '/') {
    Dir = std::string(sRuntime) + "/kovren-locks";
  } else {
    Dir = "/tmp/kovren-locks-" + std::to_string((unsigned)getuid());
  }
  if (mkdir(Dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::string();
  }
  struct stat St;
  if (lstat(Dir.c_str(), &St) != 0 || !S_ISDIR(St.st_mode) || St.st_uid != getuid()) {
    return std::string();
  }
  return Dir;
}

std::string _EscapeName(const char* sName) {
  std::string Out;
  for (const char* s = sName; *s; s++) {
    unsigned char c = (unsigned char)*s;
    bool Keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (Keep) {
      Out += (char)c;
    } else {
      char acHex[4];
      snprintf(acHex, sizeof(acHex), "%%%02X", c);
      Out += acHex;
    }
  }
  return Out;
}

int _OpenLockFile(const char* sName) {
  std::string Dir = _LockDir();
  std::string Escaped = _EscapeName(sName);
  if (Dir.empty() || Escaped.size() > 200) {
    SYS_SetLastError(Dir.empty() ? SYS_ERROR_ACCESS_DENIED : SYS_ERROR_INVALID_NAME);
    return -1;
  }
  std::string Path = Dir + "/" + Escaped + ".lock";
  int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) {
    SYS__SetErrorFromErrno(errno, Path.c_str());
  }
  return Fd;
}

/* Waits for the mutex until the CLOCK_MONOTONIC deadline. ThreadSanitizer's
 * runtimes here (gcc 12, clang 14) cannot follow pthread_mutex_clocklock (no
 * interceptor: the lock looks never taken and its unlock an error), so a
 * build under it waits with pthread_mutex_timedlock on the same deadline
 * moved to the realtime clock; only that build is exposed to clock jumps. */
int _TimedLock(pthread_mutex_t* pMutex, const struct timespec* pEnd) {
#if SYS_THREAD_SANITIZER
  struct timespec Mono, Real;
  clock_gettime(CLOCK_MONOTONIC, &Mono);
  clock_gettime(CLOCK_REALTIME, &Real);
  int64_t LeftNs = ((int64_t)pEnd->tv_sec - Mono.tv_sec) * 1000000000 + (pEnd->tv_nsec - Mono.tv_nsec);
  int64_t EndNs = (int64_t)Real.tv_sec * 1000000000 + Real.tv_nsec + (LeftNs > 0 ? LeftNs : 0);
  struct timespec RealEnd = {(time_t)(EndNs / 1000000000), (long)(EndNs % 1000000000)};
  return pthread_mutex_timedlock(pMutex, &RealEnd);
#else
  return pthread_mutex_clocklock(pMutex, CLOCK_MONOTONIC, pEnd);
#endif
}

/* Takes the process lock within the deadline: 0, or SYS_WAIT_TIMEOUT. */
int _LockLocal(LOCK* pLock, uint32_t TimeoutMs, const struct timespec* pEnd) {
  int r;
  if (TimeoutMs == SYS_INFINITE) {
    r = pthread_mutex_lock(&pLock->Local);
  } else if (TimeoutMs == 0) {
    r = pthread_mutex_trylock(&pLock->Local);
  } else {
    r = _TimedLock(&pLock->Local, pEnd);
  }
  return r == 0 ? 0 : (int)SYS_WAIT_TIMEOUT;
}

/* Takes the lock file within the deadline: 0, SYS_WAIT_TIMEOUT or SYS_WAIT_FAILED. */
int _LockFile(int Fd, uint32_t TimeoutMs, const struct timespec* pEnd) {
  if (TimeoutMs == SYS_INFINITE) {
    while (flock(Fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        return (int)SYS_WAIT_FAILED;
      }
    }
    return 0;
  }
  for (;;) {
    if (flock(Fd, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return (int)SYS_WAIT_FAILED;
    }
    struct timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    if (Now.tv_sec > pEnd->tv_sec || (Now.tv_sec == pEnd->tv_sec && Now.tv_nsec >= pEnd->tv_nsec)) {
      return (int)SYS_WAIT_TIMEOUT;
    }
    struct timespec Pause = {0, 1000000};
    nanosleep(&Pause, nullptr);
  }
}

}  // namespace

SYS_MUTEX* SYS_MUTEX_Create(const char* sName) {
  SYS_MUTEX* pMutex = static_cast<SYS_MUTEX*>(SYS_MEM_Alloc(sizeof(SYS_MUTEX), "Mutex info"));
  LOCK*      pLock  = new (std::nothrow) LOCK;
  if (pMutex == nullptr || pLock == nullptr) {
    SYS_MEM_Free(pMutex);
    delete pLock;
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pLock->Fd = -1;
  if (sName) {
    pLock->Fd = _OpenLockFile(sName);
    if (pLock->Fd < 0) {
      SYS_MEM_Free(pMutex);
      delete pLock;
      return nullptr;
    }
  }
  pthread_mutex_init(&pLock->Local, nullptr);
  pLock->Owner  = 0;
  pLock->Depth  = 0;
  pMutex->Kind  = sName ? SYS_MUTEX_KIND_NAMED : SYS_MUTEX_KIND_LOCAL;
  pMutex->pLock = pLock;
  return pMutex;
}

int SYS_MUTEX_Lock(SYS_MUTEX* pMutex, uint32_t TimeoutMs) {
  if (pMutex == nullptr) {
    return 0;
  }
  LOCK* pLock = static_cast<LOCK*>(pMutex->pLock);
  uint32_t Self = SYS_GetCurrentThreadId();
  if (pLock->Owner.load() == Self) {
    pLock->Depth++;
    return 0;
  }
  struct timespec End = {0, 0};  /* no wait: already passed; no limit: not used */
  if (TimeoutMs != 0 && TimeoutMs != SYS_INFINITE) {
    End = SYS__Deadline(TimeoutMs);
  }
  int r = _LockLocal(pLock, TimeoutMs, &End);
  if (r != 0) {
    return r;
  }
  if (pLock->Fd >= 0) {
    r = _LockFile(pLock->Fd, TimeoutMs, &End);
    if (r != 0) {
      pthread_mutex_unlock(&pLock->Local);
      return r;
    }
  }
  pLock->Owner = Self;
  pLock->Depth = 1;
  return 0;
}

int SYS_MUTEX_Unlock(SYS_MUTEX* pMutex) {
  if (pMutex == nullptr) {
    return 1;
  }
  LOCK* pLock = static_cast<LOCK*>(pMutex->pLock);
  if (pLock->Owner.load() != SYS_GetCurrentThreadId()) {
    return 1;
  }
  if (--pLock->Depth == 0) {
    pLock->Owner = 0;
    if (pLock->Fd >= 0) {
      flock(pLock->Fd, LOCK_UN);
    }
    pthread_mutex_unlock(&pLock->Local);
  }
  return 0;
}

void SYS_MUTEX_Delete(SYS_MUTEX** ppMutex) {
  if (ppMutex == nullptr || *ppMutex == nullptr) {
    return;
  }
  LOCK* pLock = static_cast<LOCK*>((*ppMutex)->pLock);
  if (pLock->Fd >= 0) {
    close(pLock->Fd);
  }
  pthread_mutex_destroy(&pLock->Local);
  delete pLock;
  SYS_MEM_Free(*ppMutex);
  *ppMutex = nullptr;
}
