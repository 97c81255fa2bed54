/*
 * Multiplication in GF(2^128) with the bit order and reduction polynomial of
 * GHASH (bit 0 of byte 0 is the highest power). One operand is the secret
 * hash subkey, so neither routine branches on data: conditional XORs use
 * all-ones / all-zero masks.
 */
#include "CRYPTO_Internal.h"

void CRYPTO_GF128_Double(uint8_t* pBlock) {
  unsigned Lsb = CRYPTO_ShiftRightBits(pBlock, 16, 1);
  pBlock[0] ^= (uint8_t)(0xE1 & (0u - Lsb));
}

void CRYPTO_GF128_Multiply(uint8_t* pOut, const uint8_t* pA, const uint8_t* pB) {
  uint8_t Z[16] = {0};
  uint8_t V[16];
  memcpy(V, pA, 16);  // pOut may be pA
  for (int i = 0; i < 16; i++) {
    for (int Bit = 7; Bit >= 0; Bit--) {
      uint8_t Mask = (uint8_t)(0u - ((pB[i] >> Bit) & 1u));
      for (int j = 0; j < 16; j++) {
        Z[j] ^= V[j] & Mask;
      }
      CRYPTO_GF128_Double(V);
    }
  }
  memcpy(pOut, Z, 16);
  CRYPTO_Wipe(V, sizeof(V));
  CRYPTO_Wipe(Z, sizeof(Z));
}
