/*
 * Sector runs: lists of consecutive sectors of equal size, sorted by start
 * address, and the runs of a bank that hold data of its slice. A list
 * grows by 256 entries at a time; a failed growth leaves it unchanged.
 */
#include <cstdlib>
#include <cstring>

#include "APP.h"
#include "FLASH_ENGINE.h"

namespace {

// Builds and keeps the lists of sector runs that erase, program and verify steps can walk instead
// of single sectors. FLASH_GetDirtySectors scans a bank's sectors in order, collects neighbours
// that hold data into one open run and passes each finished run to FLASH_AddSectorRun, which
// merges or inserts it. A list must be initialised before its first use and freed after its last,
// as it owns its array.
const uint32_t kGrowBy = 256;

}  // namespace

void FLASH_InitSectorRuns(FLASH_SECTOR_RUN_LIST* pList) {
  if (pList != nullptr) {
    std::memset(pList, 0, sizeof(*pList));
  }
}

void FLASH_FreeSectorRuns(FLASH_SECTOR_RUN_LIST* pList) {
  if (pList != nullptr) {
    std::free(pList->paRuns);
    FLASH_InitSectorRuns(pList);
  }
}

// Takes a copy of the run. An empty run is accepted and ignored, which lets FLASH_GetDirtySectors
// pass its open run without a test.
int FLASH_AddSectorRun(FLASH_SECTOR_RUN_LIST* pList, const FLASH_SECTOR_RUN* pRun) {
  if (pList == nullptr || pRun == nullptr) {
    return -1;
  }
  if (pRun->NumSectors == 0) {
    return 0;
  }
  uint32_t At = pList->NumRuns;
  for (uint32_t i = 0; i < pList->NumRuns; ++i) {
    FLASH_SECTOR_RUN& e = pList->paRuns[i];
    // A run that starts where an entry of equal sector size ends extends that entry: 4 sectors of
    // 0x1000 at 0x8000 end at 0xC000, so a run at 0xC000 joins them. The sum is 64 bits wide so
    // that an end at 4 GB does not wrap to 0.
    if (e.SectorSize == pRun->SectorSize && (uint64_t)e.Addr + (uint64_t)e.SectorSize * e.NumSectors == pRun->Addr) {
      e.NumSectors += pRun->NumSectors;
      return 0;
    }
    // The first entry with a higher address marks the insert position; without one, At stays at
    // the end and the memmove below shifts nothing.
    if (At == pList->NumRuns && e.Addr > pRun->Addr) {
      At = i;
    }
  }
  if (pList->NumRuns == pList->Capacity) {
    void* p = std::realloc(pList->paRuns, sizeof(FLASH_SECTOR_RUN) * (pList->Capacity + kGrowBy));
    if (p == nullptr) {
      return -1;
    }
    pList->paRuns = static_cast<FLASH_SECTOR_RUN*>(p);
    pList->Capacity += kGrowBy;
  }
  std::memmove(&pList->paRuns[At + 1], &pList->paRuns[At], sizeof(FLASH_SECTOR_RUN) * (pList->NumRuns - At));
  pList->paRuns[At] = *pRun;
  pList->NumRuns++;
  return 0;
}

// The destination is cleared without being freed, so it must not own an array on entry. After a
// failed copy it is empty again.
int FLASH_CopySectorRuns(FLASH_SECTOR_RUN_LIST* pDest, const FLASH_SECTOR_RUN_LIST* pSrc) {
  FLASH_InitSectorRuns(pDest);
  if (pDest == nullptr || pSrc == nullptr) {
    return -1;
  }
  for (uint32_t i = 0; i < pSrc->NumRuns; ++i) {
    if (FLASH_AddSectorRun(pDest, &pSrc->paRuns[i]) != 0) {
      FLASH_FreeSectorRuns(pDest);
      return -1;
    }
  }
  return 0;
}

uint32_t FLASH_GetSectorRunsSize(const FLASH_SECTOR_RUN_LIST* pList) {
  if (pList == nullptr) {
    return 0xFFFFFFFFu;
  }
  uint64_t n = 0;
  for (uint32_t i = 0; i < pList->NumRuns; ++i) {
    n += (uint64_t)pList->paRuns[i].SectorSize * pList->paRuns[i].NumSectors;
  }
  return (uint32_t)n;
}

int FLASH_GetDirtySectors(FLASH_OP_CONTEXT*, FLASH_ALGO* pAlgo, MEMAREA* pSlice, FLASH_SECTOR_RUN_LIST* pList,
                          uint32_t* pTotal) {
  APP_LogOut("Start of determining dirty areas in flash cache");
  if (pTotal != nullptr) {
    *pTotal = 0;
  }
  const FLASH_FLASH_INFO& Info = pAlgo->Bank.Info;
  FLASH_SECTOR_RUN Open = {};
  int r = 0;
  uint32_t n = FLASH_GetNumSectors(Info.aRegions);
  // With sectors 0, 1 and 3 holding data, sectors 0 and 1 form one run; sector 2 flushes it and
  // sector 3 opens the next. A failed add ends the loop through r.
  for (uint32_t i = 0; i < n && r == 0; ++i) {
    uint32_t Addr = 0;
    uint32_t Size = 0;
    // A size of 0 must stop here, as the inclusive end address computed below would lie before the
    // start.
    if (FLASH_GetSectorInfo(Info.aRegions, Info.BaseAddr, 1, i, &Addr, &Size) != 0 || Size == 0) {
      r = -1;
      break;
    }
    if (MEMAREA_HasDataInRange(pSlice, Addr, (uint64_t)Addr + Size - 1) != 0) {
      if (Open.NumSectors != 0 && Open.SectorSize == Size &&
          (uint64_t)Open.Addr + (uint64_t)Open.SectorSize * Open.NumSectors == Addr) {
        Open.NumSectors++;
        continue;
      }
      r = FLASH_AddSectorRun(pList, &Open);
      Open = {i, Addr, Size, 1, 0};
    } else {
      r = FLASH_AddSectorRun(pList, &Open);
      Open = {};
    }
  }
  if (r == 0) {
    // The last run has no following sector to flush it, so it is added after the loop.
    r = FLASH_AddSectorRun(pList, &Open);
  }
  if (r == 0 && pTotal != nullptr) {
    *pTotal = FLASH_GetSectorRunsSize(pList);
  }
  APP_LogOut("End of determining dirty areas");
  return r;
}
