/* TOVAN_Output: Tovan's own messages on the console and in the log, by
 * verbosity and the file-only flag; the console writer and the hooks. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "PRINTF.h"
#include "TOVAN_Internal.h"
#include "ZELVO_API.h"

// Sends the program's messages to the log and the console, and lets a test replace the console and
// the Quorl channel calls through one hook record. TOVAN_Print and the error and warning calls
// format into stack buffers and meet in TOVAN_Write. Errors and warnings skip the verbosity test,
// so "--silent" does not hide them.
TOVAN_TEST_HOOKS TOVAN__Hooks = {nullptr, nullptr, nullptr, nullptr};

// The record is copied, so the caller's may go away afterwards; null removes the hooks.
void TOVAN_TEST_SetHooks(const TOVAN_TEST_HOOKS* pHooks) {
  TOVAN__Hooks = pHooks != nullptr ? *pHooks : TOVAN_TEST_HOOKS{nullptr, nullptr, nullptr, nullptr};
}

const TOVAN_TEST_HOOKS* TOVAN_TEST_GetHooks(void) { return &TOVAN__Hooks; }

void TOVAN__Console(int Fd, const char* pText, uint32_t NumBytes) {
  if (TOVAN__Hooks.pfConsole != nullptr) {
    TOVAN__Hooks.pfConsole(Fd, pText, NumBytes);
    return;
  }
  FILE* pf = Fd == 2 ? stderr : stdout;
  fwrite(pText, 1, NumBytes, pf);
  fflush(pf);  /* a script or a relay client waits for each line */
}

int TOVAN__QuorlRead(uint32_t Channel, void* pBuf, uint32_t Size) {
  if (TOVAN__Hooks.pfQuorlRead != nullptr) {
    return TOVAN__Hooks.pfQuorlRead(Channel, pBuf, Size);
  }
  return ZELVO_QUORLTERMINAL_Read(Channel, pBuf, Size);
}

int TOVAN__QuorlWrite(uint32_t Channel, const void* pData, uint32_t NumBytes) {
  if (TOVAN__Hooks.pfQuorlWrite != nullptr) {
    return TOVAN__Hooks.pfQuorlWrite(Channel, pData, NumBytes);
  }
  return ZELVO_QUORLTERMINAL_Write(Channel, pData, NumBytes);
}

// sBuf must have room for 4096 bytes. A null format or one of 2048 characters or more gives false,
// and the callers then drop the message.
bool TOVAN__Format(char* sBuf, const char* sFormat, va_list Args) {
  if (sFormat == nullptr || strlen(sFormat) >= 2048) {
    return false;
  }
  UTIL_Vsnprintf(sBuf, 4096, sFormat, Args);
  return true;
}

void TOVAN_Write(const char* sText) {
  uint32_t n = (uint32_t)strlen(sText);
  // Logged before the FileOnly test, so that flag silences the console alone.
  TOVAN_LogRecord(sText, n, 1);
  if (!TOVAN_Settings.FileOnly && n > 0) {
    TOVAN__Console(1, sText, n);
  }
}

void TOVAN_Print(int Level, const char* sFormat, ...) {
  if (TOVAN_Settings.Verbosity < Level) {
    return;
  }
  char ac[4096];
  va_list Args;
  va_start(Args, sFormat);
  bool Ok = TOVAN__Format(ac, sFormat, Args);
  va_end(Args);
  if (Ok) {
    TOVAN_Write(ac);
  }
}

/* "\n<PREFIX>: text\n"; the colour sequence belongs to the console writer,
 * which prints the plain text. */
static void _Report(const char* sPrefix, const char* sFormat, va_list Args) {
  char acMsg[4096];
  if (!TOVAN__Format(acMsg, sFormat, Args)) {
    return;
  }
  char ac[4096];
  UTIL_Snprintf(ac, sizeof(ac), "%s%s", sPrefix, acMsg);
  size_t n = strlen(ac);
  if (n == 0 || ac[n - 1] != '\n') {
    // Up to n = 4094 there is room for the LF and the terminator; at 4095 the last character is
    // given up for the LF.
    if (n + 1 < sizeof(ac)) {
      ac[n] = '\n';
      ac[n + 1] = 0;
    } else {
      ac[n - 1] = '\n';
    }
  }
  TOVAN_Write(ac);
}

void TOVAN_ErrorV(const char* sFormat, va_list Args) { _Report("\nERROR: ", sFormat, Args); }

void TOVAN_Error(const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Report("\nERROR: ", sFormat, Args);
  va_end(Args);
}

void TOVAN_Warning(const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Report("\nWARNING: ", sFormat, Args);
  va_end(Args);
}
