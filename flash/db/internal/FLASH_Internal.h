/*
 * FLASH_Internal: helpers the flash databases share inside the module.
 */
#ifndef FLASH_INTERNAL_H
#define FLASH_INTERNAL_H

#include <stdint.h>

/* A row of a name table: an old name and the name it goes by now. */
typedef struct FLASH_NAME_MAP {
  const char* sOld;
  const char* sNew;
} FLASH_NAME_MAP;

/* The current name of sName in the table (old names compared ignoring
 * ASCII case), or sName itself when no row matches; null for null. */
const char* FLASH_MapName(const FLASH_NAME_MAP* paMap, uint32_t NumRows, const char* sName);

#endif
