/*
 * APP data: the data images a program of the framework works on. The data-window
 * list pairs every data window (a hex editor the GUI made) with its image
 * and, for a window that shows a file, the file's path and last-write
 * time; the data-file operations read, merge, save, cut, relocate and
 * check images, with the small file helpers other modules use. What they
 * need of the program's project (its data file, the start address of a
 * binary file, the windows' byte order) comes through the program's table
 * (APP_PROGRAM.h).
 *
 *   MEMAREA* pImg = APP_LoadDataFile(APP_GetMainWindow(), "app.hex", 0, 0);
 *   if (pImg != NULL) { APP_CreateDataWindow("app.hex", pImg, NULL); }
 *
 * Everything runs on the worker thread. One lock guards the list and the
 * calls into the windows it lists; the per-window setters take it for the
 * call, APP_FindDataWindow and APP_CheckDataWindowFile expect the caller to
 * hold it. A window is created with the lock released, so a GUI thread may
 * call the setters while it builds the window.
 */
#ifndef APP_DATA_H
#define APP_DATA_H

#include <stdint.h>

#include "APP.h"
#include "MEMAREA.h"
#include "SYS.h"

class CHexEditor;

#ifdef __cplusplus
extern "C" {
#endif

/*********************************************************************
 * Data windows
 */
#define APP_DATA_WINDOWS_INITIAL 4
#define APP_DATA_WINDOWS_MAX     32
#define APP_DATA_PATH_SIZE       512

typedef struct APP_DATA_WINDOW {
  SYS_TIME    FileTime;                  /* the file's last write when created or last saved */
  char        acPath[APP_DATA_PATH_SIZE];/* empty: not a file (or a file found deleted) */
  CHexEditor* pWindow;
  MEMAREA*    pImg;                      /* owned by the list */
  uint8_t     ReloadDeclined;            /* "Do not reload" answered; the save job clears it */
  uint8_t     aPad[7];
} APP_DATA_WINDOW;

/* Job 0: the list (capacity 4) and its lock; 0, or -1 when either cannot
 * be made. Again after APP_ExitDataWindows. Every other function makes the
 * list on first use when this was not called. */
int  APP_InitDataWindows(void);
/* Deletes every listed image and the list (the windows stay the GUI's). */
void APP_ExitDataWindows(void);
void APP_LockDataWindows(void);
void APP_UnlockDataWindows(void);
int  APP_GetNumDataWindows(void);
int  APP_GetDataWindowCapacity(void);

/* A new window for pImg, listed with the path (may be null) and titled
 * sTitle (may be null); the list owns the image from then on. Null for a
 * null image, a full list (warning box) or when the GUI made no window (the
 * image is then still the caller's). */
CHexEditor* APP_CreateDataWindow(const char* sPath, MEMAREA* pImg, const char* sTitle);
/* Job 52: unlists the window and deletes its image; 0, or -1 when it was
 * not listed. */
int  APP_RemoveDataWindow(CHexEditor* pWindow);
APP_DATA_WINDOW* APP_FindDataWindow(CHexEditor* pWindow);  /* the caller holds the lock */
MEMAREA* APP_GetDataWindowImage(CHexEditor* pWindow);
MEMAREA* APP_GetActiveDataImage(void);  /* the image of the window in focus, or null */
void APP_RefreshDataWindow(CHexEditor* pWindow);
void APP_RefreshActiveDataWindow(void);
int  APP_GetDataWindowStatus(CHexEditor* pWindow);  /* 1 modified, else 0 */
void APP_SetDataWindowEndian(CHexEditor* pWindow, int BigEndian);
void APP_SetDataWindowFilePath(CHexEditor* pWindow, const char* sPath);
void APP_SetDataWindowReadOnly(CHexEditor* pWindow, int ReadOnly);
/* Records the path and its last-write time in the window's entry and
 * clears the reload-declined flag (after a save). */
void APP_UpdateDataWindowFileTime(CHexEditor* pWindow, const char* sPath);
void APP_ApplyGUIModeToDataWindows(void);
/* The outside-change check of one entry (the caller holds the lock). */
void APP_CheckDataWindowFile(MainWindow* pOwner, APP_DATA_WINDOW* pEntry);
/* Job 21: the check for one window, or for every entry in list order
 * (null), under the lock. */
void APP_CheckDataWindowFiles(CHexEditor* pWindow);

/* The remembered range of "Read range" (both 0: none). */
void APP_ResetReadRange(void);
void APP_GetReadRange(uint64_t* pStart, uint64_t* pEnd);
/* Steps 1 and 2 of a range read: the range the argument text names, or,
 * without one, the answer to "Enter address range" whose defaults are the
 * remembered range or, when none is remembered, the program's proposal
 * (Parvi: the run of bank 0's first sectors). 0 with the range (remembered); -1 for a bad argument (command-
 * line error flag set) or a value beyond 32 bits; 1 when cancelled. */
int  APP_GetReadRangeArgs(const char* sArg, uint64_t* pStart, uint64_t* pEnd);

/*********************************************************************
 * Data files
 */
#define APP_NUM_FILE_TYPES 16  /* the data files; the project's type is the program's */

typedef struct APP_FILE_TYPE {
  const char* sExt;     /* with the dot; "" for no extension */
  const char* sFilter;  /* file-dialog filter text, or null */
  int         IsOpenable;
} APP_FILE_TYPE;

const APP_FILE_TYPE* APP_GetFileTypes(void);  /* APP_NUM_FILE_TYPES rows */
/* The program's project type: its extension and filter (APP_PROGRAM.h). */
APP_FILE_TYPE APP_GetProjectFileType(void);

/* Reads a data file into pImg by its extension, or, without one, by
 * trying the text readers and then binary at StartAddr (after asking):
 * 0, the reader's error, -1 (null image or path, unsupported extension),
 * -2 when the address question was cancelled. */
int  APP_ReadDataFile(MEMAREA* pImg, MEMAREA_REPORT_FUNC* pfReport, void* pContext, const char* sPath,
                      uint64_t StartAddr);
const char* APP_GetFileFilter(const char* sPath);  /* null: none */
int  APP_IsDataFileExt(const char* sExt);
MEMAREA* APP_LoadDataFile(MainWindow* pOwner, const char* sPath, uint64_t StartAddr, int AddrGiven);
void APP_OpenPath(const char* sPath, uint64_t StartAddr, int AddrGiven);
int  APP_OpenProjectPath(const char* sPath);
void APP_LoadProjectDataFile(void);
void APP_OpenDefaultProject(const char* sPath);
/* The command line named a data file of its own (option -open). */
void APP_SetCmdLineDataFile(int On);
int  APP_IsCmdLineDataFile(void);
int  APP_MergeIntoDataWindow(CHexEditor* pWindow, const char* sPath, int64_t StartAddr);
int  APP_WriteDataFile(CHexEditor* pWindow, const char* sPath, uint64_t Start, uint64_t End, int RangeGiven);
/* SaveAs: sArgs is the path (CMDLINE_GetString), then for .bin and .c an
 * optional ",start,end"; else the window's own file, and sArgs an optional
 * "start,end" for .bin and .c. Without a range the whole image. */
void APP_CmdLineSaveDataFile(int SaveAs, const char* sArgs);
void APP_DeleteRangeFromData(const char* sArg);
void APP_EliminateBlankAreas(void);
void APP_CmdLineRelocate(const char* sArg);
void APP_RelocateDataBy(int64_t Offset);
/* The fit checks' offer: logs sText (the range that does not fit), asks
 * whether to move pImg (the image that was checked, whichever window has the
 * focus) by Offset and moves it on "Yes": 0 moved, -1 declined or failed
 * (reported). */
int  APP_OfferRelocation(MEMAREA* pImg, const char* sText, int64_t Offset);
/* The start (and end) in the value dialog: 0 confirmed (the values are
 * stored); the dialog's result when cancelled; APP_ASK_REFUSED after the
 * error text for an end below the start or a value beyond 32 bits
 * (nothing stored). */
#define APP_ASK_REFUSED (-2)
int  APP_AskAddressRange(MEMAREA* pImg, const char* sTitle, uint64_t* pStart, uint64_t* pEnd);
void APP_LogDataSummary(MEMAREA* pImg);
void APP_OnFileMessage(void* pContext, int Kind, const char* sText);

/* File helpers */
void* APP_LoadFileEx(const char* sPath, uint32_t Offset, void* pBuffer, uint32_t BufferSize, int32_t NumBytes,
                     uint32_t* pNumRead, int ReportNotFound);
void* APP_LoadFile(const char* sPath, void* pBuffer, uint32_t BufferSize, uint32_t* pNumRead);
SYS_HANDLE APP_OpenFile(const char* sPath, uint32_t Flags, int ShowError);
int  APP_ReadFile(SYS_HANDLE hFile, const char* sPath, void* pBuffer, uint32_t NumBytes);
int  APP_SaveFile(const char* sPath, const void* pData, uint32_t NumBytes);
int  APP_CalcFileCRC(const char* sPath, uint32_t* pCRC32, uint32_t* pCRC32C);

/* The remembered values shared by the GUI jobs and the command line, back
 * to their start values (a new run of the program). */
void APP_ResetDataFileDefaults(void);

#ifdef __cplusplus
}
#endif

#endif
