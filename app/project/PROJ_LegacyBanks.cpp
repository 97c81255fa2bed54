/*
 * The flash banks of project files of format versions 0 and 1: the
 * device's internal banks come from the MCU database; the file's sections
 * describe external banks placed behind them, except that a first section
 * naming internal (or SPIFI) flash describes internal bank 0. The bank table
 * holds 16 banks: sections that would be placed beyond it are skipped and
 * logged.
 */
#include "PROJ_Internal.h"

#include <cstring>
#include <string>

#include "APP.h"
#include "PROJFILE.h"
#include "UTIL.h"

namespace {

uint32_t _U32(const char* sSection, const char* sKey, uint32_t Min, uint32_t Max, uint32_t Default) {
  uint32_t v = 0;
  PROJ_ReadIntOrDefault(sSection, sKey, &v, Min, Max, Default);
  return v;
}

/* Whether the section's device names internal or SPIFI flash. */
bool _NamesInternalFlash(const char* sSection) {
  char acChip[1024];
  if (PROJFILE_ReadString(sSection, "DeviceName", acChip, sizeof(acChip)) != 0) {
    return false;
  }
  UTIL_StrToUpper(acChip);
  return strstr(acChip, "INTERNAL") != nullptr || strstr(acChip, "SPIFI") != nullptr;
}

}  // namespace

int PROJ__ReadLegacyBanks(const PROJ_CPU* pCpu, PROJ_FLASH* pFlash) {
  const int Dev = (int)pCpu->DeviceIndex;
  const uint32_t n = (uint32_t)MCUDB_GetNumBanks(Dev);
  std::memset(pFlash, 0, sizeof(*pFlash));
  for (uint32_t k = 0; k < n; ++k) {
    PROJ__SetBankFromDevice(&pFlash->aBanks[k], Dev, k, 0);
  }
  uint32_t NumSections = _U32("FLASH", "NumBanks", 1, PROJ_MAX_BANKS, 1);
  bool FirstIsInternal = false;
  uint32_t Next = n;  /* where the next external section goes */
  for (uint32_t i = 0; i < NumSections; ++i) {
    char acSec[16];
    PROJ__BankSection(NumSections, i, acSec, sizeof(acSec));
    if (i == 0 && n > 0 && _NamesInternalFlash(acSec)) {
      FirstIsInternal = true;
      PROJ_FLASH_BANK* b = &pFlash->aBanks[0];
      char acName[sizeof(b->BankName)] = "";
      if (PROJFILE_ReadString(acSec, "BankName", acName, sizeof(acName)) != 0) {
        acName[0] = 0;
      }
      std::memset(b->BankName, 0, sizeof(b->BankName));
      UTIL_CopyString(b->BankName, acName, sizeof(b->BankName));
      b->BaseAddr = _U32(acSec, "BaseAddr", 0, 0xFFFFFFFFu, b->BaseAddr);
      if (b->HasSectorInfo) {
        PROJ__ReadSectorSelection(b, 0, acSec);
      }
      continue;
    }
    if (Next >= PROJ_MAX_BANKS) {
      APP_LogOutf("Project file: flash bank section %s skipped, at most 16 flash banks are supported.", acSec);
      continue;
    }
    PROJ_FLASH_BANK* b = &pFlash->aBanks[Next++];
    PROJ__SetBankDefaults(b);  /* an external bank, auto-detecting until its keys say otherwise */
    std::memset(b->aSectorSel, 0, sizeof(b->aSectorSel));
    b->BaseAddr = _U32(acSec, "BaseAddr", 0, 0xFFFFFFFFu, 0);
    char acName[sizeof(b->BankName)];
    if (PROJFILE_ReadString(acSec, "BankName", acName, sizeof(acName)) == 0) {
      UTIL_CopyString(b->BankName, acName, sizeof(b->BankName));
    }
    PROJ__ReadExternalKeys(b, acSec);
    if (b->HasSectorInfo) {
      PROJ__ReadSectorSelection(b, (int)(Next - 1), acSec);
    }
  }
  pFlash->NumBanks = Next;
  if (!FirstIsInternal) {
    for (uint32_t k = 0; k < n; ++k) {  /* no section described internal flash: nothing of it is selected */
      std::memset(pFlash->aBanks[k].aSectorSel, 0, sizeof(pFlash->aBanks[k].aSectorSel));
    }
  }
  if (pFlash->NumBanks == 0) {
    PROJ__SetBankDefaults(&pFlash->aBanks[0]);
    pFlash->NumBanks = 1;
  }
  return 0;
}
