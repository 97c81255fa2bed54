/*
 * Default console writer: the whole text to standard output in one call.
 * The colour sequence is not used. Programs with their own console (a silent
 * switch, a log window) define OUT_ConsoleWrite themselves instead.
 */
#include "OUT.h"

#include <cstdio>
#include <cstring>

void OUT_ConsoleWrite(const char* sText, const char*) {
  if (sText == nullptr) {
    return;
  }
  fwrite(sText, 1, strlen(sText), stdout);
  fflush(stdout);
}
