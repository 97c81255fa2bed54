/*
 * APP: the application controller of the flash programmer, the parts every
 * other part reports through: the program's version and product texts, the
 * recent-file lists, nested reporting operations (logged with indentation,
 * timed, their errors collected into one error box when the outermost one
 * ends), message boxes that become log lines while the command line runs,
 * the product log file, the main window's title, menu state and project
 * summary, and the small helpers of project editing.
 *
 *   APP_BeginOperation("Erasing flash ...");
 *   if (Failed) { APP_ErrorOut("Failed to erase sector 3"); }
 *   APP_ReportCompleted("Erase operation");  APP_EndOperation();
 *
 * The reporting state belongs to the worker thread (the probe library calls
 * APP_LogOut and APP_ErrorOut from within its functions, on that thread
 * too). The recent-file lists are guarded by a lock of their own and hand
 * out copies. The GUI is reached only through GUI_SERVICES.h.
 */
#ifndef APP_H
#define APP_H

#include <stdarg.h>
#include <stdint.h>

#include "FLASHDEV.h"
#include "PROJ.h"
#include "SYS.h"

class MainWindow;  /* the program's main window; an opaque handle outside the GUI */

#ifdef __cplusplus
extern "C" {
#endif

/* The one text of this suite that sends the user on for help (newer
 * program versions, project updates, troubleshooting). */
#define APP_HELP_TEXT "See the README of this suite, section Troubleshooting."

/* Box kinds of GUI_ShowCustMsgBox. */
#define APP_BOX_QUESTION_ALT 256
#define APP_BOX_QUESTION     512
#define APP_BOX_ERROR        768   /* also warnings */
#define APP_BOX_INFO         1024

#define APP_COLLECTION_SIZE  4096  /* errors and completion of one outermost operation */
#define APP_FORMAT_SIZE      1024  /* formatted log and error texts */
#define APP_COLOURED_SIZE    2048  /* coloured error and warning lines */

/*********************************************************************
 * Versions and product texts (built once)
 */
void        APP_InitVersionStrings(void);
const char* APP_GetProductName(void);     /* "Parvi" */
const char* APP_GetVersionText(void);     /* "V9.64" */
const char* APP_GetAppTitle(void);        /* "Kovren Parvi V9.64" */
const char* APP_GetProductVersion(void);  /* "Parvi V9.64": the title of the program's boxes */
const char* APP_GetRegistryKey(void);     /* "Software\Kovren\Parvi" (current user) */

/*********************************************************************
 * Recent-file lists (list 0 data files, 1 projects), in the registry under
 * "<base>Recent File List <n>\" with values File1..FileN
 */
#define APP_MRU_DATA_FILES 0
#define APP_MRU_PROJECTS   1
#define APP_MRU_MAX_ENTRIES 16
#define APP_MRU_PATH_SIZE   512
#define APP_MRU_ERR_REGISTRY (-2)  /* the key could not be opened, a value could not be read or written */

/* Loads File1..File<capacity> from "<sBaseKey>Recent File List <n>\" (the base
 * is "Software\Kovren\Parvi\"), stopping at the first value that cannot be
 * read: 0 when all were read, APP_MRU_ERR_REGISTRY otherwise. */
int APP_LoadMRUList(int List, const char* sBaseKey, int Capacity);
int APP_SaveMRUList(int List);                  /* 0, APP_MRU_ERR_REGISTRY */
/* Moves (or puts) the path to the front (paths differing in ASCII case are
 * one entry), dropping the oldest entry of a full list, and stores the list. */
int APP_AddMRUEntry(int List, const char* sPath);
int APP_GetMRUCount(int List);
/* Copies entry i into the buffer: 0, or -1 when there is no such entry
 * (the buffer is then emptied). */
int APP_GetMRUEntry(int List, int i, char* sBuf, uint32_t BufSize);
/* Copies up to MaxEntries entries into paEntries (may be null); the number
 * of entries copied (that would be copied). */
int APP_GetMRUList(int List, int MaxEntries, char (*paEntries)[APP_MRU_PATH_SIZE]);

/*********************************************************************
 * Reporting
 */
/* The main window every report goes to (null: none, nothing is shown). */
void        APP_SetMainWindow(MainWindow* pWindow);
MainWindow* APP_GetMainWindow(void);

void APP_BeginOperation(const char* sText);
void APP_EndOperationEx(const char* sFinalText);  /* null: no final text */
void APP_EndOperation(void);
void APP_ReportCompleted(const char* sText);
void APP_ReportCompletedEx(const char* sText, const char* sExtra);
void APP_LogOut(const char* sText);
void APP_LogOutf(const char* sFormat, ...);
void APP_LogOutCtx(void* pContext, const char* sFormat, ...);
void APP_LogOutResult(const char* sText);
void APP_ErrorOut(const char* sText);
void APP_ErrorOutEx(const char* sText, int Force);
void APP_ErrorOutf(const char* sFormat, ...);
void APP_ErrorOutCtx(void* pContext, const char* sFormat, ...);
void APP_WarnOut(const char* sText);
/* Report callback form (context, level 0 progress, 1 warning, 2 error,
 * text) for the modules that take a MEMAREA_REPORT_FUNC: level 2 becomes
 * APP_ErrorOut, 1 a warning line without a box, 0 APP_LogOut. */
void APP_Report(void* pContext, int Level, const char* sText);
int  APP_HasError(void);
int  APP_GetOperationDepth(void);
int  APP_GetLogIndent(void);
int  APP_CheckLogLevel(int Weight);  /* 1 when a line of that weight is shown */
/* The collection of the current outermost operation (errors, completion). */
const char* APP_GetCollection(void);

int APP_MessageBox(const char* sTitleBase, const char* sTitleSuffix, const char* sText, const char* sBtn0,
                   const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                   int TimeoutAnswer, int TimeoutMs);
int APP_ShowMsgBox(const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer, int Kind,
                   int TimeoutAnswer);
int APP_ShowErrorBox(const char* sText);  /* the command-line error flag afterwards */
void APP_ShowWarningBox(const char* sText);

/* The product log file (path from SETUP_GetParviLogFile): 0 on, -1 when it
 * could not be opened (a warning box, stays off). */
int  APP_EnableAppLog(int On);
int  APP_IsAppLogOn(void);

SYS_HANDLE APP_CreateEvent(void);      /* null after "Failed to create event!" */
SYS_MUTEX* APP_CreateSemaphore(void);  /* null after "Failed to create semaphore!" */

/* Flags of the command line. */
int  APP_GetCmdLineError(void);
void APP_SetCmdLineError(int On);
int  APP_IsCmdLinePass(void);
void APP_SetCmdLinePass(int On);
int  APP_IsAutoExit(void);
void APP_SetAutoExit(int On);
int  APP_IsAutoUpdateProject(void);
void APP_SetAutoUpdateProject(int On);

/* Starts over: depth 0, no errors, empty collection, all flags off (the
 * product log keeps its state). */
void APP_ResetReporting(void);

/*********************************************************************
 * Main window state
 */
typedef struct APP_MENU_STATE {
  uint8_t HasRecentProjects;   /* 1: the recent-project list has entries */
  uint8_t HasRecentDataFiles;  /* 2: the recent-data-file list has entries */
  uint8_t HasDataWindow;       /* 3: a data window is open */
  uint8_t IsDataModified;      /* 4: the active data window's data are modified */
  uint8_t IsProjectOpen;       /* 5 */
  uint8_t IsProjectModified;   /* 6 */
  uint8_t IsTargetConnected;   /* 7 */
  uint8_t UseATEModuleSelection;  /* 8 */
  uint8_t IsEditLocked;        /* 9: 1 while the command line runs, else 1 when GUIMode is 0 */
  uint8_t HasCFIBank;          /* 10: an enabled bank with DeviceIndex 0 auto-detects */
  uint8_t HasSecureFunc;       /* 11: the device can be secured */
  uint8_t HasProject;          /* 12: 1 when a project is open */
} APP_MENU_STATE;

/* One bank of the project summary. */
typedef struct APP_PROJECT_BANK_INFO {
  uint32_t      Size;             /* internal bank: from the MCU database (0 on failure) */
  FLASHDEV_INFO FlashDevice;      /* external bank without auto-detection: its chip */
  char          acDeviceName[256];
  uint32_t      FlashSize;        /* of the chip for the bank's OrgNumChips */
} APP_PROJECT_BANK_INFO;

/* What the project information tree shows (about 160 KB: on the heap). */
typedef struct APP_PROJECT_INFO {
  uint8_t               IsOpen;
  PROJ_GENERAL          General;
  PROJ_JTAG             Jtag;
  PROJ_CPU              Cpu;
  MCUDB_DEVICE_INFO     Device;
  char                  acManufacturer[128];
  char                  acCoreName[64];
  uint8_t               HasInternalBanks;
  char                  acDisplayName[256];
  uint8_t               AlgoUsesCPUClock;
  PROJ_FLASH            Flash;
  APP_PROJECT_BANK_INFO aBank[PROJ_MAX_BANKS];
  char                  acBaseName[128];  /* the project file's base name, empty without a file */
} APP_PROJECT_INFO;

void APP_UpdateWindowTitle(void);
void APP_UpdateMenuState(void);
void APP_UpdateProjectInfo(void);
void APP_GetMenuState(APP_MENU_STATE* pState);  /* what APP_UpdateMenuState hands on */

/*********************************************************************
 * Project editing helpers
 */
/* The work-RAM size rounded for a device: the device's own default is
 * kept; otherwise the largest entry of 1 K, 2 K, 4 K, 6 K, 8 K, 12 K ...
 * 768 K, 1 M not above the size (a size below 1 K stays, 1 M and more give
 * 1 M), never above the device's RAM when the database knows it. */
uint32_t APP_RoundRAMSize(uint32_t Size, int DeviceIndex);
/* Sectors of a bank record (internal: MCU database with its loader;
 * auto-detecting: 0; external: its chip), at most 65536; -1 for null. */
int APP_GetBankNumSectors(const PROJ_FLASH_BANK* pBank, int BankIndex);
/* Inserts a default bank at Index (at the end when beyond NumBanks): the
 * new bank's index; with 16 banks nothing changes and Index is returned. */
int  APP_InsertFlashBank(PROJ_FLASH* pFlash, int Index);
/* Removes bank Index (the later ones move down): 0, or -1 when there is no
 * such bank (nothing changes). */
int  APP_DeleteFlashBank(PROJ_FLASH* pFlash, int Index);
int  APP_AppendFlashBank(PROJ_FLASH* pFlash);
/* Appends a bank while fewer than 8 are external: the new index; else the
 * number of external banks and nothing is added. */
int  APP_AddFlashBankLimited(PROJ_FLASH* pFlash);
int  APP_GetNumExternalFlashBanks(const PROJ_FLASH* pFlash);
/* Replaces all banks by the internal banks of pCpu's device. */
void APP_SetBanksFromDevice(const PROJ_CPU* pCpu, PROJ_FLASH* pFlash);
int  APP_IsListedDevice(const MCUDB_DEVICE_INFO* pDevice);  /* 0 for core types 17 and 18 */
typedef struct APP_COMBO_ENTRY {
  const char* sText;
  int32_t     Value;
} APP_COMBO_ENTRY;
int  APP_GetComboIndexByValue(int32_t Value, const APP_COMBO_ENTRY* paTable, int NumRows, int Default);
/* "", "%d Bytes", "%d KB" or (whole MB of 10 MB and more) "%d MB". */
void APP_FormatSize(char* sBuf, uint32_t BufSize, uint32_t NumBytes);
/* "%d Sector%s, %d Range%s:" and a line per selected range (2048 characters). */
void APP_GetBankRangeSummary(int BankIndex, const PROJ_FLASH_BANK* pBank, char* sBuf, uint32_t BufSize);
/* The bank-information jobs' result record: the layout of one bank and its texts. */
typedef struct APP_BANK_INFO {
  char acRangeSummary[2048];  /* "%d Sector%s, %d Range%s:" and the selected ranges */
  char acSectorLayout[2048];  /* one line per sector region (APP_GetBankSectorSummary) */
  union {
    MCUDB_DEVICE_INFO Mcu;    /* internal bank: its device */
    FLASHDEV_INFO     Chip;   /* external bank without auto-detection: its chip */
  } Device;
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];  /* internal bank: its layout with its loader */
  const FLASH_SECTOR_REGION* paRegions;  /* aRegions or the chip's regions (FLASH_MAX_REGIONS, count 0 ends); null: none */
  uint32_t FlashSize;         /* external bank without auto-detection: the chips' size; else 0 */
  uint32_t NumSectors;
} APP_BANK_INFO;
/* The sector layout text into acSectorLayout: one line per region of
 * paRegions ("Gap" lines before regions with an offset), from the device
 * bank's base (internal bank) or 0; nothing for an auto-detected bank. */
void APP_GetBankSectorSummary(int BankIndex, const PROJ_FLASH_BANK* pBank, APP_BANK_INFO* pResult);

/* Job 53: the loaders the library offers for a device bank. */
typedef struct APP_LOADER_ENTRY {
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
  MCUDB_LOADER_INFO   Info;
  const char*         sName;        /* the library's text */
  uint32_t            NumSectors;
  int32_t             LoaderIndex;  /* the index the library names it under */
  uint32_t            BankSize;     /* 0 when unknown */
} APP_LOADER_ENTRY;
typedef struct APP_LOADER_LIST {
  char              acBankName[64];
  APP_LOADER_ENTRY* paEntries;   /* the caller's array */
  uint32_t          BankAddr;
  uint32_t          Capacity;    /* entries the array holds */
  uint32_t          NumLoaders;  /* every loader the library names, also beyond the capacity */
} APP_LOADER_LIST;
/* Fills the list for bank BankIndex of MCU-database device DeviceIndex; a
 * loader whose information the library refuses is left out. */
void APP_GetFlashLoaderInfoJob(APP_LOADER_LIST* pList, int BankIndex, int DeviceIndex);

/* Erases the chip, first asking (default "Yes") unless every sector of
 * all banks is selected; secures the chip after the same question. */
void APP_EraseChipConfirmed(void);
void APP_SecureChipConfirmed(void);

/* Start action (registry "DontShowAgainStartParvi"): 0 welcome dialog, 1
 * last project, 2 new-project dialog. */
int APP_GetStartAction(void);
int APP_SetStartAction(int Action);  /* 0, -1 when the key cannot be opened */

/*********************************************************************
 * Global settings, as the settings dialog shows them
 */
typedef struct APP_GLOBAL_SETTINGS {
  char    ParviLogFile[512];
  char    ZelvoLogFile[512];
  int32_t LogLevel;
  int32_t StartAction;
  int32_t AutoSaveProject;
  int32_t EnableParviLog;
  int32_t EnableZelvoLog;
} APP_GLOBAL_SETTINGS;

/* What "Get global settings" fills in (stored settings, the log paths with
 * their command-line overrides). */
void APP_ReadGlobalSettings(APP_GLOBAL_SETTINGS* pSettings);
/* What "Set global settings" stores; a log path equal to its active
 * command-line override is not made permanent. 0, or the first failure. */
int  APP_StoreGlobalSettings(const APP_GLOBAL_SETTINGS* pSettings);

/* Reports a text line by line through APP_ErrorOut (cut at 1024
 * characters; an empty line ends it). */
void APP_ErrorOutLines(const char* sText);
/* Reports every pair of overlapping banks (heading first, "----------"
 * last): the number of reports, 0 when no banks overlap. */
int  APP_CheckBankOverlap(const PROJ_FLASH* pFlash);

/* Whether the image lies inside the selected sectors of the project's banks
 * (an auto-detected bank counts with its whole range, a disabled bank too:
 * the flash loop reports its bytes): 0 fits, or was moved
 * there after the user agreed to the offered relocation; -1 does not fit
 * (reported). */
int  APP_CheckDataFitsSectors(MEMAREA* pImg);
/* The index of the first range of the image that, moved by Offset, does not
 * lie wholly inside one range of the selected sectors; -1 when all fit, 0
 * when the selected sectors cannot be determined. */
int  APP_FindUnfitRange(MEMAREA* pImg, int64_t Offset);

#ifdef __cplusplus
}
#endif

#endif
