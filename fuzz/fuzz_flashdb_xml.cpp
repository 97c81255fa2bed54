/* libFuzzer target: the flash-device database's loader. Each input is a
 * device file: it is written to a scratch file, parsed by the XML file
 * parser and walked by FLASHDB_LoadXml into the device lists, which are
 * enumerated and freed again. Reports go to the framework's reporting
 * (there is no main window). */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "APP.h"
#include "APP_SPI.h"
#include "FLASHDB.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FUZZ_UseScratchHome();
  APP_UseParviSPI();  /* the loader's texts are ParviSPI's */
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  std::string sFile = FUZZ_WriteScratch("input.xml", pData, Size);
  APP_ResetReporting();
  FLASHDB_LoadXml(sFile.c_str(), (int)(Size & 1));
  FLASHDB_DEVICE d;
  uint32_t       Sum = 0;
  for (int i = 0; FLASHDB_GetDevice(i, &d) == 0; ++i) {
    Sum += d.Id + (uint32_t)d.sName[0] + (uint32_t)d.sVendor[0];
  }
  for (int i = 0; FLASHDB_GetEepromDevice(i, &d) == 0; ++i) {
    Sum += d.DevSizeShift;
  }
  const uint8_t abId[6] = {(uint8_t)Sum, 0x02, 0x20, 0x00, 0x00, 0x81};
  FLASHDB_GetFollowingSameId(FLASHDB_FindById(0x200201, abId, sizeof(abId)));
  FLASHDB_Free();
  return 0;
}
