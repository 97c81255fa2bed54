/*
 * The Keccak sponge (FIPS 202). Whole lanes are absorbed straight from the
 * input; only a lane split across calls is staged in Partial, so Fill stays
 * below 8 and LaneIndex below RateLanes between calls.
 */
#include "CRYPTO_Internal.h"
#include "CRYPTO_KECCAK.h"

#include "CRYPTO_KECCAK_Tables.inc"

namespace {

// Turns a byte stream into 64-bit lanes, XORs them into the rate part of a 25-lane state and
// permutes whenever that part is full. Init must come first, since it clears the state and fixes
// the rate; Absorb may then run repeatedly, passing lanes to AbsorbLane, and Pad closes the
// message. The digest is left in the lanes for the caller to read.
inline uint64_t _Rotl64(uint64_t x, unsigned n) {
  // The mask keeps n = 0 defined: the right shift becomes 0 instead of 64, giving x | x = x.
  return (x << n) | (x >> ((64 - n) & 63));
}

}  // namespace

void CRYPTO_KECCAK_Permute(uint64_t* A) {
  for (int Round = 0; Round < 24; Round++) {
    uint64_t C[5];
    for (int x = 0; x < 5; x++) {
      C[x] = A[x] ^ A[x + 5] ^ A[x + 10] ^ A[x + 15] ^ A[x + 20];
    }
    // Column parities were all taken beforehand, so changing A here cannot disturb a later D.
    for (int x = 0; x < 5; x++) {
      uint64_t D = C[(x + 4) % 5] ^ _Rotl64(C[(x + 1) % 5], 1);
      for (int y = 0; y < 25; y += 5) {
        A[x + y] ^= D;
      }
    }
    // Rotates and moves lanes along one chain in place; Next saves each lane before it is
    // overwritten. A[0] is outside the chain.
    uint64_t Current = A[1];
    for (int t = 0; t < 24; t++) {
      int j = _aKeccakRhoPi[t][1];
      uint64_t Next = A[j];
      A[j] = _Rotl64(Current, _aKeccakRhoPi[t][0]);
      Current = Next;
    }
    // Each row is copied first because every output needs two neighbours' old values.
    for (int y = 0; y < 25; y += 5) {
      for (int x = 0; x < 5; x++) {
        C[x] = A[y + x];
      }
      for (int x = 0; x < 5; x++) {
        A[y + x] = C[x] ^ (~C[(x + 1) % 5] & C[(x + 2) % 5]);
      }
    }
    A[0] ^= _aKeccakIota[Round];
  }
}

void CRYPTO_KECCAK_Init(CRYPTO_KECCAK_STATE* pState, uint32_t CapacityBits) {
  // 1600 bits would give 25 capacity lanes and a rate of 0. For 512 bits the split is 8 and 17
  // lanes.
  if (CapacityBits / 64 >= 25) {
    CRYPTO_Panic();
  }
  memset(pState, 0, sizeof(*pState));
  pState->CapacityLanes = CapacityBits / 64;
  pState->RateLanes = 25 - pState->CapacityLanes;
}

void CRYPTO_KECCAK_AbsorbLane(CRYPTO_KECCAK_STATE* pState, uint64_t Lane) {
  pState->aLane[pState->LaneIndex] ^= Lane;
  if (++pState->LaneIndex == pState->RateLanes) {
    CRYPTO_KECCAK_Permute(pState->aLane);
    pState->LaneIndex = 0;
  }
}

void CRYPTO_KECCAK_Absorb(CRYPTO_KECCAK_STATE* pState, const uint8_t* pData, uint32_t NumBytes) {
  if (pState->Fill != 0) {
    uint32_t Need = 8 - pState->Fill;
    if (NumBytes < Need) {
      for (uint32_t i = 0; i < NumBytes; i++) {
        pState->Partial |= (uint64_t)pData[i] << (8 * (pState->Fill + i));
      }
      pState->Fill += NumBytes;
      return;
    }
    for (uint32_t i = 0; i < Need; i++) {
      pState->Partial |= (uint64_t)pData[i] << (8 * (pState->Fill + i));
    }
    CRYPTO_KECCAK_AbsorbLane(pState, pState->Partial);
    pState->Partial = 0;
    pState->Fill = 0;
    pData += Need;
    NumBytes -= Need;
  }
  while (NumBytes >= 8) {
    CRYPTO_KECCAK_AbsorbLane(pState, CRYPTO_LoadLE64(pData));
    pData += 8;
    NumBytes -= 8;
  }
  // Partial is zero here, so OR is enough to store the tail.
  for (uint32_t i = 0; i < NumBytes; i++) {
    pState->Partial |= (uint64_t)pData[i] << (8 * i);
  }
  pState->Fill = NumBytes;
}

void CRYPTO_KECCAK_Pad(CRYPTO_KECCAK_STATE* pState, uint8_t Domain) {
  pState->aLane[pState->LaneIndex] ^= pState->Partial ^ ((uint64_t)Domain << (8 * pState->Fill));
  // When both pad bytes coincide the XORs merge: Fill 7 in the last rate lane with domain 0x06
  // gives 0x86.
  pState->aLane[pState->RateLanes - 1] ^= 0x8000000000000000ull;
  CRYPTO_KECCAK_Permute(pState->aLane);
  pState->Partial = 0;
  pState->Fill = 0;
  pState->LaneIndex = 0;
}
