/*
 * CRYPTO_MICHAEL: Michael, the 64-bit message integrity code of TKIP
 * (IEEE 802.11), as a MAC. It needs no installed algorithm. The key is
 * exactly 8 bytes; any other length ends the process through CRYPTO_Panic,
 * since the key is read as two 32-bit words.
 *
 *   CRYPTO_MICHAEL_CONTEXT Ctx;
 *   CRYPTO_MICHAEL_Init(&Ctx, abKey, 8, 0);
 *   CRYPTO_MICHAEL_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_MICHAEL_Final(&Ctx, abMic, 8);  // context is all zeros
 */
#ifndef CRYPTO_MICHAEL_H
#define CRYPTO_MICHAEL_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_MICHAEL_CONTEXT {
  uint32_t L;         /* left state word */
  uint32_t R;         /* right state word */
  uint32_t M;         /* pending message word, filled from the low byte up */
  uint32_t Position;  /* bit position of the next byte in M: 0, 8, 16 or 24 */
} CRYPTO_MICHAEL_CONTEXT;

/* Keys the context (L, R = key bytes 0-3, 4-7, little-endian); Extra is unused. */
void CRYPTO_MICHAEL_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen, uint32_t Extra);
/* The same with the MAC descriptor's init-ex arguments; pReserved is unused. */
void CRYPTO_MICHAEL_InitEx(void* pContext, void* pReserved, const uint8_t* pKey, uint32_t KeyLen, uint32_t Extra);
void CRYPTO_MICHAEL_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes);
/* Writes min(OutLen, 8) bytes of the MIC (L then R, little-endian), then wipes. */
void CRYPTO_MICHAEL_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
/* Abandons the computation: wipes the context. */
void CRYPTO_MICHAEL_Kill(void* pContext);

#ifdef __cplusplus
}
#endif

#endif
