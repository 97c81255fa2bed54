/* TOVAN_Log: Tovan's log file on the log module's raw layer. Every record
 * is written whole under the log lock: "*TOVAN sss:mmm.000 " (type 1) or no
 * tag (type 0, the probe library's lines), the text, exactly one CR LF; a
 * text with bytes outside CR, LF and 0x20..0x7E is written as
 * "Binary: <hex> ASCII: <text with '.'>". */
#include <string.h>

#include <string>

#include "LOG.h"
#include "PRINTF.h"
#include "SYS.h"
#include "TOVAN_Internal.h"
#include "ZELVO_API.h"

namespace {

LOG_LINE_BUF _DLLText;  /* the probe library's text after its last LF; under the log lock */

void _Tag(std::string* ps) {
  uint32_t Ms = SYS_GetTickMs();
  char ac[40];
  UTIL_Snprintf(ac, sizeof(ac), "*TOVAN %.3d:%.3d.%.3d ", (int)(Ms / 1000), (int)(Ms % 1000), 0);
  *ps += ac;
}

bool _IsPlain(const char* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t c = (uint8_t)p[i];
    if (c != '\r' && c != '\n' && (c < 0x20 || c > 0x7E)) {
      return false;
    }
  }
  return true;
}

void _FlushRecord(const char* pText, uint32_t NumBytes) { TOVAN_LogRecord(pText, NumBytes, 0); }

}  // namespace

void TOVAN_LogRecord(const char* pText, uint32_t NumBytes, int Type) {
  if (pText == nullptr || NumBytes == 0 || !LOG_IsOn()) {
    return;
  }
  std::string s;
  s.reserve(2048);
  if (Type == 1) {
    _Tag(&s);
  }
  if (_IsPlain(pText, NumBytes)) {
    s.append(pText, NumBytes);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0) {
    } else if (s.back() == '\n') {
      s.insert(s.size() - 1, "\r");
    } else {
      s += "\r\n";
    }
  } else {
    static const char acHex[] = "0123456789abcdef";
    s += "Binary: ";
    for (uint32_t i = 0; i < NumBytes; ++i) {
      s += acHex[(uint8_t)pText[i] >> 4];
      s += acHex[(uint8_t)pText[i] & 15];
    }
    s += " ASCII: ";
    for (uint32_t i = 0; i < NumBytes; ++i) {
      uint8_t c = (uint8_t)pText[i];
      s += c >= 0x20 && c <= 0x7E ? (char)c : '.';
    }
    s += "\r\n";
  }
  if (LOG_Lock() == 0) {
    LOG_WriteRaw(s.data(), (uint32_t)s.size());
    LOG_Unlock();
  }
}

void TOVAN_OpenLog(const char* sPath) {
  if (LOG_Lock() == 0) {
    LOG_CloseFile();
    if (LOG_OpenFile(sPath) == 0) {
      uint32_t Ms = SYS_GetTickMs();
      SYS_TIME t;
      SYS_GetLocalTime(&t);
      char ac[512];
      UTIL_Snprintf(ac, sizeof(ac), "*TOVAN %.3d:%.3d.%.3d %s LogFile\r\n", (int)(Ms / 1000), (int)(Ms % 1000), 0,
                    TOVAN_GetProductText());
      LOG_WriteRaw(ac, (uint32_t)strlen(ac));
      UTIL_Snprintf(ac, sizeof(ac), "*TOVAN %.3d:%.3d.%.3d Logging started @ %.4d-%.2d-%.2d %.2d:%.2d\r\n",
                    (int)(Ms / 1000), (int)(Ms % 1000), 0, (int)t.Year, (int)t.Month, (int)t.Day, (int)t.Hour,
                    (int)t.Minute);
      LOG_WriteRaw(ac, (uint32_t)strlen(ac));
    }
    LOG_Unlock();
  }
  VEZOREVI_EnableLogCom(TOVAN_OnDLLLog);
}

void TOVAN_OnDLLLog(const char* sText) {
  if (sText == nullptr || !LOG_IsOn()) {
    return;
  }
  if (LOG_Lock() == 0) {  /* the library may call from its own threads */
    LOG_CollectLines(&_DLLText, sText, _FlushRecord);
    LOG_Unlock();
  }
}

void TOVAN_LogBufferText(const char* pText, uint32_t NumBytes) {
  if (LOG_Lock() != 0) {
    return;
  }
  if (_DLLText.NumBytes + NumBytes > sizeof(_DLLText.acText)) {
    TOVAN_LogFlushText();
  }
  if (NumBytes > sizeof(_DLLText.acText)) {
    TOVAN_LogRecord(pText, NumBytes, 0);
  } else {
    memcpy(_DLLText.acText + _DLLText.NumBytes, pText, NumBytes);
    _DLLText.NumBytes += NumBytes;
  }
  LOG_Unlock();
}

void TOVAN_LogFlushText(void) {
  if (LOG_Lock() != 0) {
    return;
  }
  if (_DLLText.NumBytes > 0) {
    TOVAN_LogRecord(_DLLText.acText, _DLLText.NumBytes, 0);
    _DLLText.NumBytes = 0;
  }
  LOG_Unlock();
}

void TOVAN__ResetLog(void) { _DLLText.NumBytes = 0; }
