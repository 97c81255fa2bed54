/*
 * APP: the application framework's reporting and the program's texts, the
 * parts every other part reports through: the program's version and product
 * texts (from the program's table, APP_PROGRAM.h), the recent-file lists,
 * nested reporting operations (logged with indentation, timed, their errors
 * collected into one error box when the outermost one ends), message boxes
 * that become log lines while the command line runs, the product log file,
 * the start action and the global settings as the settings dialog shows
 * them. It knows no program: a flash programmer's own parts (Parvi's window
 * summaries, its project helpers) have headers of their own.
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
 * Versions and product texts (the program's table; "" before it is installed)
 */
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
/* Both lists with Capacity entries under the program's registry key
 * ("<key>\Recent File List <n>\"): 0, or the first failure. */
int APP_LoadRecentFileLists(int Capacity);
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
/* The text into the log view as it stands, whatever the log level. */
void APP_LogRaw(const char* sText);
/* 1 when an ERROR line was reported since the last call (which clears it):
 * a command-line run that showed one ends with exit code 1. */
int  APP_TakeErrorReported(void);
/* Report callback form (context, level 0 progress, 1 warning, 2 error,
 * text) for the modules that take a MEMAREA_REPORT_FUNC: level 2 becomes
 * APP_ErrorOut, 1 a warning line without a box, 0 APP_LogOut. */
void APP_Report(void* pContext, int Level, const char* sText);
int  APP_HasError(void);
int  APP_GetOperationDepth(void);
int  APP_GetOperationCount(void);   /* operations begun since the reporting started over */
int  APP_GetLogIndent(void);
int  APP_CheckLogLevel(int Weight);  /* 1 when a line of that weight is shown */
/* The collection of the current outermost operation (errors, completion). */
const char* APP_GetCollection(void);

int APP_MessageBox(const char* sTitleBase, const char* sTitleSuffix, const char* sText, const char* sBtn0,
                   const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                   int TimeoutAnswer, int TimeoutMs);
int APP_ShowMsgBox(const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer, int Kind,
                   int TimeoutAnswer);
/* The error box (titled and labelled as the program's table says, kind
 * APP_BOX_ERROR); while the command line runs it is logged and sets the
 * command-line error flag. Returns that flag afterwards. */
int APP_ShowErrorBox(const char* sText);
void APP_ShowWarningBox(const char* sText);
/* The same box for a notice: the box's answer (0 for its one button; the
 * default while the command line runs). The error flag is not touched. */
int APP_ShowInfoBox(const char* sText);

/* The product log file (path from SETUP_GetParviLogFile): 0 on, -1 when it
 * could not be opened (a warning box, stays off). */
int  APP_EnableAppLog(int On);
int  APP_IsAppLogOn(void);

SYS_HANDLE APP_CreateEvent(void);      /* null after "Failed to create event!" */
SYS_MUTEX* APP_CreateSemaphore(void);  /* null after "Failed to create semaphore!" */

/* Flags of the command line. */
int  APP_GetCmdLineError(void);
int  APP_HasCmdLineError(void);  /* the same flag: the program's exit code */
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

/* Start action (registry value of the program, "DontShowAgainStartParvi"):
 * 0 welcome dialog, 1 last project, 2 new-project dialog. */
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

/* A combo box's rows {text, value}: the index of the first row with the
 * value, else Default. */
typedef struct APP_COMBO_ENTRY {
  const char* sText;
  int32_t     Value;
} APP_COMBO_ENTRY;
int  APP_GetComboIndexByValue(int32_t Value, const APP_COMBO_ENTRY* paTable, int NumRows, int Default);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include "UTIL.h"

/* Copies a text field of a record whose terminator is not trusted: at most
 * SrcCap - 1 characters, cut to the buffer, always terminated. */
inline void APP_CopyField(char* sDst, uint32_t DstSize, const char* sSrc, uint32_t SrcCap) {
  if (sDst == nullptr || DstSize == 0) {
    return;
  }
  uint32_t n = sSrc != nullptr && SrcCap > 0 ? UTIL_StrNLen(sSrc, SrcCap - 1) : 0;
  n = n < DstSize - 1 ? n : DstSize - 1;
  for (uint32_t i = 0; i < n; ++i) {
    sDst[i] = sSrc[i];
  }
  sDst[n] = 0;
}
#endif

#endif
