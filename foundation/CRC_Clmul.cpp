/*
 * CRC by carry-less multiplication: four 128-bit lanes are folded forward
 * over the data, folded into one, reduced to 64 and then 32 bits by Barrett
 * reduction. Works for any reflected polynomial with the constants of
 * CRC_FOLD; compiled for the instruction set it needs and only called when
 * the CPU reports it.
 */
#include "CRC_Internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define CRC_TARGET __attribute__((target("pclmul,sse4.1")))

namespace {

CRC_TARGET inline __m128i _Fold(__m128i x, __m128i K, __m128i Next) {
  __m128i Lo = _mm_clmulepi64_si128(x, K, 0x00);
  __m128i Hi = _mm_clmulepi64_si128(x, K, 0x11);
  return _mm_xor_si128(_mm_xor_si128(Lo, Hi), Next);
}

CRC_TARGET inline __m128i _Load(const uint8_t* p) {
  return _mm_loadu_si128((const __m128i*)p);
}

}  // namespace

int CRC__HaveClmul() {
  return (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) ? 1 : 0;
}

CRC_TARGET uint32_t CRC__CalcClmul(const CRC_FOLD* pFold, const uint8_t* p, size_t NumBytes, uint32_t Crc) {
  __m128i x1 = _mm_xor_si128(_Load(p), _mm_cvtsi32_si128((int)Crc));
  __m128i x2 = _Load(p + 16);
  __m128i x3 = _Load(p + 32);
  __m128i x4 = _Load(p + 48);
  p += 64;
  NumBytes -= 64;
  __m128i K = _mm_set_epi64x((long long)pFold->R2, (long long)pFold->R1);
  while (NumBytes >= 64) {
    x1 = _Fold(x1, K, _Load(p));
    x2 = _Fold(x2, K, _Load(p + 16));
    x3 = _Fold(x3, K, _Load(p + 32));
    x4 = _Fold(x4, K, _Load(p + 48));
    p += 64;
    NumBytes -= 64;
  }
  K  = _mm_set_epi64x((long long)pFold->R4, (long long)pFold->R3);
  x1 = _Fold(x1, K, x2);
  x1 = _Fold(x1, K, x3);
  x1 = _Fold(x1, K, x4);
  while (NumBytes >= 16) {
    x1 = _Fold(x1, K, _Load(p));
    p += 16;
    NumBytes -= 16;
  }
  // 128 -> 64 bits (adds 32 zero bits)
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(K, x1, 0x01));
  // 64 -> 32 bits plus 32 zero bits
  const __m128i Mask32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i R5 = _mm_set_epi64x(0, (long long)pFold->R5);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, Mask32), R5, 0x00);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), x2);
  // Barrett reduction to 32 bits
  __m128i RU = _mm_set_epi64x((long long)pFold->MuR, (long long)pFold->PolyR);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, Mask32), RU, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, Mask32), RU, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return (uint32_t)_mm_extract_epi32(x1, 1);
}

#else

int CRC__HaveClmul() {
  return 0;
}

uint32_t CRC__CalcClmul(const CRC_FOLD*, const uint8_t*, size_t, uint32_t Crc) {
  return Crc;
}

#endif
