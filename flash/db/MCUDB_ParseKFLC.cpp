/* MCUDB_ParseKFLC: a "KFLC" container (a KFL loader compressed by the
 * probe library's packer) into a MCUDB_CMSIS_INFO. Header, little endian:
 * "KFLC" @0, u16 flags @6 (bit 0 64-bit loader, bit 1 the image's words
 * are big endian), load address @8, image size after decompression @12,
 * offset and size of `FlashDevice` @16 and @20, data-segment offset @24,
 * number n of symbol words @28, the words @32 (kind in the top byte, image
 * offset in the low 24 bits), then the compressed image. Every offset the
 * container states is checked against the container or the image before
 * it is used. */
#include <cstring>

#include "MCUDB_Internal.h"
#include "RAMCODE_DECOMPRESS.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const uint32_t kHeaderSize = 32;
const uint32_t kKindGoIntEn = 24;
const uint32_t kKindFlags = 25;
const uint32_t kKindMaxEraseBlock = 26;

/* The entry a symbol-word kind names, or -1. */
int _EntryOfKind(uint32_t Kind) {
  for (uint32_t e = 0; e < FLASH_NUM_LDR_ENTRIES; ++e) {
    const FLASH_LDR_ENTRY_DESC* p = FLASH_GetLoaderEntryDesc(e);
    if (p->aKind[0] == Kind || p->aKind[1] == Kind) {
      return (int)e;
    }
  }
  return -1;
}

int _ApplySymbolWords(const MCUDB_PARSE_PARA* pPara, const uint8_t* pWords, uint32_t NumWords, const uint8_t* pImage,
                      uint32_t ImageSize, MCUDB_CMSIS_INFO* pInfo) {
  for (uint32_t i = 0; i < NumWords; ++i) {
    uint32_t w = UTIL_LoadU32LE(pWords + 4 * i);
    uint32_t Kind = w >> 24, Off = w & 0xFFFFFFu;
    if (Kind > kKindMaxEraseBlock) {
      continue;
    }
    bool IsValue = Kind == kKindFlags || Kind == kKindMaxEraseBlock;
    bool Inside = IsValue ? Off <= ImageSize && ImageSize - Off >= 4 : Off < pInfo->ImageSize;
    if (Kind != kKindGoIntEn && !Inside) {
      MCUDB_Report(pPara, "Algo error: Symbol word %u (kind %u) points outside the loader image.", (unsigned)i,
                   (unsigned)Kind);
      return -1;
    }
    if (Kind == kKindGoIntEn) {
      pInfo->GoIntEn = 1;
    } else if (Kind == kKindFlags) {
      pInfo->Flags = UTIL_LoadU32LE(pImage + Off);
    } else if (Kind == kKindMaxEraseBlock) {
      pInfo->MaxEraseBlock = UTIL_LoadU32LE(pImage + Off);
    } else {
      int e = _EntryOfKind(Kind);
      pInfo->aEntryOff[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CMSIS_INFO, (uint32_t)e)] = (int32_t)Off;
    }
  }
  return 0;
}

int _Parse(const MCUDB_PARSE_PARA* pPara, MCUDB_CMSIS_INFO* pInfo) {
  const uint8_t* p = static_cast<const uint8_t*>(pPara->pImage);
  uint32_t Size = pPara->ImageSize;
  if (p == nullptr || Size < 4 || std::memcmp(p, "KFLC", 4) != 0) {
    MCUDB_Report(pPara, "Algo error: The loader image is no KFLC container.");
    return -1;
  }
  if (Size < kHeaderSize) {
    MCUDB_Report(pPara, "Algo error: The KFLC container is cut short (%u bytes).", (unsigned)Size);
    return -1;
  }
  uint16_t Flags = UTIL_LoadU16LE(p + 6);
  int Swap = (Flags & 2u) != 0;
  pInfo->IsAArch64 = (Flags & 1u) != 0 ? 1 : 0;
  uint32_t Load = UTIL_LoadU32LE(p + 8);
  uint32_t ImageSize = UTIL_LoadU32LE(p + 12);
  uint32_t FdOff = UTIL_LoadU32LE(p + 16);
  uint32_t FdSize = UTIL_LoadU32LE(p + 20);
  uint32_t DataOff = UTIL_LoadU32LE(p + 24);
  uint32_t NumWords = UTIL_LoadU32LE(p + 28);
  if (NumWords > (Size - kHeaderSize) / 4) {
    MCUDB_Report(pPara, "Algo error: KFLC symbol table lies outside the container.");
    return -1;
  }
  uint32_t NumEntries = 0;
  if (MCUDB_CheckNumEntries(pPara, FdSize, &NumEntries) != 0) {
    return -1;
  }
  if (ImageSize < 1 || ImageSize > MCUDB_MAX_LOADER_SIZE) {
    MCUDB_Report(pPara, MCUDB_MSG_TOO_LARGE);
    return -1;
  }
  pInfo->pImage = static_cast<uint8_t*>(SYS_MEM_Alloc(ImageSize, "MCUDB: KFLC Info RAM Code"));
  if (pInfo->pImage == nullptr) {
    return -1;  /* the heap told the user */
  }
  uint32_t StreamOff = kHeaderSize + 4 * NumWords;
  if (RAMCODE_Decompress(p + StreamOff, Size - StreamOff, pInfo->pImage, ImageSize) != (int)ImageSize) {
    MCUDB_Report(pPara, "Error while decompressing RAMCode.");
    return -1;
  }
  if (FdOff > ImageSize || ImageSize - FdOff < FdSize) {
    MCUDB_Report(pPara, MCUDB_MSG_FD_OUTSIDE);
    return -1;
  }
  int Used = MCUDB_ReadFlashDevice(pPara, pInfo->pImage + FdOff, FdSize, Swap, pInfo);
  if (Used < 0 || MCUDB_TrimImage(pPara, ImageSize, FdSize, (uint32_t)Used, &pInfo->ImageSize) != 0) {
    return -1;
  }
  if (DataOff > ImageSize) {
    MCUDB_Report(pPara, "Algo error: The data segment lies outside the loader image.");
    return -1;
  }
  pInfo->DataAddr = Load + DataOff;
  pInfo->ImageAddr = Load;
  for (int32_t& Off : pInfo->aEntryOff) {
    Off = -1;
  }
  if (_ApplySymbolWords(pPara, p + kHeaderSize, NumWords, pInfo->pImage, ImageSize, pInfo) != 0) {
    return -1;
  }
  pInfo->sScriptRef = pPara->sScriptRef;
  return 0;
}

}  // namespace

int MCUDB_ParseKFLContainer(const MCUDB_PARSE_PARA* pPara) { return MCUDB_RunParser(pPara, _Parse); }
