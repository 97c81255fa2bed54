/*
 * The payload scrambler of commands 1 to 3: a chain of one byte, no
 * protection (its start value is public). Replies of up to 64 KiB pass it
 * on every read, so both directions work on eight bytes at a time: encoding
 * runs backwards, so that each word still sees the original byte before
 * it; decoding is a prefix XOR, done inside a word by three shifts.
 */
#include "RSRV_Session.h"

#include <string.h>

namespace {

constexpr uint64_t _Ones = 0x0101010101010101ull;  /* a byte in every byte */

uint64_t _Load(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}

void _Store(uint8_t* p, uint64_t v) {
  memcpy(p, &v, 8);
}

}  // namespace

void RSRV_EncodePayload(uint8_t* pData, uint32_t NumBytes) {
  uint32_t i = NumBytes;
  while (i >= 9) {  /* bytes [i-8, i) from the original bytes [i-9, i-1) */
    i -= 8;
    _Store(pData + i, _Load(pData + i) ^ _Load(pData + i - 1));
  }
  for (; i > 1; i--) {
    pData[i - 1] ^= pData[i - 2];
  }
  if (NumBytes > 0) {
    pData[0] ^= RSRV_SCRAMBLE_START;
  }
}

void RSRV_DecodePayload(uint8_t* pData, uint32_t NumBytes) {
  uint8_t  Prev = RSRV_SCRAMBLE_START;
  uint32_t i    = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; i + 8 <= NumBytes; i += 8) {  /* byte k of a word: the XOR of bytes 0..k, then the carry */
    uint64_t x = _Load(pData + i);
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    x ^= Prev * _Ones;
    _Store(pData + i, x);
    Prev = (uint8_t)(x >> 56);
  }
#endif
  for (; i < NumBytes; i++) {
    Prev     = (uint8_t)(pData[i] ^ Prev);
    pData[i] = Prev;
  }
}
