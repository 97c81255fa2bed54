/*
 * FLASHDEV_Internal: the parts of FLASHDEV its files and tests share: the
 * chip-name alias table and the sector-layout reader.
 */
#ifndef FLASHDEV_INTERNAL_H
#define FLASHDEV_INTERNAL_H

#include <stdint.h>

#include "FLASH_Internal.h"

#include "FLASHDEV.h"

typedef FLASH_NAME_MAP FLASHDEV_ALIAS;
uint32_t              FLASHDEV_GetNumAliases(void);
const FLASHDEV_ALIAS* FLASHDEV_GetAlias(uint32_t Index);  /* null beyond the table */
/* The current name of sName (compared ignoring case), or sName itself. */
const char*           FLASHDEV_GetCurrentName(const char* sName);

/* Parses the text of a list file (NUL-terminated, cut in place), appending
 * its chips: 0, or -1 when the list cannot grow. */
int  FLASHDEV_ParseText(char* sText);
/* Empties the list (the next use sets it up again); for tests and fuzzing. */
void FLASHDEV_Reset(void);

/* Reads a layout text ("2000[8];10000[31],100000;") into regions (all 8
 * cleared first); groups after the eighth and text behind the last ";" are
 * ignored. */
void FLASHDEV_ParseLayout(const char* sLayout, FLASH_SECTOR_REGION* paRegions);

#endif
