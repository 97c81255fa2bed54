/*
 * The flash banks of a project file of format 2: reading one bank section,
 * and merging the file's banks with the device's banks of the MCU database
 * (internal banks first, then the external ones in file order). Banks that
 * no longer match the device are rebuilt from it, which the user confirms.
 */
#include "PROJ_Internal.h"

#include <cstring>
#include <string>

#include "APP.h"
#include "FLASHDEV.h"
#include "PROBEDLL.h"
#include "PROJFILE.h"
#include "UTIL.h"

namespace {

const char kAutoUpdate[] = "Project auto-update";

// The template takes the size from the array itself, so a pointer cannot be passed by mistake. The
// buffer is cleared again after a failed read, so the result is then an empty text whatever the
// store wrote.
template <size_t N>
void _ReadText(const char* sSection, const char* sKey, char (&ac)[N]) {
  std::memset(ac, 0, N);
  if (PROJFILE_ReadString(sSection, sKey, ac, N) != 0) {
    std::memset(ac, 0, N);
  }
}

uint32_t _U32(const char* sSection, const char* sKey, uint32_t Min, uint32_t Max, uint32_t Default) {
  uint32_t v = 0;
  PROJ_ReadIntOrDefault(sSection, sKey, &v, Min, Max, Default);
  return v;
}

/* Sectors over which a bank's selection is read: the database's count for
 * an internal bank with its loader (all 65536 while the loader is not known
 * to be valid: the loader check may still replace it, and the selection
 * must survive until then), the chip's for an external one. */
uint32_t _SelectionBits(const PROJ_FLASH_BANK* b, int BankIndex) {
  if (!b->IsInternal) {
    // An auto-detected bank yields 0, which tells PROJ__ReadSectorSelection that there is nothing
    // to select.
    return b->AutoDetect ? 0 : (uint32_t)APP_GetBankNumSectors(b, BankIndex);
  }
  int n = MCUDB_GetBankNumSectors((int)b->DeviceIndex, (uint32_t)BankIndex, b->LoaderName, nullptr, nullptr);
  return n > 0 && n <= PROJ_MAX_SECTORS ? (uint32_t)n : PROJ_MAX_SECTORS;
}

/* Asks whether outdated banks may be updated: true to update. */
bool _AskBankUpdate(int DeviceIndex) {
  // With automatic updating switched on, no box appears and the update counts as agreed.
  if (APP_IsAutoUpdateProject()) {
    return true;
  }
  char acName[32];
  MCUDB_GetDeviceDisplayName(DeviceIndex, acName, sizeof(acName));
  char acText[1024];
  PRINTF_Snprintf(acText, sizeof(acText),
                  "This project contains outdated flash bank information.\nThis is due to an update of the flash "
                  "information for \"%s\" inside the Zelvo DLL.\nParvi cannot function properly unless that "
                  "information is updated\nto the current version of the Zelvo DLL.\n\n%s\n\nWould you like Parvi "
                  "to automatically update your project?",
                  acName, APP_HELP_TEXT);
  // The answer is the number of the button: 0 is the first one, "Update project".
  if (APP_MessageBox(kAutoUpdate, nullptr, acText, "Update project", "Do not update project", 1, nullptr, nullptr,
                     APP_BOX_QUESTION, -1, -1) == 0) {
    return true;
  }
  // Here the buttons are the other way round: 0 closes the project and 1 updates it. Any answer
  // but 1 therefore counts as a refusal.
  return APP_MessageBox(kAutoUpdate, nullptr,
                        "Parvi cannot open the project file without adjusting it to the information of the Zelvo "
                        "DLL.\n\nAre you sure you do not want Parvi to update your project?",
                        "Close project", "Update and open project", 0, nullptr, nullptr, APP_BOX_QUESTION, -1,
                        -1) == 1;
}

}  // namespace

// Overwrites the whole record with the device's bank k, so an earlier loader choice or sector
// selection is lost. Fallback decides what the loader is called when the library names none:
// "Default" or an empty text.
void PROJ__SetBankFromDevice(PROJ_FLASH_BANK* b, int DeviceIndex, uint32_t k, int Fallback) {
  std::memset(b, 0, sizeof(*b));
  const MCUDB_BANK_INFO* pDev = MCUDB_GetBankInfo(DeviceIndex, k);
  b->IsInternal = 1;
  b->DeviceIndex = (uint32_t)DeviceIndex;
  b->CheckId = 3;
  b->EndSector = 0xFFFF;
  b->BankSelMode = 1;
  b->OrgNumBits = 32;
  b->OrgNumChips = 1;
  std::memset(b->aSectorSel, 0xFF, sizeof(b->aSectorSel));  /* all sectors; the count cuts them when stored */
  // The database does not know this bank: it stays a nameless internal bank at address 0 without a
  // loader name.
  if (pDev == nullptr) {
    return;
  }
  UTIL_CopyString(b->BankName, pDev->sName != nullptr ? pDev->sName : "", sizeof(b->BankName));
  b->BaseAddr = pDev->BaseAddr;
  b->HasSectorInfo = pDev->HasSectorInfo;
  // Loader number 0, the first the library lists at this base address, is the one chosen.
  const char* sLoader = ZELVO_DEVICE_GetLoaderName(MCUDB_GetDLLIndex(DeviceIndex), pDev->BaseAddr, 0);
  UTIL_CopyString(b->LoaderName, sLoader != nullptr ? sLoader : Fallback ? "Default" : "", sizeof(b->LoaderName));
}

// Reads the keys that only external banks have. It also settles HasSectorInfo for a named chip,
// which PROJ_ReadBankSection tests afterwards to decide whether a selection is read.
void PROJ__ReadExternalKeys(PROJ_FLASH_BANK* b, const char* sSection) {
  b->OrgNumBits = (uint8_t)_U32(sSection, "OrgNumBits", 8, 32, 16);
  b->OrgNumChips = (uint8_t)_U32(sSection, "OrgNumChips", 1, 4, 1);
  b->AutoDetect = (uint8_t)_U32(sSection, "AutoDetect", 0, 1, 0);
  // With auto-detection the chip name does not matter; CheckId keeps the default that
  // PROJ_ReadBankSection has set.
  if (b->AutoDetect) {
    return;
  }
  char acChip[256];
  _ReadText(sSection, "DeviceName", acChip);
  b->CheckId = (uint8_t)_U32(sSection, "CheckId", 0, 3, 3);
  int i = FLASHDEV_FindDevice(acChip);
  if (i >= 0) {
    b->DeviceIndex = (uint32_t)i;
    b->HasSectorInfo = 1;
  } else {
    b->AutoDetect = 1;  /* an unknown chip is identified by its CFI information */
    b->HasSectorInfo = 0;
  }
}

// BankSelMode 0 stores a first and a last sector, mode 1 a bit per sector. Only the keys of the
// mode in use are read.
void PROJ__ReadSectorSelection(PROJ_FLASH_BANK* b, int BankIndex, const char* sSection) {
  b->BankSelMode = (uint8_t)_U32(sSection, "BankSelMode", 0, 1, 1);
  if (!b->BankSelMode) {
    b->StartSector = _U32(sSection, "StartSector", 0, 0xFFFF, 0);
    b->EndSector = _U32(sSection, "EndSector", 0, 0xFFFF, 0xFFFF);
    return;
  }
  uint32_t n = _SelectionBits(b, BankIndex);
  std::memset(b->aSectorSel, 0, sizeof(b->aSectorSel));
  if (n == 0) {
    return;
  }
  // The list of ranges is tried first, and the bit array is read only if that fails. Both must
  // fail before all sectors are selected.
  if (PROJFILE_ReadRangeList(sSection, "aRangeSel", b->aSectorSel, n) != 0 &&
      PROJFILE_ReadBitArray(sSection, "aSectorSel", b->aSectorSel, n) != 0) {
    UTIL_SetBits(b->aSectorSel, 0, n);  /* no selection stored: all sectors */
  }
  // Bits beyond the bank's sectors must be 0. With 128 sectors, everything from bit 128 upwards is
  // cleared.
  UTIL_ClrBits(b->aSectorSel, n, PROJ_MAX_SECTORS - n);
}

// The caller sets IsInternal first, and for an internal bank DeviceIndex and HasSectorInfo as
// well, because the keys to read and the sector count depend on them.
void PROJ_ReadBankSection(PROJ_FLASH_BANK* b, int BankIndex, const char* sSection) {
  if (b == nullptr || sSection == nullptr) {
    return;
  }
  b->OrgNumChips = 1;
  b->BankSelMode = 1;
  b->BaseAddr = 0;
  b->StartSector = 0;
  b->CheckId = 3;
  b->EndSector = 0xFFFF;
  UTIL_CopyString(b->LoaderName, "Default", sizeof(b->LoaderName));
  _ReadText(sSection, "BankName", b->BankName);
  b->BaseAddr = _U32(sSection, "BaseAddr", 0, 0xFFFFFFFFu, 0);
  if (b->IsInternal) {
    b->AutoDetect = 0;
    b->OrgNumBits = 32;
  } else {
    PROJ__ReadExternalKeys(b, sSection);
  }
  char acLoader[256];
  _ReadText(sSection, "LoaderName", acLoader);
  // An empty or missing name leaves "Default" in place. The loader has to be known before the
  // selection is read, since an internal bank's sector count is looked up by loader name.
  if (acLoader[0] != 0) {
    UTIL_CopyString(b->LoaderName, acLoader, sizeof(b->LoaderName));
  }
  if (b->HasSectorInfo) {
    PROJ__ReadSectorSelection(b, BankIndex, sSection);
  }
  b->Disabled = (uint8_t)_U32(sSection, "Disabled", 0, 1, 0);
}

// Returns 0 if the banks fit the device, 1 if they were rebuilt, and PROJ_ERR_GENERAL for a null
// argument or a refused update. With Rebuild set, neither the file is read nor the user asked, and
// the result holds no external banks. pFlash is overwritten even when the user refuses.
int PROJ_CheckBankInfoUpdate(PROJ_CPU* pCpu, PROJ_FLASH* pFlash, int Rebuild) {
  if (pCpu == nullptr || pFlash == nullptr) {
    return PROJ_ERR_GENERAL;
  }
  const int Dev = (int)pCpu->DeviceIndex;
  const uint32_t n = (uint32_t)MCUDB_GetNumBanks(Dev);
  auto pInternal = PROJ__New<PROJ_FLASH>();  /* "Temp. DLL flash bank info" */
  auto pExternal = PROJ__New<PROJ_FLASH>();  /* "Temp. custom flash bank info" */
  uint32_t NumInternal = 0, NumExternal = 0;
  std::string asExternalSection[PROJ_MAX_BANKS];
  bool Outdated = Rebuild != 0;
  if (!Rebuild) {
    // The upper limit keeps both temporary records and the array of section names within bounds,
    // since each section fills at most one slot.
    uint32_t NumSections = _U32("FLASH", "NumBanks", 1, PROJ_MAX_BANKS, 1);
    for (uint32_t i = 0; i < NumSections; ++i) {
      char acSec[16];
      PROJ__BankSection(NumSections, i, acSec, sizeof(acSec));
      uint32_t UseCustomRAMCode = _U32(acSec, "UseCustomRAMCode", 0, 1, 0);
      uint32_t AutoDetect = _U32(acSec, "AutoDetect", 0, 1, 0);
      if (UseCustomRAMCode) {
        APP_LogOut("Custom RAMCode based flash bank detected. Support for custom RAMCodes has been removed since "
                   "Parvi V7.54.");
      }
      char acChip[1024];
      _ReadText(acSec, "DeviceName", acChip);
      // A chip name or auto-detection marks a section as external; everything else is an internal
      // bank.
      if (acChip[0] != 0 || AutoDetect) {
        asExternalSection[NumExternal] = acSec;
        PROJ_ReadBankSection(&pExternal->aBanks[NumExternal++], (int)i, acSec);  /* IsInternal 0 */
        continue;
      }
      PROJ_FLASH_BANK* b = &pInternal->aBanks[NumInternal];
      std::memset(b, 0, sizeof(*b));
      b->IsInternal = 1;
      // The position among the internal banks, not the section number, is the index in the
      // database. A section without a counterpart there stays zeroed apart from IsInternal.
      if (const MCUDB_BANK_INFO* pDev = MCUDB_GetBankInfo(Dev, NumInternal)) {
        b->HasSectorInfo = pDev->HasSectorInfo;
        b->DeviceIndex = (uint32_t)Dev;
        PROJ_ReadBankSection(b, (int)NumInternal, acSec);
      }
      ++NumInternal;
    }
    // The banks fit only if their number and every base address agree. A file bank at 0 against a
    // device bank at 0x08000000 is enough to make the project outdated.
    bool Match = NumInternal == n;
    for (uint32_t k = 0; k < NumInternal && k < n; ++k) {
      const MCUDB_BANK_INFO* pDev = MCUDB_GetBankInfo(Dev, k);
      uint32_t DevBase = pDev != nullptr ? pDev->BaseAddr : 0;
      if (pInternal->aBanks[k].BaseAddr != DevBase) {
        APP_LogOutf("Internal bank (Index %d) information in project (BaseAddr = 0x%X) is different from information "
                    "in DLL (BaseAddr = 0x%X).",
                    (int)k, pInternal->aBanks[k].BaseAddr, DevBase);
        Match = false;
        break;
      }
    }
    Outdated = !Match;
  }
  if (Outdated) {
    // All internal banks are replaced, not just the differing ones, so their stored loaders and
    // selections go too. External banks are kept.
    for (uint32_t k = 0; k < n; ++k) {
      PROJ__SetBankFromDevice(&pInternal->aBanks[k], Dev, k, 1);
    }
    NumInternal = n;
  }
  std::memset(pFlash, 0, sizeof(*pFlash));
  for (uint32_t k = 0; k < NumInternal; ++k) {
    std::memcpy(&pFlash->aBanks[pFlash->NumBanks++], &pInternal->aBanks[k], sizeof(PROJ_FLASH_BANK));
  }
  for (uint32_t e = 0; e < NumExternal; ++e) {
    // Rebuilding can push the total over the limit: 1 internal and 15 external banks in the file
    // become 17 when the device now has 2 internal ones, and the last external bank is skipped.
    if (pFlash->NumBanks >= PROJ_MAX_BANKS) {
      APP_LogOutf("Project file: flash bank section %s skipped, at most 16 flash banks are supported.",
                  asExternalSection[e].c_str());
      continue;
    }
    std::memcpy(&pFlash->aBanks[pFlash->NumBanks++], &pExternal->aBanks[e], sizeof(PROJ_FLASH_BANK));
  }
  if (pFlash->NumBanks == 0) {  /* a device without flash and no bank of its own: one default bank */
    PROJ__SetBankDefaults(&pFlash->aBanks[0]);
    pFlash->NumBanks = 1;
  }
  if (!Outdated) {
    return 0;
  }
  if (Rebuild) {
    return 1;
  }
  if (!_AskBankUpdate(Dev)) {
    return PROJ_ERR_GENERAL;
  }
  // Reached only after an agreed update: the settings taken from the device are now to be checked
  // by the user.
  APP_ShowWarningBox("Please check the flash settings inside the project settings.\nOptions -> Project settings... "
                     "(Alt + F7) -> Flash");
  APP__CheckBankOverlapOn(pFlash, Dev);
  return 1;
}
