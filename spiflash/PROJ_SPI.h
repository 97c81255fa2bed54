/*
 * PROJ (ParviSPI): the one SPI project of the program. Its record holds how
 * the probe is reached, the interface speed and the three custom-step
 * sequences, the SPI chip (SPI_FLASH.h), the production options and one
 * performance switch; on disk it is a project file (".parvi") in the
 * section/key text of the project text store (PROJFILE.h), read and
 * written by PROJ_LoadSpi and PROJ_SaveSpi. The life cycle (create, open,
 * save, save as, close, close at exit) and the serial-number file paths
 * complete it.
 *
 *   PROJ_Open("/home/u/board.parvi");
 *   SPI_FLASH_PARAMS* p = ...heap...;  PROJ_GetFlashParams(p);  p->UseQuadMode = 1;
 *   PROJ_SetFlashParams(p);            // stored only when it differs; marks modified
 *   PROJ_SaveProject();
 *
 * The record (about 220 KB) is one global instance, never copied onto a
 * stack; callers hand in records of their own (on the heap). Every
 * operation that needs an open project first checks for one: without it
 * the error box "No project file opened." is shown, a getter fills zeros
 * and a change test answers 0. After PROJ_CloseOnExit every operation
 * refuses with -1 and no message. Worker thread only (the new-project
 * dialog's OK handler also creates a project, on the GUI thread, while the
 * worker waits); the record has no lock, the text store has its own.
 *
 * Window refreshes (title, project information, menu state) are the
 * application layer's: it installs one notifier (PROJ_SetChangedNotifier);
 * without it nothing is refreshed.
 */
#ifndef PROJ_SPI_H
#define PROJ_SPI_H

#include <stdint.h>

#include "SPI_FLASH.h"
#include "SPI_STEP.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PROJ_ERR_GENERAL (-1)  /* refused: no project, a cancelled dialog, after the exit close */
#define PROJ_ERR_FILE    (-2)  /* the store failed to open or create the project text */

#define PROJ_APP_VERSION 96400  /* written as AppVersion, never checked */

/* Connection and data file. */
typedef struct SPI_PROJ_GENERAL {
  char     CurrentFile[512];       /* the project's data file */
  char     HostName[128];          /* probe host name or IP address (ConnectMode 2) */
  uint32_t DataFileSAddr;          /* start address of a binary data file */
  uint32_t USBSerialNo;            /* probe serial number (ConnectMode 1) */
  uint8_t  ConnectMode;            /* 0 USB port, 1 USB serial number, 2 host name */
  uint8_t  USBPort;                /* 0..3 (ConnectMode 0) */
  uint8_t  GUIMode;                /* display mode of the data windows, 0..1 */
  uint8_t  UseATEModuleSelection;  /* 1: gang-module selection in use */
  uint8_t  aATEModuleSel[24];      /* one byte per gang module (module = index + 1) */
} SPI_PROJ_GENERAL;

/* Step sequences and interface speed. */
typedef struct SPI_PROJ_CPU {
  SPI_STEP InitSteps[SPI_MAX_STEPS];  /* after the probe opened, before the chip is identified */
  SPI_STEP ExitSteps[SPI_MAX_STEPS];  /* at the end of auto programming */
  uint32_t NumInitSteps;              /* 0..256 */
  uint32_t NumExitSteps;              /* 0..256 */
  uint32_t Speed0;                    /* interface speed in kHz */
} SPI_PROJ_CPU;

/* Production options (times in ms, voltages in mV). */
typedef struct SPI_PROJ_PRODUCTION {
  char     SerialFile[512];
  char     SNListFile[512];
  uint32_t TargetPowerDelay;     /* 0..10000 after switching target power on */
  uint32_t TimeoutEraseSect;     /* used when OverrideTimeouts */
  uint32_t TimeoutEraseChip;     /* used when OverrideTimeouts */
  uint32_t TimeoutProgPage;
  uint32_t TimeoutVerify;
  uint32_t MonitorVTrefMin;
  uint32_t MonitorVTrefMax;
  uint32_t FixedVTref;
  uint32_t SNAddr;               /* where the serial number goes in the data image */
  uint32_t SNLen;                /* bytes, 0..32 */
  uint32_t SNValue;              /* the next serial number */
  uint32_t SNInc;
  uint8_t  EnableFixedVTref;
  uint8_t  EraseType;            /* erase choice of auto programming, 0..4 */
  uint8_t  AutoPerformsErase;
  uint8_t  AutoPerformsProgram;
  uint8_t  AutoPerformsVerify;
  uint8_t  EnableTargetPower;
  uint8_t  PerformCompare;       /* 0..4 */
  uint8_t  ProgramSN;
  uint8_t  MonitorVTref;
  uint8_t  OverrideTimeouts;
  uint8_t  aPad[2];
} SPI_PROJ_PRODUCTION;

/* The whole project. */
typedef struct SPI_PROJ_DATA {
  SPI_PROJ_GENERAL    General;
  SPI_PROJ_CPU        Cpu;
  SPI_FLASH_PARAMS    Flash;
  SPI_PROJ_PRODUCTION Production;
  uint8_t             DisableSkipBlankDataOnProgram;  /* the PERFORMANCE record */
  uint8_t             aPad[3];
} SPI_PROJ_DATA;

/*********************************************************************
 * State
 */
/* First use: the text store; 0, or -1 after the exit close. */
int      PROJ_Init(void);
int      PROJ_IsOpen(void);      /* 1 open, 0 not, -1 after the exit close */
int      PROJ_IsModified(void);  /* 1 when open and the modified counter is not 0 */
uint32_t PROJ_GetModified(void); /* the modified counter */
/* 1 when a project is open; else the box "No project file opened." (none
 * after the exit close) and 0. */
int      PROJ_CheckOpen(void);
/* Adds one change (refreshes title, information and menu) / sets the
 * counter (refreshes title and information). */
void     PROJ_MarkModified(void);
void     PROJ_SetModified(uint32_t Count);

/* What a change asks the application layer to refresh (bits). */
#define PROJ_REFRESH_TITLE 1u
#define PROJ_REFRESH_INFO  2u
#define PROJ_REFRESH_MENU  4u
typedef void PROJ_CHANGED_FUNC(uint32_t Refresh);
void PROJ_SetChangedNotifier(PROJ_CHANGED_FUNC* pfNotify);  /* null: nothing is refreshed */

/*********************************************************************
 * Getters (a copy of the live record; zeros without a project; null ignored)
 */
void PROJ_GetGeneralSettings(SPI_PROJ_GENERAL* pGeneral);
void PROJ_GetCpuSettings(SPI_PROJ_CPU* pCpu);
void PROJ_GetFlashParams(SPI_FLASH_PARAMS* pParams);
void PROJ_GetProductionSettings(SPI_PROJ_PRODUCTION* pProduction);
void PROJ_GetPerformanceSettings(uint8_t* pDisableSkipBlankDataOnProgram);
/* The live data-file path (and its start address through pStartAddr, may
 * be null); null without a project. */
const char* PROJ_GetDataFile(uint32_t* pStartAddr);
/* The project file's name into the buffer (empty for an unnamed project):
 * 0, or -1 without a project. */
int  PROJ_GetFileName(char* sBuf, uint32_t BufSize);

/*********************************************************************
 * Change tests: 1 when the record differs from the live one; 0 when equal,
 * without a project or for null. General clears the bytes behind the text
 * terminators and Cpu the step slots beyond the counts, in both records,
 * before comparing.
 */
int PROJ_IsGeneralChanged(SPI_PROJ_GENERAL* pGeneral);
int PROJ_IsCpuChanged(SPI_PROJ_CPU* pCpu);
int PROJ_IsFlashParamsChanged(const SPI_FLASH_PARAMS* pParams);
int PROJ_IsProductionChanged(const SPI_PROJ_PRODUCTION* pProduction);
int PROJ_IsPerformanceChanged(const uint8_t* pDisableSkipBlankDataOnProgram);
/* Zeroes the step slots at and beyond the counts (a count above 256 counts as 256). */
void PROJ_ClearUnusedSteps(SPI_PROJ_CPU* pCpu);

/*********************************************************************
 * Setters: store the record only when its change test says it differs,
 * then PROJ_MarkModified. The production setter also hands target power
 * and the fixed VTref to the connection (TARGET_SPI.h).
 */
void PROJ_SetGeneralSettings(SPI_PROJ_GENERAL* pGeneral);
void PROJ_SetCpuSettings(SPI_PROJ_CPU* pCpu);
void PROJ_SetFlashParams(const SPI_FLASH_PARAMS* pParams);
void PROJ_SetProductionSettings(const SPI_PROJ_PRODUCTION* pProduction);
void PROJ_SetPerformanceSettings(const uint8_t* pDisableSkipBlankDataOnProgram);
/* A new start address, and a path that differs from the current one
 * (ignoring case; it joins the recent data files); a path of 512 or more
 * characters: "Too large file name." and only the address is taken. */
void PROJ_SetDataFile(const char* sPath, uint32_t StartAddr);

/*********************************************************************
 * Defaults of a new project (the reader's defaults of missing keys differ)
 */
void PROJ_DefaultGeneral(SPI_PROJ_GENERAL* pGeneral);
void PROJ_DefaultCpu(SPI_PROJ_CPU* pCpu);
void PROJ_DefaultFlashParams(SPI_FLASH_PARAMS* pParams);
void PROJ_DefaultProduction(SPI_PROJ_PRODUCTION* pProduction);
void PROJ_DefaultPerformance(uint8_t* pDisableSkipBlankDataOnProgram);
/* The defaults stored through the setters, section by section. */
void PROJ_SetDefaultsSpi(void);

/*********************************************************************
 * The project file (on the open project text)
 */
/* Reads every key into the record (through the setters), then lets the
 * serial file beside the project override SNValue. 0, or -1 without a
 * project. */
int  PROJ_LoadSpi(void);
/* Empties the project text and writes the record into it: 0, or -1 when
 * the store refused a value (it then refuses to save). */
int  PROJ_SaveSpi(void);

/*********************************************************************
 * Life cycle
 */
/* Closes an open project first (-1 when it stays open), then creates or
 * opens: 0, -1, PROJ_ERR_FILE. */
int  PROJ_OpenOrCreate(const char* sFileName, int Create);
int  PROJ_Create(const char* sFileName);  /* null or "": an unnamed project */
/* A null or empty name asks with the open dialog (-1 when cancelled). */
int  PROJ_Open(const char* sFileName);
int  PROJ_SaveProject(void);                  /* 0 (also when unmodified), -1 */
int  PROJ_SaveProjectAs(const char* sFileName);  /* null: the save dialog; 0, -1 */
/* The question for a modified project (none with AutoSaveProject, which
 * saves): 0 when nothing is left to save, 1 "No" (or the box closed), -1
 * when the changes were to be saved and could not be. */
int  PROJ_AskSaveChanges(void);
/* 0 closed (also without a project, after the box), -1 when the project's
 * changes were to be saved and could not be (it stays open). */
int  PROJ_Close(void);
/* The close at program exit: with "-exit" pending the changes are dropped
 * (logged). 0, or -1 when the project stays open. */
int  PROJ_CloseOnExit(void);
/* "<folder>/<name><suffix>.txt" beside the project file: 0, or -1 without
 * a project or for an unnamed one. */
int  PROJ_MakeSNFilePath(const char* sSuffix, char* sBuf, uint32_t BufSize);
int  PROJ_GetSerialFileName(char* sBuf, uint32_t BufSize);   /* "_Serial" */
int  PROJ_GetSNListFileName(char* sBuf, uint32_t BufSize);   /* "_SNList" */

#ifdef __cplusplus
}
#endif

#endif
