/* libFuzzer target: the SPI project reader. Each input is a project file:
 * the text store reads it, PROJ_LoadSpi reads it into the SPI project
 * record (with two EEPROMs in the device list for the device names), and
 * the record is written back into the store. Boxes answer their defaults
 * (there is no main window). */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "APP.h"
#include "APP_SPI.h"
#include "FLASHDB_Internal.h"
#include "PROJFILE.h"
#include "PROJ_SPI.h"
#include "fuzz_project_common.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_UseScratchHome();
  APP_UseParviSPI();  /* the reader's texts are ParviSPI's */
  for (const char* sName : {"M95512", "M95M02"}) {
    FLASHDB_DEVICE d = {};
    d.sName = sName;
    d.sVendor = "Fuzz";
    d.FlashType = 3;
    FLASHDB__AddDevice(&d, 0);
  }
  PROJ_Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  return FUZZ_ProjectRoundTrip(
      pData, Size, [] { return PROJ_LoadSpi() == 0; }, [] { PROJ_SaveSpi(); });
}
