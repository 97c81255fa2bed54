/*
 * MEMAREA binary writer: the bytes of [First, Last] from First up to the
 * last data byte at or below Last, every missing byte 0xFF. A range without
 * data gives an empty file. Without pending edits (the writer's frame
 * commits them) each range goes to the file straight from its own buffer.
 */
#include "MEMAREA_WRITE_Internal.h"

#include <vector>

namespace {

const uint64_t _MaxBlock = 0x10000;
const uint64_t _MaxGap = 0xFFFFFF;

struct BIN_ARGS {
  uint64_t    First;  /* first address of the file */
  uint64_t    Last;   /* last address that may be written */
  const char* sPath;  /* the file, for the texts */
};

/* Range by range: the gap before each as 0xFF bytes, then its own bytes
 * (0xFF for an address-only range). */
void _WriteRanges(MEMAREA* pImg, OUTFILE* pOut, const BIN_ARGS* pBin) {
  uint64_t Addr = pBin->First;
  for (;;) {
    uint64_t Pos = 0;
    uint64_t n = MEMAREA__FindData(pImg, Addr, pBin->Last, &Pos);
    if (n == 0 || OUTFILE_HasError(pOut)) {
      break;
    }
    const MEMAREA_RANGE* pRange = MEMAREA__FindFrom(pImg, Pos);
    if (Pos > Addr) {
      OUTFILE_Write(pOut, nullptr, Pos - Addr);  // missing bytes before the range
    }
    OUTFILE_Write(pOut, pRange->pData != nullptr ? pRange->pData + (Pos - pRange->Addr) : nullptr, n);
    uint64_t PieceLast = Pos + (n - 1);
    if (PieceLast >= pBin->Last) {
      break;  // also ends the file at the top of the address space
    }
    Addr = PieceLast + 1;
  }
}

void _WriteBinBody(MEMAREA* pImg, OUTFILE* pOut, const void* pArgs) {
  const BIN_ARGS* pBin = static_cast<const BIN_ARGS*>(pArgs);
  if (pBin->First > pBin->Last) {
    return;  // an empty address range holds no data
  }
  if (MEMAREA__CheckFileSize(pOut, pBin->sPath, MEMAREA__DataSpan(pImg, pBin->First, pBin->Last)) != 0) {
    return;  // refused before gigabytes of filler are written for nothing
  }
  if (pImg->NumEdits == 0) {
    _WriteRanges(pImg, pOut, pBin);
    return;
  }
  std::vector<uint8_t> Buf(_MaxBlock);
  uint64_t Addr = pBin->First;
  for (;;) {
    uint64_t Rest = pBin->Last - Addr;  // bytes left - 1
    uint64_t MaxLen = Rest >= _MaxBlock - 1 ? _MaxBlock : Rest + 1;
    uint64_t Start = 0;
    uint64_t n = MEMAREA_GetNextBlockNoLock(pImg, Addr, pBin->Last, _MaxGap, 0xFF, Buf.data(), nullptr, &Start,
                                            MaxLen, 0, 0);
    if (n == 0 || OUTFILE_HasError(pOut)) {
      break;
    }
    if (Start > Addr) {
      OUTFILE_Write(pOut, nullptr, Start - Addr);  // missing bytes before the block
    }
    OUTFILE_Write(pOut, Buf.data(), n);
    uint64_t BlockLast = Start + (n - 1);
    if (BlockLast >= pBin->Last) {
      break;  // also ends the file at the top of the address space
    }
    Addr = BlockLast + 1;
  }
}

}  // namespace

int MEMAREA_WriteBinFile(MEMAREA* pImg, const char* sPath, uint64_t First, uint64_t Last,
                         MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  BIN_ARGS Args = {First, Last, sPath};
  return MEMAREA__RunWriter(pImg, sPath, pfReport, pContext, _WriteBinBody, &Args);
}
