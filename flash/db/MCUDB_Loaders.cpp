/* MCUDB_Loaders: questions about a bank with a given loader, answered by
 * the library's entry 59 and the loader parsers. A cache of 16 slots (one
 * per bank index) holds the answers for one device at a time; asking about
 * another device clears it. Every slot owns its parsed loader (image
 * included), and every parsed loader handed to a caller is the caller's
 * own copy. */
#include <cstring>

#include "MCUDB_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// Device indexes are non-negative ints and never reach this value, so a new cache belongs to no
// device; zeroed memory alone would name device 0.
const uint32_t kNoDevice = 0xFFFFFFFFu;
const uint32_t kAlgoParamsSize = 40;
const uint32_t kCFIConfigSize = 20;

struct CACHE_SLOT {
  char              acName[128];  /* loader name, at most 127 characters */
  MCUDB_LOADER_INFO Loader;
  MCUDB_CMSIS_INFO  CMSIS;        /* owns its image */
  uint8_t           Valid;
};

struct LOADER_CACHE {
  CACHE_SLOT aSlot[MCUDB_MAX_BANKS];
  uint32_t   DLLIndex;  /* the device the slots belong to */
};

LOADER_CACHE* _pCache = nullptr;

// Needs an existing cache. The image is released before the memset, which would wipe the only
// pointer to it.
void _ClearSlots() {
  for (CACHE_SLOT& s : _pCache->aSlot) {
    MCUDB_FreeCMSISInfo(&s.CMSIS);
    std::memset(&s, 0, sizeof(s));
  }
}

bool _IsCMSIS(uint32_t AlgoType) {
  return AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE || AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL;
}

/* The regions of a bank with a loader: those of the parsed loader for the
 * CMSIS types, else those of the loader information. */
int _GetLayout(int Index, uint32_t Bank, const char* sLoader, FLASH_SECTOR_REGION* paOut,
               FLASH_REPORT_FUNC* pfReport, void* pContext) {
  // Clearing the whole output first means a failed call leaves zero regions, so paOut must have
  // room for FLASH_MAX_REGIONS elements.
  std::memset(paOut, 0, FLASH_MAX_REGIONS * sizeof(FLASH_SECTOR_REGION));
  MCUDB_CMSIS_INFO* pTmp =
      static_cast<MCUDB_CMSIS_INFO*>(SYS_MEM_Alloc(sizeof(MCUDB_CMSIS_INFO), "MCUDB: tmp CMSIS info"));
  if (pTmp == nullptr) {
    return -1;
  }
  // Must be zero before the call: MCUDB_GetLoaderInfo can fail before it touches pTmp, and pTmp is
  // freed below in either case.
  std::memset(pTmp, 0, sizeof(*pTmp));
  MCUDB_LOADER_INFO L;
  int r = MCUDB_GetLoaderInfo(Index, Bank, sLoader, &L, pTmp, pfReport, pContext);
  if (r == 0) {
    const FLASH_SECTOR_REGION* pa = _IsCMSIS(L.AlgoType) ? pTmp->aRegions : L.paRegions;
    // The regions are copied out because those of a CMSIS loader vanish with pTmp. The list ends
    // at a region with 0 sectors or at FLASH_MAX_REGIONS, as a full table has no end mark.
    for (int i = 0; pa != nullptr && i < FLASH_MAX_REGIONS && pa[i].NumSectors != 0; ++i) {
      paOut[i] = pa[i];
    }
  }
  MCUDB_FreeCMSISInfo(pTmp);
  SYS_MEM_Free(pTmp);
  return r;
}

}  // namespace

// Also fine without a cache; the next MCUDB_GetLoaderInfo allocates a new one.
void MCUDB_FreeLoaderCache(void) {
  if (_pCache != nullptr) {
    _ClearSlots();
    SYS_MEM_Free(_pCache);
    _pCache = nullptr;
  }
}

// Makes a copy with its own image. pDest is overwritten without being released, so it must not own
// an image on entry.
int MCUDB_CopyCMSISInfo(MCUDB_CMSIS_INFO* pDest, const MCUDB_CMSIS_INFO* pSrc) {
  *pDest = *pSrc;
  // Drops the pointer just copied from pSrc; otherwise both structs would own one image and it
  // would be freed twice.
  pDest->pImage = nullptr;
  if (pSrc->pImage != nullptr) {
    pDest->pImage = static_cast<uint8_t*>(SYS_MEM_Alloc(pSrc->ImageSize, "MCUDB: CMSIS Info RAM Code"));
    if (pDest->pImage == nullptr) {
      std::memset(pDest, 0, sizeof(*pDest));
      return -1;
    }
    std::memcpy(pDest->pImage, pSrc->pImage, pSrc->ImageSize);
  }
  return 0;
}

// Only pointers are passed on, so the loader's path, regions and image must stay valid until the
// parse is over.
void MCUDB_MakeParsePara(const MCUDB_LOADER_INFO* pLoader, MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport,
                         void* pContext, MCUDB_PARSE_PARA* pPara) {
  std::memset(pPara, 0, sizeof(*pPara));
  pPara->sPath = pLoader->sLoader;
  pPara->paDescRegions = pLoader->paRegions;
  pPara->sScriptRef = pLoader->sScriptRef;
  pPara->pInfo = pCMSIS;
  pPara->pImage = pLoader->pFirstLE;
  pPara->AlgoType = pLoader->AlgoType;
  pPara->ImageSize = pLoader->SizeFirstLE;
  pPara->LoaderFlags = pLoader->Flags;
  pPara->pfReport = pfReport;
  pPara->pReportContext = pContext;
}

int MCUDB_ParseCMSISLoader(const MCUDB_LOADER_INFO* pLoader, MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport,
                           void* pContext) {
  if (pLoader == nullptr || pCMSIS == nullptr) {
    return -1;
  }
  MCUDB_PARSE_PARA P;
  MCUDB_MakeParsePara(pLoader, pCMSIS, pfReport, pContext, &P);
  return MCUDB_ParseLoader(&P);
}

// Answers from the bank's slot if it holds this loader, else asks the library, parses a CMSIS
// loader and refills the slot. pCMSIS may be null; if given, it must own no image on entry, and
// after success the caller has to free its contents.
int MCUDB_GetLoaderInfo(int Index, uint32_t Bank, const char* sLoader, MCUDB_LOADER_INFO* pLoader,
                        MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport, void* pContext) {
  if (pLoader == nullptr || sLoader == nullptr) {
    return -1;
  }
  MCUDB_ENTRY* pEntry = MCUDB_GetEntry(Index);
  if (pEntry == nullptr) {
    return -1;
  }
  if (_pCache == nullptr) {
    _pCache = static_cast<LOADER_CACHE*>(SYS_MEM_Alloc(sizeof(LOADER_CACHE), "MCUDB: Loader info cache"));
    if (_pCache == nullptr) {
      return -1;
    }
    std::memset(_pCache, 0, sizeof(*_pCache));
    _pCache->DLLIndex = kNoDevice;
  }
  // Asking for device 5, then 7, then 5 again misses the cache each time, since every change of
  // device empties all slots.
  if (_pCache->DLLIndex != pEntry->DLLIndex) {
    _ClearSlots();
    _pCache->DLLIndex = pEntry->DLLIndex;
  }
  // A bank number out of range gets no slot and fails further down, where MCUDB_GetBankInfo
  // returns null.
  CACHE_SLOT* pSlot = Bank < MCUDB_MAX_BANKS ? &_pCache->aSlot[Bank] : nullptr;
  // Case does not matter, so "Default" and "default" share an answer. A different loader name for
  // the same bank replaces the slot's content.
  if (pSlot != nullptr && pSlot->Valid && UTIL_CompareNoCase(pSlot->acName, sLoader) == 0) {
    // Copied before pLoader is written, so pLoader keeps its old content if memory runs out.
    if (pCMSIS != nullptr && MCUDB_CopyCMSISInfo(pCMSIS, &pSlot->CMSIS) != 0) {
      return -1;
    }
    *pLoader = pSlot->Loader;
    return 0;
  }
  ZELVO_ENTRY_LOADER_INFO* pf = MCUDB_GetLoaderInfoEntry();
  const MCUDB_BANK_INFO* pBank = MCUDB_GetBankInfo(Index, Bank);
  if (pf == nullptr || pBank == nullptr) {
    return -1;
  }
  std::memset(pLoader, 0, sizeof(*pLoader));
  pLoader->SizeOfStruct = sizeof(*pLoader);
  // The slot is emptied only after this call, so a loader name the library rejects does not cost
  // the bank its cached answer.
  if (pf((int32_t)pEntry->DLLIndex, pBank->BaseAddr, sLoader, pLoader) < 0) {
    return -1;
  }
  if (pCMSIS != nullptr) {
    std::memset(pCMSIS, 0, sizeof(*pCMSIS));
  }
  // The parser writes straight into the caller's struct if there is one, else into the slot, which
  // saves a copy.
  MCUDB_CMSIS_INFO* pParsed = pCMSIS != nullptr ? pCMSIS : (pSlot != nullptr ? &pSlot->CMSIS : nullptr);
  // Must precede the parse: the slot may be its target, and its old image would be lost. Valid
  // stays 0 if the parse fails, so a half-made answer is never served.
  if (pSlot != nullptr) {
    MCUDB_FreeCMSISInfo(&pSlot->CMSIS);
    pSlot->Valid = 0;
  }
  if (_IsCMSIS(pLoader->AlgoType) && pParsed != nullptr) {
    if (MCUDB_ParseCMSISLoader(pLoader, pParsed, pfReport, pContext) != 0) {
      return -1;
    }
    // Recorded in the device table rather than in the slot, so MCUDB_GetBankInfo shows it too.
    if (MCUDB_GetEntryOffset(pParsed, FLASH_LDR_KFL_GET_FLASH_INFO) >= 0) {
      pEntry->aBank[Bank].HasSectorInfo = 0;
    }
  }
  if (pSlot != nullptr) {
    // A copy is needed only when the parse went into the caller's struct; with a null pCMSIS the
    // slot already holds the result.
    if (pCMSIS != nullptr && _IsCMSIS(pLoader->AlgoType) && MCUDB_CopyCMSISInfo(&pSlot->CMSIS, pCMSIS) != 0) {
      return 0;  /* the caller has its answer; the slot stays empty */
    }
    UTIL_CopyString(pSlot->acName, sLoader, sizeof(pSlot->acName));
    pSlot->Loader = *pLoader;
    pSlot->Valid = 1;
  }
  return 0;
}

// Like MCUDB_GetLoaderInfo, but builds an ALGO_INFO from the loader's images and its
// "FLASH_AlgoParams" entry when the library supplies none.
int MCUDB_GetAlgoInfo(int Index, uint32_t Bank, const char* sLoader, MCUDB_LOADER_INFO* pLoader,
                      MCUDB_CMSIS_INFO* pCMSIS, FLASH_REPORT_FUNC* pfReport, void* pContext) {
  if (MCUDB_GetLoaderInfo(Index, Bank, sLoader, pLoader, pCMSIS, pfReport, pContext) != 0) {
    return -1;
  }
  if (pLoader->pAlgoInfo != nullptr) {
    return 0;  /* the library's own description (a CMSIS loader is parsed already) */
  }
  ALGO_INFO* pInfo = static_cast<ALGO_INFO*>(SYS_MEM_Alloc(sizeof(ALGO_INFO), "MCUDB: Algo info"));
  if (pInfo == nullptr) {
    return -1;
  }
  std::memset(pInfo, 0, sizeof(*pInfo));
  pInfo->Flags = FLASH_ALGO_FLAG_COPY;
  pInfo->pImageLE = pLoader->pFirstLE;
  pInfo->pImageBE = pLoader->pFirstBE;
  pInfo->SizeImageLE = pLoader->SizeFirstLE;
  pInfo->SizeImageBE = pLoader->SizeFirstBE;
  pInfo->pImageLE2 = pLoader->pSecondLE;
  pInfo->pImageBE2 = pLoader->pSecondBE;
  pInfo->SizeImageLE2 = pLoader->SizeSecondLE;
  pInfo->SizeImageBE2 = pLoader->SizeSecondBE;
  // Stored before the steps that can fail, so the caller can reach the allocation even after an
  // error. Only the caller's copy of the loader gets it: the cached one keeps null, and each call
  // builds a new ALGO_INFO.
  pLoader->pAlgoInfo = pInfo;
  const uint8_t* p = nullptr;
  int r = MCUDB_FindPCV2Entry(pLoader->pPCV2, pLoader->SizePCV2, "FLASH_AlgoParams", kAlgoParamsSize, &p, nullptr);
  if (r != 0) {
    return r;
  }
  // Program parameters are at offsets 4, 8 and 12, erase parameters at 16, 20 and 24; for i = 2
  // the reads are at 12 and 24.
  for (int i = 0; i < 3; ++i) {
    pInfo->ProgramParam[i] = UTIL_LoadU32LE(p + 4 + 4 * i);
    pInfo->EraseParam[i] = UTIL_LoadU32LE(p + 16 + 4 * i);
  }
  pInfo->PageSizeShift = UTIL_LoadU32LE(p + 28);
  pInfo->ExtraRAM = UTIL_LoadU32LE(p + 32);
  // Replaces the flags set above, so FLASH_ALGO_FLAG_COPY has to be added again.
  pInfo->Flags = (uint16_t)(UTIL_LoadU16LE(p + 36) | FLASH_ALGO_FLAG_COPY);
  pInfo->pAPI = static_cast<ALGO_API*>(SYS_MEM_Alloc(sizeof(ALGO_API), "MCUDB: Algo API"));
  if (pInfo->pAPI == nullptr) {
    return -1;
  }
  std::memset(pInfo->pAPI, 0, sizeof(ALGO_API));
  return 0;
}

int MCUDB_GetCFIConfig(FLASH_ALGO_CREATE_PARA* pPara, const MCUDB_LOADER_INFO* pLoader) {
  if (pPara == nullptr || pLoader == nullptr) {
    return -1;
  }
  const uint8_t* p = nullptr;
  // On failure pPara is left as it was. The highest offset read below is 16, inside the 20 bytes
  // asked for.
  if (MCUDB_FindPCV2Entry(pLoader->pPCV2, pLoader->SizePCV2, "FLASH_CFIConfig", kCFIConfigSize, &p, nullptr) != 0) {
    return -1;
  }
  pPara->u.Ext.AutoDetect = 1;
  // Both counts are taken from a single byte, so they cannot exceed 255.
  pPara->u.Ext.OrgNumChips = p[12];
  pPara->u.Ext.OrgNumBits = p[16];
  pPara->u.Ext.CFIWord = UTIL_LoadU32LE(p + 8);
  pPara->u.Ext.ExtraCode = 0;
  return 0;
}

int MCUDB_GetLoaderPara(const MCUDB_CMSIS_INFO* pInfo, FLASH_ALGO_CREATE_PARA* pPara) {
  if (pInfo == nullptr || pPara == nullptr) {
    return -1;
  }
  auto& L = pPara->u.Loader;
  // The image is borrowed, not copied: pInfo must keep it for as long as pPara is in use.
  L.pImage = pInfo->pImage;
  L.ImageSize = pInfo->ImageSize;
  L.PageSize = pInfo->PageSize;
  L.IsAArch64 = pInfo->IsAArch64;
  L.IntEnabled = pInfo->GoIntEn;
  L.KFLFlags = pInfo->Flags;
  L.MaxEraseBlock = pInfo->MaxEraseBlock;
  L.ErasedValue = pInfo->ErasedValue;
  static_assert(sizeof(L.aRegions) == sizeof(pInfo->aRegions), "both hold the loader's regions");
  memcpy(L.aRegions, pInfo->aRegions, sizeof(L.aRegions));
  // The two structs list the loader's entry offsets in different orders, so they are mapped by
  // order and not copied like the regions.
  FLASH_MapLoaderEntries(L.aEntryOff, FLASH_LDR_ORDER_CREATE, pInfo->aEntryOff, FLASH_LDR_ORDER_CMSIS_INFO);
  L.DataAddr = pInfo->DataAddr;
  L.ImageAddr = pInfo->ImageAddr;
  L.ProgramTimeout = pInfo->ProgramTimeout;
  L.EraseTimeout = pInfo->EraseTimeout;
  return 0;
}

// paRegions must hold FLASH_MAX_REGIONS elements, as all of them are cleared before the lookup;
// after a failure they are zero.
int MCUDB_GetBankSectorLayout(int Index, uint32_t Bank, const char* sLoader, FLASH_SECTOR_REGION* paRegions,
                              FLASH_REPORT_FUNC* pfReport, void* pContext) {
  if (paRegions == nullptr) {
    return -1;
  }
  return _GetLayout(Index, Bank, sLoader, paRegions, pfReport, pContext);
}

int MCUDB_GetBankSize(int Index, uint32_t Bank, const char* sLoader, int WithGaps, FLASH_REPORT_FUNC* pfReport,
                      void* pContext) {
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS];
  if (_GetLayout(Index, Bank, sLoader, a, pfReport, pContext) != 0) {
    return -1;
  }
  return (int)FLASH_GetRegionsSize(a, 1, WithGaps);
}

// A failed lookup gives 0, the same as a bank without regions, whereas MCUDB_GetBankSize reports
// it as -1.
int MCUDB_GetBankNumSectors(int Index, uint32_t Bank, const char* sLoader, FLASH_REPORT_FUNC* pfReport,
                            void* pContext) {
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS];
  if (_GetLayout(Index, Bank, sLoader, a, pfReport, pContext) != 0) {
    return 0;
  }
  return (int)FLASH_GetNumSectors(a);
}

// Sector addresses are based on the caller's BaseAddr, not on the address stored for the bank.
int MCUDB_GetSectorInfo(int Index, uint32_t Bank, const char* sLoader, uint32_t BaseAddr, uint32_t Sector,
                        uint32_t* pAddr, uint32_t* pSize, FLASH_REPORT_FUNC* pfReport, void* pContext) {
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS];
  bool Ok = _GetLayout(Index, Bank, sLoader, a, pfReport, pContext) == 0;  /* failed: no regions, outputs 0 */
  return FLASH_GetSectorInfo(Ok ? a : nullptr, BaseAddr, 1, Sector, pAddr, pSize);
}

int MCUDB_AddBankSectorsToMemArea(int Index, uint32_t Bank, const char* sLoader, uint32_t BaseAddr, MEMAREA* pImg,
                                  const uint8_t* pBitmap, uint32_t NumBits, FLASH_REPORT_FUNC* pfReport,
                                  void* pContext) {
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS];
  // A failed lookup returns before pImg is touched.
  if (_GetLayout(Index, Bank, sLoader, a, pfReport, pContext) != 0) {
    return -1;
  }
  return FLASH_AddSectorsToMemArea(a, BaseAddr, 1, pImg, pBitmap, NumBits);
}
