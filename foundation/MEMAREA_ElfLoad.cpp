/*
 * ELF reader of the memory image: the application image of an ELF file
 * (ELFFILE.h), each range added at its load address.
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_ReadInternal.h"

#include "SYS_MEM.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

/* The reader's warnings reach the report callback of the running read;
 * the ELF reader's callbacks take no context, so it is kept per thread. */
struct _REPORT {
  MEMAREA_REPORT_FUNC* pf;
  void*                pContext;
};
thread_local _REPORT _CurrentReport;

void _OnWarning(const char* sText) {
  if (_CurrentReport.pf != nullptr) {
    _CurrentReport.pf(_CurrentReport.pContext, MEMAREA_REPORT_WARNING, sText);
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

int MEMAREA__LoadElf(MEMAREA* pImg, ELFFILE_INST* pElf, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  ELFFILE_RANGE_INFO  aLocal[5];
  ELFFILE_RANGE_INFO* paRange = aLocal;
  for (ELFFILE_RANGE_INFO& r : aLocal) {
    r.SizeOfStruct = sizeof(r);
  }
  int NumRanges = ELFFILE_GetImageRanges(pElf, aLocal, 5);
  if (NumRanges < 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to get ELF file application image data!");
    return -1;
  }
  if (NumRanges > 5) {
    paRange = (ELFFILE_RANGE_INFO*)SYS_MEM_Alloc((uint32_t)NumRanges * (uint32_t)sizeof(ELFFILE_RANGE_INFO),
                                                 "MEMAREA: ELF range records");
    if (paRange == nullptr) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to read ELF file. Not enough memory!");
      return -1;
    }
    for (int i = 0; i < NumRanges; i++) {
      paRange[i].SizeOfStruct = sizeof(ELFFILE_RANGE_INFO);
    }
    ELFFILE_GetImageRanges(pElf, paRange, (uint32_t)NumRanges);
  }
  //
  // Short ranges go through a buffer on the stack and are copied into the
  // image; a longer one is read into a buffer the image then takes over, so
  // its bytes are copied only once, from the file buffer into the image.
  //
  int     Result = 0;
  uint8_t acSmall[1024];
  for (int i = 0; i < NumRanges && Result == 0; i++) {
    const ELFFILE_RANGE_INFO& r = paRange[i];
    char                      acFrom[24], acTo[24];
    _FormatAddr(acFrom, sizeof(acFrom), r.LoadAddr);
    _FormatAddr(acTo, sizeof(acTo), r.LoadAddr + r.NumBytes);
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_PROGRESS, "Reading data range %s - %s...", acFrom, acTo);
    uint8_t* pBuf = acSmall;
    if (r.NumBytes > sizeof(acSmall)) {
      // The range lies inside the file (the ELF reader checked it), so its
      // length is bounded; it must still fit the allocator's size.
      pBuf = r.NumBytes <= (uint64_t)PTRDIFF_MAX ? (uint8_t*)std::malloc((size_t)r.NumBytes) : nullptr;
      if (pBuf == nullptr) {
        MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to read ELF file. Not enough memory!");
        Result = -1;
        break;
      }
    }
    if (ELFFILE_ReadImageRange(pElf, &r, pBuf, r.NumBytes) != 0) {
      if (pBuf != acSmall) {
        std::free(pBuf);
      }
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to get ELF file application image data!");
      Result = -1;
      break;
    }
    int rAdd = pBuf != acSmall ? MEMAREA_AddBuffer(pImg, r.LoadAddr, r.NumBytes, pBuf)  // takes pBuf over
                               : MEMAREA_AddData(pImg, r.LoadAddr, r.NumBytes, pBuf);
    if (rAdd != 0) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to create memory area for ELF file!");
      Result = -1;
    }
  }
  if (paRange != aLocal) {
    SYS_MEM_Free(paRange);
  }
  return Result;
}

int MEMAREA_ReadElfFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  if (pImg == nullptr || MEMAREA_Lock(pImg) != 0) {
    return -1;
  }
  MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_PROGRESS, "Parsing ELF file...");
  _REPORT Saved = _CurrentReport;
  _CurrentReport = {pfReport, pContext};
  ELFFILE_CALLBACKS Callbacks = {sizeof(ELFFILE_CALLBACKS), 0, nullptr, pfReport != nullptr ? _OnWarning : nullptr,
                                 nullptr};
  ELFFILE_INST*     pElf = ELFFILE_Open(sPath, &Callbacks);
  _CurrentReport = Saved;
  int r;
  if (pElf == nullptr) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Failed to read ELF file [%s].",
                    sPath != nullptr ? sPath : "");
    r = -1;
  } else {
    r = MEMAREA__LoadElf(pImg, pElf, pfReport, pContext);
    ELFFILE_Close(pElf);
  }
  MEMAREA_SetChangeCnt(pImg, 0);
  MEMAREA_Unlock(pImg);
  return r;
}
