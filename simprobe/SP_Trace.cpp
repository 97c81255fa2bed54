/* SP_Trace: the call trace, one JSON object per line, appended to the file
 * named by $SIMPROBE_TRACE when the library was loaded (opened at the first
 * line, kept open, flushed after every line so that a test can read it
 * while the library is loaded). A call may add members that only the
 * file's line carries (costly details such as the bytes of a transfer). A
 * repeatable line is held back until a different line comes, so a run of
 * identical ones becomes one line with its count. */
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "SP.h"

namespace {
FILE* _pFile = nullptr;
bool  _Tried = false;
std::string* _psPath = nullptr;  /* $SIMPROBE_TRACE at load time */

__attribute__((constructor)) void _ReadTraceVariable() {
  const char* s = std::getenv("SIMPROBE_TRACE");
  if (s != nullptr && s[0] != '\0') {
    _psPath = new std::string(s);  /* lives as long as the library */
  }
}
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

std::string SP_TracePid() { return ",\"pid\":" + std::to_string((long long)getpid()); }

bool SP_TraceIsOn() {
  if (!_Tried) {
    _Tried = true;
    if (_psPath != nullptr) {
      _pFile = std::fopen(_psPath->c_str(), "a");
    }
  }
  return _pFile != nullptr;
}

namespace {
/* Members for the current call's line. Calls run under the API lock, one at
 * a time, so one text serves (no thread-local storage: the library is
 * loaded at run time, where such storage costs every thread). */
std::string* _psCallExtra = new std::string();  /* lives as long as the library */
}

void SP_TraceCallExtra(const std::string& sMembers) { *_psCallExtra += sMembers; }

std::string SP_TakeTraceCallExtra() {
  std::string s;
  s.swap(*_psCallExtra);
  return s;
}

namespace {
/* The repeatable line that waits for its repeats (empty head: none). */
std::string* _psHeldHead = new std::string();  /* lives as long as the library */
std::string* _psHeldTail = new std::string();
uint64_t _NumHeld = 0;

void _Write(const std::string& sJson) {
  std::fputs(sJson.c_str(), _pFile);
  std::fputc('\n', _pFile);
  std::fflush(_pFile);
}

void _WriteHeld() {
  if (_NumHeld == 0) {
    return;
  }
  std::string s = *_psHeldHead;
  if (_NumHeld > 1) {
    s += ",\"repeat\":" + std::to_string(_NumHeld);
  }
  _Write(s + *_psHeldTail);
  _NumHeld = 0;
}

__attribute__((destructor)) void _WriteHeldAtUnload() {
  if (_pFile != nullptr) {
    _WriteHeld();
  }
}
}  // namespace

void SP_TraceLine(const std::string& sJson) {
  if (SP_TraceIsOn()) {
    _WriteHeld();
    _Write(sJson);
  }
}

void SP_TraceRepeatable(const std::string& sHead, const std::string& sTail) {
  if (!SP_TraceIsOn()) {
    return;
  }
  if (_NumHeld > 0 && sHead == *_psHeldHead && sTail == *_psHeldTail) {
    ++_NumHeld;
    return;
  }
  _WriteHeld();
  *_psHeldHead = sHead;
  *_psHeldTail = sTail;
  _NumHeld = 1;
}
