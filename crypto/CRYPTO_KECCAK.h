/*
 * CRYPTO_KECCAK: the sponge over Keccak-p[1600, 24] (FIPS 202) that the SHA-3
 * hashes build on: initialise for a capacity, absorb bytes, pad with a domain
 * byte and permute. The caller squeezes by reading the first bytes of the
 * lanes after Pad (at most one rate: every SHA-3 digest fits).
 *
 *   CRYPTO_KECCAK_STATE S;
 *   CRYPTO_KECCAK_Init(&S, 512);           // SHA3-256: rate 136 bytes
 *   CRYPTO_KECCAK_Absorb(&S, pData, NumBytes);
 *   CRYPTO_KECCAK_Pad(&S, 0x06);           // then read the digest from S.aLane
 */
#ifndef CRYPTO_KECCAK_H
#define CRYPTO_KECCAK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_KECCAK_STATE {
  uint32_t Fill;          /* bytes (0..7) waiting in Partial */
  uint32_t LaneIndex;     /* next lane of the rate to absorb into */
  uint32_t CapacityLanes; /* capacity in 64-bit lanes */
  uint32_t RateLanes;     /* 25 - CapacityLanes */
  uint64_t Partial;       /* pending bytes, little-endian */
  uint64_t aLane[25];     /* lane (x, y) at x + 5y; bytes little-endian within a lane */
} CRYPTO_KECCAK_STATE;

/* Zero state for a capacity in bits (448, 512, 768, 1024 for SHA-3); a
 * capacity that leaves no whole lane of rate panics. */
void CRYPTO_KECCAK_Init(CRYPTO_KECCAK_STATE* pState, uint32_t CapacityBits);
/* Absorbs bytes; permutes after each full rate. */
void CRYPTO_KECCAK_Absorb(CRYPTO_KECCAK_STATE* pState, const uint8_t* pData, uint32_t NumBytes);
/* XORs one lane at the lane index and advances; permutes when the rate is full. */
void CRYPTO_KECCAK_AbsorbLane(CRYPTO_KECCAK_STATE* pState, uint64_t Lane);
/* pad10*1 with the domain bits in the first pad byte, then one permutation. */
void CRYPTO_KECCAK_Pad(CRYPTO_KECCAK_STATE* pState, uint8_t Domain);
/* Keccak-p[1600, 24] on 25 lanes in place. */
void CRYPTO_KECCAK_Permute(uint64_t* pLanes);

#ifdef __cplusplus
}
#endif

#endif
