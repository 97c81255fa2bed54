/*
 * Log records: a head, the body and CR LF, built whole and written with one
 * raw write under the log lock. The standard records have the head
 * "%02X-%08X-%02X-%08u-%04X: " and write binary data as hex and text;
 * other programs bring heads of their own. Records up to 2048 bytes are
 * built on the stack.
 */
#include "LOG.h"
#include "SYS.h"
#include "UTIL.h"

#include <cstring>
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

/* Room for one record: on the stack when it is small, else on the heap. */
class RECORD_ROOM {
public:
  /* The room, or null when the heap has none. */
  char* Get(uint64_t NumBytes) {
    if (NumBytes <= sizeof(m_acStack)) {
      return m_acStack;
    }
    m_Heap.reset(new (std::nothrow) char[NumBytes]);
    return m_Heap.get();
  }

private:
  char                    m_acStack[2048];
  std::unique_ptr<char[]> m_Heap;
};

}  // namespace

void LOG_WriteRecord(const char* sHead, const void* pBody, uint32_t NumBytes) {
  if (LOG_IsOn() == 0 || sHead == nullptr || (pBody == nullptr && NumBytes != 0)) {
    return;
  }
  const size_t   HeadLen = strlen(sHead);
  const uint64_t Total   = (uint64_t)HeadLen + NumBytes + 2;
  if (Total > LOG_MAX_FILE_SIZE) {
    return;  /* could never be written */
  }
  RECORD_ROOM Room;
  char*       s = Room.Get(Total);
  if (s == nullptr) {
    return;
  }
  memcpy(s, sHead, HeadLen);
  if (NumBytes != 0) {
    memcpy(s + HeadLen, pBody, NumBytes);
  }
  memcpy(s + HeadLen + NumBytes, "\r\n", 2);
  if (LOG_Lock() != 0) {
    return;
  }
  if (LOG_IsOn()) {
    LOG_WriteRaw(s, (uint32_t)Total);
  }
  LOG_Unlock();
}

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
  if (!Binary) {
    LOG_WriteRecord(acHeader, p, (uint32_t)Len);
    return;
  }
  static const char acBin[]   = "Binary: ";
  static const char acAscii[] = " ASCII: ";
  const uint64_t BodyLen = (sizeof(acBin) - 1) + 2ull * (uint64_t)Len + (sizeof(acAscii) - 1) + (uint64_t)Len;
  if ((uint64_t)HeaderLen + BodyLen + 2 > LOG_MAX_FILE_SIZE) {
    return;  /* could never be written */
  }
  RECORD_ROOM Room;
  char*       s = Room.Get(BodyLen);
  if (s == nullptr) {
    return;
  }
  uint32_t n = 0;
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
  LOG_WriteRecord(acHeader, s, n);
}
