/* SWOVIEWCL_Device: the device prompt. The line is read byte by byte from
 * standard input (unbuffered), so the keys that follow it stay for the key
 * loop; a longer line is read to its end and cut. */
#include <stdio.h>
#include <string.h>

#include "SWOVIEW.h"
#include "SWOVIEWCL.h"
#include "UTIL.h"

namespace {

constexpr size_t kMaxLine = 1023;

/* One line without its line end; empty at the end of input. */
void _ReadLine(char* sLine) {
  size_t n = 0;
  for (int c = getchar(); c != EOF && c != '\n'; c = getchar()) {
    if (n < kMaxLine) {
      sLine[n++] = (char)c;
    }
  }
  while (n > 0 && (sLine[n - 1] == '\r' || sLine[n - 1] == ' ' || sLine[n - 1] == '\t')) {
    --n;
  }
  sLine[n] = 0;
}

}  // namespace

int SWOVIEWCL_AskDevice(void) {
  SWOVIEW_STATE* s = SWOVIEW_GetState();
  if (s->acDevice[0] != 0) {
    return 0;
  }
  SWOVIEWCL_Print("Please select a device for automatic CPU frequency detection.\n");
  SWOVIEWCL_Print("Device > ");
  char acLine[kMaxLine + 1];
  _ReadLine(acLine);
  const char* sName = acLine;
  while (*sName == '\t' || *sName == '\n' || *sName == '\r' || *sName == ' ') {
    ++sName;
  }
  if (s->CPUSpeedKHz != 0) {
    SWOVIEWCL_Print("CPU freq already passed via command line. Auto detection skipped.\n");
    return 0;
  }
  if (sName[0] == 0) {
    SWOVIEWCL_PrintError("Failed to get Device name.");
    return -1;
  }
  UTIL_CopyString(s->acDevice, sName, sizeof(s->acDevice));
  int kHz = SWOVIEW_MeasureCPUSpeed(s->acDevice);
  if (kHz <= 0) {
    SWOVIEWCL_PrintError("Failed to measure CPU frequency.");
    return -1;
  }
  s->CPUSpeedKHz = (uint32_t)kHz;
  return 0;
}
