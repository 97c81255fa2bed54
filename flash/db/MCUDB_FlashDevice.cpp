/* MCUDB_FlashDevice: the `FlashDevice` record of a CMSIS or KFL loader,
 * shared by the ELF and the container parser: version, sector list, the
 * regions made from it, page size, erased value and time-outs. Layout:
 * u16 version @0, device address @132, device size @136, page size @140,
 * erased value (byte) @148, program and erase time-outs @152 and @156, then
 * {u32 size, u32 address} sector entries from @160, ended by a size of
 * 0xFFFFFFFF. Every read stays inside the record's own bytes. */
#include <stdarg.h>

#include <cstring>

#include <vector>

#include "MCUDB_Internal.h"
#include "UTIL.h"

namespace {

const uint32_t kEndMark = 0xFFFFFFFFu;

uint32_t _U32(const uint8_t* p, int Swap) {
  uint32_t v = UTIL_LoadU32LE(p);
  return Swap ? UTIL_Swap32(v) : v;
}

struct ITEM {
  uint32_t Size;
  uint32_t Offset;
  uint64_t Next;  /* offset the next entry of the same size must have to extend this item */
};

/* Reads the sector list into items; the entries read (end mark included), or -1. */
int _ReadSectorList(const MCUDB_PARSE_PARA* pPara, const uint8_t* pList, uint32_t MaxEntries, uint32_t DevAddr,
                    int Swap, std::vector<ITEM>* pItems) {
  bool Absolute = false;
  for (uint32_t i = 0; i < MaxEntries; ++i) {
    uint32_t Size = _U32(pList + 8 * i, Swap);
    uint32_t Addr = _U32(pList + 8 * i + 4, Swap);
    if (Size == kEndMark) {
      if (pItems->empty()) {
        MCUDB_Report(pPara,
                     "Flash bank @ 0x%.8X: Algo error: FlashDevice.SectorInfo struct must at least describe 1 "
                     "sector range. Found 0 ranges.",
                     DevAddr);
        return -1;
      }
      return (int)(i + 1);
    }
    if (i == 0) {
      Absolute = Addr >= DevAddr;
    }
    if (Absolute) {
      if (Addr < DevAddr) {
        MCUDB_Report(pPara,
                     "Flash bank @ 0x%.8X: Algo error: FlashDevice.SectorInfo[] holds a mixture of relative and "
                     "absolute values for <SectAddr>",
                     DevAddr);
        return -1;
      }
      Addr -= DevAddr;
    }
    if (!pItems->empty() && pItems->back().Size == Size && pItems->back().Next == Addr) {
      pItems->back().Next += Size;
    } else {
      pItems->push_back({Size, Addr, (uint64_t)Addr + Size});
    }
  }
  MCUDB_Report(pPara, "Flash bank @ 0x%.8X: Algo error: FlashDevice.SectorInfo struct exceeds max. number of "
                      "supported entries",
               DevAddr);
  return -1;
}

/* Items to regions over the device size; Bound (0 = none) is the size the
 * loader description allows: the region that crosses it is cut and ends
 * the table. */
int _ItemsToRegions(const MCUDB_PARSE_PARA* pPara, const std::vector<ITEM>& Items, uint32_t DevSize, uint64_t Bound,
                    FLASH_SECTOR_REGION* paRegions) {
  uint64_t Total = 0;
  for (size_t i = 0; i < Items.size(); ++i) {
    const ITEM& It = Items[i];
    if (It.Size == 0) {
      MCUDB_Report(pPara, "Specified flashloader contains invalid sector size of 0 Bytes for sector[%d].", (int)i);
      return -1;
    }
    uint32_t End = i + 1 < Items.size() ? Items[i + 1].Offset : DevSize;
    if (It.Offset >= DevSize || End < It.Offset) {  /* offsets must rise: a lower one would wrap the count */
      MCUDB_Report(pPara, "Specified flashloader contains invalid sector offset for sector[%d].", (int)i);
      return -1;
    }
    uint64_t Count = (End - It.Offset) / It.Size;
    bool Last = false;
    if (Bound != 0 && Total + Count * It.Size > Bound) {
      uint64_t Left = Bound - Total;
      if (Left % It.Size != 0) {
        MCUDB_Report(pPara, "<MaxSize> specified in XML file does not fit the sector alignment specified in the "
                            "flashloader ELF file.");
        return -1;
      }
      Count = Left / It.Size;
      Last = true;
      if (Count == 0) {
        break;  /* the bound ends at this region's start */
      }
    }
    paRegions[i] = {(uint32_t)Count, It.Size, It.Offset};  /* the region's own start: the bank log names it */
    Total += Count * It.Size;
    if (Last) {
      break;
    }
  }
  return 0;
}

/* The loader description's regions, when the loader flags ask for them. */
int _CopyDescRegions(const MCUDB_PARSE_PARA* pPara, FLASH_SECTOR_REGION* paRegions) {
  const FLASH_SECTOR_REGION* pDesc = pPara->paDescRegions;
  if (pDesc == nullptr) {
    MCUDB_Report(pPara, "Algo error: The loader takes its sector layout from the loader description, which has none.");
    return -1;
  }
  int n = 0;
  while (n < FLASH_MAX_REGIONS && pDesc[n].NumSectors != 0) {
    ++n;
  }
  if (n >= FLASH_MAX_REGIONS) {
    MCUDB_Report(pPara, "Algo error: Too many flash sector regions defined. Defined = %u, max. allowed = %u",
                 (unsigned)n, (unsigned)(FLASH_MAX_REGIONS - 1));
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    paRegions[i] = pDesc[i];
  }
  return 0;
}

void _VReport(FLASH_REPORT_FUNC* pf, void* pContext, const char* sFormat, va_list Args) {
  if (pf == nullptr) {
    return;
  }
  char ac[512];
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  pf(pContext, MEMAREA_REPORT_ERROR, ac);
}

}  // namespace

void MCUDB_Report(const MCUDB_PARSE_PARA* pPara, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _VReport(pPara->pfReport, pPara->pReportContext, sFormat, Args);
  va_end(Args);
}

void MCUDB_ReportTo(FLASH_REPORT_FUNC* pfReport, void* pContext, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _VReport(pfReport, pContext, sFormat, Args);
  va_end(Args);
}

int MCUDB_RunParser(const MCUDB_PARSE_PARA* pPara, int (*pfParse)(const MCUDB_PARSE_PARA*, MCUDB_CMSIS_INFO*)) {
  if (pPara == nullptr || pPara->pInfo == nullptr) {
    return -1;
  }
  std::memset(pPara->pInfo, 0, sizeof(*pPara->pInfo));
  if (pfParse(pPara, pPara->pInfo) != 0) {
    MCUDB_FreeCMSISInfo(pPara->pInfo);
    return -1;
  }
  return 0;
}

int MCUDB_CheckNumEntries(const MCUDB_PARSE_PARA* pPara, uint64_t FDSize, uint32_t* pNumEntries) {
  uint32_t n = (uint32_t)(((uint32_t)FDSize - (uint32_t)MCUDB_FD_FIXED_SIZE) / 8u);
  if (FDSize > 0xFFFFFFFFu || n > MCUDB_MAX_SECTOR_ENTRIES) {
    MCUDB_Report(pPara, "Algo error: FlashDevice.SectorInfo[] NumEntries = %u, max. allowed = %u",
                 FDSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : n, (unsigned)MCUDB_MAX_SECTOR_ENTRIES);
    return -1;
  }
  *pNumEntries = n;
  return 0;
}

int MCUDB_TrimImage(const MCUDB_PARSE_PARA* pPara, uint64_t Span, uint64_t DescSize, uint32_t UsedEntries,
                    uint32_t* pLength) {
  uint64_t Used = MCUDB_FD_FIXED_SIZE + 8ull * UsedEntries;
  if (DescSize < Used || DescSize - Used > Span) {
    MCUDB_Report(pPara, "Algo error: \"DevDscr\" section (0x%X bytes) does not hold the FlashDevice sector list.",
                 (unsigned)(DescSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : DescSize));
    return -1;
  }
  uint64_t Length = Span - (DescSize - Used);
  if (Length > MCUDB_MAX_LOADER_SIZE) {
    MCUDB_Report(pPara, MCUDB_MSG_TOO_LARGE);
    return -1;
  }
  *pLength = (uint32_t)Length;
  return 0;
}

int MCUDB_ReadFlashDevice(const MCUDB_PARSE_PARA* pPara, const uint8_t* pFD, uint32_t FDSize, int Swap,
                          MCUDB_CMSIS_INFO* pInfo) {
  uint32_t NumEntries = 0;
  if (MCUDB_CheckNumEntries(pPara, FDSize, &NumEntries) != 0) {
    return -1;
  }
  uint16_t Version = UTIL_LoadU16LE(pFD);
  if (Swap) {
    Version = UTIL_Swap16(Version);
  }
  if (Version != MCUDB_FD_VERSION) {
    MCUDB_Report(pPara, "Algo error: Unsupported CMSIS algo version: %d.%d", Version >> 8, Version & 0xFF);
    return -1;
  }
  uint32_t DevAddr = _U32(pFD + 132, Swap);
  std::vector<ITEM> Items;
  int Used = _ReadSectorList(pPara, pFD + MCUDB_FD_FIXED_SIZE, NumEntries, DevAddr, Swap, &Items);
  if (Used < 0) {
    return -1;
  }
  if (Items.size() > FLASH_MAX_REGIONS) {
    MCUDB_Report(pPara, "Algo error: Too many flash sector regions defined. Defined = %u, max. allowed = %u",
                 (unsigned)Items.size(), (unsigned)FLASH_MAX_REGIONS);
    return -1;
  }
  pInfo->PageSize = _U32(pFD + 140, Swap);
  pInfo->ErasedValue = pFD[148];
  pInfo->ProgramTimeout = UTIL_LoadU32LE(pFD + 152);
  pInfo->EraseTimeout = UTIL_LoadU32LE(pFD + 156);
  int r = 0;
  if ((pPara->LoaderFlags & 1u) != 0) {
    r = _CopyDescRegions(pPara, pInfo->aRegions);
  } else {
    uint64_t Bound = 0;
    for (int i = 0; pPara->paDescRegions != nullptr && i < FLASH_MAX_REGIONS &&
                    pPara->paDescRegions[i].NumSectors != 0;
         ++i) {
      Bound += (uint64_t)pPara->paDescRegions[i].NumSectors * pPara->paDescRegions[i].SectorSize;
    }
    r = _ItemsToRegions(pPara, Items, UTIL_LoadU32LE(pFD + 136), Bound, pInfo->aRegions);
  }
  return r == 0 ? Used : -1;
}
