/*
 * What the files of the application framework share and no other module
 * sees.
 */
#ifndef APP_INTERNAL_H
#define APP_INTERNAL_H

#include <stdint.h>

#include "APP.h"

/* The setting of a log path (LOG section), else the file sDefaultName.log
 * in the program's writable folder. */
int SETUP__GetLogFileSetting(const char* sKey, const char* sDefaultName, char* sBuf, uint32_t BufSize);

#endif
