/*
 * The container of the stand-alone programmer's data file: a first pass
 * counts the program's blocks and their bytes, which fixes the length L of
 * the header and index area (16 bytes per block, rounded up to a multiple
 * of 2048 with room for the header); the second pass writes each block
 * from L on and its index entry (address, length, file offset, running
 * CRC-32 of the data so far). Both passes must add the same blocks.
 */
#include "CRC.h"
#include "VORDER.h"
#include "VORDER_Internal.h"

namespace {

constexpr uint32_t kTableOff = VORDER_HEADER_SIZE;
const char kBufferFailed[] = "Failed to write DAT file contents to buffer.";

void _Nothing(void*, const char*, ...) {}

}  // namespace

int VORDER_DAT_AddBlock(VORDER_DAT_PASS* pPass, uint32_t Addr, const uint8_t* pData, uint32_t NumBytes) {
  VORDER_DAT_PASS& P = *pPass;
  if (P.Write != 0) {
    uint32_t Off = P.L + (uint32_t)P.NumBytes;
    if (DYNBUFFER_Write(P.pBuf, Off, pData, NumBytes) != 0) {
      P.pfError(P.pContext, kBufferFailed);
      return -1;
    }
    P.Crc = CRC_Calc32(pData, NumBytes, P.Crc);
    uint8_t abRec[16];
    VORDER__Put32(abRec, Addr);
    VORDER__Put32(abRec + 4, NumBytes);
    VORDER__Put32(abRec + 8, Off);
    VORDER__Put32(abRec + 12, P.Crc);
    if (DYNBUFFER_Write(P.pBuf, kTableOff + 16 * P.NumBlocks, abRec, sizeof(abRec)) != 0) {
      P.pfError(P.pContext, kBufferFailed);
      return -1;
    }
  }
  P.NumBlocks += 1;
  P.NumBytes += NumBytes;
  if (P.NumBytes > 0xFFFFFFFFull - 0x100000) {
    P.pfError(P.pContext, kBufferFailed);
    return -1;
  }
  return 0;
}

int VORDER_DAT_WriteFile(DYNBUFFER* pBuf, const char* sVersion, VORDER_DAT_BLOCKS_FUNC* pfBlocks, void* pBlockContext,
                         VORDER_TEXT_FUNC* pfError, void* pContext) {
  if (pBuf == nullptr || pfBlocks == nullptr) {
    return -1;
  }
  VORDER_DAT_PASS Count = {};
  Count.pBuf = pBuf;
  Count.pfError = pfError != nullptr ? pfError : _Nothing;
  Count.pContext = pContext;
  DYNBUFFER_Reset(pBuf);
  if (pfBlocks(pBlockContext, &Count) < 0) {
    return -1;
  }
  uint32_t L = ((16u * Count.NumBlocks + 2319u) / VORDER_BLOCK_SIZE) * VORDER_BLOCK_SIZE;
  if (DYNBUFFER_Fill(pBuf, 0, 0, L) != 0) {
    Count.pfError(pContext, kBufferFailed);
    return -1;
  }
  if (VORDER__WriteHeaderText(pBuf, "Data", sVersion) != 0) {
    return -1;
  }
  VORDER_DAT_PASS Write = Count;
  Write.Write = 1;
  Write.L = L;
  Write.NumBlocks = 0;
  Write.NumBytes = 0;
  Write.Crc = 0;
  if (pfBlocks(pBlockContext, &Write) < 0) {
    return -1;
  }
  if (Write.NumBlocks != Count.NumBlocks || Write.NumBytes != Count.NumBytes) {
    Count.pfError(pContext, kBufferFailed);
    return -1;
  }
  return VORDER__Seal(pBuf, L);
}
