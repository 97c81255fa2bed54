/*
 * MEMAREA Motorola S-record writer: S1, S2 or S3 records of up to 32 bytes,
 * chosen by each record's last address, and the S9 end record. The record
 * line writer is shared with the block-aligned S-record converter.
 * Addresses above 0xFFFFFFFF cannot be expressed and are refused.
 */
#include "MEMAREA_WRITE_Internal.h"

namespace {

/* Emits one data record: S1, S2 or S3 by the record's last address. */
void _WriteData(OUTFILE* pOut, uint32_t Start, const uint8_t* pData, uint32_t NumBytes, void* pState) {
  (void)pState;
  MEMAREA_WriteMotRecord(pOut, MEMAREA_GetMotDataType(Start, NumBytes), Start, NumBytes, pData);
}

void _WriteMotBody(MEMAREA* pImg, OUTFILE* pOut, const void* pArgs) {
  (void)pArgs;
  MEMAREA_WriteRecords32(pImg, pOut, "S-record", _WriteData, nullptr);
  MEMAREA_WriteMotRecord(pOut, 9, 0, 0, nullptr);
}

}  // namespace

int MEMAREA_GetMotDataType(uint32_t Start, uint32_t NumBytes) {
  uint32_t Last = Start + (NumBytes - 1);
  return Last <= 0xFFFF ? 1 : (Last <= 0xFFFFFF ? 2 : 3);
}

int MEMAREA_WriteMotRecord(OUTFILE* pOut, int Type, uint32_t Addr, uint32_t NumBytes, const uint8_t* pData) {
  int AddrBytes;
  switch (Type) {
    case 1: AddrBytes = 2; break;
    case 2: AddrBytes = 3; break;
    case 3: AddrBytes = 4; break;
    case 9: AddrBytes = 2; break;
    default: return MEMAREA_WRITE_ERR_GENERAL;
  }
  if (pOut == nullptr || NumBytes > (uint32_t)(255 - AddrBytes - 1) || (NumBytes > 0 && pData == nullptr)) {
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  if (AddrBytes < 4 && (Addr >> (8 * AddrBytes)) != 0) {
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  char acLine[2 + 2 * 256 + 2];
  char* p = acLine;
  *p++ = 'S';
  *p++ = (char)('0' + Type);
  uint8_t Count = (uint8_t)(AddrBytes + NumBytes + 1);
  uint8_t Sum = Count;
  p = MEMAREA__PutHex8(p, Count);
  for (int i = AddrBytes - 1; i >= 0; i--) {
    uint8_t b = (uint8_t)(Addr >> (8 * i));
    Sum = (uint8_t)(Sum + b);
    p = MEMAREA__PutHex8(p, b);
  }
  p = MEMAREA__PutHexBytes(p, pData, NumBytes, &Sum);
  p = MEMAREA__PutHex8(p, (uint8_t)~Sum);
  *p++ = '\r';
  *p++ = '\n';
  OUTFILE_Write(pOut, acLine, (uint64_t)(p - acLine));
  return (int)(p - acLine);
}

int MEMAREA_WriteMotFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  return MEMAREA__RunWriter(pImg, sPath, pfReport, pContext, _WriteMotBody, nullptr);
}
