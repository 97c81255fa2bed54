/*
 * Questions about the open project's flash banks and sectors: where a bank
 * lies and what it holds, how sector numbers map onto banks, which address
 * ranges the (selected) sectors cover, the loader information of a bank,
 * the loaders the library offers for a device bank, and the getters of the
 * CPU section. Every query reads the live record afresh; queries answer
 * neutral values for what they cannot describe and never report.
 */
#include "PROJ_Internal.h"

#include <cstring>

#include "APP.h"
#include "FLASHDEV.h"
#include "MEMAREA.h"
#include "PROBEDLL.h"
#include "UTIL.h"

namespace {

// The value is an index for ZELVO_GetpFunc, and the pointer it yields is cast to
// ZELVO_ENTRY_LOADER_INFO. Index and type therefore belong together and must be changed together.
const uint32_t kEntryLoaderInfo = 59;

bool _IsOpen(void) { return PROJ_IsOpen() == 1; }

const PROJ_FLASH& _Flash(void) { return PROJ__Live().Flash; }

// Returns a pointer into the live record, or nullptr when the project is closed or the index is
// negative, not below NumBanks, or outside the array. The array limit is tested on its own because
// NumBanks is a stored number. Callers only need to test for nullptr.
const PROJ_FLASH_BANK* _Bank(int Index) {
  if (!_IsOpen() || Index < 0 || (uint32_t)Index >= _Flash().NumBanks || Index >= PROJ_MAX_BANKS) {
    return nullptr;
  }
  return &_Flash().aBanks[Index];
}

/* The loader name of a bank record, NUL-terminated. */
void _LoaderName(const PROJ_FLASH_BANK& b, char* sBuf, uint32_t BufSize) {
  APP_CopyField(sBuf, BufSize, b.LoaderName, sizeof(b.LoaderName));
}

ZELVO_ENTRY_LOADER_INFO* _LoaderEntry(void) {
  static ZELVO_ENTRY_LOADER_INFO* s_pf = nullptr;
  static bool s_Fetched = false;
  // The entry is looked up once. While the library is not loaded nothing is latched, so a later
  // call tries again; once it is loaded, even a null answer is kept.
  if (!s_Fetched && PROBEDLL_IsLoaded()) {
    s_pf = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(ZELVO_GetpFunc(kEntryLoaderInfo));
    s_Fetched = true;
  }
  return s_pf;
}

}  // namespace

// The address is returned as int, so a base of 0x80000000 or above comes out negative and has to
// be cast back to uint32_t.
int PROJ_GetCurBankBaseAddr(void) { return (int)PROJ_GetBankBaseAddr(PROJ_GetCurBank()); }

uint32_t PROJ_GetCurBankDeviceIndex(void) { return PROJ_GetBankDeviceIndex(PROJ_GetCurBank()); }

uint8_t PROJ_IsBankDisabled(int Index) {
  const PROJ_FLASH_BANK* b = _Bank(Index);
  // 255 means there is no such bank, which keeps it apart from the stored flag values 0 and 1.
  return b == nullptr ? 255 : b->Disabled;
}

// Gives the first and last address of a bank, the last one inclusive. Without such a bank both are
// 0. Either pointer may be null.
void PROJ_GetBankRange(int Index, uint32_t* pFirst, uint32_t* pLast) {
  uint32_t First = 0, Last = 0;
  const PROJ_FLASH_BANK* b = _Bank(Index);
  if (b != nullptr) {
    First = b->BaseAddr;
    uint64_t Size = 0;
    char acLoader[sizeof(b->LoaderName)];
    _LoaderName(*b, acLoader, sizeof(acLoader));
    if (b->IsInternal) {
      int n = MCUDB_GetBankSize((int)PROJ__Live().Cpu.DeviceIndex, (uint32_t)Index, acLoader, 1, nullptr, nullptr);
      // A negative answer counts as size 0, which sends the bank into the estimate from its
      // neighbours below.
      Size = n < 0 ? 0 : (uint32_t)n;
    } else if (!b->AutoDetect) {
      Size = FLASHDEV_GetFlashSize((int)b->DeviceIndex, b->OrgNumChips, 1);
    }
    // Where no size is known, the bank is taken to reach up to the next higher bank. Example: an
    // auto-detected bank at 0x08000000 with 2 chips and a neighbour at 0x90000000 has a gap of
    // 0x88000000, halved to 0x44000000, so Last is 0x4BFFFFFF.
    if ((!b->IsInternal && b->AutoDetect) || Size == 0) {
      // The end of the 32-bit address space does not fit in 32 bits, hence the 64-bit arithmetic
      // for Next and Size.
      uint64_t Next = 0x100000000ull;
      for (uint32_t i = 0; i < _Flash().NumBanks && i < PROJ_MAX_BANKS; ++i) {
        uint32_t a = _Flash().aBanks[i].BaseAddr;
        // The strict comparison skips the bank itself and others at the same base, so Next - First
        // is at least 1.
        if (a > First && a < Next) {
          Next = a;
        }
      }
      Size = Next - First;
      if (!b->IsInternal && b->AutoDetect) {
        // A chip count of 0 is taken as 1 to avoid a division by zero.
        Size /= b->OrgNumChips != 0 ? b->OrgNumChips : 1;
        Size = Size > 0x80000000ull ? 0x80000000ull : Size;
      }
    }
    Last = (uint32_t)(First + Size - 1);
  }
  if (pFirst != nullptr) {
    *pFirst = First;
  }
  if (pLast != nullptr) {
    *pLast = Last;
  }
}

const char* PROJ_GetBankManufacturer(int Index) {
  const PROJ_FLASH_BANK* b = _Bank(Index);
  // An auto-detected external bank has no chip entry behind its DeviceIndex, so it has no name to
  // give.
  if (b == nullptr || (!b->IsInternal && b->AutoDetect)) {
    return nullptr;
  }
  // DeviceIndex counts in the MCU database for an internal bank and in the flash chip table for an
  // external one. IsInternal must be checked before the number is used.
  return b->IsInternal ? MCUDB_GetManufacturer((int)b->DeviceIndex) : FLASHDEV_GetManufacturer((int)b->DeviceIndex);
}

const char* PROJ_GetBankDeviceName(int Index) {
  const PROJ_FLASH_BANK* b = _Bank(Index);
  if (b == nullptr || (!b->IsInternal && b->AutoDetect)) {
    return nullptr;
  }
  return b->IsInternal ? MCUDB_GetDeviceName((int)b->DeviceIndex) : FLASHDEV_GetDeviceName((int)b->DeviceIndex);
}

// Returns 0 for every index inside the bank array, even if the project has no such bank; the text
// is then "Unspecified". A null or empty buffer and an index outside the array are errors.
int PROJ_GetBankDescription(int Index, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return PROJ_ERR_GENERAL;
  }
  sBuf[0] = 0;
  if (Index < 0 || Index >= PROJ_MAX_BANKS) {
    return PROJ_ERR_GENERAL;
  }
  const char* sManu = PROJ_GetBankManufacturer(Index);
  const char* sName = PROJ_GetBankDeviceName(Index);
  bool HasManu = sManu != nullptr && sManu[0] != 0;
  bool HasName = sName != nullptr && sName[0] != 0;
  if (HasManu && HasName) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s %s", sManu, sName);
  } else {
    // When only one of the two parts is known, it stands alone without a blank.
    UTIL_CopyString(sBuf, HasManu ? sManu : HasName ? sName : "Unspecified", BufSize);
  }
  return 0;
}

// Takes a record instead of an index, but the device always comes from the live project. When a
// pointer or the library entry is missing, pInfo is left untouched.
int PROJ_GetBankLoaderInfo(const PROJ_FLASH_BANK* pBank, MCUDB_LOADER_INFO* pInfo) {
  ZELVO_ENTRY_LOADER_INFO* pf = _LoaderEntry();
  if (pf == nullptr || pBank == nullptr || pInfo == nullptr) {
    return PROJ_ERR_GENERAL;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  // Must follow the memset, which would otherwise wipe the size again before the library gets the
  // structure.
  pInfo->SizeOfStruct = sizeof(*pInfo);
  char acLoader[sizeof(pBank->LoaderName)];
  _LoaderName(*pBank, acLoader, sizeof(acLoader));
  return pf((int32_t)PROJ__Live().Cpu.DllDeviceIndex, pBank->BaseAddr, acLoader, pInfo) < 0 ? PROJ_ERR_GENERAL : 0;
}

// With a current bank, the number already counts within that bank and is only checked. Without
// one, it counts through all banks and is rewritten to bank and local sector. On failure neither
// output changes.
int PROJ_MapSectorIndex(uint32_t* pSector, int* pBank) {
  if (pSector == nullptr || pBank == nullptr) {
    return PROJ_ERR_GENERAL;
  }
  int Cur = PROJ_GetCurBank();
  if (Cur >= 0) {
    if (*pSector >= (uint32_t)PROJ_GetBankNumSectors(Cur)) {
      return PROJ_ERR_GENERAL;
    }
    *pBank = Cur;
    return 0;
  }
  uint32_t s = *pSector;
  for (uint32_t i = 0; i < PROJ_GetNumBanks() && i < PROJ_MAX_BANKS; ++i) {
    uint32_t n = (uint32_t)PROJ_GetBankNumSectors((int)i);
    if (s < n) {
      *pSector = s;
      *pBank = (int)i;
      return 0;
    }
    // Example with banks of 8 and 16 sectors: sector 10 is not below 8, so 2 remains, which is
    // below 16, and the result is bank 1, sector 2.
    s -= n;
  }
  return PROJ_ERR_GENERAL;
}

int PROJ_MapSectorIndexAll(uint32_t* pSector, int* pBank) {
  int Old = PROJ__State().CurBank;
  // The current bank is put aside so that PROJ_MapSectorIndex counts through all banks. It must be
  // restored on every way out, as the state is shared with the rest of the program.
  PROJ__State().CurBank = -1;
  int r = PROJ_MapSectorIndex(pSector, pBank);
  PROJ__State().CurBank = Old;
  return r;
}

// Address and size of one sector, counted within its bank. A closed project, an unknown bank, an
// auto-detected bank or a failed lookup gives PROJ_ERR_GENERAL.
int PROJ_GetSectorInfo(int Bank, uint32_t Sector, uint32_t* pAddr, uint32_t* pSize) {
  uint32_t Addr = 0, Size = 0;
  int r = PROJ_ERR_GENERAL;
  const PROJ_FLASH_BANK* b = _Bank(Bank);
  if (b != nullptr) {
    if (b->IsInternal) {
      char acLoader[sizeof(b->LoaderName)];
      _LoaderName(*b, acLoader, sizeof(acLoader));
      r = MCUDB_GetSectorInfo((int)b->DeviceIndex, (uint32_t)Bank, acLoader, b->BaseAddr, Sector, &Addr, &Size,
                              nullptr, nullptr);
    } else if (!b->AutoDetect) {
      r = FLASHDEV_GetSectorInfo((int)b->DeviceIndex, b->BaseAddr, b->OrgNumChips, Sector, &Addr, &Size);
    }
  }
  // Clears whatever a failed lookup may have written, so callers see 0 for both values together
  // with one uniform error code.
  if (r != 0) {
    Addr = Size = 0;
    r = PROJ_ERR_GENERAL;
  }
  if (pAddr != nullptr) {
    *pAddr = Addr;
  }
  if (pSize != nullptr) {
    *pSize = Size;
  }
  return r;
}

uint8_t PROJ_IsSectorSelectedAll(uint32_t Sector) {
  int Bank = 0;
  // Sector is a copy owned by this function; the mapping turns it into the number within Bank that
  // PROJ_IsSectorSelected expects.
  if (PROJ_MapSectorIndexAll(&Sector, &Bank) != 0) {
    return 0;
  }
  return (uint8_t)PROJ_IsSectorSelected(Bank, Sector);
}

int PROJ_GetNumSelectedSectors(void) {
  int n = 0;
  for (uint32_t i = 0; i < PROJ_GetNumBanks() && i < PROJ_MAX_BANKS; ++i) {
    int Count = PROJ_GetBankNumSectors((int)i);
    for (int s = 0; s < Count; ++s) {
      // The answers are added up, so the sum is a sector count as long as each answer is 0 or 1.
      n += PROJ_IsSectorSelected((int)i, (uint32_t)s);
    }
  }
  return n;
}

// The caller owns the returned area and releases it with MEMAREA_Delete, as PROJ_GetSectorRange
// does. It is nullptr if it could not be created.
MEMAREA* PROJ_GetSectorMemArea(int SelectedOnly) {
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    return nullptr;
  }
  for (uint32_t i = 0; i < PROJ_GetNumBanks() && i < PROJ_MAX_BANKS; ++i) {
    int Count = PROJ_GetBankNumSectors((int)i);
    for (int s = 0; s < Count; ++s) {
      if (SelectedOnly && !PROJ_IsSectorSelected((int)i, (uint32_t)s)) {
        continue;
      }
      uint32_t Addr = 0, Size = 0;
      // Sectors that cannot be described are silently left out.
      if (PROJ_GetSectorInfo((int)i, (uint32_t)s, &Addr, &Size) == 0) {
        MEMAREA_AddData(pImg, Addr, Size, nullptr);
      }
    }
  }
  return pImg;
}

// Builds the whole area anew for each call and deletes it again, so a loop over k repeats all the
// work. A k outside the ranges gives an error and zeros.
int PROJ_GetSectorRange(int k, uint64_t* pStart, uint64_t* pLength, int SelectedOnly) {
  uint64_t Start = 0, Length = 0;
  MEMAREA* pImg = PROJ_GetSectorMemArea(SelectedOnly);
  int r = PROJ_ERR_GENERAL;
  if (pImg != nullptr && k >= 0 && k < MEMAREA_GetNumRanges(pImg)) {
    MEMAREA_GetRange(pImg, k, &Start, &Length);
    r = 0;
  }
  MEMAREA_Delete(pImg);
  if (pStart != nullptr) {
    *pStart = Start;
  }
  if (pLength != nullptr) {
    *pLength = Length;
  }
  return r;
}

int PROJ_AddBankSectorsToMemArea(MEMAREA* pImg, int SelectedOnly) {
  return PROJ_AddBankSectorsToMemAreaEx(pImg, SelectedOnly, 0);
}

// Adds the banks to the caller's area and returns how many pieces were added. On an error, ranges
// of earlier banks stay in the area.
int PROJ_AddBankSectorsToMemAreaEx(MEMAREA* pImg, int SelectedOnly, int WithDisabled) {
  if (pImg == nullptr) {
    return PROJ_ERR_GENERAL;
  }
  int Total = 0;
  for (uint32_t i = 0; i < PROJ_GetNumBanks() && i < PROJ_MAX_BANKS; ++i) {
    const PROJ_FLASH_BANK& b = _Flash().aBanks[i];
    if (b.Disabled && !WithDisabled) {
      continue;
    }
    // A null selection is passed when all sectors are wanted or the bank has no sector
    // information.
    const uint8_t* pSel = SelectedOnly && b.HasSectorInfo ? b.aSectorSel : nullptr;
    int n;
    if (!b.IsInternal && b.AutoDetect) {
      uint32_t First = 0, Last = 0;
      PROJ_GetBankRange((int)i, &First, &Last);
      // The length is computed in 64 bits: from 0 to 0xFFFFFFFF it is 0x100000000, which would
      // wrap to 0 in 32 bits. The whole range counts as one piece, and the sector selection plays
      // no part.
      n = MEMAREA_AddData(pImg, First, (uint64_t)Last - First + 1, nullptr) == 0 ? 1 : -1;
    } else if (!b.IsInternal) {
      n = FLASHDEV_AddSectorsToMemArea((int)b.DeviceIndex, b.BaseAddr, b.OrgNumChips, pImg, pSel, 0x10000);
    } else {
      MCUDB_LOADER_INFO Info;
      if (PROJ_GetBankLoaderInfo(&b, &Info) != 0) {
        return PROJ_ERR_GENERAL;
      }
      // A loader that reports no sector regions is treated like an auto-detected bank: its whole
      // range goes in as one piece.
      if (Info.paRegions == nullptr || Info.paRegions[0].NumSectors == 0) {
        uint32_t First = 0, Last = 0;
        PROJ_GetBankRange((int)i, &First, &Last);
        n = MEMAREA_AddData(pImg, First, (uint64_t)Last - First + 1, nullptr) == 0 ? 1 : -1;
      } else {
        char acLoader[sizeof(b.LoaderName)];
        _LoaderName(b, acLoader, sizeof(acLoader));
        n = MCUDB_AddBankSectorsToMemArea((int)b.DeviceIndex, i, acLoader, b.BaseAddr, pImg, pSel, 0x10000,
                                          APP_Report, nullptr);
      }
    }
    if (n < 0) {
      return PROJ_ERR_GENERAL;
    }
    Total += n;
  }
  return Total;
}

int PROJ_GetCoreFamily(void) {
  if (!_IsOpen()) {
    return -1;
  }
  auto pInfo = PROJ__New<MCUDB_DEVICE_INFO>();
  if (MCUDB_GetDeviceInfo((int)PROJ__Live().Cpu.DeviceIndex, pInfo.get(), nullptr, nullptr) != 0) {
    return -1;
  }
  // The shift leaves the top byte of the core number, for example 0x0E for 0x0E0000FF.
  return FLASH_GetCoreFamily(pInfo->Lib.Core >> 24);
}

uint8_t PROJ_GetEndianMode(void) { return _IsOpen() ? PROJ__Live().Cpu.EndianMode : 0; }

// The result is 0 in every case, so a closed project cannot be told from a RAM address of 0 by the
// return value.
int PROJ_GetRAMAddr(uint32_t* pAddr) {
  if (pAddr != nullptr) {
    *pAddr = _IsOpen() ? PROJ__Live().Cpu.RAMAddr : 0;
  }
  return 0;
}

int PROJ_GetRAMSize(uint32_t* pSize) {
  if (pSize != nullptr) {
    *pSize = _IsOpen() ? PROJ__Live().Cpu.RAMSize : 0;
  }
  return 0;
}

// The caller provides paEntries and Capacity. NumLoaders returns the number of loaders the library
// lists, which can exceed the entries filled, so a call without entries serves to find the size
// needed.
void APP_GetFlashLoaderInfoJob(APP_LOADER_LIST* pList, int BankIndex, int DeviceIndex) {
  if (pList == nullptr) {
    return;
  }
  pList->NumLoaders = 0;
  auto pDev = PROJ__New<ZELVO_DEVICE_INFO>();
  pDev->SizeOfStruct = sizeof(ZELVO_DEVICE_INFO);
  int Dll = MCUDB_GetDLLIndex(DeviceIndex);
  ZELVO_ENTRY_LOADER_INFO* pf = _LoaderEntry();
  // The order matters: the index is checked before it reaches aBank, and pDev is read only after
  // the library has filled it.
  if (BankIndex < 0 || BankIndex > 15 || Dll < 0 || VEZOREVI_DEVICE_GetInfo(Dll, pDev.get()) < 0 || pf == nullptr ||
      pDev->aBank[BankIndex].sName == nullptr) {
    return;
  }
  UTIL_CopyString(pList->acBankName, pDev->aBank[BankIndex].sName, sizeof(pList->acBankName));
  uint32_t BankAddr = pDev->aBank[BankIndex].BaseAddr;
  pList->BankAddr = BankAddr;
  uint32_t Filled = 0, n = 0;
  for (;; ++n) {
    const char* sName = ZELVO_DEVICE_GetLoaderName(Dll, BankAddr, n);
    if (sName == nullptr) {
      break;
    }
    if (Filled >= pList->Capacity || pList->paEntries == nullptr) {
      // Goes on counting after the list is full, so that NumLoaders is still complete.
      continue;
    }
    APP_LOADER_ENTRY& e = pList->paEntries[Filled];
    std::memset(&e, 0, sizeof(e));
    e.Info.SizeOfStruct = sizeof(e.Info);
    e.sName = sName;
    // Keeps the library's own number, because a refused loader makes it differ from the position
    // in the list.
    e.LoaderIndex = (int32_t)n;
    if (pf(Dll, BankAddr, sName, &e.Info) < 0) {
      // Filled is not advanced, so the next loader clears and reuses this slot.
      continue;  /* the library refuses this loader: left out */
    }
    int Size = MCUDB_GetBankSize(DeviceIndex, (uint32_t)BankIndex, sName, 0, APP_Report, nullptr);
    e.BankSize = Size < 0 ? 0 : (uint32_t)Size;
    e.NumSectors = (uint32_t)MCUDB_GetBankNumSectors(DeviceIndex, (uint32_t)BankIndex, sName, APP_Report, nullptr);
    MCUDB_GetBankSectorLayout(DeviceIndex, (uint32_t)BankIndex, sName, e.aRegions, APP_Report, nullptr);
    Filled++;
  }
  pList->NumLoaders = n;
}
