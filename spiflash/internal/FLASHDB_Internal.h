/*
 * How the database's lists are filled: one device at a time, custom files
 * first, in file order.
 */
#ifndef FLASHDB_INTERNAL_H
#define FLASHDB_INTERNAL_H

#include "FLASHDB.h"

/* Appends a copy of the device (its texts copied too) to the list of its
 * FlashType (3: the EEPROM list, else the NOR/FRAM list); a custom device
 * counts among the list's leading custom entries. 0, or -1 when out of
 * memory or for null. */
int FLASHDB__AddDevice(const FLASHDB_DEVICE* pDevice, int Custom);
/* The number of leading custom entries of a list (3: EEPROM, else NOR/FRAM). */
int FLASHDB__GetNumCustom(uint32_t FlashType);

/* The built-in device of the list of that type (3: EEPROM, else NOR/FRAM)
 * that a custom device with the same ID and name (ASCII case ignored)
 * replaces: its name (the override line is logged), or null. */
const char* FLASHDB__FindOverridden(uint32_t Id, const char* sName, uint32_t FlashType);
/* Entry Index of the NOR/FRAM list itself, or null. */
const FLASHDB_DEVICE* FLASHDB__GetNorDevice(int Index);
int FLASHDB__GetNumNorDevices(void);

/* The built-in tables: the row of that name (ASCII case ignored), or null. */
const FLASHDB_SPI_API*   FLASHDB__FindSpiApi(const char* sName);
const FLASHDB_QSPI_INFO* FLASHDB__FindQspiInfo(const char* sName);
const FLASHDB_ID_INFO*   FLASHDB__FindIdInfo(const char* sName);
/* The value of a status-register format / 4-byte mode name, or -1. */
int FLASHDB__FindStatRegFormat(const char* sName);
int FLASHDB__FindType4BMode(const char* sName);
#define FLASHDB_4B_NONE       0
#define FLASHDB_4B_EXTRA_CMDS 1
#define FLASHDB_4B_ENTER_EXIT 2
#define FLASHDB_4B_4BCMD      3

/* Clears the selection (FLASHDB_Free). */
void FLASHDB__ClearSelection(void);

#endif
