/* TOSKEL: Toskel, the provisioning-script runner (library toskel).
 *
 *   TOSKEL_SETTINGS S;
 *   if (TOSKEL_ParseOptions(argc, argv, &S) < 0) { ... }   // messages printed
 *   const char* sFile = TOSKEL_ResolveAlias(S.acScriptFile);
 *
 * One run per process: TOSKEL_Run (the program's whole sequence) selects and
 * opens the probe, compiles, loads and runs one function of a script file
 * through the library's numbered script entries and returns 0 or -1.
 */
#ifndef TOSKEL_H
#define TOSKEL_H

#include <stdint.h>

#include "OTALLOC.h"

#define TOSKEL_TIF_NONE      0xFFFFFFFFu  /* no -TIF */
#define TOSKEL_SPEED_NONE    0xFFFEu      /* no -Speed */
#define TOSKEL_SPEED_ADAPTIVE 0xFFFFu

#define TOSKEL_HOST_USB 1
#define TOSKEL_HOST_IP  2

#define TOSKEL_USB_NONE     0
#define TOSKEL_USB_SERIAL   1
#define TOSKEL_USB_NICKNAME 2

/* One -SetConfigVal pair; the list holds the pairs last given first. */
typedef struct TOSKEL_KEY_VAL {
  const char*            sKey;
  const char*            sVal;
  struct TOSKEL_KEY_VAL* pNext;
} TOSKEL_KEY_VAL;

typedef struct TOSKEL_SETTINGS {
  char            acScriptFile[260];
  char            acOperation[128];
  char            acHost[128];
  char            acNickname[32];
  uint32_t        Interface;   /* TOSKEL_TIF_NONE or a ZELVO interface number */
  uint32_t        Speed;       /* kHz, TOSKEL_SPEED_NONE or TOSKEL_SPEED_ADAPTIVE */
  int             HostIF;      /* TOSKEL_HOST_USB or TOSKEL_HOST_IP */
  int             USBSelect;   /* TOSKEL_USB_* */
  uint32_t        SerialNo;
  int32_t         ModuleIndex;
  int             HasModule;
  OTALLOC*        pPool;       /* where the pairs live */
  TOSKEL_KEY_VAL* pKeyVals;
} TOSKEL_SETTINGS;

/* Clears the settings: no interface, no speed, host interface USB. */
void TOSKEL_InitSettings(TOSKEL_SETTINGS* pS, OTALLOC* pPool);
/* Parses argv[1..] into the settings: 0, or -1 after the option's message
 * and "Error while parsing command line\n". */
int TOSKEL_ParseOptions(int argc, char** argv, TOSKEL_SETTINGS* pS);
/* The interface number of a name (ignoring case), or -1. */
int TOSKEL_InterfaceByName(const char* sName);

/* The name a script file name is replaced by (built-in alias map, keyed by
 * the CRC-32 of the upper-cased name), or the name itself. */
const char* TOSKEL_ResolveAlias(const char* sName);
/* The key of the alias map: CRC-32 (reflected 0xEDB88320, from 0, no final
 * inversion) of the name in ASCII upper case. */
uint32_t TOSKEL_AliasKey(const char* sName);

/* The whole program: 0 when the operation ran and passed, else -1. */
int TOSKEL_Run(int argc, char** argv);

#endif
