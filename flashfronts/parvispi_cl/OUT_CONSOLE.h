/*
 * OUT (ParviSPI_CL): the console program's output and operation log. Every
 * text goes to standard output and, while program logging is on, is
 * appended to the program log file (opened, written and closed for each
 * text, with CR LF line ends). Operations nest: a line at indent level n of
 * 1 or more is written as (n - 1) times two blanks, "- " and the text. The
 * reporting functions of APP.h (operations, log, error and result lines,
 * boxes answered with their defaults) are this program's own on top of it.
 *
 *   APP_BeginOperation("Erasing chip ...");
 *   APP_ErrorOut("Erase failed");          // "- ERROR: Erase failed"
 *   APP_EndOperation();                    // "ERROR: Erase failed" once more
 */
#ifndef OUT_CONSOLE_H
#define OUT_CONSOLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void OUT_Print(const char* sText);
/* Every LF that no CR precedes becomes CR LF. */
void OUT_PrintLines(const char* sText);
/* At the current indent level, without line end. */
void OUT_PrintIndented(const char* sText);
/* "WARNING: " and the text, with a line end, on standard output only. */
void OUT_Warning(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
/* The indented text and a line end. */
void APP_LogLine(const char* sText);

/* The log level of this run ("-verbose"): 1..9 in front of LOG/LogLevel,
 * never stored; 0 gives the settings value back. */
void CL_SetVerboseLevel(int Level);
int  CL_GetLogLevel(void);
/* 1 once any error was reported (the exit code). */
int  CL_GetErrorFlag(void);

#ifdef __cplusplus
}
#endif

#endif
