/* What the flash-database fuzz targets share: a report callback that
 * touches every byte of each text (so ASan checks it is terminated and
 * bounded) and a walk over a parsed loader. */
#ifndef FUZZ_FLASH_COMMON_H
#define FUZZ_FLASH_COMMON_H

#include <stddef.h>
#include <stdint.h>

#include "MCUDB.h"

static void FUZZ_FlashReport(void*, int, const char* sText) {
  volatile size_t n = 0;
  while (sText[n] != 0) {
    n++;
  }
}

/* Reads every byte of the parsed image and every sector of its layout. */
static void FUZZ_WalkLoader(const MCUDB_CMSIS_INFO* pInfo) {
  volatile uint32_t Sum = 0;
  for (uint32_t i = 0; i < pInfo->ImageSize; i++) {
    Sum += pInfo->pImage[i];
  }
  uint32_t Addr = 0, Size = 0;
  for (uint32_t i = 0; i < 4096 && FLASH_GetSectorInfo(pInfo->aRegions, 0, 1, i, &Addr, &Size) == 0; i++) {
    Sum += Addr ^ Size;
  }
  (void)Sum;
}

/* Runs a loader parser over the input as a type-12 image and walks what it parsed. */
static void FUZZ_ParseLoader(int (*pfParse)(const MCUDB_PARSE_PARA*), const uint8_t* pData, size_t Size,
                             const FLASH_SECTOR_REGION* paDesc, uint32_t Flags) {
  MCUDB_PARSE_PARA P = {};
  MCUDB_CMSIS_INFO Info;
  P.pInfo = &Info;
  P.pImage = pData;
  P.ImageSize = (uint32_t)Size;
  P.AlgoType = FLASH_ALGO_TYPE_CMSIS_DLL;
  P.paDescRegions = paDesc;
  P.LoaderFlags = Flags;
  P.pfReport = FUZZ_FlashReport;
  if (pfParse(&P) == 0) {
    FUZZ_WalkLoader(&Info);
    MCUDB_FreeCMSISInfo(&Info);
  }
}

#endif
