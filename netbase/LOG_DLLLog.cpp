/*
 * The probe library's log callback: collects the library's text into lines
 * and writes each complete line as one message record. The text buffer is
 * guarded by its own lock, because the library calls from its own threads.
 * The line collector itself serves other programs' callbacks too.
 */
#include "LOG.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex   _TextLock;  /* guards _Text */
LOG_LINE_BUF _Text;

void _Flush(LOG_LINE_BUF* pBuf, LOG_LINE_FUNC* pfFlush) {
  if (pBuf->NumBytes) {
    pfFlush(pBuf->acText, pBuf->NumBytes);
    pBuf->NumBytes = 0;
  }
}

void _Append(LOG_LINE_BUF* pBuf, const char* p, uint32_t n, LOG_LINE_FUNC* pfFlush) {
  if (pBuf->NumBytes + n > sizeof(pBuf->acText)) {
    _Flush(pBuf, pfFlush);
  }
  if (n > sizeof(pBuf->acText)) {
    pfFlush(p, n);
    return;
  }
  memcpy(pBuf->acText + pBuf->NumBytes, p, n);
  pBuf->NumBytes += n;
}

void _WriteMessage(const char* pText, uint32_t NumBytes) {
  LOG_Write(pText, (int)NumBytes, LOG_TYPE_MESSAGE);
}

}  // namespace

void LOG_CollectLines(LOG_LINE_BUF* pBuf, const char* sText, LOG_LINE_FUNC* pfFlush) {
  if (pBuf == nullptr || sText == nullptr || pfFlush == nullptr) {
    return;
  }
  const char* s = sText;
  for (;;) {
    const char* pLF = strchr(s, '\n');
    if (pLF == nullptr) {
      break;
    }
    uint32_t n = (uint32_t)(pLF - s);
    if (n > 0 && s[n - 1] == '\r') {
      n--;
    }
    _Append(pBuf, s, n, pfFlush);
    _Flush(pBuf, pfFlush);
    s = pLF + 1;
  }
  if (*s) {
    _Append(pBuf, s, (uint32_t)strlen(s), pfFlush);
  }
}

void LOG_OnDLLLog(const char* sText) {
  if (sText == nullptr || LOG_IsOn() == 0) {
    return;
  }
  std::lock_guard<std::mutex> Guard(_TextLock);
  LOG_CollectLines(&_Text, sText, _WriteMessage);
}
