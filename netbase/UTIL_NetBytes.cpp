/*
 * Byte order helpers for 16-, 24- and 64-bit values at unaligned addresses,
 * byte copies and reversal.
 */
#include "UTIL_NET.h"

#include <cstring>

namespace {

// Builds and splits numbers byte by byte with shifts, so the result depends neither on the host's
// byte order nor on alignment. The loads, stores and cursor reads take no length and test no
// pointer: the caller must have checked that enough bytes are there.
const uint8_t* _B(const void* p) {
  return (const uint8_t*)p;
}

}  // namespace

// The result is 1 even when a null pointer or a zero length skips the copy.
int UTIL_CopyBytes(void* pDest, const void* pSource, uint32_t NumBytes) {
  if (pDest && pSource && NumBytes) {
    memmove(pDest, pSource, NumBytes);
  }
  return 1;
}

void UTIL_ReverseBytes(void* pBuffer, uint32_t NumBytes) {
  if (pBuffer == nullptr || NumBytes < 2) {
    return;
  }
  uint8_t* pLo = (uint8_t*)pBuffer;
  uint8_t* pHi = pLo + NumBytes - 1;
  // With an odd count the pointers meet on the middle byte, which stays in place.
  while (pLo < pHi) {
    uint8_t b = *pLo;
    *pLo++    = *pHi;
    *pHi--    = b;
  }
}

uint32_t UTIL_AbsDiff(int32_t a, int32_t b) {
  // Widened first because the difference can need 33 bits: INT32_MAX and INT32_MIN give
  // 4294967295.
  int64_t d = (int64_t)a - (int64_t)b;
  return (uint32_t)(d < 0 ? -d : d);
}

int UTIL_LoadU16LEAsInt(const void* p) {
  return (int)UTIL_LoadU16LE(p);
}

uint32_t UTIL_LoadU24BE(const void* p) {
  return ((uint32_t)_B(p)[0] << 16) | ((uint32_t)_B(p)[1] << 8) | _B(p)[2];
}

uint32_t UTIL_LoadU24LE(const void* p) {
  return ((uint32_t)_B(p)[2] << 16) | ((uint32_t)_B(p)[1] << 8) | _B(p)[0];
}

uint32_t UTIL_LoadU24(const void* p, int BigEndian) {
  return BigEndian ? UTIL_LoadU24BE(p) : UTIL_LoadU24LE(p);
}

uint64_t UTIL_LoadU64WordSwapped(const void* p) {
  // Bytes 01 00 00 00 02 00 00 00 give 0x0000000100000002.
  return ((uint64_t)UTIL_LoadU32LE(p) << 32) | UTIL_LoadU32LE(_B(p) + 4);
}

uint32_t UTIL_ReadU32LEAt(const uint8_t** ppCursor) {
  uint32_t v = UTIL_LoadU32LE(*ppCursor);
  *ppCursor += 4;
  return v;
}

uint64_t UTIL_ReadU64LEAt(const uint8_t** ppCursor) {
  uint64_t v = UTIL_LoadU64LE(*ppCursor);
  *ppCursor += 8;
  return v;
}

void UTIL_StoreU64BE(void* p, uint64_t Value) {
  uint8_t* b = (uint8_t*)p;
  for (int i = 7; i >= 0; i--) {
    b[i] = (uint8_t)Value;
    Value >>= 8;
  }
}

void UTIL_StoreU64LE(void* p, uint64_t Value) {
  uint8_t* b = (uint8_t*)p;
  for (int i = 0; i < 8; i++) {
    b[i] = (uint8_t)Value;
    Value >>= 8;
  }
}

void UTIL_StoreU64(void* p, uint64_t Value, int BigEndian) {
  if (BigEndian) {
    UTIL_StoreU64BE(p, Value);
  } else {
    UTIL_StoreU64LE(p, Value);
  }
}

uint64_t UTIL_SwapU64(uint64_t Value) {
  uint8_t ab[8];
  UTIL_StoreU64LE(ab, Value);
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) {
    // ab[0], the lowest byte, is shifted furthest up: 0x0102030405060708 becomes
    // 0x0807060504030201.
    v = (v << 8) | ab[i];
  }
  return v;
}
