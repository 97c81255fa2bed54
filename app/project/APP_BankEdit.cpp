/*
 * Editing helpers of the project settings: inserting, deleting and
 * re-creating flash banks of a flash-section copy, the device-list filter,
 * combo-box lookups, the size text and the two summary texts of a bank.
 */
#include "APP.h"

#include <cstring>
#include <string>

#include "PROBEDLL.h"
#include "PROJ_Internal.h"
#include "UTIL.h"

// Returns the index the new bank really got: an index that is negative or past the end appends. A
// null or full section hands Index back unchanged, so the result alone does not prove an
// insertion; NumBanks does.
int APP_InsertFlashBank(PROJ_FLASH* pFlash, int Index) {
  if (pFlash == nullptr || pFlash->NumBanks >= PROJ_MAX_BANKS) {
    return Index;
  }
  if (Index < 0 || (uint32_t)Index >= pFlash->NumBanks) {
    Index = (int)pFlash->NumBanks;
  } else {
    // The ranges overlap, hence memmove. With 3 banks and Index 1, banks 1 and 2 move to slots 2
    // and 3; the full check above guarantees the extra slot.
    std::memmove(&pFlash->aBanks[Index + 1], &pFlash->aBanks[Index],
                 (pFlash->NumBanks - (uint32_t)Index) * sizeof(PROJ_FLASH_BANK));
  }
  pFlash->NumBanks++;
  // After the shift the slot still holds the old bank's bytes, so the defaults must be set after
  // the move.
  PROJ__SetBankDefaults(&pFlash->aBanks[Index]);
  return Index;
}

int APP_DeleteFlashBank(PROJ_FLASH* pFlash, int Index) {
  /* an index that names no bank changes nothing (the count must not wrap) */
  if (pFlash == nullptr || pFlash->NumBanks == 0 || Index < 0 || (uint32_t)Index >= pFlash->NumBanks ||
      pFlash->NumBanks > PROJ_MAX_BANKS) {
    return -1;
  }
  // With 4 banks and Index 1, 4 - 1 - 1 = 2 banks move down; deleting the last bank moves nothing.
  std::memmove(&pFlash->aBanks[Index], &pFlash->aBanks[Index + 1],
               (pFlash->NumBanks - (uint32_t)Index - 1) * sizeof(PROJ_FLASH_BANK));
  pFlash->NumBanks--;
  // The vacated slot would otherwise keep a duplicate of the last bank.
  std::memset(&pFlash->aBanks[pFlash->NumBanks], 0, sizeof(PROJ_FLASH_BANK));
  return 0;
}

// Passing the count as index selects the append path. On a full section the count comes back,
// which is then no valid bank index.
int APP_AppendFlashBank(PROJ_FLASH* pFlash) {
  return pFlash == nullptr ? -1 : APP_InsertFlashBank(pFlash, (int)pFlash->NumBanks);
}

int APP_GetNumExternalFlashBanks(const PROJ_FLASH* pFlash) {
  int n = 0;
  for (uint32_t i = 0; pFlash != nullptr && i < pFlash->NumBanks && i < PROJ_MAX_BANKS; ++i) {
    n += pFlash->aBanks[i].IsInternal ? 0 : 1;
  }
  return n;
}

// Internal banks do not count towards the limit of 8. Once it is reached nothing is added and the
// external count is returned instead of an index.
int APP_AddFlashBankLimited(PROJ_FLASH* pFlash) {
  int n = APP_GetNumExternalFlashBanks(pFlash);
  return n >= 8 ? n : APP_AppendFlashBank(pFlash);
}

void APP_SetBanksFromDevice(const PROJ_CPU* pCpu, PROJ_FLASH* pFlash) {
  if (pCpu == nullptr || pFlash == nullptr) {
    return;
  }
  // Stopping on a refused delete matters: a count above PROJ_MAX_BANKS is never reduced, and the
  // loop would not end.
  while (pFlash->NumBanks > 0 && APP_DeleteFlashBank(pFlash, 0) == 0) {
  }
  int Dev = (int)pCpu->DeviceIndex;
  int n = MCUDB_GetNumBanks(Dev);
  for (int i = 0; i < n && i < PROJ_MAX_BANKS; ++i) {
    int k = APP_InsertFlashBank(pFlash, i);
    PROJ_FLASH_BANK* b = &pFlash->aBanks[k];
    PROJ__SetBankFromDevice(b, Dev, (uint32_t)i, 1);
    // Cleared first so that exactly the first Count bits end up set, which selects every sector
    // the bank has.
    std::memset(b->aSectorSel, 0, sizeof(b->aSectorSel));
    int Count = APP_GetBankNumSectors(b, i);
    if (Count > 0) {
      UTIL_SetBits(b->aSectorSel, 0, (uint32_t)Count);
    }
  }
  // A device without database banks gets a single bank with the defaults instead.
  if (n <= 0 && pFlash->NumBanks == 0) {
    if (APP_GetNumExternalFlashBanks(pFlash) <= 7) {
      APP_AppendFlashBank(pFlash);
    }
    pFlash->aBanks[0].DeviceIndex = 0xFFFFFFFFu;  /* no chip chosen */
  }
}

int APP_IsListedDevice(const MCUDB_DEVICE_INFO* pDevice) {
  if (pDevice == nullptr) {
    return 0;
  }
  // The top byte of Core decides: 0x12000000 gives 18 and is filtered out, 0x13000000 gives 19 and
  // is listed.
  uint32_t Type = pDevice->Lib.Core >> 24;
  return Type == 17 || Type == 18 ? 0 : 1;
}

// Picks the largest unit that shows the size exactly, but MB only from 10 MB up: 1536 gives "1536
// Bytes", 8 MB gives "8192 KB", 0xA00000 gives "10 MB". Zero gives an empty text.
void APP_FormatSize(char* sBuf, uint32_t BufSize, uint32_t NumBytes) {
  if (sBuf == nullptr || BufSize == 0) {
    return;
  }
  sBuf[0] = 0;
  if (NumBytes == 0) {
    return;
  }
  if (NumBytes % 1024 != 0) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d Bytes", (int)NumBytes);
  } else if (NumBytes > 0x9FFFFF && NumBytes % (1024 * 1024) == 0) {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d MB", (int)(NumBytes / (1024 * 1024)));
  } else {
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d KB", (int)(NumBytes / 1024));
  }
}

// Collects the bank's selected sectors in a temporary image and reads the merged address ranges
// back from it. An auto-detected external bank adds none and reads "0 Sectors, 0 Ranges:".
void APP_GetBankRangeSummary(int BankIndex, const PROJ_FLASH_BANK* pBank, char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr || BufSize == 0) {
    return;
  }
  sBuf[0] = 0;
  if (pBank == nullptr) {
    return;
  }
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    return;
  }
  int NumSectors = 0;
  if (pBank->IsInternal) {
    char acLoader[sizeof(pBank->LoaderName)];
    APP_CopyField(acLoader, sizeof(acLoader), pBank->LoaderName, sizeof(pBank->LoaderName));
    NumSectors = MCUDB_AddBankSectorsToMemArea((int)pBank->DeviceIndex, (uint32_t)BankIndex, acLoader,
                                               pBank->BaseAddr, pImg, pBank->aSectorSel, PROJ_MAX_SECTORS,
                                               APP_Report, nullptr);
  } else if (!pBank->AutoDetect) {
    NumSectors = FLASHDEV_AddSectorsToMemArea((int)pBank->DeviceIndex, pBank->BaseAddr, pBank->OrgNumChips, pImg,
                                              pBank->aSectorSel, PROJ_MAX_SECTORS);
  }
  NumSectors = NumSectors < 0 ? 0 : NumSectors;
  int NumRanges = MEMAREA_GetNumRanges(pImg);
  std::string s;
  char acLine[96];
  PRINTF_Snprintf(acLine, sizeof(acLine), "%d Sector%s, %d Range%s:", NumSectors, NumSectors == 1 ? "" : "s",
                  NumRanges, NumRanges == 1 ? "" : "s");
  s = acLine;
  for (int k = 0; k < NumRanges && k < 1024; ++k) {
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pImg, k, &Addr, &Len);
    // The end is inclusive: address 0x8000000 with length 0x10000 prints 0x8000000 - 0x800FFFF.
    PRINTF_Snprintf(acLine, sizeof(acLine), "\r\n0x%X - 0x%X", (uint32_t)Addr, (uint32_t)(Addr + Len - 1));
    s += acLine;
  }
  MEMAREA_Delete(pImg);
  UTIL_CopyString(sBuf, s.c_str(), BufSize < 2048 ? BufSize : 2048);
}

// The caller must have filled paRegions and Device beforehand; only acSectorLayout is written
// here.
void APP_GetBankSectorSummary(int BankIndex, const PROJ_FLASH_BANK* pBank, APP_BANK_INFO* pResult) {
  if (pBank == nullptr || pResult == nullptr) {
    return;
  }
  pResult->acSectorLayout[0] = 0;
  if ((!pBank->IsInternal && pBank->AutoDetect) || pResult->paRegions == nullptr) {
    return;
  }
  // External banks keep base 0, so their layout shows offsets within the flash.
  uint32_t Base = 0;
  if (pBank->IsInternal && BankIndex >= 0 && BankIndex < MCUDB_MAX_BANKS) {
    Base = pResult->Device.Mcu.aBank[BankIndex].BaseAddr;
  }
  uint32_t Addr = Base;
  char acText[256];
  acText[0] = 0;
  for (uint32_t r = 0; r < FLASH_MAX_REGIONS && pResult->paRegions[r].NumSectors != 0; ++r) {
    const FLASH_SECTOR_REGION& g = pResult->paRegions[r];
    if (g.Offset != 0 && Base + g.Offset > Addr) {  /* an offset where the region before ends is no gap */
      UTIL_AppendString(acText, "Gap\n", sizeof(acText));
      Addr = Base + g.Offset;
    }
    // From 0x08000000, 4 sectors of 16384 bytes end at 0x0800FFFF and print as "0x0800_0000 -
    // 0x0800_FFFF 4 * 16 KB".
    uint32_t Last = Addr + g.NumSectors * g.SectorSize - 1;
    bool InKB = g.SectorSize % 1024 == 0;
    char acLine[96];
    PRINTF_Snprintf(acLine, sizeof(acLine), "0x%04X_%04X - 0x%04X_%04X %u * %u %s\n", Addr >> 16, Addr & 0xFFFF,
                    Last >> 16, Last & 0xFFFF, g.NumSectors, InKB ? g.SectorSize / 1024 : g.SectorSize,
                    InKB ? "KB" : "Bytes");
    UTIL_AppendString(acText, acLine, sizeof(acText));
    Addr = Last + 1;
  }
  UTIL_CopyString(pResult->acSectorLayout, acText, sizeof(pResult->acSectorLayout));
}
