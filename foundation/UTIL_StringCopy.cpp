/*
 * Bounded copies and appends. Every function that writes leaves a
 * terminated text inside the buffer size; none reads the destination past
 * its size, also when the text there is not terminated.
 */
#include "UTIL.h"

#include <string.h>

namespace {

// Length of the text in the buffer, never looking past BufferSize. A buffer
// without a NUL is terminated at its last place and counts as full.
uint32_t _TerminatedLen(char* sBuffer, uint32_t BufferSize) {
  const void* pNul = memchr(sBuffer, 0, BufferSize);
  if (pNul == nullptr) {
    sBuffer[BufferSize - 1] = 0;
    return BufferSize - 1;
  }
  return (uint32_t)((const char*)pNul - sBuffer);
}

}  // namespace

uint32_t UTIL_StrLen(const char* s) {
  return s == nullptr ? 0 : (uint32_t)strlen(s);
}

uint32_t UTIL_StrNLen(const char* s, uint32_t Max) {
  return s == nullptr ? 0 : (uint32_t)strnlen(s, Max);
}

int UTIL_CopyString(char* sBuffer, const char* sSource, uint32_t BufferSize) {
  if (sBuffer == nullptr || sSource == nullptr || BufferSize == 0) {
    return -1;
  }
  size_t Len = strlen(sSource);
  size_t n   = Len < BufferSize - 1 ? Len : BufferSize - 1;
  memmove(sBuffer, sSource, n);
  sBuffer[n] = 0;
  return (int)(Len + 1);
}

int UTIL_CopyStringN(char* sBuffer, const char* sSource, uint32_t Count, uint32_t BufferSize) {
  uint64_t Limit = (uint64_t)Count + 1;
  return UTIL_CopyString(sBuffer, sSource, Limit < BufferSize ? (uint32_t)Limit : BufferSize);
}

int UTIL_AppendString(char* sBuffer, const char* sSource, uint32_t BufferSize) {
  if (sBuffer == nullptr || sSource == nullptr || BufferSize == 0) {
    return -1;
  }
  uint32_t Len = _TerminatedLen(sBuffer, BufferSize);
  return UTIL_CopyString(sBuffer + Len, sSource, BufferSize - Len);
}

int UTIL_AppendStringN(char* sBuffer, const char* sSource, uint32_t Count, uint32_t BufferSize) {
  if (sBuffer == nullptr || sSource == nullptr || BufferSize == 0) {
    return -1;
  }
  uint32_t Len     = _TerminatedLen(sBuffer, BufferSize);
  uint32_t SrcLen  = (uint32_t)strnlen(sSource, Count);
  uint32_t Room    = BufferSize - 1 - Len;
  uint32_t n       = SrcLen < Room ? SrcLen : Room;
  if (n == 0) {
    return (int)strlen(sSource);
  }
  memmove(sBuffer + Len, sSource, n);
  sBuffer[Len + n] = 0;
  return (int)(Len + n);
}
