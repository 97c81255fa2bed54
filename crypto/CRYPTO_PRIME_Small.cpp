/*
 * Deterministic primality of 32-bit values by trial division with the 6542
 * primes below 65536 (enough for every 32-bit value), and the integer square
 * root that bounds it.
 */
#include "CRYPTO_PRIME.h"

#include "CRYPTO_PRIME_Table.inc"

uint32_t CRYPTO_ISqrt32(uint32_t v) {
  uint32_t Bit = 1u << 30;  // the largest power of 4 not above v
  while (Bit > v) {
    Bit >>= 2;
  }
  uint32_t r = 0;
  while (Bit != 0) {
    if (v >= r + Bit) {
      v -= r + Bit;
      r = (r >> 1) + Bit;
    } else {
      r >>= 1;
    }
    Bit >>= 2;
  }
  return r;
}

int CRYPTO_PRIME_IsSmallPrime(uint32_t v) {
  uint32_t Root = CRYPTO_ISqrt32(v);
  for (uint16_t p : _aSmallPrimes) {
    if (p > Root) {
      break;
    }
    if (v % p == 0) {
      return 0;
    }
  }
  return 1;
}
