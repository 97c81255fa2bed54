/*
 * File entries of the text readers (TI-TXT, Intel HEX, S-record) and the
 * error-buffer forms of all readers. Each entry locks the image, opens the
 * file, runs the parser and sets the change counter to 0 at the end.
 */
#include "MEMAREA_Internal.h"
#include "MEMAREA_READ.h"
#include "MEMAREA_READ_Internal.h"

namespace {

// Common signature of the TI-TXT, Intel HEX and S-record parsers, which lets one frame run them
// all. A parser gets a locked image and an open source, and leaves unlocking and closing to its
// caller.
typedef int _PARSER(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

// A null image and a failed lock give the same code, and neither is reported. Otherwise the
// parser's own result goes back unchanged.
int _ReadText(_PARSER* pfParse, MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  if (pImg == nullptr || MEMAREA_Lock(pImg) != 0) {
    return MEMAREA_READ_ERR_GENERAL;
  }
  MEMAREA_SOURCE Src;
  char           acError[MEMAREA_ERROR_SIZE + 512];
  int            r;
  // A source that failed to open is not closed, but control still reaches the shared tail, which
  // must release the lock.
  if (MEMAREA__OpenSource(&Src, sPath, acError, sizeof(acError)) != 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", acError);
    r = MEMAREA_READ_ERR_OPEN;
  } else {
    r = pfParse(pImg, &Src, pfReport, pContext);
    MEMAREA__CloseSource(&Src);
  }
  // Also reached after a failed parse: bytes the TI-TXT parser added before its error stay in the
  // image, with the counter at 0.
  MEMAREA_SetChangeCnt(pImg, 0);
  MEMAREA_Unlock(pImg);
  return r;
}

}  // namespace

int MEMAREA_ReadTxtFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  return _ReadText(MEMAREA__ParseTxt, pImg, sPath, pfReport, pContext);
}

int MEMAREA_ReadHexFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  return _ReadText(MEMAREA__ParseHex, pImg, sPath, pfReport, pContext);
}

int MEMAREA_ReadMotFile(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  return _ReadText(MEMAREA__ParseMot, pImg, sPath, pfReport, pContext);
}

// StartAddr comes last here but before the callback in the form it forwards to.
int MEMAREA_ReadBinFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t StartAddr) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_ReadBinFile(pImg, sPath, StartAddr, MEMAREA__CopyError, &Buf);
}

int MEMAREA_ReadHexFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  // Lives on this stack frame and serves as the callback's context, so it is valid only during the
  // call.
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_ReadHexFile(pImg, sPath, MEMAREA__CopyError, &Buf);
}

int MEMAREA_ReadMotFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_ReadMotFile(pImg, sPath, MEMAREA__CopyError, &Buf);
}

int MEMAREA_ReadTxtFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  MEMAREA_ERROR_BUF Buf = MEMAREA__ErrorBuf(sError, ErrorSize);
  return MEMAREA_ReadTxtFile(pImg, sPath, MEMAREA__CopyError, &Buf);
}
