/*
 * DEVSEL: the records of the target device chooser (CDeviceSelectionDialog).
 * The caller hands the chooser an array of DEVSEL_DEVICE rows (the flash
 * programmer's MCU device list is exactly this array) and reads a
 * DEVSEL_RESULT after exec().
 *
 *   CDeviceSelectionDialog Dlg(this, paList, NumDevices, Position);
 *   Dlg.exec(); DEVSEL_RESULT r = Dlg.GetResult();  // r.DeviceIndex -1: nothing chosen
 *
 * A row can be filled from the probe library's device information:
 *
 *   ZELVO_DEVICE_INFO Info = {}; Info.SizeOfStruct = sizeof(Info);
 *   if (ZELVO_DEVICE_GetInfo(i, &Info) == 0) { DEVSEL_SetDeviceFromDLLInfo(&paList[n++], &Info); }
 *
 * This header is free of Qt: the worker code that builds the list includes
 * it. The layouts are fixed (the offsets are checked below).
 */
#ifndef DEVSEL_H
#define DEVSEL_H

#include <stddef.h>
#include <stdint.h>

#include "ZELVO_API_TYPES.h"

#define DEVSEL_NAME_SIZE       128  /* acDevice, acManufacturer and DeviceName, NUL included */
#define DEVSEL_FLASH_TEXT_SIZE 256
#define DEVSEL_MAX_REGIONS     1024  /* sector regions read per bank of a device record */

/* One device of the chooser's list. */
typedef struct DEVSEL_DEVICE {
  char     acDevice[DEVSEL_NAME_SIZE];        /* device name; at most 127 characters are read */
  char     acManufacturer[DEVSEL_NAME_SIZE];  /* manufacturer, compared as exact text */
  char     acFlashSize[DEVSEL_FLASH_TEXT_SIZE];  /* the banks' sizes joined by " + ", "-" without flash */
  uint32_t CoreId;     /* the probe library's core code; named by UTIL_GetCoreName */
  uint32_t Spare;      /* copied by the list builder from the device record; not read by the chooser */
  uint32_t FlashSize;  /* total flash in bytes (the sum of acFlashSize's banks); sort key of "Flash Size" */
  uint32_t RAMAddr;    /* carried, not shown */
  uint32_t RAMSize;    /* carried, not shown */
  int32_t  DeviceId;   /* the caller's id of the device (the flash programmer: its MCU database index) */
} DEVSEL_DEVICE;

/* The chooser's answer. */
typedef struct DEVSEL_RESULT {
  uint8_t Accepted;     /* 1 after OK or activating a row, 0 after Cancel or closing */
  int32_t DeviceId;     /* of the chosen row, -1 none */
  int32_t CoreId;       /* -1 none */
  int32_t DeviceIndex;  /* position of the chosen row in the input array, -1 none */
  char    DeviceName[DEVSEL_NAME_SIZE];  /* empty when none */
} DEVSEL_RESULT;

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the row from one record of the probe library (the row is cleared
 * first): name and manufacturer (at most 127 characters each, empty for a
 * null text), CoreId from the record's core id, Spare, RAMAddr and RAMSize
 * from its three values at offsets 20, 24 and 36, DeviceId 0, and the
 * flash text and total of DEVSEL_CollectFlashBanks (a total beyond 32 bits
 * is kept as 0xFFFFFFFF). A null record gives an empty row with "-". */
void DEVSEL_SetDeviceFromDLLInfo(DEVSEL_DEVICE* pDevice, const ZELVO_DEVICE_INFO* pInfo);
/* The sizes of the record's flash banks: the banks up to the first without
 * a name (at most its 16), those with a sector-region list, formatted by
 * DEVSEL_FormatFlashSizes. The total, also in *pTotal (may be null). */
uint64_t DEVSEL_CollectFlashBanks(const ZELVO_DEVICE_INFO* pInfo, char* sText, uint32_t TextSize, uint64_t* pTotal);
/* NumBanks region lists (each ends at a region without sectors, at most
 * DEVSEL_MAX_REGIONS read): each bank's size (sectors times sector size)
 * as UTIL_FormatSize gives it, joined by " + " and bounded by TextSize;
 * "-" and 0 without banks. Returns the sum of the bank sizes; a null text
 * gives the sum alone. */
uint64_t DEVSEL_FormatFlashSizes(const ZELVO_FLASH_SECTOR_REGION* const* papRegions, uint32_t NumBanks,
                                 char* sText, uint32_t TextSize);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(DEVSEL_DEVICE) == 536, "DEVSEL_DEVICE layout");
static_assert(offsetof(DEVSEL_DEVICE, CoreId) == 512 && offsetof(DEVSEL_DEVICE, Spare) == 516 &&
                  offsetof(DEVSEL_DEVICE, FlashSize) == 520 && offsetof(DEVSEL_DEVICE, RAMAddr) == 524 &&
                  offsetof(DEVSEL_DEVICE, RAMSize) == 528 && offsetof(DEVSEL_DEVICE, DeviceId) == 532,
              "DEVSEL_DEVICE field offsets");
#endif

#endif
