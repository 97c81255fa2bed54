/* APP_Submitters: the GUI's requests turned into job records. Each record
 * is allocated per post and described by its job's name; the worker owns it
 * once posted. */
#include <string.h>

#include "APP_CFG.h"
#include "SYS_MEM.h"

namespace {

/* Allocates the record, fills it, posts it (waiting while the ring is full)
 * and then wakes the worker, which may wait inside the refresh's cleanup. */
int _Submit(uint32_t Id, const char* sAllocName, GUI_OWNER* pOwner, CFG_COMPLETION_FUNC* pfCompletion, void* pData,
            uint32_t Value = 0, uint8_t Flag = 0) {
  CFG_JOB* pJob = (CFG_JOB*)SYS_MEM_Alloc(sizeof(CFG_JOB), sAllocName);
  if (pJob == NULL) {
    return APP_ERR_GENERAL;
  }
  memset(pJob, 0, sizeof(*pJob));
  // The list job needs its own cleanup because its record is posted again after a run, where the
  // other records are freed.
  pJob->Head.pfCleanup = Id == APP_JOB_GET_LIST ? APP_CleanupGetList : APP_CleanupJob;
  // The cleanup receives only the WORKER_JOB, and pPara leads it back to the whole record.
  pJob->Head.pPara = pJob;
  pJob->Head.pOwner = pOwner;
  pJob->Head.Id = Id;
  // Failure is the starting value, so a job whose handler never sets a result does not look
  // successful.
  APP_SetJobResult(pJob, APP_ERR_GENERAL);
  pJob->pfCompletion = pfCompletion;
  pJob->pData = pData;
  pJob->Value = Value;
  pJob->Flag = Flag;
  int r = WORKER_PostJob(&pJob->Head);
  if (r != WORKER_POST_OK) {
    // A refused record still belongs to this function. Only the record is freed; pData stays with
    // the caller.
    SYS_MEM_Free(pJob);
    return r;
  }
  // The worker may already have run and freed the record, so pJob must not be used after a
  // successful post.
  APP_WakeWorker();
  return r;
}

}  // namespace

int APP_GetList(GUI_OWNER* pOwner, EMU_LIST_SET* paLists, CFG_COMPLETION_FUNC* pfCompletion) {
  return _Submit(APP_JOB_GET_LIST, "APP: Job (GetList)", pOwner, pfCompletion, paLists);
}

int APP_UpdateFW(GUI_OWNER* pOwner, EMU_INFO* paInfo, uint32_t NumRecords, int Replace,
                 CFG_COMPLETION_FUNC* pfCompletion) {
  // Replace is reduced to 0 or 1 before it goes into the 8-bit Flag; a plain cast would turn 256
  // into 0.
  return _Submit(APP_JOB_UPDATE_FW, "APP: Job (UpdateFW)", pOwner, pfCompletion, paInfo, NumRecords, Replace ? 1 : 0);
}

int APP_GetConfig(GUI_OWNER* pOwner, EMU_INFO* pInfo, CFG_COMPLETION_FUNC* pfCompletion) {
  return _Submit(APP_JOB_GET_CONFIG, "APP: Job (GetConfig)", pOwner, pfCompletion, pInfo);
}

int APP_SetConfig(GUI_OWNER* pOwner, EMU_INFO* pInfo, CFG_COMPLETION_FUNC* pfCompletion) {
  return _Submit(APP_JOB_SET_CONFIG, "APP: Job (SetConfig)", pOwner, pfCompletion, pInfo);
}

int APP_SortRows(GUI_OWNER* pOwner, EMU_LIST_SET* paLists, uint32_t ListSel, CFG_COMPLETION_FUNC* pfCompletion) {
  // ListSel is not checked here: APP_JobSortRows fails the job for a value other than the two list
  // selectors.
  return _Submit(APP_JOB_SORT_ROWS, "APP: Job (SortRows)", pOwner, pfCompletion, paLists, ListSel);
}

int APP_GetSysSettings(GUI_OWNER* pOwner, APP_SYS_SETTINGS* pSettings, CFG_COMPLETION_FUNC* pfCompletion) {
  return _Submit(APP_JOB_GET_SYS, "APP: Job (GetSysSettings)", pOwner, pfCompletion, pSettings);
}

// The structure takes 4 + 1 + 3 = 8 bytes, so a build with 4-byte pointers stops here instead of
// cutting the value.
static_assert(sizeof(APP_SYS_SETTINGS) <= sizeof(void*), "the settings value travels in the data field");

int APP_SetSysSettings(GUI_OWNER* pOwner, APP_SYS_SETTINGS Settings, CFG_COMPLETION_FUNC* pfCompletion) {
  // The pointer carries the bytes of the settings, not an address, so it must not be dereferenced
  // or freed. In return, the caller's settings need not outlive the call.
  void* pValue = NULL;
  memcpy(&pValue, &Settings, sizeof(Settings));
  return _Submit(APP_JOB_SET_SYS, "APP: Job (SetSysSettings)", pOwner, pfCompletion, pValue);
}

APP_SYS_SETTINGS APP_GetJobSysSettings(const CFG_JOB* pJob) {
  APP_SYS_SETTINGS Settings;
  // Reverses the copy in APP_SetSysSettings byte for byte, so both must use the same layout.
  memcpy(&Settings, &pJob->pData, sizeof(Settings));
  return Settings;
}

int APP_ResetDoNotShowAgain(GUI_OWNER* pOwner, CFG_COMPLETION_FUNC* pfCompletion) {
  return _Submit(APP_JOB_RESET_DNSA, "APP: Job (ResetDoNotShowAgain)", pOwner, pfCompletion, NULL);
}
