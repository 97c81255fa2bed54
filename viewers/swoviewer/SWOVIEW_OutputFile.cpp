/* SWOVIEW_OutputFile: the optional file that records every received byte
 * unchanged. It is opened while the command line is read (created or
 * truncated, readable by others meanwhile) and closed once, at the end. */
#include "SWOVIEW.h"
#include "UTIL.h"

namespace {

bool _IsOpen(const SWOVIEW_STATE* p) {
  return p->hOutputFile != nullptr && p->hOutputFile != SYS_INVALID_HANDLE;
}

}  // namespace

int SWOVIEW_OpenOutputFile(const char* sPath) {
  SWOVIEW_STATE* p = SWOVIEW_GetState();
  SWOVIEW_CloseOutputFile();
  UTIL_CopyString(p->acOutputFile, sPath != nullptr ? sPath : "", sizeof(p->acOutputFile));
  if (p->acOutputFile[0] == 0) {
    return 0;
  }
  p->hOutputFile = SYS_FILE_Open(p->acOutputFile, SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_CREATE |
                                                       SYS_FILE_FLAG_TRUNCATE);
  if (!_IsOpen(p)) {
    p->hOutputFile = nullptr;
    SWOVIEW_ReportConnError("Could not create output file %s.\n", p->acOutputFile);
    return SWOVIEW_ERR_GENERAL;
  }
  return 0;
}

int SWOVIEW_WriteOutputFile(const void* pData, uint32_t NumBytes) {
  SWOVIEW_STATE* p = SWOVIEW_GetState();
  if (p->acOutputFile[0] == 0 || !_IsOpen(p)) {
    return SWOVIEW_ERR_GENERAL;
  }
  return SYS_FILE_Write(p->hOutputFile, pData, NumBytes);
}

void SWOVIEW_CloseOutputFile(void) {
  SWOVIEW_STATE* p = SWOVIEW_GetState();
  if (_IsOpen(p)) {
    SYS_CloseHandle(p->hOutputFile);
  }
  p->hOutputFile = SYS_INVALID_HANDLE;
}
