/*
 * The SHA-2 compression function (FIPS 180-4), shared by SHA-256 and SHA-512:
 * the two differ only in word size, round count, round constants and the
 * rotation amounts of their sigma functions. A member supplies
 *
 *   struct W { using Word = uint32_t or uint64_t; static constexpr int Rounds;
 *              static const Word* K(); static Word Load(const uint8_t*);
 *              static Word S0(Word), S1(Word), s0(Word), s1(Word); };
 *
 * The rounds run in groups of 16, each group unrolled with every index known
 * at compile time: the message schedule is a ring of 16 words updated in
 * place, and the eight working variables are an array whose names shift by
 * one per round (after 16 rounds they are back in place), so the compiler
 * keeps them in registers and moves no values between rounds. Maj is written
 * as b ^ ((a ^ b) & (b ^ c)), whose b ^ c is the previous round's a ^ b.
 * Internal to the crypto library.
 */
#ifndef CRYPTO_SHA2_ROUNDS_INTERNAL_H
#define CRYPTO_SHA2_ROUNDS_INTERNAL_H

#include "CRYPTO_Internal.h"

#include <utility>

/* Round i (0..15) of a group whose constants start at K; Schedule: the
 * group extends the message schedule first. */
template <typename W, int i, bool Schedule>
inline __attribute__((always_inline)) void CRYPTO_SHA2_Round(typename W::Word* S, typename W::Word* X,
                                                             const typename W::Word* K) {
  using Word = typename W::Word;
  Word& a = S[(0 - i) & 7];
  Word& b = S[(1 - i) & 7];
  Word& c = S[(2 - i) & 7];
  Word& d = S[(3 - i) & 7];
  Word& e = S[(4 - i) & 7];
  Word& f = S[(5 - i) & 7];
  Word& g = S[(6 - i) & 7];
  Word& h = S[(7 - i) & 7];
  if (Schedule) {
    X[i] += W::s1(X[(i + 14) & 15]) + X[(i + 9) & 15] + W::s0(X[(i + 1) & 15]);
  }
  // the terms that wait for the previous round come last
  Word T1 = h + K[i] + X[i] + (g ^ (e & (f ^ g))) + W::S1(e);
  d += T1;
  h = T1 + (b ^ ((a ^ b) & (b ^ c))) + W::S0(a);
}

/* The 16 rounds of a group, unrolled. */
template <typename W, bool Schedule, int... I>
inline __attribute__((always_inline)) void CRYPTO_SHA2_Group(typename W::Word* S, typename W::Word* X,
                                                             const typename W::Word* K,
                                                             std::integer_sequence<int, I...>) {
  int Dummy[] = {(CRYPTO_SHA2_Round<W, I, Schedule>(S, X, K), 0)...};
  (void)Dummy;
}

/* Compresses the block p into the eight chaining words aH. */
template <typename W>
void CRYPTO_SHA2_Compress(typename W::Word* aH, const uint8_t* p) {
  using Word = typename W::Word;
  static_assert(W::Rounds % 16 == 0, "rounds come in groups of 16");
  const Word* K = W::K();
  Word X[16];
  for (int i = 0; i < 16; i++) {
    X[i] = W::Load(p + sizeof(Word) * i);
  }
  Word S[8];
  for (int i = 0; i < 8; i++) {
    S[i] = aH[i];
  }
  CRYPTO_SHA2_Group<W, false>(S, X, K, std::make_integer_sequence<int, 16>());
  for (int t = 16; t < W::Rounds; t += 16) {
    CRYPTO_SHA2_Group<W, true>(S, X, K + t, std::make_integer_sequence<int, 16>());
  }
  for (int i = 0; i < 8; i++) {
    aH[i] += S[i];
  }
  CRYPTO_Wipe(X, sizeof(X));
}

#endif
