/*
 * CONSOLE: bounded console printing and line input for the small console
 * programs. Every line those programs show goes through CONSOLE_Printf, so
 * no line can grow past a fixed size, whatever its arguments hold; every
 * answer they ask for comes through CONSOLE_ReadLine.
 *
 *   CONSOLE_Printf("Reading source file from %s.\n", sPath);
 *   if (CONSOLE_ReadLine("> ", acLine, sizeof(acLine)) < 0) { ...end of input... }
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

/* Prints sPrompt (when not null, through CONSOLE_Printf), then reads
 * standard input byte by byte into sBuf until a line feed is stored or
 * BufSize - 2 bytes are (the rest of a longer line stays for the next
 * call); trailing CR and LF are removed and the text is always terminated.
 * Reads the file descriptor itself, never more than the line, so input a
 * program polls for later (a key press) is not swallowed by a buffer.
 * 0, or -1 at the end of input before any byte (sBuf then ""), and for a
 * null sBuf or a BufSize below 2. */
int CONSOLE_ReadLine(const char* sPrompt, char* sBuf, uint32_t BufSize);

#ifdef __cplusplus
}
#endif

#endif
