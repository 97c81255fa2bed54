/*
 * SETUP: the typed keys of Vistrel's settings file (VIZ_SETTINGSFILE.h).
 * Folder keys keep only the drive and folder of the path they are given;
 * storing the current project also puts it on top of the recent-project
 * list and lets the GUI refresh its lists.
 *
 *   SETUP_SetDataFilesPath("/home/u/run/data.csv");   // stores "/home/u/run/"
 */
#ifndef SETUP_H
#define SETUP_H

#include <stdint.h>

/* Drive and folder of a path ("/a/b/c.csv" -> "/a/b/", "c.csv" -> ""). */
void SETUP_GetDirOfPath(const char* sPath, char* sOut, uint32_t Size);

/* PROJECT/Current: the project used last. Get: 0 or -1 (sOut empty). */
int SETUP_GetCurrentProject(char* sOut, uint32_t Size);
int SETUP_SetCurrentProject(const char* sPath);
/* PATH/ProjectFiles, PATH/ELFFiles, PATH/DataFiles: folders of the last
 * file dialogs. Set stores the folder of the path given. */
int SETUP_GetProjectFilesPath(char* sOut, uint32_t Size);
int SETUP_SetProjectFilesPath(const char* sPath);
int SETUP_GetELFFilesPath(char* sOut, uint32_t Size);
int SETUP_SetELFFilesPath(const char* sPath);
/* PATH/DataFiles, or the current folder when it is missing or empty. */
void SETUP_GetDataFilesPath(char* sOut, uint32_t Size);
int  SETUP_SetDataFilesPath(const char* sPath);
/* LOG/LogLevel clamped to 1..9; 3 when missing or malformed. */
int SETUP_GetLogLevel(void);

#endif
