/*
 * MEMAREA save entries: the writers for callers that want the error text
 * in a buffer of their own (hex-editor data windows) instead of a report
 * callback.
 */
#include "MEMAREA_Internal.h"
#include "MEMAREA_WRITE.h"

int MEMAREA_SaveBinFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t First,
                        uint64_t Last) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_WriteBinFile(pImg, sPath, First, Last, MEMAREA__CopyError, &Buf);
}

int MEMAREA_SaveCFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t First,
                      uint64_t Last) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_WriteCFile(pImg, sPath, First, Last, MEMAREA__CopyError, &Buf);
}

int MEMAREA_SaveHexFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_WriteHexFile(pImg, sPath, MEMAREA__CopyError, &Buf);
}

int MEMAREA_SaveMotFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_WriteMotFile(pImg, sPath, MEMAREA__CopyError, &Buf);
}
