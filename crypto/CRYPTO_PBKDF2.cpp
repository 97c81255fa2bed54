/*
 * PBKDF2-HMAC-SHA-256: DK = T_1 || T_2 || ... cut to the output length,
 * T_i = U_1 ^ ... ^ U_c. The password keys one HMAC context once; every
 * U then starts from its keyed inner and outer states (two compressions
 * per round). All working state is on the stack and wiped before
 * returning.
 */
#include "CRYPTO_PBKDF2.h"

#include "CRYPTO_HMAC.h"
#include "CRYPTO_Internal.h"

int CRYPTO_PBKDF2_HMAC_SHA256_Calc(const uint8_t* pPassword, uint32_t PasswordLen, const uint8_t* pSalt,
                                   uint32_t SaltLen, uint32_t Iterations, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_OUTBUF Out;
  CRYPTO_OUTBUF_Init(&Out, pOut, OutLen);
  CRYPTO_HMAC_SHA256_CONTEXT Ctx;
  uint8_t abU[32], abT[32], abCounter[4];
  uint32_t Index = 0;
  CRYPTO_HMAC_SHA256_Init(&Ctx, pPassword, PasswordLen);
  do {
    Index++;
    CRYPTO_StoreBE32(abCounter, Index);
    CRYPTO_HASH_Add(&Ctx, pSalt, SaltLen);
    CRYPTO_HASH_Add(&Ctx, abCounter, 4);
    CRYPTO_HMAC_SHA256_Next(&Ctx, abU, 32);
    memcpy(abT, abU, 32);
    for (uint32_t i = 1; i < Iterations; i++) {
      CRYPTO_HASH_Add(&Ctx, abU, 32);
      CRYPTO_HMAC_SHA256_Next(&Ctx, abU, 32);
      CRYPTO_XorBytes(abT, abU, 32);
    }
    CRYPTO_OUTBUF_Write(&Out, abT, 32);
  } while (CRYPTO_OUTBUF_Remaining(&Out) != 0);
  CRYPTO_HMAC_SHA256_Kill(&Ctx);
  CRYPTO_Wipe(abU, sizeof(abU));
  CRYPTO_Wipe(abT, sizeof(abT));
  return 0;
}
