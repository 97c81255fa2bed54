/*
 * File entries of the text readers (TI-TXT, Intel HEX, S-record) and the
 * error-buffer forms of all readers. Each entry locks the image, opens the
 * file, runs the parser and sets the change counter to 0 at the end.
 */
#include "MEMAREA_READ.h"
#include "MEMAREA_ReadInternal.h"

#include "UTIL.h"

namespace {

typedef int _PARSER(MEMAREA* pImg, MEMAREA_SOURCE* pSrc, MEMAREA_REPORT_FUNC* pfReport, void* pContext);

int _ReadText(_PARSER* pfParse, MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext) {
  if (pImg == nullptr || MEMAREA_Lock(pImg) != 0) {
    return -1;
  }
  MEMAREA_SOURCE Src;
  char           acError[MEMAREA_ERROR_SIZE + 512];
  int            r;
  if (MEMAREA__OpenSource(&Src, sPath, acError, sizeof(acError)) != 0) {
    MEMAREA__Report(pfReport, pContext, MEMAREA_REPORT_ERROR, "%s", acError);
    r = -1;
  } else {
    r = pfParse(pImg, &Src, pfReport, pContext);
    MEMAREA__CloseSource(&Src);
  }
  MEMAREA_SetChangeCnt(pImg, 0);
  MEMAREA_Unlock(pImg);
  return r;
}

struct _ERROR_BUFFER {
  char*    s;
  uint32_t Size;
};

void _ToBuffer(void* pContext, int Level, const char* sText) {
  _ERROR_BUFFER* p = (_ERROR_BUFFER*)pContext;
  if (Level == MEMAREA_REPORT_ERROR && p->s != nullptr && p->Size != 0) {
    UTIL_CopyString(p->s, sText, p->Size);
  }
}

_ERROR_BUFFER _Prepare(char* sError, uint32_t ErrorSize) {
  if (sError != nullptr && ErrorSize != 0) {
    sError[0] = 0;
  }
  return {sError, ErrorSize};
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

int MEMAREA_ReadBinFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize, uint64_t StartAddr) {
  _ERROR_BUFFER Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_ReadBinFile(pImg, sPath, StartAddr, _ToBuffer, &Buf);
}

int MEMAREA_ReadHexFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  _ERROR_BUFFER Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_ReadHexFile(pImg, sPath, _ToBuffer, &Buf);
}

int MEMAREA_ReadMotFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  _ERROR_BUFFER Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_ReadMotFile(pImg, sPath, _ToBuffer, &Buf);
}

int MEMAREA_ReadTxtFile(MEMAREA* pImg, const char* sPath, char* sError, uint32_t ErrorSize) {
  _ERROR_BUFFER Buf = _Prepare(sError, ErrorSize);
  return MEMAREA_ReadTxtFile(pImg, sPath, _ToBuffer, &Buf);
}
