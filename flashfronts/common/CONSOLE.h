/*
 * CONSOLE: bounded formatted printing for the small console programs. Every
 * line those programs show goes through CONSOLE_Printf, so no line can grow
 * past a fixed size, whatever its arguments hold.
 *
 *   CONSOLE_Printf("Reading source file from %s.\n", sPath);
 *
 * The small formatter of the foundation does the formatting (PRINTF.h:
 * UTIL_Vsnprintf, with its conversions and "ll" for 64-bit values).
 */
#ifndef CONSOLE_H
#define CONSOLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CONSOLE_MAX_FORMAT 4096u  /* a format this long or longer is ignored */
#define CONSOLE_BUFFER_SIZE 2048u  /* formatted text, NUL included: longer output is cut */

/* Formats into a buffer of CONSOLE_BUFFER_SIZE bytes (cut there, always
 * terminated) and writes it to standard output unchanged; no newline is
 * added. A null format, or one of CONSOLE_MAX_FORMAT characters or more,
 * prints nothing. */
void CONSOLE_Printf(const char* sFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#ifdef __cplusplus
}
#endif

#endif
