/*
 * Helpers built on the reporting functions, whichever implementation a
 * program links (appframe's or a console program's own): events and locks
 * that report their failure, and a text reported line by line.
 */
#include <cstring>
#include <string>

#include "APP.h"

SYS_HANDLE APP_CreateEvent(void) {
  SYS_HANDLE h = SYS_EVENT_Create(0, 0);
  if (h == nullptr) {
    APP_ErrorOut("Failed to create event!");
  }
  return h;
}

SYS_MUTEX* APP_CreateSemaphore(void) {
  SYS_MUTEX* p = SYS_MUTEX_Create(nullptr);
  if (p == nullptr) {
    APP_ErrorOut("Failed to create semaphore!");
  }
  return p;
}

void APP_ErrorOutLines(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  std::string s(sText, strnlen(sText, 1024));
  size_t Pos = 0;
  while (Pos < s.size()) {
    size_t End = s.find('\n', Pos);
    std::string Line = s.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
    if (!Line.empty() && Line.back() == '\r') {
      Line.pop_back();
    }
    if (Line.empty()) {
      return;
    }
    APP_ErrorOut(Line.c_str());
    if (End == std::string::npos) {
      return;
    }
    Pos = End + 1;
  }
}
