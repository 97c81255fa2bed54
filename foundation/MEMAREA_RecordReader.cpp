/*
 * Shared frame of the record-file readers (Intel HEX, S-record): the text
 * buffer and the block collector around a format's record parser, the
 * check of the first character, the step to the next record with the
 * end-of-file-mark rule, and the final error report. A failing add belongs
 * to an earlier record than any parse error, so its text wins.
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

#include "SYS_MEM.h"

int MEMAREA__NextRecord(MEMAREA_TEXT* p, char Lead, uint32_t Keep) {
  MEMAREA__SkipWhite(p, Keep);
  if (p->ReadErr) {
    MEMAREA__SetError(p, "Error reading from file");
    return MEMAREA_RECORD_ERR_OTHER;
  }
  if (p->Pos >= p->Len) {
    return 0;  // end of the text
  }
  char c = p->pBuf[p->Pos];
  if (c == 0 || c == 0x1A) {
    if (MEMAREA__OnlyTrailerLeft(p)) {
      return 0;  // end-of-file mark as old tools write it
    }
    MEMAREA__SetError(p, "Unexpected %s character in the middle of the file (more records follow it)",
                      c == 0 ? "NUL" : "end-of-file (0x1A)");
    return MEMAREA_RECORD_ERR_OTHER;
  }
  if (c != Lead) {
    MEMAREA__SetError(p, "Unexpected character (Expected: %c, Found: %c)", Lead, c);
    return MEMAREA_RECORD_ERR_OTHER;
  }
  p->Pos++;
  return 1;
}

int MEMAREA__ParseRecordFile(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext,
                             const MEMAREA_RECORD_FORMAT* pFormat) {
  MEMAREA_TEXT t = {};
  t.pSrc = pSrc;
  t.ErrLine = -1;
  t.pBuf = (char*)SYS_MEM_Alloc(MEMAREA_TEXT_SIZE + 2, pFormat->sBufferName);
  if (t.pBuf == nullptr) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", pFormat->sNoMemory);
    return MEMAREA_RECORD_ERR_NOMEM;
  }
  int r;
  if (MEMAREA__Refill(&t) != 0) {
    MEMAREA__SetError(&t, "Error reading from file");
    r = MEMAREA_RECORD_ERR_OTHER;
  } else if (t.Len == 0 || t.pBuf[0] != pFormat->Lead) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", pFormat->sNotThisFormat);
    SYS_MEM_Free(t.pBuf);
    return MEMAREA_RECORD_ERR_NOT_FORMAT;
  } else {
    MEMAREA_PENDING Pend;
    if (MEMAREA__PendingInit(&Pend, pImg) != 0) {
      MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", pFormat->sNoMemory);
      SYS_MEM_Free(t.pBuf);
      return MEMAREA_RECORD_ERR_NOMEM;
    }
    r = pFormat->pfParse(&Pend, &t);
    // Data collected before the end or an error goes in now.
    int ErrLine = -1;
    int a = MEMAREA__PendingFlush(&Pend, &ErrLine);
    if (a != 0) {
      t.acError[0] = 0;
      MEMAREA__SetError(&t, "%s", MEMAREA__AddErrorText(a));
      t.ErrLine = ErrLine;
      r = MEMAREA_RECORD_ERR_OTHER;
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
