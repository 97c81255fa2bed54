/*
 * The two writers every output function ends in: a log record of the text,
 * then the console.
 */
#include "LOG.h"
#include "OUT.h"

#include <cstring>

void OUT_Write(int LogOnly, const char* sText) {
  if (sText == nullptr) {
    return;
  }
  LOG_Write(sText, (int)strlen(sText), LOG_TYPE_CONSOLE);
  if (LogOnly == 0) {
    OUT_ConsoleWrite(sText, nullptr);
  }
}

void OUT_WriteColored(const char* sText, const char* sColor) {
  if (sText == nullptr) {
    return;
  }
  LOG_Write(sText, (int)strlen(sText), LOG_TYPE_CONSOLE);
  OUT_ConsoleWrite(sText, sColor);
}
