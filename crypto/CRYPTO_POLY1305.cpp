/*
 * Poly1305 (the polynomial of RFC 8439 section 2.5) on five 26-bit limbs
 * with 32x32->64-bit products; the wrapped terms use 5r (2^130 = 5 mod p).
 * Between blocks limbs stay near 26 bits; final reduces fully and selects
 * between h and h - p by a mask. s comes from the cipher: s = E_k(nonce).
 */
#include "CRYPTO_POLY1305.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_Internal.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TWOFISH.h"

namespace {

// Masks one 26-bit limb, 2^26 - 1.
const uint32_t _M26 = 0x3FFFFFF;

// Computes h = (h + block) * r mod 2^130 - 5, only partly reduced. HighBit is the 2^128 term of a
// full 16-byte block; it lands on bit 24 of h[4], since that limb starts at bit 4 * 26 = 104.
// Final passes 0 because its padded block already holds the marker bit.
void _Block(CRYPTO_POLY1305_CONTEXT* c, const uint8_t* m, uint32_t HighBit) {
  uint32_t* h = c->aH;
  const uint32_t* r = c->aR;
  // Limb i starts at bit 26 * i, so each load begins at the byte holding that bit and shifts off
  // the rest: bit 26 is byte 3, bit 2. The last load starts at byte 12 rather than 13 so that it
  // does not read past the 16 bytes.
  h[0] += CRYPTO_LoadLE32(m) & _M26;
  h[1] += (CRYPTO_LoadLE32(m + 3) >> 2) & _M26;
  h[2] += (CRYPTO_LoadLE32(m + 6) >> 4) & _M26;
  h[3] += (CRYPTO_LoadLE32(m + 9) >> 6) & _M26;
  h[4] += (CRYPTO_LoadLE32(m + 12) >> 8) | (HighBit << 24);
  // A product h[i] * r[j] with i + j >= 5 has a weight of 2^130 or more and folds back five limbs
  // lower, times 5. The factors are 64-bit, which also widens the products below that carry no
  // cast.
  uint64_t s1 = r[1] * 5ull, s2 = r[2] * 5ull, s3 = r[3] * 5ull, s4 = r[4] * 5ull;
  uint64_t d0 = (uint64_t)h[0] * r[0] + h[1] * s4 + h[2] * s3 + h[3] * s2 + h[4] * s1;
  uint64_t d1 = (uint64_t)h[0] * r[1] + (uint64_t)h[1] * r[0] + h[2] * s4 + h[3] * s3 + h[4] * s2;
  uint64_t d2 = (uint64_t)h[0] * r[2] + (uint64_t)h[1] * r[1] + (uint64_t)h[2] * r[0] + h[3] * s4 + h[4] * s3;
  uint64_t d3 = (uint64_t)h[0] * r[3] + (uint64_t)h[1] * r[2] + (uint64_t)h[2] * r[1] + (uint64_t)h[3] * r[0] +
                h[4] * s4;
  uint64_t d4 = (uint64_t)h[0] * r[4] + (uint64_t)h[1] * r[3] + (uint64_t)h[2] * r[2] + (uint64_t)h[3] * r[1] +
                (uint64_t)h[4] * r[0];
  // The carries must run upward in this order, because each sum has to receive the carry from
  // below before its own is taken.
  d1 += d0 >> 26;
  d2 += d1 >> 26;
  d3 += d2 >> 26;
  d4 += d3 >> 26;
  h[0] = (uint32_t)d0 & _M26;
  h[1] = (uint32_t)d1 & _M26;
  h[2] = (uint32_t)d2 & _M26;
  h[3] = (uint32_t)d3 & _M26;
  h[4] = (uint32_t)d4 & _M26;
  // The carry out of d4 has weight 2^130 and returns to limb 0 times 5. It stays below 2^29, so
  // the product fits 32 bits.
  h[0] += (uint32_t)(d4 >> 26) * 5;
  h[1] += h[0] >> 26;  // h1 may keep a small carry over 26 bits
  h[0] &= _M26;
}

// Shared set-up of the six ciphers. It builds r || s in abRS: the encrypted nonce fills the upper
// half, key bytes 16..31 the lower, and SetKey splits them again. The cipher context is needed for
// this one block only and is killed at once.
template <void (*pfInitEncrypt)(void*, const uint8_t*, uint32_t), void (*pfKill)(void*), typename Ctx>
void _Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  Ctx Cipher;
  uint8_t abRS[32];
  pfInitEncrypt(&Cipher, pKey, 16);
  CRYPTO_CIPHER_Encrypt(&Cipher, abRS + 16, pNonce);
  pfKill(&Cipher);
  memcpy(abRS, pKey + 16, 16);
  CRYPTO_POLY1305_SetKey(static_cast<CRYPTO_POLY1305_CONTEXT*>(pContext), abRS);
  CRYPTO_Wipe(abRS, sizeof(abRS));
}

}  // namespace

void CRYPTO_POLY1305_SetKey(CRYPTO_POLY1305_CONTEXT* pCtx, const uint8_t* pRS) {
  // Clears h for a new message. pRS must not point into the context, because it is read only after
  // this wipe.
  CRYPTO_Wipe(pCtx, sizeof(*pCtx));
  uint8_t r[16];
  memcpy(r, pRS, 16);
  // Clamping works on a copy, so the caller's key stays as it is. It clears the top four bits of
  // bytes 3, 7, 11 and 15 and the low two bits of bytes 4, 8 and 12; 0xF7 becomes 0x07 in byte 3
  // and 0xF4 in byte 4.
  r[3] &= 15;
  r[7] &= 15;
  r[11] &= 15;
  r[15] &= 15;
  r[4] &= 252;
  r[8] &= 252;
  r[12] &= 252;
  pCtx->aR[0] = CRYPTO_LoadLE32(r) & _M26;
  pCtx->aR[1] = (CRYPTO_LoadLE32(r + 3) >> 2) & _M26;
  pCtx->aR[2] = (CRYPTO_LoadLE32(r + 6) >> 4) & _M26;
  pCtx->aR[3] = (CRYPTO_LoadLE32(r + 9) >> 6) & _M26;
  pCtx->aR[4] = CRYPTO_LoadLE32(r + 12) >> 8;
  for (int i = 0; i < 4; i++) {
    // s stays in 32-bit words because it is only added at the end, never multiplied.
    pCtx->aS[i] = CRYPTO_LoadLE32(pRS + 16 + 4 * i);
  }
  CRYPTO_BLOCKBUF_Init(&pCtx->Acc, pCtx->abBuffer);
  CRYPTO_Wipe(r, sizeof(r));
}

void CRYPTO_POLY1305_AES_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  _Init<CRYPTO_AES_InitEncrypt, CRYPTO_AES_Kill, CRYPTO_AES_CONTEXT>(pContext, pKey, pNonce);
}
void CRYPTO_POLY1305_ARIA_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  _Init<CRYPTO_ARIA_InitEncrypt, CRYPTO_ARIA_Kill, CRYPTO_ARIA_CONTEXT>(pContext, pKey, pNonce);
}
void CRYPTO_POLY1305_CAMELLIA_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  _Init<CRYPTO_CAMELLIA_InitEncrypt, CRYPTO_CAMELLIA_Kill, CRYPTO_CAMELLIA_CONTEXT>(pContext, pKey, pNonce);
}
void CRYPTO_POLY1305_SEED_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  _Init<CRYPTO_SEED_InitEncrypt, CRYPTO_SEED_Kill, CRYPTO_SEED_CONTEXT>(pContext, pKey, pNonce);
}
void CRYPTO_POLY1305_SM4_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  _Init<CRYPTO_SM4_InitEncrypt, CRYPTO_SM4_Kill, CRYPTO_SM4_CONTEXT>(pContext, pKey, pNonce);
}
void CRYPTO_POLY1305_TWOFISH_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce) {
  _Init<CRYPTO_TWOFISH_InitEncrypt, CRYPTO_TWOFISH_Kill, CRYPTO_TWOFISH_CONTEXT>(pContext, pKey, pNonce);
}

// Absorbs each complete block with the 2^128 bit set; leftover bytes wait in abBuffer for the next
// Add or for Final.
void CRYPTO_POLY1305_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_POLY1305_CONTEXT* c = static_cast<CRYPTO_POLY1305_CONTEXT*>(pContext);
  const uint8_t* pBlock;
  while ((pBlock = CRYPTO_BLOCKBUF_Next(&c->Acc, &pData, &NumBytes, 16)) != nullptr) {
    _Block(c, pBlock, 1);
  }
}

void CRYPTO_POLY1305_Final(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_POLY1305_CONTEXT* c = static_cast<CRYPTO_POLY1305_CONTEXT*>(pContext);
  // With 5 bytes left, byte 5 becomes 1 and bytes 6..15 stay zero, so messages that differ only in
  // trailing zeros give different blocks. An empty message skips this, h stays 0 and the tag is s
  // itself.
  if (c->Acc.Count != 0) {
    uint8_t abLast[16] = {0};
    memcpy(abLast, c->abBuffer, c->Acc.Count);
    abLast[c->Acc.Count] = 1;
    _Block(c, abLast, 0);
    CRYPTO_Wipe(abLast, sizeof(abLast));
  }
  uint32_t h[5], g[5];
  memcpy(h, c->aH, sizeof(h));
  // carry every limb, wrapping the top through 5
  for (int Pass = 0; Pass < 2; Pass++) {
    for (int i = 0; i < 4; i++) {
      h[i + 1] += h[i] >> 26;
      h[i] &= _M26;
    }
    h[0] += (h[4] >> 26) * 5;
    h[4] &= _M26;
  }
  h[1] += h[0] >> 26;
  h[0] &= _M26;
  // g = h + 5 - 2^130; h >= p exactly when that does not go negative
  uint32_t Carry = 5;
  for (int i = 0; i < 5; i++) {
    g[i] = h[i] + Carry;
    Carry = g[i] >> 26;
    g[i] &= _M26;
  }
  // For h = p the sum h + 5 is 2^130: g is 0, Carry is 1 and g is taken. For h = p - 1 Carry is 0
  // and h stays. The mask replaces a branch on secret data.
  uint32_t Mask = 0u - Carry;  // all ones when h + 5 reached 2^130
  for (int i = 0; i < 5; i++) {
    h[i] = (h[i] & ~Mask) | (g[i] & Mask);
  }
  // Repacks five 26-bit limbs into four 32-bit words: the first takes 26 bits of h[0] and 6 of
  // h[1]. Bits of h from 128 up and the carry out of f3 are dropped, so the sum is modulo 2^128.
  uint64_t f0 = (uint64_t)(h[0] | (h[1] << 26)) + c->aS[0];
  uint64_t f1 = (uint64_t)((h[1] >> 6) | (h[2] << 20)) + c->aS[1] + (f0 >> 32);
  uint64_t f2 = (uint64_t)((h[2] >> 12) | (h[3] << 14)) + c->aS[2] + (f1 >> 32);
  uint64_t f3 = (uint64_t)((h[3] >> 18) | (h[4] << 8)) + c->aS[3] + (f2 >> 32);
  uint8_t abTag[16];
  CRYPTO_StoreLE32(abTag, (uint32_t)f0);
  CRYPTO_StoreLE32(abTag + 4, (uint32_t)f1);
  CRYPTO_StoreLE32(abTag + 8, (uint32_t)f2);
  CRYPTO_StoreLE32(abTag + 12, (uint32_t)f3);
  memcpy(pOut, abTag, OutLen < 16 ? OutLen : 16);
  CRYPTO_Wipe(abTag, sizeof(abTag));
  CRYPTO_Wipe(h, sizeof(h));
  CRYPTO_Wipe(g, sizeof(g));
  CRYPTO_Wipe(&Mask, sizeof(Mask));
  CRYPTO_POLY1305_Kill(c);
}

void CRYPTO_POLY1305_Kill(void* pContext) { CRYPTO_Wipe(pContext, sizeof(CRYPTO_POLY1305_CONTEXT)); }
