/*
 * WORKER timers: the list of periodic timers the worker serves between jobs.
 *
 * Only the worker thread touches the list (job handlers and timer callbacks
 * run there). Due-ness is the signed 32-bit difference of the due tick and
 * the current tick, so the millisecond counter's wrap does not stall timers;
 * a due time of 0 means "at once" and is never computed for a running timer.
 */
#include "WORKER_State_Internal.h"

void WORKER_AddTimer(WORKER_TIMER* pTimer) {
  WORKER_STATE* p = &WORKER_State;

  if (pTimer == NULL) {
    return;
  }
  pTimer->pPrev = NULL;
  pTimer->pNext = p->pTimerHead;
  if (p->pTimerHead != NULL) {
    p->pTimerHead->pPrev = pTimer;
  }
  p->pTimerHead = pTimer;
}

void WORKER_UnlinkTimer(WORKER_TIMER* pTimer) {
  WORKER_STATE* p = &WORKER_State;

  if (pTimer == NULL) {
    return;
  }
  if (pTimer->pPrev != NULL) {
    pTimer->pPrev->pNext = pTimer->pNext;
  } else if (p->pTimerHead == pTimer) {
    p->pTimerHead = pTimer->pNext;
  } else {
    return;  // not in the list (already unlinked)
  }
  if (pTimer->pNext != NULL) {
    pTimer->pNext->pPrev = pTimer->pPrev;
  }
  pTimer->pNext = NULL;
  pTimer->pPrev = NULL;
}

/* Keeps the earliest due time seen. Compared by signed difference, so a due
 * time behind the wrap counts as later; a due time of 0 is a time like any
 * other (a separate flag says whether one was seen). */
static void _FoldEarliest(int* pHave, uint32_t* pEarliest, uint32_t Due) {
  if (*pHave == 0 || (int32_t)(Due - *pEarliest) < 0) {
    *pEarliest = Due;
    *pHave     = 1;
  }
}

int WORKER_ServeTimers(uint32_t* pEarliest) {
  WORKER_STATE* p = &WORKER_State;
  WORKER_TIMER* pTimer;
  WORKER_TIMER* pNext;
  int           Have = 0;

  *pEarliest = 0;
  for (pTimer = p->pTimerHead; pTimer != NULL; pTimer = pNext) {
    pNext = pTimer->pNext;  // taken first: the node may be freed below
    // Due 0 marks a fresh node: due at once whatever the tick (a signed
    // difference would put it up to 24 days ahead once the tick passed 2^31).
    if (pTimer->Due != 0 && (int32_t)(pTimer->Due - SYS_GetTickMs()) > 0) {
      _FoldEarliest(&Have, pEarliest, pTimer->Due);
      continue;
    }
    if (pTimer->pfCallback == NULL || pTimer->pfCallback(pTimer) != 0) {
      pNext = pTimer->pNext;  // the callback may have changed the list
      WORKER_UnlinkTimer(pTimer);
      SYS_MEM_Free(pTimer->pContext);
      SYS_MEM_Free(pTimer);
      continue;
    }
    pNext = pTimer->pNext;
    pTimer->Due = SYS_GetTickMs() + pTimer->IntervalMs;
    if (pTimer->Due == 0) {
      pTimer->Due = 1;  // 0 would read as "due at once"
    }
    _FoldEarliest(&Have, pEarliest, pTimer->Due);
  }
  return Have;
}
