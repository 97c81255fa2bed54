/*
 * APP_CONNECT: probe selection of the application framework: which probe
 * the library is told to use (USB port, serial number, nickname or network
 * host) from the command line's override or the open project's connection
 * fields (asked of the program, APP_PROGRAM.h), the gang-programmer flag of
 * the opened probe, the gang modules, sending a list of files to a
 * stand-alone programmer or each of its selected gang modules, and the two
 * version lines. Opening and closing the probe are the program's
 * (APP_PROG_OpenProbe). Worker thread only.
 *
 *   if (APP_SelectProbe(1) == 0) { ...VEZOREVI_OpenEx()...; APP_OnProbeOpened(); }
 */
#ifndef APP_CONNECT_H
#define APP_CONNECT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define APP_HOSTIF_USB_PORT 0
#define APP_HOSTIF_USB_SN   1
#define APP_HOSTIF_IP       2
#define APP_HOSTIF_USB_NICK 4

typedef struct APP_CONNECT_SETTINGS {
  uint8_t  HostIF;            /* APP_HOSTIF_*; any other value counts as USB by port */
  char     acHostName[128];   /* TCP/IP */
  uint32_t Number;            /* serial number (USB_SN) or port 0..3 (USB_PORT) */
  char     acNickname[32];    /* USB_NICK */
  uint8_t  UseModuleSelection;
  uint8_t  aModuleSel[24];    /* gang modules 1..24, non-zero = selected */
} APP_CONNECT_SETTINGS;

/* The command line's connection override, used whole while set (null clears). */
void APP_OverrideConnectSettings(const APP_CONNECT_SETTINGS* pSettings);
/* Copies the override: 1 when one is set, else 0 (nothing copied). */
int  APP_GetConnectOverride(APP_CONNECT_SETTINGS* pSettings);
/* The effective settings: the override, else the open project's (the
 * program's pfGetProjectConnection), else all zero. */
void APP_GetEffectiveConnectSettings(APP_CONNECT_SETTINGS* pSettings);

/* Sets the library's log file and selects the probe: 0, or -1 when no probe
 * answers the selection (reported). */
int  APP_SelectProbe(int Verbose);
/* What the program's probe opening and closing tell the framework: the
 * opened probe's product decides the gang-programmer flag. */
void APP_OnProbeOpened(void);
void APP_OnProbeClosed(void);
int  APP_IsGangProgrammer(void);
/* The program's and the probe library's version lines into the log view. */
void APP_LogVersions(void);

/* One file to send to a stand-alone programmer. */
#define APP_DOWNLOAD_NAME_SIZE 64
typedef struct APP_DOWNLOAD_FILE {
  char           acName[APP_DOWNLOAD_NAME_SIZE];  /* name on the programmer, relative to the target folder */
  const uint8_t* pData;
  int32_t        NumBytes;   /* negative: remove the name from the programmer */
  uint32_t       Crc32;      /* of the contents, seed 0 (logged) */
  uint32_t       Crc32C;
  uint8_t        HasScript;  /* may carry script code (the configuration file) */
  uint8_t        abPad[3];
} APP_DOWNLOAD_FILE;

/* Opens the probe and sends the files to the programmer, or to each
 * selected gang module (the program may refuse the download first,
 * pfCheckVorderDownload): 0, or -1 after the failure was reported. */
int APP_DownloadToVorderModules(const APP_DOWNLOAD_FILE* paFile, int NumFiles);
/* Reopens the probe on gang module Module (0 = the gang programmer): 0, or -1 (reported). */
int APP_SelectGangModule(int Module);

#ifdef __cplusplus
}
#endif

#endif
