/*
 * The SHA-2 compression function (FIPS 180-4), shared by SHA-256 and SHA-512:
 * the two differ only in word size, round count, round constants and the
 * rotation amounts of their sigma functions. A member supplies
 *
 *   struct W { using Word = uint32_t or uint64_t; static constexpr int Rounds;
 *              static const Word* K(); static Word Load(const uint8_t*);
 *              static Word S0(Word), S1(Word), s0(Word), s1(Word); };
 *
 * The message schedule is a ring of 16 words updated in place; the rounds run
 * two per step and the loop passes rotate the names of the working variables
 * instead of moving their values. Internal to the crypto library.
 */
#ifndef CRYPTO_SHA2_ROUNDS_INTERNAL_H
#define CRYPTO_SHA2_ROUNDS_INTERNAL_H

#include "CRYPTO_Internal.h"

/* Compresses the block p into the eight chaining words aH. */
template <typename W>
void CRYPTO_SHA2_Compress(typename W::Word* aH, const uint8_t* p) {
  using Word = typename W::Word;
  const Word* K = W::K();
  Word X[16];
  for (int i = 0; i < 16; i++) {
    X[i] = W::Load(p + sizeof(Word) * i);
  }
  Word a = aH[0], b = aH[1], c = aH[2], d = aH[3];
  Word e = aH[4], f = aH[5], g = aH[6], h = aH[7];
  auto Ch = [](Word x, Word y, Word z) { return z ^ (x & (y ^ z)); };
  auto Maj = [](Word x, Word y, Word z) { return (x & y) ^ (z & (x ^ y)); };
  // Two rounds per step on the working variables named by the caller.
  auto TwoRounds = [&X, K, Ch, Maj](int t, Word& a, Word& b, Word& c, Word& d, Word& e, Word& f, Word& g, Word& h) {
    if (t >= 16) {
      X[t & 15] += W::s1(X[(t - 2) & 15]) + X[(t - 7) & 15] + W::s0(X[(t - 15) & 15]);
      X[(t + 1) & 15] += W::s1(X[(t - 1) & 15]) + X[(t - 6) & 15] + W::s0(X[(t - 14) & 15]);
    }
    Word T1 = h + W::S1(e) + Ch(e, f, g) + K[t] + X[t & 15];
    d += T1;
    h = T1 + W::S0(a) + Maj(a, b, c);
    T1 = g + W::S1(d) + Ch(d, e, f) + K[t + 1] + X[(t + 1) & 15];
    c += T1;
    g = T1 + W::S0(h) + Maj(h, a, b);
  };
  for (int t = 0; t < W::Rounds; t += 8) {
    TwoRounds(t, a, b, c, d, e, f, g, h);
    TwoRounds(t + 2, g, h, a, b, c, d, e, f);
    TwoRounds(t + 4, e, f, g, h, a, b, c, d);
    TwoRounds(t + 6, c, d, e, f, g, h, a, b);
  }
  aH[0] += a;
  aH[1] += b;
  aH[2] += c;
  aH[3] += d;
  aH[4] += e;
  aH[5] += f;
  aH[6] += g;
  aH[7] += h;
  CRYPTO_Wipe(X, sizeof(X));
}

#endif
