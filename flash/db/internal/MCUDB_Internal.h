/*
 * MCUDB_Internal: what the parts of MCUDB share and its tests reach: the
 * report helper, the `FlashDevice` reader both loader parsers use, the
 * "PCV2" container reader and the device-name rename table.
 */
#ifndef MCUDB_INTERNAL_H
#define MCUDB_INTERNAL_H

#include <stdint.h>

#include "FLASH_Internal.h"

#include "MCUDB.h"

/* Reports one formatted error text through the request's callback. */
void MCUDB_Report(const MCUDB_PARSE_PARA* pPara, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
/* Reports through a bare callback and its context. */
void MCUDB_ReportTo(FLASH_REPORT_FUNC* pfReport, void* pContext, const char* sFormat, ...)
    __attribute__((format(printf, 3, 4)));

#define MCUDB_FD_FIXED_SIZE   160  /* FlashDevice bytes before its sector list */
#define MCUDB_FD_VERSION      0x0101
#define MCUDB_MSG_TOO_LARGE   "Specified flashloader exceeds max. size of 512 KB."
#define MCUDB_MSG_FD_OUTSIDE  "Algo error: FlashDevice lies outside the loader image."

/* Reads a `FlashDevice` of FDSize bytes at pFD (all inside the caller's
 * buffer) into the result: version, sector list (at most NumEntries
 * entries of the record itself), regions, page size, erased value and
 * time-outs; Swap reads version, device address, page size and the sector
 * list byte-swapped. The number of sector entries read (end mark
 * included), or -1 after the refusal was reported. */
int MCUDB_ReadFlashDevice(const MCUDB_PARSE_PARA* pPara, const uint8_t* pFD, uint32_t FDSize, int Swap,
                          MCUDB_CMSIS_INFO* pInfo);

/* Runs a parser on the request: the result is cleared first, and cleared
 * (its image freed) again when the parser fails. 0 or -1. */
int MCUDB_RunParser(const MCUDB_PARSE_PARA* pPara, int (*pfParse)(const MCUDB_PARSE_PARA*, MCUDB_CMSIS_INFO*));

/* Sector entries of a `FlashDevice` of FDSize bytes (unsigned arithmetic,
 * as the record gives it); above MCUDB_MAX_SECTOR_ENTRIES it is refused. */
int MCUDB_CheckNumEntries(const MCUDB_PARSE_PARA* pPara, uint64_t FDSize, uint32_t* pNumEntries);

/* The loader image length: the image without the unused tail of the
 * sector list (DescSize bytes hold the `FlashDevice` with UsedEntries
 * entries, Span the whole image). 0 and the length, or -1 after the refusal. */
int MCUDB_TrimImage(const MCUDB_PARSE_PARA* pPara, uint64_t Span, uint64_t DescSize, uint32_t UsedEntries,
                    uint32_t* pLength);

/* One table entry per library device index, filled on first use. */
typedef struct MCUDB_ENTRY {
  uint32_t        Loaded;        /* 1 once filled */
  int32_t         ManuIndex;     /* manufacturer in the manufacturer pool */
  int32_t         NameIndex;     /* device name in the name pool */
  uint32_t        DLLIndex;      /* library device index */
  uint32_t        CoreId;
  uint32_t        ExpectedCoreId;  /* field 16 of the library record */
  uint32_t        RAMAddr;
  uint32_t        RAMSize;
  uint8_t         Endian;
  MCUDB_BANK_INFO aBank[MCUDB_MAX_BANKS];
  const char*     sScriptFile;   /* the pointer at 2392 of the library record */
  const char*     sGuideText;    /* the device-specific guide text of the library record, or null */
} MCUDB_ENTRY;

/* The entry of a library index, loaded first when needed; null when the
 * index is invalid (or the library does not answer it). */
MCUDB_ENTRY* MCUDB_GetEntry(int Index);
/* The library's entry 59, resolved once; null when missing. */
ZELVO_ENTRY_LOADER_INFO* MCUDB_GetLoaderInfoEntry(void);
/* Frees the loader-information cache (at exit). */
void MCUDB_FreeLoaderCache(void);
/* A parse request for a loader described by a loader information. */
void MCUDB_MakeParsePara(const MCUDB_LOADER_INFO* pLoader, MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport,
                         void* pContext, MCUDB_PARSE_PARA* pPara);
/* Copies a parsed loader, its image included: 0, or -1 (dest cleared). */
int  MCUDB_CopyCMSISInfo(MCUDB_CMSIS_INFO* pDest, const MCUDB_CMSIS_INFO* pSrc);

/* Device-name renames: rows {old name, current name}. */
typedef FLASH_NAME_MAP MCUDB_RENAME;
uint32_t            MCUDB_GetNumRenames(void);
const MCUDB_RENAME* MCUDB_GetRename(uint32_t Index);  /* null beyond the table */
/* The current name of sName (compared ignoring case), or sName itself. */
const char*         MCUDB_GetCurrentName(const char* sName);

#endif
