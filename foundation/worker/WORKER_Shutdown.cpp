/* WORKER_Shutdown: posting the shut-down entry and waiting for the end. */
#include "SYS.h"
#include "WORKER.h"

int WORKER_Shutdown(uint32_t StopId, void (*pfWhileWaiting)(void), uint32_t StepMs) {
  SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
  if (hDone == nullptr) {
    return -1;
  }
  WORKER_JOB Stop = {};
  Stop.pPara = hDone;  /* the worker sets it once its thread has ended */
  Stop.Id    = StopId;
  int r = -1;
  if (WORKER_PostJob(&Stop) == WORKER_POST_OK) {
    const uint32_t WaitMs = pfWhileWaiting != nullptr ? StepMs : SYS_INFINITE;
    while (SYS_EVENT_Wait(hDone, WaitMs) != (int)SYS_WAIT_OBJECT_0) {
      pfWhileWaiting();
    }
    r = 0;
  }
  SYS_CloseHandle(hDone);
  return r;
}
