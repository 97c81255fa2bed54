/*
 * The console end of every output function: one installable writer for the
 * whole process. The default one writes the whole text to standard output
 * in one call and does not use the colour sequence. Programs with their own
 * console (a silent switch, a log window) install theirs with
 * OUT_SetConsoleWriter.
 */
#include "OUT.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

void _StdoutWrite(const char* sText, const char*) {
  fwrite(sText, 1, strlen(sText), stdout);
  fflush(stdout);
}

std::atomic<OUT_CONSOLE_WRITE_FUNC*> _pfWrite{_StdoutWrite};

}  // namespace

void OUT_ConsoleWrite(const char* sText, const char* sColor) {
  if (sText == nullptr) {
    return;
  }
  _pfWrite.load()(sText, sColor);
}

OUT_CONSOLE_WRITE_FUNC* OUT_SetConsoleWriter(OUT_CONSOLE_WRITE_FUNC* pfWrite) {
  OUT_CONSOLE_WRITE_FUNC* pfOld = _pfWrite.exchange(pfWrite != nullptr ? pfWrite : _StdoutWrite);
  return pfOld == _StdoutWrite ? nullptr : pfOld;
}
