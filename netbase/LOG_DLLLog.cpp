/*
 * The probe library's log callback: collects the library's text into lines
 * and writes each complete line as one message record. The text buffer is
 * guarded by its own lock, because the library calls from its own threads.
 */
#include "LOG.h"

#include <cstring>
#include <mutex>

namespace {

const uint32_t _BufSize = 4096;

std::mutex _TextLock;        /* guards _acText and _NumText */
char       _acText[_BufSize];
uint32_t   _NumText;

void _Flush(void) {
  if (_NumText) {
    LOG_Write(_acText, (int)_NumText, LOG_TYPE_MESSAGE);
    _NumText = 0;
  }
}

void _Append(const char* p, uint32_t n) {
  if (_NumText + n > _BufSize) {
    _Flush();
  }
  if (n > _BufSize) {
    LOG_Write(p, (int)n, LOG_TYPE_MESSAGE);
    return;
  }
  memcpy(_acText + _NumText, p, n);
  _NumText += n;
}

}  // namespace

void LOG_OnDLLLog(const char* sText) {
  if (sText == nullptr || LOG_IsOn() == 0) {
    return;
  }
  std::lock_guard<std::mutex> Guard(_TextLock);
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
    _Append(s, n);
    _Flush();
    s = pLF + 1;
  }
  if (*s) {
    _Append(s, (uint32_t)strlen(s));
  }
}
