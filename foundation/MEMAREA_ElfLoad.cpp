/*
 * ELF reader of the memory image: the application image of an ELF file
 * (ELFFILE.h), each range added at its load address, in range order.
 *
 * Reading a file, the whole file is read into one heap buffer that the ELF
 * reader parses in place; the longest range then keeps that buffer (its
 * bytes moved to the front), so the bulk of an image is neither copied nor
 * held twice. Every range lies inside the file (checked by the ELF reader).
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

#include "SYS.h"
#include "SYS_MEM.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* The reader's warnings reach the report callback of the running read;
 * the ELF reader's callbacks take no context, so it is kept per thread. */
struct _REPORT {
  MEMAREA_REPORT_FUNC* pf;
  void*                pContext;
};
thread_local _REPORT _CurrentReport;
thread_local std::string* _psOpenError;  /* the first error of the open running on this thread */

void _OnWarning(const char* sText) {
  if (_CurrentReport.pf != nullptr) {
    _CurrentReport.pf(_CurrentReport.pContext, MEMAREA_REPORT_WARNING, sText);
  }
}

void _OnOpenError(const char* sText) {
  if (_psOpenError != nullptr && _psOpenError->empty() && sText != nullptr) {
    *_psOpenError = sText;
  }
}

void _FormatAddr(char* ac, size_t Size, uint64_t Addr) {
  if (Addr > 0xFFFFFFFFu) {
    std::snprintf(ac, Size, "0x%016" PRIX64, Addr);
  } else {
    std::snprintf(ac, Size, "0x%08" PRIX64, Addr);
  }
}

}  // namespace

namespace {

/* The range records of pElf in *ppaRange (aLocal, 5 entries, or a heap
 * block the caller frees): their number, or -1 after reporting. */
int _GetRanges(ELFFILE_INST* pElf, ELFFILE_RANGE_INFO* aLocal, ELFFILE_RANGE_INFO** ppaRange,
               MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  *ppaRange = aLocal;
  for (int i = 0; i < 5; i++) {
    aLocal[i].SizeOfStruct = sizeof(ELFFILE_RANGE_INFO);
  }
  int NumRanges = ELFFILE_GetImageRanges(pElf, aLocal, 5);
  if (NumRanges < 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to get ELF file application image data!");
    return MEMAREA_READ_ERR_GENERAL;
  }
  if (NumRanges > 5) {
    ELFFILE_RANGE_INFO* paRange = (ELFFILE_RANGE_INFO*)SYS_MEM_Alloc(
        (uint32_t)NumRanges * (uint32_t)sizeof(ELFFILE_RANGE_INFO), "MEMAREA: ELF range records");
    if (paRange == nullptr) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to read ELF file. Not enough memory!");
      return MEMAREA_READ_ERR_GENERAL;
    }
    for (int i = 0; i < NumRanges; i++) {
      paRange[i].SizeOfStruct = sizeof(ELFFILE_RANGE_INFO);
    }
    ELFFILE_GetImageRanges(pElf, paRange, (uint32_t)NumRanges);
    *ppaRange = paRange;
  }
  return NumRanges;
}

void _ReportRange(const ELFFILE_RANGE_INFO& r, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  char acFrom[24], acTo[24];
  _FormatAddr(acFrom, sizeof(acFrom), r.LoadAddr);
  _FormatAddr(acTo, sizeof(acTo), r.LoadAddr + r.NumBytes);
  MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_PROGRESS, "Reading data range %s - %s...", acFrom, acTo);
}

/* Reports a failed add of a range; -1. */
int _AddFailed(MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to create memory area for ELF file!");
  return MEMAREA_READ_ERR_GENERAL;
}

/* Adds the ranges [First, Last) in order, each copied once from the file's
 * bytes: 0, or -1 after reporting (the ranges added so far stay). */
int _AddRanges(MEMAREA* pImg, ELFFILE_INST* pElf, const ELFFILE_RANGE_INFO* paRange, int First, int Last,
               MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  for (int i = First; i < Last; i++) {
    const ELFFILE_RANGE_INFO& r = paRange[i];
    _ReportRange(r, pfReport, pContext);
    const void* pData = ELFFILE_GetImageRangeData(pElf, &r);
    if (pData == nullptr) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to get ELF file application image data!");
      return MEMAREA_READ_ERR_GENERAL;
    }
    if (MEMAREA_AddData(pImg, r.LoadAddr, r.NumBytes, pData) != 0) {
      return _AddFailed(pfReport, pContext);
    }
  }
  return 0;
}

/* Loads the image of pElf, opened in place over the heap buffer pFile of
 * FileSize bytes, and closes pElf. The longest range (when longer than 512
 * bytes) keeps pFile; the ranges after it are copied out first, so the
 * ranges are still added in order. pFile is the image's or freed
 * afterwards. 0, or -1 after reporting. */
int _LoadTakingFile(MEMAREA* pImg, ELFFILE_INST* pElf, uint8_t* pFile, uint64_t FileSize,
                    MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  ELFFILE_RANGE_INFO  aLocal[5];
  ELFFILE_RANGE_INFO* paRange;
  int                 NumRanges = _GetRanges(pElf, aLocal, &paRange, pfReport, pContext);
  int                 Big = -1;
  for (int i = 0; i < NumRanges; i++) {
    if (paRange[i].NumBytes > 512 && (Big < 0 || paRange[i].NumBytes > paRange[Big].NumBytes)) {
      Big = i;
    }
  }
  int Result = NumRanges < 0 ? MEMAREA_READ_ERR_GENERAL : 0;
  //
  // The ranges below the longest one, straight from the file's bytes.
  //
  if (Result == 0) {
    Result = _AddRanges(pImg, pElf, paRange, 0, Big < 0 ? NumRanges : Big, pfReport, pContext);
  }
  //
  // Copies of the ranges after it, taken before the file's bytes move;
  // when they cannot be made, everything is copied as above.
  //
  std::vector<uint8_t*> apLater;
  uint64_t              Off = 0;
  const uint8_t*        pBig = nullptr;
  if (Big >= 0) {
    pBig = (const uint8_t*)ELFFILE_GetImageRangeData(pElf, &paRange[Big]);
  }
  if (pBig != nullptr) {
    Off = (uint64_t)(pBig - pFile);
    if (Off > FileSize || paRange[Big].NumBytes > FileSize - Off) {
      pBig = nullptr;  // not inside the buffer: never moved
    }
  }
  bool Take = Result == 0 && pBig != nullptr;
  if (Take) {
    try {
      apLater.reserve((size_t)(NumRanges - Big - 1));
    } catch (...) {
      Take = false;
    }
  }
  for (int i = Big + 1; Take && i < NumRanges; i++) {
    const ELFFILE_RANGE_INFO& r = paRange[i];
    const void*               pData = ELFFILE_GetImageRangeData(pElf, &r);
    uint8_t*                  pCopy = nullptr;
    if (r.NumBytes <= (uint64_t)PTRDIFF_MAX) {
      pCopy = (uint8_t*)std::malloc(r.NumBytes != 0 ? (size_t)r.NumBytes : 1);
    }
    if (pData == nullptr || pCopy == nullptr) {
      std::free(pCopy);
      Take = false;
      break;
    }
    std::memcpy(pCopy, pData, (size_t)r.NumBytes);
    apLater.push_back(pCopy);
  }
  if (Result == 0 && Big >= 0 && !Take) {
    Result = _AddRanges(pImg, pElf, paRange, Big, NumRanges, pfReport, pContext);
  }
  ELFFILE_Close(pElf);  // the file's bytes are not read again
  if (Take) {
    //
    // The longest range keeps the file buffer, then the copies follow.
    //
    const ELFFILE_RANGE_INFO& r = paRange[Big];
    _ReportRange(r, pfReport, pContext);
    if (Off != 0) {
      std::memmove(pFile, pFile + Off, (size_t)r.NumBytes);
    }
    uint8_t* pKeep = (uint8_t*)std::realloc(pFile, (size_t)r.NumBytes);  // shrinks; kept as it is when refused
    if (pKeep == nullptr) {
      pKeep = pFile;
    }
    pFile = nullptr;
    if (MEMAREA_AddBuffer(pImg, r.LoadAddr, r.NumBytes, pKeep) != 0) {  // takes pKeep over
      Result = _AddFailed(pfReport, pContext);
    }
    for (size_t k = 0; k < apLater.size(); k++) {
      if (Result == 0) {
        const ELFFILE_RANGE_INFO& rLater = paRange[Big + 1 + (int)k];
        _ReportRange(rLater, pfReport, pContext);
        if (MEMAREA_AddBuffer(pImg, rLater.LoadAddr, rLater.NumBytes, apLater[k]) != 0) {  // takes it over
          Result = _AddFailed(pfReport, pContext);
        }
      } else {
        std::free(apLater[k]);
      }
    }
  } else {
    for (uint8_t* p : apLater) {
      std::free(p);
    }
  }
  std::free(pFile);
  if (paRange != aLocal) {
    SYS_MEM_Free(paRange);
  }
  return Result;
}

/* The whole file in a heap buffer (*pSize bytes), or null when it cannot
 * be opened, sized, held or read, with the reason in *psWhy. */
uint8_t* _ReadWholeFile(const char* sPath, uint64_t* pSize, std::string* psWhy) {
  static const struct {
    uint32_t    Error;
    const char* sText;
  } _aOpenError[] = {
      {SYS_ERROR_FILE_NOT_FOUND, "File not found"}, {SYS_ERROR_PATH_NOT_FOUND, "Path not found"},
      {SYS_ERROR_ACCESS_DENIED, "Access is denied"}, {SYS_ERROR_INVALID_DRIVE, "Invalid drive"},
      {SYS_ERROR_INVALID_NAME, "The filename syntax is incorrect"}, {SYS_ERROR_SHARING_VIOLATION, "Sharing violation"},
  };
  SYS_HANDLE hFile = sPath != nullptr ? SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ)
                                      : SYS_INVALID_HANDLE;
  if (hFile == SYS_INVALID_HANDLE || hFile == nullptr) {
    uint32_t Error = SYS_GetLastError();
    *psWhy = "Could not open the file";
    for (const auto& e : _aOpenError) {
      if (e.Error == Error) {
        *psWhy = e.sText;
      }
    }
    if (sPath != nullptr && SYS_IsDir(sPath)) {
      *psWhy = "It is a folder";
    }
    return nullptr;
  }
  uint32_t Size = SYS_FILE_GetSize(hFile);
  uint8_t* p = Size != 0xFFFFFFFFu ? (uint8_t*)std::malloc(Size != 0 ? Size : 1) : nullptr;
  uint64_t Done = 0;
  while (p != nullptr && Done < Size) {
    uint32_t Chunk = (Size - Done) > 0x100000u ? 0x100000u : (uint32_t)(Size - Done);
    int      r = SYS_FILE_Read(hFile, p + Done, Chunk);
    if (r <= 0) {
      break;
    }
    Done += (uint64_t)r;
  }
  SYS_FILE_Close(hFile);
  if (Size == 0xFFFFFFFFu) {
    *psWhy = "The file is 4 GiB or larger";
  } else if (p == nullptr) {
    *psWhy = "Not enough memory";
  } else if (Done != Size) {
    *psWhy = "Failed to read data";
  } else if (Size == 0) {
    *psWhy = "The file is empty";
  }
  if (p != nullptr && (Done != Size || Size == 0)) {
    std::free(p);
    p = nullptr;
  }
  *pSize = Size;
  return p;
}

}  // namespace

int MEMAREA__LoadElf(MEMAREA* pImg, ELFFILE_INST* pElf, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  ELFFILE_RANGE_INFO  aLocal[5];
  ELFFILE_RANGE_INFO* paRange;
  int                 NumRanges = _GetRanges(pElf, aLocal, &paRange, pfReport, pContext);
  if (NumRanges < 0) {
    return MEMAREA_READ_ERR_GENERAL;
  }
  int Result = _AddRanges(pImg, pElf, paRange, 0, NumRanges, pfReport, pContext);
  if (paRange != aLocal) {
    SYS_MEM_Free(paRange);
  }
  return Result;
}

int MEMAREA_ReadElfFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  if (pImg == nullptr || MEMAREA_Lock(pImg) != 0) {
    return MEMAREA_READ_ERR_GENERAL;
  }
  MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_PROGRESS, "Parsing ELF file...");
  uint64_t      FileSize = 0;
  std::string   Why;
  uint8_t*      pFile = _ReadWholeFile(sPath, &FileSize, &Why);
  ELFFILE_INST* pElf = nullptr;
  if (pFile != nullptr) {
    _REPORT      Saved = _CurrentReport;
    std::string* psSavedError = _psOpenError;
    _CurrentReport = {pfReport, pContext};
    _psOpenError = &Why;
    ELFFILE_CALLBACKS Callbacks = {sizeof(ELFFILE_CALLBACKS), 0, _OnOpenError,
                                   pfReport != nullptr ? _OnWarning : nullptr, nullptr};
    pElf = ELFFILE_OpenMemInPlace(pFile, FileSize, &Callbacks);
    _CurrentReport = Saved;
    _psOpenError = psSavedError;
  }
  int r;
  if (pElf == nullptr) {
    std::free(pFile);
    // The reason: why the file could not be read, or the parser's first error.
    while (!Why.empty() && Why.back() == '.') {
      Why.pop_back();
    }
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to read ELF file [%s]. %s.",
                    sPath != nullptr ? sPath : "", Why.empty() ? "Not an ELF file" : Why.c_str());
    r = MEMAREA_READ_ERR_GENERAL;
  } else {
    r = _LoadTakingFile(pImg, pElf, pFile, FileSize, pfReport, pContext);  // closes pElf, takes pFile
  }
  MEMAREA_SetChangeCnt(pImg, 0);
  MEMAREA_Unlock(pImg);
  return r;
}
