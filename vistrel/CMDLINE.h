/*
 * CMDLINE: Vistrel's command line, run by job 0 in two passes (mask 2
 * first, then mask 1). A table of four options {name, pass mask, handler,
 * help}; names are compared without regard to case over the length of the
 * name, so a value may follow the name directly ("-openprjx.vistrel") or
 * come as the next argument. A file argument ending in ".vistrel" counts as
 * "-openprj" with that file. The values are kept in CMDLINE_GetState() for
 * the project that the command line opens.
 *
 *   CMDLINE_Parse(argc, argv, 2);   // notes "-openprj"
 *   CMDLINE_Parse(argc, argv, 1);   // opens the project, connection options
 *
 * On this platform "/" starts an absolute path: an argument starting with
 * "/" is an option only when the rest names an option of the table.
 */
#ifndef CMDLINE_H
#define CMDLINE_H

#include <stdint.h>

#define CMDLINE_NAME_SIZE   128  /* nickname and host, NUL included */
#define CMDLINE_RANGES_SIZE 512  /* the search-range command, NUL included */

#define CMDLINE_CONN_NONE 0
#define CMDLINE_CONN_USB  1
#define CMDLINE_CONN_IP   2

typedef struct CMDLINE_STATE {
  int      OpenPrjGiven;                       /* "-openprj" or a .vistrel file was seen (pass 2) */
  char     acProjectPath[260];                 /* its file */
  int      ConnKind;                           /* CMDLINE_CONN_* from "-USB" / "-IP" */
  uint32_t SerialNo;                           /* "-USB <digits>", else 0 */
  char     acNickname[CMDLINE_NAME_SIZE];      /* "-USB <name>" */
  char     acHost[CMDLINE_NAME_SIZE];          /* "-IP <host>" */
  char     acSearchRanges[CMDLINE_RANGES_SIZE];/* "SetQuorlSearchRanges <addr> <size> ..." or "" */
} CMDLINE_STATE;

/* Sends "SuppressGUI = 1" to the probe library, runs the options of the
 * pass (mask) in order, sends "SuppressGUI = 0". 0; 1 when a handler asked
 * to end the program; -1 after the warning box for an unknown option
 * ("CMDLINE: Unknown command line option \"%s\" detected!", told by the pass
 * with mask 2 only, so a start shows it once) or a failed one
 * ("CMDLINE: Failed to execute command line option \"%s\"!"). */
int CMDLINE_Parse(int argc, char** argv, int Mask);
const CMDLINE_STATE* CMDLINE_GetState(void);
void CMDLINE_Reset(void);
/* The help text of the options, one per line. */
const char* CMDLINE_GetHelp(void);

#endif
