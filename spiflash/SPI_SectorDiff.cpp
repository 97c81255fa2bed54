/*
 * The sector comparison of auto programming: which sectors of an image
 * differ from what was read back, which of the read-back's sectors those
 * replace, and which sectors under an image are not blank. Each works
 * sector by sector (1 << SectorSizeShift bytes), fetching a sector with
 * its gaps as 0xFF.
 */
#include <cstring>
#include <memory>
#include <new>

#include "APP.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "UTIL.h"

namespace {

constexpr uint64_t kMaxGap = 3;

using IMAGE_PTR = std::unique_ptr<MEMAREA, void (*)(MEMAREA*)>;

/* The sector at SectorAddr of an image into pBuf, 0xFF where it has no data. */
void _FetchSector(MEMAREA* pImg, uint64_t SectorAddr, uint64_t Size, unsigned Shift, uint8_t* pBuf) {
  uint64_t BlockAddr = 0;
  const uint64_t n = pImg != nullptr ? MEMAREA_GetNextBlock(pImg, SectorAddr, SectorAddr + Size - 1, kMaxGap, 0xFF,
                                                            pBuf, nullptr, &BlockAddr, Size, Shift, Shift)
                                     : 0;
  if (n == 0 || BlockAddr != SectorAddr) {
    std::memset(pBuf, 0xFF, Size);
  } else if (n < Size) {
    std::memset(pBuf + n, 0xFF, Size - n);
  }
}

/* Calls Take(sector address, first image's sector, other image's sector)
 * for every sector of the first image that holds data; Take answers true
 * to add the sector of the image it names (pFirst or pOther) to the result. */
template <typename TAKE>
MEMAREA* _EachSector(MEMAREA* pFirst, MEMAREA* pOther, TAKE Take) {
  const SPI_FLASH_PARAMS& f = SPI__State().Flash;
  const unsigned Shift = f.SectorSizeShift <= SPI_MAX_SHIFT ? f.SectorSizeShift : SPI_MAX_SHIFT;
  const uint64_t Size = (uint64_t)1 << Shift;
  std::unique_ptr<uint8_t[]> pA(new (std::nothrow) uint8_t[Size]), pB(new (std::nothrow) uint8_t[Size]);
  IMAGE_PTR pResult(MEMAREA_Create(), MEMAREA_Delete);
  if (!pA || !pB || !pResult) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)(2 * Size));
    return nullptr;
  }
  if (pFirst == nullptr || MEMAREA_GetNumBytes(pFirst) == 0) {
    return pResult.release();
  }
  const uint64_t End = MEMAREA_GetEndAddr(pFirst);
  uint64_t Addr = MEMAREA_GetStartAddr(pFirst), Sector = 0, n = 0;
  while (APP_HasError() == 0 &&
         (n = MEMAREA_GetNextBlock(pFirst, Addr, End, kMaxGap, 0xFF, pA.get(), nullptr, &Sector, Size, Shift, Shift)) !=
             0) {
    if (n < Size) {
      std::memset(pA.get() + n, 0xFF, Size - n);
    }
    _FetchSector(pOther, Sector, Size, Shift, pB.get());
    const uint8_t* pAdd = Take(pA.get(), pB.get(), (uint32_t)Size);
    if (pAdd != nullptr && MEMAREA_AddData(pResult.get(), Sector, Size, pAdd) != 0) {
      APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)Size);
      break;
    }
    Addr = Sector + Size;
    if (Addr == 0 || Addr > End) {
      break;
    }
  }
  return pResult.release();
}

}  // namespace

MEMAREA* SPI_DiffSectors(MEMAREA* pData, MEMAREA* pRead) {
  return _EachSector(pData, pRead, [](const uint8_t* pD, const uint8_t* pR, uint32_t n) {
    return UTIL_FindMismatch(pD, pR, n) >= 0 ? pD : nullptr;
  });
}

MEMAREA* SPI_DiffFlashSectors(MEMAREA* pRead, MEMAREA* pDiff) {
  return _EachSector(pDiff, pRead, [](const uint8_t* pD, const uint8_t* pR, uint32_t n) {
    return UTIL_FindMismatch(pD, pR, n) >= 0 ? pR : nullptr;
  });
}

MEMAREA* SPI_FilterNonBlankSectors(MEMAREA* pData, MEMAREA* pRead) {
  return _EachSector(pData, pRead, [](const uint8_t*, const uint8_t* pR, uint32_t n) {
    return UTIL_IsFilled(pR, 0xFF, n) == 0 ? pR : nullptr;
  });
}
