/*
 * OUT: console output of the console programs. Every line goes to the log
 * file (record type LOG_TYPE_CONSOLE) and, unless a call says "log only", to
 * the program's console writer; errors and warnings get the prefixes
 * "ERROR: " / "WARNING: ", a colour sequence and always end with a line feed.
 * The module also prints the flash-download progress bars, holds the
 * program's title strings and the argument text for the target program.
 *
 *   OUT_Printf("Listening on TCP/IP port %d\n", Port);
 *   OUT_Error("Failed to open %s", sFile);      // "ERROR: Failed to open x\n"
 *
 * The console end is OUT_ConsoleWrite, which hands each text to the
 * installed console writer: by default standard output (colour not used); a
 * program with its own console (a silent switch, a GUI edition's log window)
 * installs its writer with OUT_SetConsoleWriter at start-up. Messages whose
 * format is null or 2048 characters or longer are dropped; formatted text is
 * cut to fit. Any thread may print; each line reaches the console in one
 * call.
 */
#ifndef OUT_H
#define OUT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OUT_PRINTF_ATTR(f, a) __attribute__((format(printf, f, a)))
#else
#define OUT_PRINTF_ATTR(f, a)
#endif

#define OUT_COLOR_ERROR   "\33[2;31m"  /* colour sequence of OUT_Error */
#define OUT_COLOR_WARNING "\33[2;33m"  /* colour sequence of OUT_Warning */

/* A console writer: prints the text (never null) unchanged; sColor is the
 * colour sequence of an error or warning line, or null. */
typedef void OUT_CONSOLE_WRITE_FUNC(const char* sText, const char* sColor);

/* The console end: the text to the installed writer. Null text: nothing. */
void OUT_ConsoleWrite(const char* sText, const char* sColor);
/* Installs the console writer (null = the default one, standard output);
 * returns the one it replaces (null when that was the default one). */
OUT_CONSOLE_WRITE_FUNC* OUT_SetConsoleWriter(OUT_CONSOLE_WRITE_FUNC* pfWrite);

/* Log record of the text; with LogOnly 0 also to the console. Null: nothing. */
void OUT_Write(int LogOnly, const char* sText);
/* Log record of the text, then the console with the colour sequence. */
void OUT_WriteColored(const char* sText, const char* sColor);

/* Formats (small engine, at most 4095 characters) and writes with OUT_Write(0). */
void OUT_Printf(const char* sFormat, ...) OUT_PRINTF_ATTR(1, 2);
/* As OUT_Printf; nonzero LogOnly writes to the log only. */
void OUT_PrintfEx(int LogOnly, const char* sFormat, ...) OUT_PRINTF_ATTR(2, 3);
/* "ERROR: " + message + line feed when missing, with OUT_COLOR_ERROR. */
void OUT_Error(const char* sFormat, ...) OUT_PRINTF_ATTR(1, 2);
/* "WARNING: " + message + line feed when missing, with OUT_COLOR_WARNING. */
void OUT_Warning(const char* sFormat, ...) OUT_PRINTF_ATTR(1, 2);
/* A formatted line: the text (small engine, cut to 4094 characters) and a
 * line feed, written with OUT_Write(0). Formats of 2048 characters or more
 * print nothing. */
void OUT_PrintLine(const char* sFormat, ...) OUT_PRINTF_ATTR(1, 2);
/* The text (cut as OUT_PrintLine cuts) and a line feed; null: nothing. */
void OUT_WriteLine(const char* sText);
/* OUT_Error with "%s" and the text: a text holding "%" is printed as it is. */
void OUT_ErrorText(const char* sText);
/* Prints nothing (the debug entry of the service table for plug-ins). */
void OUT_DebugPrintf(const char* sFormat, ...) OUT_PRINTF_ATTR(1, 2);

/* The probe library's flash-progress callback: action "Compare...",
 * "Erase...", "Program..." or "Verify..." (any case), detail text (not used),
 * 0..100. Prints "<Label>[" then one dot per 5 percent and "] Done.\n" when
 * the bar is full; a new phase first completes an unfinished bar. */
void OUT_FlashProgress(const char* sAction, const char* sProg, int Percent);

/* Monitor-command handlers "setargs" / "getargs" (context not used): store
 * the text after its leading blanks (at most 512 characters) / report it,
 * replying "Arguments: %s" or "No arguments.". Reply may be null. 0. */
int  OUT_SetArgs(void* pContext, const char* sArgs, char* sReply, int ReplySize);
int  OUT_GetArgs(void* pContext, const char* sValue, char* sReply, int ReplySize);
/* Copies the stored argument text (bounded, terminated); its length. */
int  OUT_CopyArgText(char* sBuffer, uint32_t BufferSize);

/* A program's title strings from its product name; each is cut to its field. */
typedef struct PROGINFO_TITLES {
  char acVersion[16];    /* "V%d.%.2d" of VERSION_MAJOR and VERSION_MINOR: "V9.64" */
  char acFullName[64];   /* "Kovren <product> V9.64" */
  char acShortName[64];  /* "<product> V9.64" */
  char acRegPath[64];    /* "Software\Kovren\<product>" */
} PROGINFO_TITLES;
void PROGINFO_BuildTitles(PROGINFO_TITLES* pTitles, const char* sProduct);

/* The GDB server's strings, built once on first use (thread-safe). */
void        PROGINFO_Init(void);
const char* PROGINFO_GetFullName(void);   /* "Kovren Zelvo GDB Server V9.64" */
const char* PROGINFO_GetShortName(void);  /* "Zelvo GDB Server V9.64" */
const char* PROGINFO_GetVersion(void);    /* "V9.64" */
const char* PROGINFO_GetRegPath(void);    /* "Software\Kovren\Zelvo GDB Server" */

#ifdef __cplusplus
}
#endif

#endif
