/*
 * Byte-string helpers of the library: wipe, XOR, constant-time compare, bit
 * shifts and big-endian addition, plus the shared constant bytes. Strings are
 * big-endian where an order matters: byte 0 is the most significant.
 */
#include "CRYPTO_Internal.h"

// The helpers keep no state between calls, so calls need no order, and a length of zero touches no
// bytes. The shifts and the addition return what fell out of the string: CMAC folds that bit back
// in when it derives its subkeys, and CRYPTO_IncrementBE turns a non-zero rest into an error code.
const uint8_t CRYPTO_abZeros[128] = {0};
const uint8_t CRYPTO_abSmall[4] = {0x00, 0x01, 0x02, 0x03};
const uint8_t CRYPTO_bPad80 = 0x80;

/* explicit_bzero: a memset the compiler must not drop. */
void CRYPTO_Wipe(void* p, uint32_t NumBytes) {
  if (NumBytes) {
    explicit_bzero(p, NumBytes);
  }
}

void CRYPTO_XorBytes(uint8_t* pDest, const uint8_t* pSrc, uint32_t NumBytes) {
  while (NumBytes >= 16) {
    uint64_t d[2], s[2];
    // Copying through locals allows buffers of any alignment; XOR works bytewise, so the host's
    // byte order does not matter.
    memcpy(d, pDest, 16);
    memcpy(s, pSrc, 16);
    d[0] ^= s[0];
    d[1] ^= s[1];
    memcpy(pDest, d, 16);
    pDest += 16;
    pSrc += 16;
    NumBytes -= 16;
  }
  while (NumBytes--) {
    *pDest++ ^= *pSrc++;
  }
}

int CRYPTO_MemEqualCT(const void* pA, const void* pB, uint32_t NumBytes) {
  const volatile uint8_t* a = static_cast<const volatile uint8_t*>(pA);
  const volatile uint8_t* b = static_cast<const volatile uint8_t*>(pB);
  unsigned Diff = 0;
  for (uint32_t i = 0; i < NumBytes; i++) {
    Diff |= (unsigned)(a[i] ^ b[i]);
  }
  // Only Diff 0 wraps to 0xFFFFFFFF, whose bit 8 gives 1 (equal); 1..255 become 0..254 and give 0.
  return (int)(1 & ((Diff - 1) >> 8));
}

unsigned CRYPTO_ShiftLeftBits(uint8_t* p, uint32_t NumBytes, unsigned Bits) {
  if (Bits > 8) {
    CRYPTO_Panic();
  }
  if (Bits == 0) {
    return 0;
  }
  unsigned Carry = 0;
  for (uint32_t i = NumBytes; i-- > 0;) {
    unsigned b = p[i];
    p[i] = (uint8_t)((b << Bits) | Carry);
    // The top Bits bits move into the next more significant byte; with Bits 8 that is the whole
    // byte.
    Carry = b >> (8 - Bits);
  }
  return Carry;
}

unsigned CRYPTO_ShiftRightBits(uint8_t* p, uint32_t NumBytes, unsigned Bits) {
  if (Bits > 8) {
    CRYPTO_Panic();
  }
  if (Bits == 0 || NumBytes == 0) {
    return 0;
  }
  if (NumBytes == 16 && Bits == 1) {
    uint64_t Hi = CRYPTO_LoadBE64(p), Lo = CRYPTO_LoadBE64(p + 8);
    unsigned Out = (unsigned)(Lo & 1);
    Lo = (Lo >> 1) | (Hi << 63);
    Hi >>= 1;
    CRYPTO_StoreBE64(p, Hi);
    CRYPTO_StoreBE64(p + 8, Lo);
    return Out;
  }
  if (NumBytes == 16 && Bits == 8) {
    unsigned Out = p[15];
    memmove(p + 1, p, 15);
    p[0] = 0;
    return Out;
  }
  unsigned Carry = 0;
  unsigned Mask = (1u << Bits) - 1;
  for (uint32_t i = 0; i < NumBytes; i++) {
    unsigned b = p[i];
    p[i] = (uint8_t)((b >> Bits) | (Carry << (8 - Bits)));
    Carry = b & Mask;
  }
  return Carry;
}

uint32_t CRYPTO_AddBE(uint8_t* p, uint32_t NumBytes, uint32_t Value) {
  uint64_t Carry = Value;
  for (uint32_t i = NumBytes; Carry != 0 && i-- > 0;) {
    uint64_t Sum = (uint64_t)p[i] + (Carry & 0xFF);
    p[i] = (uint8_t)Sum;
    // Example: one byte 0x01 plus 0x1FF gives Sum 0x100, stores 0x00 and returns 1 + 1 = 2, the
    // part above the string.
    Carry = (Carry >> 8) + (Sum >> 8);
  }
  return (uint32_t)Carry;
}

// On CRYPTO_ERROR_RANGE the string has already been overwritten with the wrapped sum.
int CRYPTO_IncrementBE(uint8_t* p, uint32_t NumBytes, uint32_t Value) {
  return CRYPTO_AddBE(p, NumBytes, Value) ? CRYPTO_ERROR_RANGE : 0;
}
