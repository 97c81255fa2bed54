/*
 * CMDLINE: the flash programmer's command line. One table of 44 options
 * {text, passes, handler, help}, run in two passes over the program's
 * arguments: the pre-pass (CMDLINE_PASS_PRE) early in start-up for what
 * must act before the project exists (logs, connection override, window
 * state, help), the command pass (CMDLINE_PASS_COMMAND) at its end for the
 * actions, in the order given.
 *
 *   if (CMDLINE_Parse(argc, argv, CMDLINE_PASS_PRE) < 0) { ... start-up stops ... }
 *   ...
 *   int r = CMDLINE_Parse(argc, argv, CMDLINE_PASS_COMMAND);   // 1 after "-exit"
 *
 * An option is found by the first row, in table order, whose text begins
 * the argument (ASCII case ignored); the arguments that follow an option
 * and are no option are joined to it without blanks, so "-open" "a.hex"
 * is "-opena.hex". While a pass runs the program is in command-line mode
 * (boxes become log lines, error boxes set the command-line error flag).
 * The worker thread runs both passes.
 */
#ifndef CMDLINE_H
#define CMDLINE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CMDLINE_PASS_COMMAND 1  /* the actions, at the end of start-up */
#define CMDLINE_PASS_PRE     2  /* logs, overrides, window state, help */

#define CMDLINE_NUM_OPTIONS  44
#define CMDLINE_PATH_SIZE    512  /* file names read by "-open" and "-merge" */

/* Runs the options of the pass (CMDLINE_PASS_*) over argv[1..argc-1]: 0
 * when every argument was handled, 1 when "-exit" stopped the command pass,
 * -1 when an option failed, an operation reported an error or an argument
 * is no option (the command-line error flag is then set). */
int CMDLINE_Parse(int argc, char** argv, int PassMask);

/* Reads one string argument at *ppText: blanks skipped, a leading double
 * quote starts a quoted string (which may hold commas) that the next
 * double quote ends; an unquoted one ends at a comma, CR or LF. The
 * position moves behind the string and the blanks after it. 0; -1 after
 * "CMDLINE_GetString:  Missing string" or "CMDLINE_GetString: String to
 * long" (more than BufSize - 1 characters), with the command-line error flag
 * set. A null buffer or size 0 gives 0 and changes nothing. */
int CMDLINE_GetString(const char** ppText, char* sBuf, uint32_t BufSize);

/* 1 for the argument that start-up hands to the probe library as a text
 * command (without its dash) when it comes first: "-DisHD..." (ASCII case
 * ignored). It is no option: the passes skip it in that place. Else 0. */
int CMDLINE_IsLibraryCommand(const char* sArg);

/* The row of an argument (0..CMDLINE_NUM_OPTIONS - 1), -1 for none. */
int CMDLINE_FindOption(const char* sArg);
const char* CMDLINE_GetOptionText(int Row);  /* null beyond the table */

/* What the handlers noted (both passes; false at start). */
int  CMDLINE_IsProjectNamed(void);    /* "-openprj" or a bare project file name */
int  CMDLINE_IsDataFileNamed(void);   /* "-open" */
int  CMDLINE_IsWindowStateSet(void);  /* "-min" or "-hide" */
/* Back to the start of a run: the three notes above off. */
void CMDLINE_Reset(void);

/* The help text of the table (the one the help box shows): its length
 * without the terminating 0; at most BufSize - 1 characters are written
 * (nothing for a null buffer). */
uint32_t CMDLINE_GetHelpText(char* sBuf, uint32_t BufSize);
/* A line of the program's own after the table's help (its edition's
 * rules, say); null or "" for none. */
void CMDLINE_SetHelpNote(const char* sNote);

#ifdef __cplusplus
}
#endif

#endif
