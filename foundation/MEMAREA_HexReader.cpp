/*
 * Intel HEX reader. Records ":" count, address, type, data, checksum in hex
 * pairs; data records (0) land at base + address (32-bit arithmetic),
 * records 2 and 4 (and 0xFF, read like 4) set the base, every other type
 * (end-of-file included) is checked and skipped, so records behind the end
 * record are still read. The text buffer is refilled whenever fewer than
 * 1000 characters remain, which always holds a whole record (at most 521
 * characters).
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

namespace {

const uint32_t _KEEP = 1000;

/* Parses records until the end of the text; 0, or MEMAREA_RECORD_ERR_OTHER with the error set. */
int _ParseRecords(MEMAREA_PENDING* pPend, MEMAREA_TEXT* p) {
  uint32_t Base = 0;
  uint8_t  aRec[260];  // count, address (2), type, up to 255 data bytes, checksum
  for (;;) {
    int Next = MEMAREA__NextRecord(p, ':', _KEEP);
    if (Next <= 0) {
      return Next;
    }
    for (int i = 0; i < 4; i++) {
      if (!MEMAREA__TakeHexByte(p, &aRec[i])) {
        return MEMAREA_RECORD_ERR_OTHER;
      }
    }
    unsigned Count = aRec[0];
    for (unsigned i = 0; i <= Count; i++) {  // data and checksum
      if (!MEMAREA__TakeHexByte(p, &aRec[4 + i])) {
        return MEMAREA_RECORD_ERR_OTHER;
      }
    }
    uint8_t Sum = 0;
    for (unsigned i = 0; i < 4 + Count; i++) {
      Sum = (uint8_t)(Sum + aRec[i]);
    }
    uint8_t Check = aRec[4 + Count];
    if ((uint8_t)(Sum + Check) != 0) {
      MEMAREA__SetError(p, "Checksum error !\nExpected: 0x%02X, found: 0x%02X", (unsigned)(uint8_t)(0 - Sum),
                        (unsigned)Check);
      return MEMAREA_RECORD_ERR_OTHER;
    }
    uint32_t Addr = ((uint32_t)aRec[1] << 8) | aRec[2];
    uint8_t  Type = aRec[3];
    const uint8_t* pData = &aRec[4];
    if (Type == 0) {
      int r = MEMAREA__PendingAdd(pPend, (uint32_t)(Base + Addr), pData, Count, p->Line, &p->ErrLine);
      if (r != 0) {
        MEMAREA__SetError(p, "%s", MEMAREA__AddErrorText(r));
        return MEMAREA_RECORD_ERR_OTHER;
      }
    } else if (Type == 2 || Type == 4 || Type == 0xFF) {
      if (Count < 2) {
        MEMAREA__SetError(p, "Extended address record (type %u) with %u data bytes (2 needed)", (unsigned)Type,
                          Count);
        return MEMAREA_RECORD_ERR_OTHER;
      }
      uint32_t Value = ((uint32_t)pData[0] << 8) | pData[1];
      Base = (Type == 2) ? (Value << 4) : (Value << 16);
    }
    char c = p->pBuf[p->Pos];
    if (c == '\r' || c == '\n') {
      MEMAREA__TakeLineEnd(p);
    } else if (c != 0 && c != 0x1A) {
      MEMAREA__SetError(p, "Expected CR or LF");
      return MEMAREA_RECORD_ERR_OTHER;
    }
  }
}

}  // namespace

int MEMAREA__ParseHex(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  static const MEMAREA_RECORD_FORMAT Format = {':', "Not a hex file", "malloc Problem", "MEMAREA: HEX text buffer",
                                               _ParseRecords};
  return MEMAREA__ParseRecordFile(pImg, pSrc, pfReport, pContext, &Format);
}
