/* SP_Trace: the call trace, one JSON object per line, appended to the file
 * named by $SIMPROBE_TRACE (opened at the first line, kept open, flushed
 * after every line so that a test can read it while the library is loaded). */
#include <cstdio>
#include <cstdlib>

#include "SP.h"

namespace {
FILE* _pFile = nullptr;
bool  _Tried = false;
}  // namespace

void SP_JsonString(std::string& s, const char* sText) {
  if (sText == nullptr) {
    s += "null";
    return;
  }
  s += '"';
  for (const unsigned char* p = (const unsigned char*)sText; *p != 0; ++p) {
    char ac[8];
    switch (*p) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default:
        if (*p < 0x20) {
          std::snprintf(ac, sizeof(ac), "\\u%04x", *p);
          s += ac;
        } else {
          s += (char)*p;
        }
    }
  }
  s += '"';
}

void SP_TraceLine(const std::string& sJson) {
  if (!_Tried) {
    _Tried = true;
    const char* sPath = std::getenv("SIMPROBE_TRACE");
    if (sPath != nullptr && sPath[0] != '\0') {
      _pFile = std::fopen(sPath, "a");
    }
  }
  if (_pFile != nullptr) {
    std::fputs(sJson.c_str(), _pFile);
    std::fputc('\n', _pFile);
    std::fflush(_pFile);
  }
}
