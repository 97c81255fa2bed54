/*
 * APP_PARVI: Parvi's job level, what only this program has: the main
 * window's view of its state (title, menu state, the project summary its
 * information tree shows), the questions before erasing or securing the
 * chip, opening and closing the probe with the project's script file and
 * target interface, the scan-chain connection, the stand-alone
 * programmer's core check, target memory and test data into data windows,
 * and the installation of the program's tables into the framework.
 *
 *   APP_UseParvi();      // before job 0: Parvi's program table and options
 *   APP_StartInit(pWin, &Info, _OnStarted);
 */
#ifndef APP_PARVI_H
#define APP_PARVI_H

#include <stdint.h>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PROGRAM.h"
#include "FLASHDEV.h"
#include "MCUDB.h"
#include "PROJ.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs Parvi's program table (APP_GetParviProgram) and its 44 options
 * (CMDLINE_SetOptionTable). */
void APP_UseParvi(void);
const APP_PROGRAM* APP_GetParviProgram(void);

/*********************************************************************
 * Main window state
 */
typedef struct APP_MENU_STATE {
  uint8_t HasRecentProjects;   /* 1: the recent-project list has entries */
  uint8_t HasRecentDataFiles;  /* 2: the recent-data-file list has entries */
  uint8_t HasDataWindow;       /* 3: a data window is open */
  uint8_t IsDataModified;      /* 4: the active data window's data are modified */
  uint8_t IsProjectOpen;       /* 5 */
  uint8_t IsProjectModified;   /* 6 */
  uint8_t IsTargetConnected;   /* 7 */
  uint8_t UseATEModuleSelection;  /* 8 */
  uint8_t IsFullOpSet;         /* 9: the full operation set is allowed: a command line runs, or GUIMode is 0 */
  uint8_t HasCFIBank;          /* 10: an enabled bank with DeviceIndex 0 auto-detects */
  uint8_t HasSecureFunc;       /* 11: the device can be secured */
  uint8_t HasProject;          /* 12: 1 when a project is open */
} APP_MENU_STATE;

/* One bank of the project summary. */
typedef struct APP_PROJECT_BANK_INFO {
  uint32_t      Size;             /* internal bank: from the MCU database (0 on failure) */
  FLASHDEV_INFO FlashDevice;      /* external bank without auto-detection: its chip */
  char          acDeviceName[256];
  uint32_t      FlashSize;        /* of the chip for the bank's OrgNumChips */
} APP_PROJECT_BANK_INFO;

/* What the project information tree shows (about 160 KB: on the heap). */
typedef struct APP_PROJECT_INFO {
  uint8_t               IsOpen;
  PROJ_GENERAL          General;
  PROJ_JTAG             Jtag;
  PROJ_CPU              Cpu;
  MCUDB_DEVICE_INFO     Device;
  char                  acManufacturer[128];
  char                  acCoreName[64];
  uint8_t               HasInternalBanks;
  char                  acDisplayName[256];
  uint8_t               AlgoUsesCPUClock;
  PROJ_FLASH            Flash;
  APP_PROJECT_BANK_INFO aBank[PROJ_MAX_BANKS];
  char                  acBaseName[128];  /* the project file's base name, empty without a file */
} APP_PROJECT_INFO;

void APP_UpdateWindowTitle(void);
void APP_UpdateMenuState(void);
void APP_UpdateProjectInfo(void);
void APP_GetMenuState(APP_MENU_STATE* pState);  /* what APP_UpdateMenuState hands on */

/* Erases the chip, first asking (default "Yes") unless every sector of
 * all banks is selected; secures the chip after the same question. */
void APP_EraseChipConfirmed(void);
void APP_SecureChipConfirmed(void);

/*********************************************************************
 * The probe
 */
/* The effective connection settings: the command line's override, else
 * pGeneral's (null: all zero). */
void APP_GetConnectSettings(APP_CONNECT_SETTINGS* pSettings, const PROJ_GENERAL* pGeneral);
/* The open project's connection fields (pfGetProjectConnection): 0, -1
 * without a project. */
int  APP_GetProjectConnection(APP_CONNECT_SETTINGS* pSettings);
/* Opens the probe when it is not open: the probe-open flag. */
int  APP_OpenProbe(int SelectInterface, int Verbose);
void APP_CloseProbe(void);
int  APP_IsProbeOpen(void);
/* Opens, selects interface, core and device, sets the speed and connects:
 * null, or "Could not connect to probe/ programmer." / "Could not connect to
 * target.". */
const char* APP_ConnectForScanChain(uint32_t TargetIF, int DeviceIndex, uint32_t SpeedKHz);
/* Null, or the text to report when the programmer's model cannot program
 * the project's core in stand-alone mode. */
const char* APP_CheckVorderCoreSupport(void);
/* The program's check before a download (pfCheckVorderDownload): the core
 * check, then the refusal of the FINE interface; null when allowed. */
const char* APP_CheckVorderDownload(void);

/*********************************************************************
 * Data windows of the target
 */
/* Target memory into a new window (the reads are the target operations;
 * a failed read opens none): the whole flash, the selected sectors, or the
 * range APP_GetReadRangeArgs gives, titled "Target memory (0x%llX -
 * 0x%llX)". */
void APP_ReadChipIntoWindow(void);
void APP_ReadSectorsIntoWindow(void);
void APP_ReadRangeIntoWindow(const char* sArg);
/* "start,size" in hexadecimal: test data of the selected sectors in a new
 * window titled "Test data (generated by Parvi)"; 0, or -1 (a bad argument
 * sets the command-line error flag; a generator error is reported). */
int  APP_GenerateTestDataIntoWindow(const char* sArg);
/* The same for a start and size already known (the value dialog's). */
int  APP_GenerateTestDataWindow(uint64_t Start, uint32_t Size);

#ifdef __cplusplus
}
#endif

#endif
