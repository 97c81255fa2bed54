/*
 * MEMAREA save entries: the writers for callers that want the error text
 * in a buffer of their own (hex-editor data windows) instead of a report
 * callback.
 */
#include "MEMAREA_WRITE.h"

#include <cstdio>

namespace {

struct ERROR_BUF {
  char*    sText;  /* caller's buffer (may be null) */
  uint32_t Size;   /* its size */
};

void _CopyError(void* pContext, int Level, const char* sText) {
  ERROR_BUF* pBuf = static_cast<ERROR_BUF*>(pContext);
  if (Level == MEMAREA_REPORT_ERROR && pBuf->sText != nullptr && pBuf->Size > 0 && sText != nullptr) {
    std::snprintf(pBuf->sText, pBuf->Size, "%s", sText);
  }
}

ERROR_BUF _Prepare(char* sError, uint32_t ErrorSize) {
  if (sError != nullptr && ErrorSize > 0) {
    sError[0] = '\0';
  }
  return ERROR_BUF{sError, ErrorSize};
}

}  // namespace

int MEMAREA_SaveBinFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t First,
                        uint64_t Last) {
  ERROR_BUF Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_WriteBinFile(pImg, sPath, First, Last, _CopyError, &Buf);
}

int MEMAREA_SaveCFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t First,
                      uint64_t Last) {
  ERROR_BUF Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_WriteCFile(pImg, sPath, First, Last, _CopyError, &Buf);
}

int MEMAREA_SaveHexFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  ERROR_BUF Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_WriteHexFile(pImg, sPath, _CopyError, &Buf);
}

int MEMAREA_SaveMotFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  ERROR_BUF Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_WriteMotFile(pImg, sPath, _CopyError, &Buf);
}
