/*
 * RTOS: the server's side of RTOS plug-ins (the plug-in's side is
 * RTOS_PLUGIN.h). One plug-in per process, loaded from the settings' plug-in
 * path at the first symbol lookup and kept until the program ends; every
 * call into it goes through the wrappers here, which look the export up by
 * name on first use and answer 0 (or do nothing) when it is missing. Calls
 * are serialised: a plug-in need not be thread-safe.
 *
 *   if (RTOS_LoadPlugin() == 0 && RTOS_CallInit() != 0) { RTOS_SYMBOLS* p = RTOS_CallGetSymbols(); ... }
 *
 * The monitor command "rtos" names plug-ins by file name only; they are
 * found in the plug-in folders (RTOS_FindPluginFile).
 */
#ifndef RTOS_H
#define RTOS_H

#include <stdint.h>

#include "RTOS_PLUGIN.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the plug-in of the settings' path when none is loaded: 0 loaded
 * (now or before), -1 no path, load or version failure (printed). */
int  RTOS_LoadPlugin(void);
int  RTOS_IsLoaded(void);
/* The symbol lookup's start: loads and initialises the plug-in when none
 * is loaded yet (the settings' state becomes 1, or -1 after a failure,
 * which is not tried again until RTOS_SetPluginPath): 1 when a plug-in is
 * ready to use, else 0. */
int  RTOS_Prepare(void);
/* The monitor command "rtos": the new plug-in path (a plug-in already
 * loaded stays), a failed load is tried again at the next lookup. */
void RTOS_SetPluginPath(const char* sPath);
/* Unloads the plug-in (a failed RTOS_Init); its exports are forgotten. */
void RTOS_UnloadPlugin(void);
/* 1 for the API versions the server speaks: 0.x and 1.0 to 1.2. */
int  RTOS_IsVersionAccepted(uint32_t Version);
/* The server's function table handed to RTOS_Init. */
const RTOS_SERVER_API* RTOS_GetServerAPI(void);

int      RTOS_CallInit(void);  /* with the server table and the core id */
void     RTOS_CallConfigure(const char* sConfig);
/* The plug-in's symbol records and their count (at most
 * RTOS_PLUGIN_MAX_SYMBOLS, the end record not counted); null when none. */
RTOS_SYMBOLS* RTOS_CallGetSymbols(uint32_t* pNumSymbols);
uint32_t RTOS_CallGetNumThreads(void);
uint32_t RTOS_CallGetThreadId(uint32_t Index);
uint32_t RTOS_CallGetCurrentThreadId(void);
/* The display text of a thread into acText (RTOS_PLUGIN_TEXT_SIZE bytes,
 * terminated, at most 255 characters): the plug-in's result. */
int      RTOS_CallGetThreadDisplay(char* acText, uint32_t ThreadId);
/* A register of a thread as hex text into acText (RTOS_PLUGIN_TEXT_SIZE
 * bytes, terminated): the plug-in's result (<0 not supplied). */
int      RTOS_CallGetThreadReg(char* acText, uint32_t RegIndex, uint32_t ThreadId);
int      RTOS_CallSetThreadReg(const char* sHex, uint32_t RegIndex, uint32_t ThreadId);
void     RTOS_CallUpdateThreads(void);
/* 1 when the plug-in exports the named function. */
int      RTOS_HasExport(const char* sName);

/* The plug-in file of the monitor command "rtos": a file name without
 * folder parts, found in the executable's folder, its "RTOSPlugins"
 * sub-folder or the folder of the command line's "-rtos" path (in this
 * order), a regular file owned by the server's user or root and writable
 * by its owner only. 0 and the full path, or -1 and the one-line error. */
int  RTOS_FindPluginFile(const char* sName, char* sPath, uint32_t PathSize, char* sError, uint32_t ErrorSize);
/* The rule every plug-in file meets before it is loaded: writable by its
 * owner only, owned by the server's user or root, and not modified after
 * the server started. 0, or -1 and the one-line error naming the file (a
 * file that is missing or not regular passes: the load itself fails). */
int  RTOS_CheckPluginFile(const char* sPath, char* sError, uint32_t ErrorSize);
/* 1 when sPath (links followed; a file not there yet by its folder) lies in
 * the executable's folder or below it, or in the folder of the command
 * line's "-rtos" path, or cannot be resolved: semihosting must not create
 * or change such a file. */
int  RTOS_IsProtectedPath(const char* sPath);

#ifdef __cplusplus
}
#endif

#endif
