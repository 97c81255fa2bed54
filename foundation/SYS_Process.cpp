/*
 * Processes: starting a program with an argument list (posix_spawn, no
 * shell, no command line to split), waiting for its end and ending it.
 * Invariants: every started process is reaped exactly once, by
 * SYS_PROCESS_Wait, SYS_PROCESS_Kill or (CloseHandle) a detached reaper
 * thread, so none stays behind as a zombie; a handle is freed by the call
 * that reaps its process.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct SYS_PROCESS_OBJ : SYS_HANDLE_OBJ {
  pid_t Pid;
};

void _DestroyProcess(SYS_HANDLE_OBJ* pObj) {
  delete static_cast<SYS_PROCESS_OBJ*>(pObj);
}

/* The caller's environment with the given entries replacing those of the
 * same name or added behind them. */
std::vector<std::string> _Environment(const char* const* papEnv) {
  std::vector<std::string> v;
  for (char** pp = environ; pp != nullptr && *pp != nullptr; ++pp) {
    v.emplace_back(*pp);
  }
  for (const char* const* pp = papEnv; pp != nullptr && *pp != nullptr; ++pp) {
    std::string sEntry(*pp);
    size_t Eq = sEntry.find('=');
    if (Eq == std::string::npos || Eq == 0) {
      continue;  /* no "NAME=" */
    }
    std::string sName = sEntry.substr(0, Eq + 1);
    bool Replaced = false;
    for (std::string& s : v) {
      if (s.compare(0, sName.size(), sName) == 0) {
        s = sEntry;
        Replaced = true;
      }
    }
    if (!Replaced) {
      v.push_back(sEntry);
    }
  }
  return v;
}

/* Waits for the process, retrying interrupted waits: the raw status, or -1. */
int _Reap(pid_t Pid, int* pStatus) {
  for (;;) {
    pid_t r = waitpid(Pid, pStatus, 0);
    if (r == Pid) {
      return 0;
    }
    if (r < 0 && errno == EINTR) {
      continue;
    }
    return -1;
  }
}

SYS_PROCESS_OBJ* _Process(SYS_HANDLE h) {
  return static_cast<SYS_PROCESS_OBJ*>(SYS__GetHandle(h, SYS_HANDLE_KIND_PROCESS));
}

}  // namespace

SYS_HANDLE SYS_PROCESS_Start(const SYS_PROCESS_START_INFO* pInfo) {
  if (pInfo == nullptr || pInfo->sPath == nullptr || pInfo->sPath[0] == '\0') {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<char*> aArgv;
  aArgv.push_back(const_cast<char*>(pInfo->sPath));
  for (const char* const* pp = pInfo->papArgv; pp != nullptr && *pp != nullptr; ++pp) {
    aArgv.push_back(const_cast<char*>(*pp));
  }
  aArgv.push_back(nullptr);
  std::vector<std::string> aEnv = _Environment(pInfo->papEnv);
  std::vector<char*> aEnvp;
  for (std::string& s : aEnv) {
    aEnvp.push_back(&s[0]);
  }
  aEnvp.push_back(nullptr);

  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_init(&Actions);
  posix_spawnattr_init(&Attr);
  short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t None, All;
  sigemptyset(&None);
  sigfillset(&All);
  posix_spawnattr_setsigmask(&Attr, &None);    /* the caller's blocked signals are not the child's */
  posix_spawnattr_setsigdefault(&Attr, &All);  /* nor its ignored ones */
  if (pInfo->NewConsole1 != 0 && pInfo->NewConsole2 != 0) {
    /* A console of its own: no terminal to share, a session of its own, so
     * a Ctrl-C at the caller's terminal does not reach it. */
    Flags |= POSIX_SPAWN_SETSID;
    const char* sOut = pInfo->sOutputFile != nullptr && pInfo->sOutputFile[0] != '\0' ? pInfo->sOutputFile
                                                                                      : "/dev/null";
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, sOut, O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  }
  if (pInfo->sWorkDir != nullptr && pInfo->sWorkDir[0] != '\0') {
    posix_spawn_file_actions_addchdir_np(&Actions, pInfo->sWorkDir);
  }
  posix_spawnattr_setflags(&Attr, Flags);
  pid_t Pid = -1;
  int r = posix_spawn(&Pid, pInfo->sPath, &Actions, &Attr, aArgv.data(), aEnvp.data());
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attr);
  if (r != 0) {
    SYS__SetErrorFromErrno(r, pInfo->sPath);
    return nullptr;
  }
  if (pInfo->CloseHandle != 0) {
    std::thread([Pid] {
      int Status;
      _Reap(Pid, &Status);
    }).detach();
    return SYS_INVALID_HANDLE;
  }
  SYS_PROCESS_OBJ* pObj = new (std::nothrow) SYS_PROCESS_OBJ;
  if (pObj == nullptr) {
    kill(Pid, SIGKILL);
    int Status;
    _Reap(Pid, &Status);
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pObj->Magic = SYS_HANDLE_MAGIC;
  pObj->Kind = SYS_HANDLE_KIND_PROCESS;
  pObj->pfDestroy = _DestroyProcess;
  pObj->Pid = Pid;
  return pObj;
}

uint32_t SYS_PROCESS_GetId(SYS_HANDLE hProcess) {
  SYS_PROCESS_OBJ* p = _Process(hProcess);
  return p != nullptr ? (uint32_t)p->Pid : 0;
}

int SYS_PROCESS_Wait(SYS_HANDLE hProcess, uint32_t* pExitCode) {
  if (pExitCode != nullptr) {
    *pExitCode = SYS_PROCESS_STILL_ACTIVE;
  }
  SYS_PROCESS_OBJ* p = _Process(hProcess);
  if (p == nullptr) {
    return -1;
  }
  int Status = 0;
  int r = _Reap(p->Pid, &Status);
  if (r == 0 && pExitCode != nullptr) {
    *pExitCode = WIFEXITED(Status) ? (uint32_t)WEXITSTATUS(Status) : 128u + (uint32_t)WTERMSIG(Status);
  }
  if (r != 0) {
    SYS__SetErrorFromErrno(errno, nullptr);
  }
  SYS_CloseHandle(hProcess);
  return r;
}

int SYS_PROCESS_Kill(SYS_HANDLE hProcess) {
  SYS_PROCESS_OBJ* p = _Process(hProcess);
  if (p == nullptr) {
    return -1;
  }
  kill(p->Pid, SIGKILL);
  int Status;
  _Reap(p->Pid, &Status);
  SYS_CloseHandle(hProcess);
  return 0;
}

void SYS_ExitProcess(uint32_t ExitCode) {
  fflush(stdout);
  fflush(stderr);
  _exit((int)ExitCode);
}
