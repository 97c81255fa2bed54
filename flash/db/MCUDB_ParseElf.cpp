/* MCUDB_ParseElf: a CMSIS flash algorithm or KFL loader as an ELF file
 * (type 8: its path; type 12: its image) into a MCUDB_CMSIS_INFO. The RAM
 * image is every section with any of the flags write, alloc or execute,
 * from the lowest start to the highest end (gaps zero), without the unused
 * tail of the `FlashDevice` sector list. Everything the loader states
 * (symbol addresses and sizes, section sizes) is checked against that image
 * before it is read. */
#include <algorithm>
#include <cstring>

#include "DYNBUFFER.h"
#include "ELFFILE.h"
#include "MCUDB_Internal.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const uint64_t kSectionFlagsLoaded = 0x7;  /* write, alloc, execute */

/* The request whose errors the ELF reader's callback reports (the reader's
 * callback has no context; parsing runs on one thread at a time per request). */
thread_local const MCUDB_PARSE_PARA* t_pPara = nullptr;

void _OnElfError(const char* sText) {
  if (t_pPara != nullptr) {
    MCUDB_Report(t_pPara, "%s", sText);
  }
}

/* Owns what a parse holds until it ends. */
struct ELF_PARSE {
  explicit ELF_PARSE(const MCUDB_PARSE_PARA* p) : pPara(p) { t_pPara = p; }
  ~ELF_PARSE() {
    ELFFILE_Close(pElf);
    DYNBUFFER_Free(&Buf);
    t_pPara = nullptr;
  }
  const MCUDB_PARSE_PARA* pPara;
  ELFFILE_INST* pElf = nullptr;
  DYNBUFFER     Buf = {};
  uint64_t      Low = 0;   /* image start address */
  uint64_t      Span = 0;  /* image bytes */
};

bool _Section(const ELF_PARSE& P, const char* sName, ELFFILE_SECTION_INFO* pInfo) {
  pInfo->SizeOfStruct = sizeof(*pInfo);
  return ELFFILE_GetSectionInfoByName(P.pElf, sName, pInfo) == 0;
}

/* Copies the loaded sections into the buffer at their offset from the lowest start. */
int _ReadImage(ELF_PARSE& P) {
  uint64_t NumSections = 0;
  ELFFILE_GetNumSections(P.pElf, &NumSections);
  uint64_t Low = UINT64_MAX, High = 0;
  for (uint64_t i = 0; i < NumSections; ++i) {
    ELFFILE_SECTION_INFO s = {};
    s.SizeOfStruct = sizeof(s);
    if (ELFFILE_GetSectionInfo(P.pElf, i, &s) != 0 || (s.Flags & kSectionFlagsLoaded) == 0 || s.NumBytes == 0) {
      continue;
    }
    if (s.Addr + s.NumBytes < s.Addr) {
      MCUDB_Report(P.pPara, "Incorrect section table in ELF file.");
      return -1;
    }
    Low = std::min(Low, s.Addr);
    High = std::max(High, s.Addr + s.NumBytes);
  }
  if (Low == UINT64_MAX) {
    MCUDB_Report(P.pPara, "Incorrect section table in ELF file.");
    return -1;
  }
  if (High - Low > MCUDB_MAX_LOADER_SIZE) {
    MCUDB_Report(P.pPara, MCUDB_MSG_TOO_LARGE);
    return -1;
  }
  P.Low = Low;
  P.Span = High - Low;
  if (DYNBUFFER_Init(&P.Buf, nullptr, MCUDB_MAX_LOADER_SIZE + 1, 0x4000, 0) != 0 ||
      DYNBUFFER_Reserve(&P.Buf, (uint32_t)P.Span) != 0) {
    MCUDB_Report(P.pPara, "Algo error: Not enough memory for the loader image.");
    return -1;
  }
  for (uint64_t i = 0; i < NumSections; ++i) {
    ELFFILE_SECTION_INFO s = {};
    s.SizeOfStruct = sizeof(s);
    if (ELFFILE_GetSectionInfo(P.pElf, i, &s) != 0 || (s.Flags & kSectionFlagsLoaded) == 0 || s.NumBytes == 0) {
      continue;
    }
    uint64_t Off = s.Addr - Low;
    if (Off > MCUDB_MAX_LOADER_SIZE || ELFFILE_ReadSection(P.pElf, i, P.Buf.pData + Off, 0, s.NumBytes) != 0) {
      MCUDB_Report(P.pPara, "Incorrect section table in ELF file.");
      return -1;
    }
  }
  return 0;
}

/* The address range [Addr, Addr + Size) inside the image: its offset. */
bool _InImage(const ELF_PARSE& P, uint64_t Addr, uint64_t Size, uint64_t Length, uint64_t* pOff) {
  if (Addr < P.Low || Addr - P.Low > Length || Length - (Addr - P.Low) < Size) {
    return false;
  }
  *pOff = Addr - P.Low;
  return true;
}

/* The 18 entry offsets: a function symbol minus the "PrgCode" address. */
int _ReadEntries(const ELF_PARSE& P, uint64_t CodeAddr, MCUDB_CMSIS_INFO* pInfo) {
  for (uint32_t e = 0; e < FLASH_NUM_LDR_ENTRIES; ++e) {
    const FLASH_LDR_ENTRY_DESC* pDesc = FLASH_GetLoaderEntryDesc(e);
    int32_t& Off = pInfo->aEntryOff[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CMSIS_INFO, e)];
    Off = -1;
    for (const char* sName : {pDesc->sName, pDesc->sOldName}) {
      ELFFILE_SYMBOL_INFO Sym = {};
      if (sName == nullptr || ELFFILE_FindSymbol(P.pElf, sName, &Sym) != 0) {
        continue;
      }
      if (Sym.Type != ELFFILE_SYM_TYPE_FUNCTION) {
        break;  /* found, but not a function: absent */
      }
      uint64_t ImageOff = 0;
      if (Sym.Value < CodeAddr || !_InImage(P, Sym.Value, 1, pInfo->ImageSize, &ImageOff)) {
        MCUDB_Report(P.pPara, "Algo error: Entry point %s() lies outside the loader image.", sName);
        return -1;
      }
      Off = (int32_t)(Sym.Value - CodeAddr);
      break;
    }
  }
  return 0;
}

/* The KFL variables: presence of GoIntEn, the values of Flags and MaxBlocksizeErase. */
int _ReadVariables(const ELF_PARSE& P, MCUDB_CMSIS_INFO* pInfo) {
  struct VAR {
    const char* sName;
    uint32_t    Size;
    uint32_t*   pValue;  /* null: only its presence counts */
  };
  const VAR aVar[] = {
      {"KOVREN_FL_GoIntEn", 1, nullptr},
      {"KOVREN_FL_Flags", 4, &pInfo->Flags},
      {"KOVREN_FL_MaxBlocksizeErase", 4, &pInfo->MaxEraseBlock},
  };
  for (const VAR& v : aVar) {
    ELFFILE_SYMBOL_INFO Sym = {};
    if (ELFFILE_FindSymbol(P.pElf, v.sName, &Sym) != 0 || Sym.Type != ELFFILE_SYM_TYPE_OBJECT) {
      continue;
    }
    if (Sym.Size != v.Size) {
      MCUDB_Report(P.pPara, "OFL var <%s>: Expected size of 0x%X, found 0x%X", v.sName, (unsigned)v.Size,
                   (unsigned)(Sym.Size > 0xFFFFFFFFu ? 0xFFFFFFFFu : Sym.Size));
      return -1;
    }
    uint64_t Off = 0;
    if (!_InImage(P, Sym.Value, v.Size, P.Span, &Off)) {
      MCUDB_Report(P.pPara, "OFL var <%s>: Error while extracing variable data", v.sName);
      return -1;
    }
    if (v.pValue != nullptr) {
      *v.pValue = UTIL_LoadU32LE(P.Buf.pData + Off);
    } else {
      pInfo->GoIntEn = 1;
    }
  }
  return 0;
}

int _Parse(ELF_PARSE& P, MCUDB_CMSIS_INFO* pInfo) {
  const MCUDB_PARSE_PARA* pPara = P.pPara;
  ELFFILE_CALLBACKS Cb = {sizeof(ELFFILE_CALLBACKS), 0, _OnElfError, nullptr, nullptr};
  P.pElf = pPara->AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE ? ELFFILE_Open(pPara->sPath, &Cb)
                                                         : ELFFILE_OpenMem(pPara->pImage, pPara->ImageSize, &Cb);
  if (P.pElf == nullptr) {
    return -1;  /* the ELF reader reported why */
  }
  if (ELFFILE_IsBigEndian(P.pElf) != 0) {
    MCUDB_Report(pPara, "Algo error: Unsupported endianess");
    return -1;
  }
  int Class = ELFFILE_GetClass(P.pElf);
  if (Class != 1 && Class != 2) {
    MCUDB_Report(pPara, "Algo error: Unsupported ELF type (neither ELF32 nor ELF64)");
    return -1;
  }
  pInfo->IsAArch64 = Class == 2 ? 1 : 0;
  ELFFILE_SECTION_INFO Data = {}, Code = {}, Dscr = {};
  if (!_Section(P, "PrgData", &Data)) {
    MCUDB_Report(pPara, "Algo error: Cannot find \"PrgData\" section.");
    return -1;
  }
  if (!_Section(P, "PrgCode", &Code)) {
    MCUDB_Report(pPara, "Algo error: Cannot find \"PrgCode\" section.");
    return -1;
  }
  ELFFILE_SYMBOL_INFO Fd = {};
  if (ELFFILE_FindSymbol(P.pElf, "FlashDevice", &Fd) != 0) {
    MCUDB_Report(pPara, "Algo error: Cannot find struct \"FlashDevice\"");
    return -1;
  }
  uint32_t NumEntries = 0;
  if (MCUDB_CheckNumEntries(pPara, Fd.Size, &NumEntries) != 0 || _ReadImage(P) != 0) {
    return -1;
  }
  uint64_t FdOff = 0;
  if (!_InImage(P, Fd.Value, Fd.Size, P.Span, &FdOff)) {
    MCUDB_Report(pPara, MCUDB_MSG_FD_OUTSIDE);
    return -1;
  }
  int Used = MCUDB_ReadFlashDevice(pPara, P.Buf.pData + FdOff, (uint32_t)Fd.Size, 0, pInfo);
  if (Used < 0) {
    return -1;
  }
  uint32_t Length = (uint32_t)P.Span;  /* without "DevDscr" nothing is trimmed */
  if (_Section(P, "DevDscr", &Dscr) && MCUDB_TrimImage(pPara, P.Span, Dscr.NumBytes, (uint32_t)Used, &Length) != 0) {
    return -1;
  }
  pInfo->ImageSize = Length;
  if (_ReadEntries(P, Code.Addr, pInfo) != 0 || _ReadVariables(P, pInfo) != 0) {
    return -1;
  }
  pInfo->pImage = static_cast<uint8_t*>(SYS_MEM_Alloc(Length, "MCUDB: CMSIS Info RAM Code"));
  if (pInfo->pImage == nullptr) {
    return -1;  /* the heap told the user */
  }
  std::memcpy(pInfo->pImage, P.Buf.pData, Length);
  pInfo->DataAddr = (uint32_t)Data.Addr;
  pInfo->ImageAddr = (uint32_t)P.Low;
  pInfo->sScriptRef = pPara->sScriptRef;
  return 0;
}

/* One parse with its file and buffer, both released when it ends. */
int _ParseElf(const MCUDB_PARSE_PARA* pPara, MCUDB_CMSIS_INFO* pInfo) {
  ELF_PARSE P(pPara);
  return _Parse(P, pInfo);
}

}  // namespace

int MCUDB_ParseCMSISElf(const MCUDB_PARSE_PARA* pPara) { return MCUDB_RunParser(pPara, _ParseElf); }

int MCUDB_ParseLoader(const MCUDB_PARSE_PARA* pPara) {
  if (pPara != nullptr && pPara->AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL && pPara->pImage != nullptr &&
      pPara->ImageSize >= 4 && std::memcmp(pPara->pImage, "KFLC", 4) == 0) {
    return MCUDB_ParseKFLContainer(pPara);
  }
  return MCUDB_ParseCMSISElf(pPara);
}

void MCUDB_FreeCMSISInfo(MCUDB_CMSIS_INFO* pInfo) {
  if (pInfo == nullptr) {
    return;
  }
  SYS_MEM_Free(pInfo->pImage);
  std::memset(pInfo, 0, sizeof(*pInfo));
}

int32_t MCUDB_GetEntryOffset(const MCUDB_CMSIS_INFO* pInfo, FLASH_LDR_ENTRY Entry) {
  int i = FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_CMSIS_INFO, (uint32_t)Entry);
  return (pInfo == nullptr || i < 0) ? -1 : pInfo->aEntryOff[i];
}
