/* FLASH_Regions: sector arithmetic over FLASH_SECTOR_REGION tables. Every
 * walk follows one rule: a running offset starts at 0; for each region (at
 * most 8, stopping at count 0) it becomes the larger of itself and chips x
 * the region's offset, the region's sectors follow each other with chips x
 * size bytes, and the offset then advances by count x chips x size. Sums
 * are taken in 64 bits, so no table can wrap an address. */
#include "FLASH.h"

namespace {

uint32_t _Chips(uint32_t NumChips) { return (NumChips >= 1 && NumChips <= FLASH_MAX_CHIPS) ? NumChips : 1; }

uint32_t _Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v; }

/* One region of a walk: where it starts (from the base), its sector size and count. */
struct REGION_SPAN {
  uint64_t Start;
  uint64_t SectorSize;
  uint32_t NumSectors;
};

/* Calls Fn(span, sectors before it) for each region in order; Fn returns
 * true to stop. Returns the running offset after the last region walked. */
template <typename F>
uint64_t _Walk(const FLASH_SECTOR_REGION* pa, uint32_t NumChips, F&& Fn) {
  uint64_t Running = 0;
  uint64_t SectorsBefore = 0;
  if (pa == nullptr) {
    return 0;
  }
  uint64_t Chips = _Chips(NumChips);
  for (int i = 0; i < FLASH_MAX_REGIONS && pa[i].NumSectors != 0; ++i) {
    uint64_t Off = Chips * pa[i].Offset;
    if (Off > Running) {
      Running = Off;
    }
    REGION_SPAN s = {Running, Chips * pa[i].SectorSize, pa[i].NumSectors};
    if (Fn(s, SectorsBefore)) {
      break;
    }
    Running += s.SectorSize * s.NumSectors;
    SectorsBefore += s.NumSectors;
  }
  return Running;
}

}  // namespace

uint32_t FLASH_GetNumSectors(const FLASH_SECTOR_REGION* paRegions) {
  uint64_t n = 0;
  _Walk(paRegions, 1, [&](const REGION_SPAN& s, uint64_t) {
    n += s.NumSectors;
    return false;
  });
  return _Clamp32(n);
}

int FLASH_GetSectorInfo(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t NumChips,
                        uint32_t Sector, uint32_t* pAddr, uint32_t* pSize) {
  bool Found = false;
  uint64_t Addr = 0, Size = 0;
  _Walk(paRegions, NumChips, [&](const REGION_SPAN& s, uint64_t Before) {
    if (Sector >= Before + s.NumSectors) {
      return false;
    }
    Addr = BaseAddr + s.Start + (Sector - Before) * s.SectorSize;
    Size = s.SectorSize;
    Found = true;
    return true;
  });
  if (pAddr != nullptr) {
    *pAddr = (uint32_t)Addr;
  }
  if (pSize != nullptr) {
    *pSize = _Clamp32(Size);
  }
  return Found ? 0 : -1;
}

int FLASH_FindSector(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t NumChips, int* pIndex,
                     uint32_t* pSectorAddr, uint32_t Addr) {
  bool Found = false;
  _Walk(paRegions, NumChips, [&](const REGION_SPAN& s, uint64_t Before) {
    uint64_t First = (uint64_t)BaseAddr + s.Start;
    uint64_t End = First + s.SectorSize * s.NumSectors;
    if (s.SectorSize == 0 || Addr < First || Addr >= End) {
      return false;
    }
    uint64_t i = (Addr - First) / s.SectorSize;
    if (pIndex != nullptr) {
      *pIndex = (int)(Before + i);
    }
    if (pSectorAddr != nullptr) {
      *pSectorAddr = (uint32_t)(First + i * s.SectorSize);
    }
    Found = true;
    return true;
  });
  return Found ? 0 : -1;
}

uint32_t FLASH_GetRegionsSize(const FLASH_SECTOR_REGION* paRegions, uint32_t NumChips, int WithGaps) {
  uint64_t Sum = 0;
  uint64_t End = _Walk(paRegions, NumChips, [&](const REGION_SPAN& s, uint64_t) {
    Sum += s.SectorSize * s.NumSectors;
    return false;
  });
  return _Clamp32(WithGaps ? End : Sum);
}

int FLASH_AddSectorsToMemArea(const FLASH_SECTOR_REGION* paRegions, uint32_t BaseAddr, uint32_t NumChips,
                              MEMAREA* pImg, const uint8_t* pBitmap, uint32_t NumBits) {
  if (paRegions == nullptr || pImg == nullptr) {
    return -1;
  }
  int Result = 0;
  _Walk(paRegions, NumChips, [&](const REGION_SPAN& s, uint64_t Before) {
    uint64_t First = (uint64_t)BaseAddr + s.Start;
    if (pBitmap == nullptr) {
      if (MEMAREA_AddData(pImg, First, s.SectorSize * s.NumSectors, nullptr) != 0) {
        Result = -1;
        return true;
      }
      Result += (int)s.NumSectors;
      return false;
    }
    for (uint32_t i = 0; i < s.NumSectors && Before + i < NumBits; ++i) {
      uint64_t Bit = Before + i;
      if ((pBitmap[Bit / 8] & (1u << (Bit % 8))) == 0) {
        continue;
      }
      if (MEMAREA_AddData(pImg, First + i * s.SectorSize, s.SectorSize, nullptr) != 0) {
        Result = -1;
        return true;
      }
      ++Result;
    }
    return false;
  });
  return Result;
}
