/*
 * APP_CFG: the configurator's application layer. It turns requests of the
 * main window into jobs of the one WORKER thread: the 9-row job table, the
 * job record CFG_JOB, one submitter per job, the cleanups, the list refresh
 * that repeats itself about once a second, the firmware update, the
 * systemwide settings in the registry, and the shut-down. All probe work
 * runs on the worker; the submitters and APP_CloseWorker are called on the
 * GUI thread; completions run on the worker thread.
 *
 *   APP_InitWorker();                                      // worker running, auto refresh on
 *   APP_GetList(&Owner, aLists, _OnListDone);              // refreshes until closed
 *   APP_CloseWorker(&Owner);                               // returns when the worker has ended
 *
 * The configurator's APP_ names are its own; it does not link app/.
 */
#ifndef APP_CFG_H
#define APP_CFG_H

#include <stdint.h>

#include "EMULIST.h"
#include "GUI_OWNER.h"
#include "WORKER.h"

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Program identity
 */
/* Builds the texts once ("Zelvo Configurator", "V9.64", "Kovren Zelvo
 * Configurator V9.64"); every getter calls it first. */
void        APP_InitAppStrings(void);
const char* APP_GetProductName(void);  /* "Zelvo Configurator" */
const char* APP_GetVersionText(void);  /* "V9.64" */
const char* APP_GetAppTitle(void);     /* window title and default message-box title */
/* "%s V%d.%02d" of the name and the decimal-coded hardware version
 * (major = v / 10000 % 100, minor = v / 100 % 100); the name alone for 0. */
void        APP_FormatProductName(char* sBuf, uint32_t BufSize, const char* sName, uint32_t HWVersion);
/* "%02X%c%02X%c%02X%c%02X%c%02X%c%02X" of 6 bytes and the separator. */
void        UTIL_FormatMAC(const uint8_t* pMAC, char Separator, char* sBuf, uint32_t BufSize);

/*********************************************************************
 * Jobs
 */
#define APP_JOB_GET_LIST       0u  /* "Get list of connected probes/ programmers" */
#define APP_JOB_UPDATE_FW      1u  /* "Update firmwares" */
#define APP_JOB_GET_CONFIG     2u  /* "Retrieve probe/ programmer configuration" */
#define APP_JOB_SET_CONFIG     3u  /* "Update probe/ programmer configuration" */
#define APP_JOB_SORT_ROWS      4u  /* "Sort table rows" */
#define APP_JOB_GET_SYS        5u  /* "Retrieve systemwide settings" */
#define APP_JOB_SET_SYS        6u  /* "Update systemwide settings" */
#define APP_JOB_RESET_DNSA     7u  /* "Reset \"do not show again\"" */
#define APP_JOB_CLOSE_WORKER   8u  /* the shut-down row, last */
#define APP_NUM_JOBS           9u

#define APP_REFRESH_MS 1000u   /* refresh period while auto refresh is on (SYS_INFINITE while off) */
#define APP_MAX_UPDATES 64u    /* probes updated in one run at most (the window's limit) */

#define APP_ERR_GENERAL (-1)   /* job result of a failure; the result before the handler ran */

typedef struct CFG_JOB CFG_JOB;
/* A job's completion: runs on the worker thread after the handler and owns
 * the job's data from then on. */
typedef void CFG_COMPLETION_FUNC(CFG_JOB* pJob);

/* The record of every posted job, allocated per post ("APP: Job (<name>)")
 * and freed by its cleanup; the GetList record reposts itself instead. */
struct CFG_JOB {
  WORKER_JOB           Head;          /* pfCleanup; pPara = the record (job 8: the event); pOwner = GUI_OWNER*; Id; Result (i32) */
  CFG_COMPLETION_FUNC* pfCompletion;  /* may be null */
  void*                pData;         /* the job's data (see the submitters) */
  uint32_t             Value;         /* SortRows: list selector (1 USB, 2 TCP/IP); UpdateFW: number of records */
  uint8_t              Flag;          /* UpdateFW: 1 replace, 0 update */
};

/* The job's result: 0 success, -1 failure (-1 before the handler ran). */
int32_t    APP_GetJobResult(const CFG_JOB* pJob);
void       APP_SetJobResult(CFG_JOB* pJob, int32_t Result);
GUI_OWNER* APP_GetJobOwner(const CFG_JOB* pJob);

/*********************************************************************
 * Worker
 */
/* Creates the wake event, switches auto refresh on and installs the job
 * table, which starts the WORKER thread. 0, or -1. Once per process. */
int  APP_InitWorker(void);
/* Auto refresh on: the refresh repeats every APP_REFRESH_MS; off: the list
 * stays as it is. A change wakes the waiting refresh at once. */
void APP_SetAutoRefresh(int On);
/* The refresh period now: APP_REFRESH_MS or SYS_INFINITE. */
uint32_t APP_GetRefreshPeriod(void);
/* Ends the refresh's wait, so a newly posted job runs next. */
void APP_WakeWorker(void);
/* Sets the closing flag, posts the shut-down job and waits without limit
 * until the worker has ended (a running job finishes first). Once. */
void APP_CloseWorker(GUI_OWNER* pOwner);
/* 1 once APP_CloseWorker began. */
int  APP_IsClosing(void);

/* Cleanups (WORKER_JOB.pfCleanup), on the worker thread. APP_CleanupJob:
 * completion, then the record is freed. APP_CleanupGetList: completion, then
 * the wait for the next refresh and the repost of the same record (which
 * never waits for the ring: on a full ring the record is parked and the next
 * finished job posts it); freed once the worker is closing. */
void APP_CleanupJob(WORKER_JOB* pJob);
void APP_CleanupGetList(WORKER_JOB* pJob);

/*********************************************************************
 * Submitters (GUI thread). Each allocates the record, posts it (waiting
 * while the ring is full) and wakes the worker. WORKER_POST_OK: the job owns
 * the data until its completion; negative (-1 when no record could be had,
 * else the post's result): nothing was posted, the completion will not run
 * and the caller keeps its data.
 */
/* Job 0: paLists = the worker set, then the display set (two records). */
int  APP_GetList(GUI_OWNER* pOwner, EMU_LIST_SET* paLists, CFG_COMPLETION_FUNC* pfCompletion);
/* Job 1: paInfo = NumRecords copies (the completion frees them), Replace 1
 * replaces the firmware, 0 updates it. */
int  APP_UpdateFW(GUI_OWNER* pOwner, EMU_INFO* paInfo, uint32_t NumRecords, int Replace,
                  CFG_COMPLETION_FUNC* pfCompletion);
/* Jobs 2 and 3: pInfo = one copy (the completion frees it). */
int  APP_GetConfig(GUI_OWNER* pOwner, EMU_INFO* pInfo, CFG_COMPLETION_FUNC* pfCompletion);
int  APP_SetConfig(GUI_OWNER* pOwner, EMU_INFO* pInfo, CFG_COMPLETION_FUNC* pfCompletion);
/* Job 4: sorts the display USB list (ListSel 1) or TCP/IP list (2). */
int  APP_SortRows(GUI_OWNER* pOwner, EMU_LIST_SET* paLists, uint32_t ListSel, CFG_COMPLETION_FUNC* pfCompletion);

/* The two systemwide settings of the probe software ("Software\Kovren\Zelvo"
 * of the current user); compared as a whole (8 bytes). */
typedef struct APP_SYS_SETTINGS {
  uint32_t UpdateNotificationMode;  /* 0 never, 1 major, 2 minor, 3 any new version */
  uint8_t  NotifyOnSecurityUpdate;  /* 1 notify on security fixes */
  uint8_t  aPad[3];                 /* zero */
} APP_SYS_SETTINGS;

#define APP_REG_KEY         "Software\\Kovren\\Zelvo"
#define APP_REG_NOTIF_MODE  "UpdateNotificationMode"
#define APP_REG_NOTIF_SEC   "NotifyOnSecurityUpdate"

/* Job 5: fills *pSettings (owned by the caller's completion). */
int  APP_GetSysSettings(GUI_OWNER* pOwner, APP_SYS_SETTINGS* pSettings, CFG_COMPLETION_FUNC* pfCompletion);
/* Job 6: the value is copied into the record's data field. */
int  APP_SetSysSettings(GUI_OWNER* pOwner, APP_SYS_SETTINGS Settings, CFG_COMPLETION_FUNC* pfCompletion);
/* The settings value job 6 carries (its data field). */
APP_SYS_SETTINGS APP_GetJobSysSettings(const CFG_JOB* pJob);
/* Job 7 (no data). */
int  APP_ResetDoNotShowAgain(GUI_OWNER* pOwner, CFG_COMPLETION_FUNC* pfCompletion);

/*********************************************************************
 * Job handlers (worker thread); each sets the job result.
 */
void APP_JobGetList(CFG_JOB* pJob);    /* 0: refreshes both sets while auto refresh is on */
void APP_JobSortRows(CFG_JOB* pJob);   /* 4 */
void APP_JobUpdateFW(CFG_JOB* pJob);   /* 1: every record in turn */
void APP_JobGetSysSettings(CFG_JOB* pJob);        /* 5: -1 when the key cannot be opened */
void APP_JobSetSysSettings(CFG_JOB* pJob);        /* 6: -1 unless both values were written */
void APP_JobResetDoNotShowAgain(CFG_JOB* pJob);   /* 7: "ResetDontShowAgain" to the library */

/* Updates (Replace 0) or replaces (1) the firmware of one probe, logging
 * what happens with " <Index+1> of <Count>" (Count 0: no number). The
 * library's result; 0 after an open error, -1 after a selection error. */
int  APP_UpdateProbeFirmware(GUI_OWNER* pOwner, const EMU_INFO* pInfo, uint32_t Index, uint32_t Count, int Replace);
/* The log line of an update result ("Updated successfully.\r\n", ...), or
 * null for a result without one. */
const char* APP_GetUpdateResultText(int Result, int Replace);

/* Opens (creates when missing) the settings key; null on failure. */
SYS_HKEY APP_OpenRegKey(void);

#ifdef __cplusplus
}
#endif

#endif
