/*
 * MEMAREA TI-TXT writer: an "@address" line (lower-case hex) wherever the
 * data does not go on from the previous block, lines of up to 16 bytes
 * separated by blanks, and the closing "Q" line. Blocks start at even
 * addresses; a missing byte before an odd start is written as FF.
 */
#include "MEMAREA_WRITE_Internal.h"

#include <cstdio>

namespace {

const uint64_t _MaxBlock = 512;
const uint32_t _BytesPerLine = 16;

void _WriteTxtBody(MEMAREA* pImg, OUTFILE* pOut, const void* pArgs) {
  (void)pArgs;
  uint8_t abData[_MaxBlock];
  char acLine[3 * _BytesPerLine + 2];
  uint64_t Addr = 0;
  uint64_t PrevEnd = 0;
  bool First = true;
  for (;;) {
    uint64_t Start = 0;
    uint64_t n = MEMAREA_GetNextBlockNoLock(pImg, Addr, UINT64_MAX, 0, 0xFF, abData, nullptr, &Start, _MaxBlock,
                                            1, 0);
    if (n == 0 || OUTFILE_HasError(pOut)) {
      break;
    }
    if (First || Start != PrevEnd) {
      char acAddr[24];
      int Len = std::snprintf(acAddr, sizeof(acAddr), "@%llx\r\n", (unsigned long long)Start);
      OUTFILE_Write(pOut, acAddr, (uint64_t)Len);
    }
    for (uint64_t Off = 0; Off < n; Off += _BytesPerLine) {
      uint64_t Left = n - Off;
      uint32_t Count = Left < _BytesPerLine ? (uint32_t)Left : _BytesPerLine;
      char* p = acLine;
      for (uint32_t i = 0; i < Count; i++) {
        if (i > 0) {
          *p++ = ' ';
        }
        p = MEMAREA__PutHex8(p, abData[Off + i]);
      }
      *p++ = '\r';
      *p++ = '\n';
      OUTFILE_Write(pOut, acLine, (uint64_t)(p - acLine));
    }
    First = false;
    PrevEnd = Start + n;
    if (PrevEnd == 0) {
      break;  // the block ended at the top of the address space
    }
    Addr = PrevEnd;
  }
  OUTFILE_Write(pOut, "Q\r\n", 3);
}

}  // namespace

int MEMAREA_WriteTxtFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  return MEMAREA__RunWriter(pImg, sPath, pfReport, pContext, _WriteTxtBody, nullptr);
}
