/*
 * CHAINPLAY_Internal: the settings record of the run and what the
 * program's files share.
 */
#ifndef CHAINPLAY_INTERNAL_H
#define CHAINPLAY_INTERNAL_H

#include <stdarg.h>

#include "SYS.h"

#define CHAINPLAY_MAX_SVF_PATH 1023  /* characters */
#define CHAINPLAY_MAX_LOG_PATH 259
#define CHAINPLAY_MAX_HOST     127

typedef struct {
  char acSVFPath[CHAINPLAY_MAX_SVF_PATH + 1];
  char acLogPath[CHAINPLAY_MAX_LOG_PATH + 1];
  SYS_HANDLE hLog;   /* SYS_INVALID_HANDLE until "-LogFile" opened one */
  int NoAutoExit;
} CHAINPLAY_SETTINGS;

CHAINPLAY_SETTINGS* CHAINPLAY_Settings(void);
void CHAINPLAY_ClearSettings(void);   /* no path, no log, auto exit */

/* The command line (CHAINPLAY_Options.cpp): 0 with the SVF path in the
 * settings (empty when only options came), or -1 after the message. */
int  CHAINPLAY_ParseCommandLine(int argc, char** argv);
void CHAINPLAY_PrintUsage(void);

/* The log file (CHAINPLAY_Log.cpp): created or emptied; no log and no
 * message when it cannot be opened. */
void CHAINPLAY_OpenLog(const char* sPath);
void CHAINPLAY_CloseLog(void);
/* One line into the log (nothing without one): the run context's operation. */
void CHAINPLAY_LogV(const char* sFormat, va_list Args);
void CHAINPLAY_Log(const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif
