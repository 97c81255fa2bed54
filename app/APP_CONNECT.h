/*
 * APP_CONNECT: the probe connection of the flash programmer: which probe the
 * library is told to use (USB port, serial number, nickname or network
 * host), opening and closing it, the gang-programmer flag, the connection of
 * the scan-chain jobs, the two version lines, and the two script contexts
 * (0 the device's script, 1 the project's script file) through which the
 * flash engine runs script functions. Worker thread only.
 *
 *   if (APP_OpenProbe(1, 1)) { ... APP_CloseProbe(); }
 */
#ifndef APP_CONNECT_H
#define APP_CONNECT_H

#include <stdint.h>

#include "PROJ.h"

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
/* The effective settings: the override, else pGeneral's (null: all zero). */
void APP_GetConnectSettings(APP_CONNECT_SETTINGS* pSettings, const PROJ_GENERAL* pGeneral);

/* Sets the library's log file and selects the probe: 0, or -1 when no probe
 * answers the selection (reported). */
int  APP_SelectProbe(int Verbose);
/* Opens the probe when it is not open: the probe-open flag. */
int  APP_OpenProbe(int SelectInterface, int Verbose);
void APP_CloseProbe(void);
int  APP_IsProbeOpen(void);
int  APP_IsGangProgrammer(void);
/* Opens, selects interface, core and device, sets the speed and connects:
 * null, or "Could not connect to probe/ programmer." / "Could not connect to
 * target.". */
const char* APP_ConnectForScanChain(uint32_t TargetIF, int DeviceIndex, uint32_t SpeedKHz);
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

/* Null, or the text to report when the programmer's model cannot program
 * the project's core in stand-alone mode. */
const char* APP_CheckVorderCoreSupport(void);
/* Sends the files to the programmer, or to each selected gang module:
 * 0, or -1 after the failure was reported. */
int APP_DownloadToVorderModules(const APP_DOWNLOAD_FILE* paFile, int NumFiles);
/* Reopens the probe on gang module Module (0 = the gang programmer): 0, or -1 (reported). */
int APP_SelectGangModule(int Module);

/* Script contexts. */
#define APP_SCRIPT_CTX_DEVICE  0
#define APP_SCRIPT_CTX_PROJECT 1
typedef struct APP_SCRIPT_CTX {
  void*       pCode;        /* translated code (context 1: owned, SYS_MEM) or null */
  uint32_t    CodeSize;
  const char* sPath;        /* the script file the context was made from (context 1) */
  int32_t     LoadedHandle; /* the library's handle of the loaded code; 0 = not loaded */
} APP_SCRIPT_CTX;

APP_SCRIPT_CTX* APP_GetScriptCtx(int Index);  /* null for another index */
/* Context 0: the device's "Device" script block; context 1: the script file
 * translated by the library (failure: "Failed to compile script file '%s'."). */
int  APP_SetScriptCtx(int Index, const char* sPath, int DeviceIndex);
/* Translates a script file through the library: 0 with the code (SYS_MEM,
 * the caller frees it), or -1. */
int  APP_CompileScriptFile(const char* sPath, void** ppCode, uint32_t* pSize);
void APP_InitScriptCtx(APP_SCRIPT_CTX* pCtx, void* pCode, uint32_t Size, const char* sPath);
void APP_ForgetScriptHandles(void);

#ifdef __cplusplus
}
#endif

#endif
