/*
 * Internals of the curve and field modules: constant big numbers written as
 * hex text in the source and turned into limb arrays at compile time.
 *
 *   constexpr auto _P = CRYPTO_EC_Limbs<CRYPTO_EC_LIMBS("ff..ff")>("ff..ff");
 *   const CRYPTO_BIGNUM P = CRYPTO_EC_Const(_P);
 */
#ifndef CRYPTO_EC_INTERNAL_H
#define CRYPTO_EC_INTERNAL_H

#include "CRYPTO_EC.h"

#include <stddef.h>

/* Limbs needed for a hex literal (its length without the NUL). */
#define CRYPTO_EC_LIMBS(s) ((sizeof(s) - 1 + 7) / 8 ? (sizeof(s) - 1 + 7) / 8 : 1)

template <size_t N>
struct CRYPTO_EC_LIMB_ARRAY {
  uint32_t a[N];  /* least significant first */
  uint32_t Used;  /* limbs after stripping leading zero limbs */
};

constexpr int CRYPTO_EC_HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

void CRYPTO_EC_BadHexDigit();

template <size_t N, size_t L>
constexpr CRYPTO_EC_LIMB_ARRAY<N> CRYPTO_EC_Limbs(const char (&s)[L]) {
  CRYPTO_EC_LIMB_ARRAY<N> r{};
  size_t Digits = L - 1;
  for (size_t i = 0; i < Digits; i++) {
    size_t Pos = Digits - 1 - i;  // digit position from the least significant end
    int v = CRYPTO_EC_HexValue(s[i]);
    if (v < 0) {
      CRYPTO_EC_BadHexDigit();  // not constexpr: a bad digit stops the compilation
    }
    r.a[Pos / 8] |= (uint32_t)v << (4 * (Pos % 8));
  }
  r.Used = N;
  while (r.Used != 0 && r.a[r.Used - 1] == 0) {
    r.Used--;
  }
  return r;
}

/* A constant number on static limbs. */
template <size_t N>
constexpr CRYPTO_BIGNUM CRYPTO_EC_Const(const CRYPTO_EC_LIMB_ARRAY<N>& l) {
  return CRYPTO_BIGNUM{nullptr, const_cast<uint32_t*>(l.a), (uint32_t)N, l.Used, 0, 1};
}

#endif
