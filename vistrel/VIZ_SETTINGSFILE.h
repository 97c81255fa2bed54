/*
 * VIZ_SETTINGSFILE: Vistrel's settings file "VistrelSettings.ini" in the
 * per-user application-data folder, a thin layer over the foundation's
 * settings store (SETTINGS.h: one per process, its lock, its safe save and
 * its refusal to save a file it could not load) with the rules of this
 * file: at most 30000 characters, numbers 0..0x7FFFFFFF, and a key matches
 * only when a blank or "=" follows it. Messages are shown in error boxes.
 * Every accessor returns -1 at once while the file is not ready.
 *
 *   VIZ_SETTINGSFILE_Open("VistrelSettings.ini");
 *   VIZ_SETTINGSFILE_SetString("PATH", "ELFFiles", "/home/u/fw/");
 *
 * The typed keys (PROJECT/Current, PATH/..., LOG/LogLevel) are in SETUP.h.
 */
#ifndef VIZ_SETTINGSFILE_H
#define VIZ_SETTINGSFILE_H

#include <stdint.h>

#define VIZ_SETTINGSFILE_MAX_SIZE 30000  /* characters of the whole file */
#define VIZ_SETTINGSFILE_MAX_LINE 2000   /* a value line, its line end included */
#define VIZ_SETTINGSFILE_NAME     "VistrelSettings.ini"

/* Builds the path in the application-data folder, loads the file when it
 * exists and makes the file ready. 0, or -1 for an empty name, a missing
 * folder that cannot be created, or a file that cannot be loaded (too
 * large, unreadable, ...), each after its error box. */
int VIZ_SETTINGSFILE_Open(const char* sName);
/* Closes the store (tests). */
void VIZ_SETTINGSFILE_Close(void);
int VIZ_SETTINGSFILE_IsReady(void);
/* The file's full path ("" before Open). */
const char* VIZ_SETTINGSFILE_GetPath(void);
/* A decimal value 0..0x7FFFFFFF (larger ones read as 0x7FFFFFFF). 0; -1
 * when missing or malformed (its message). */
int VIZ_SETTINGSFILE_GetInt(const char* sSection, const char* sKey, int32_t* pValue);
/* A text in double quotes; sOut empty when not found. 0 or -1. */
int VIZ_SETTINGSFILE_GetString(const char* sSection, const char* sKey, char* sOut, uint32_t Size);
/* Stores key="text" as the first line of its section and writes the file.
 * Refused (-1, text and file unchanged, with a message): a text holding a
 * double quote, CR or LF, a line beyond 2000 characters, and a change that
 * would make the file longer than 30000 characters ("Could not save file
 * [%s]\nFile too large - maximum file size (30000 bytes) exceeded!"). */
int VIZ_SETTINGSFILE_SetString(const char* sSection, const char* sKey, const char* sText);

#endif
