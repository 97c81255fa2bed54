/*
 * Loads and stores in a named byte order at any (unaligned) address, byte
 * swaps, and the bounds checks of tables inside a buffer.
 */
#include "UTIL.h"

#include <cstring>

uint16_t UTIL_LoadU16BE(const void* p) {
  const uint8_t* b = (const uint8_t*)p;
  // The bytes are combined by value, so neither the host's byte order nor the alignment of p
  // matters: 0x12, 0x34 gives 0x1234.
  return (uint16_t)((b[0] << 8) | b[1]);
}

uint16_t UTIL_LoadU16LE(const void* p) {
  const uint8_t* b = (const uint8_t*)p;
  return (uint16_t)(b[0] | (b[1] << 8));
}

uint16_t UTIL_LoadU16(const void* p, int BigEndian) {
  return BigEndian ? UTIL_LoadU16BE(p) : UTIL_LoadU16LE(p);
}

uint32_t UTIL_LoadU32BE(const void* p) {
  const uint8_t* b = (const uint8_t*)p;
  // The casts come before the shifts because a plain byte promotes to signed int, where 0x80 << 24
  // would not fit.
  return ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3];
}

uint32_t UTIL_LoadU32LE(const void* p) {
  const uint8_t* b = (const uint8_t*)p;
  return b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

uint32_t UTIL_LoadU32(const void* p, int BigEndian) {
  return BigEndian ? UTIL_LoadU32BE(p) : UTIL_LoadU32LE(p);
}

uint64_t UTIL_LoadU64BE(const void* p) {
  const uint8_t* b = (const uint8_t*)p;
  // The lower address supplies the high word; the little-endian variant below takes it from b + 4
  // instead.
  return ((uint64_t)UTIL_LoadU32BE(b) << 32) | UTIL_LoadU32BE(b + 4);
}

uint64_t UTIL_LoadU64LE(const void* p) {
  const uint8_t* b = (const uint8_t*)p;
  return (uint64_t)UTIL_LoadU32LE(b) | ((uint64_t)UTIL_LoadU32LE(b + 4) << 32);
}

uint64_t UTIL_LoadU64(const void* p, int BigEndian) {
  return BigEndian ? UTIL_LoadU64BE(p) : UTIL_LoadU64LE(p);
}

void UTIL_StoreU32BE(void* p, uint32_t Value) {
  uint8_t* b = (uint8_t*)p;
  b[0] = (uint8_t)(Value >> 24);
  b[1] = (uint8_t)(Value >> 16);
  b[2] = (uint8_t)(Value >> 8);
  b[3] = (uint8_t)Value;
}

void UTIL_StoreU32LE(void* p, uint32_t Value) {
  uint8_t* b = (uint8_t*)p;
  b[0] = (uint8_t)Value;
  b[1] = (uint8_t)(Value >> 8);
  b[2] = (uint8_t)(Value >> 16);
  b[3] = (uint8_t)(Value >> 24);
}

// Successive calls pack words without gaps. Neither the cursor nor the room behind it is checked
// here, so the caller must provide 4 writable bytes.
void UTIL_PutU32LE(uint8_t** ppCursor, uint32_t Value) {
  UTIL_StoreU32LE(*ppCursor, Value);
  *ppCursor += 4;
}

void UTIL_StoreU32(void* p, uint32_t Value, int BigEndian) {
  if (BigEndian) {
    UTIL_StoreU32BE(p, Value);
  } else {
    UTIL_StoreU32LE(p, Value);
  }
}

uint16_t UTIL_Swap16(uint16_t Value) {
  // Both shifts work on int, and the cast drops what lands above bit 15: 0x1234 gives 0x12 |
  // 0x123400, cut to 0x3412.
  return (uint16_t)((Value >> 8) | (Value << 8));
}

uint32_t UTIL_Swap32(uint32_t Value) {
  return __builtin_bswap32(Value);
}

void UTIL_Swap32Array(void* pDest, const void* pSource, uint32_t NumWords) {
  if (pDest == nullptr || pSource == nullptr) {
    return;
  }
  uint8_t*       d = (uint8_t*)pDest;
  const uint8_t* s = (const uint8_t*)pSource;
  for (uint32_t i = 0; i < NumWords; i++, d += 4, s += 4) {
    // Each word is read whole before its first byte is stored, which is what makes the in-place
    // case work. A destination that starts inside the source run, past its start, would overwrite
    // words not yet read.
    UTIL_StoreU32BE(d, UTIL_LoadU32LE(s));  // also right when pDest == pSource
  }
}

int UTIL_IsInBounds(uint64_t Off, uint64_t NumBytes, uint64_t Size) {
  // Off is tested first so that Size - Off can't wrap, and Off + NumBytes is never formed because
  // it could. Off 16 with 0 bytes passes for Size 16; Off 12 with 5 bytes fails, as only 4 remain.
  return Off <= Size && NumBytes <= Size - Off;
}

const char* UTIL_GetTableString(const char* pTab, uint64_t TabSize, uint64_t Idx) {
  // The index test must precede memchr, as it keeps the start inside the table and the search
  // length at least 1. The result points into the table and is valid only as long as the table is.
  if (pTab == nullptr || Idx >= TabSize || std::memchr(pTab + Idx, 0, TabSize - Idx) == nullptr) {
    return nullptr;
  }
  return pTab + Idx;
}
