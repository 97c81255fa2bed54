/*
 * The target voltage monitor: one thread that samples the target supply
 * every 500 ms while a target is connected and asks the worker to
 * disconnect when it leaves the project's window. The thread touches no
 * state of the worker's: it reads the connected flag and the hardware
 * status (the probe library serialises its calls) and posts one request
 * at a time; a status read that fails skips the sample.
 */
#include "APP_VOLTAGE.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "TARGET.h"

namespace {

struct VMON_LIMITS {
  std::mutex Lock;
  uint32_t   MinMV = 0;  /* 0 and 0 until a project's production settings were applied */
  uint32_t   MaxMV = 0;
};

VMON_LIMITS& _Limits() {
  static VMON_LIMITS s_Limits;  /* made on first use by whichever thread comes first */
  return s_Limits;
}

/* Thread state. The handle is used by the worker only (start and stop);
 * the thread reads the stop event, which is made once and kept. */
std::atomic<bool> _Running{false};
std::atomic<bool> _Pending{false};   /* a disconnect request waits or runs */
SYS_HANDLE        _hThread = nullptr;
SYS_HANDLE        _hStop = nullptr;  /* manual reset: set until the next start */
uint64_t          _ThreadId = 0;

bool _StopRequested(void) { return SYS_EVENT_Wait(_hStop, 0) == 0; }

/* A full ring waits only until the monitor is told to stop: the exit job
 * that stops it runs on the worker, which frees no slot meanwhile. */
int _AbortPost(void* pContext) {
  (void)pContext;
  return _StopRequested() ? -1 : 0;
}

void _FreeRequest(WORKER_JOB* pJob) {
  APP_FreeJob(pJob);
  _Pending = false;
}

/* Job 30 with the measured voltage; its cleanup ends the pending state. */
void _PostDisconnect(uint32_t VTarget) {
  APP_JOB* pJob = (APP_JOB*)SYS_MEM_Alloc(sizeof(APP_JOB), "APP: <Disconnect> Job context");
  APP_VTARGET_PARA* pPara = (APP_VTARGET_PARA*)SYS_MEM_Alloc(sizeof(APP_VTARGET_PARA), "APP: <Disconnect> Job params");
  if (pJob == nullptr || pPara == nullptr) {  /* tried again at the next sample */
    SYS_MEM_Free(pPara);
    SYS_MEM_Free(pJob);
    return;
  }
  std::memset(pJob, 0, sizeof(*pJob));
  pPara->VTarget = VTarget;
  pJob->pfCleanup = _FreeRequest;
  pJob->pPara = pPara;
  pJob->Id = APP_JOB_DISCONNECT;
  WORKER_POST Post;
  Post.pJob = pJob;
  Post.pfAbort = _AbortPost;
  Post.pContext = nullptr;
  Post.TimeoutMs = -1;
  Post.PollIntervalMs = 10;
  _Pending = true;
  if (WORKER_PostJobEx(&Post) != WORKER_POST_OK) {
    _Pending = false;
    SYS_MEM_Free(pPara);
    SYS_MEM_Free(pJob);
  }
}

void _Sample(void) {
  if (_Pending || !TARGET_IsConnected() || !VEZOREVI_IsOpen()) {
    return;
  }
  ZELVO_HW_STATUS Status;
  std::memset(&Status, 0, sizeof(Status));
  if (VEZOREVI_GetHWStatus(&Status) != 0) {
    return;  /* no reading: no verdict */
  }
  uint32_t MinMV = 0, MaxMV = 0;
  APP_GetVoltageLimits(&MinMV, &MaxMV);
  uint32_t mV = Status.VTarget;
  if (mV < MinMV || mV > MaxMV) {
    _PostDisconnect(mV);
  }
}

uint32_t _MonitorThread(void* pPara) {
  (void)pPara;
  for (;;) {
    _Sample();
    int r = SYS_EVENT_Wait(_hStop, APP_VTREF_PERIOD_MS);
    if (r == 0) {
      break;
    }
    if (r != SYS_WAIT_TIMEOUT) {
      /* the reporting belongs to the worker: the line goes to the log view directly */
      GUI_Log(APP_GetMainWindow(), "ERROR: Failed waiting for event!");
      break;
    }
  }
  _Running = false;
  return 0;
}

}  // namespace

void APP_StartVoltageMonitor(void) {
  if (_Running) {
    return;
  }
  if (_hStop == nullptr) {
    /* manual reset: the poster's abort callback tests it without using it up */
    _hStop = SYS_EVENT_Create(1, 0);
    if (_hStop == nullptr) {
      APP_ErrorOut("Failed to create event!");
      return;
    }
  }
  if (_hThread != nullptr) {  /* a thread that ended by itself */
    SYS_EVENT_Wait(_hThread, SYS_INFINITE);
    SYS_CloseHandle(_hThread);
    _hThread = nullptr;
  }
  SYS_EVENT_Reset(_hStop);
  _Running = true;
  _hThread = SYS_THREAD_Create(_MonitorThread, nullptr, &_ThreadId, "Target voltage monitor", 0);
  if (_hThread == nullptr) {
    _Running = false;
  }
}

int APP_StopVoltageMonitor(void) {
  if (_hThread == nullptr) {
    return 0;
  }
  SYS_EVENT_Set(_hStop);
  int r = SYS_EVENT_Wait(_hThread, SYS_INFINITE);
  SYS_CloseHandle(_hThread);
  _hThread = nullptr;
  return r;
}

void APP_SetVoltageLimits(const PROJ_PRODUCTION* pProduction) {
  if (pProduction == nullptr) {
    return;
  }
  VMON_LIMITS& L = _Limits();
  std::lock_guard<std::mutex> Guard(L.Lock);
  if (pProduction->MonitorVTref) {
    L.MinMV = pProduction->MonitorVTrefMin;
    L.MaxMV = pProduction->MonitorVTrefMax;
  } else {
    L.MinMV = APP_VTREF_DEFAULT_MIN_MV;
    L.MaxMV = APP_VTREF_DEFAULT_MAX_MV;
  }
}

void APP_GetVoltageLimits(uint32_t* pMinMV, uint32_t* pMaxMV) {
  VMON_LIMITS& L = _Limits();
  std::lock_guard<std::mutex> Guard(L.Lock);
  if (pMinMV != nullptr) {
    *pMinMV = L.MinMV;
  }
  if (pMaxMV != nullptr) {
    *pMaxMV = L.MaxMV;
  }
}

void APP_ReportVoltageDisconnect(const WORKER_JOB* pJob) {
  if (pJob == nullptr || pJob->pfCleanup != _FreeRequest || pJob->pPara == nullptr) {
    return;
  }
  uint32_t mV = static_cast<const APP_VTARGET_PARA*>(pJob->pPara)->VTarget;
  char ac[128];
  PRINTF_Snprintf(ac, sizeof(ac), "Supply voltage too low or too high, disconnecting target! VTarget = %d.%.3dV",
                  (int)(mV / 1000), (int)(mV % 1000));
  APP_Report(nullptr, 1, ac);  /* a warning line, no box: the disconnect follows */
}

int APP_IsVoltageDisconnectPending(void) { return _Pending ? 1 : 0; }
