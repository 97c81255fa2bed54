/* GDBSRV_Internal: state shared by the files of the server program that
 * the settings record does not hold. */
#ifndef GDBSRV_INTERNAL_H
#define GDBSRV_INTERNAL_H

#include <cstdint>

/* Values of the command line outside the settings record. */
struct GDBSRV_CMDLINE_STATE {
  char     acInitScript[260];      /* "-x" / "-xc" file, empty = none */
  int      ScriptEveryConnection;  /* 1 for "-xc" */
  uint32_t QuorlTelnetPort;        /* "-quorltelnetport", 0 = not set */
};

GDBSRV_CMDLINE_STATE* GDBSRV_GetCmdLineState(void);

#endif
