/*
 * BLAKE2b and BLAKE2s (RFC 7693): one template over the word type. Blocks
 * are compressed only when more data follows them (the lazy accumulator), so
 * the buffer always holds the last block for the final compression in get.
 * Each variant wipes exactly its own context size.
 */
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_Internal.h"
#include "CRYPTO_MDHash_Internal.h"

namespace {

// Row r % 10 lists the message words that round r feeds, two at a time, to its eight G calls.
// BLAKE2b runs 12 rounds, so its rounds 10 and 11 use rows 0 and 1 again.
const uint8_t _aSigma[10][16] = {
  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
  {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
  {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
  {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
  {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
  {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
  {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
  {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
  {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
  {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// Compile-time parameters that the templates below read through T, so both word sizes share one
// code path. MaxDigest bounds the key length as well as the digest length.
struct B {  // BLAKE2b
  using Word = uint64_t;
  using Ctx = CRYPTO_BLAKE2B_CONTEXT;
  static constexpr uint32_t BlockSize = 128;
  static constexpr uint32_t MaxDigest = 64;
  static constexpr int Rounds = 12;
  static constexpr unsigned R1 = 32, R2 = 24, R3 = 16, R4 = 63;
  static constexpr Word IV[8] = {0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull,
                                 0xa54ff53a5f1d36f1ull, 0x510e527fade682d1ull, 0x9b05688c2b3e6c1full,
                                 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull};
  static Word Load(const uint8_t* p) { return CRYPTO_LoadLE64(p); }
  static void Store(uint8_t* p, Word v) { CRYPTO_StoreLE64(p, v); }
  static Word Rotr(Word x, unsigned n) { return CRYPTO_Rotr64(x, n); }
};

// Offers the same member names as B for 32-bit words; its ten rounds use each row of _aSigma once.
struct S {  // BLAKE2s
  using Word = uint32_t;
  using Ctx = CRYPTO_BLAKE2S_CONTEXT;
  static constexpr uint32_t BlockSize = 64;
  static constexpr uint32_t MaxDigest = 32;
  static constexpr int Rounds = 10;
  static constexpr unsigned R1 = 16, R2 = 12, R3 = 8, R4 = 7;
  static constexpr Word IV[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                 0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
  static Word Load(const uint8_t* p) { return CRYPTO_LoadLE32(p); }
  static void Store(uint8_t* p, Word v) { CRYPTO_StoreLE32(p, v); }
  static Word Rotr(Word x, unsigned n) { return CRYPTO_Rotr32(x, n); }
};

// Mixes one whole block into aH. Counter must already include the data bytes of this block, so
// callers raise it first.
template <typename T>
void _Compress(typename T::Ctx* pCtx, const uint8_t* pBlock, bool Last) {
  using W = typename T::Word;
  W m[16], v[16];
  for (int i = 0; i < 16; i++) {
    m[i] = T::Load(pBlock + i * sizeof(W));
  }
  // The working state takes the chaining values as its low half and the IV as its high half; the
  // counter and the final flag then alter the high half.
  for (int i = 0; i < 8; i++) {
    v[i] = pCtx->aH[i];
    v[i + 8] = T::IV[i];
  }
  v[12] ^= (W)pCtx->Counter;
  // With 32-bit words the count spans two state words: at Counter = 0x100000040, v[12] is XORed
  // with 0x40 and v[13] with 1.
  if (sizeof(W) == 4) {
    v[13] ^= (W)(pCtx->Counter >> 32);  // BLAKE2b's t1 stays 0: its counter fits in t0
  }
  if (Last) {
    v[14] = ~v[14];
  }
  // Mixes four state words in place through the captured reference. Sums wrap at the word size,
  // and each statement uses the result of the one before, so their order is fixed.
  auto G = [&v](int a, int b, int c, int d, W x, W y) {
    v[a] = v[a] + v[b] + x;
    v[d] = T::Rotr(v[d] ^ v[a], T::R1);
    v[c] = v[c] + v[d];
    v[b] = T::Rotr(v[b] ^ v[c], T::R2);
    v[a] = v[a] + v[b] + y;
    v[d] = T::Rotr(v[d] ^ v[a], T::R3);
    v[c] = v[c] + v[d];
    v[b] = T::Rotr(v[b] ^ v[c], T::R4);
  };
  for (int r = 0; r < T::Rounds; r++) {
    const uint8_t* s = _aSigma[r % 10];
    G(0, 4, 8, 12, m[s[0]], m[s[1]]);
    G(1, 5, 9, 13, m[s[2]], m[s[3]]);
    G(2, 6, 10, 14, m[s[4]], m[s[5]]);
    G(3, 7, 11, 15, m[s[6]], m[s[7]]);
    // The four calls above mix the columns of the 4x4 state; these four mix its diagonals, which
    // carries changes from one column into the others.
    G(0, 5, 10, 15, m[s[8]], m[s[9]]);
    G(1, 6, 11, 12, m[s[10]], m[s[11]]);
    G(2, 7, 8, 13, m[s[12]], m[s[13]]);
    G(3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; i++) {
    pCtx->aH[i] ^= v[i] ^ v[i + 8];
  }
  CRYPTO_Wipe(m, sizeof(m));
  CRYPTO_Wipe(v, sizeof(v));
}

template <typename T>
void _Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  typename T::Ctx* pCtx = static_cast<typename T::Ctx*>(pContext);
  const uint8_t* pBlock;
  // The helper advances pData and NumBytes through their addresses, and null ends the loop with
  // the rest buffered. On a fresh BLAKE2b context, 128 bytes compress nothing and leave a full
  // buffer, while 129 bytes compress one block at Counter = 128 and leave one byte.
  while ((pBlock = CRYPTO_BLOCKBUF_NextLazy(&pCtx->Acc, &pData, &NumBytes, T::BlockSize)) != nullptr) {
    pCtx->Counter += T::BlockSize;
    _Compress<T>(pCtx, pBlock, false);
  }
}

// Leaves pAPI alone. abBlock needs no clearing here because _Get zeroes the part that holds no
// data.
template <typename T>
void _Setup(void* pContext, const uint8_t* pKey, uint32_t KeyLen, uint32_t DigestLen) {
  typename T::Ctx* pCtx = static_cast<typename T::Ctx*>(pContext);
  if (DigestLen == 0 || DigestLen > T::MaxDigest || KeyLen > T::MaxDigest || (pKey == nullptr && KeyLen != 0)) {
    CRYPTO_Panic();
  }
  CRYPTO_BLOCKBUF_Init(&pCtx->Acc, pCtx->abBlock);
  pCtx->DigestLen = DigestLen;
  pCtx->Counter = 0;
  for (int i = 0; i < 8; i++) {
    pCtx->aH[i] = T::IV[i];
  }
  // Binds both lengths into the hash: no key and a 64-byte digest give 0x01010040, a 32-byte key
  // and a 32-byte digest 0x01012020. A digest set up as shorter is therefore not a prefix of a
  // longer one.
  pCtx->aH[0] ^= 0x01010000u ^ (KeyLen << 8) ^ DigestLen;
  // Zeros pad the key to exactly one block, such as 96 zeros after a 32-byte BLAKE2b key. That
  // block stays buffered until data follows, so a keyed empty message compresses it as the last
  // block.
  if (KeyLen != 0) {
    _Add<T>(pCtx, pKey, KeyLen);
    _Add<T>(pCtx, CRYPTO_abZeros, T::BlockSize - KeyLen);
  }
}

template <typename T>
void _Get(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  typename T::Ctx Copy;
  memcpy(&Copy, pContext, sizeof(Copy));
  // Zero only for an unkeyed empty message, which compresses an all-zero block; a full buffer
  // makes the memset below clear nothing.
  uint32_t n = Copy.Acc.Count;
  // Counts the buffered bytes but not the zero padding, so a 129-byte unkeyed BLAKE2b message ends
  // at Counter = 129.
  Copy.Counter += n;
  memset(Copy.abBlock + n, 0, T::BlockSize - n);
  _Compress<T>(&Copy, Copy.abBlock, true);
  uint8_t abOut[8 * sizeof(typename T::Word)];
  for (int i = 0; i < 8; i++) {
    T::Store(abOut + i * sizeof(typename T::Word), Copy.aH[i]);
  }
  // A smaller OutLen just cuts the finished digest, and 0 writes nothing.
  uint32_t Len = OutLen < Copy.DigestLen ? OutLen : Copy.DigestLen;
  memcpy(pOut, abOut, Len);
  CRYPTO_Wipe(abOut, sizeof(abOut));
  CRYPTO_Wipe(&Copy, sizeof(Copy));
}

template <typename T>
void _Kill(void* pContext) {
  CRYPTO_Wipe(pContext, sizeof(typename T::Ctx));
}

void _InitB(void* pContext) { _Setup<B>(pContext, nullptr, 0, 64); }
void _InitS(void* pContext) { _Setup<S>(pContext, nullptr, 0, 32); }

CRYPTO_PAIR<CRYPTO_HASH_API> _PairB;
CRYPTO_PAIR<CRYPTO_HASH_API> _PairS;

const CRYPTO_HASH_API* _DescB(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_BLAKE2B; }
const CRYPTO_HASH_API* _DescS(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_BLAKE2S; }

}  // namespace

// The extern declarations in the header give these constexpr tables external linkage. Their init
// entries start the hash directly, without consulting the install pair.
constexpr CRYPTO_HASH_API CRYPTO_BLAKE2B_SW = {64, nullptr, nullptr, _InitB, _Add<B>, _Get<B>, _Kill<B>};
constexpr CRYPTO_HASH_API CRYPTO_BLAKE2S_SW = {32, nullptr, nullptr, _InitS, _Add<S>, _Get<S>, _Kill<S>};

// Init goes through the install pair here, and _DescB ignores both arguments and returns this same
// table.
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_BLAKE2B = {
  64, _DescB, nullptr, CRYPTO_BLAKE2B_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_BLAKE2S = {
  32, _DescS, nullptr, CRYPTO_BLAKE2S_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

void CRYPTO_BLAKE2B_Setup(void* p, const uint8_t* pKey, uint32_t KeyLen, uint32_t DigestLen) {
  _Setup<B>(p, pKey, KeyLen, DigestLen);
}
void CRYPTO_BLAKE2S_Setup(void* p, const uint8_t* pKey, uint32_t KeyLen, uint32_t DigestLen) {
  _Setup<S>(p, pKey, KeyLen, DigestLen);
}

void CRYPTO_BLAKE2B_Install(const CRYPTO_HASH_API* p, const CRYPTO_HASH_API* s) { _PairB = {p, s}; }
void CRYPTO_BLAKE2S_Install(const CRYPTO_HASH_API* p, const CRYPTO_HASH_API* s) { _PairS = {p, s}; }

void CRYPTO_BLAKE2B_Init(void* pContext) { CRYPTO_MD_InitFromPair<CRYPTO_BLAKE2B_CONTEXT>(pContext, _PairB); }
void CRYPTO_BLAKE2S_Init(void* pContext) { CRYPTO_MD_InitFromPair<CRYPTO_BLAKE2S_CONTEXT>(pContext, _PairS); }

void CRYPTO_BLAKE2B_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_BLAKE2B_CONTEXT Ctx;
  CRYPTO_BLAKE2B_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 64 ? OutLen : 64);
}

void CRYPTO_BLAKE2S_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_BLAKE2S_CONTEXT Ctx;
  CRYPTO_BLAKE2S_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 32 ? OutLen : 32);
}

/* Each variant's kill wipes its own extent: the two shapes differ from each
 * other and from the SHA-512 shape. */
static_assert(sizeof(CRYPTO_BLAKE2B_CONTEXT) == 232, "BLAKE2b context on LP64");
static_assert(sizeof(CRYPTO_BLAKE2S_CONTEXT) == 136, "BLAKE2s context on LP64");
