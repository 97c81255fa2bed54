/* libFuzzer target: the ELF reader and the memory image's ELF loader on
 * arbitrary input; every query runs against what was parsed. */
#include "ELFFILE.h"
#include "MEMAREA.h"
#include "MEMAREA_READ_Internal.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

// Walks to the terminator, so a text that lacks one is read past its end where a memory checker
// can see it; the volatile counter keeps the compiler from dropping the loop.
static void _Text(const char* sText) {
  volatile size_t n = 0;
  while (sText[n] != 0) {
    n++;
  }
}

static void _Report(void*, int, const char* sText) { _Text(sText); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  ELFFILE_CALLBACKS Callbacks = {sizeof(ELFFILE_CALLBACKS), 0, _Text, _Text, _Text};
  ELFFILE_INST*     pElf = ELFFILE_OpenMem(pData, Size, &Callbacks);
  if (pElf == nullptr) {
    return 0;
  }
  uint64_t NumSections = 0;
  ELFFILE_GetNumSections(pElf, &NumSections);
  uint8_t acBuf[64];
  // The section count comes from the input, so the cap of 64 bounds the time spent on one input.
  for (uint64_t i = 0; i < NumSections && i < 64; i++) {
    ELFFILE_SECTION_INFO Info = {};
    Info.SizeOfStruct = sizeof(Info);
    if (ELFFILE_GetSectionInfo(pElf, i, &Info) == 0) {
      _Text(Info.sName);
      ELFFILE_SECTION_INFO ByName = {};
      ByName.SizeOfStruct = sizeof(ByName);
      ELFFILE_GetSectionInfoByName(pElf, Info.sName, &ByName);
      // The length is clamped to the buffer: a section of 100 bytes is read for 64, one of 10 for
      // 10.
      ELFFILE_ReadSection(pElf, i, acBuf, 0, Info.NumBytes < sizeof(acBuf) ? Info.NumBytes : sizeof(acBuf));
    }
  }
  ELFFILE_SYMBOL_INFO Sym;
  for (const char* s : {"main", "_start", "", "entry"}) {
    if (ELFFILE_FindSymbol(pElf, s, &Sym) == 0 && Sym.sName != nullptr) {
      _Text(Sym.sName);
    }
  }
  // The call without an array yields the count that sizes the vector; the second call fills it,
  // after each entry has its SizeOfStruct set.
  int NumRanges = ELFFILE_GetImageRanges(pElf, nullptr, 0);
  if (NumRanges > 0) {
    std::vector<ELFFILE_RANGE_INFO> a((size_t)NumRanges);
    for (ELFFILE_RANGE_INFO& r : a) {
      r.SizeOfStruct = sizeof(r);
    }
    ELFFILE_GetImageRanges(pElf, a.data(), (uint32_t)NumRanges);
    for (const ELFFILE_RANGE_INFO& r : a) {
      ELFFILE_ReadImage(pElf, r.VAddr, r.NumBytes < sizeof(acBuf) ? r.NumBytes : sizeof(acBuf), acBuf);
    }
  }
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg != nullptr) {
    MEMAREA_Lock(pImg);
    // Loads from pElf, which therefore stays open until the image is done.
    MEMAREA__LoadElf(pImg, pElf, _Report, nullptr);
    MEMAREA_Unlock(pImg);
    MEMAREA_Delete(pImg);
  }
  ELFFILE_Close(pElf);
  return 0;
}
