/*
 * SETUP: the global settings of a program on the framework (last project,
 * folders, logging, time-outs) in the program's settings file (its table's
 * sSettingsFile, Parvi's "ParviSettings.ini") of the per-user
 * application-data folder, on the settings-file store (SETTINGS.h), and the
 * overrides the command line puts in front of some of them.
 *
 *   SETUP_Init();
 *   int Level = SETUP_GetLogLevel();        // 1..9, 3 when missing
 *   SETUP_SetProjectFilesPath("/home/u/projects/board.parvi");   // keeps the folder
 *
 * Sections and keys: PROJECT Current, AutoSaveProject; PATH DataFiles,
 * ProjectFiles; LOG EnableParviLog, ParviLogFile, EnableZelvoLog,
 * ZelvoLogFile, LogLevel; TIMEOUT TimeoutCalcCRC, TimeoutCheckBlank,
 * TimeoutReadBack (read only). Getters answer the default of a missing key
 * (also before SETUP_Init); setters save the whole file at once and return
 * the store's result (0, -1). The store serialises every call; the
 * overrides are written only while the command line is read, before any
 * other job runs.
 */
#ifndef SETUP_H
#define SETUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SETUP_PROJECT_SAMPLES  "Samples/Parvi/ProjectFiles/"  /* below the program's folder */
#define SETUP_ERR_GENERAL      (-1)

int  SETUP_Init(void);  /* 0, -1 when the path cannot be built or the program names no file */
void SETUP_Exit(void);
/* The settings file's path (empty before SETUP_Init). */
const char* SETUP_GetFileName(void);

void SETUP_GetCurrentProject(char* sBuf, uint32_t BufSize);
int  SETUP_GetAutoSaveProject(void);
int  SETUP_GetDataFilesPath(char* sBuf, uint32_t BufSize);    /* the program's folder when empty */
int  SETUP_GetProjectFilesPath(char* sBuf, uint32_t BufSize);
/* With HonourOverride, 1 while the matching command-line log is given. */
int  SETUP_GetEnableParviLog(int HonourOverride);
int  SETUP_GetEnableZelvoLog(int HonourOverride);
/* The override path when given, else the setting, else the program's log
 * names (Parvi: "Parvi.log" / "VezorEVI.log") in the program's writable
 * folder. */
int  SETUP_GetParviLogFile(char* sBuf, uint32_t BufSize);
int  SETUP_GetZelvoLogFile(char* sBuf, uint32_t BufSize);
int  SETUP_GetLogLevel(void);  /* 1..9 */
int  SETUP_GetTimeoutCalcCRC(void);
int  SETUP_GetTimeoutCheckBlank(void);
int  SETUP_GetTimeoutReadBack(void);
void SETUP_GetDevicesXMLPath(char* sBuf, uint32_t BufSize);

/* Also puts the path at the top of the recent projects and lets the main
 * window refresh its recent-file menus. */
int  SETUP_SetCurrentProject(const char* sPath);
int  SETUP_SetAutoSaveProject(int Value);
int  SETUP_SetEnableZelvoLog(int Value);
int  SETUP_SetLogLevel(int Value);
int  SETUP_SetEnableParviLog(int Value);  /* also switches the product log on or off */
int  SETUP_SetParviLogFile(const char* sPath);
int  SETUP_SetZelvoLogFile(const char* sPath);
/* Store the folder of the path (drive and folder, with its trailing "/"). */
int  SETUP_SetDataFilesPath(const char* sPath);
int  SETUP_SetProjectFilesPath(const char* sPath);
/* Drive and folder of a path with its trailing separator; 0, -1 when cut. */
int  SETUP_GetDirOfPath(const char* sPath, char* sBuf, uint32_t BufSize);

/* Command-line overrides. A path of 512 or more characters switches the
 * override off and gives -1; null clears it. The product log override opens
 * the product log at once. */
int  APP_OverrideParviLogFile(const char* sPath);
int  APP_OverrideZelvoLogFile(const char* sPath);
int  APP_IsParviLogOverridden(void);
int  APP_IsZelvoLogOverridden(void);
void SETUP_SetDevicesXMLPath(const char* sPath);

#ifdef __cplusplus
}
#endif

#endif
