/*
 * APP_DLGJOBS: the jobs behind the new-project dialog, the project settings
 * dialog and the device and flash-chip choosers. The dialogs never touch
 * the probe library or the project themselves: they hand a record they own
 * to a submitter, which posts the job; the handler fills the record (or
 * stores it into the project) on the worker thread and calls the
 * completion with the job's owner, which only signals the dialog.
 *
 *   APP_GetProjDialogInfo(pInfo, pDlg, _OnInfoReady);       // job 4
 *   APP_GetMCUDeviceList(pWidget, &paList, &n, &Index, _OnListReady);
 *
 * The records handed in (dialog records, result records, lists and out
 * pointers) belong to the callers and must outlive the job; the parameter
 * blocks are copies owned by the job. The MCU and flash-device lists are
 * built once and kept for the program's life (the MCU list is freed by the
 * exit job); the MCU list is guarded by the MCU-list lock, the flash-device
 * list is published once, before any chooser can ask for it.
 */
#ifndef APP_DLGJOBS_H
#define APP_DLGJOBS_H

#include <stdint.h>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "DEVSEL.h"
#include "FLASHDEV.h"
#include "PROJ.h"
#include "WORKER.h"

class ProjSettingsDialog;  /* the project settings dialog; an opaque handle here */

#ifdef __cplusplus
extern "C" {
#endif

#define APP_MAX_MCU_LIST_ENTRIES   65536
#define APP_MAX_FLASH_LIST_ENTRIES 4096
#define APP_MAX_SCAN_CHAIN_DEVICES 32

/*********************************************************************
 * Records of the dialogs
 */
/* The new-project dialog's record: job 19 completes it, job 3 copies it
 * into the new project. */
typedef struct APP_NEWPROJ_SETTINGS {
  char     DeviceName[128];   /* job 19 replaces it by the device's display name */
  char     HostName[128];     /* TCP/IP host of the probe */
  uint32_t ConnectMode;       /* as in PROJ_GENERAL */
  uint32_t Reserved;          /* not used by the jobs */
  uint32_t USBSerialNo;
  uint32_t EndianMode;        /* job 19: from the device (0 little, 1 big, 2 either); job 3 takes the low byte */
  uint32_t TargetIF;          /* interface number (low byte used) */
  uint32_t Speed;             /* kHz */
  int32_t  DeviceIndex;       /* MCU database; negative: look the device up by DeviceName */
  int32_t  aLoaderIndex[PROJ_MAX_BANKS];  /* per bank: index into the library's loader names of that bank */
  uint16_t EnabledBanks;      /* bit i = bank i enabled */
  uint8_t  aPad[2];
} APP_NEWPROJ_SETTINGS;

/* The project settings dialog's record (jobs 4, 5, 12, 13, 16): a copy of
 * the project with its device area filled, and the device's facts. About
 * 300 KB: on the heap. */
typedef struct PROJDLG_INFO {
  PROJ_DATA Project;
  char      acBaseName[128];     /* the project file's base name; empty without a file */
  char      acDisplayName[256];  /* the device's display name */
  char      acCoreName[64];
  uint32_t  NumFlashDevices;     /* entries of the flash-device list */
  uint32_t  IsProjectOpen;
  uint8_t   abBankKind[PROJ_MAX_BANKS];  /* 1: bank i of the device has the loader type 12 */
} PROJDLG_INFO;

/* One entry of the MCU device list: the device chooser's row itself
 * (guikit/DEVSEL.h), filled by job 14: acDevice, acManufacturer, acFlashSize
 * (the banks' sizes joined with " + ", "-" without banks), CoreId (the
 * library's core code), Spare (the word after the expected core id: the
 * first bank's base), FlashSize (the sum of the banks' sizes, at most
 * 0xFFFFFFFF), RAMAddr, RAMSize, DeviceId (the MCU database index). */
typedef DEVSEL_DEVICE APP_MCU_LIST_ENTRY;

/* One row of the interface list of job 19. */
typedef struct APP_TIF_ENTRY {
  const char* sName;    /* constant text */
  uint32_t    TargetIF;
} APP_TIF_ENTRY;

#define APP_NUM_TIF_ENTRIES 6
/* The target interfaces, in the order the dialogs offer them. */
extern const APP_TIF_ENTRY APP_aTargetIF[APP_NUM_TIF_ENTRIES];

/*********************************************************************
 * Parameter blocks (copies owned by the job)
 */
typedef struct APP_PROJDLG_PARA {          /* jobs 4, 5, 12, 13, 16 */
  PROJDLG_INFO*        pInfo;
  APP_COMPLETION_FUNC* pfDone;
} APP_PROJDLG_PARA;

typedef struct APP_BANK_INFO_PARA {        /* jobs 9, 10 */
  APP_BANK_INFO*       pResult;
  APP_COMPLETION_FUNC* pfDone;
  PROJ_FLASH_BANK      Bank;
  int32_t              BankIndex;
} APP_BANK_INFO_PARA;

typedef struct APP_FLASHDEV_SEL_PARA {     /* job 11 */
  PROJ_FLASH_BANK*     pBank;
  FLASHDEV_INFO*       pDevice;
  int32_t              DeviceIndex;  /* chip: entry of the flash-device list */
  int32_t              BankIndex;
  APP_COMPLETION_FUNC* pfDone;
} APP_FLASHDEV_SEL_PARA;

typedef struct APP_MCU_LIST_PARA {         /* job 14 */
  const APP_MCU_LIST_ENTRY** ppList;
  int32_t*                   pCount;
  int32_t*                   pIndex;  /* in: MCU-database index; out: its position in the list (0 when none) */
  APP_COMPLETION_FUNC*       pfDone;
} APP_MCU_LIST_PARA;

typedef struct APP_FLASH_LIST_PARA {       /* job 15 */
  const FLASHDEV_INFO** ppList;
  int32_t*              pCount;
  APP_COMPLETION_FUNC*  pfDone;
} APP_FLASH_LIST_PARA;

typedef struct APP_CREATE_PROJ_PARA {      /* job 2 in Parvi's table */
  APP_PARA_PATH        Path;         /* "": a project without a file */
  uint32_t             HasSettings;  /* 1: Settings applied once the project was created */
  APP_NEWPROJ_SETTINGS Settings;
} APP_CREATE_PROJ_PARA;

typedef struct APP_UPDATE_NEWPROJ_PARA {   /* job 19 */
  APP_TIF_ENTRY*        paList;
  int32_t               Capacity;
  int32_t*              pNumBanks;
  APP_NEWPROJ_SETTINGS* pSettings;
  APP_COMPLETION_FUNC*  pfDone;
} APP_UPDATE_NEWPROJ_PARA;

/*********************************************************************
 * Submitters (GUI thread): a null argument named "required" returns
 * APP_JOB_ERR_ARGUMENT at once and posts nothing; otherwise the result of
 * the post (WORKER_POST_OK, a negative WORKER_POST_* or APP_JOB_ERR_MEMORY).
 */
/* Job 2 with the new-project dialog's record (a copy; owner: the main
 * window): creates the project (sName null or "": without a file) and,
 * only when a project was created, applies the record as job 3 does; when
 * the question about the open project is cancelled or the creation fails,
 * nothing is applied (the open project stays as it was). pSettings
 * required. */
int APP_CreateProjectEx(const char* sName, const APP_NEWPROJ_SETTINGS* pSettings);
/* Job 3 (owner: the main window); pSettings required. It applies the
 * record to whatever project is open: the new-project dialog uses
 * APP_CreateProjectEx instead. */
int APP_InitProjSettings(const APP_NEWPROJ_SETTINGS* pSettings);
/* Jobs 4 and 5 (owner: the dialog); pInfo required. */
int APP_GetProjDialogInfo(PROJDLG_INFO* pInfo, ProjSettingsDialog* pDlg, APP_COMPLETION_FUNC* pfDone);
int APP_UpdateProjDialogInfo(PROJDLG_INFO* pInfo, ProjSettingsDialog* pDlg, APP_COMPLETION_FUNC* pfDone);
/* Jobs 9 and 10 on a copy of the bank record; pResult required. */
int APP_GetFlashBankInfo(const PROJ_FLASH_BANK* pBank, int BankIndex, APP_BANK_INFO* pResult, void* pOwner,
                         APP_COMPLETION_FUNC* pfDone);
int APP_GetFlashBankRangeSummary(const PROJ_FLASH_BANK* pBank, int BankIndex, APP_BANK_INFO* pResult, void* pOwner,
                                 APP_COMPLETION_FUNC* pfDone);
/* Job 11: the chip DeviceIndex into the caller's bank record; pBank and pDevice required. */
int APP_GetFlashDeviceSelection(PROJ_FLASH_BANK* pBank, FLASHDEV_INFO* pDevice, int BankIndex, int DeviceIndex,
                                void* pOwner, APP_COMPLETION_FUNC* pfDone);
/* Jobs 12 and 13 (owner: the dialog, which shows their boxes); both required. */
int APP_VerifyJTAGScanChain(ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);
int APP_DetectJTAGScanChain(ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);
/* Job 14; all but pfDone required. When the list was built before, it is
 * answered at once on the caller's thread (the completion too) and nothing
 * is posted. */
int APP_GetMCUDeviceList(void* pWidget, const APP_MCU_LIST_ENTRY** ppList, int32_t* pCount, int32_t* pIndex,
                         APP_COMPLETION_FUNC* pfDone);
/* Job 15; all but pfDone required; answered at once like job 14. */
int APP_GetFlashDeviceList(void* pDlg, const FLASHDEV_INFO** ppList, int32_t* pCount, APP_COMPLETION_FUNC* pfDone);
/* Job 16 (owner: the dialog); all required. */
int APP_SaveProjSettings(ProjSettingsDialog* pDlg, PROJDLG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);
/* Job 19; pWidget, pSettings and pfDone required. */
int APP_UpdateProjSettings(void* pWidget, APP_NEWPROJ_SETTINGS* pSettings, APP_TIF_ENTRY* paList, int Capacity,
                           int32_t* pNumBanks, APP_COMPLETION_FUNC* pfDone);

/*********************************************************************
 * Handlers (worker thread), rows 3, 4, 5, 9 to 16 and 19 of the job table
 */
void APP_OnCreateProjectEx(WORKER_JOB* pJob);          /* 2 (APP_CREATE_PROJ_PARA) */
void APP_OnInitProjSettings(WORKER_JOB* pJob);          /* 3 */
void APP_OnGetProjDialogInfo(WORKER_JOB* pJob);         /* 4 */
void APP_OnUpdateProjDialogInfo(WORKER_JOB* pJob);      /* 5 */
void APP_OnGetFlashBankInfo(WORKER_JOB* pJob);          /* 9 */
void APP_OnGetFlashBankRangeSummary(WORKER_JOB* pJob);  /* 10 */
void APP_OnGetFlashDeviceSelection(WORKER_JOB* pJob);   /* 11 */
void APP_OnVerifyJTAGScanChain(WORKER_JOB* pJob);       /* 12 */
void APP_OnDetectJTAGScanChain(WORKER_JOB* pJob);       /* 13 */
void APP_OnGetMCUDeviceList(WORKER_JOB* pJob);          /* 14 */
void APP_OnGetFlashDeviceList(WORKER_JOB* pJob);        /* 15 */
void APP_OnSaveProjSettings(WORKER_JOB* pJob);          /* 16 */
void APP_OnUpdateProjSettings(WORKER_JOB* pJob);        /* 19 */
/* What job 3 does with the record, and job 2 after creating a project. */
void APP_ApplyNewProjSettings(const APP_NEWPROJ_SETTINGS* pSettings);

/*********************************************************************
 * The cached lists
 */
/* The MCU-list lock, made by the start-up job: 0, or -1 after "Failed to
 * create semaphore!". */
int  APP_CreateMCUListMutex(void);
/* The exit job's last step: frees the MCU list under its lock, then
 * releases and deletes the lock. */
void APP_FreeMCUListOnExit(void);

#ifdef __cplusplus
}
#endif

#endif
