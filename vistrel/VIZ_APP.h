/*
 * VIZ_APP: Vistrel's application services that every job uses: the version
 * and title texts, the operation bracket with its error collection, the
 * standard boxes, the operation log sink, the start action and the
 * recent-project lists in the registry, and the file-error texts. Qt-free;
 * boxes go through the GUI services (VIZ_GUI.h). Any thread.
 *
 *   APP_BeginOperation("Parsing elf file");
 *   if (r < 0) { APP_ErrorOutf("Could not read %s", sPath); }
 *   APP_EndOperation();                 // one error box with every collected line
 */
#ifndef VIZ_APP_H
#define VIZ_APP_H

#include <stdint.h>

/* Version and product texts, built once (APP_InitVersionStrings; every
 * getter builds them when needed). */
#define VIZ_VERSION_MAJOR 9
#define VIZ_VERSION_MINOR 64
void        APP_InitVersionStrings(void);
const char* APP_GetProductName(void);     /* "Vistrel" */
const char* APP_GetVersionText(void);     /* "V9.64" */
const char* APP_GetAppTitle(void);        /* "Kovren Vistrel V9.64" */
const char* APP_GetProductVersion(void);  /* "Vistrel V9.64" */
const char* APP_GetRegistryKey(void);     /* "Software\\Kovren\\Vistrel" */

/* The operation log: lines go to the sink a test installs (the program has
 * none). VIZ_Logf formats only while a sink is installed. */
typedef void VIZ_LOG_SINK(const char* sLine);
void VIZ_TEST_SetLogSink(VIZ_LOG_SINK* pfSink);
void VIZ_Log(const char* sLine);
void VIZ_Logf(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

/* The operation bracket. Begin: logs the text, increments the depth and at
 * depth 0 clears the collection; the depth before. End: decrements it;
 * when the outermost operation ends with collected errors they are shown
 * in one error box. */
#define VIZ_ERROR_TEXT_SIZE 4097  /* the collection, NUL included */
int  APP_BeginOperation(const char* sText);
void APP_EndOperation(void);
/* Appends the text as a line of the collection and counts an error; logs
 * "ERROR: %s". Outside any operation the error box is shown at once. */
void APP_ErrorOutEx(const char* sText, int Force);
void VIZ_ErrorOut(const char* sText);
void APP_ErrorOutf(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));  /* 1024 characters */
int  APP_GetErrorCount(void);  /* errors of the running (or last) outermost operation */
/* Shows "WARNING: %s" in a warning box. */
void VIZ_WarningOut(const char* sText);

/* Boxes titled with the product version text (and " Error", " Warning",
 * " Information"); one button "O.K."; they return when closed. */
int  APP_ShowMsgBox(const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer, int Flags,
                    int TimeoutMs);
void APP_ShowErrorBox(const char* sText);
void APP_ShowWarningBox(const char* sText);
void APP_ShowInfoBox(const char* sText);

/* Start action: the DWORD "DontShowAgainStartVistrel" under the product key
 * (0 when missing). 0 welcome dialog, 1 open the last project, 2 new-project
 * dialog. Set: 0 or -1. */
uint32_t APP_GetStartAction(void);
int      APP_SetStartAction(uint32_t Action);

/* Recent-file lists 0 and 1 (1: recent projects, capacity 10; 0 is never
 * filled). Registry: "<product key>\\Recent File List <n>", values "File1".. */
#define VIZ_MRU_MAX_ENTRIES 16
#define VIZ_MRU_PATH_SIZE   260   /* an entry, NUL included */
#define VIZ_MRU_PROJECTS    1     /* the list of recent projects */
#define VIZ_MRU_CAPACITY    10
/* Reads "File1".."File<capacity>" until the first missing value; values of
 * another type than a string and values longer than 259 characters are
 * skipped. 0, or -1 for a bad list number. */
int  APP_ReadMRUList(int List, const char* sKeyBase, int Capacity);
/* Writes "File1".."File<count>"; 0 or -1. */
int  APP_WriteMRUList(int List);
/* Removes an equal entry (case ignored), puts the path on top (the list
 * keeps its capacity) and writes the list. 0, or -1 for an empty or too
 * long path or a bad list. */
int  APP_AddMRUEntry(int List, const char* sPath);
const char* APP_GetMRUEntry(int List, int Index);  /* "" past the end */
int  APP_GetMRUCount(int List);
/* Copies up to Count entries (VIZ_MRU_PATH_SIZE each) into paOut; the number copied. */
int  APP_GetMRUList(int List, int Count, char (*paOut)[VIZ_MRU_PATH_SIZE]);

/* "Could not <verb> file [<path>]!\n<cause>" for the calling thread's last
 * system error into sOut; 1 when the cause is a read-only file, else 0. */
int VIZ_ShowFileError(const char* sPath, const char* sVerb, char* sOut, uint32_t Size);

/* Numbers in files never follow the desktop's locale: sets LC_NUMERIC to
 * "C" (called by VIZ_Main right after the application object exists). */
void VIZ_SetNumericLocale(void);

#endif
