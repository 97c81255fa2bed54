/*
 * QVIEW_LOG: the viewer's log files (terminal log, data log): a header of
 * three lines, the data, a footer line.
 *
 *   SYS_HANDLE h;
 *   if (QVIEW_OpenLogFile(&h, "/tmp/t.log", "Terminal") == 0) { QVIEW_WriteLogFile(h, "a\r\n", 3); QVIEW_CloseLogFile(&h); }
 */
#ifndef QVIEW_LOG_H
#define QVIEW_LOG_H

#include <stdint.h>

#include "SYS.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates or empties the file (others may read it) and writes the header
 * "# KOVREN <title> <kind> Log File", "# Compiled: hh:mm:ss on Mmm dd yyyy",
 * "# Logging started @ dd Mmm yyyy hh:mm:ss". 0 with the handle; -1 the
 * file could not be created, -2 the header could not be written whole (the
 * file is closed again); *phFile is SYS_INVALID_HANDLE after a failure. */
int QVIEW_OpenLogFile(SYS_HANDLE* phFile, const char* sPath, const char* sKind);
/* Writes the footer "\r\n# Logging stopped @ ..." and closes: 0, -1 no file
 * was open, -2 the footer was written short; the handle becomes
 * SYS_INVALID_HANDLE. */
int QVIEW_CloseLogFile(SYS_HANDLE* phFile);
/* Appends bytes: 0, -1 no file, -2 written short. */
int QVIEW_WriteLogFile(SYS_HANDLE hFile, const void* pData, uint32_t NumBytes);

#ifdef __cplusplus
}
#endif

#endif
