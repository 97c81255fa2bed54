/*
 * MEMAREA error buffer: the report callback behind the reader and writer
 * entries that hand the error text back in a caller's buffer. The buffer
 * is emptied first, so it holds a text exactly when one was reported.
 */
#include "MEMAREA_Internal.h"

#include "UTIL.h"

MEMAREA_ERROR_BUF MEMAREA__ErrorBuf(char* sError, uint32_t ErrorSize) {
  if (sError != nullptr && ErrorSize > 0) {
    sError[0] = '\0';
  }
  return MEMAREA_ERROR_BUF{sError, ErrorSize};
}

void MEMAREA__CopyError(void* pContext, int Level, const char* sText) {
  MEMAREA_ERROR_BUF* pBuf = static_cast<MEMAREA_ERROR_BUF*>(pContext);
  if (Level == MEMAREA_REPORT_ERROR && sText != nullptr) {
    UTIL_CopyString(pBuf->sText, sText, pBuf->Size);  // nothing for a null buffer or size 0
  }
}
