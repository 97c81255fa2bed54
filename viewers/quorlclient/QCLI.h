/*
 * QCLI: the Quorl client. It connects to the Quorl telnet server that a
 * debugger's probe library runs on 127.0.0.1, prints terminal 0 and sends
 * the typed keys (Enter as a line feed), and connects again by itself
 * whenever the connection is lost, until it is stopped.
 *
 *   return QCLI_Main(argc, argv);   // always 0
 */
#ifndef QCLI_H
#define QCLI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QCLI_DEFAULT_PORT 19021u
#define QCLI_RX_SIZE      16384u
#define QCLI_KEY_SIZE     64u
#define QCLI_MSG_SIZE     512u

typedef struct QCLI_OPTIONS {
  uint32_t Port;                /* 0 until given */
  int      LocalEcho;           /* 1 by default */
  char     acFinal[QCLI_MSG_SIZE];  /* the error shown before shutting down, empty: none */
} QCLI_OPTIONS;

/* Reads the command line into *pOpt (echo on, port 0 first): 0, or -1 with
 * the error text in pOpt->acFinal. "-?" prints the option list. */
int QCLI_ParseOptions(int argc, char** argv, QCLI_OPTIONS* pOpt);

/* Writes received text to standard output with every CR LF pair as one LF;
 * other bytes are written unchanged. */
void QCLI_PrintText(const char* pText, uint32_t Len);

/* The whole program; always 0. SIGINT and SIGTERM end it through the
 * shut-down message. */
int QCLI_Main(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
