/*
 * LITE_Worker: the job table on the worker thread "WorkerThread", the job
 * records, posting, the outputs, and stopping the worker.
 *
 * Every job's completion runs in its cleanup, right after its handler; a
 * heap record is freed there too. The shut-down entry (the table's last
 * row) carries its event in pPara: the worker sets it once its thread has
 * ended, and its record is never cleaned up, so it lives on the stopping
 * thread's stack.
 */
#include "LITE.h"

#include <stdarg.h>
#include <string.h>

#include <atomic>

#include "PRINTF.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "ZELVO_API.h"

namespace {

void _RunDownload(WORKER_JOB* p) { LITE_DownloadJob((LITE_JOB*)p); }
void _RunEraseChip(WORKER_JOB* p) { LITE_EraseChipJob((LITE_JOB*)p); }
void _RunGetDeviceInfo(WORKER_JOB* p) { LITE_GetDeviceInfoJob((LITE_JOB*)p); }
void _RunDataFileInfo(WORKER_JOB* p) { LITE_DataFileInfoJob((LITE_JOB*)p); }
void _RunGetFlashInfo(WORKER_JOB* p) { LITE_GetFlashInfoJob((LITE_JOB*)p); }
void _RunLoadSettings(WORKER_JOB* p) { LITE_LoadSettingsJob((LITE_JOB*)p); }
void _RunSaveSettings(WORKER_JOB* p) { LITE_SaveSettingsJob((LITE_JOB*)p); }

const WORKER_JOB_DESC _aJobs[LITE_NUM_JOBS] = {
    {_RunDownload, "Download"},
    {_RunEraseChip, "Erase chip"},
    {_RunGetDeviceInfo, "Device-info lookup"},
    {_RunDataFileInfo, "Data-file information"},
    {_RunGetFlashInfo, "Flash information"},
    {_RunLoadSettings, "Load settings"},
    {_RunSaveSettings, "Save settings"},
    {NULL, "Stop"},  // the shut-down entry
};

std::atomic<int> _Stopped{0};

void _Cleanup(WORKER_JOB* p) {
  LITE_JOB* pJob = (LITE_JOB*)p;
  uint8_t   FreeAfter = pJob->FreeAfter;  // the completion may hand an owner's record back

  if (pJob->pfDone != NULL) {
    pJob->pfDone(pJob);
  }
  if (FreeAfter) {
    SYS_MEM_Free(pJob);
  }
}

void _Output(LITE_OUTPUT_FUNC* pfOut, LITE_JOB* pJob, const char* sFormat, va_list Args) {
  char acText[LITE_MAX_PATH + 256];  // room for a whole path in a line

  if (pfOut == NULL) {
    return;
  }
  PRINTF_Vsnprintf(acText, (int32_t)sizeof(acText), sFormat, Args);
  pfOut(pJob, acText);
}

}  // namespace

int LITE_InitWorker(void) {
  WORKER_SetThreadName(LITE_THREAD_NAME);  // refused once the worker runs: it keeps its name
  return WORKER_SetJobTable(_aJobs, LITE_NUM_JOBS);
}

void LITE_InitJob(LITE_JOB* pJob, uint32_t Id, void* pOwner) {
  memset(pJob, 0, sizeof(*pJob));
  pJob->Head.pfCleanup = _Cleanup;
  pJob->Head.pOwner = pOwner;
  pJob->Head.Id = Id;
}

LITE_JOB* LITE_AllocJob(uint32_t Id, void* pOwner) {
  LITE_JOB* pJob = (LITE_JOB*)SYS_MEM_Alloc(sizeof(LITE_JOB), "LITE: Job");
  if (pJob != NULL) {
    LITE_InitJob(pJob, Id, pOwner);
    pJob->FreeAfter = 1;
  }
  return pJob;
}

int LITE_PostJob(LITE_JOB* pJob) {
  if (pJob == NULL) {
    return -1;
  }
  if (WORKER_PostJob(&pJob->Head) != WORKER_POST_OK) {
    if (pJob->FreeAfter) {
      SYS_MEM_Free(pJob);
    }
    return -1;
  }
  return 0;
}

void LITE_StopWorker(void (*pfWhileWaiting)(void)) {
  if (_Stopped.exchange(1) != 0) {
    return;
  }
  (void)WORKER_Shutdown(LITE_JOB_STOP, pfWhileWaiting, 10);
}

void LITE_Info(LITE_JOB* pJob, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Output(pJob->pfInfo, pJob, sFormat, Args);
  va_end(Args);
}

void LITE_Error(LITE_JOB* pJob, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Output(pJob->pfError, pJob, sFormat, Args);
  va_end(Args);
}

int LITE_SetJobDataFile(LITE_JOB* pJob, const char* sPath) {
  if (sPath == NULL || strlen(sPath) >= sizeof(pJob->acDataFile)) {
    LITE_Error(pJob, "Data file path is too long.");
    return -1;
  }
  strcpy(pJob->acDataFile, sPath);  // fits, checked above
  return 0;
}

int LITE_FillTargetJob(LITE_JOB* pJob, const LITE_SETTINGS* pSettings) {
  size_t Len = strnlen(pSettings->acDevice, sizeof(pSettings->acDevice));

  if (Len >= sizeof(pJob->acDevice)) {
    LITE_Error(pJob, "Device name is too long.");
    return -1;
  }
  memcpy(pJob->acDevice, pSettings->acDevice, Len);
  pJob->acDevice[Len] = 0;
  pJob->Interface = (uint32_t)LITE_GetInterfaceNumber(pSettings->InterfaceRow);
  pJob->SpeedKHz = pSettings->SpeedKHz;
  pJob->NumBanks = pSettings->NumBanks > LITE_MAX_BANKS ? LITE_MAX_BANKS : pSettings->NumBanks;
  memcpy(pJob->aBank, pSettings->aBank, sizeof(pJob->aBank));
  return 0;
}

void LITE_GetDeviceInfoJob(LITE_JOB* pJob) {
  ZELVO_DEVICE_INFO* pInfo = (ZELVO_DEVICE_INFO*)SYS_MEM_Alloc(sizeof(ZELVO_DEVICE_INFO), "LITE: Device info");
  int                Index;

  pJob->Result = LITE_ERR_GENERAL;
  if (pInfo == NULL) {
    return;
  }
  memset(pInfo, 0, sizeof(*pInfo));
  pInfo->SizeOfStruct = sizeof(*pInfo);
  Index = VEZOREVI_DEVICE_GetIndex(pJob->acDevice);
  if (Index >= 0 && VEZOREVI_DEVICE_GetInfo(Index, pInfo) >= 0) {
    memcpy(&pJob->DeviceValue48, (const uint8_t*)pInfo + 48, sizeof(pJob->DeviceValue48));
    pJob->Result = 0;
  }
  SYS_MEM_Free(pInfo);
}
