/*
 * APP_JOBS_PARVI: Parvi's job table and its submitters (the records, the
 * post helper and the shared handlers are APP_JOBS.h, included). Each
 * submitter copies its arguments into the job's parameter block and posts
 * it; the worker runs the handler of the job's row.
 *
 *   APP_StartInit(pWin, &Info, _OnStarted);   // installs the table, posts job 0
 *   APP_Program(pWindow, 1);                  // job 42 "Program flash", verified
 */
#ifndef APP_JOBS_PARVI_H
#define APP_JOBS_PARVI_H

#include <stdint.h>

#include "APP.h"
#include "APP_JOBS.h"
#include "APP_PROJECT.h"
#include "MEMAREA.h"

class CHexEditor;  /* a data window; an opaque handle here */
typedef struct APP_VORDER_FILE_REQ APP_VORDER_FILE_REQ;

#ifdef __cplusplus
extern "C" {
#endif

/* Job ids: the rows of the job table. 46 to 49 are not in use and keep
 * their places, so the shut-down entry stays the last row. */
enum {
  /* 0 APP_JOB_INIT_APP and 1 APP_JOB_EXIT_APP: APP_JOBS.h */
  APP_JOB_CREATE_PROJECT            = 2,   /* "Create project" */
  APP_JOB_INIT_PROJ_SETTINGS        = 3,   /* "Initialize project settings" */
  APP_JOB_GET_PROJ_DIALOG_INFO      = 4,   /* "Get project dialog information" */
  APP_JOB_UPDATE_PROJ_DIALOG_INFO   = 5,   /* "Update project dialog information" */
  APP_JOB_OPEN_DATA_FILE            = 6,   /* "Open data file" */
  APP_JOB_MERGE_DATA_FILE           = 7,   /* "Merge data file" */
  APP_JOB_OPEN_PROJ_FILE            = 8,   /* "Open project file" */
  APP_JOB_GET_FLASH_BANK_INFO       = 9,   /* "Collect flash bank information" */
  APP_JOB_GET_FLASH_BANK_RANGE_SUMMARY = 10,  /* "Get flash bank range summary" */
  APP_JOB_GET_FLASH_DEVICE_SELECTION = 11,  /* "Select flash device" */
  APP_JOB_VERIFY_JTAG_SCAN_CHAIN    = 12,  /* "Verify JTAG scan chain" */
  APP_JOB_DETECT_JTAG_SCAN_CHAIN    = 13,  /* "Detect JTAG scan chain" */
  APP_JOB_GET_MCU_DEVICE_LIST       = 14,  /* "Get MCU device list" */
  APP_JOB_GET_FLASH_DEVICE_LIST     = 15,  /* "Get Flash device list" */
  APP_JOB_SAVE_PROJ_SETTINGS        = 16,  /* "Save project settings" */
  APP_JOB_GET_GLOBAL_SETTINGS       = 17,  /* "Get global settings" */
  APP_JOB_SET_GLOBAL_SETTINGS       = 18,  /* "Set global settings" */
  APP_JOB_UPDATE_PROJ_SETTINGS      = 19,  /* "Update project settings" */
  APP_JOB_UPDATE_MENU_BAR           = 20,  /* "Update menu bar" */
  APP_JOB_CHECK_FILE_MODIFICATIONS  = 21,  /* "Check data file for modifications" */
  APP_JOB_SAVE_DATA_FILE            = 22,  /* "Save data file" */
  APP_JOB_SAVE_PROJ_FILE            = 23,  /* "Save project file" */
  APP_JOB_CLOSE_PROJECT             = 24,  /* "Close project" */
  APP_JOB_SAVE_VORDER_CFG_FILE      = 25,  /* "Save vorder config file" */
  APP_JOB_SAVE_VORDER_DATA_FILE     = 26,  /* "Save vorder data file" */
  APP_JOB_DOWNLOAD_VORDER_FILES     = 27,  /* "Download vorder files" */
  APP_JOB_DOWNLOAD_VORDER_SN_DATA   = 28,  /* "Download vorder SN data" */
  APP_JOB_CONNECT                   = 29,  /* "Connect to target" */
  APP_JOB_DISCONNECT                = 30,  /* "Disconnect from target" */
  APP_JOB_GENERATE_TEST_DATA        = 31,  /* "Generate test data" */
  APP_JOB_PROD_PROG                 = 32,  /* "Execute production programming" */
  APP_JOB_RELOCATE_DATA             = 33,  /* "Relocate data" */
  APP_JOB_DELETE_DATA_RANGE         = 34,  /* "Delete data range" */
  APP_JOB_ELIMINATE_BLANK_DATA      = 35,  /* "Eliminate blank data" */
  APP_JOB_SHOW_CFI_INFO             = 36,  /* "Show CFI info" */
  APP_JOB_TEST_SPEED                = 37,  /* "Test speed" */
  APP_JOB_SET_SERIAL_SIGNAL         = 38,  /* "Set RS232 signal" */
  APP_JOB_SECURE_CHIP               = 39,  /* "Secure chip" */
  APP_JOB_CHECK_BLANK               = 40,  /* "Check blank" */
  APP_JOB_ERASE                     = 41,  /* "Erase flash" */
  APP_JOB_PROGRAM                   = 42,  /* "Program flash" */
  APP_JOB_VERIFY                    = 43,  /* "Verify flash" */
  APP_JOB_READ                      = 44,  /* "Read flash" */
  APP_JOB_START_TARGET_APP          = 45,  /* "Start target application" */
  APP_JOB_FIRST_UNUSED              = 46,  /* 46 to 49: not in use */
  APP_JOB_LAST_UNUSED               = 49,
  APP_JOB_SET_APPSTART_ACTION       = 50,  /* "Set AppStart action" */
  APP_JOB_VORDER_FILE_ACTION        = 51,  /* "Execute Vorder file action" */
  APP_JOB_DATA_WINDOW_CLOSE         = 52,  /* "Data window close handling" */
  APP_JOB_GET_FLASH_LOADER_INFO     = 53,  /* "Get flash bank loader information" */
  APP_JOB_FILE_DROP                 = 54,  /* "Begin/ end file drop" */
  APP_JOB_SHUTDOWN                  = 55,  /* the shut-down entry: ends the worker */
  APP_NUM_JOBS                      = 56
};

/* The job table: APP_NUM_JOBS rows, ids as above (the descriptions are the
 * jobs' names). */
const APP_JOB_ENTRY* APP_GetJobTable(void);

/*********************************************************************
 * Submitters. Each returns the post's result (0 posted), APP_JOB_ERR_ARGUMENT
 * when a pointer it needs is null, or APP_JOB_ERR_MEMORY. Parameter blocks
 * are copies; the records passed by pointer (results, lists) belong to the
 * caller and must outlive the job.
 */
/* Job 0: installs the job table first; the completion gets the window. */
int APP_StartInit(MainWindow* pWin, APP_START_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);
/* Job 1: APP_Exit (APP_JOBS.h). */
int APP_CreateProject(const char* sName);                         /* 2; null or "": unnamed */
int APP_OpenDataFile(const char* sPath, uint64_t StartAddr, int32_t Flag);  /* 6 */
int APP_MergeDataFile(const char* sPath);                         /* 7 */
/* 8: the result of the open goes to *pResult (may be null), then the
 * completion (may be null) with pWidget. */
int APP_OpenProjFile(void* pWidget, const char* sPath, int32_t* pResult, APP_COMPLETION_FUNC* pfDone);
int APP_GetGlobalSettings(APP_GLOBAL_SETTINGS* pSettings, void* pDialog, APP_COMPLETION_FUNC* pfDone);  /* 17 */
int APP_SetGlobalSettings(const APP_GLOBAL_SETTINGS* pSettings);  /* 18: a copy */
int APP_UpdateMenuBar(void);                                      /* 20 */
int APP_CheckForFileModifications(MainWindow* pWin, CHexEditor* pData);  /* 21; null data window: all */
int APP_SaveDataFile(void* pWidget, CHexEditor* pData, const char* sPath, int32_t SaveAs);  /* 22 */
int APP_SaveProjFile(void* pWidget, int SaveAs);                  /* 23 */
int APP_CloseProject(void);                                       /* 24 */
int APP_SaveEmuConfigFile(void);                                  /* 25 */
int APP_SaveEmuDataFile(void);                                    /* 26 */
int APP_DownloadConfigFiles(void);                                /* 27 */
int APP_DownloadSNFiles(void);                                    /* 28 */
int APP_ConnectTarget(int Connect);                               /* 29, or 30 for 0 */
int APP_GenerateTestData(void* pWidget);                          /* 31 */
int APP_ExecProdProg(CHexEditor* pWindow);                        /* 32 */
int APP_RelocateData(void);                                       /* 33 */
int APP_DeleteDataRange(void);                                    /* 34 */
int APP_EliminateBlankData(void);                                 /* 35 */
int APP_ShowCFIInfo(void);                                        /* 36 */
int APP_TestSpeed(void);                                          /* 37 */
int APP_SetSerialSignal(int32_t Signal, int On);                  /* 38: 1 BUSY, 0 OK */
int APP_SecureChip(void);                                         /* 39 */
int APP_CheckBlank(void);                                         /* 40 */
int APP_Erase(int32_t Kind);                                      /* 41: 1 selected sectors, 3 chip */
/* 32, 42 and 43 take the data window, not its image: the job takes the
 * window's image when it runs (a reload posted earlier may have replaced
 * it); a window closed meanwhile gives "No data file specified!". */
int APP_Program(CHexEditor* pWindow, int32_t Verify);             /* 42 */
int APP_Verify(CHexEditor* pWindow);                              /* 43 */
int APP_Read(int32_t Kind);                                       /* 44: 0 sectors, 1 chip, 2 range */
int APP_StartTargetApp(void);                                     /* 45 */
int APP_SetAppStartAction(int32_t Action);                        /* 50 */
int APP_VorderFileAction(APP_VORDER_FILE_REQ* pReq);              /* 51 (owner: the request) */
/* Job 51 waiting at most TimeoutMs for a ring slot (0: not at all). */
int APP_VorderFileActionEx(APP_VORDER_FILE_REQ* pReq, int32_t TimeoutMs);
int APP_OnDataWindowClose(CHexEditor* pData);                     /* 52 */
int APP_GetFlashLoaderInfo(int32_t DeviceIndex, int32_t BankIndex, APP_LOADER_LIST* pList, void* pOwner,
                           APP_COMPLETION_FUNC* pfDone);          /* 53 */
int APP_BeginFileDrop(MainWindow* pWin);                          /* 54 */
int APP_EndFileDrop(MainWindow* pWin);                            /* 54 */

#ifdef __cplusplus
}
#endif

#endif
