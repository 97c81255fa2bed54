/*
 * PROJ: the one live project of the flash programmer. A project describes
 * one target: how the probe reaches it (GENERAL, JTAG), which device it is
 * (CPU: device, work RAM, clock, init and exit steps, script), which flash
 * banks it has and how each is programmed (FLASH), and how production
 * programming behaves (PRODUCTION, PERFORMANCE). The module creates, opens,
 * saves and closes projects, hands out copies of sections and takes changed
 * sections back, keeps the modified counter the window title shows, and
 * answers small questions about steps, banks and serial-number files.
 *
 *   PROJ_Init();  PROJ_Open("/home/u/Board.parvi");
 *   PROJ_CPU* pCpu = new PROJ_CPU;  PROJ_GetCpuSettings(pCpu);  ...;  PROJ_SetCpuSettings(pCpu);
 *
 * The record (PROJ_DATA) is about 300 KB: callers keep copies on the heap,
 * never on the stack. Every record has explicit padding fields, so two
 * records compare byte by byte; "changed" is decided after the
 * normalisations below. The module takes no lock of its own: it is used by
 * the worker's jobs, which run one at a time; the text store underneath
 * (PROJFILE) has its own. Messages go through the reporting functions of
 * APP.h. The file format is read and written in PROJ_FileRead.cpp and
 * PROJ_FileWrite.cpp.
 */
#ifndef PROJ_H
#define PROJ_H

#include <stddef.h>
#include <stdint.h>

#include "JTAGCHAIN.h"
#include "MCUDB.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PROJ_APP_VERSION     96400u  /* what this program writes as "AppVersion" */
#define PROJ_FILE_VERSION    2u      /* the newest file format it reads and the one it writes */
#define PROJ_MAX_BANKS       16
#define PROJ_MAX_STEPS       256     /* per list */
#define PROJ_MAX_SECTORS     65536   /* bits of a bank's sector selection */
#define PROJ_MAX_JTAG_DEVICES 32
#define PROJ_PATH_SIZE       512

/* Results of PROJ_Create and PROJ_Open. */
#define PROJ_RESULT_OK        0
#define PROJ_RESULT_FAILED    254  /* the file could not be read or created; no project is open */
#define PROJ_RESULT_NOTHING   255  /* nothing was done (not ready, cancelled) */

/* Results of PROJ_AskSaveChanges. */
#define PROJ_ASK_SAVED     0  /* saved, or nothing to save */
#define PROJ_ASK_DECLINED  1  /* the user chose not to save */
#define PROJ_ASK_CANCELLED 2

#define PROJ_ERR_GENERAL   (-1)  /* not ready, no project, a failed read or save */
#define PROJ_ERR_CANCELLED (-1)  /* PROJ_Close / PROJ_CloseOnExit: the user cancelled */

/* Step lists. */
#define PROJ_LIST_INIT 0
#define PROJ_LIST_EXIT 1

/*********************************************************************
 * Records (little-endian host integers; texts NUL-terminated in fixed arrays)
 */
typedef struct PROJ_GENERAL {
  char     CurrentFile[512];         /* path of the project's data file; empty when none */
  char     HostName[128];            /* probe host name or address for TCP/IP */
  uint32_t DataFileSAddr;            /* where a binary data file is loaded */
  uint32_t ConnectMode;              /* 0 USB by number, 1 USB by serial number, 2 TCP/IP */
  uint32_t USBSerialNo;              /* probe serial number for mode 1 */
  uint32_t GUIMode;                  /* 1: data windows are read-only */
  uint8_t  USBPort;                  /* USB device number 0..3 for mode 0 */
  uint8_t  UseATEModuleSelection;    /* use aATEModuleSel on a multi-module programmer */
  uint8_t  aATEModuleSel[24];        /* one byte per module */
  uint8_t  aPad[2];                  /* always 0 */
} PROJ_GENERAL;

/* A device of the scan chain: the kit's record, so that the project file
 * and the clipboard format "ParviARM_JTAG_Device" carry the same 72 bytes. */
typedef JTAGCHAIN_DEVICE PROJ_JTAG_DEVICE;

typedef struct PROJ_JTAG {
  uint8_t  TargetIF;        /* 0 JTAG, 1 SWD, 3 FINE, 4 ICSP, 6 C2, 7 CJTAG (0..17); stored in GENERAL */
  uint8_t  UseMaxSpeed0;    /* maximum interface speed before the init steps */
  uint8_t  UseMaxSpeed1;    /* ... after them */
  uint8_t  UseAdaptive0;    /* adaptive clocking before the init steps */
  uint8_t  UseAdaptive1;    /* ... after them */
  uint8_t  aPad[3];         /* always 0 */
  uint32_t Speed0;          /* kHz at connect (1..100000) */
  uint32_t Speed1;          /* kHz after the init steps */
  /* The scan chain, which JTAGWidget edits in place: MultipleTargets 0 no
   * chain setup, 1 TAP_Number/IRLen, 2 the device list; TAP_Number 0..32,
   * IRLen 0..255 (IR bits in front of the target), NumDevices 0..32. */
  JTAGCHAIN_CONFIG Chain;
} PROJ_JTAG;

typedef struct PROJ_STEP {
  char     Comment[272];  /* shown beside the step; the file keeps 255 characters */
  uint32_t Value0;        /* parameters of the action (INITSTEP.h) */
  uint32_t Value1;
  uint32_t Action;        /* index into the action table (0..41); stored as its display name */
} PROJ_STEP;

#ifdef __cplusplus
/* A step is also the clipboard record "ParviARM_CPU_InitStep", byte for byte. */
static_assert(sizeof(PROJ_STEP) == 284 && offsetof(PROJ_STEP, Value0) == 272 && offsetof(PROJ_STEP, Value1) == 276 &&
                  offsetof(PROJ_STEP, Action) == 280,
              "PROJ_STEP is the 284-byte clipboard record");
static_assert(sizeof(PROJ_JTAG_DEVICE) == 72 && offsetof(PROJ_JTAG, Chain) == 16 &&
                  PROJ_MAX_JTAG_DEVICES == JTAGCHAIN_MAX_DEVICES,
              "the scan chain follows the interface and speed fields");
#endif

typedef struct PROJ_CPU {
  uint32_t  DeviceIndex;     /* MCU database (= probe library) device index; stored as ChipName */
  uint32_t  DllDeviceIndex;  /* the library's device-information index (not stored) */
  uint32_t  CoreID;          /* expected core ID when CheckCoreID is set */
  uint32_t  CoreIDMask;      /* applied to the read core ID first */
  uint32_t  RAMAddr;         /* work RAM for RAM code and the init steps */
  uint32_t  RAMSize;
  uint32_t  DeviceRAMAddr;   /* the device's own RAM (not stored) */
  uint32_t  DeviceRAMSize;   /* (not stored) */
  uint32_t  ClockSpeed;      /* CPU clock in Hz when UseAutoSpeed is 0 */
  uint8_t   UseCustomRAM;    /* RAMAddr/RAMSize differ from the device's (not stored) */
  uint8_t   EndianMode;      /* 0 little, 1 big endian */
  uint8_t   CheckCoreID;
  uint8_t   UseAutoSpeed;    /* measure the clock instead of ClockSpeed */
  uint8_t   UseScriptFile;
  uint8_t   aPad[3];         /* always 0 */
  uint32_t  NumInitSteps;    /* 0..256 */
  uint32_t  NumExitSteps;    /* 0..256 */
  PROJ_STEP aInitSteps[PROJ_MAX_STEPS];
  PROJ_STEP aExitSteps[PROJ_MAX_STEPS];
  char      ScriptFile[512];
} PROJ_CPU;

typedef struct PROJ_FLASH_BANK {
  char     LoaderName[256];  /* the library's loader for the bank; "Default" = its default */
  char     BankName[64];
  uint32_t DeviceIndex;      /* internal: the MCU database device; external: the flash-device list entry */
  uint32_t BaseAddr;
  uint8_t  IsInternal;       /* 1: a bank of the device's internal flash */
  uint8_t  HasSectorInfo;    /* the layout is known, so a sector selection applies */
  uint8_t  Disabled;         /* skipped by every flash operation */
  uint8_t  AutoDetect;       /* external only: identify the chip by CFI */
  uint8_t  CheckId;          /* external only: 0..3 */
  uint8_t  OrgNumBits;       /* bus width (external 8..32, internal 32) */
  uint8_t  OrgNumChips;      /* chips side by side, 1..4 */
  uint8_t  BankSelMode;      /* 1: aSectorSel, 0: StartSector..EndSector */
  uint32_t StartSector;      /* mode 0 (0..0xFFFF) */
  uint32_t EndSector;
  uint8_t  aSectorSel[PROJ_MAX_SECTORS / 8];  /* bit n = sector n (mode 1); 0 from the sector count on */
} PROJ_FLASH_BANK;

typedef struct PROJ_FLASH {
  uint32_t        NumBanks;  /* 1..16 */
  PROJ_FLASH_BANK aBanks[PROJ_MAX_BANKS];
} PROJ_FLASH;

typedef struct PROJ_PRODUCTION {
  uint8_t  EraseType;              /* 1/2 selected sectors, 3/4 chip */
  uint8_t  Unused;                 /* not stored */
  uint8_t  StartAppType;
  uint8_t  AutoPerformsErase;
  uint8_t  AutoPerformsProgram;
  uint8_t  AutoPerformsVerify;
  uint8_t  AutoPerformsSecure;
  uint8_t  AutoPerformsStartApp;
  uint8_t  AutoPerformsDisconnect;
  uint8_t  EnableTargetPower;      /* 0..7 */
  uint8_t  EnableFixedVTref;
  uint8_t  ProgramSN;
  uint8_t  MonitorVTref;
  uint8_t  OverrideTimeouts;
  uint8_t  aPad[2];                /* always 0 */
  uint32_t TimeoutErase;           /* ms */
  uint32_t TimeoutProgram;
  uint32_t TimeoutVerify;
  uint32_t MonitorVTrefMin;        /* mV */
  uint32_t MonitorVTrefMax;
  uint32_t FixedVTref;
  uint32_t TargetPowerDelay;       /* ms, 0..10000 */
  uint32_t SNAddr;
  uint32_t SNLen;                  /* 0..32 */
  uint32_t SNValue;                /* next serial number */
  uint32_t SNInc;
  char     SerialFile[512];
  char     SNListFile[512];
} PROJ_PRODUCTION;

typedef struct PROJ_PERFORMANCE {
  uint8_t PerfromBlankCheckPriorEraseSelectedSectors;
  uint8_t PerfromBlankCheckPriorEraseChip;
  uint8_t VerifyType;                     /* 1 CRC, 2 read back; stored in PRODUCTION */
  uint8_t DisableSkipBlankDataOnProgram;
} PROJ_PERFORMANCE;

/* Filled from the MCU database only in copies of the whole record. */
typedef struct PROJ_DEVICE_INFO_AREA {
  MCUDB_DEVICE_INFO Device;
  uint32_t          AlgoUsesCPUClock;
  uint32_t          HasSecureFunc;
  uint8_t           HasInternalBanks;
} PROJ_DEVICE_INFO_AREA;

typedef struct PROJ_DATA {
  uint32_t              AppVersion;   /* major*10000 + minor*100 of the writer */
  uint32_t              FileVersion;  /* format of the file that was read */
  PROJ_GENERAL          General;
  PROJ_JTAG             Jtag;
  PROJ_CPU              Cpu;
  PROJ_DEVICE_INFO_AREA DeviceInfoArea;
  PROJ_FLASH            Flash;
  PROJ_PRODUCTION       Production;
  PROJ_PERFORMANCE      Performance;
} PROJ_DATA;

/*********************************************************************
 * Life cycle
 */
int  PROJ_Init(void);     /* 0 ready, -1 after PROJ_CloseOnExit */
int  PROJ_IsOpen(void);   /* 1, 0; -1 when not ready */
int  PROJ_IsModified(void);  /* open and the modified counter is not 0 */
int  PROJ_CheckOpen(void);   /* 1, else the error box "No project file opened." and 0 */
/* New project (named: PROJFILE_New refuses an existing file) / open a file
 * (null or empty: the open dialog). PROJ_RESULT_*. */
int  PROJ_Create(const char* sFileName);
int  PROJ_Open(const char* sFileName);
int  PROJ_OpenOrCreate(const char* sFileName, int Create);
int  PROJ_AskSaveChanges(void);            /* PROJ_ASK_*; the AutoSaveProject setting when it is on */
int  PROJ_SaveProject(void);               /* 0, -1 */
int  PROJ_SaveProjectAs(const char* sFileName);  /* null: the save dialog; 0, -1 (also cancelled) */
int  PROJ_Close(void);                     /* 0, PROJ_ERR_CANCELLED */
int  PROJ_CloseOnExit(void);               /* 0, PROJ_ERR_CANCELLED; the module is closed for good */
void PROJ_MarkModified(void);              /* counter + 1; title and project information refreshed */
void PROJ_SetModified(uint32_t Count);
uint32_t PROJ_GetModifiedCount(void);
/* Installs the defaults of a new project through the section setters. */
void PROJ_SetDefaults(void);

/*********************************************************************
 * Sections: copies out (zeroed records when no project is open; flash: one
 * bank at base 0xFFFFFFFF), compare, store when changed
 */
void PROJ_GetProject(PROJ_DATA* pData);  /* with the device information area filled */
/* The device information area of an MCU-database device (cleared first):
 * the result of MCUDB_GetDeviceInfo (0, -1). */
int  PROJ_GetDeviceInfoArea(int DeviceIndex, PROJ_DEVICE_INFO_AREA* pArea);
void PROJ_GetGeneralSettings(PROJ_GENERAL* p);
void PROJ_GetJTAGSettings(PROJ_JTAG* p);
void PROJ_GetCpuSettings(PROJ_CPU* p);
void PROJ_GetFlashSettings(PROJ_FLASH* p);
void PROJ_GetProductionSettings(PROJ_PRODUCTION* p);
void PROJ_GetPerformanceSettings(PROJ_PERFORMANCE* p);
/* 1 when the copy differs from the live section, 0 when equal or when no
 * project is open (which shows "No project file opened."). The JTAG and CPU
 * comparisons normalise the caller's copy in place. */
int  PROJ_IsGeneralChanged(PROJ_GENERAL* p);
int  PROJ_IsJTAGChanged(PROJ_JTAG* p);
int  PROJ_IsCpuChanged(PROJ_CPU* p);
int  PROJ_IsFlashChanged(PROJ_FLASH* p);
int  PROJ_IsProductionChanged(PROJ_PRODUCTION* p);
int  PROJ_IsPerformanceChanged(PROJ_PERFORMANCE* p);
/* Store the copy (normalised first; the flash copy in place) when it
 * differs, and mark the project modified. */
void PROJ_SetGeneralSettings(PROJ_GENERAL* p);
void PROJ_SetJTAGSettings(PROJ_JTAG* p);
void PROJ_SetCpuSettings(PROJ_CPU* p);
void PROJ_SetFlashSettings(PROJ_FLASH* p);
void PROJ_SetProductionSettings(PROJ_PRODUCTION* p);
void PROJ_SetPerformanceSettings(PROJ_PERFORMANCE* p);
/* The normalisations the comparisons apply (also for callers' records). */
void PROJ_NormaliseGeneral(PROJ_GENERAL* p);
void PROJ_NormaliseJTAG(PROJ_JTAG* p);
void PROJ_NormaliseCpu(PROJ_CPU* p);
/* The parts that need no device data (no MCU database, no probe library):
 * the step lists and texts of the CPU section, the bank count and the bank
 * names' tails of the flash section. Safe on any thread, on any copy. */
void PROJ_NormaliseCpuText(PROJ_CPU* p);
void PROJ_NormaliseFlashText(PROJ_FLASH* p);
void PROJ_NormaliseProduction(PROJ_PRODUCTION* p);
/* Normalises bank by bank; 1 when the layout of a bank differs from pRef's
 * (null: no comparison), else 0. */
int  PROJ_NormaliseFlash(PROJ_FLASH* p, const PROJ_FLASH* pRef);

/* Data file of the project: a path of 512 or more characters shows "Too
 * large file name."; a new path goes to the top of the recent data files. */
void PROJ_SetDataFile(const char* sPath, uint32_t StartAddr);
/* Copies CurrentFile into the buffer (and the start address): 0, or -1
 * (after "No project file opened.") when no project is open. */
int  PROJ_GetDataFile(char* sBuf, uint32_t BufSize, uint32_t* pStartAddr);
/* Copies the project file name (empty for a project that has none): 0, or
 * -1 when no project is open. */
int  PROJ_GetFileName(char* sBuf, uint32_t BufSize);

/*********************************************************************
 * Queries (each on a fresh copy of its section)
 */
uint32_t PROJ_GetNumSteps(int List);                  /* PROJ_LIST_INIT / PROJ_LIST_EXIT */
void     PROJ_GetStep(int List, int i, PROJ_STEP* p); /* zeros outside 0..count-1 */
uint32_t PROJ_GetNumBanks(void);
uint32_t PROJ_GetBankBaseAddr(int Bank);              /* a negative index counts as 0 */
uint32_t PROJ_GetBankDeviceIndex(int Bank);
int      PROJ_IsSectorSelected(int Bank, uint32_t Sector);  /* 1 or 0 */
uint8_t  PROJ_GetTargetIF(void);
/* "<folder><name>_SNList.txt" / "_Serial.txt" beside the project file: 0,
 * or -1 when no project (or no file name) is there or the name does not fit. */
int  PROJ_GetSNListFileName(char* sBuf, uint32_t BufSize);
int  PROJ_GetSerialFileName(char* sBuf, uint32_t BufSize);
int  PROJ_MakeSNFilePath(const char* sSuffix, char* sBuf, uint32_t BufSize);

/* Banks and sectors */
int PROJ_SetCurBank(int Index);      /* the previous current bank; taken only when below NumBanks */
int PROJ_GetCurBank(void);
/* Sectors of bank Index: 0 for 16 and more and for a disabled bank; an
 * auto-detected external bank counts 1; at most 0x10000. */
int PROJ_GetBankNumSectors(int Index);
int PROJ_GetNumSectors(int Index);   /* the bank's count; the sum over all banks for a negative index */
/* BaseAddr and DeviceIndex of the current bank. */
int      PROJ_GetCurBankBaseAddr(void);
uint32_t PROJ_GetCurBankDeviceIndex(void);
uint8_t  PROJ_IsBankDisabled(int Index);  /* the bank's Disabled; 255 at or beyond NumBanks */
/* First and last address a bank covers (0 and 0 beyond NumBanks): its size
 * from the database or its chip; an auto-detected bank (or one of unknown
 * size) reaches up to the next bank above it (the top of the address space
 * when none), an auto-detected one divided by its chips, at most 2 GB. */
void     PROJ_GetBankRange(int Index, uint32_t* pFirst, uint32_t* pLast);
/* Texts of the bank's device (MCU database or flash-device list); null for
 * an auto-detected bank and beyond NumBanks. */
const char* PROJ_GetBankManufacturer(int Index);
const char* PROJ_GetBankDeviceName(int Index);
/* "<manufacturer> <name>", the one that is known, or "Unspecified"; -1 for
 * a null or empty buffer or an index of 16 or more (buffer cleared). */
int      PROJ_GetBankDescription(int Index, char* sBuf, uint32_t BufSize);
/* The library's loader information (entry 59) of a bank record: 0 or -1. */
int      PROJ_GetBankLoaderInfo(const PROJ_FLASH_BANK* pBank, MCUDB_LOADER_INFO* pInfo);
/* Maps a sector number of the current bank (current bank -1: counted across
 * all banks) to bank and sector within it: 0, or -1 beyond the last. */
int      PROJ_MapSectorIndex(uint32_t* pSector, int* pBank);
int      PROJ_MapSectorIndexAll(uint32_t* pSector, int* pBank);  /* always across all banks */
/* Address and size of a sector (0 and 0 with -1 when unknown). */
int      PROJ_GetSectorInfo(int Bank, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize);
uint8_t  PROJ_IsSectorSelectedAll(uint32_t Sector);
int      PROJ_GetNumSelectedSectors(void);
/* A new image (the caller deletes it) with one address range per sector of
 * all banks (selected ones only when asked); neighbours join. */
MEMAREA* PROJ_GetSectorMemArea(int SelectedOnly);
/* Range k of that image: 0, or -1 when there is none (outputs 0). */
int      PROJ_GetSectorRange(int k, uint64_t* pStart, uint64_t* pLength, int SelectedOnly);
/* Adds every enabled bank's (selected) sectors: the number of ranges added, -1. */
int      PROJ_AddBankSectorsToMemArea(MEMAREA* pImg, int SelectedOnly);
/* The same, with the disabled banks' sectors too when WithDisabled is set. */
int      PROJ_AddBankSectorsToMemAreaEx(MEMAREA* pImg, int SelectedOnly, int WithDisabled);
/* Getters of the CPU section. */
int      PROJ_GetCoreFamily(void);  /* FLASH_GetCoreFamily of the device's core; -1 without one */
uint8_t  PROJ_GetEndianMode(void);
int      PROJ_GetRAMAddr(uint32_t* pAddr);
int      PROJ_GetRAMSize(uint32_t* pSize);

/* Time-outs of the project's production settings (ms): the project's when
 * it overrides them, else 15000 and 10000. */
int  PROJ_GetTimeoutErase(void);
int  PROJ_GetTimeoutProgram(void);


/* The remembered answer to the RAM-update question (registry
 * "SavedRAMUpdateHandlingChoice"): 0 ask, 1 keep, 2 update. */
#define PROJ_RAM_CHOICE_ASK    0
#define PROJ_RAM_CHOICE_KEEP   1
#define PROJ_RAM_CHOICE_UPDATE 2
/* The RAM check while a file is read: 0 kept, 1 updated, negative when the
 * device information cannot be read. */
int PROJ_CheckRAMInfoUpdate(PROJ_CPU* pCpu);
int PROJ_AskRAMInfoUpdate(const char* sDeviceName);  /* 1 for "Update project" */

/*********************************************************************
 * The project file (on the open text store)
 */
/* Writes the live record into the store: 0, or -1 after an error box (a
 * text the file cannot hold, a sector selection too fragmented for its
 * line); the store then refuses to save until it is written again. */
int  PROJ_WriteProjectFile(void);
/* Reads the store into the live record: 0 read unchanged, 1 read and
 * changed on the way (counts as modified), -1 cannot be used. */
int  PROJ_ReadProjectFile(void);
/* One bank section of format 2 into a bank whose IsInternal (and, for an
 * internal bank, DeviceIndex and HasSectorInfo) the caller set. */
void PROJ_ReadBankSection(PROJ_FLASH_BANK* pBank, int BankIndex, const char* sSection);
/* Merges the file's banks with the device's (or, with Rebuild, builds them
 * from the device): 0 unchanged, 1 updated, -1 the user chose to close. */
int  PROJ_CheckBankInfoUpdate(PROJ_CPU* pCpu, PROJ_FLASH* pFlash, int Rebuild);

#ifdef __cplusplus
}
#endif

#endif
