/* GDB_MonRTOS: the monitor commands "rtos" (the plug-in to load at the
 * next symbol lookup, a file of the plug-in folders only) and "rtosconf"
 * (configuration text for the loaded plug-in). */
#include "MON_Internal.h"
#include "OUT.h"
#include "RTOS.h"

void MON_RTOS(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  char acName[260];
  MON_ParseString(&s, acName, sizeof(acName));
  if (acName[0] == '\0') {
    MON_Reply(sOut, OutSize, "ERROR: Missing parameter after \"rtos\"");
    return;
  }
  char acPath[260];
  char acError[512];
  if (RTOS_FindPluginFile(acName, acPath, sizeof(acPath), acError, sizeof(acError)) != 0) {
    MON_Reply(sOut, OutSize, "%s", acError);
    return;
  }
  RTOS_SetPluginPath(acPath);
}

void MON_RTOSConf(GDB_CONTEXT*, const char* s, char* sOut, uint32_t OutSize) {
  s = MON_SkipSep(s, 0);
  if (*s == '\0') {
    MON_Reply(sOut, OutSize, "ERROR: Missing parameter after \"rtosconf\"");
    return;
  }
  RTOS_CallConfigure(s);
}
