/*
 * MCUDB: the MCU device database and the flash-loader parsers. The program
 * knows no microcontroller by itself: the probe library lists the devices
 * with their flash banks and loaders. MCUDB counts the library's devices at
 * start, fills a compact table entry per device on first use, maps old
 * device names to current ones, and answers questions about a bank with a
 * given loader (sector layout, size, sectors) through the library's
 * loader-information entry (59), with a cache for one device. Loaders of the
 * CMSIS kind (type codes 8 and 12) are parsed from an ELF file, an ELF image
 * or a compressed "KFLC" container into a MCUDB_CMSIS_INFO; for the
 * library's own RAM-code loaders an ALGO_INFO is built from the loader's
 * "PCV2" parameter container.
 *
 *   MCUDB_Init();
 *   int i = MCUDB_FindDevice("SIM-CM4F");
 *   FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS];
 *   MCUDB_GetBankSectorLayout(i, 0, "Default", a, pfReport, pContext);
 *
 * Device indices are the library's. "Loader" is a loader name as the
 * library knows it ("Default" for the bank's default loader). Error texts go
 * to a report callback (context, level 2, text); a null callback drops them.
 * The database has no lock: it is used by one thread (the worker) only.
 */
#ifndef MCUDB_H
#define MCUDB_H

#include <stdint.h>

#include "FLASH.h"
#include "ZELVO_API.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MCUDB_MAX_BANKS          16    /* banks of a device record */
#define MCUDB_MAX_PROBED_BEYOND  1024  /* indices probed beyond the reported count */
#define MCUDB_MAX_LOADER_SIZE    0x80000u  /* 512 KB: largest loader image */
#define MCUDB_MAX_SECTOR_ENTRIES 512   /* entries of a FlashDevice sector list */

/* Results of MCUDB_GetAlgoInfo (also MCUDB_GetCFIConfig's reasons). */
#define MCUDB_ERR_NO_CONTAINER (-1)  /* no "PCV2" container (or another failure) */
#define MCUDB_ERR_NO_ENTRIES   (-2)  /* the container holds no entries */
#define MCUDB_ERR_NO_ENTRY     (-3)  /* the entry is missing */
#define MCUDB_ERR_TOO_SHORT    (-4)  /* the entry's data is too short (or its size unreadable) */

/* Filled by the library's entry 59 (128 bytes). */
typedef ZELVO_LOADER_INFO MCUDB_LOADER_INFO;

/* A parsed CMSIS or KFL loader. */
typedef struct MCUDB_CMSIS_INFO {
  uint32_t    PageSize;        /* FlashDevice page size */
  uint8_t     IsAArch64;       /* 64-bit loader image */
  uint8_t     GoIntEn;         /* interrupts stay enabled while the loader runs */
  uint32_t    Flags;           /* KFL flags */
  uint32_t    MaxEraseBlock;   /* largest erase block, 0 = none */
  uint8_t     ErasedValue;     /* content of erased flash */
  int32_t     aEntryOff[FLASH_NUM_LDR_ENTRIES];  /* FLASH_LDR_ORDER_CMSIS_INFO, from the image start; -1 = absent */
  uint32_t    DataAddr;        /* the loader's data segment */
  uint32_t    ImageAddr;       /* where the image starts: its lowest section, a container's load address */
  uint32_t    ProgramTimeout;  /* ms */
  uint32_t    EraseTimeout;    /* ms */
  uint8_t*    pImage;          /* the RAM image (SYS_MEM block owned by whoever holds the record) */
  uint32_t    ImageSize;
  const char* sScriptRef;      /* the loader's script reference, from the request */
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];
} MCUDB_CMSIS_INFO;

/* A parse request. */
typedef struct MCUDB_PARSE_PARA {
  const char*                sPath;          /* loader file (type 8) */
  const FLASH_SECTOR_REGION* paDescRegions;  /* regions of the loader description, or null */
  const char*                sScriptRef;     /* copied into the result */
  MCUDB_CMSIS_INFO*          pInfo;          /* filled (cleared first) */
  const void*                pImage;         /* loader image in memory (type 12) */
  uint32_t                   AlgoType;       /* 8 or 12 */
  uint32_t                   ImageSize;
  uint32_t                   LoaderFlags;    /* bit 0: layout from the loader description */
  FLASH_REPORT_FUNC*         pfReport;       /* receives each refusal; may be null */
  void*                      pReportContext;
} MCUDB_PARSE_PARA;

/* One flash bank with its default loader: the library's two bank parts,
 * then two fields of the program. */
typedef struct MCUDB_BANK_INFO {
  const char*                sName;
  const char*                sLoader;     /* loader file path (type 8) */
  uint32_t                   AlgoType;    /* 0 ends the bank list */
  uint32_t                   BaseAddr;
  const FLASH_SECTOR_REGION* paRegions;
  const ALGO_INFO*           pAlgoInfo;   /* may be null */
  ZELVO_DEVICE_BANK_IMAGES   Images;      /* RAM-code and loader images, kept and handed on */
  uint8_t                    HasSectorInfo;  /* cleared when the loader reports its layout at run time */
  MCUDB_CMSIS_INFO*          pCMSISInfo;  /* the parsed default loader (the database's), or null */
} MCUDB_BANK_INFO;

typedef struct MCUDB_DEVICE_INFO {
  ZELVO_DEVICE_INFO Lib;        /* the library's record (names from the database) */
  uint32_t          DLLIndex;   /* library device index */
  MCUDB_BANK_INFO   aBank[MCUDB_MAX_BANKS + 1];  /* banks, then a cleared record */
} MCUDB_DEVICE_INFO;

/*********************************************************************
 * Database
 */
/* Counts the library's devices (probing at most MCUDB_MAX_PROBED_BEYOND
 * indices past the reported count) and allocates the table: 0, or -1 when
 * the table cannot be allocated (every query then answers "invalid"). A
 * second call starts over. MCUDB_Exit frees everything (also at exit). */
int  MCUDB_Init(void);
void MCUDB_Exit(void);
int  MCUDB_GetNumDevices(void);  /* what the library reported */
int  MCUDB_GetNumEntries(void);  /* table entries (at least that many) */
/* The library's index of the name after renaming; negative when unknown. */
int  MCUDB_FindDevice(const char* sName);
/* Names live in string pools: a returned text (also those in a device
 * record) stays valid until the next table entry is filled; copy it to keep
 * it. Null when the index is invalid. */
const char* MCUDB_GetManufacturer(int Index);
const char* MCUDB_GetDeviceName(int Index);
/* "<manufacturer> <name>", a part equal to "Unspecified" or "Unknown" (any
 * case) dropped, "Unspecified" when both are; -1 for a null or empty buffer
 * or an invalid index (the buffer is cleared first). */
int  MCUDB_GetDeviceDisplayName(int Index, char* sBuf, uint32_t BufSize);
int  MCUDB_GetDLLIndex(int Index);  /* -1 when invalid */
/* Fills the record (cleared first) and parses the default CMSIS loader of
 * each bank that has an ALGO_INFO; 0 or -1. */
int  MCUDB_GetDeviceInfo(int Index, MCUDB_DEVICE_INFO* pInfo, FLASH_REPORT_FUNC* pfReport, void* pContext);
const MCUDB_BANK_INFO* MCUDB_GetBankInfo(int Index, uint32_t Bank);  /* null when there is none */
int  MCUDB_GetNumBanks(int Index);        /* 0..16; 0 when invalid */
int  MCUDB_HasFlashBanks(int Index);      /* 1, 0, -1 when invalid */
int  MCUDB_AlgoUsesCPUClock(int Index);   /* 1, 0, -1 when invalid */
int  MCUDB_HasSecureFunc(int Index);      /* 1, 0, -1 when invalid */

/* Loader information of a bank through entry 59 (cached per bank for one
 * device); with pCMSIS a CMSIS-type loader is parsed into it. 0 or -1. A
 * filled pCMSIS owns its image: free it with MCUDB_FreeCMSISInfo. */
int  MCUDB_GetLoaderInfo(int Index, uint32_t Bank, const char* sLoader, MCUDB_LOADER_INFO* pLoader,
                         MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport, void* pContext);
/* As MCUDB_GetLoaderInfo, and builds an ALGO_INFO from the loader's "PCV2"
 * container when the library gives none: 0 or MCUDB_ERR_*. A built record
 * (flag 0x2000) is attached to pLoader->pAlgoInfo even when the container
 * fails; free it with FLASH_FreeAlgoInfoCopy. */
int  MCUDB_GetAlgoInfo(int Index, uint32_t Bank, const char* sLoader, MCUDB_LOADER_INFO* pLoader,
                       MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport, void* pContext);
/* Parses the CMSIS-type loader a filled loader information describes. */
int  MCUDB_ParseCMSISLoader(const MCUDB_LOADER_INFO* pLoader, MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport,
                            void* pContext);
/* Fills the external part of the create parameters from the loader's
 * "FLASH_CFIConfig" (AutoDetect 1, chips, bits, the word, extra code 0): 0
 * or -1. */
int  MCUDB_GetCFIConfig(FLASH_ALGO_CREATE_PARA* pPara, const MCUDB_LOADER_INFO* pLoader);

/* The loader part of the create parameters from a parsed loader (the
 * image stays the record's): 0, or -1 for null arguments. */
int  MCUDB_GetLoaderPara(const MCUDB_CMSIS_INFO* pInfo, FLASH_ALGO_CREATE_PARA* pPara);

/* The layout of a bank with a loader: the parsed loader's regions for types
 * 8 and 12, else the loader information's. */
int  MCUDB_GetBankSectorLayout(int Index, uint32_t Bank, const char* sLoader, FLASH_SECTOR_REGION* paRegions,
                               FLASH_REPORT_FUNC* pfReport, void* pContext);  /* 8 regions out; 0 or -1 */
int  MCUDB_GetBankSize(int Index, uint32_t Bank, const char* sLoader, int WithGaps, FLASH_REPORT_FUNC* pfReport,
                       void* pContext);  /* -1 on failure */
int  MCUDB_GetBankNumSectors(int Index, uint32_t Bank, const char* sLoader, FLASH_REPORT_FUNC* pfReport,
                             void* pContext);  /* 0 on failure */
int  MCUDB_GetSectorInfo(int Index, uint32_t Bank, const char* sLoader, uint32_t BaseAddr, uint32_t Sector,
                         uint32_t* pAddr, uint32_t* pSize, FLASH_REPORT_FUNC* pfReport, void* pContext);
int  MCUDB_AddBankSectorsToMemArea(int Index, uint32_t Bank, const char* sLoader, uint32_t BaseAddr, MEMAREA* pImg,
                                   const uint8_t* pBitmap, uint32_t NumBits, FLASH_REPORT_FUNC* pfReport,
                                   void* pContext);

/*********************************************************************
 * Loader parsers (every refusal reported once through the request's
 * callback; -1 leaves the result cleared and owning nothing)
 */
/* Type 12 with an image that begins with "KFLC": the container, else the ELF parser. */
int  MCUDB_ParseLoader(const MCUDB_PARSE_PARA* pPara);
int  MCUDB_ParseCMSISElf(const MCUDB_PARSE_PARA* pPara);
int  MCUDB_ParseKFLContainer(const MCUDB_PARSE_PARA* pPara);
/* Frees the record's image and clears it; null is ignored. */
void MCUDB_FreeCMSISInfo(MCUDB_CMSIS_INFO* pInfo);
/* The entry's offset from the image start, -1 when absent. */
int32_t MCUDB_GetEntryOffset(const MCUDB_CMSIS_INFO* pInfo, FLASH_LDR_ENTRY Entry);

/* The data of a named entry of a "PCV2" container of Size bytes: 0 with the
 * data and its size (both inside the container), or MCUDB_ERR_NO_CONTAINER,
 * _NO_ENTRIES, _NO_ENTRY, _TOO_SHORT (data shorter than MinSize, a size
 * attribute of more than 4 bytes, data outside the container). */
int MCUDB_FindPCV2Entry(const void* pContainer, uint32_t Size, const char* sName, uint32_t MinSize,
                        const uint8_t** ppData, uint32_t* pDataSize);

#ifdef __cplusplus
}
#endif

#endif
