/*
 * Log records: "%02X-%08X-%02X-%08u-%04X: " header, the body and CR LF,
 * built whole and written with one raw write under the log lock. Records up
 * to 2048 bytes are built on the stack.
 */
#include "LOG.h"
#include "SYS.h"
#include "UTIL.h"

#include <memory>
#include <new>

namespace {

bool _IsBinary(const uint8_t* p, int Len) {
  for (int i = 0; i < Len; i++) {
    uint8_t c = p[i];
    if (c != '\r' && c != '\n' && (c < 0x20 || c > 0x7E)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void LOG_Write(const void* pData, int Len, int Type) {
  LOG_WriteEx(pData, Len, Type, 0);
}

void LOG_WriteEx(const void* pData, int Len, int Type, uint32_t Tag) {
  if (LOG_IsOn() == 0 || pData == nullptr || Len <= 0) {
    return;
  }
  const uint8_t* p      = (const uint8_t*)pData;
  const bool     Binary = _IsBinary(p, Len);
  char acHeader[64];
  int  HeaderLen = PRINTF_Snprintf(acHeader, (int32_t)sizeof(acHeader), "%02X-%08X-%02X-%08u-%04X: ",
                                   (unsigned)Type & 0xFF, Tag, Binary ? 1u : 0u, SYS_GetTickMs(), (unsigned)Len);
  if (HeaderLen < 0 || HeaderLen >= (int)sizeof(acHeader)) {
    return;
  }
  static const char acBin[]   = "Binary: ";
  static const char acAscii[] = " ASCII: ";
  uint64_t BodyLen = Binary ? (sizeof(acBin) - 1) + 2ull * (uint64_t)Len + (sizeof(acAscii) - 1) + (uint64_t)Len
                            : (uint64_t)Len;
  uint64_t Total   = (uint64_t)HeaderLen + BodyLen + 2;
  if (Total > LOG_MAX_FILE_SIZE) {
    return;  /* could never be written */
  }
  char acStack[2048];
  std::unique_ptr<char[]> Heap;
  char* s = acStack;
  if (Total > sizeof(acStack)) {
    Heap.reset(new (std::nothrow) char[Total]);
    if (!Heap) {
      return;
    }
    s = Heap.get();
  }
  uint32_t n = 0;
  for (int i = 0; i < HeaderLen; i++) {
    s[n++] = acHeader[i];
  }
  if (Binary) {
    for (const char* t = acBin; *t; t++) {
      s[n++] = *t;
    }
    for (int i = 0; i < Len; i++) {
      s[n++] = UTIL_HexDigitChar(p[i] >> 4, 1);
      s[n++] = UTIL_HexDigitChar(p[i] & 15, 1);
    }
    for (const char* t = acAscii; *t; t++) {
      s[n++] = *t;
    }
    for (int i = 0; i < Len; i++) {
      s[n++] = (p[i] >= 0x20 && p[i] <= 0x7E) ? (char)p[i] : '.';
    }
  } else {
    for (int i = 0; i < Len; i++) {
      s[n++] = (char)p[i];
    }
  }
  s[n++] = '\r';
  s[n++] = '\n';
  if (LOG_Lock() != 0) {
    return;
  }
  if (LOG_IsOn()) {
    LOG_WriteRaw(s, n);
  }
  LOG_Unlock();
}
