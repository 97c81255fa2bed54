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
#include "MEMAREA_ReadInternal.h"

#include "SYS_MEM.h"

namespace {

const uint32_t _KEEP = 1000;

/* One hex pair at Pos; false after setting the error. */
inline bool _Byte(MEMAREA_TEXT* p, uint8_t* pValue) {
  int Hi = MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos]];
  if (Hi < 0) {
    MEMAREA__SetError(p, "Expected Hex character : 0..9, A..F");
    return false;
  }
  int Lo = MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos + 1]];  // Pos + 1 <= Len: Pos held a hex digit
  if (Lo < 0) {
    MEMAREA__SetError(p, "Expected Hex character : 0..9, A..F");
    return false;
  }
  *pValue = (uint8_t)((Hi << 4) | Lo);
  p->Pos += 2;
  return true;
}

/* Parses records until the end of the text; 0, or -5 with the error set. */
int _ParseRecords(MEMAREA_PENDING* pPend, MEMAREA_TEXT* p) {
  uint32_t Base = 0;
  uint8_t  aRec[260];  // count, address (2), type, up to 255 data bytes, checksum
  for (;;) {
    MEMAREA__SkipWhite(p, _KEEP);
    if (p->ReadErr) {
      MEMAREA__SetError(p, "Error reading from file");
      return -5;
    }
    char c = p->pBuf[p->Pos];
    if (p->Pos >= p->Len) {
      return 0;  // end of the text
    }
    if (c == 0 || c == 0x1A) {
      if (MEMAREA__OnlyTrailerLeft(p)) {
        return 0;  // end-of-file mark as old tools write it
      }
      MEMAREA__SetError(p, "Unexpected %s character in the middle of the file (more records follow it)",
                        c == 0 ? "NUL" : "end-of-file (0x1A)");
      return -5;
    }
    if (c != ':') {
      MEMAREA__SetError(p, "Unexpected character (Expected: %c, Found: %c)", ':', c);
      return -5;
    }
    p->Pos++;
    for (int i = 0; i < 4; i++) {
      if (!_Byte(p, &aRec[i])) {
        return -5;
      }
    }
    unsigned Count = aRec[0];
    for (unsigned i = 0; i <= Count; i++) {  // data and checksum
      if (!_Byte(p, &aRec[4 + i])) {
        return -5;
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
      return -5;
    }
    uint32_t Addr = ((uint32_t)aRec[1] << 8) | aRec[2];
    uint8_t  Type = aRec[3];
    const uint8_t* pData = &aRec[4];
    if (Type == 0) {
      int r = MEMAREA__PendingAdd(pPend, (uint32_t)(Base + Addr), pData, Count, p->Line, &p->ErrLine);
      if (r != 0) {
        MEMAREA__SetError(p, "%s", MEMAREA__AddErrorText(r));
        return -5;
      }
    } else if (Type == 2 || Type == 4 || Type == 0xFF) {
      if (Count < 2) {
        MEMAREA__SetError(p, "Extended address record (type %u) with %u data bytes (2 needed)", (unsigned)Type,
                          Count);
        return -5;
      }
      uint32_t Value = ((uint32_t)pData[0] << 8) | pData[1];
      Base = (Type == 2) ? (Value << 4) : (Value << 16);
    }
    c = p->pBuf[p->Pos];
    if (c == '\r' || c == '\n') {
      MEMAREA__TakeLineEnd(p);
    } else if (c != 0 && c != 0x1A) {
      MEMAREA__SetError(p, "Expected CR or LF");
      return -5;
    }
  }
}

}  // namespace

int MEMAREA__ParseHex(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  static const char sNoMemory[] = "malloc Problem";
  MEMAREA_TEXT t = {};
  t.pSrc = pSrc;
  t.ErrLine = -1;
  t.pBuf = (char*)SYS_MEM_Alloc(MEMAREA_TEXT_SIZE + 2, "MEMAREA: HEX text buffer");
  if (t.pBuf == nullptr) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", sNoMemory);
    return -3;
  }
  int r;
  if (MEMAREA__Refill(&t) != 0) {
    MEMAREA__SetError(&t, "Error reading from file");
    r = -5;
  } else if (t.Len == 0 || t.pBuf[0] != ':') {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Not a hex file");
    SYS_MEM_Free(t.pBuf);
    return -4;
  } else {
    MEMAREA_PENDING Pend;
    if (MEMAREA__PendingInit(&Pend, pImg) != 0) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", sNoMemory);
      SYS_MEM_Free(t.pBuf);
      return -3;
    }
    r = _ParseRecords(&Pend, &t);
    // Data collected before the end or an error goes in now; a failing add
    // belongs to an earlier record than any parse error, so its text wins.
    int ErrLine = -1;
    int a = MEMAREA__PendingFlush(&Pend, &ErrLine);
    if (a != 0) {
      t.acError[0] = 0;
      MEMAREA__SetError(&t, "%s", MEMAREA__AddErrorText(a));
      t.ErrLine = ErrLine;
      r = -5;
    }
    MEMAREA__PendingFree(&Pend);
  }
  if (r != 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Error in line %d: %s",
                    (t.ErrLine >= 0 ? t.ErrLine : t.Line) + 1, t.acError);
  }
  SYS_MEM_Free(t.pBuf);
  return r;
}
