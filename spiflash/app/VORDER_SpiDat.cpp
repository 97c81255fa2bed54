/*
 * The stand-alone programmer's data file of an SPI project: one image,
 * walked from its lowest to its highest address in page-aligned blocks of
 * at most 2048 bytes, through the framework's two passes (count, then
 * write with the index of running CRCs). A pass the buffer refused fails
 * the file, so no file with an incomplete index is ever stored.
 */
#include "VORDER_SPI.h"

#include "SYS_MEM.h"

namespace {

void _Nothing(void*, const char*, ...) {}

struct WALK {
  const VORDER_SPI_DAT* pDat;
  VORDER_TEXT_FUNC*     pfInfo;
};

int _Blocks(void* pContext, VORDER_DAT_PASS* pPass) {
  const WALK& W = *static_cast<const WALK*>(pContext);
  return VORDER_DAT_AddSpiBlocks(pPass, W.pDat->pImage, W.pDat->MinAlignShift, W.pDat->FillByte, W.pfInfo);
}

}  // namespace

int VORDER_DAT_AddSpiBlocks(VORDER_DAT_PASS* pPass, MEMAREA* pImage, uint32_t AlignShift, uint8_t FillByte,
                            VORDER_TEXT_FUNC* pfInfo) {
  VORDER_DAT_PASS& P = *pPass;
  uint8_t* pBlock = (uint8_t*)SYS_MEM_Alloc(VORDER_BLOCK_SIZE, "Vorder DAT block");
  if (pBlock == nullptr) {
    P.pfError(P.pContext, "Failed to allocate %d bytes.", (int)VORDER_BLOCK_SIZE);
    return -1;
  }
  if (AlignShift > 11) {  /* a page above 2048 bytes cannot be one block */
    P.pfError(P.pContext, "Failed to prepare DAT file: Exceeded max. supported PageSize (0x%X bytes).",
              VORDER_BLOCK_SIZE);
    SYS_MEM_Free(pBlock);
    return -1;
  }
  const uint64_t Page = 1ull << AlignShift;
  uint64_t Addr = MEMAREA_GetStartAddr(pImage);
  const uint64_t Last = MEMAREA_GetEndAddr(pImage);
  int r = 0;
  while (MEMAREA_GetNumRanges(pImage) > 0) {
    uint64_t Start = 0;
    uint64_t n = MEMAREA_GetNextBlock(pImage, Addr, Last, Page - 1, FillByte, pBlock, nullptr, &Start,
                                      VORDER_BLOCK_SIZE, AlignShift, AlignShift);
    if (n == 0) {
      break;
    }
    if (Start > 0xFFFFFFFFull || n > 0xFFFFFFFFull - Start) {
      P.pfError(P.pContext, "Failed to prepare DAT file: Data at 0x%llX lies beyond 32 bits.",
                (unsigned long long)Start);
      r = -1;
      break;
    }
    if (P.Write != 0 && pfInfo != nullptr) {
      pfInfo(P.pContext, "Preparing DAT file range: 0x%.8X - 0x%.8X (%d bytes).", (uint32_t)Start,
             (uint32_t)(Start + n - 1), (int)n);
    }
    if (VORDER_DAT_AddBlock(&P, (uint32_t)Start, pBlock, (uint32_t)n) != 0) {
      r = -1;
      break;
    }
    if (Start + n - 1 >= Last) {
      break;
    }
    Addr = Start + n;
  }
  SYS_MEM_Free(pBlock);
  return r;
}

int VORDER_DAT_WriteSpi(const VORDER_SPI_DAT* pDat) {
  if (pDat == nullptr || pDat->pBuffer == nullptr) {
    return -1;
  }
  WALK W = {pDat, pDat->pfInfo != nullptr ? pDat->pfInfo : _Nothing};
  return VORDER_DAT_WriteFile(pDat->pBuffer, pDat->sProductText, _Blocks, &W,
                              pDat->pfError != nullptr ? pDat->pfError : _Nothing, pDat->pUserData);
}
