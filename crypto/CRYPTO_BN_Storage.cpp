/*
 * Big numbers: storage, limb and bit access, comparison. Invariant after
 * every operation that produces a value: the top used limb is non-zero and
 * used <= capacity. Limbs come only through the number's memory context; a
 * number without one never grows (it gets CRYPTO_ERROR_NO_MEMORY).
 */
#include "CRYPTO_BN_Internal.h"

namespace {

// Manages where limbs live, how they grow, and how they are read, written and compared. A number
// owns limbs from its memory context, sits on a caller's buffer, or is Fixed and constant. Growth
// goes through CRYPTO_BN_Reserve, which does not touch Used; CRYPTO_BN_Extend raises Used over
// zeroed limbs, and CRYPTO_BN_Normalize strips zero top limbs again. Comparison and bit length
// give right answers only on numbers normalised in this way.
const uint32_t _aOneLimb[1] = {1};

const uint8_t _aByteBits[256] = {
#define B4(n) n, n, n, n
#define B8(n) B4(n), B4(n)
#define B16(n) B8(n), B8(n)
#define B32(n) B16(n), B16(n)
#define B64(n) B32(n), B32(n)
#define B128(n) B64(n), B64(n)
  0, 1, 2, 2, B4(3), B8(4), B16(5), B32(6), B64(7), B128(8)
#undef B4
#undef B8
#undef B16
#undef B32
#undef B64
#undef B128
};

}  // namespace

// Fixed keeps Reserve, Free and ReleaseStorage away from the constant limb behind the const_cast.
const CRYPTO_BIGNUM CRYPTO_BN_One = {nullptr, const_cast<uint32_t*>(_aOneLimb), 1, 1, 0, 1};

// Overwrites the record without freeing, so a number that owns limbs must go through Free first.
void CRYPTO_BN_Init(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  *x = CRYPTO_BIGNUM{pMem, nullptr, 0, 0, 0, 0};
}

void CRYPTO_BN_InitOnBuffer(CRYPTO_BIGNUM* x, uint32_t* pStorage, uint32_t Capacity) {
  *x = CRYPTO_BIGNUM{nullptr, pStorage, Capacity, 0, 0, 0};
}

void CRYPTO_BN_Free(CRYPTO_BIGNUM* x) {
  if (x->Fixed) {
    return;
  }
  if (x->pLimbs != nullptr) {
    // Covers the whole capacity, as old digits may remain above Used.
    CRYPTO_Wipe(x->pLimbs, x->Capacity * 4u);
    if (x->pMem != nullptr) {
      CRYPTO_MEM_Free(x->pMem, x->pLimbs);
      CRYPTO_BN_Init(x, x->pMem);
      return;
    }
  }
  // A buffer-backed number keeps its buffer and becomes zero.
  x->Used = 0;
  x->Negative = 0;
}

void CRYPTO_BN_ReleaseStorage(CRYPTO_BIGNUM* x) {
  if (x->Fixed || x->pMem == nullptr) {
    return;
  }
  if (x->pLimbs != nullptr) {
    CRYPTO_Wipe(x->pLimbs, x->Capacity * 4u);
  }
  void* p = x->pLimbs ? CRYPTO_MEM_Realloc(x->pMem, x->pLimbs, 0) : nullptr;
  if (p == nullptr) {
    CRYPTO_BN_Init(x, x->pMem);
  }
}

// On failure the record is unchanged. On success the limbs may have moved, new ones are not
// cleared here, and Used is as before.
int CRYPTO_BN_Reserve(CRYPTO_BIGNUM* x, uint32_t NumLimbs) {
  if (x->Capacity >= NumLimbs) {
    return 0;
  }
  // Buffer-backed and constant numbers cannot grow; neither can a request
  // whose byte size does not fit 32 bits.
  if (x->Fixed || x->pMem == nullptr || NumLimbs > 0x3FFFFFFFu) {
    return CRYPTO_ERROR_NO_MEMORY;
  }
  uint32_t Capacity = NumLimbs;
  uint32_t BlockSize = CRYPTO_MEM_GetBlockSize(x->pMem);
  if (BlockSize != 0) {
    if (BlockSize < 4u * NumLimbs) {
      return CRYPTO_ERROR_NO_MEMORY;
    }
    // A context with fixed-size blocks hands over a whole block, so all of it counts as capacity:
    // 64 bytes give 16 limbs.
    Capacity = BlockSize / 4u;
  }
  void* p = CRYPTO_MEM_Realloc(x->pMem, x->pLimbs, 4u * Capacity);
  if (p == nullptr) {
    return CRYPTO_ERROR_NO_MEMORY;
  }
  x->pLimbs = static_cast<uint32_t*>(p);
  x->Capacity = Capacity;
  return 0;
}

int CRYPTO_BN_ReserveZeroed(CRYPTO_BIGNUM* x, uint32_t NumBits) {
  // Rounded up to whole 64-bit words, the unit of GetU64 and PutU64: 65 bits give 4 limbs.
  uint32_t Limbs = 2u * ((NumBits + 63u) / 64u);
  int r = CRYPTO_BN_Reserve(x, Limbs);
  if (r < 0) {
    return r;
  }
  for (uint32_t i = x->Used; i < x->Capacity; i++) {
    x->pLimbs[i] = 0;
  }
  return 0;
}

// Leaves zero limbs on top, so the caller must fill the top limb or normalise before comparing.
int CRYPTO_BN_Extend(CRYPTO_BIGNUM* x, uint32_t NumLimbs) {
  if (x->Used >= NumLimbs) {
    return 0;
  }
  int r = CRYPTO_BN_Reserve(x, NumLimbs);
  if (r < 0) {
    return r;
  }
  for (uint32_t i = x->Used; i < NumLimbs; i++) {
    x->pLimbs[i] = 0;
  }
  x->Used = NumLimbs;
  return 0;
}

int CRYPTO_BN_Copy(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  if (x == y) {
    return 0;
  }
  int r = CRYPTO_BN_Reserve(x, y->Used);
  if (r < 0) {
    return r;
  }
  if (y->Used != 0) {
    memmove(x->pLimbs, y->pLimbs, 4u * y->Used);
  }
  x->Used = y->Used;
  x->Negative = y->Used ? y->Negative : 0;
  return 0;
}

// Copies limbs rather than handing over the pointer, so each number keeps its own storage and
// context. On failure y keeps its value.
int CRYPTO_BN_Move(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* y) {
  int r = CRYPTO_BN_Copy(x, y);
  if (r == 0 && x != y) {
    CRYPTO_BN_Zero(y);
  }
  return r;
}

// Exchanges whole records, context and limb pointer included, so no limb is copied and nothing can
// fail. Limb pointers taken earlier then belong to the other number.
void CRYPTO_BN_Swap(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* y) {
  CRYPTO_BIGNUM t = *x;
  *x = *y;
  *y = t;
}

void CRYPTO_BN_Zero(CRYPTO_BIGNUM* x) {
  x->Used = 0;
  x->Negative = 0;
}

int CRYPTO_BN_SetWord(CRYPTO_BIGNUM* x, uint32_t w) {
  CRYPTO_BN_Zero(x);
  if (w == 0) {
    return 0;
  }
  int r = CRYPTO_BN_Reserve(x, 1);
  if (r < 0) {
    return r;
  }
  x->pLimbs[0] = w;
  x->Used = 1;
  return 0;
}

int CRYPTO_BN_SetPow2(CRYPTO_BIGNUM* x, uint32_t n) {
  // Zeroing first makes Extend clear each limb up to the new bit.
  CRYPTO_BN_Zero(x);
  return CRYPTO_BN_SetBit(x, n);
}

// Reads big-endian input: bytes 01 02 03 04 05 give limb 0 = 0x02030405 and limb 1 = 0x01.
// Normalize removes the effect of leading zero bytes.
int CRYPTO_BN_LoadBytes(CRYPTO_BIGNUM* x, const uint8_t* p, uint32_t NumBytes) {
  CRYPTO_BN_Zero(x);
  if (NumBytes == 0) {
    return 0;
  }
  uint32_t Limbs = (NumBytes + 3u) / 4u;
  int r = CRYPTO_BN_Reserve(x, Limbs);
  if (r < 0) {
    return r;
  }
  for (uint32_t i = 0; i < Limbs; i++) {
    x->pLimbs[i] = 0;
  }
  for (uint32_t i = 0; i < NumBytes; i++) {
    uint32_t Pos = NumBytes - 1u - i;  // byte position counted from the least significant end
    x->pLimbs[Pos / 4u] |= (uint32_t)p[i] << (8u * (Pos % 4u));
  }
  x->Used = Limbs;
  CRYPTO_BN_Normalize(x);
  return 0;
}

// Writes the magnitude big-endian, padded with leading zeros to NumBytes; a value that does not
// fit is refused before a byte is written.
int CRYPTO_BN_StoreBytes(const CRYPTO_BIGNUM* x, uint8_t* p, uint32_t NumBytes) {
  if ((CRYPTO_BN_BitLength(x) + 7u) / 8u > NumBytes) {
    return CRYPTO_ERROR_RANGE;
  }
  for (uint32_t i = 0; i < NumBytes; i++) {
    uint32_t Pos = NumBytes - 1u - i;
    p[i] = (uint8_t)(CRYPTO_BN_GetLimb(x, Pos / 4u) >> (8u * (Pos % 4u)));
  }
  return 0;
}

uint32_t CRYPTO_BN_GetLimb(const CRYPTO_BIGNUM* x, uint32_t i) {
  return i < x->Used ? x->pLimbs[i] : 0;
}

int CRYPTO_BN_SetLimb(CRYPTO_BIGNUM* x, uint32_t i, uint32_t w) {
  if (i < x->Used) {
    x->pLimbs[i] = w;
    if (w == 0) {
      CRYPTO_BN_Normalize(x);
    }
    return 0;
  }
  if (w == 0) {
    return 0;
  }
  int r = CRYPTO_BN_Extend(x, i + 1u);
  if (r < 0) {
    return r;
  }
  x->pLimbs[i] = w;
  return 0;
}

// Raw write without a bounds check: the limb must already be reserved, and Used is left for the
// caller to set, as SetBitSize does.
void CRYPTO_BN_PutLimb(CRYPTO_BIGNUM* x, uint32_t i, uint32_t w) {
  x->pLimbs[i] = w;
}

uint64_t CRYPTO_BN_GetU64(const CRYPTO_BIGNUM* x, uint32_t i) {
  return (uint64_t)x->pLimbs[2u * i] | (uint64_t)x->pLimbs[2u * i + 1u] << 32;
}

void CRYPTO_BN_PutU64(CRYPTO_BIGNUM* x, uint32_t i, uint64_t v) {
  x->pLimbs[2u * i] = (uint32_t)v;
  x->pLimbs[2u * i + 1u] = (uint32_t)(v >> 32);
}

int CRYPTO_BN_TestBit(const CRYPTO_BIGNUM* x, uint32_t n) {
  return (int)((CRYPTO_BN_GetLimb(x, n / 32u) >> (n % 32u)) & 1u);
}

uint32_t CRYPTO_BN_GetBits(const CRYPTO_BIGNUM* x, uint32_t Offset, uint32_t n) {
  if (n == 0) {
    return 0;
  }
  uint32_t i = Offset / 32u, s = Offset % 32u;
  // Two limbs cover a window of up to 32 bits at any offset: Offset 28 with n = 8 takes 4 bits
  // from each.
  uint64_t v = (uint64_t)CRYPTO_BN_GetLimb(x, i) | (uint64_t)CRYPTO_BN_GetLimb(x, i + 1u) << 32;
  return (uint32_t)(v >> s) & CRYPTO_BN_LowMask(n > 32u ? 32u : n);
}

int CRYPTO_BN_ExtractBits(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, uint32_t Offset, uint32_t n) {
  uint32_t Bits = CRYPTO_BN_BitLength(y);
  if (Offset >= Bits || n == 0) {
    CRYPTO_BN_Zero(x);
    return 0;
  }
  if (n > Bits - Offset) {
    n = Bits - Offset;
  }
  uint32_t Limbs = CRYPTO_BN_LimbsForBits(n);
  // y may be x: read limb i + 1 before limb i is overwritten (reads run ahead).
  if (x != y) {
    int r = CRYPTO_BN_Reserve(x, Limbs);
    if (r < 0) {
      return r;
    }
  }
  for (uint32_t i = 0; i < Limbs; i++) {
    x->pLimbs[i] = CRYPTO_BN_GetBits(y, Offset + 32u * i, 32u);
  }
  // Set only now: when y is x, GetBits needs the old count to read the high limbs.
  x->Used = Limbs;
  x->Negative = 0;
  CRYPTO_BN_MaskBits(x, n);
  return 0;
}

int CRYPTO_BN_SetBit(CRYPTO_BIGNUM* x, uint32_t n) {
  uint32_t i = n / 32u;
  int r = CRYPTO_BN_Extend(x, i + 1u);
  if (r < 0) {
    return r;
  }
  x->pLimbs[i] |= 1u << (n % 32u);
  return 0;
}

// Keeps the magnitude modulo 2^n and drops the sign. For n = 40, limb 1 is masked with 0xFF; a
// number with fewer limbs is already small enough.
void CRYPTO_BN_MaskBits(CRYPTO_BIGNUM* x, uint32_t n) {
  uint32_t Limbs = CRYPTO_BN_LimbsForBits(n);
  if (x->Used > Limbs) {
    x->Used = Limbs;
  }
  if (n % 32u != 0 && x->Used == Limbs && Limbs != 0) {
    x->pLimbs[Limbs - 1u] &= CRYPTO_BN_LowMask(n % 32u);
  }
  x->Negative = 0;
  CRYPTO_BN_Normalize(x);
}

// Cuts at a limb boundary and, unlike MaskBits, keeps the sign of a non-zero result.
void CRYPTO_BN_TruncLimbs(CRYPTO_BIGNUM* x, uint32_t n) {
  if (x->Used > n) {
    x->Used = n;
  }
  CRYPTO_BN_Normalize(x);
}

// Takes limbs already written to storage into the value, at most Capacity of them.
void CRYPTO_BN_SetBitSize(CRYPTO_BIGNUM* x, uint32_t NumBits) {
  uint32_t Limbs = CRYPTO_BN_LimbsForBits(NumBits);
  x->Used = Limbs < x->Capacity ? Limbs : x->Capacity;
  CRYPTO_BN_Normalize(x);
  CRYPTO_BN_MaskBits(x, NumBits);
}

void CRYPTO_BN_Normalize(CRYPTO_BIGNUM* x) {
  while (x->Used != 0 && x->pLimbs[x->Used - 1u] == 0) {
    x->Used--;
  }
  if (x->Used == 0) {
    x->Negative = 0;
  }
}

// 0x12345 is shifted down twice, leaving 1 with n = 16, so the result is 17.
uint32_t CRYPTO_BN_WordBitLength(uint32_t w) {
  uint32_t n = 0;
  while (w > 0xFFu) {
    w >>= 8;
    n += 8;
  }
  return n + _aByteBits[w];
}

uint32_t CRYPTO_BN_BitLength(const CRYPTO_BIGNUM* x) {
  if (x->Used == 0) {
    return 0;
  }
  return 32u * (x->Used - 1u) + CRYPTO_BN_WordBitLength(x->pLimbs[x->Used - 1u]);
}

uint32_t CRYPTO_BN_TopBitIndex(const CRYPTO_BIGNUM* x) {
  uint32_t n = CRYPTO_BN_BitLength(x);
  return n ? n - 1u : 0;
}

uint32_t CRYPTO_BN_LimbsForBits(uint32_t NumBits) {
  // Unlike (NumBits + 31) / 32, this cannot overflow near 2^32.
  return NumBits / 32u + (NumBits % 32u != 0);
}

uint32_t CRYPTO_BN_LowMask(uint32_t n) {
  static const struct MASKS {
    uint32_t a[33];
    constexpr MASKS() : a() {
      for (int i = 0; i < 33; i++) {
        // Width 32 has its own case because shifting a 32-bit value by 32 is undefined.
        a[i] = i == 32 ? 0xFFFFFFFFu : (1u << i) - 1u;
      }
    }
  } _Masks;
  return _Masks.a[n > 32u ? 32u : n];
}

// Comparing Used first is valid only when neither number has zero top limbs.
int CRYPTO_BN_CmpAbs(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  if (x->Used != y->Used) {
    return x->Used > y->Used ? 1 : -1;
  }
  for (uint32_t i = x->Used; i-- > 0;) {
    if (x->pLimbs[i] != y->pLimbs[i]) {
      return x->pLimbs[i] > y->pLimbs[i] ? 1 : -1;
    }
  }
  return 0;
}

int CRYPTO_BN_Cmp(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  int nx = CRYPTO_BN_IsNegative(x), ny = CRYPTO_BN_IsNegative(y);
  if (nx != ny) {
    return nx ? -1 : 1;
  }
  int c = CRYPTO_BN_CmpAbs(x, y);
  // Among negatives the larger magnitude is the smaller number: -5 against -3 gives c = 1,
  // returned as -1.
  return nx ? -c : c;
}

int CRYPTO_BN_IsGreater(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  return CRYPTO_BN_Cmp(x, y) > 0;
}

int CRYPTO_BN_IsGreaterOrEqual(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  return CRYPTO_BN_Cmp(x, y) >= 0;
}

int CRYPTO_BN_IsZero(const CRYPTO_BIGNUM* x) {
  return x->Used == 0;
}

int CRYPTO_BN_IsNegative(const CRYPTO_BIGNUM* x) {
  // Zero is not negative even if the flag is set; the plain 0 or 1 lets callers compare two signs
  // directly.
  return x->Used != 0 && x->Negative != 0;
}

int CRYPTO_BN_IsOne(const CRYPTO_BIGNUM* x) {
  return x->Used == 1 && x->pLimbs[0] == 1 && x->Negative == 0;
}
