/*
 * Binary reader: the file's bytes placed from a start address on, read in
 * 32 KB chunks that join into one range.
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

#include "SYS_MEM.h"

// Adds the file to whatever the image already holds, under one lock for the whole read;
// MEMAREA_AddData takes it again, which the recursive lock allows. Chunks added before a failure
// stay in the image.
int MEMAREA_ReadBinFile(MEMAREA* pImg, const char* sPath, uint64_t StartAddr, MEMAREA_REPORT_FUNC* pfReport,
                        void* pContext) {
  if (pImg == nullptr || MEMAREA_Lock(pImg) != 0) {
    return MEMAREA_READ_ERR_GENERAL;
  }
  int            r = 0;
  MEMAREA_SOURCE Src;
  char           acError[MEMAREA_ERROR_SIZE + 512];
  if (MEMAREA__OpenSource(&Src, sPath, acError, sizeof(acError)) != 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", acError);
    r = MEMAREA_READ_ERR_GENERAL;
  } else {
    const uint32_t Chunk = 32768;
    uint8_t*       pBuf = (uint8_t*)SYS_MEM_Alloc(Chunk, "MEMAREA: Binary read buffer");
    if (pBuf == nullptr) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Could not allocate read buffer. Insufficient memory.");
      // Setting r instead of returning skips the loop but still closes the source and releases the
      // lock.
      r = MEMAREA_READ_ERR_GENERAL;
    }
    uint64_t Addr = StartAddr;
    while (r == 0) {
      int n = MEMAREA__ReadSource(&Src, pBuf, Chunk);
      if (n < 0) {
        MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Could not read file.");
        r = MEMAREA_READ_ERR_GENERAL;
        break;
      }
      if (n == 0) {
        break;
      }
      // With full chunks, a 40000-byte file at 0x08000000 arrives as 32768 bytes there and 7232 at
      // 0x08008000; they touch, so they join.
      int a = MEMAREA_AddData(pImg, Addr, (uint64_t)n, pBuf);
      if (a != 0) {
        MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s",
                        a == MEMAREA_ERR_NOMEM     ? "Could not read file. Insufficient memory."
                        : a == MEMAREA_ERR_OVERLAP ? "Could not read file. Areas overlap."
                                                   : "Could not read file. Could not add data to MEMAREA.");
        r = MEMAREA_READ_ERR_GENERAL;
        break;
      }
      // Advances by the bytes really read, so a short read leaves no gap.
      Addr += (uint64_t)n;
    }
    SYS_MEM_Free(pBuf);
    MEMAREA__CloseSource(&Src);
  }
  // Runs on failure too, so a partly read image also counts as not modified.
  MEMAREA_SetChangeCnt(pImg, 0);
  MEMAREA_Unlock(pImg);
  return r;
}
