/*
 * The check that no two flash banks of a project cover the same addresses,
 * reported line by line.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "APP.h"
#include "PROJ_Internal.h"
#include "FLASHDEV.h"
#include "MCUDB.h"
#include "PROJ.h"

namespace {

const char kOverlapHeading[] =
    "Flash banks in the project are overlapping.\n"
    "Parvi cannot program when there are overlapping flash banks.\n"
    "The project settings need to be adjusted so that no flash banks are overlapping\n"
    "----------\n";

/* Size of bank k for the check; 0 = not checked, -1 = unknown. */
int64_t _BankSize(const PROJ_FLASH_BANK& b, uint32_t k, int DeviceIndex) {
  if (b.IsInternal != 0) {
    char acLoader[sizeof(b.LoaderName) + 1];
    // The precision stops the read at the field's end even when the name fills it without a
    // terminator; the extra byte of acLoader holds the one added here.
    std::snprintf(acLoader, sizeof(acLoader), "%.*s", (int)sizeof(b.LoaderName), b.LoaderName);
    int n = MCUDB_GetBankSize(DeviceIndex, k, acLoader, 1, nullptr, nullptr);
    return n < 0 ? -1 : n;
  }
  if (b.AutoDetect != 0) {
    return 0;
  }
  return FLASHDEV_GetFlashSize((int)b.DeviceIndex, 1, 1);
}

}  // namespace

// Takes the device from the current project's CPU settings; use APP__CheckBankOverlapOn for a
// project that is not live yet.
int APP_CheckBankOverlap(const PROJ_FLASH* pFlash) {
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  return APP__CheckBankOverlapOn(pFlash, (int)pCpu->DeviceIndex);
}

// Returns the number of lines reported, 0 meaning no conflict. Banks whose size cannot be
// determined count too.
int APP__CheckBankOverlapOn(const PROJ_FLASH* pFlash, int DeviceIndex) {
  if (pFlash == nullptr) {
    return 0;
  }
  uint32_t NumBanks = pFlash->NumBanks <= PROJ_MAX_BANKS ? pFlash->NumBanks : PROJ_MAX_BANKS;
  std::set<std::pair<uint32_t, uint32_t>> Reported;
  int NumReports = 0;
  char ac[256];
  auto Report = [&](const char* sLine) {
    if (NumReports++ == 0) {
      APP_ErrorOutLines(kOverlapHeading);
    }
    APP_ErrorOutLines(sLine);
  };
  for (uint32_t j = 0; j < NumBanks; ++j) {
    // Both orders of a pair are visited because the range test below handles only a bank k that
    // starts below bank j.
    for (uint32_t k = 0; k < NumBanks; ++k) {
      if (j == k || Reported.count({std::min(j, k), std::max(j, k)}) != 0) {
        continue;
      }
      uint32_t BaseJ = pFlash->aBanks[j].BaseAddr;
      uint32_t BaseK = pFlash->aBanks[k].BaseAddr;
      // Equal bases conflict whatever the sizes, so this also catches auto-detected banks, which
      // the range test skips.
      if (BaseJ == BaseK) {
        std::snprintf(ac, sizeof(ac), "Bank[%d] @ 0x%X <---> Bank[%d] @ 0x%X\r\n", (int)j, BaseJ, (int)k, BaseK);
        Report(ac);
        // Without this entry the same pair would be reported again with j and k swapped.
        Reported.insert({std::min(j, k), std::max(j, k)});
        continue;
      }
      if (BaseK >= BaseJ) {
        continue;
      }
      int64_t Size = _BankSize(pFlash->aBanks[k], k, DeviceIndex);
      if (Size < 0) {
        std::snprintf(ac, sizeof(ac), "Bank[%d] @ 0x%X: Failed to determine bank size.\r\n", (int)k, BaseK);
        Report(ac);
        continue;
      }
      // The sum is done in 64 bits so that a bank ending at the top of the 32-bit space does not
      // wrap. Bank k at 0x08000000 with 0x10000 bytes ends at 0x0800FFFF, so a bank j at
      // 0x08010000 is adjacent and passes.
      if (Size == 0 || (uint64_t)BaseK + (uint64_t)Size - 1 < BaseJ) {
        continue;
      }
      char acSize[32];
      APP_FormatSize(acSize, sizeof(acSize), (uint32_t)Size);
      std::snprintf(ac, sizeof(ac), "Bank[%d] @ 0x%X <---> Bank[%d] %s @ 0x%X\r\n", (int)j, BaseJ, (int)k, acSize,
                    BaseK);
      Report(ac);
      Reported.insert({std::min(j, k), std::max(j, k)});
    }
  }
  if (NumReports > 0) {
    APP_ErrorOutLines("----------\n");
  }
  return NumReports;
}
