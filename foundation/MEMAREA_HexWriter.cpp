/*
 * MEMAREA Intel HEX writer: data records of up to 32 bytes, an extended
 * linear address record (type 4) whenever a block lies above the current
 * 64 KB window, and the end record. Addresses above 0xFFFFFFFF cannot be
 * expressed in the format and are refused.
 */
#include "MEMAREA_WRITE_Internal.h"

namespace {

const uint64_t _MaxRecordData = 32;

/* Appends one record: ':' count, address, type, data, checksum, CR LF. */
void _WriteRecord(OUTFILE* pOut, uint8_t Type, uint16_t Addr, const uint8_t* pData, uint32_t NumBytes) {
  char acLine[1 + 2 * (4 + _MaxRecordData + 1) + 2];
  char* p = acLine;
  *p++ = ':';
  uint8_t Sum = (uint8_t)(NumBytes + (Addr >> 8) + Addr + Type);
  p = MEMAREA__PutHex8(p, (uint8_t)NumBytes);
  p = MEMAREA__PutHex8(p, (uint8_t)(Addr >> 8));
  p = MEMAREA__PutHex8(p, (uint8_t)Addr);
  p = MEMAREA__PutHex8(p, Type);
  p = MEMAREA__PutHexBytes(p, pData, NumBytes, &Sum);
  p = MEMAREA__PutHex8(p, (uint8_t)(0u - Sum));
  *p++ = '\r';
  *p++ = '\n';
  OUTFILE_Write(pOut, acLine, (uint64_t)(p - acLine));
}

/* Emits one data record, preceded by an extended linear address record
 * whenever Start lies above the current 64 KB window (*pState, its base). */
void _WriteData(OUTFILE* pOut, uint32_t Start, const uint8_t* pData, uint32_t NumBytes, void* pState) {
  uint32_t* pUpper = (uint32_t*)pState;
  if (Start > *pUpper + 0xFFFFull) {
    uint8_t abUpper[2] = {(uint8_t)(Start >> 24), (uint8_t)(Start >> 16)};
    _WriteRecord(pOut, 4, 0, abUpper, 2);
    *pUpper = Start & ~(uint32_t)0xFFFF;
  }
  _WriteRecord(pOut, 0, (uint16_t)(Start - *pUpper), pData, NumBytes);
}

void _WriteHexBody(MEMAREA* pImg, OUTFILE* pOut, const void* pArgs) {
  (void)pArgs;
  uint32_t Upper = 0;  // base of the current 64 KB window
  MEMAREA_WriteRecords32(pImg, pOut, "Intel HEX", _WriteData, &Upper);
  OUTFILE_Write(pOut, ":00000001FF\r\n", 13);
}

}  // namespace

int MEMAREA_WriteHexFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  return MEMAREA__RunWriter(pImg, sPath, pfReport, pContext, _WriteHexBody, nullptr);
}
