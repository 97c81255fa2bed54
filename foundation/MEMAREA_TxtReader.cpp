/*
 * TI-TXT reader: "@" address lines, lines of hex byte pairs, and a closing
 * "q". Bytes collect in a 512-byte record buffer that is added at the
 * section's running address whenever it is full and at the end of each
 * section. The text buffer is refilled at every step and whenever 16
 * characters or fewer remain.
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

#include "SYS_MEM.h"

namespace {

const uint32_t _KEEP = 17;
const uint32_t _RECORD_SIZE = 512;

/* Adds the collected bytes; false after setting the error. */
bool _Flush(MEMAREA* pImg, MEMAREA_TEXT* p, uint64_t* pAddr, const uint8_t* pRec, uint32_t* pNum, int* pResult) {
  if (*pNum == 0) {
    return true;
  }
  int r = MEMAREA_AddData(pImg, *pAddr, *pNum, pRec);
  if (r != 0) {
    MEMAREA__SetError(p, "%s", MEMAREA__AddErrorText(r));
    *pResult = MEMAREA_TXT_ERR_OTHER;
    return false;
  }
  *pAddr += *pNum;
  *pNum = 0;
  return true;
}

/* At a NUL or 0x1A: 0 when it ends the file, else MEMAREA_TXT_ERR_OTHER with the error set. */
int _AtMark(MEMAREA_TEXT* p, char c) {
  if (MEMAREA__OnlyTrailerLeft(p)) {
    return 0;
  }
  MEMAREA__SetError(p, "Unexpected %s character in the middle of the file", c == 0 ? "NUL" : "end-of-file (0x1A)");
  return MEMAREA_TXT_ERR_OTHER;
}

/* 0 at "q" (or an end-of-file mark), else MEMAREA_TXT_ERR_OTHER with the error set. */
int _ParseSections(MEMAREA* pImg, MEMAREA_TEXT* p, uint8_t* pRec) {
  for (;;) {
    MEMAREA__Refill(p);
    MEMAREA__SkipWhite(p, _KEEP);
    if (p->ReadErr) {
      MEMAREA__SetError(p, "Error reading from file");
      return MEMAREA_TXT_ERR_OTHER;
    }
    char c = p->pBuf[p->Pos];
    if (c == 'q' || c == 'Q') {
      return 0;
    }
    if (p->Pos >= p->Len) {
      MEMAREA__SetError(p, "EOF while parsing");
      return MEMAREA_TXT_ERR_OTHER;
    }
    if (c == 0 || c == 0x1A) {
      return _AtMark(p, c);
    }
    if (c != '@') {
      MEMAREA__SetError(p, "Unexpected character (Expected: %c, Found: %c)", '@', c);
      return MEMAREA_TXT_ERR_OTHER;
    }
    p->Pos++;
    uint64_t Addr = 0;
    int      NumDigits = 0;
    for (int v; (v = MEMAREA__aHexValue[(uint8_t)p->pBuf[p->Pos]]) >= 0; p->Pos++) {
      if (++NumDigits > 16) {
        MEMAREA__SetError(p, "Address with more than 16 hex digits");
        return MEMAREA_TXT_ERR_OTHER;
      }
      Addr = (Addr << 4) | (uint64_t)v;
    }
    uint32_t NumRec = 0;
    int      Result = 0;
    for (;;) {
      MEMAREA__SkipWhite(p, _KEEP);
      if (p->ReadErr) {
        MEMAREA__SetError(p, "Error reading from file");
        return MEMAREA_TXT_ERR_OTHER;
      }
      c = p->pBuf[p->Pos];
      if (c == '@' || c == 'q' || c == 'Q') {
        break;
      }
      if (p->Pos >= p->Len) {
        MEMAREA__SetError(p, "EOF while parsing");
        return MEMAREA_TXT_ERR_OTHER;
      }
      if (c == 0 || c == 0x1A) {
        int r = _AtMark(p, c);
        if (r == 0 && !_Flush(pImg, p, &Addr, pRec, &NumRec, &Result)) {
          return Result;
        }
        return r;
      }
      if (!MEMAREA__TakeHexByte(p, &pRec[NumRec])) {
        return MEMAREA_TXT_ERR_OTHER;
      }
      NumRec++;
      if (NumRec == _RECORD_SIZE && !_Flush(pImg, p, &Addr, pRec, &NumRec, &Result)) {
        return Result;
      }
    }
    if (!_Flush(pImg, p, &Addr, pRec, &NumRec, &Result)) {
      return Result;
    }
  }
}

}  // namespace

int MEMAREA__ParseTxt(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  // One allocation: the record buffer, then the text (smaller for small files).
  uint64_t TextSize = pSrc->Left < MEMAREA_TEXT_SIZE ? pSrc->Left : MEMAREA_TEXT_SIZE;
  uint8_t* pMem = (uint8_t*)SYS_MEM_Alloc((uint32_t)(_RECORD_SIZE + TextSize + 2), "MEMAREA: TI-TXT buffers");
  if (pMem == nullptr) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Error in line %d: %s", 1, "Could not allocate memory");
    return MEMAREA_TXT_ERR_NOMEM;
  }
  MEMAREA_TEXT t = {};
  t.pSrc = pSrc;
  t.pBuf = (char*)pMem + _RECORD_SIZE;
  int r = _ParseSections(pImg, &t, pMem);
  if (r != 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "Error in line %d: %s", t.Line + 1, t.acError);
  }
  SYS_MEM_Free(pMem);
  return r;
}
