/*
 * APP_PROJECT: the helpers of Parvi's project that need only its record and
 * the flash databases: RAM sizes and sector counts, editing the banks of a
 * flash copy, the summaries the bank dialogs show, the loader list of a
 * device bank, the checks that banks do not overlap and that an image fits
 * the selected sectors, and the two script contexts (0 the device's script,
 * 1 the project's script file) through which the flash engine runs script
 * functions. Worker thread only.
 *
 *   if (APP_CheckDataFitsSectors(pImg) < 0) { ...reported... }
 */
#ifndef APP_PROJECT_H
#define APP_PROJECT_H

#include <stdint.h>

#include "APP.h"
#include "FLASHDEV.h"
#include "MCUDB.h"
#include "MEMAREA.h"
#include "PROJ.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The work-RAM size rounded for a device: the device's own default is
 * kept; otherwise the largest entry of 1 K, 2 K, 4 K, 6 K, 8 K, 12 K ...
 * 768 K, 1 M not above the size (a size below 1 K stays, 1 M and more give
 * 1 M), never above the device's RAM when the database knows it. */
uint32_t APP_RoundRAMSize(uint32_t Size, int DeviceIndex);
/* The same rule for a device whose RAM size is known (0: none reported):
 * needs neither the MCU database nor the probe library. */
uint32_t APP_RoundRAMSizeFor(uint32_t Size, uint32_t DeviceRAMSize);
/* Sectors of a bank record (internal: MCU database with its loader;
 * auto-detecting: 0; external: its chip), at most 65536; -1 for null. */
int APP_GetBankNumSectors(const PROJ_FLASH_BANK* pBank, int BankIndex);
/* Inserts a default bank at Index (at the end when beyond NumBanks): the
 * new bank's index; with 16 banks nothing changes and Index is returned. */
int  APP_InsertFlashBank(PROJ_FLASH* pFlash, int Index);
/* Removes bank Index (the later ones move down): 0, or -1 when there is no
 * such bank (nothing changes). */
int  APP_DeleteFlashBank(PROJ_FLASH* pFlash, int Index);
int  APP_AppendFlashBank(PROJ_FLASH* pFlash);
/* Appends a bank while fewer than 8 are external: the new index; else the
 * number of external banks and nothing is added. */
int  APP_AddFlashBankLimited(PROJ_FLASH* pFlash);
int  APP_GetNumExternalFlashBanks(const PROJ_FLASH* pFlash);
/* Replaces all banks by the internal banks of pCpu's device. */
void APP_SetBanksFromDevice(const PROJ_CPU* pCpu, PROJ_FLASH* pFlash);
int  APP_IsListedDevice(const MCUDB_DEVICE_INFO* pDevice);  /* 0 for core types 17 and 18 */
/* "", "%d Bytes", "%d KB" or (whole MB of 10 MB and more) "%d MB". */
void APP_FormatSize(char* sBuf, uint32_t BufSize, uint32_t NumBytes);
/* "%d Sector%s, %d Range%s:" and a line per selected range (2048 characters). */
void APP_GetBankRangeSummary(int BankIndex, const PROJ_FLASH_BANK* pBank, char* sBuf, uint32_t BufSize);
/* The bank-information jobs' result record: the layout of one bank and its texts. */
typedef struct APP_BANK_INFO {
  char acRangeSummary[2048];  /* "%d Sector%s, %d Range%s:" and the selected ranges */
  char acSectorLayout[2048];  /* one line per sector region (APP_GetBankSectorSummary) */
  union {
    MCUDB_DEVICE_INFO Mcu;    /* internal bank: its device */
    FLASHDEV_INFO     Chip;   /* external bank without auto-detection: its chip */
  } Device;
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];  /* internal bank: its layout with its loader */
  const FLASH_SECTOR_REGION* paRegions;  /* aRegions or the chip's regions (FLASH_MAX_REGIONS, count 0 ends); null: none */
  uint32_t FlashSize;         /* external bank without auto-detection: the chips' size; else 0 */
  uint32_t NumSectors;
} APP_BANK_INFO;
/* The sector layout text into acSectorLayout: one line per region of
 * paRegions ("Gap" lines before regions with an offset), from the device
 * bank's base (internal bank) or 0; nothing for an auto-detected bank. */
void APP_GetBankSectorSummary(int BankIndex, const PROJ_FLASH_BANK* pBank, APP_BANK_INFO* pResult);

/* Job 53: the loaders the library offers for a device bank. */
typedef struct APP_LOADER_ENTRY {
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
  MCUDB_LOADER_INFO   Info;
  const char*         sName;        /* the library's text */
  uint32_t            NumSectors;
  int32_t             LoaderIndex;  /* the index the library names it under */
  uint32_t            BankSize;     /* 0 when unknown */
} APP_LOADER_ENTRY;
typedef struct APP_LOADER_LIST {
  char              acBankName[64];
  APP_LOADER_ENTRY* paEntries;   /* the caller's array */
  uint32_t          BankAddr;
  uint32_t          Capacity;    /* entries the array holds */
  uint32_t          NumLoaders;  /* every loader the library names, also beyond the capacity */
} APP_LOADER_LIST;
/* Fills the list for bank BankIndex of MCU-database device DeviceIndex; a
 * loader whose information the library refuses is left out. */
void APP_GetFlashLoaderInfoJob(APP_LOADER_LIST* pList, int BankIndex, int DeviceIndex);

/* Reports every pair of overlapping banks (heading first, "----------"
 * last): the number of reports, 0 when no banks overlap. */
int  APP_CheckBankOverlap(const PROJ_FLASH* pFlash);

/* Whether the image lies inside the selected sectors of the project's banks
 * (an auto-detected bank counts with its whole range, a disabled bank too:
 * the flash loop reports its bytes): 0 fits, or was moved
 * there after the user agreed to the offered relocation; -1 does not fit
 * (reported). */
int  APP_CheckDataFitsSectors(MEMAREA* pImg);
/* The index of the first range of the image that, moved by Offset, does not
 * lie wholly inside one range of the selected sectors; -1 when all fit, 0
 * when the selected sectors cannot be determined. */
int  APP_FindUnfitRange(MEMAREA* pImg, int64_t Offset);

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
