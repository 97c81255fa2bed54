/*
 * Motorola S-record reader. "S", a type digit and hex pairs: byte count N,
 * N - 1 bytes of address and data, checksum (one's complement of the sum).
 * S1/S2/S3 carry data at 16/24/32-bit addresses; the other types are
 * checked and skipped, so reading goes on to the end of the text. Line ends
 * are not required between records. The buffer is refilled whenever fewer
 * than 1000 characters remain (a record is at most 514 characters).
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_ReadInternal.h"

#include "SYS_MEM.h"

namespace {

const uint32_t _KEEP = 1000;

inline bool _Byte(MEMAREA_TEXT* p, uint8_t* pValue) {
  int Hi = MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos]];
  if (Hi < 0) {
    MEMAREA__SetError(p, "Expected Hex character : 0..9, A..F");
    return false;
  }
  int Lo = MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos + 1]];
  if (Lo < 0) {
    MEMAREA__SetError(p, "Expected Hex character : 0..9, A..F");
    return false;
  }
  *pValue = (uint8_t)((Hi << 4) | Lo);
  p->Pos += 2;
  return true;
}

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
    MEMAREA__SkipWhite(p, _KEEP);
    if (p->ReadErr) {
      MEMAREA__SetError(p, "Error reading from file");
      return -5;
    }
    char c = p->pBuf[p->Pos];
    if (p->Pos >= p->Len) {
      return 0;
    }
    if (c == 0 || c == 0x1A) {
      if (MEMAREA__OnlyTrailerLeft(p)) {
        return 0;  // end-of-file mark as old tools write it
      }
      MEMAREA__SetError(p, "Unexpected %s character in the middle of the file (more records follow it)",
                        c == 0 ? "NUL" : "end-of-file (0x1A)");
      return -5;
    }
    if (c != 'S') {
      MEMAREA__SetError(p, "Unexpected character (Expected: %c, Found: %c)", 'S', c);
      return -5;
    }
    p->Pos++;
    MEMAREA__SkipWhite(p, _KEEP);
    char Type = p->pBuf[p->Pos];
    if (Type < '0' || Type > '9') {
      MEMAREA__SetError(p, "Unexpected character");
      return -5;
    }
    p->Pos++;
    uint8_t Count;
    if (!_Byte(p, &Count)) {
      return -5;
    }
    for (unsigned i = 0; i < Count; i++) {
      if (!_Byte(p, &aRec[i])) {
        return -5;
      }
    }
    if (Count == 0) {
      MEMAREA__SetError(p, "S%c record without byte count", Type);
      return -5;
    }
    uint8_t Sum = Count;
    for (unsigned i = 0; i + 1 < Count; i++) {
      Sum = (uint8_t)(Sum + aRec[i]);
    }
    uint8_t Check = aRec[Count - 1];
    if ((uint8_t)(Sum + Check) != 0xFF) {
      MEMAREA__SetError(p, "Checksum error! Checksum in file: 0x%02X, checksum calculated 0x%02X", (unsigned)Check,
                        (unsigned)(uint8_t)~Sum);
      return -5;
    }
    unsigned AddrLen = _AddrLen(Type);
    if (AddrLen != 0 && Count < AddrLen + 1) {
      MEMAREA__SetError(p, "S%c record too short: byte count %u, at least %u needed", Type, (unsigned)Count,
                        AddrLen + 1);
      return -5;
    }
    if (Type >= '1' && Type <= '3') {
      uint32_t Addr = 0;
      for (unsigned i = 0; i < AddrLen; i++) {
        Addr = (Addr << 8) | aRec[i];
      }
      int r = MEMAREA__PendingAdd(pPend, Addr, aRec + AddrLen, Count - 1 - AddrLen, p->Line, &p->ErrLine);
      if (r != 0) {
        MEMAREA__SetError(p, "%s", MEMAREA__AddErrorText(r));
        return -5;
      }
    }
  }
}

}  // namespace

int MEMAREA__ParseMot(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  static const char sNoMemory[] = "Malloc problem";
  MEMAREA_TEXT t = {};
  t.pSrc = pSrc;
  t.ErrLine = -1;
  t.pBuf = (char*)SYS_MEM_Alloc(MEMAREA_TEXT_SIZE + 2, "MEMAREA: S-record text buffer");
  if (t.pBuf == nullptr) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", sNoMemory);
    return -3;
  }
  int r;
  if (MEMAREA__Refill(&t) != 0) {
    MEMAREA__SetError(&t, "Error reading from file");
    r = -5;
  } else if (t.Len == 0 || t.pBuf[0] != 'S') {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Not a mot file");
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
