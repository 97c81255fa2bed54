/*
 * MEMV_Jobs: the job table on the worker "WorkerThread" and the four jobs:
 * connect, disconnect, check connection and status. Jobs reach the window
 * only through the requests of MEMV_Window.cpp.
 *
 * The connect, disconnect and status records are the main window's static
 * ones; a check job is a heap record freed by its completion. The stop job
 * is the table's shut-down entry: the closing window waits for the worker's
 * end (MEMV_StopWorker), so no job runs once the window is gone.
 */
#include <string.h>

#include <atomic>

#include "MEMV.h"
#include "PRINTF.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

void _RunConnect(WORKER_JOB* p) { MEMV_ConnectJob((MEMV_JOB*)p); }
void _RunDisconnect(WORKER_JOB* p) { MEMV_DisconnectJob((MEMV_JOB*)p); }
void _RunCheckConnection(WORKER_JOB* p) { MEMV_CheckConnectionJob((MEMV_JOB*)p); }
void _RunStatus(WORKER_JOB* p) { MEMV_StatusJob((MEMV_JOB*)p); }

const WORKER_JOB_DESC _aJobs[MEMV_NUM_JOBS] = {
    {_RunConnect, "Connect"},
    {_RunDisconnect, "Disconnect"},
    {_RunCheckConnection, "Check connection"},
    {_RunStatus, "Status"},
    {nullptr, "Stop"},  /* the shut-down entry */
};

std::atomic<int> _Started{0};  /* the job table is installed: the worker runs */
std::atomic<int> _Stopped{0};
std::atomic<int> _NumChecksQueued{0};  /* check jobs posted and not yet run: at most one */

MEMV_WINDOW* _Owner(MEMV_JOB* pJob) { return (MEMV_WINDOW*)pJob->Head.pOwner; }

/* A job queued before the window began to close does nothing: the close
 * waits for the job that runs, not for the queue. */
bool _Closing(MEMV_WINDOW* pWindow) {
  SYS_MUTEX_Lock(pWindow->pGUIMutex, SYS_INFINITE);
  bool r = pWindow->Closing != 0;
  SYS_MUTEX_Unlock(pWindow->pGUIMutex);
  return r;
}

/* Posts a static record. The worker itself never waits for a slot (it
 * would wait for itself): a full ring drops its post. A post after the stop
 * is refused: the window is closing. */
void _Post(MEMV_JOB* pJob, bool FromWorker) {
  if (MEMV_GetMainWindow() == nullptr) {
    return;
  }
  WORKER_POST Post;
  memset(&Post, 0, sizeof(Post));
  Post.pJob = &pJob->Head;
  Post.TimeoutMs = FromWorker ? 0 : -1;
  Post.PollIntervalMs = 1;
  (void)WORKER_PostJobEx(&Post);
}

void _SetNotConnectedTexts(MEMV_WINDOW* pWindow) {
  MEMV_SetInfoText(pWindow, "Not connected", MEMV_INFO_CONNECTION);
  MEMV_SetInfoText(pWindow, "", MEMV_INFO_CORE_ID);
  MEMV_SetInfoText(pWindow, "", MEMV_INFO_SPEED);
}

/* Selects the probe; a failed selection is reported and the job goes on. */
void _SelectProbe(const MEMV_SETTINGS* s) {
  if (s->ConnectMode == MEMV_CONNECT_IP) {
    (void)VEZOREVI_SelectIP(s->acHostName, 0);
    return;
  }
  if (s->USBSelectType == MEMV_SELECT_SN) {
    if (s->USBSerialNo <= 3) {
      (void)VEZOREVI_SelectUSB(s->USBSerialNo);
    } else if (VEZOREVI_EMU_SelectByUSBSN(s->USBSerialNo) < 0) {
      MEMV_ReportError("No emulator with given S/N connected!");
    }
  } else if (s->USBSelectType == MEMV_SELECT_NICK) {
    if (ZELVO_EMU_SelectByUSBNickname(s->acNickname) < 0) {
      MEMV_ReportError("No emulator with given nickname connected!");
    }
  }
}

void _Configure(const MEMV_SETTINGS* s) {
  char acCmd[MEMV_DEVICE_SIZE + 16];
  char acAnswer[256];

  UTIL_Snprintf(acCmd, sizeof(acCmd), "Device = %s", s->acDevice);
  acAnswer[0] = 0;
  (void)VEZOREVI_ExecCommand(acCmd, acAnswer, (int32_t)sizeof(acAnswer));
  (void)VEZOREVI_SetEndian((uint32_t)s->EndianMode);
  (void)VEZOREVI_TIF_Select((uint32_t)s->TargetIF);
  if (s->TargetIF == MEMV_TIF_JTAG) {
    if (s->MultipleTargets != 0) {
      VEZOREVI_ConfigJTAG(s->IRPre, s->DRPre);
    } else {
      VEZOREVI_ConfigJTAG(0, 0);
    }
  }
  if (s->UseMaxSpeed != 0) {
    VEZOREVI_SetMaxSpeed();
  } else {
    VEZOREVI_SetSpeed((uint32_t)s->Speed);
    if (s->UseAdaptive != 0) {
      VEZOREVI_SetSpeed(0xFFFF);
    }
  }
}

}  // namespace

int MEMV_InitWorker(void) {
  (void)WORKER_SetThreadName(MEMV_THREAD_NAME);  /* refused once the worker runs: it keeps its name */
  int r = WORKER_SetJobTable(_aJobs, MEMV_NUM_JOBS);
  if (r == 0) {
    _Started.store(1);
  }
  return r;
}

void MEMV_ConnectJob(MEMV_JOB* pJob) {
  MEMV_WINDOW*  pWindow = _Owner(pJob);
  MEMV_SETTINGS s;

  if (_Closing(pWindow) || MEMV_IsConnected() > 0) {
    return;
  }
  MEMV_GetSettings(&s);
  _SelectProbe(&s);
  if (MEMV_OpenProbe() == 0) {
    _Configure(&s);
    (void)VEZOREVI_Connect();
    if (MEMV_IsConnected() > 0) {
      _Post(&pWindow->StatusJob, true);
    } else {
      MEMV_ReportError("Could not connect to target for unknown reason");
    }
  }
  int Requested = MEMV_IsMemWindowRequested(pWindow);
  if (MEMV_IsConnected() > 0) {
    if (Requested) {
      MEMV_RequestMemWindowRefresh(pWindow);
    } else {
      MEMV_RequestMemWindowOpen(pWindow);
    }
  }
}

void MEMV_DisconnectJob(MEMV_JOB* pJob) {
  if (!_Closing(_Owner(pJob)) && MEMV_IsConnected() > 0) {
    MEMV_CloseProbe();
    _SetNotConnectedTexts(_Owner(pJob));
  }
}

void MEMV_CheckConnectionJob(MEMV_JOB* pJob) {
  _NumChecksQueued.fetch_sub(1);
  pJob->Head.Result = (uint32_t)(MEMV_IsConnected() > 0 ? 1 : 0);
}

void MEMV_OnConnectionChecked(WORKER_JOB* pHead) {
  MEMV_WINDOW* pWindow = (MEMV_WINDOW*)pHead->pOwner;
  uint8_t      Now = pHead->Result != 0 ? 1 : 0;

  SYS_MUTEX_Lock(pWindow->pGUIMutex, SYS_INFINITE);
  if (!pWindow->Closing && Now != pWindow->Connected) {
    _Post(&pWindow->StatusJob, true);
    pWindow->Connected = Now;
    if (Now == 0 && pWindow->MemWindowRequested == 1) {
      _Post(&pWindow->DisconnectJob, true);
      MEMV_ShowWarningRequest(pWindow, "Target disconnected.");
    }
  }
  SYS_MUTEX_Unlock(pWindow->pGUIMutex);
  SYS_MEM_Free(pHead);
}

void MEMV_StatusJob(MEMV_JOB* pJob) {
  MEMV_WINDOW*  pWindow = _Owner(pJob);
  ZELVO_ID_DATA Id;
  char          acText[MEMV_INFO_SIZE];

  if (_Closing(pWindow)) {
    return;
  }
  if (MEMV_IsConnected() <= 0) {
    MEMV_RequestGUIUpdate(pWindow);
    return;
  }
  memset(&Id, 0, sizeof(Id));
  VEZOREVI_GetIdData(&Id);
  uint32_t CoreId = UTIL_LoadU32LE((const uint8_t*)&Id + 8);
  MEMV_SetInfoText(pWindow, "Connected", MEMV_INFO_CONNECTION);
  UTIL_Snprintf(acText, sizeof(acText), "ARM core id: 0x%.8X", CoreId);
  MEMV_SetInfoText(pWindow, acText, MEMV_INFO_CORE_ID);
  uint16_t Speed = VEZOREVI_GetSpeed();
  if (Speed == 0xFFFF) {
    UTIL_CopyString(acText, "Adaptive clocking", sizeof(acText));
  } else {
    UTIL_Snprintf(acText, sizeof(acText), "Speed: %d kHz", (int)Speed);
  }
  MEMV_SetInfoText(pWindow, acText, MEMV_INFO_SPEED);
}

void MEMV_PostConnect(void) {
  MEMV_WINDOW* p = MEMV_GetMainWindow();
  if (p != nullptr) {
    _Post(&p->ConnectJob, false);
  }
}

void MEMV_PostDisconnect(void) {
  MEMV_WINDOW* p = MEMV_GetMainWindow();
  if (p != nullptr) {
    _Post(&p->DisconnectJob, false);
  }
}

void MEMV_PostCheckConnection(WORKER_CLEANUP_FUNC* pfDone) {
  MEMV_WINDOW* p = MEMV_GetMainWindow();
  if (p == nullptr) {
    return;
  }
  /* A check that is queued already answers for this one too: the window's
   * refreshes and failed reads cannot fill the ring with checks. */
  int Expected = 0;
  if (!_NumChecksQueued.compare_exchange_strong(Expected, 1)) {
    return;
  }
  MEMV_JOB* pJob = (MEMV_JOB*)SYS_MEM_AllocNoDesc(sizeof(MEMV_JOB));
  if (pJob == nullptr) {
    _NumChecksQueued.store(0);
    return;
  }
  memset(pJob, 0, sizeof(*pJob));
  pJob->Head.Id = MEMV_JOB_CHECK_CONNECTION;
  pJob->Head.pOwner = p;
  pJob->Head.pfCleanup = pfDone;
  if (WORKER_PostJob(&pJob->Head) != WORKER_POST_OK) {
    _NumChecksQueued.store(0);
    SYS_MEM_Free(pJob);  /* a failed post leaves the job with us */
  }
}

void MEMV_StopWorker(void) {
  if (_Started.load() == 0 || _Stopped.exchange(1) != 0) {
    return;  /* never started, or stopped already */
  }
  (void)WORKER_Shutdown(MEMV_JOB_STOP, nullptr, 0);
}
