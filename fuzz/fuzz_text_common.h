/* Runs one text-format parser of the memory image over a fuzzer input. */
#ifndef FUZZ_TEXT_COMMON_H
#define FUZZ_TEXT_COMMON_H

#include "MEMAREA.h"
#include "MEMAREA_READ_Internal.h"

#include <stddef.h>
#include <stdint.h>

typedef int FUZZ_PARSER(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

static void FUZZ_Report(void*, int, const char* sText) {
  // Texts must be terminated and bounded; touching every byte lets ASan check that.
  volatile size_t n = 0;
  while (sText[n] != 0) {
    n++;
  }
}

static inline int FUZZ_RunParser(FUZZ_PARSER* pfParse, const uint8_t* pData, size_t Size) {
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr) {
    return 0;
  }
  MEMAREA_SOURCE Src;
  MEMAREA__MemSource(&Src, pData, Size);
  MEMAREA_Lock(pImg);
  pfParse(pImg, &Src, FUZZ_Report, nullptr);
  MEMAREA_Unlock(pImg);
  // Walk what was read, so broken ranges show up here.
  for (int i = 0; i < MEMAREA_GetNumRanges(pImg); i++) {
    uint64_t       Addr = 0, n = 0;
    const uint8_t* p = MEMAREA_GetRange(pImg, i, &Addr, &n);
    if (p != nullptr && n != 0) {
      volatile uint8_t x = p[0] ^ p[n - 1];
      (void)x;
    }
  }
  MEMAREA_Delete(pImg);
  return 0;
}

#endif
