/*
 * CONNSRV_PROGRAM: the program ZelvoConnServer around the sessions: its
 * command line (four options, names ignore case), the start order of a
 * master and of a child, and the message-box handler of a program that no
 * one watches.
 *
 *   ZelvoConnServer                               the master on 127.0.0.1:19700
 *   ZelvoConnServer -USB 123456 -IsChildServer    a child for one probe (started by the master)
 */
#ifndef CONNSRV_PROGRAM_H
#define CONNSRV_PROGRAM_H

#include "DLLSRV.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One option: handler (configuration, value or null) -> 0, or -1 refused. */
typedef int CONNSRV_OPTION_FUNC(DLLSRV_CONFIG* pConfig, const char* sValue, const char* sEnvIdent);
typedef struct CONNSRV_OPTION {
  const char*          sName;       /* "-IP", compared ignoring case */
  int                  TakesValue;  /* the next argument is its value */
  CONNSRV_OPTION_FUNC* pfHandler;
  const char*          sHelp;       /* "-IP <IPAddr> (e.g. 192.168.1.16)" */
} CONNSRV_OPTION;

#define CONNSRV_NUM_OPTIONS 4
#define CONNSRV_WEB_PORT    19080  /* the master's web interface on 127.0.0.1 */
extern const CONNSRV_OPTION CONNSRV_aOption[CONNSRV_NUM_OPTIONS];

/* The start configuration's defaults: a master on 19700, USB, no identification. */
void CONNSRV_DefaultConfig(DLLSRV_CONFIG* pConfig);
/* Parses the arguments after the program name into the configuration;
 * arguments that name no option are ignored. sEnvIdent is the tunnel
 * identification the environment handed over ("-IPTunnel -"), or null.
 * 0, or -1 after printing "Missing value after command line option '%s'"
 * or "Error while parsing command line option '%s'". */
int  CONNSRV_ParseCommandLine(int argc, const char* const* argv, DLLSRV_CONFIG* pConfig, const char* sEnvIdent);

/* The program entry: -1 for a wrong option, 0 when the server cannot be
 * started; a running server does not return (a child ends through its back
 * channel). */
int  CONNSRV_Run(int argc, char** argv);

/* The message-box handler: each distinct text once as an "ERROR: " line,
 * answered with OK at once, so no server thread ever waits for a box that
 * nobody can see. */
int  CONNSRV_MessageBoxOnce(const char* sText, const char* sTitle, uint32_t Flags);

#ifdef __cplusplus
}
#endif

#endif
