/*
 * DEVSEL: one chooser row from the probe library's device information.
 * The record is read within its own limits: at most its 16 banks (the list
 * also ends at the first bank without a name) and at most
 * DEVSEL_MAX_REGIONS sector regions per bank (a list also ends at a region
 * with no sectors), so a record without its end marks is never overrun.
 */
#include "DEVSEL.h"

#include <string.h>

#include "UTIL.h"
#include "ZELVO_API_TYPES.h"

#define DEVSEL_MAX_BANKS (sizeof(((ZELVO_DEVICE_INFO*)0)->aBank) / sizeof(((ZELVO_DEVICE_INFO*)0)->aBank[0]))

static_assert(DEVSEL_MAX_BANKS == 16, "the device information holds 16 banks");

/* Bytes of one bank: the sum of sectors times sector size over its regions. */
static uint64_t _BankSize(const ZELVO_FLASH_SECTOR_REGION* paRegions) {
  uint64_t Size = 0;
  for (uint32_t i = 0; paRegions != NULL && i < DEVSEL_MAX_REGIONS && paRegions[i].NumSectors != 0; i++) {
    Size += (uint64_t)paRegions[i].NumSectors * paRegions[i].SectorSize;
  }
  return Size;
}

uint64_t DEVSEL_FormatFlashSizes(const ZELVO_FLASH_SECTOR_REGION* const* papRegions, uint32_t NumBanks,
                                 char* sText, uint32_t TextSize) {
  uint64_t Total = 0;
  char     acSize[64];

  if (sText == NULL || TextSize == 0) {
    sText = NULL;  /* the total alone */
  } else {
    sText[0] = 0;
  }
  for (uint32_t b = 0; papRegions != NULL && b < NumBanks; b++) {
    uint64_t Size = _BankSize(papRegions[b]);
    Total += Size;
    if (sText != NULL) {
      UTIL_FormatSize(Size, acSize, sizeof(acSize));
      if (b > 0) {
        UTIL_AppendString(sText, " + ", TextSize);
      }
      UTIL_AppendString(sText, acSize, TextSize);
    }
  }
  if (NumBanks == 0 || papRegions == NULL || (sText != NULL && sText[0] == 0)) {
    if (sText != NULL) {
      UTIL_CopyString(sText, "-", TextSize);
    }
    return 0;
  }
  return Total;
}

uint64_t DEVSEL_CollectFlashBanks(const ZELVO_DEVICE_INFO* pInfo, char* sText, uint32_t TextSize, uint64_t* pTotal) {
  const ZELVO_FLASH_SECTOR_REGION* apRegions[DEVSEL_MAX_BANKS];
  uint32_t                         NumBanks = 0;

  for (uint32_t b = 0; pInfo != NULL && b < DEVSEL_MAX_BANKS && pInfo->aBank[b].sName != NULL; b++) {
    if (pInfo->aBank[b].paRegions != NULL) {
      apRegions[NumBanks++] = pInfo->aBank[b].paRegions;
    }
  }
  uint64_t Total = DEVSEL_FormatFlashSizes(apRegions, NumBanks, sText, TextSize);
  if (pTotal != NULL) {
    *pTotal = Total;
  }
  return Total;
}

void DEVSEL_SetDeviceFromDLLInfo(DEVSEL_DEVICE* pDevice, const ZELVO_DEVICE_INFO* pInfo) {
  uint64_t Total = 0;

  if (pDevice == NULL) {
    return;
  }
  memset(pDevice, 0, sizeof(*pDevice));
  if (pInfo == NULL) {
    UTIL_CopyString(pDevice->acFlashSize, "-", sizeof(pDevice->acFlashSize));
    return;
  }
  UTIL_CopyString(pDevice->acDevice, pInfo->sName != NULL ? pInfo->sName : "", sizeof(pDevice->acDevice));
  UTIL_CopyString(pDevice->acManufacturer, pInfo->sManu != NULL ? pInfo->sManu : "", sizeof(pDevice->acManufacturer));
  pDevice->CoreId   = pInfo->Core;
  pDevice->Spare    = pInfo->FlashAddr;  /* the three values the chooser carries, unchanged */
  pDevice->RAMAddr  = pInfo->RAMAddr;
  pDevice->RAMSize  = pInfo->RAMSize;
  pDevice->DeviceId = 0;
  DEVSEL_CollectFlashBanks(pInfo, pDevice->acFlashSize, sizeof(pDevice->acFlashSize), &Total);
  pDevice->FlashSize = Total > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)Total;
}
