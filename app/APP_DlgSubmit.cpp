/*
 * The submitters of the dialog jobs (3, 4, 5, 9 to 16, 19): each checks its
 * required pointers (posting nothing when one is null), copies its
 * arguments into the job's parameter block and posts it through the
 * application's one submit helper. The two list submitters first answer
 * from the cached lists, on the caller's thread, without a job.
 */
#include "APP_DLGJOBS.h"

#include <cstring>
#include <memory>

#include "APP_DLGJOBS_Internal.h"
#include "APP_JOBS_PARVI.h"
#include "UTIL.h"

namespace {

// Shared by the jobs that work on the dialog's PROJDLG_INFO. The block carries only the pointer to
// that record, so the record must stay alive until the job has completed. APP_JOB_TAGS supplies
// both tag arguments at once.
int _SubmitDialogJob(uint32_t Id, ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone,
                     const char* sContextTag, const char* sParamsTag) {
  APP_PROJDLG_PARA Para = {pInfo, pfDone};
  return APP_SubmitJob(Id, pDlg, &Para, sizeof(Para), sContextTag, sParamsTag);
}

// Jobs 9 and 10 take the same block and differ only in Id. The bank goes in by value, so the
// caller may change its own record afterwards, but pResult is written through and must outlive the
// job.
int _SubmitBankJob(uint32_t Id, const PROJ_FLASH_BANK* pBank, int BankIndex, APP_BANK_INFO* pResult, void* pOwner,
                   APP_COMPLETION_FUNC* pfDone) {
  if (pResult == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  std::unique_ptr<APP_BANK_INFO_PARA> p(new APP_BANK_INFO_PARA);  /* a bank record is about 8 KB */
  // With a null pBank the zeroed record stands in: IsInternal and AutoDetect are both 0, so job 9
  // treats it as chip 0 of the flash-device list.
  std::memset(p.get(), 0, sizeof(*p));
  p->pResult = pResult;
  p->pfDone = pfDone;
  if (pBank != nullptr) {
    p->Bank = *pBank;
  }
  p->BankIndex = BankIndex;
  return APP_SubmitJob(Id, pOwner, p.get(), sizeof(*p), APP_JOB_TAGS("GetFlashBankInfo"));
}

}  // namespace

/* Job 2 in Parvi's table: the path, and the record when there is one. */
static int _SubmitCreateProject(const char* sName, const APP_NEWPROJ_SETTINGS* pSettings) {
  std::unique_ptr<APP_CREATE_PROJ_PARA> p(new APP_CREATE_PROJ_PARA);
  // Zeroing leaves HasSettings 0 and the path empty. Job 2 turns an empty path into a null one, so
  // a null sName and "" have the same effect.
  std::memset(p.get(), 0, sizeof(*p));
  if (sName != nullptr) {
    UTIL_CopyString(p->Path.acPath, sName, sizeof(p->Path.acPath));
  }
  if (pSettings != nullptr) {
    p->HasSettings = 1;
    p->Settings = *pSettings;
  }
  return APP_SubmitJob(APP_JOB_CREATE_PROJECT, APP_GetMainWindow(), p.get(), sizeof(*p), APP_JOB_TAGS("Create project"));
}

int APP_CreateProject(const char* sName) {
  return _SubmitCreateProject(sName, nullptr);
}

// A null record is refused here because _SubmitCreateProject would accept it and create a project
// without settings.
int APP_CreateProjectEx(const char* sName, const APP_NEWPROJ_SETTINGS* pSettings) {
  if (pSettings == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return _SubmitCreateProject(sName, pSettings);
}

// The record itself is the parameter block. It has no completion function, so the caller learns
// only whether the job was posted.
int APP_InitProjSettings(const APP_NEWPROJ_SETTINGS* pSettings) {
  if (pSettings == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return APP_SubmitJob(APP_JOB_INIT_PROJ_SETTINGS, APP_GetMainWindow(), pSettings, sizeof(*pSettings),
                       APP_JOB_TAGS("InitProjSettings"));
}

// Without an open project job 4 clears IsProjectOpen and leaves the other fields as they were, so
// test that flag first.
int APP_GetProjDialogInfo(PROJDLG_INFO* pInfo, ProjSettingsDialog* pDlg, APP_COMPLETION_FUNC* pfDone) {
  if (pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return _SubmitDialogJob(APP_JOB_GET_PROJ_DIALOG_INFO, pDlg, pInfo, pfDone, APP_JOB_TAGS("GetProjDialogInfo"));
}

// Set Project.Cpu.DeviceIndex before the call: job 5 derives the device area, CPU fields and banks
// from it.
int APP_UpdateProjDialogInfo(PROJDLG_INFO* pInfo, ProjSettingsDialog* pDlg, APP_COMPLETION_FUNC* pfDone) {
  if (pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return _SubmitDialogJob(APP_JOB_UPDATE_PROJ_DIALOG_INFO, pDlg, pInfo, pfDone,
                          APP_JOB_TAGS("UpdateProjDialogInfo"));
}

int APP_GetFlashBankInfo(const PROJ_FLASH_BANK* pBank, int BankIndex, APP_BANK_INFO* pResult, void* pOwner,
                         APP_COMPLETION_FUNC* pfDone) {
  return _SubmitBankJob(APP_JOB_GET_FLASH_BANK_INFO, pBank, BankIndex, pResult, pOwner, pfDone);
}

// Only acRangeSummary of pResult is written; its other fields keep their values.
int APP_GetFlashBankRangeSummary(const PROJ_FLASH_BANK* pBank, int BankIndex, APP_BANK_INFO* pResult, void* pOwner,
                                 APP_COMPLETION_FUNC* pfDone) {
  return _SubmitBankJob(APP_JOB_GET_FLASH_BANK_RANGE_SUMMARY, pBank, BankIndex, pResult, pOwner, pfDone);
}

int APP_GetFlashDeviceSelection(PROJ_FLASH_BANK* pBank, FLASHDEV_INFO* pDevice, int BankIndex, int DeviceIndex,
                                void* pOwner, APP_COMPLETION_FUNC* pfDone) {
  if (pBank == nullptr || pDevice == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  // The block holds DeviceIndex before BankIndex, the reverse of the parameter list. Both are
  // integers, so a swap would still compile.
  APP_FLASHDEV_SEL_PARA Para = {pBank, pDevice, DeviceIndex, BankIndex, pfDone};
  return APP_SubmitJob(APP_JOB_GET_FLASH_DEVICE_SELECTION, pOwner, &Para, sizeof(Para),
                       APP_JOB_TAGS("GetFlashDeviceSelection"));
}

// pDlg is required because job 12 shows its message box through the job's owner.
int APP_VerifyJTAGScanChain(ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  if (pDlg == nullptr || pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return _SubmitDialogJob(APP_JOB_VERIFY_JTAG_SCAN_CHAIN, pDlg, pInfo, pfDone, APP_JOB_TAGS("VerifyJTAGScanChain"));
}

// A failed connection leaves the chain in pInfo unchanged; a successful one replaces it.
int APP_DetectJTAGScanChain(ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  if (pDlg == nullptr || pInfo == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return _SubmitDialogJob(APP_JOB_DETECT_JTAG_SCAN_CHAIN, pDlg, pInfo, pfDone, APP_JOB_TAGS("DetectJTAGScanChain"));
}

// pIndex goes both ways: an MCU-database index in, a list position out. With entries for devices
// 0, 2 and 5, an input of 5 becomes 2, and an unlisted 3 becomes 0.
int APP_GetMCUDeviceList(void* pWidget, const APP_MCU_LIST_ENTRY** ppList, int32_t* pCount, int32_t* pIndex,
                         APP_COMPLETION_FUNC* pfDone) {
  if (pWidget == nullptr || ppList == nullptr || pCount == nullptr || pIndex == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_MCU_LIST_PARA Para = {ppList, pCount, pIndex, pfDone};
  // On a hit pfDone has already run before this function returns, so the caller's state must be
  // ready beforehand.
  if (APP__AnswerMCUListCached(pWidget, &Para)) {
    return WORKER_POST_OK;
  }
  /* posted with the list's lock released: a full ring must not hold up job 14 */
  return APP_SubmitJob(APP_JOB_GET_MCU_DEVICE_LIST, pWidget, &Para, sizeof(Para), APP_JOB_TAGS("GetMCUDeviceList"));
}

// The caller receives a pointer to the shared list, not a copy, and must not free it.
int APP_GetFlashDeviceList(void* pDlg, const FLASHDEV_INFO** ppList, int32_t* pCount, APP_COMPLETION_FUNC* pfDone) {
  if (pDlg == nullptr || ppList == nullptr || pCount == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_FLASH_LIST_PARA Para = {ppList, pCount, pfDone};
  if (APP__AnswerFlashListCached(pDlg, &Para)) {
    return WORKER_POST_OK;
  }
  return APP_SubmitJob(APP_JOB_GET_FLASH_DEVICE_LIST, pDlg, &Para, sizeof(Para), APP_JOB_TAGS("GetFlashDeviceList"));
}

int APP_SaveProjSettings(ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone) {
  if (pDlg == nullptr || pInfo == nullptr || pfDone == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  return _SubmitDialogJob(APP_JOB_SAVE_PROJ_SETTINGS, pDlg, pInfo, pfDone, APP_JOB_TAGS("SaveProjSettings"));
}

// paList and pNumBanks may be null. Job 19 writes *pNumBanks only for a device the probe library
// knows, so give it a value beforehand.
int APP_UpdateProjSettings(void* pWidget, APP_NEWPROJ_SETTINGS* pSettings, APP_TIF_ENTRY* paList, int Capacity,
                           int32_t* pNumBanks, APP_COMPLETION_FUNC* pfDone) {
  if (pWidget == nullptr || pSettings == nullptr || pfDone == nullptr) {
    return APP_JOB_ERR_ARGUMENT;
  }
  APP_UPDATE_NEWPROJ_PARA Para = {paList, Capacity, pNumBanks, pSettings, pfDone};
  return APP_SubmitJob(APP_JOB_UPDATE_PROJ_SETTINGS, pWidget, &Para, sizeof(Para),
                       APP_JOB_TAGS("UpdateProjSettings"));
}
