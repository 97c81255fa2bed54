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

#endif
