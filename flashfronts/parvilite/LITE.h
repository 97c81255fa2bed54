/*
 * LITE: ParviLite without its windows. The settings record and its file
 * "ParviLite.ini", the interface table, the programming-address rule, and
 * the jobs that run on the worker thread "WorkerThread": download, chip
 * erase, device-information lookup, data-file information, flash-bank
 * information, loading and saving the settings, and the shut-down entry.
 *
 *   LITE_InitWorker();
 *   LITE_JOB* p = LITE_AllocJob(LITE_JOB_LOAD_SETTINGS, pOwner);  p->pSettings = LITE_GetSettings();
 *   LITE_PostJob(p);   // the worker owns p now and frees it after its completion
 *   ...
 *   LITE_StopWorker(); // waits until the worker's thread has ended
 *
 * Threads: job handlers run on the worker; their outputs and completion
 * callbacks too (a window hands the results to its GUI thread). Message
 * boxes that a job needs go through the registered owner (LITE_ShowMsgBox),
 * which shows them on its GUI thread while the job waits for the answer.
 * Qt-free: the windows in gui/ include this header.
 */
#ifndef LITE_H
#define LITE_H

#include <limits.h>
#include <stdint.h>

#include "WORKER.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LITE_PRODUCT_NAME    "Parvi Lite"
#define LITE_VERSION_TEXT    "V9.64"
#define LITE_SETTINGS_FILE   "ParviLite.ini"
#define LITE_SETTINGS_SECTION "Device"
#define LITE_THREAD_NAME     "WorkerThread"

#define LITE_MAX_DEVICE_NAME 256       /* device names, NUL included (255 characters) */
#define LITE_MAX_PATH        PATH_MAX  /* data-file paths, NUL included */
#define LITE_MAX_BANKS       16
#define LITE_MAX_LOADERS     64        /* loaders offered per bank */
#define LITE_MAX_BANK_NAME   32        /* bank names, NUL included */
#define LITE_DEFAULT_SPEED   4000      /* kHz the windows preset */
#define LITE_ERR_GENERAL     (-1)

/*********************************************************************
 * Interface table: rows {text, interface number} in the order shown
 */
#define LITE_NUM_INTERFACES 5
#define LITE_IF_ROW_SWD     2  /* the row the windows preset */
/* The row's text ("JTAG", "cJTAG", "SWD", "FINE", "ICSP"); null outside the table. */
const char* LITE_GetInterfaceName(int32_t Row);
/* The row's interface number (0, 7, 1, 3, 4); -1 outside the table. */
int32_t     LITE_GetInterfaceNumber(int32_t Row);

/*********************************************************************
 * Settings
 */
typedef struct LITE_BANK_ENTRY {
  uint32_t    BaseAddr;
  const char* sLoader;      /* loader name, owned by the probe library (null: none chosen) */
  uint32_t    LoaderIndex;
  uint8_t     Enabled;
} LITE_BANK_ENTRY;

typedef struct LITE_SETTINGS {
  char            acDevice[LITE_MAX_DEVICE_NAME];
  uint32_t        SpeedKHz;
  int32_t         InterfaceRow;  /* a row of the interface table, not the interface number */
  LITE_BANK_ENTRY aBank[LITE_MAX_BANKS];
  uint32_t        NumBanks;      /* at most LITE_MAX_BANKS */
} LITE_SETTINGS;

/* The program's one settings record (zeros at start). Written by the load
 * job and by the configuration window; the jobs that need its values carry
 * copies. */
LITE_SETTINGS* LITE_GetSettings(void);
/* The settings file: "ParviLite.ini" in the per-user application-data
 * folder. 0, or -1 when the folder cannot be had or the path does not fit. */
int LITE_GetSettingsPath(char* sBuffer, uint32_t BufferSize);
/* "Kovren Parvi Lite V9.64": the windows' and boxes' title. */
const char* LITE_GetAppTitle(void);

/*********************************************************************
 * Message boxes for the jobs
 */
typedef struct LITE_MSGBOX_OWNER LITE_MSGBOX_OWNER;
/* Shows a box with one button on the owner's GUI thread and returns its
 * result (0 for the button); called on the worker, which waits meanwhile. */
typedef int LITE_SHOW_MSGBOX_FUNC(LITE_MSGBOX_OWNER* pOwner, const char* sTitle, const char* sText,
                                  const char* sBtn0);
struct LITE_MSGBOX_OWNER {
  LITE_SHOW_MSGBOX_FUNC* pfShowMsgBox;
};
/* The owner of the jobs' boxes (null: none; boxes are then written to
 * stderr and answer 0). */
void               LITE_SetMsgBoxOwner(LITE_MSGBOX_OWNER* pOwner);
LITE_MSGBOX_OWNER* LITE_GetMsgBoxOwner(void);
/* A box with one button through the owner; its result. */
int LITE_ShowMsgBox(LITE_MSGBOX_OWNER* pOwner, const char* sTitle, const char* sText, const char* sBtn0);

/*********************************************************************
 * Programming address
 */
/* 1 to 8 hexadecimal digits, optionally behind "0x" or "0X", and nothing
 * else: 0 with *pAddr set, else -1 (*pAddr unchanged). */
int LITE_ParseProgAddr(const char* sText, uint32_t* pAddr);

/*********************************************************************
 * Flash-bank information of a device (job 4)
 */
typedef struct LITE_LOADER {
  const char* sName;   /* owned by the probe library */
  uint32_t    Index;   /* the loader's index in its bank */
} LITE_LOADER;

typedef struct LITE_BANK_INFO {
  char        acName[LITE_MAX_BANK_NAME];
  uint32_t    BaseAddr;
  uint8_t     EnabledByDefault;
  LITE_LOADER aLoader[LITE_MAX_LOADERS];
  uint32_t    NumLoaders;
} LITE_BANK_INFO;

typedef struct LITE_FLASH_INFO {
  LITE_BANK_INFO aBank[LITE_MAX_BANKS];
  uint32_t       NumBanks;
} LITE_FLASH_INFO;

/* The most recent device of the probe library (its entry 4), bounded: 0,
 * or -1 with an empty buffer when it names none. */
int LITE_GetRecentDevice(char* sBuffer, uint32_t BufferSize);

/*********************************************************************
 * Jobs
 */
#define LITE_JOB_DOWNLOAD        0
#define LITE_JOB_ERASE_CHIP      1
#define LITE_JOB_GET_DEVICE_INFO 2
#define LITE_JOB_DATA_FILE_INFO  3
#define LITE_JOB_GET_FLASH_INFO  4
#define LITE_JOB_LOAD_SETTINGS   5
#define LITE_JOB_SAVE_SETTINGS   6
#define LITE_JOB_STOP            7  /* the shut-down entry */
#define LITE_NUM_JOBS            8

typedef struct LITE_JOB LITE_JOB;
typedef void LITE_DONE_FUNC(LITE_JOB* pJob);                      /* the job's completion */
typedef void LITE_OUTPUT_FUNC(LITE_JOB* pJob, const char* sText);  /* one output line, no line end */

struct LITE_JOB {
  WORKER_JOB      Head;     /* Id: the job index; pOwner: the owner window */
  char            acDevice[LITE_MAX_DEVICE_NAME];
  char            acDataFile[LITE_MAX_PATH];
  uint32_t        Interface;  /* interface number (not the table row) */
  uint32_t        SpeedKHz;
  uint32_t        ProgAddr;
  LITE_BANK_ENTRY aBank[LITE_MAX_BANKS];
  uint32_t        NumBanks;
  LITE_SETTINGS*  pSettings;      /* the settings jobs' record */
  LITE_FLASH_INFO FlashInfo;      /* job 4's result */
  uint32_t        DeviceValue48;  /* job 2's result: the device record's value at byte offset 48 */
  int32_t         Result;         /* 0, or negative after a failure */
  LITE_DONE_FUNC*   pfDone;       /* may be null */
  LITE_OUTPUT_FUNC* pfInfo;       /* may be null: texts dropped */
  LITE_OUTPUT_FUNC* pfError;      /* may be null: texts dropped */
  void*           pUser;          /* for the callbacks */
  uint8_t         FreeAfter;      /* 1: the worker frees the record after its completion */
};

/* Names the worker "WorkerThread" and installs the job table. 0, or -1. */
int LITE_InitWorker(void);
/* A zeroed heap record for job Id that the worker frees after its
 * completion; null when out of memory. */
LITE_JOB* LITE_AllocJob(uint32_t Id, void* pOwner);
/* Prepares a record that its owner keeps (download, erase and data-file
 * information): zeroed, the job index, the cleanup, not freed. */
void LITE_InitJob(LITE_JOB* pJob, uint32_t Id, void* pOwner);
/* Hands the job to the worker. 0; -1 when the worker has shut down (the
 * record then stays with the caller, a heap record is freed). */
int LITE_PostJob(LITE_JOB* pJob);
/* Posts the shut-down entry with an event in its parameters and waits for
 * the event, which the worker sets once its thread has ended (every job
 * posted before has run). pfWhileWaiting (may be null) is called about
 * every 10 ms meanwhile (a GUI thread keeps handling its events there).
 * Later calls return at once. */
void LITE_StopWorker(void (*pfWhileWaiting)(void));

/* Copies the target part of the settings into a download or erase record:
 * device name, interface number of the stored row, speed, banks. 0, or -1
 * after an error output when a text does not fit. */
int LITE_FillTargetJob(LITE_JOB* pJob, const LITE_SETTINGS* pSettings);
/* Copies the path into the record: 0, or -1 after the error output
 * "Data file path is too long." */
int LITE_SetJobDataFile(LITE_JOB* pJob, const char* sPath);
/* Formats an output line for the record's information or error callback. */
void LITE_Info(LITE_JOB* pJob, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
void LITE_Error(LITE_JOB* pJob, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));

/* The handlers (worker thread). */
void LITE_DownloadJob(LITE_JOB* pJob);
void LITE_EraseChipJob(LITE_JOB* pJob);
void LITE_GetDeviceInfoJob(LITE_JOB* pJob);
void LITE_DataFileInfoJob(LITE_JOB* pJob);
void LITE_GetFlashInfoJob(LITE_JOB* pJob);
void LITE_LoadSettingsJob(LITE_JOB* pJob);
void LITE_SaveSettingsJob(LITE_JOB* pJob);

/* The path's extension from its last "." (".bin"), "" when its file name has none. */
const char* LITE_GetExtension(const char* sPath);
/* 1 when the path's extension is sExt (".hex"; ASCII case ignored), else 0. */
int LITE_HasExtension(const char* sPath, const char* sExt);
/* 1 when the path's extension is ".bin" (ASCII case ignored), else 0. */
int LITE_IsBinFile(const char* sPath);

#ifdef __cplusplus
}
#endif

#endif
