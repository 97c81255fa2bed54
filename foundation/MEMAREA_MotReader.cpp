/*
 * Motorola S-record reader. "S", a type digit and hex pairs: byte count N,
 * N - 1 bytes of address and data, checksum (one's complement of the sum).
 * S1/S2/S3 carry data at 16/24/32-bit addresses; the other types are
 * checked and skipped, so reading goes on to the end of the text. Line ends
 * are not required between records. The buffer is refilled whenever fewer
 * than 1000 characters remain (a record is at most 514 characters).
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

namespace {

const uint32_t _KEEP = 1000;

/* Address bytes of a record type; 0 for S4 (no layout). */
unsigned _AddrLen(char Type) {
  switch (Type) {
    case '0': case '1': case '5': case '9': return 2;
    case '2': case '6': case '8': return 3;
    case '3': case '7': return 4;
    default: return 0;
  }
}

int _ParseRecords(MEMAREA_PENDING* pPend, MEMAREA_TEXT* p) {
  uint8_t aRec[256];  // address, data and checksum (N bytes)
  for (;;) {
    int Next = MEMAREA__NextRecord(p, 'S', _KEEP);
    if (Next <= 0) {
      return Next;
    }
    MEMAREA__SkipWhite(p, _KEEP);
    char Type = p->pBuf[p->Pos];
    if (Type < '0' || Type > '9') {
      MEMAREA__SetError(p, "Unexpected character");
      return MEMAREA_RECORD_ERR_OTHER;
    }
    p->Pos++;
    uint8_t Count;
    if (!MEMAREA__TakeHexByte(p, &Count)) {
      return MEMAREA_RECORD_ERR_OTHER;
    }
    for (unsigned i = 0; i < Count; i++) {
      if (!MEMAREA__TakeHexByte(p, &aRec[i])) {
        return MEMAREA_RECORD_ERR_OTHER;
      }
    }
    if (Count == 0) {
      MEMAREA__SetError(p, "S%c record without byte count", Type);
      return MEMAREA_RECORD_ERR_OTHER;
    }
    uint8_t Sum = Count;
    for (unsigned i = 0; i + 1 < Count; i++) {
      Sum = (uint8_t)(Sum + aRec[i]);
    }
    uint8_t Check = aRec[Count - 1];
    if ((uint8_t)(Sum + Check) != 0xFF) {
      MEMAREA__SetError(p, "Checksum error! Checksum in file: 0x%02X, checksum calculated 0x%02X", (unsigned)Check,
                        (unsigned)(uint8_t)~Sum);
      return MEMAREA_RECORD_ERR_OTHER;
    }
    unsigned AddrLen = _AddrLen(Type);
    if (AddrLen != 0 && Count < AddrLen + 1) {
      MEMAREA__SetError(p, "S%c record too short: byte count %u, at least %u needed", Type, (unsigned)Count,
                        AddrLen + 1);
      return MEMAREA_RECORD_ERR_OTHER;
    }
    if (Type >= '1' && Type <= '3') {
      uint32_t Addr = 0;
      for (unsigned i = 0; i < AddrLen; i++) {
        Addr = (Addr << 8) | aRec[i];
      }
      int r = MEMAREA__PendingAdd(pPend, Addr, aRec + AddrLen, Count - 1 - AddrLen, p->Line, &p->ErrLine);
      if (r != 0) {
        MEMAREA__SetError(p, "%s", MEMAREA__AddErrorText(r));
        return MEMAREA_RECORD_ERR_OTHER;
      }
    }
  }
}

}  // namespace

int MEMAREA__ParseMot(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  static const MEMAREA_RECORD_FORMAT Format = {'S', "Not a mot file", "Malloc problem",
                                               "MEMAREA: S-record text buffer", _ParseRecords};
  return MEMAREA__ParseRecordFile(pImg, pSrc, pfReport, pContext, &Format);
}
