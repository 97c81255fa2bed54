/*
 * Internals shared by the files of the system layer (not for other modules):
 * the handle object behind SYS_HANDLE, the event core that events and thread
 * ends are built on, errno translation and small path and text helpers.
 *
 * Invariants: every handle object starts with Magic = SYS_HANDLE_MAGIC and a
 * kind tag; SYS_CloseHandle clears the magic before the object is freed, so
 * a closed handle is refused (as long as its memory is not reused).
 */
#ifndef SYS_INTERNAL_H
#define SYS_INTERNAL_H

#include "SYS.h"

#include <pthread.h>
#include <atomic>
#include <memory>
#include <string>

#define SYS_HANDLE_MAGIC 0x53595348u  /* "SYSH" */

/* The last error of an open that found a FIFO, device or socket where a
 * regular file (or a folder) is needed; the foundation's file texts name it
 * "<path> is not a regular file". */
#define SYS_ERROR_BAD_FILE_TYPE 222u

/* 1 in a build under ThreadSanitizer (gcc and clang tell it differently). */
#if defined(__SANITIZE_THREAD__)
#define SYS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SYS_THREAD_SANITIZER 1
#endif
#endif
#ifndef SYS_THREAD_SANITIZER
#define SYS_THREAD_SANITIZER 0
#endif

enum SYS_HANDLE_KIND : uint32_t {
  SYS_HANDLE_KIND_EVENT    = 1,
  SYS_HANDLE_KIND_THREAD   = 2,
  SYS_HANDLE_KIND_FILE     = 3,
  SYS_HANDLE_KIND_PROCESS  = 4,
  SYS_HANDLE_KIND_SNAPSHOT = 5,
};

struct SYS_HANDLE_OBJ {
  uint32_t Magic;  /* SYS_HANDLE_MAGIC while open */
  uint32_t Kind;   /* SYS_HANDLE_KIND_* */
  void (*pfDestroy)(SYS_HANDLE_OBJ* pObj);  /* frees the object of its kind */
};

/* Returns the object when h is an open handle of that kind, else null with
 * SYS_ERROR_INVALID_HANDLE set. */
SYS_HANDLE_OBJ* SYS__GetHandle(SYS_HANDLE h, uint32_t Kind);

/*
 * Event core: a lock, a condition on the monotonic clock and the signalled
 * state. Auto-reset cores release one waiter per set.
 */
struct SYS_EVENT_CORE {
  pthread_mutex_t Lock;
  pthread_cond_t  Cond;
  int             ManualReset;
  int             Signalled;
};

void SYS__EventCoreInit(SYS_EVENT_CORE* pCore, int ManualReset, int InitialState);
void SYS__EventCoreDestroy(SYS_EVENT_CORE* pCore);
void SYS__EventCoreSet(SYS_EVENT_CORE* pCore);
/* 0 signalled, SYS_WAIT_TIMEOUT, or SYS_WAIT_FAILED when the calling
 * thread was asked to stop (SYS_THREAD_Terminate). */
int  SYS__EventCoreWait(SYS_EVENT_CORE* pCore, uint32_t TimeoutMs);

/* Absolute CLOCK_MONOTONIC deadline TimeoutMs from now (64-bit arithmetic). */
struct timespec SYS__Deadline(uint32_t TimeoutMs);
/* Milliseconds of CLOCK_MONOTONIC (raw, not based at the first call). */
uint64_t SYS__MonotonicMs(void);

/* Called by the event core while the calling thread waits on pCore (null
 * when done); lets SYS_THREAD_Terminate wake the waiter. Returns 1 when the
 * calling thread is asked to stop. */
int  SYS__ThreadEnterWait(SYS_EVENT_CORE* pCore);
void SYS__ThreadLeaveWait(void);
/* The core that is signalled when the thread of a thread handle ends. */
SYS_EVENT_CORE* SYS__ThreadGetDoneCore(SYS_HANDLE_OBJ* pThreadObj);

/* Stand-ins that the binding records point at. */
int        SYS__SetThreadDescription(SYS_HANDLE hThread, const char* sName);
int        SYS__GetThreadDescription(SYS_HANDLE hThread, char* sBuffer, uint32_t BufferSize);
SYS_HANDLE SYS__CreateToolhelp32Snapshot(uint32_t Flags, uint32_t ProcessId);
int        SYS__Process32First(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry);
int        SYS__Process32Next(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry);
uint32_t   SYS__TimeBeginPeriod(uint32_t ResolutionMs);
uint32_t   SYS__TimeEndPeriod(uint32_t ResolutionMs);
uint32_t   SYS__TimeGetTime(void);

/* Sets the last error from an errno value of an operation on sPath (may be
 * null): ENOENT becomes 2 when the path's folder exists, else 3. */
void SYS__SetErrorFromErrno(int Errno, const char* sPath);

/* The open(2) flags for SYS_FILE_FLAG_* bits (O_NONBLOCK included, so a
 * FIFO does not block the open). */
int        SYS__FileOpenFlags(uint32_t Flags);
/* Checks the opened descriptor (a regular file, or a folder with
 * BACKUP_SEMANTICS), takes the sharing lock, truncates and appends as the
 * flags ask and wraps it into a file handle; closes it on failure. */
SYS_HANDLE SYS__FinishFileOpen(int Fd, uint32_t Flags);
/* Tests: 1 makes the confined calls walk the path one component at a time
 * as they do where the kernel has no confined open. */
void       SYS__FileBeneathUseWalk(int On);

/* The path with every "\" turned into "/". */
std::string SYS__NormPath(const char* sPath);
/* 1 when the path starts with a drive letter and ":" ("C:..."). */
int  SYS__HasDrive(const char* sPath);
/* The per-user configuration folder ($XDG_CONFIG_HOME or ~/.config), no
 * trailing "/"; empty when it cannot be found. */
std::string SYS__UserConfigDir(void);
/* Creates the folder and its parents (mode 0700 for new ones); 0 or -1. */
int  SYS__MakeDirs(const std::string& Path);

#endif
