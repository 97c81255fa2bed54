/*
 * Events: a flag under a lock with a condition on the monotonic clock.
 * Auto-reset events hand each set to exactly one waiter; manual-reset ones
 * stay set until reset. Waiting on a thread handle waits for its end.
 */
#include "SYS_Internal.h"

#include <errno.h>
#include <new>

// Builds waitable events from a mutex, a condition and a flag; the handle calls look up the object
// and pass its core on to the core functions. One wait loop serves both event handles and the done
// core of a thread handle, so timeouts and stop requests work alike for both. After creation the
// flag changes only under the lock. Every wait is bracketed by SYS__ThreadEnterWait and
// SYS__ThreadLeaveWait, also when it fails at once.
struct SYS_EVENT_OBJ : SYS_HANDLE_OBJ {
  SYS_EVENT_CORE Core;
};

// Nanoseconds beyond a full second must be carried, since pthread_cond_timedwait refuses a tv_nsec
// of 1000000000 or more. With tv_nsec at 700000000 and 1500 ms, Ns is 1200000000: the seconds grow
// by 1 + 1 and tv_nsec becomes 200000000.
struct timespec SYS__Deadline(uint32_t TimeoutMs) {
  struct timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  int64_t Ns = (int64_t)Now.tv_nsec + (int64_t)(TimeoutMs % 1000u) * 1000000;
  struct timespec End;
  End.tv_sec  = Now.tv_sec + (time_t)(TimeoutMs / 1000u) + (time_t)(Ns / 1000000000);
  End.tv_nsec = (long)(Ns % 1000000000);
  return End;
}

uint64_t SYS__MonotonicMs(void) {
  struct timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return (uint64_t)Now.tv_sec * 1000u + (uint64_t)Now.tv_nsec / 1000000u;
}

void SYS__EventCoreInit(SYS_EVENT_CORE* pCore, int ManualReset, int InitialState) {
  pthread_condattr_t Attr;
  pthread_mutex_init(&pCore->Lock, nullptr);
  pthread_condattr_init(&Attr);
  // A condition measures against the realtime clock by default, which would not match the
  // monotonic times that SYS__Deadline returns.
  pthread_condattr_setclock(&Attr, CLOCK_MONOTONIC);
  pthread_cond_init(&pCore->Cond, &Attr);
  pthread_condattr_destroy(&Attr);
  pCore->ManualReset = ManualReset ? 1 : 0;
  pCore->Signalled   = InitialState ? 1 : 0;
}

void SYS__EventCoreDestroy(SYS_EVENT_CORE* pCore) {
  pthread_cond_destroy(&pCore->Cond);
  pthread_mutex_destroy(&pCore->Lock);
}

void SYS__EventCoreSet(SYS_EVENT_CORE* pCore) {
  pthread_mutex_lock(&pCore->Lock);
  pCore->Signalled = 1;
  // A manual-reset event lets all waiters pass, so all are woken. With auto-reset the first waiter
  // consumes the flag, so waking one is enough. Several sets before a wait count as one.
  if (pCore->ManualReset) {
    pthread_cond_broadcast(&pCore->Cond);
  } else {
    pthread_cond_signal(&pCore->Cond);
  }
  pthread_mutex_unlock(&pCore->Lock);
}

// Returns 0 when signalled, SYS_WAIT_TIMEOUT when time runs out and SYS_WAIT_FAILED on a stop
// request.
int SYS__EventCoreWait(SYS_EVENT_CORE* pCore, uint32_t TimeoutMs) {
  if (SYS__ThreadEnterWait(pCore)) {
    SYS__ThreadLeaveWait();
    return (int)SYS_WAIT_FAILED;
  }
  struct timespec End = SYS__Deadline(TimeoutMs);
  int Result = (int)SYS_WAIT_TIMEOUT;
  pthread_mutex_lock(&pCore->Lock);
  for (;;) {
    // The flag is tested first in each pass, so a set event wins over a stop request and a timeout
    // of 0 works as a poll. Looping also absorbs spurious wakeups.
    if (pCore->Signalled) {
      if (pCore->ManualReset == 0) {
        pCore->Signalled = 0;
      }
      Result = 0;
      break;
    }
    if (SYS_THREAD_IsStopRequested()) {
      Result = (int)SYS_WAIT_FAILED;
      break;
    }
    if (TimeoutMs == 0) {
      break;
    }
    int r = (TimeoutMs == SYS_INFINITE) ? pthread_cond_wait(&pCore->Cond, &pCore->Lock)
                                        : pthread_cond_timedwait(&pCore->Cond, &pCore->Lock, &End);
    if (r == ETIMEDOUT) {
      // A set can arrive just as the time runs out; another pass then takes it instead of
      // reporting a timeout.
      if (pCore->Signalled) {
        continue;
      }
      break;
    }
  }
  pthread_mutex_unlock(&pCore->Lock);
  SYS__ThreadLeaveWait();
  return Result;
}

static void _DestroyEvent(SYS_HANDLE_OBJ* pObj) {
  SYS_EVENT_OBJ* pEvent = static_cast<SYS_EVENT_OBJ*>(pObj);
  SYS__EventCoreDestroy(&pEvent->Core);
  delete pEvent;
}

SYS_HANDLE SYS_EVENT_Create(int ManualReset, int InitialState) {
  SYS_EVENT_OBJ* pEvent = new (std::nothrow) SYS_EVENT_OBJ;
  if (pEvent == nullptr) {
    SYS_SetLastError(SYS_ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pEvent->Magic     = SYS_HANDLE_MAGIC;
  pEvent->Kind      = SYS_HANDLE_KIND_EVENT;
  pEvent->pfDestroy = _DestroyEvent;
  SYS__EventCoreInit(&pEvent->Core, ManualReset, InitialState);
  return pEvent;
}

void SYS_EVENT_Set(SYS_HANDLE hEvent) {
  if (hEvent == nullptr) {
    return;
  }
  SYS_HANDLE_OBJ* pObj = SYS__GetHandle(hEvent, SYS_HANDLE_KIND_EVENT);
  if (pObj) {
    SYS__EventCoreSet(&static_cast<SYS_EVENT_OBJ*>(pObj)->Core);
  }
}

void SYS_EVENT_Reset(SYS_HANDLE hEvent) {
  if (hEvent == nullptr) {
    return;
  }
  SYS_HANDLE_OBJ* pObj = SYS__GetHandle(hEvent, SYS_HANDLE_KIND_EVENT);
  if (pObj) {
    SYS_EVENT_CORE* pCore = &static_cast<SYS_EVENT_OBJ*>(pObj)->Core;
    pthread_mutex_lock(&pCore->Lock);
    pCore->Signalled = 0;
    pthread_mutex_unlock(&pCore->Lock);
  }
}

// A null handle counts as signalled and returns 0 at once.
int SYS_EVENT_Wait(SYS_HANDLE hObject, uint32_t TimeoutMs) {
  if (hObject == nullptr) {
    return 0;
  }
  SYS_HANDLE_OBJ* pObj = SYS__GetHandle(hObject, 0);
  if (pObj == nullptr) {
    return (int)SYS_WAIT_FAILED;
  }
  switch (pObj->Kind) {
  case SYS_HANDLE_KIND_EVENT:
    return SYS__EventCoreWait(&static_cast<SYS_EVENT_OBJ*>(pObj)->Core, TimeoutMs);
  case SYS_HANDLE_KIND_THREAD:
    return SYS__EventCoreWait(SYS__ThreadGetDoneCore(pObj), TimeoutMs);
  default:
    SYS_SetLastError(SYS_ERROR_INVALID_HANDLE);
    return (int)SYS_WAIT_FAILED;
  }
}
