/*
 * FLASHDEV: the external flash-device list, the parallel NOR chips a flash
 * bank outside the microcontroller may hold. The list is read at start-up
 * from the semicolon-separated text file "ETC/Parvi/Flash.csv" below the
 * program's folder; entry 0 stands for no particular chip. Old chip names
 * map to current ones, chips are found by name, and a chip's sector layout
 * answers the questions of the project's external banks through the
 * sector-region arithmetic of FLASH.h.
 *
 *   char acErr[256];
 *   if (FLASHDEV_ReadFile(sPath, acErr, sizeof(acErr)) != 0) { report(acErr); }
 *   int i = FLASHDEV_FindDevice("S29GL064N");
 *
 * File: a header line, then one chip per line with at least 22 fields
 * (manufacturer; name; 16-bit id and 8-bit id in hex; skip flag; algorithm
 * code; variant; data width; flags B, C, A, D; nine unused fields; sector
 * layout such as "2000[8];10000[31];"). Everything is torn down at program
 * exit, after which the functions fail. One thread at a time (the worker).
 */
#ifndef FLASHDEV_H
#define FLASHDEV_H

#include <stdint.h>

#include "FLASH.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One chip as handed to callers (128 bytes). */
typedef struct FLASHDEV_INFO {
  const char* sManu;        /* manufacturer */
  const char* sName;        /* device name (what projects store) */
  uint32_t    Id8;          /* id in 8-bit organisation (column 4) */
  uint32_t    Id16;         /* id in 16-bit organisation (column 3) */
  uint8_t     AlgoCode;     /* handed with the variant to the probe library */
  uint8_t     AlgoVariant;
  uint8_t     DataWidth;    /* widest bus width in bits */
  uint8_t     FlagA;        /* bit 0 of A..D: option bits 1..4 of the programmer files */
  uint8_t     FlagB;
  uint8_t     FlagC;
  uint8_t     FlagD;
  FLASH_SECTOR_REGION aRegions[FLASH_MAX_REGIONS];  /* a zero count ends the layout */
} FLASHDEV_INFO;

/* Reads and parses the file, appending its chips: 0, or -1 with the reason
 * in the buffer (cleared first). */
int FLASHDEV_ReadFile(const char* sPath, char* sError, uint32_t ErrorSize);
int FLASHDEV_GetNumDevices(void);              /* entries; 0 when not set up */
/* Index of the first chip named sName (after renaming, case ignored), -1. */
int FLASHDEV_FindDevice(const char* sName);
/* Texts of entry i (also those of FLASHDEV_INFO), valid until the next file
 * is read; null when out of range. */
const char* FLASHDEV_GetManufacturer(int Index);
const char* FLASHDEV_GetDeviceName(int Index);
int FLASHDEV_GetDeviceInfo(int Index, FLASHDEV_INFO* pInfo);  /* 0, -1 for null or out of range */
uint32_t FLASHDEV_GetNumSectors(int Index);    /* 0 when out of range */
/* Size of Index's chip times the chips side by side (0 when out of range). */
uint32_t FLASHDEV_GetFlashSize(int Index, uint32_t NumChips, int WithGaps);
/* Address and size of a sector for a bank at BaseAddr (outputs 0 first); -1. */
int FLASHDEV_GetSectorInfo(int Index, uint32_t BaseAddr, uint32_t NumChips, uint32_t Sector, uint32_t* pAddr,
                           uint32_t* pSize);
/* FLASH_AddSectorsToMemArea for the chip; -1 for a null image or out of range. */
int FLASHDEV_AddSectorsToMemArea(int Index, uint32_t BaseAddr, uint32_t NumChips, MEMAREA* pImg,
                                 const uint8_t* pBitmap, uint32_t NumBits);

#ifdef __cplusplus
}
#endif

#endif
