/*
 * Helpers the per-call layouts share: the size a string is sent with, the
 * length of a zero-ended list of 12-byte entries, and the one message of a
 * broken communication.
 */
#include "CONNSRV_PROTOCOL.h"
#include "OUT.h"

#include <cstring>

uint32_t DLLSRV_StringSize(const char* sText) {
  return sText == nullptr ? 0 : (uint32_t)strlen(sText) + 1;
}

uint32_t DLLSRV_CountListEntries(const void* pList) {
  if (pList == nullptr) {
    return 0;
  }
  const uint8_t* p = static_cast<const uint8_t*>(pList);
  uint32_t n = 0;
  for (;;) {
    uint32_t Second;
    memcpy(&Second, p + 12 * n + 4, 4);
    ++n;
    if (Second == 0) {
      return n;
    }
  }
}

void DLLSRV_LogCommBroken(const SOCKSTREAM* pStream) {
  OUT_Error("DLLSRV:   C%X: %s", (unsigned)pStream->Socket, "Internal error: Communication with client broke down");
}
