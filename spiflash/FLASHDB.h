/*
 * FLASHDB: the SPI flash-device database: the SPI NOR, FRAM and EEPROM
 * chips the programmer knows, in two lists (the EEPROM list, and one list
 * of the NOR and FRAM devices), custom devices first, then the built-in
 * ones. Lookups return the first match, so a custom device wins over a
 * built-in one. The project file names an EEPROM device by its name.
 *
 *   FLASHDB_Init("/opt/zelvo/ETC/ParviSPI/Flash.xml");  // custom files, then the built-in one
 *   int i = FLASHDB_FindById(0x1840EF, abId, 6);        // -1 when none
 *   FLASHDB_SelectDevice(i, 1);                         // into the open project
 *   int e = FLASHDB_FindEepromByName("M95M02");         // -1 when none
 *
 * The devices come from XML files: custom ones from "FlashDevices" in the
 * user's application-data folder (and up to four folder levels below it),
 * then the built-in file; every problem is reported through the
 * application's error output and loading goes on with the next element or
 * file. The lists are filled once at start (worker thread) and read-only
 * afterwards; FLASHDB_Free empties both at exit. The selected index may be
 * read and set from any thread.
 */
#ifndef FLASHDB_H
#define FLASHDB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#include "SPI_STEP.h"

/* A built-in command set: the first 17 bytes of SPI_FLASH_PARAMS. */
typedef struct FLASHDB_SPI_API {
  uint8_t CmdWriteEnable, CmdWriteDisable, CmdReadID, CmdReadStatus, CmdWriteStatus, CmdReadData, CmdWritePage,
      CmdEraseSector, CmdEraseBulk, CmdEnter4ByteMode, CmdExit4ByteMode, NumAddrBytes, Dedicated4BAddrMode,
      StatusIsReadyBit, StatusBitPos, CmdInitPageProg, CmdInitErase;
} FLASHDB_SPI_API;

typedef struct FLASHDB_QUAD_CMDS {
  uint8_t CmdReadDataQuad, CmdWritePageQuad, NumDummyCyclesQuad;
} FLASHDB_QUAD_CMDS;

/* A built-in quad-mode configuration: commands, the quad-enable steps and
 * the lanes of command and address. */
typedef struct FLASHDB_QSPI_INFO {
  const FLASHDB_QUAD_CMDS* pCmds;
  const SPI_STEP*          paSteps;
  uint32_t                 NumSteps;
  uint8_t                  RdCmdTransferMode, WrCmdTransferMode, RdAddrTransferMode, WrAddrTransferMode;
} FLASHDB_QSPI_INFO;

/* A built-in extended ID check: the bytes read must equal the expected
 * ones under the mask. */
typedef struct FLASHDB_ID_INFO {
  const uint8_t* pExpected;
  const uint8_t* pMask;
  uint32_t       NumBytes;
} FLASHDB_ID_INFO;

/* One device of the database. */
typedef struct FLASHDB_DEVICE {
  uint32_t Id : 24;               /* the three ID bytes: first byte read in bits 0-7 */
  uint32_t Ignore2ndIdByte : 1;   /* the second ID byte is not compared */
  uint32_t PageSizeShift : 5;     /* log2 of the page size */
  uint32_t : 2;
  uint32_t SectSizeShift : 5;     /* log2 of the sector size */
  uint32_t DevSizeShift : 5;      /* log2 of the device size */
  uint32_t StatRegFormat : 4;     /* status-register format 0..15 */
  uint32_t Type4BMode : 3;        /* 4-byte address handling 0..3 */
  uint32_t : 15;
  const struct FLASHDB_SPI_API*   pSpiApi;
  const char*                     sVendor;
  const char*                     sName;
  const struct FLASHDB_QSPI_INFO* pQspiInfo;  /* or null */
  const struct FLASHDB_ID_INFO*   pIdInfo;    /* or null */
  uint32_t                        FlashType;  /* 1 NOR, 2 FRAM, 3 EEPROM: the list it is in */
} FLASHDB_DEVICE;

/* Loads the custom files, then the built-in file: the built-in file's result. */
int FLASHDB_Init(const char* sBuiltInPath);
/* Loads one file (Custom: its devices count as custom ones): 0 when the
 * whole file was walked, -1 when it cannot be parsed or its structure is
 * wrong (devices added before stay). */
int FLASHDB_LoadXml(const char* sPath, int Custom);

/* The index of the first NOR/FRAM entry matching the ID read from a chip
 * (Id: the first three bytes, first in bits 0-7; abId/NumBytes: all bytes
 * read, for the entries with an extended ID check); -1 when none. The
 * EEPROM list is never searched. */
int FLASHDB_FindById(uint32_t Id, const uint8_t* abId, uint32_t NumBytes);
/* The entry after Index when it exists and has the same three ID bytes,
 * else Index itself (-1 for an index that is no entry). */
int FLASHDB_GetFollowingSameId(int Index);

/* Makes NOR/FRAM entry Index the selected device and, with Apply set,
 * writes its parameters into the open project's chip description (the
 * project is marked modified only when something changed). 0, or -1 for an
 * index that is no entry and for a quad project the device cannot
 * configure (the selection is cleared then). (-1, 0) clears the selection. */
int FLASHDB_SelectDevice(int Index, int Apply);
int FLASHDB_GetSelectedIndex(void);  /* -1: none */

/* Entry Index of the NOR/FRAM list / of the EEPROM list into *pDevice (its
 * texts belong to the database): 0, or -1 for null or an index beyond the
 * list. Callers enumerate a list with 0, 1, 2, ... until -1. */
int FLASHDB_GetDevice(int Index, FLASHDB_DEVICE* pDevice);
int FLASHDB_GetEepromDevice(int Index, FLASHDB_DEVICE* pDevice);
/* The name of EEPROM entry Index, null beyond the list. */
const char* FLASHDB_GetEepromName(int Index);
/* The index of the first EEPROM entry of that name (ASCII case ignored),
 * -1 when none (also for null). */
int FLASHDB_FindEepromByName(const char* sName);
/* Commands (the 17 command bytes), SectorSizeShift, PageSizeShift and
 * NumPages of pParams from the EEPROM entry pParams->DeviceIndex; an index
 * that names no EEPROM entry leaves the record unchanged. */
void SPI_ApplyEepromDevice(struct SPI_FLASH_PARAMS* pParams);
/* Empties both lists, frees their devices and clears the selection. */
void FLASHDB_Free(void);

#ifdef __cplusplus
}
#endif

#endif
