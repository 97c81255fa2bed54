/*
 * FLASHDB: the SPI flash-device database: the SPI NOR, FRAM and EEPROM
 * chips the programmer knows, in two lists (the EEPROM list, and one list
 * of the NOR and FRAM devices), custom devices first, then the built-in
 * ones. Lookups return the first match, so a custom device wins over a
 * built-in one. The project file names an EEPROM device by its name.
 *
 *   int i = FLASHDB_FindEepromByName("M95M02");   // -1 when none
 *   const char* s = FLASHDB_GetEepromName(i);
 *
 * The lists are filled once at start (worker thread) and read-only
 * afterwards; FLASHDB_Free empties both at exit.
 */
#ifndef FLASHDB_H
#define FLASHDB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct FLASHDB_SPI_API;    /* a built-in command set (17 bytes) */
struct FLASHDB_QSPI_INFO;  /* a built-in quad-mode configuration */
struct FLASHDB_ID_INFO;    /* a built-in extended ID check */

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
/* Empties both lists and frees their devices. */
void FLASHDB_Free(void);

#ifdef __cplusplus
}
#endif

#endif
