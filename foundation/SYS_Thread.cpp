/*
 * Threads: start, names, ids, sleeping and the cooperative stop request.
 *
 * Each thread has one record shared by its handle and the running thread
 * (counted; the last of the two frees it). A new thread waits at a gate until
 * its creator has named it, and stays there while created suspended. A stop
 * request (SYS_THREAD_Terminate) never kills the thread: it wakes the
 * thread's sleep or event wait and is seen by SYS_THREAD_IsStopRequested, so
 * the thread leaves on its own with every lock released.
 *
 * Lock order: a record's StateLock before the lock of the event it waits on.
 */
#include "SYS_Internal.h"
#include "UTIL.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>
#include <new>

struct SYS_THREAD_DATA {
  pthread_t           Thread;
  uint32_t            Tid;            /* kernel thread id */
  SYS_THREAD_ROUTINE* pfRoutine;
  void*               pParam;
  pthread_mutex_t     StateLock;      /* guards the fields below */
  pthread_cond_t      StateCond;      /* start, gate, sleep and stop changes */
  int                 Started;
  int                 Suspended;      /* the gate is closed */
  int                 Finished;       /* the routine has returned */
  std::atomic<int>    StopRequested;
  int                 ExitCodeSet;    /* a stop request fixed the exit code */
  uint32_t            ExitCode;
  int                 HasName;
  char                acName[64];     /* the whole name, at most 63 characters */
  SYS_EVENT_CORE*     pWaitCore;      /* event the thread waits on, or null */
  SYS_EVENT_CORE      Done;           /* manual reset, set when the thread ends */
  std::atomic<int>    RefCount;       /* handle + running thread */
};

struct SYS_THREAD_OBJ : SYS_HANDLE_OBJ {
  SYS_THREAD_DATA* pData;
};

static thread_local SYS_THREAD_DATA* _pSelf;

static void _Release(SYS_THREAD_DATA* pData) {
  if (pData->RefCount.fetch_sub(1) == 1) {
    SYS__EventCoreDestroy(&pData->Done);
    pthread_cond_destroy(&pData->StateCond);
    pthread_mutex_destroy(&pData->StateLock);
    delete pData;
  }
}

static void* _ThreadMain(void* p) {
  SYS_THREAD_DATA* pData = static_cast<SYS_THREAD_DATA*>(p);
  _pSelf = pData;
  pthread_mutex_lock(&pData->StateLock);
  pData->Tid     = (uint32_t)gettid();
  pData->Started = 1;
  pthread_cond_broadcast(&pData->StateCond);
  while (pData->Suspended && pData->StopRequested.load() == 0) {
    pthread_cond_wait(&pData->StateCond, &pData->StateLock);
  }
  pthread_mutex_unlock(&pData->StateLock);
  uint32_t ExitCode = 0;
  if (pData->StopRequested.load() == 0) {
    ExitCode = pData->pfRoutine(pData->pParam);
  }
  pthread_mutex_lock(&pData->StateLock);
  if (pData->ExitCodeSet == 0) {
    pData->ExitCode = ExitCode;
  }
  pData->Finished = 1;
  pthread_mutex_unlock(&pData->StateLock);
  SYS__EventCoreSet(&pData->Done);
  _pSelf = nullptr;
  _Release(pData);
  return nullptr;
}

static void _DestroyThreadObj(SYS_HANDLE_OBJ* pObj) {
  SYS_THREAD_OBJ* pThread = static_cast<SYS_THREAD_OBJ*>(pObj);
  _Release(pThread->pData);
  delete pThread;
}

static SYS_THREAD_DATA* _GetData(SYS_HANDLE h) {
  SYS_HANDLE_OBJ* pObj = SYS__GetHandle(h, SYS_HANDLE_KIND_THREAD);
  return pObj ? static_cast<SYS_THREAD_OBJ*>(pObj)->pData : nullptr;
}

SYS_EVENT_CORE* SYS__ThreadGetDoneCore(SYS_HANDLE_OBJ* pThreadObj) {
  return &static_cast<SYS_THREAD_OBJ*>(pThreadObj)->pData->Done;
}

int SYS__ThreadEnterWait(SYS_EVENT_CORE* pCore) {
  SYS_THREAD_DATA* pData = _pSelf;
  if (pData == nullptr) {
    return 0;
  }
  pthread_mutex_lock(&pData->StateLock);
  pData->pWaitCore = pCore;
  int Stop = pData->StopRequested.load();
  pthread_mutex_unlock(&pData->StateLock);
  return Stop;
}

void SYS__ThreadLeaveWait(void) {
  SYS_THREAD_DATA* pData = _pSelf;
  if (pData) {
    pthread_mutex_lock(&pData->StateLock);
    pData->pWaitCore = nullptr;
    pthread_mutex_unlock(&pData->StateLock);
  }
}

SYS_HANDLE SYS_THREAD_Create(SYS_THREAD_ROUTINE* pfRoutine, void* pParam, uint64_t* pThreadId,
                             const char* sName, uint32_t Flags) {
  if (pfRoutine == nullptr) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SYS_THREAD_DATA* pData   = new (std::nothrow) SYS_THREAD_DATA;
  SYS_THREAD_OBJ*  pThread = new (std::nothrow) SYS_THREAD_OBJ;
  if (pData == nullptr || pThread == nullptr) {
    delete pData;
    delete pThread;
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pData->Tid       = 0;
  pData->pfRoutine = pfRoutine;
  pData->pParam    = pParam;
  pthread_mutex_init(&pData->StateLock, nullptr);
  pthread_condattr_t CondAttr;
  pthread_condattr_init(&CondAttr);
  pthread_condattr_setclock(&CondAttr, CLOCK_MONOTONIC);
  pthread_cond_init(&pData->StateCond, &CondAttr);
  pthread_condattr_destroy(&CondAttr);
  pData->Started       = 0;
  pData->Suspended     = 1;  /* opened below once the thread is named */
  pData->Finished      = 0;
  pData->StopRequested = 0;
  pData->ExitCodeSet   = 0;
  pData->ExitCode      = 0;
  pData->HasName       = 0;
  pData->acName[0]     = '\0';
  pData->pWaitCore     = nullptr;
  SYS__EventCoreInit(&pData->Done, 1, 0);
  pData->RefCount      = 2;
  pThread->Magic       = SYS_HANDLE_MAGIC;
  pThread->Kind        = SYS_HANDLE_KIND_THREAD;
  pThread->pfDestroy   = _DestroyThreadObj;
  pThread->pData       = pData;

  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setdetachstate(&Attr, PTHREAD_CREATE_DETACHED);
  int r = pthread_create(&pData->Thread, &Attr, _ThreadMain, pData);
  pthread_attr_destroy(&Attr);
  if (r != 0) {
    pData->RefCount = 1;
    _DestroyThreadObj(pThread);
    SYS__SetErrorFromErrno(r, nullptr);
    return nullptr;
  }
  pthread_mutex_lock(&pData->StateLock);
  while (pData->Started == 0) {
    pthread_cond_wait(&pData->StateCond, &pData->StateLock);
  }
  pthread_mutex_unlock(&pData->StateLock);
  if (sName) {
    SYS_THREAD_SetName(pThread, sName);
  }
  if (pThreadId) {
    *pThreadId = pData->Tid;
  }
  if ((Flags & SYS_THREAD_FLAG_SUSPENDED) == 0) {
    SYS_THREAD_Resume(pThread);
  }
  return pThread;
}

static uint32_t _NoArgTrampoline(void* pParam) {
  SYS_THREAD_ROUTINE_NOARG* pfRoutine = reinterpret_cast<SYS_THREAD_ROUTINE_NOARG*>(pParam);
  pfRoutine();
  return 0;
}

SYS_HANDLE SYS_THREAD_CreateNoArg(SYS_THREAD_ROUTINE_NOARG* pfRoutine, uint64_t* pThreadId, const char* sName) {
  if (pfRoutine == nullptr) {
    SYS_SetLastError(SYS_ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return SYS_THREAD_Create(_NoArgTrampoline, reinterpret_cast<void*>(pfRoutine), pThreadId, sName, 0);
}

int SYS_THREAD_Resume(SYS_HANDLE hThread) {
  SYS_THREAD_DATA* pData = _GetData(hThread);
  if (pData == nullptr) {
    return -1;
  }
  pthread_mutex_lock(&pData->StateLock);
  int Result = pData->Suspended ? 0 : -1;
  pData->Suspended = 0;
  pthread_cond_broadcast(&pData->StateCond);
  pthread_mutex_unlock(&pData->StateLock);
  return Result;
}

/* Stand-in of the thread-description functions of the Kernel32 record. */
int SYS__SetThreadDescription(SYS_HANDLE hThread, const char* sName) {
  SYS_THREAD_DATA* pData = _GetData(hThread);
  if (pData == nullptr || sName == nullptr) {
    return -1;
  }
  pthread_mutex_lock(&pData->StateLock);
  UTIL_CopyString(pData->acName, sName, sizeof(pData->acName));
  pData->HasName = 1;
  int Result = 0;
  if (pData->Finished == 0) {
    char acKernelName[16];
    UTIL_CopyString(acKernelName, sName, sizeof(acKernelName));
    if (pthread_setname_np(pData->Thread, acKernelName) != 0) {
      Result = -1;
    }
  }
  pthread_mutex_unlock(&pData->StateLock);
  return Result;
}

int SYS__GetThreadDescription(SYS_HANDLE hThread, char* sBuffer, uint32_t BufferSize) {
  SYS_THREAD_DATA* pData = _GetData(hThread);
  if (pData == nullptr || sBuffer == nullptr || BufferSize == 0) {
    return -1;
  }
  pthread_mutex_lock(&pData->StateLock);
  int Result = -1;
  if (pData->HasName) {
    UTIL_CopyString(sBuffer, pData->acName, BufferSize);
    Result = 0;
  }
  pthread_mutex_unlock(&pData->StateLock);
  return Result;
}

int SYS_THREAD_SetName(SYS_HANDLE hThread, const char* sName) {
  const SYS_KERNEL32_FUNCS* pK32 = SYS_LoadKernel32Funcs();
  if (pK32->pfSetThreadDescription == nullptr || sName == nullptr) {
    return -1;
  }
  return pK32->pfSetThreadDescription(hThread, sName) < 0 ? -1 : 0;
}

int SYS_THREAD_GetName(SYS_HANDLE hThread, char* sBuffer, uint32_t BufferSize) {
  const SYS_KERNEL32_FUNCS* pK32 = SYS_LoadKernel32Funcs();
  if (pK32->pfGetThreadDescription == nullptr) {
    return -1;
  }
  return pK32->pfGetThreadDescription(hThread, sBuffer, BufferSize) < 0 ? -1 : 0;
}

void SYS_THREAD_Terminate(SYS_HANDLE hThread, uint32_t ExitCode) {
  if (hThread == nullptr) {
    return;
  }
  SYS_THREAD_DATA* pData = _GetData(hThread);
  if (pData == nullptr) {
    return;
  }
  pthread_mutex_lock(&pData->StateLock);
  if (pData->Finished == 0 && pData->StopRequested.load() == 0) {
    pData->StopRequested = 1;
    pData->ExitCode      = ExitCode;
    pData->ExitCodeSet   = 1;
    pthread_cond_broadcast(&pData->StateCond);
    if (pData->pWaitCore) {
      pthread_mutex_lock(&pData->pWaitCore->Lock);
      pthread_cond_broadcast(&pData->pWaitCore->Cond);
      pthread_mutex_unlock(&pData->pWaitCore->Lock);
    }
  }
  pthread_mutex_unlock(&pData->StateLock);
}

int SYS_THREAD_IsStopRequested(void) {
  SYS_THREAD_DATA* pData = _pSelf;
  return (pData && pData->StopRequested.load()) ? 1 : 0;
}

/* The calling thread's id, asked of the kernel once per thread (every lock
 * of the suite asks for it); a child after fork asks again. */
static thread_local uint32_t _CachedTid;
[[maybe_unused]] static const int _ForgetTidOnFork = pthread_atfork(nullptr, nullptr, [] { _CachedTid = 0; });

uint32_t SYS_GetCurrentThreadId(void) {
  uint32_t Tid = _CachedTid;
  if (__builtin_expect(Tid == 0, 0)) {
    Tid = _CachedTid = (uint32_t)gettid();
  }
  return Tid;
}

void SYS_Sleep(uint32_t Milliseconds) {
  struct timespec End = SYS__Deadline(Milliseconds);
  SYS_THREAD_DATA* pData = _pSelf;
  if (pData) {
    pthread_mutex_lock(&pData->StateLock);
    while (pData->StopRequested.load() == 0) {
      if (pthread_cond_timedwait(&pData->StateCond, &pData->StateLock, &End) == ETIMEDOUT) {
        break;
      }
    }
    pthread_mutex_unlock(&pData->StateLock);
    return;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &End, nullptr) == EINTR) {
  }
}
