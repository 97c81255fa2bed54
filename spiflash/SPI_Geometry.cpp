/*
 * The sector geometry of an SPI chip: NumPages << PageSizeShift bytes in
 * equal sectors of 1 << SectorSizeShift bytes from address 0. Everything
 * is computed in 64 bits and no shift of 32 or more is ever applied (such a
 * chip has no sectors), so no parameter block, whatever a file held, gives
 * an undefined or wrapped result. Sector images are built from whole runs
 * of sectors, never sector by sector, so a chip of many sectors costs no
 * more than one of few.
 */
#include "SPI_FLASH.h"

#include <memory>

#include "PROJ_SPI.h"

namespace {

/* The open project's parameters, in a scratch copy on the heap. */
std::unique_ptr<SPI_FLASH_PARAMS> _Params(void) {
  std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(p.get());
  return p;
}

bool _HasGeometry(const SPI_FLASH_PARAMS& f) {
  return f.PageSizeShift <= SPI_MAX_SHIFT && f.SectorSizeShift <= SPI_MAX_SHIFT;
}

uint64_t _NumSectors(const SPI_FLASH_PARAMS& f) {
  if (!_HasGeometry(f)) {
    return 0;
  }
  return ((uint64_t)f.NumPages << f.PageSizeShift) >> f.SectorSizeShift;  /* below 2^63 */
}

/* Adds the sectors First..Last (inclusive) as one address range. */
int _AddSectors(MEMAREA* pArea, uint32_t Shift, uint64_t First, uint64_t Last) {
  return MEMAREA_AddData(pArea, First << Shift, (Last - First + 1) << Shift, nullptr);
}

/* The sectors the image's ranges touch, each once (the image's ranges are
 * in address order and do not overlap). */
int _AddAffected(MEMAREA* pArea, const SPI_FLASH_PARAMS& f, uint64_t NumSectors, MEMAREA* pImage,
                 uint64_t* pTaken) {
  const uint32_t Shift = f.SectorSizeShift;
  const uint64_t FlashEnd = (NumSectors << Shift) - 1;
  uint64_t NextFree = 0;  /* the first sector not taken yet */
  int NumRanges = MEMAREA_GetNumRanges(pImage);
  for (int i = 0; i < NumRanges; ++i) {
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pImage, i, &Addr, &Len);
    if (Len == 0 || Addr > FlashEnd) {
      continue;
    }
    uint64_t Last = Len - 1 > FlashEnd - Addr ? FlashEnd : Addr + Len - 1;
    uint64_t FirstSector = Addr >> Shift, LastSector = Last >> Shift;
    if (LastSector < NextFree) {
      continue;
    }
    FirstSector = FirstSector < NextFree ? NextFree : FirstSector;
    if (_AddSectors(pArea, Shift, FirstSector, LastSector) != 0) {
      return -1;
    }
    *pTaken += LastSector - FirstSector + 1;
    NextFree = LastSector + 1;
  }
  return 0;
}

}  // namespace

uint64_t SPI_CalcNumSectors(const SPI_FLASH_PARAMS* pParams) {
  return pParams != nullptr ? _NumSectors(*pParams) : 0;
}

uint64_t SPI_CalcSectorInfo(const SPI_FLASH_PARAMS* pParams, uint64_t Sector, uint64_t* pAddr, uint64_t* pSize) {
  if (pAddr != nullptr) {
    *pAddr = 0;
  }
  if (pSize != nullptr) {
    *pSize = 0;
  }
  if (pParams == nullptr || Sector >= _NumSectors(*pParams)) {
    return 0;
  }
  uint64_t Addr = Sector << pParams->SectorSizeShift;
  if (pAddr != nullptr) {
    *pAddr = Addr;
  }
  if (pSize != nullptr) {
    *pSize = (uint64_t)1 << pParams->SectorSizeShift;
  }
  return Addr;
}

uint64_t SPI_GetNumSectors(void) {
  return _NumSectors(*_Params());
}

uint64_t SPI_GetSectorInfo(uint64_t Sector, uint64_t* pAddr, uint64_t* pSize) {
  return SPI_CalcSectorInfo(_Params().get(), Sector, pAddr, pSize);
}

uint64_t SPI_GetFlashSize(void) {
  std::unique_ptr<SPI_FLASH_PARAMS> p = _Params();
  return _NumSectors(*p) << (_HasGeometry(*p) ? p->SectorSizeShift : 0);
}

int SPI_IsSectorAffected(uint64_t Sector, MEMAREA* pImage) {
  uint64_t Addr = 0, Size = 0;
  SPI_GetSectorInfo(Sector, &Addr, &Size);
  if (Size == 0 || pImage == nullptr) {
    return 0;
  }
  const uint64_t Last = Addr + Size - 1;
  int NumRanges = MEMAREA_GetNumRanges(pImage);
  for (int i = 0; i < NumRanges; ++i) {
    uint64_t s = 0, n = 0;
    MEMAREA_GetRange(pImage, i, &s, &n);
    if (n != 0 && Last >= s && s + (n - 1) >= Addr) {
      return 1;
    }
  }
  return 0;
}

MEMAREA* SPI_BuildSectorMemArea(MEMAREA* pImage, uint64_t* pNumSectors) {
  if (pNumSectors != nullptr) {
    *pNumSectors = 0;
  }
  MEMAREA* pArea = MEMAREA_Create();
  if (pArea == nullptr) {
    return nullptr;
  }
  std::unique_ptr<SPI_FLASH_PARAMS> p = _Params();
  const uint64_t NumSectors = _NumSectors(*p);
  uint64_t Taken = 0;
  int r = 0;
  if (NumSectors == 0) {
    r = 0;
  } else if (pImage == nullptr) {
    r = _AddSectors(pArea, p->SectorSizeShift, 0, NumSectors - 1);
    Taken = NumSectors;
  } else {
    r = _AddAffected(pArea, *p, NumSectors, pImage, &Taken);
  }
  if (r != 0) {
    MEMAREA_Delete(pArea);
    return nullptr;
  }
  if (pNumSectors != nullptr) {
    *pNumSectors = Taken;
  }
  return pArea;
}

int SPI_GetNumSectorRanges(void) {
  MEMAREA* pArea = SPI_BuildSectorMemArea(nullptr, nullptr);
  int n = pArea != nullptr ? MEMAREA_GetNumRanges(pArea) : 0;
  MEMAREA_Delete(pArea);
  return n;
}

int SPI_GetSectorRange(int Range, uint64_t* pStart, uint64_t* pLength) {
  uint64_t Start = 0, Length = 0;
  MEMAREA* pArea = SPI_BuildSectorMemArea(nullptr, nullptr);
  if (pArea != nullptr) {
    MEMAREA_GetRange(pArea, Range, &Start, &Length);
    MEMAREA_Delete(pArea);
  }
  if (pStart != nullptr) {
    *pStart = Start;
  }
  if (pLength != nullptr) {
    *pLength = Length;
  }
  return Length != 0 ? 0 : -1;
}

int SPI_FindRangeOutsideFlash(MEMAREA* pImage, int64_t Offset) {
  if (pImage == nullptr || MEMAREA_GetNumRanges(pImage) == 0) {
    return -1;
  }
  MEMAREA* pArea = SPI_BuildSectorMemArea(nullptr, nullptr);
  if (pArea == nullptr) {
    return 0;  /* no sector image: nothing can be shown to fit */
  }
  int i = MEMAREA_FindUncoveredRange(pArea, pImage, (uint64_t)Offset);
  MEMAREA_Delete(pArea);
  return i == MEMAREA_ALL_COVERED ? -1 : i;
}

int SPI_IsPowerOfTwo(uint64_t Value) {
  return Value != 0 && (Value & (Value - 1)) == 0 ? 1 : 0;
}

int SPI_SizeToShift(uint64_t Value) {
  if (!SPI_IsPowerOfTwo(Value)) {
    return -2;
  }
  int n = 0;
  while ((Value & 1) == 0) {
    Value >>= 1;
    ++n;
  }
  return n;
}
