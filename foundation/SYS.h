/*
 * SYS: the system layer. The only place where the suite calls the operating
 * system for locks, events, threads, clocks, files, folders, paths, the
 * registry, message boxes and random bytes (the heap is in SYS_MEM.h, which
 * this header includes). Plain functions with process-wide state; every
 * function may be called from any thread.
 *
 *   SYS_MUTEX* pLock = SYS_MUTEX_Create(NULL);
 *   if (SYS_MUTEX_Lock(pLock, 100) == 0) { ...; SYS_MUTEX_Unlock(pLock); }
 *
 * Conventions of this Linux build:
 * - Paths accept "\" and "/" on input and are produced with "/"
 *   (SYS_PATH_SEPARATOR). A path that starts with a drive letter ("C:\x") is
 *   kept as it is and fails at open with SYS_ERROR_INVALID_DRIVE. File names
 *   are case-sensitive.
 * - Events, threads, files and processes are one opaque SYS_HANDLE;
 *   SYS_CloseHandle closes any of them. Descriptors are close-on-exec.
 * - Every failing call sets the calling thread's last error
 *   (SYS_GetLastError) to one of the SYS_ERROR_* numbers below.
 * - Calls named SYS_TEST_* are test seams: tests use them to reach states the
 *   machine cannot be put into on demand; programs never call them.
 */
#ifndef SYS_H
#define SYS_H

#include <stdint.h>
#include <stddef.h>
#include <time.h>

#include "SYS_MEM.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Handles, results and error numbers
 */
typedef struct SYS_HANDLE_OBJ* SYS_HANDLE;  /* event, thread, file, process or snapshot */

#define SYS_INVALID_HANDLE ((SYS_HANDLE)(intptr_t)-1)  /* failed file open (all bits set) */

#define SYS_INFINITE       0xFFFFFFFFu  /* time-out: wait without limit */
#define SYS_WAIT_OBJECT_0  0u           /* wait result: signalled / locked */
#define SYS_WAIT_TIMEOUT   258u         /* wait result: timed out */
#define SYS_WAIT_FAILED    0xFFFFFFFFu  /* wait result: the wait itself failed */

#define SYS_ERR_GENERAL    (-1)         /* the -1 below: a failed call (SYS_GetLastError says why) */

#define SYS_ERROR_SUCCESS             0u
#define SYS_ERROR_INVALID_FUNCTION    1u    /* null registry key */
#define SYS_ERROR_FILE_NOT_FOUND      2u    /* missing entry in an existing folder */
#define SYS_ERROR_PATH_NOT_FOUND      3u    /* a folder of the path is missing or not a folder */
#define SYS_ERROR_ACCESS_DENIED       5u    /* permissions, read-only file or folder opened as file */
#define SYS_ERROR_INVALID_HANDLE      6u    /* null, closed or wrong kind of handle */
#define SYS_ERROR_NOT_ENOUGH_MEMORY   8u
#define SYS_ERROR_INVALID_DRIVE       15u   /* path starts with a drive letter */
#define SYS_ERROR_NO_MORE_FILES       18u
#define SYS_ERROR_GEN_FAILURE         31u   /* any other system error */
#define SYS_ERROR_SHARING_VIOLATION   32u   /* file held by another open without sharing */
#define SYS_ERROR_FILE_EXISTS         80u   /* create-new on an existing file */
#define SYS_ERROR_INVALID_PARAMETER   87u
#define SYS_ERROR_DISK_FULL           112u
#define SYS_ERROR_INSUFFICIENT_BUFFER 122u
#define SYS_ERROR_INVALID_NAME        123u  /* name or path too long, bad characters */
#define SYS_ERROR_DIR_NOT_EMPTY       145u
#define SYS_ERROR_ALREADY_EXISTS      183u
#define SYS_ERROR_FILE_TOO_LARGE      223u  /* size or position beyond 4 GiB */
#define SYS_ERROR_MORE_DATA           234u  /* buffer too small; the needed size is returned */
#define SYS_ERROR_NO_MORE_ITEMS       259u  /* enumeration past the last item */

uint32_t SYS_GetLastError(void);            /* the calling thread's last error number */
void     SYS_SetLastError(uint32_t Error);  /* sets it (for layers built on this one) */

/*********************************************************************
 * Message boxes
 *
 * SYS_MessageBox hands the box to the installed handler. The default handler
 * prints "<title>: <text>" and a line feed on stderr and answers SYS_IDOK.
 * GUI programs install one that shows a real box; tests install a capturing one.
 */
#define SYS_MB_OK              0x00000000u
#define SYS_MB_OKCANCEL        0x00000001u
#define SYS_MB_YESNO           0x00000004u
#define SYS_MB_ICONERROR       0x00000010u
#define SYS_MB_ICONQUESTION    0x00000020u
#define SYS_MB_ICONWARNING     0x00000030u
#define SYS_MB_ICONINFORMATION 0x00000040u
#define SYS_MB_TASKMODAL       0x00002000u
#define SYS_MB_TOPMOST         0x00040000u

#define SYS_IDOK     1  /* answers of a box */
#define SYS_IDCANCEL 2
#define SYS_IDYES    6
#define SYS_IDNO     7

typedef int SYS_MESSAGEBOX_HANDLER(const char* sText, const char* sTitle, uint32_t Flags);

int SYS_MessageBox(const char* sText, const char* sTitle, uint32_t Flags);  /* the handler's answer */
/* Installs a handler (null = the default one); returns the one it replaces
 * (null when that was the default one). */
SYS_MESSAGEBOX_HANDLER* SYS_SetMessageBoxHandler(SYS_MESSAGEBOX_HANDLER* pfHandler);

/*********************************************************************
 * Locks
 */
#define SYS_MUTEX_KIND_NAMED 0u  /* shared by every process that opens the same name */
#define SYS_MUTEX_KIND_LOCAL 1u  /* a lock of this process only */

typedef struct SYS_MUTEX {
  uint32_t Kind;   /* SYS_MUTEX_KIND_NAMED or SYS_MUTEX_KIND_LOCAL */
  void*    pLock;  /* the lock object of that kind (owned by the record) */
} SYS_MUTEX;

/* New lock, freed with SYS_MUTEX_Delete. Null name: a recursive lock of this
 * process. With a name: a lock shared by all processes that use the name,
 * created or opened, not owned by the creator. Both allow re-entry by their
 * owner (each lock needs its own unlock). Null on failure. */
SYS_MUTEX* SYS_MUTEX_Create(const char* sName);
/* 0 = locked, SYS_WAIT_TIMEOUT (258) = not got within TimeoutMs
 * (SYS_INFINITE = no limit). A named lock whose owner died without unlocking
 * is taken with 0 ("abandoned"). Other failures give SYS_WAIT_FAILED. Null
 * lock: 0 at once. */
int  SYS_MUTEX_Lock(SYS_MUTEX* pMutex, uint32_t TimeoutMs);
/* 0 = released; 1 for a null lock or when the caller does not own it. */
int  SYS_MUTEX_Unlock(SYS_MUTEX* pMutex);
/* Frees the lock and sets *ppMutex to null; a null record is ignored.
 * Deleting a lock that is held or waited for is a caller error. */
void SYS_MUTEX_Delete(SYS_MUTEX** ppMutex);

/*********************************************************************
 * Events and handles
 */
/* New unnamed event; null on failure. A manual-reset event stays signalled
 * until SYS_EVENT_Reset; an auto-reset one releases one waiter per set. */
SYS_HANDLE SYS_EVENT_Create(int ManualReset, int InitialState);
void SYS_EVENT_Set(SYS_HANDLE hEvent);    /* signals; null ignored */
void SYS_EVENT_Reset(SYS_HANDLE hEvent);  /* back to non-signalled; null ignored */
/* Waits for an event to be signalled or for a thread to end: 0 signalled,
 * SYS_WAIT_TIMEOUT, SYS_WAIT_FAILED for a handle that cannot be waited for.
 * A null handle returns 0 at once. */
int  SYS_EVENT_Wait(SYS_HANDLE hObject, uint32_t TimeoutMs);
/* Closes an event, thread, file, process or snapshot handle; null and
 * SYS_INVALID_HANDLE are ignored. Returns nonzero on success, 0 on failure. */
int  SYS_CloseHandle(SYS_HANDLE hObject);

/*********************************************************************
 * Threads
 */
#define SYS_THREAD_FLAG_SUSPENDED 0x1u  /* created suspended: runs after SYS_THREAD_Resume */

typedef uint32_t SYS_THREAD_ROUTINE(void* pParam);  /* returns the thread's exit code */
typedef void     SYS_THREAD_ROUTINE_NOARG(void);

/* Starts a thread; returns its handle (close with SYS_CloseHandle; waiting
 * on it with SYS_EVENT_Wait waits for its end), or null when it cannot be
 * created. With a name, SYS_THREAD_SetName is applied. *pThreadId (may be
 * null) receives the id that SYS_GetCurrentThreadId returns in the thread. */
SYS_HANDLE SYS_THREAD_Create(SYS_THREAD_ROUTINE* pfRoutine, void* pParam, uint64_t* pThreadId,
                             const char* sName, uint32_t Flags);
/* A named, running thread for a routine without argument. */
SYS_HANDLE SYS_THREAD_CreateNoArg(SYS_THREAD_ROUTINE_NOARG* pfRoutine, uint64_t* pThreadId, const char* sName);
/* Lets a suspended thread run; 0, or -1 for a handle that is no suspended thread. */
int  SYS_THREAD_Resume(SYS_HANDLE hThread);
/* Names the thread: the whole name is kept for SYS_THREAD_GetName, the
 * kernel (and debuggers) see its first 15 bytes; names are cut at 63
 * characters. 0, or -1 when the naming function is unavailable or fails. */
int  SYS_THREAD_SetName(SYS_HANDLE hThread, const char* sName);
/* Copies the thread's name (bounded, terminated); 0, or -1 when the thread
 * has none or the naming functions are unavailable. */
int  SYS_THREAD_GetName(SYS_HANDLE hThread, char* sBuffer, uint32_t BufferSize);
/* Asks the thread to stop. A single thread cannot be killed safely here, so
 * this is cooperative: the stop request is recorded with the exit code, a
 * SYS_Sleep of that thread returns at once, its SYS_EVENT_Wait returns
 * SYS_WAIT_FAILED, and its loops see SYS_THREAD_IsStopRequested() = 1 and
 * return, releasing what they hold on the way out; nothing is taken from it.
 * The thread's exit code becomes ExitCode. Null ignored; returns at once. */
void SYS_THREAD_Terminate(SYS_HANDLE hThread, uint32_t ExitCode);
/* 1 when SYS_THREAD_Terminate was called for the calling thread, else 0. */
int  SYS_THREAD_IsStopRequested(void);
uint32_t SYS_GetCurrentThreadId(void);  /* the calling thread's id (kernel thread id) */
void SYS_Sleep(uint32_t Milliseconds);  /* suspends the calling thread */

/*********************************************************************
 * Processes
 *
 * A program started as a process of its own: its arguments are a list
 * handed over one by one (never a command line that a shell or the child
 * splits again), so a blank or a quote inside an argument stays in it.
 *
 *   const char* apArg[] = {"-USB", sIdent, "-IsChildServer", NULL};
 *   SYS_PROCESS_START_INFO Info = {0};  Info.sPath = sExe;  Info.papArgv = apArg;
 *   SYS_HANDLE hProc = SYS_PROCESS_Start(&Info);  ...  SYS_PROCESS_Wait(hProc, &ExitCode);
 */
#define SYS_PROCESS_STILL_ACTIVE 259u  /* exit code of a process that has not ended */

typedef struct SYS_PROCESS_START_INFO {
  const char*        sConsoleTitle;  /* title of a console of its own (no console is shown on this build) */
  const char*        sPath;          /* the program file */
  const char*        sArgs;          /* the argument text for messages (may be null); never parsed */
  const char*        sWorkDir;       /* working folder, or null for the caller's */
  uint8_t            ShowWindow;     /* 0: hidden window */
  uint8_t            NewConsole1;    /* both set: a console of its own, i.e. a session of its own with */
  uint8_t            NewConsole2;    /*   standard input, output and error on /dev/null (or sOutputFile) */
  uint8_t            CloseHandle;    /* the caller keeps no handle; the process is reaped when it ends */
  const char* const* papArgv;        /* the arguments after the program, ended by null; null = none */
  const char* const* papEnv;         /* "NAME=value" entries that replace or add to the caller's
                                        environment, ended by null; null = none */
  const char*        sOutputFile;    /* with a console of its own: output and error appended to this
                                        file instead of /dev/null; null = /dev/null */
} SYS_PROCESS_START_INFO;

/* Starts the program. The process handle (waited for and closed by
 * SYS_PROCESS_Wait or SYS_PROCESS_Kill, never by both), or null when it
 * could not be started (SYS_GetLastError says why). With CloseHandle the
 * result is SYS_INVALID_HANDLE on success: no handle, only "started". */
SYS_HANDLE SYS_PROCESS_Start(const SYS_PROCESS_START_INFO* pInfo);
/* The process id behind a handle, 0 for anything else. */
uint32_t   SYS_PROCESS_GetId(SYS_HANDLE hProcess);
/* Waits until the process has ended, stores its exit code (the status it
 * exited with, 128 + the signal number when a signal ended it) and closes
 * the handle: 0, or -1 when the handle is none or the wait failed (the exit
 * code is then SYS_PROCESS_STILL_ACTIVE). The handle is closed either way. */
int        SYS_PROCESS_Wait(SYS_HANDLE hProcess, uint32_t* pExitCode);
/* Ends the process at once (SIGKILL), waits for it so that nothing of it
 * stays behind, and closes the handle: 0, or -1 for a handle that is none. */
int        SYS_PROCESS_Kill(SYS_HANDLE hProcess);
/* Flushes the standard streams and ends the calling process with the exit
 * code at once: no exit handlers or destructors run, other threads stop
 * where they are. */
void       SYS_ExitProcess(uint32_t ExitCode) __attribute__((noreturn));

/*********************************************************************
 * Clocks
 */
typedef struct SYS_TIME {
  uint16_t Year;
  uint16_t Month;        /* 1-12 */
  uint16_t Day;          /* day of month, 1-31 */
  uint16_t Hour;
  uint16_t Minute;
  uint16_t Second;
  uint16_t Millisecond;
} SYS_TIME;

/* Fills *pTime from a calendar record and its milliseconds (the day of week
 * is dropped). */
void SYS_TIME_FromSystemTime(SYS_TIME* pTime, const struct tm* pCalendar, uint32_t Millisecond);

int64_t  SYS_GetTicks(void);                  /* monotonic ticks since the process's first call (first call: 0) */
uint64_t SYS_TicksToUs(int64_t Ticks);        /* ticks as microseconds, truncated */
uint64_t SYS_GetElapsedUs(int64_t StartTicks);/* microseconds since a SYS_GetTicks value */
/* Milliseconds since the process's first call (first call: 0), 32 bits that
 * wrap; differences of two values stay right across the wrap. Always 0 when
 * the multimedia timer is unavailable. */
uint32_t SYS_GetTickMs(void);
void     SYS_GetLocalTime(SYS_TIME* pTime);   /* current local time; null: nothing stored */
void     SYS_GetSystemTime(SYS_TIME* pTime);  /* current UTC time; null: nothing stored */
void     SYS_TimeBeginPeriod(uint32_t ResolutionMs);  /* timer resolution request; nothing when unavailable */
uint32_t SYS_TimeEndPeriod(uint32_t ResolutionMs);    /* undoes it; its result, 0 when unavailable */

double   SYS_Pow(double Base, double Exponent);       /* the C library's pow */

/*********************************************************************
 * Run-time binding records
 *
 * The optional system functions are reached through records filled once per
 * process (thread-safe) by the SYS_Load* calls; hModule is null when the
 * library is missing, and each function pointer is null when it lacks it.
 * SYS_FreeLibraries clears them all, so the next use binds afresh.
 */
typedef struct SYS_PROCESS_ENTRY {
  uint32_t ProcessId;        /* the process's id */
  uint32_t ParentProcessId;  /* its parent's id */
  uint32_t NumThreads;       /* number of its threads */
  char     acExeFile[260];   /* its executable's file name (no folder) */
} SYS_PROCESS_ENTRY;

#define SYS_SNAPSHOT_PROCESS 0x2u  /* CreateToolhelp32Snapshot flag: list processes */

typedef struct SYS_KERNEL32_FUNCS {
  void* hModule;  /* non-null once bound */
  int  (*pfSetThreadDescription)(SYS_HANDLE hThread, const char* sName);          /* 0 or negative */
  int  (*pfGetThreadDescription)(SYS_HANDLE hThread, char* sBuf, uint32_t Size);  /* 0 or negative */
  SYS_HANDLE (*pfCreateToolhelp32Snapshot)(uint32_t Flags, uint32_t ProcessId);  /* SYS_INVALID_HANDLE on failure */
  int  (*pfProcess32First)(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry);     /* 1 = entry filled, 0 = none */
  int  (*pfProcess32Next)(SYS_HANDLE hSnapshot, SYS_PROCESS_ENTRY* pEntry);      /* 1 = entry filled, 0 = end */
} SYS_KERNEL32_FUNCS;

typedef struct SYS_WINMM_FUNCS {
  void* hModule;  /* non-null once bound */
  uint32_t (*pfTimeBeginPeriod)(uint32_t ResolutionMs);  /* 0 = done */
  uint32_t (*pfTimeEndPeriod)(uint32_t ResolutionMs);    /* 0 = done */
  uint32_t (*pfTimeGetTime)(void);                       /* raw millisecond counter, wraps */
} SYS_WINMM_FUNCS;

/* Binds the record on first use and returns it (never null). */
const SYS_KERNEL32_FUNCS* SYS_LoadKernel32Funcs(void);  /* "Kernel32.dll" */
const SYS_WINMM_FUNCS*    SYS_LoadWinmmFuncs(void);     /* "Winmm.dll" */
/* Unloads every bound library and clears every record, including those of
 * other layers registered with SYS_AtFreeLibraries. Called once at exit. */
void SYS_FreeLibraries(void);

typedef void SYS_FREE_LIBRARY_FUNC(void);
/* Layers that keep binding records of their own (sockets, adapter list)
 * register the function that clears theirs; called by SYS_FreeLibraries.
 * Registering the same function twice keeps one entry. 0, or -1 when full. */
int  SYS_AtFreeLibraries(SYS_FREE_LIBRARY_FUNC* pfFree);
/* 1 when the named library ("Kernel32.dll", "Ws2_32.dll", ...; case ignored)
 * is to be treated as missing (see SYS_TEST_SetLibraryMissing), else 0. Used
 * by every binding record, also those of other layers. */
int  SYS_IsLibraryMissing(const char* sLibName);

/*********************************************************************
 * Random bytes
 */
typedef int SYS_RANDOM_FUNC(uint32_t* pValue);  /* one 32-bit draw; 0 = ok, nonzero = failure */

/* Fills NumBytes from the cryptographic random source, one 32-bit draw per 4
 * bytes, low byte first; a final partial group takes the low bytes of one
 * draw. 0, or -1 (buffer contents undefined) when the source fails. */
int  SYS_GetRandomBytes(void* pBuffer, uint32_t NumBytes);

/*********************************************************************
 * Files
 */
#define SYS_FILE_FLAG_READ             0x001u  /* read access */
#define SYS_FILE_FLAG_WRITE            0x002u  /* write access */
#define SYS_FILE_FLAG_SHARE_READ       0x004u  /* others may read */
#define SYS_FILE_FLAG_SHARE_WRITE      0x008u  /* others may write */
#define SYS_FILE_FLAG_CREATE           0x010u  /* create the file when missing */
#define SYS_FILE_FLAG_TRUNCATE         0x020u  /* empty an existing file */
#define SYS_FILE_FLAG_APPEND           0x040u  /* after opening, move to the end */
#define SYS_FILE_FLAG_CREATE_NEW       0x080u  /* with CREATE: fail when the file exists */
#define SYS_FILE_FLAG_SHARE_DELETE     0x100u  /* others may delete or rename */
#define SYS_FILE_FLAG_OVERLAPPED       0x200u  /* asynchronous I/O (accepted, I/O stays synchronous) */
#define SYS_FILE_FLAG_BACKUP_SEMANTICS 0x400u  /* allows opening a folder */

#define SYS_FILE_SEEK_BEGIN   0  /* origins of SYS_FILE_Seek (any other value: from the start) */
#define SYS_FILE_SEEK_CURRENT 1
#define SYS_FILE_SEEK_END     2

#define SYS_FILE_ATTR_READONLY  0x01u
#define SYS_FILE_ATTR_HIDDEN    0x02u  /* name starts with "." */
#define SYS_FILE_ATTR_DIRECTORY 0x10u
#define SYS_FILE_ATTR_ARCHIVE   0x20u
#define SYS_FILE_ATTR_NORMAL    0x80u  /* a regular file without other attributes */
#define SYS_INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

/* Opens a file. Sharing is enforced between opens of this suite: an open
 * with both SHARE_READ and SHARE_WRITE, or one that only reads with
 * SHARE_READ, shares the file; any other open holds it exclusively; a
 * conflict fails with SYS_ERROR_SHARING_VIOLATION and changes nothing
 * (truncation happens only once the file is held).
 * Writing to a read-only file fails with SYS_ERROR_ACCESS_DENIED, also for
 * root. Failed tries are repeated up to NumRetries times, sleeping DelayMs
 * before each (when nonzero). SYS_INVALID_HANDLE when every try failed. */
SYS_HANDLE SYS_FILE_OpenRetry(const char* sPath, uint32_t Flags, uint32_t NumRetries, uint32_t DelayMs);
SYS_HANDLE SYS_FILE_Open(const char* sPath, uint32_t Flags);           /* one try */
/* As SYS_FILE_Open; with CREATE it first creates the file's folders.
 * SYS_INVALID_HANDLE for an empty path or when a folder cannot be made. */
SYS_HANDLE SYS_FILE_OpenCreateDir(const char* sPath, uint32_t Flags);
/* Opens sRelPath (relative, "/" separated) below the folder sFolder so that
 * no component, symbolic link or ".." leads outside it: with the flags and
 * handle of SYS_FILE_Open. An absolute path, a climb above sFolder or a link
 * that leaves it fails with SYS_ERROR_ACCESS_DENIED. Where the kernel has no
 * confined open, no symbolic link is followed at all. */
SYS_HANDLE SYS_FILE_OpenBeneath(const char* sFolder, const char* sRelPath, uint32_t Flags);
/* Delete and rename of entries below sFolder under the same rule: the
 * folders on the way are confined, the last component itself is the entry
 * (a link is deleted or renamed, never followed). 0, or -1 with the last
 * error set. */
int SYS_FILE_DeleteBeneath(const char* sFolder, const char* sRelPath);
int SYS_FILE_RenameBeneath(const char* sFolder, const char* sOldRelPath, const char* sNewRelPath);
int      SYS_FILE_Read(SYS_HANDLE hFile, void* pBuffer, uint32_t NumBytes);         /* bytes read (0 at end), -1 */
int      SYS_FILE_Write(SYS_HANDLE hFile, const void* pBuffer, uint32_t NumBytes);  /* bytes written, -1 */
/* New position; 0xFFFFFFFF on failure, also for a position at or beyond 4 GiB. */
uint32_t SYS_FILE_Seek(SYS_HANDLE hFile, int32_t Distance, int Origin);
/* Size in bytes; 0xFFFFFFFF with SYS_ERROR_FILE_TOO_LARGE for files of 4 GiB
 * or more (never a wrapped value), 0xFFFFFFFF with another error on failure. */
uint32_t SYS_FILE_GetSize(SYS_HANDLE hFile);
/* Last access and last write time in UTC (either may be null); 0 or -1. */
int      SYS_FILE_GetTime(SYS_HANDLE hFile, SYS_TIME* pLastAccess, SYS_TIME* pLastWrite);
int      SYS_FILE_Close(SYS_HANDLE hFile);       /* nonzero = success */
int      SYS_FILE_Delete(const char* sPath);     /* 0, or -1 with the last error set */
int      SYS_FILE_Rename(const char* sOldPath, const char* sNewPath);  /* 0, or -1 with the last error set */
int      SYS_FILE_Exists(const char* sPath);     /* 1 for an existing entry that is no folder, else 0 */
uint32_t SYS_FILE_GetAttributes(const char* sPath);  /* SYS_FILE_ATTR_* bits, SYS_INVALID_FILE_ATTRIBUTES when missing */
int      SYS_IsDir(const char* sPath);           /* 1 for an existing folder, else 0 */
int      SYS_DirOfPathExists(const char* sPath); /* 1 when the folder part of the path is a folder, else 0 */

/* What tells one version of a file from another: a save that replaces the
 * file (a new file renamed over it) or a write into it changes it. */
typedef struct SYS_FILE_ID {
  uint64_t Device;     /* file system */
  uint64_t Inode;      /* the file within it */
  uint64_t Size;       /* bytes */
  int64_t  ModTimeNs;  /* last write, nanoseconds since 1970 */
} SYS_FILE_ID;

/* Identity of the file at sPath (a link is followed): 0, or -1 with the last
 * error set (SYS_ERROR_FILE_NOT_FOUND when there is none). */
int SYS_FILE_GetId(const char* sPath, SYS_FILE_ID* pId);
/* Identity of an open file: 0, or -1 with the last error set. */
int SYS_FILE_GetIdOfHandle(SYS_HANDLE hFile, SYS_FILE_ID* pId);
/* 1 when both identities name the same version of the same file, else 0. */
int SYS_FILE_IsSameId(const SYS_FILE_ID* pA, const SYS_FILE_ID* pB);

/* Lock files: processes that read a file, change it and write it back
 * serialise through an flock on a lock file beside it (for instance
 * "<file>.lock"), held from the read to the rename of the new file. Opens
 * the lock file, creating it with Mode less the umask (a symbolic link in
 * its place is refused), and waits without limit for the lock: shared when
 * Shared is nonzero, else exclusive. A shared lock on a lock file that may
 * not be created or written is taken through a read-only open. Closing the
 * handle (SYS_FILE_Close) drops the lock. SYS_INVALID_HANDLE with the last
 * error set when the lock file cannot be opened. */
SYS_HANDLE SYS_FILE_OpenLock(const char* sLockPath, int Shared, uint32_t Mode);

/*********************************************************************
 * Folders
 */
typedef struct SYS_DIR_ENTRY {
  SYS_TIME    LastWriteTime;  /* in UTC */
  const char* sName;          /* the entry's name, no folder part */
  const char* sFolder;        /* the folder text the listing was asked for */
  uint64_t    Size;           /* bytes */
  uint32_t    Attributes;     /* SYS_FILE_ATTR_*; SYS_FILE_ATTR_DIRECTORY marks a sub-folder */
  uint32_t    Reserved;       /* always 0 */
} SYS_DIR_ENTRY;

/* Called once per entry; the entry is valid only during the call. */
typedef void SYS_DIR_ENUM_FUNC(const SYS_DIR_ENTRY* pEntry, void* pContext);

/* Creates a folder with all missing parents: 0 when it exists afterwards,
 * -1 on failure (also beyond 128 nested levels and for a null path). A path
 * without a folder part gives 0 and creates nothing. */
int SYS_DIR_Create(const char* sPath);
/* Lists the folder's entries (no "." and "..", no recursion) in name order,
 * calling pfCallback (may be null) for each; the number of entries or -1. */
int SYS_DIR_EnumFiles(const char* sPath, void* pContext, SYS_DIR_ENUM_FUNC* pfCallback);
/* "$XDG_CONFIG_HOME/Kovren" (default "~/.config/Kovren"), created when
 * missing; 0, or -1 for a null buffer, size 0, a too small buffer or when
 * the folder cannot be found or created. */
int SYS_GetAppDataDir(char* sBuffer, uint32_t BufferSize);
/* The executable's folder when a file can be written there, else the
 * application-data folder ("$XDG_CONFIG_HOME/Kovren/", created when
 * missing); always ends with "/".
 * Returns the result of the bounded copy (UTIL_CopyString). */
int SYS_GetWritableDir(char* sBuffer, uint32_t BufferSize);
/* Full path of the running executable (bounded); nothing for a null buffer or size 0. */
void SYS_GetModuleFileName(char* sBuffer, uint32_t BufferSize);
/* The executable's folder ending with "/"; 0, or -1 when it does not fit. */
int SYS_GetExeDir(char* sBuffer, uint32_t BufferSize);

/*********************************************************************
 * Paths (every buffer is bounded and terminated; "\" and "/" both separate)
 */
#define SYS_PATH_SEPARATOR     '/'
#define SYS_PATH_SEPARATOR_STR "/"
#define SYS_MAX_PATH           512  /* longest path of a folder or name component, with NUL */

/* Splits a path into drive ("C:" or empty; 3 characters), folder (with its
 * trailing separator), name and extension (with its dot); any buffer may be
 * null. Returns 0. */
int SYS_SplitPath(const char* sPath, char* sDrive, uint32_t DriveSize, char* sDir, uint32_t DirSize,
                  char* sName, uint32_t NameSize, char* sExt, uint32_t ExtSize);
/* Joins drive, folder, name and extension (any may be null); a separator is
 * put after a folder that has none, a dot before an extension without one;
 * a folder that is a lone separator is left out after a drive. Returns 0, or
 * -1 when the result was cut to fit. */
int SYS_MakePath(char* sBuffer, uint32_t BufferSize, const char* sDrive, const char* sDir,
                 const char* sName, const char* sExt);
/* The extension with its dot: when it fits (size >= its length) it is copied
 * and the copy's result (length + 1) returned; otherwise the buffer is
 * emptied and the length returned. */
int SYS_GetFileExt(const char* sPath, char* sBuffer, uint32_t BufferSize);
/* The name without folder and extension, with the same rule. */
int SYS_GetFileBaseName(const char* sPath, char* sBuffer, uint32_t BufferSize);
/* Resolves sRel against sBase: a network path ("\\" or "//"), a path with
 * ":" or an absolute path ("/" or "\" first) is copied unchanged; otherwise
 * the base (its folder when it names an existing file), a separator and the
 * relative path, with every "\" turned into "/"; without a base the relative
 * path stays relative. Returns 0, or -1 when cut. */
int SYS_MakeAbsPath(const char* sBase, const char* sRel, char* sBuffer, uint32_t BufferSize);
/* Turns every "\" of the path into "/" in place, except a leading "\\" of a
 * network path; returns 0. */
int SYS_ConvertSlashes(char* sPath);

/*********************************************************************
 * Registry
 *
 * A text store per root in the folder $KOVREN_REGISTRY_DIR (default: the
 * per-user config folder for the current user, a system folder for the local
 * machine). Key paths and value names are case-insensitive; writes of two
 * processes at once are safe. Results are the system's error numbers.
 */
typedef struct SYS_REG_KEY_OBJ* SYS_HKEY;

#define SYS_HKEY_CURRENT_USER  ((SYS_HKEY)(uintptr_t)0x80000001u)  /* root of the current user */
#define SYS_HKEY_LOCAL_MACHINE ((SYS_HKEY)(uintptr_t)0x80000002u)  /* root of the machine */

#define SYS_REG_FLAG_VIEW_32 0x0200u  /* 32-bit view (accepted, the store has one view) */
#define SYS_REG_FLAG_VIEW_64 0x0100u  /* 64-bit view (accepted, the store has one view) */

#define SYS_REG_NONE      0u  /* value types */
#define SYS_REG_SZ        1u
#define SYS_REG_EXPAND_SZ 2u
#define SYS_REG_BINARY    3u
#define SYS_REG_DWORD     4u
#define SYS_REG_MULTI_SZ  7u
#define SYS_REG_QWORD     11u

/* Opens the sub-key of a root or an open key, creating it with its parents
 * when missing; null on failure. Close with SYS_REG_CloseKey. */
SYS_HKEY SYS_REG_CreateKey(SYS_HKEY hParent, const char* sSubKey);
SYS_HKEY SYS_REG_CreateKeyEx(SYS_HKEY hParent, const char* sSubKey, uint32_t Flags);  /* with view flags */
/* Opens an existing sub-key (null when it does not exist). */
SYS_HKEY SYS_REG_OpenKey(SYS_HKEY hParent, const char* sSubKey, uint32_t Flags);
void     SYS_REG_CloseKey(SYS_HKEY hKey);  /* nothing for null or a root */
/* Reads a value. pType and pData may be null (without pData only existence,
 * type and size are asked). *pSize: in the capacity, out the bytes stored or
 * needed. 0; SYS_ERROR_FILE_NOT_FOUND (2) when missing; SYS_ERROR_MORE_DATA
 * (234) with the needed size when the buffer is too small; 1 for a null key. */
int SYS_REG_QueryValue(SYS_HKEY hKey, const char* sName, uint32_t* pType, void* pData, uint32_t* pSize);
/* Writes a value; 0, 1 for a null key, another error when it cannot be stored. */
int SYS_REG_SetValue(SYS_HKEY hKey, const char* sName, uint32_t Type, const void* pData, uint32_t Size);
/* Deletes a value; 0, 2 when missing, 1 for a null key. */
int SYS_REG_DeleteValue(SYS_HKEY hKey, const char* sName);
/* Name of the Index-th direct sub-key (in name order) into the buffer; 0,
 * SYS_ERROR_NO_MORE_ITEMS past the last, SYS_ERROR_MORE_DATA when it does
 * not fit, 1 for a null key. */
int SYS_REG_EnumKey(SYS_HKEY hKey, uint32_t Index, char* sBuffer, uint32_t BufferSize);

/*********************************************************************
 * OS information
 */
#define SYS_OS_UNKNOWN 0x1000u  /* codes of SYS_GetOSVersion */
#define SYS_OS_5_0     0x1001u
#define SYS_OS_5_1     0x1002u
#define SYS_OS_5_2     0x1003u
#define SYS_OS_6_0     0x1004u
#define SYS_OS_6_1     0x1005u
#define SYS_OS_6_2     0x1006u
#define SYS_OS_6_3     0x1007u
#define SYS_OS_10_0    0x1008u
#define SYS_OS_11_0    0x1009u

/* The version code read from the local machine's
 * "SOFTWARE\Microsoft\Windows NT\CurrentVersion" key of the registry store;
 * SYS_OS_UNKNOWN when it cannot be read. */
uint32_t SYS_GetOSVersion(void);

/*********************************************************************
 * Console
 */
/* Waits for one key on standard input and returns its byte (0..255). On a
 * terminal the key is read at once, without echo and without waiting for
 * Return (Ctrl-C included: it is a key here), and the terminal's mode is
 * restored afterwards. Other input (a pipe, a file) gives its next byte;
 * its end, or a read error, ends the wait at once with -1, so a program run
 * from a script never hangs. */
int SYS_WaitKey(void);

/* Keys of a console loop that does other work between them (the console's
 * "key pressed?" and "read the key"). SYS_KEYS_Begin puts a terminal on
 * standard input into non-canonical mode without echo (Ctrl-C still
 * interrupts) until SYS_KEYS_End, which also runs at process exit; a pipe
 * or a file is read as it is. */
#define SYS_KEY_NONE (-1)  /* no key within the time-out */
#define SYS_KEY_END  (-2)  /* input has ended: there will be no more keys */
void SYS_KEYS_Begin(void);
/* The next key byte (0..255) when one comes within TimeoutMs, else
 * SYS_KEY_NONE. Once input has ended (a file or pipe at its end, a closed
 * or failing descriptor) each call waits TimeoutMs and gives SYS_KEY_END,
 * so a loop on it never spins. */
int  SYS_KEYS_Poll(uint32_t TimeoutMs);
void SYS_KEYS_End(void);  /* restores the terminal's mode; nothing when not begun */

/*********************************************************************
 * Test seams (tests only; the interface above behaves the same with them)
 */
/* Makes SYS_GetModuleFileName report sPath (null: the real executable). */
void SYS_TEST_SetExePath(const char* sPath);
/* Treats the named library as missing (Missing = 1) or present (0) from the
 * next binding on; call SYS_FreeLibraries to rebind a bound record. */
void SYS_TEST_SetLibraryMissing(const char* sLibName, int Missing);
/* Adds OffsetMs to the raw millisecond counter, so that a test can start it
 * just below the 32-bit wrap. */
void SYS_TEST_SetTickOffset(uint32_t OffsetMs);
/* Replaces the random source (null: the system's). */
void SYS_TEST_SetRandomSource(SYS_RANDOM_FUNC* pfSource);
/* Fixes the clock: SYS_GetLocalTime answers *pLocalTime and SYS_GetTickMs
 * TickMs (SYS_GetTicks the same instant in ticks) until
 * SYS_TEST_AdvanceFixedClock moves both forward; a null time frees the clock
 * again. */
void SYS_TEST_SetFixedClock(const SYS_TIME* pLocalTime, uint32_t TickMs);
/* Moves a fixed clock forward by Ms (the calendar with carries); nothing
 * while the clock is not fixed. */
void SYS_TEST_AdvanceFixedClock(uint32_t Ms);

#ifdef __cplusplus
}
#endif

#endif
