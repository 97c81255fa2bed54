/*
 * Bit arrays and bit counts. Bit n of an array is bit n % 8 of byte n / 8
 * (least significant first).
 */
#include "UTIL.h"

namespace {

// Applies Op to the run: partial first and last bytes by mask, whole bytes
// in between with a full mask.
template <typename OP>
void _ForRun(void* pBuffer, uint32_t FirstBit, uint32_t NumBits, OP Op) {
  if (pBuffer == nullptr || NumBits == 0) {
    return;
  }
  uint8_t* p     = (uint8_t*)pBuffer;
  uint64_t Bit   = FirstBit;
  uint64_t End   = (uint64_t)FirstBit + NumBits;  // one past the last bit
  while (Bit < End) {
    uint32_t Shift = (uint32_t)(Bit & 7);
    uint64_t n     = End - Bit < 8u - Shift ? End - Bit : 8u - Shift;
    uint8_t  Mask  = (uint8_t)(((1u << n) - 1u) << Shift);
    Op(p[Bit >> 3], Mask);
    Bit += n;
  }
}

}  // namespace

void UTIL_SetBits(void* pBuffer, uint32_t FirstBit, uint32_t NumBits) {
  _ForRun(pBuffer, FirstBit, NumBits, [](uint8_t& b, uint8_t m) { b = (uint8_t)(b | m); });
}

void UTIL_ClrBits(void* pBuffer, uint32_t FirstBit, uint32_t NumBits) {
  _ForRun(pBuffer, FirstBit, NumBits, [](uint8_t& b, uint8_t m) { b = (uint8_t)(b & ~m); });
}

void UTIL_ToggleBits(void* pBuffer, uint32_t FirstBit, uint32_t NumBits) {
  _ForRun(pBuffer, FirstBit, NumBits, [](uint8_t& b, uint8_t m) { b = (uint8_t)(b ^ m); });
}

int UTIL_TestBit(const void* pBuffer, uint32_t BitIndex) {
  if (pBuffer == nullptr) {
    return 0;
  }
  return (((const uint8_t*)pBuffer)[BitIndex >> 3] >> (BitIndex & 7)) & 1;
}

int UTIL_CountBits(uint32_t Value) {
  return __builtin_popcount(Value);
}

int UTIL_FindLowestBit(uint32_t Value) {
  return Value == 0 ? -1 : __builtin_ctz(Value);
}

int UTIL_Log2(uint32_t Value) {
  return Value == 0 ? -1 : 31 - __builtin_clz(Value);
}
