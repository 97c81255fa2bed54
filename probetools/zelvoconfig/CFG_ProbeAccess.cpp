/* CFG_ProbeAccess: the probe access pattern every probe job shares (text
 * commands before the selection, open without handlers, close when open)
 * the zeroing of blocks that may hold a WiFi password, and the reading of
 * text fields the library fills. */
#include <string.h>

#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "ZELVOCONFIG_Internal.h"

void CFG_SendCommands(const char* const* asCmd, uint32_t NumCmds, int WithReply) {
  char acReply[256];
  for (uint32_t i = 0; i < NumCmds; i++) {
    if (WithReply) {
      acReply[0] = '\0';
      VEZOREVI_ExecCommand(asCmd[i], acReply, (int32_t)sizeof(acReply));
    } else {
      VEZOREVI_ExecCommand(asCmd[i], NULL, 0);
    }
  }
}

const char* CFG_OpenProbe(void) { return VEZOREVI_OpenEx(NULL, NULL); }

void CFG_CloseIfOpen(void) {
  if (VEZOREVI_IsOpen() != 0) {
    VEZOREVI_Close();
  }
}

void CFG_ZeroFree(void* p, uint32_t NumBytes) {
  if (p == NULL) {
    return;
  }
  explicit_bzero(p, NumBytes);
  SYS_MEM_Free(p);
}

void CFG_CopyField(char* sDest, uint32_t DestSize, const char* sSrc, uint32_t SrcSize) {
  if (sDest == NULL || DestSize == 0) {
    return;
  }
  uint32_t n = sSrc != NULL ? UTIL_StrNLen(sSrc, SrcSize) : 0;
  if (n > DestSize - 1) {
    n = DestSize - 1;
  }
  if (n > 0) {
    memcpy(sDest, sSrc, n);
  }
  sDest[n] = '\0';
}

int CFG_Contains(const char* sText, const char* sNeedle) {
  if (sText == NULL || sNeedle == NULL) {
    return -1;
  }
  const char* p = strstr(sText, sNeedle);
  return p != NULL ? (int)(p - sText) : -1;
}
