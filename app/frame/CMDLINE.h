/*
 * CMDLINE: the command-line engine of a program on the framework. The
 * program hands in its table of options {text, passes, handler, help}
 * (Parvi's 44: CMDLINE_PARVI.h); the engine runs it in two passes over the
 * program's arguments: the pre-pass (CMDLINE_PASS_PRE) early in start-up for what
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

#define CMDLINE_PATH_SIZE    512  /* file names read by "-open" and "-merge" */

/* An option's handler: the text behind the option name, the option's
 * length and the pass being run; negative = failure, 1 = stop the pass,
 * anything else = go on. */
typedef int CMDLINE_HANDLER(const char* sText, int OptionLen, int Pass);

/* A row of the program's option table. */
typedef struct CMDLINE_OPTION {
  const char*      sOption;
  int              PassMask;  /* CMDLINE_PASS_* that run it */
  CMDLINE_HANDLER* pfHandler;
  const char*      sHelp;
} CMDLINE_OPTION;

/* Installs the program's table (kept, not copied; null: none), before the
 * first pass. */
void CMDLINE_SetOptionTable(const CMDLINE_OPTION* paRows, int NumRows);
/* The installed table: its rows (null: none) and their number. */
int  CMDLINE_GetOptionTable(const CMDLINE_OPTION** ppaRows);

/* Runs the options of the pass (CMDLINE_PASS_*) over argv[1..argc-1]: 0
 * when every argument was handled, 1 when "-exit" stopped the command pass,
 * -1 when an option failed, an operation reported an error or an argument
 * is no option (the command-line error flag is then set). A bare argument
 * with the program's project extension is "-openprj" with the whole
 * argument. */
int CMDLINE_Parse(int argc, char** argv, int PassMask);

/* Reads one string argument at *ppText: blanks skipped, a leading double
 * quote starts a quoted string (which may hold commas) that the next
 * double quote ends; an unquoted one ends at a comma, CR or LF. The
 * position moves behind the string and the blanks after it. 0; -1 after
 * "CMDLINE_GetString:  Missing string" or "CMDLINE_GetString: String to
 * long" (more than BufSize - 1 characters), with the command-line error flag
 * set. A null buffer or size 0 gives 0 and changes nothing. */
int CMDLINE_GetString(const char** ppText, char* sBuf, uint32_t BufSize);
/* A path option's text without one pair of enclosing double quotes (in
 * sBuf), or the text itself when it is not quoted or does not fit. */
const char* CMDLINE_Unquote(const char* sText, char* sBuf, uint32_t BufSize);

/* 1 for the argument that start-up hands to the probe library as a text
 * command (without its dash) when it comes first: "-DisHD..." (ASCII case
 * ignored). It is no option: the passes skip it in that place. Else 0. */
int CMDLINE_IsLibraryCommand(const char* sArg);

/* The row of an argument in the program's table, -1 for none. */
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

/* What the handlers noted, for the handlers of a program's own. */
void CMDLINE_NoteProject(void);
void CMDLINE_NoteWindowState(void);

/*********************************************************************
 * The handlers every program shares, for its table
 */
/* Files and projects (CMDLINE_Files.cpp) */
int CMDLINE_OnOpenProject(const char* sText, int OptionLen, int Pass);    /* "-openprj" */
int CMDLINE_OnSaveProjectAs(const char* sText, int OptionLen, int Pass);  /* "-saveprjas" */
int CMDLINE_OnSaveProject(const char* sText, int OptionLen, int Pass);    /* "-saveprj" */
int CMDLINE_OnOpen(const char* sText, int OptionLen, int Pass);           /* "-open" */
int CMDLINE_OnSaveAs(const char* sText, int OptionLen, int Pass);         /* "-saveas" */
int CMDLINE_OnSave(const char* sText, int OptionLen, int Pass);           /* "-save" */
int CMDLINE_OnMerge(const char* sText, int OptionLen, int Pass);          /* "-merge" */
int CMDLINE_OnRelocate(const char* sText, int OptionLen, int Pass);       /* "-relocate" */
int CMDLINE_OnDelRange(const char* sText, int OptionLen, int Pass);       /* "-delrange" */
int CMDLINE_OnEliminate(const char* sText, int OptionLen, int Pass);      /* "-eliminate" */
int CMDLINE_OnReadChip(const char* sText, int OptionLen, int Pass);       /* "-readchip": the program's pfReadChip */
int CMDLINE_OnSaveCfg(const char* sText, int OptionLen, int Pass);        /* "-savecfg" */
int CMDLINE_OnSaveDat(const char* sText, int OptionLen, int Pass);        /* "-savedat" */
int CMDLINE_OnDownload(const char* sText, int OptionLen, int Pass);       /* "-download" */

/* Start-up settings (CMDLINE_Settings.cpp) */
int CMDLINE_OnExit(const char* sText, int OptionLen, int Pass);           /* "-exit" */
int CMDLINE_OnUpdateProject(const char* sText, int OptionLen, int Pass);  /* "-updateprj" */
int CMDLINE_OnParviLog(const char* sText, int OptionLen, int Pass);       /* "-parvilog" */
int CMDLINE_OnZelvoLog(const char* sText, int OptionLen, int Pass);       /* "-zelvolog" */
int CMDLINE_OnDevicesXMLPath(const char* sText, int OptionLen, int Pass); /* "-zelvodevicesxmlpath" */
int CMDLINE_OnMinimize(const char* sText, int OptionLen, int Pass);       /* "-min" */
int CMDLINE_OnHide(const char* sText, int OptionLen, int Pass);           /* "-hide" */

/* Connection override (CMDLINE_Connect.cpp) */
int CMDLINE_OnUSB(const char* sText, int OptionLen, int Pass);            /* "-usb" */
int CMDLINE_OnIP(const char* sText, int OptionLen, int Pass);             /* "-ip" */

/* Help box (CMDLINE_Help.cpp) */
int CMDLINE_OnHelp(const char* sText, int OptionLen, int Pass);           /* "-help", "-?", "?" */

#ifdef __cplusplus
}
#endif

#endif
