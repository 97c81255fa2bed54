/*
 * PROBEDLL: finds and loads the probe library (libZelvo_x64.so) on the first
 * call of any probe function and gives the program one plain C function per
 * library function, with the library's own name and arguments (the rows of
 * ZELVO_API.h marked for the program binding). No program links against the
 * library: a missing library ends the program with a message, a missing
 * function shows a message on every call and returns its row's missing value.
 *
 *   if (PROBEDLL_Load(0) == PROBEDLL_LOAD_NOT_FOUND) { ...no probe software... }
 *   const char* sErr = VEZOREVI_OpenEx(pfLog, pfError);
 *
 * Search order of PROBEDLL_Load: the folder of the module that holds this
 * code, the host module's folder (the executable when none is set), then
 * "InstallPath" of "Software\Kovren\Zelvo" (or, only when that key is
 * missing, "Software\Kovren\Vorder") under the current user, then under the
 * local machine, trying "libZelvo_x64.so" and "bin_x64/libZelvo_x64.so".
 * The library handle and the resolved addresses are process-wide and never
 * dropped; no lock is needed (racing threads store the same values).
 */
#ifndef PROBEDLL_H
#define PROBEDLL_H

#include <stdint.h>

#include "SYS.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PROBEDLL_ERR_GENERAL (-1)  /* the -1 below: not found, refused, or cut to fit */

/* Results of PROBEDLL_Load. */
typedef uint8_t PROBEDLL_LOAD_RESULT;
#define PROBEDLL_LOAD_ALREADY     0    /* loaded before */
#define PROBEDLL_LOAD_CODE_DIR    1    /* found beside the module holding the binding code */
#define PROBEDLL_LOAD_HOST_DIR    2    /* found beside the host module (or executable) */
#define PROBEDLL_LOAD_HKCU        3    /* found through the current user's install path */
#define PROBEDLL_LOAD_HKLM        4    /* found through the local machine's install path */
#define PROBEDLL_LOAD_NOT_FOUND   255  /* not found (only when not fatal) */

#define PROBEDLL_LIB_NAME        "libZelvo_x64.so"          /* library file name */
#define PROBEDLL_LIB_SUBDIR_NAME "bin_x64/libZelvo_x64.so"  /* its sub-folder form */
#define PROBEDLL_MAX_PATH        260                        /* module names and install paths */

/* Loads the library unless it is loaded. With Fatal non-zero a library that
 * is found nowhere shows "Target DLL <path> not found !" (path = the
 * candidate beside the host module) and ends the process with exit code 1. */
PROBEDLL_LOAD_RESULT PROBEDLL_Load(int Fatal);
/* Address of the library function of exactly this name, or null after the
 * message "DLL function <name>(...) not found !". Loads fatally first. */
void* PROBEDLL_GetFunc(const char* sName);
/* Sets the host module searched second: any address inside that module
 * (its load base, for example). Null = the executable. */
void  PROBEDLL_SetHostModule(const void* hModule);
/* Reads "InstallPath" of the root's Zelvo key (or its Vorder key when the
 * Zelvo key is missing) into sBuf (cleared first); 0, or -1 when the key or
 * value is missing or the value is empty. */
int   PROBEDLL_ReadInstallPath(SYS_HKEY hRoot, char* sBuf, uint32_t BufSize);
/* The registry step for one root: loads the library from the folder part of
 * its install path when possible. Always returns 0; the library handle is
 * set or still empty afterwards. */
int   PROBEDLL_LoadFromInstallPath(SYS_HKEY hRoot);
/* 1 when the library is loaded, else 0. */
int   PROBEDLL_IsLoaded(void);

/* Splits a path at the first ':' (drive, with the colon) and the last '\' or
 * '/' (folder, with the separator); the extension starts at the last '.'
 * after the last separator. Each output may be null (its size is then
 * ignored); all are cleared first and cut to their size. Returns 0. */
int PROBEDLL_SplitPath(const char* sPath, char* sDrive, uint32_t DriveSize, char* sDir, uint32_t DirSize,
                       char* sName, uint32_t NameSize, char* sExt, uint32_t ExtSize);
/* Joins drive, folder, name and extension (any may be null): a separator
 * goes before a folder that does not start with one and after one that does
 * not end with one (a lone separator for an empty folder), a '.' before an
 * extension that lacks it. Returns 0, or -1 when the result was cut. */
int PROBEDLL_MakePath(char* sBuf, uint32_t BufSize, const char* sDrive, const char* sDir, const char* sName,
                      const char* sExt);
/* Copies sSrc into sDest (BufSize bytes, always terminated); returns the
 * bytes copied including the NUL (0 for a null or empty destination). */
int  PROBEDLL_CopyString(char* sDest, uint32_t BufSize, const char* sSrc);
void PROBEDLL_CopyBytes(void* pDest, const void* pSrc, uint32_t NumBytes);   /* memmove; null ignored */
void PROBEDLL_FillBytes(void* pDest, uint8_t Value, uint32_t NumBytes);      /* memset; null ignored */

#ifdef __cplusplus
}
#endif

#endif
