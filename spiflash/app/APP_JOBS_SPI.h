/*
 * APP_JOBS_SPI: ParviSPI's job table (37 rows; a job's id is its row, the
 * last row ends the worker) and the submitters the main window and its
 * dialogs post them with. Every submitter returns the result of the post
 * (WORKER_POST_OK), APP_JOB_ERR_ARGUMENT without posting for a null required
 * pointer, or APP_JOB_ERR_MEMORY after "Insufficient memory!".
 *
 *   APP_StartInit(pWin, &InitParams, _OnInitDone);   // end of the window's constructor
 *   APP_Program(pDataWindow, 1);                     // program and verify that window's image
 */
#ifndef APP_JOBS_SPI_H
#define APP_JOBS_SPI_H

#include <stdint.h>

#include "APP_JOBS.h"
#include "PROJ_SPI.h"
#include "SPI_FLASH.h"

class MainWindow;

#ifdef __cplusplus
extern "C" {
#endif

enum {
  APP_SPI_JOB_INIT = 0,
  APP_SPI_JOB_EXIT = 1,
  APP_SPI_JOB_CREATE_PROJECT = 2,
  APP_SPI_JOB_GET_PROJ_DIALOG_INFO = 3,
  APP_SPI_JOB_OPEN_DATA_FILE = 4,
  APP_SPI_JOB_MERGE_DATA_FILE = 5,
  APP_SPI_JOB_OPEN_PROJ_FILE = 6,
  APP_SPI_JOB_SAVE_PROJ_SETTINGS = 7,
  APP_SPI_JOB_GET_GLOBAL_SETTINGS = 8,
  APP_SPI_JOB_SET_GLOBAL_SETTINGS = 9,
  APP_SPI_JOB_UPDATE_MENU_BAR = 10,
  APP_SPI_JOB_CHECK_FILE_MODIFICATIONS = 11,
  APP_SPI_JOB_SAVE_DATA_FILE = 12,
  APP_SPI_JOB_SAVE_PROJ_FILE = 13,
  APP_SPI_JOB_CLOSE_PROJECT = 14,
  APP_SPI_JOB_SAVE_VORDER_CONFIG = 15,
  APP_SPI_JOB_SAVE_VORDER_DATA = 16,
  APP_SPI_JOB_DOWNLOAD_VORDER_FILES = 17,
  APP_SPI_JOB_DOWNLOAD_VORDER_SN = 18,
  APP_SPI_JOB_CONNECT = 19,
  APP_SPI_JOB_DISCONNECT = 20,
  APP_SPI_JOB_GENERATE_TEST_DATA = 21,
  APP_SPI_JOB_PROD_PROG = 22,
  APP_SPI_JOB_RELOCATE_DATA = 23,
  APP_SPI_JOB_DELETE_DATA_RANGE = 24,
  APP_SPI_JOB_ELIMINATE_BLANK_DATA = 25,
  APP_SPI_JOB_ERASE = 26,
  APP_SPI_JOB_PROGRAM = 27,
  APP_SPI_JOB_VERIFY = 28,
  APP_SPI_JOB_READ = 29,
  APP_SPI_JOB_DETECT_FLASH = 30,
  APP_SPI_JOB_VORDER_FILE_ACTION = 31,
  APP_SPI_JOB_DATA_WINDOW_CLOSE = 32,
  APP_SPI_JOB_FILE_DROP = 33,
  APP_SPI_JOB_SET_APP_START_ACTION = 34,
  APP_SPI_JOB_TEST_SPEED = 35,
  APP_SPI_JOB_SHUTDOWN = 36,
  APP_SPI_NUM_JOBS = 37
};

/* Kinds of jobs 26 and 29. */
#define APP_SPI_ERASE_SECTORS 1
#define APP_SPI_ERASE_CHIP    3
#define APP_SPI_READ_RANGE    0
#define APP_SPI_READ_CHIP     1

/* The record of jobs 3 and 7: the project's records, then whether a
 * project is open (set by job 3). */
typedef struct APP_SPI_PROJ_DIALOG_INFO {
  SPI_PROJ_DATA Data;
  uint8_t       ProjectOpen;
  uint8_t       aPad[7];
} APP_SPI_PROJ_DIALOG_INFO;

/* The new-project dialog's choices for job 2 (a block of the dialog's own,
 * read and written by the job while it runs): the working records, how
 * the chip is identified and the device picked from the database. */
#define APP_SPI_NEWPROJ_AUTO   0  /* "Auto detection" */
#define APP_SPI_NEWPROJ_LIST   1  /* "Select from list" */
#define APP_SPI_NEWPROJ_MANUAL 2  /* "Manual setup" */
typedef struct APP_SPI_NEWPROJ {
  SPI_PROJ_GENERAL    General;
  SPI_PROJ_CPU        Cpu;
  SPI_FLASH_PARAMS    Flash;
  SPI_PROJ_PRODUCTION Production;
  uint8_t             DisableSkipBlankDataOnProgram;
  uint8_t             Mode;           /* APP_SPI_NEWPROJ_* */
  uint8_t             abPickedId[3];  /* the picked device's ID bytes (first byte read first) */
  uint8_t             aPad[3];
  int32_t             PickedIndex;    /* in the EEPROM list for FlashType 3, else in the NOR/FRAM list; -1 none */
  int32_t             Result;         /* set by the job: 0 created and stored, else the creation's result */
} APP_SPI_NEWPROJ;

/* The program-wide settings of the global settings dialog (jobs 8 and 9);
 * byte fields are 0 or 1. */
typedef struct APP_SPI_GLOBAL_SETTINGS {
  int32_t AutoMode;        /* 0 affected sectors, 1 selected sectors, 2 all sectors */
  uint8_t AutoDisconnect;
  uint8_t AutoBlankCheck;
  uint8_t SkipBlankAreas;
  uint8_t aPad0[1];
  char    ZelvoLogFile[512];
  char    ParviLogFile[512];
  int32_t LogLevel;
  uint8_t EnableZelvoLog;
  uint8_t EnableParviLog;
  uint8_t AutoSaveProject;
  uint8_t aPad1[1];
  int32_t StartAction;     /* 1 last project, 2 new-project dialog, 0 (and any other) welcome dialog */
} APP_SPI_GLOBAL_SETTINGS;

/* The stored values (the log paths with their command-line overrides), and
 * storing them back: a log path equal to its active override is not made
 * permanent. 0, or the first failure. */
void APP_ReadSpiGlobalSettings(APP_SPI_GLOBAL_SETTINGS* pSettings);
int  APP_StoreSpiGlobalSettings(const APP_SPI_GLOBAL_SETTINGS* pSettings);

const APP_JOB_ENTRY* APP_GetSpiJobTable(void);

/* Installs the option table and the job table (which starts the worker)
 * and posts job 0 with the start-up record, owned by the main window. */
int APP_StartInit(MainWindow* pWin, APP_START_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);

/* The flash-parameter record of job 30 and its completion. */
int APP_DetectFlash(void* pOwner, SPI_FLASH_PARAMS* pParams, APP_COMPLETION_FUNC* pfDone);
int APP_GetProjDialogInfo(void* pOwner, APP_SPI_PROJ_DIALOG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);
int APP_SaveProjSettings(void* pOwner, APP_SPI_PROJ_DIALOG_INFO* pInfo, APP_COMPLETION_FUNC* pfDone);
int APP_CreateProject(const char* sName);
/* Job 2 with the new-project dialog's block: closes the open project (its
 * save question comes through the main window), creates an unnamed one,
 * stores the block's records in the order of the dialog, clears the
 * database selection, applies the picked device, refreshes the project
 * information and menus, sets pNew->Result and calls pfDone(pOwner). When
 * the creation fails (the save question cancelled) nothing is stored and
 * the open project stays. pNew required. */
int APP_CreateNewProject(void* pOwner, APP_SPI_NEWPROJ* pNew, APP_COMPLETION_FUNC* pfDone);
/* Tests: called on the thread that stores the new project's records, once
 * they are stored (null: none). */
void APP_SetNewProjectHook(void (*pfHook)(void));
int APP_SaveProjFile(void* pWidget, int SaveAs);
int APP_CloseProject(void);
int APP_UpdateMenuBar(void);
int APP_ConnectTarget(int Connect);
int APP_GenerateTestData(void* pWidget);
int APP_ExecProdProg(CHexEditor* pWindow);
int APP_Erase(int Kind);
int APP_Program(CHexEditor* pWindow, int Verify);
int APP_Verify(CHexEditor* pWindow);
int APP_Read(int Kind);
int APP_TestSpeed(void);
int APP_SetAppStartAction(int Action);
int APP_OpenDataFile(void* pOwner, const char* sPath, uint64_t StartAddr, int Flag);
int APP_MergeDataFile(void* pOwner, const char* sPath);
int APP_OpenProjFile(void* pWidget, const char* sPath, APP_COMPLETION_FUNC* pfDone, int32_t* pResult);
int APP_CheckForFileModifications(void* pOwner, CHexEditor* pData);
int APP_SaveDataFile(void* pOwner, CHexEditor* pData, const char* sPath, int SaveAs);
int APP_SaveEmuConfigFile(void);
int APP_SaveEmuDataFile(void);
int APP_DownloadConfigFiles(void);
int APP_DownloadSNFiles(void);
int APP_RelocateData(void);
int APP_DeleteDataRange(void);
int APP_EliminateBlankData(void);
int APP_VorderFileAction(void* pRequest);  /* the request is the job's owner */
/* The same, waiting at most TimeoutMs for a ring slot (-1: as long as it takes). */
int APP_VorderFileActionEx(void* pRequest, int32_t TimeoutMs);
int APP_OnDataWindowClose(void* pOwner, CHexEditor* pData);
int APP_BeginFileDrop(void* pWindow);
int APP_EndFileDrop(void* pWindow);
int APP_GetGlobalSettings(void* pOwner, APP_SPI_GLOBAL_SETTINGS* pSettings, APP_COMPLETION_FUNC* pfDone);
int APP_SetGlobalSettings(const APP_SPI_GLOBAL_SETTINGS* pSettings);

/* The question job 35 asks before the speed test overwrites the chip from
 * address 0 to LastAddr: 1 for "Yes", 0 for "No" (the default). */
int APP_ConfirmSpeedTest(uint32_t LastAddr);

#ifdef __cplusplus
}
#endif

#endif
