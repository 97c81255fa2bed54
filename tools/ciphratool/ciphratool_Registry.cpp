/*
 * The algorithms ciphratool reaches by name: one row per cipher, hash and
 * MAC, with the context size the caller must provide (the method tables do
 * not carry it). A new algorithm adds its row here.
 */
#include "ciphratool.h"

#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_BLOWFISH.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_CAST.h"
#include "CRYPTO_CMAC.h"
#include "CRYPTO_GMAC.h"
#include "CRYPTO_IDEA.h"
#include "CRYPTO_POLY1305.h"
#include "CRYPTO_PRESENT.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TDES.h"
#include "CRYPTO_TWOFISH.h"
#include "CRYPTO_XCBC.h"
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_HMAC.h"
#include "CRYPTO_MD5.h"
#include "CRYPTO_MICHAEL.h"
#include "CRYPTO_RIPEMD160.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA3.h"
#include "CRYPTO_SM3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Resolves algorithm names to rows of three constant tables and checks a MAC key's length against
// the cipher table. The three CT_Find functions share one linear search, which returns a pointer
// into a table, or reports the known names and returns null. Most MAC rows come from one macro per
// family; a row holds either an Init or an InitEx function, the other being null. Where a row also
// holds a cipher descriptor, CT_CheckMacKey uses its address to find the permitted key lengths.
// The tables have static storage, so a returned row stays valid and is not freed.
template <typename Ctx>
constexpr uint32_t _Size() {
  // Evaluated for each context type named in a table, so a context that outgrows the fixed storage
  // stops the build instead of overrunning it at run time.
  static_assert(sizeof(Ctx) <= CT_MAX_CONTEXT, "context larger than the tool's context storage");
  return (uint32_t)sizeof(Ctx);
}

// The third column is the key length and the last is MaxKeyLen: 0 means exactly that length,
// otherwise the two form an inclusive range, such as 5 to 16 for cast5. Keep rows that share a
// descriptor in ascending key length, because CT_CheckMacKey lists the lengths in table order. A
// cipher with a range needs a single row, as that check stops at the first range it meets.
const CT_CIPHER _aCipher[] = {
  {"aes-128", &CRYPTO_CIPHER_DESC_AES, 16, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill, 0},
  {"aes-192", &CRYPTO_CIPHER_DESC_AES, 24, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill, 0},
  {"aes-256", &CRYPTO_CIPHER_DESC_AES, 32, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill, 0},
  {"aria-128", &CRYPTO_CIPHER_DESC_ARIA, 16, _Size<CRYPTO_ARIA_CONTEXT>(), CRYPTO_ARIA_Kill, 0},
  {"aria-192", &CRYPTO_CIPHER_DESC_ARIA, 24, _Size<CRYPTO_ARIA_CONTEXT>(), CRYPTO_ARIA_Kill, 0},
  {"aria-256", &CRYPTO_CIPHER_DESC_ARIA, 32, _Size<CRYPTO_ARIA_CONTEXT>(), CRYPTO_ARIA_Kill, 0},
  {"bf", &CRYPTO_CIPHER_DESC_BLOWFISH, 1, _Size<CRYPTO_BLOWFISH_CONTEXT>(), CRYPTO_BLOWFISH_Kill, 72},
  {"camellia-128", &CRYPTO_CIPHER_DESC_CAMELLIA, 16, _Size<CRYPTO_CAMELLIA_CONTEXT>(), CRYPTO_CAMELLIA_Kill, 0},
  {"camellia-192", &CRYPTO_CIPHER_DESC_CAMELLIA, 24, _Size<CRYPTO_CAMELLIA_CONTEXT>(), CRYPTO_CAMELLIA_Kill, 0},
  {"camellia-256", &CRYPTO_CIPHER_DESC_CAMELLIA, 32, _Size<CRYPTO_CAMELLIA_CONTEXT>(), CRYPTO_CAMELLIA_Kill, 0},
  {"cast5", &CRYPTO_CIPHER_DESC_CAST, 5, _Size<CRYPTO_CAST_CONTEXT>(), CRYPTO_CAST_Kill, 16},
  {"des", &CRYPTO_CIPHER_DESC_TDES, 8, _Size<CRYPTO_TDES_CONTEXT>(), CRYPTO_TDES_Kill, 0},
  {"tdes2", &CRYPTO_CIPHER_DESC_TDES, 16, _Size<CRYPTO_TDES_CONTEXT>(), CRYPTO_TDES_Kill, 0},
  {"tdes", &CRYPTO_CIPHER_DESC_TDES, 24, _Size<CRYPTO_TDES_CONTEXT>(), CRYPTO_TDES_Kill, 0},
  {"idea", &CRYPTO_CIPHER_DESC_IDEA, 16, _Size<CRYPTO_IDEA_CONTEXT>(), CRYPTO_IDEA_Kill, 0},
  {"present-80", &CRYPTO_CIPHER_DESC_PRESENT, 10, _Size<CRYPTO_PRESENT_CONTEXT>(), CRYPTO_PRESENT_Kill, 0},
  {"present-128", &CRYPTO_CIPHER_DESC_PRESENT, 16, _Size<CRYPTO_PRESENT_CONTEXT>(), CRYPTO_PRESENT_Kill, 0},
  {"seed", &CRYPTO_CIPHER_DESC_SEED, 16, _Size<CRYPTO_SEED_CONTEXT>(), CRYPTO_SEED_Kill, 0},
  {"sm4", &CRYPTO_CIPHER_DESC_SM4, 16, _Size<CRYPTO_SM4_CONTEXT>(), CRYPTO_SM4_Kill, 0},
  {"twofish-128", &CRYPTO_CIPHER_DESC_TWOFISH, 16, _Size<CRYPTO_TWOFISH_CONTEXT>(), CRYPTO_TWOFISH_Kill, 0},
  {"twofish-192", &CRYPTO_CIPHER_DESC_TWOFISH, 24, _Size<CRYPTO_TWOFISH_CONTEXT>(), CRYPTO_TWOFISH_Kill, 0},
  {"twofish-256", &CRYPTO_CIPHER_DESC_TWOFISH, 32, _Size<CRYPTO_TWOFISH_CONTEXT>(), CRYPTO_TWOFISH_Kill, 0},
};

// The four SHA-3 rows share one context type and are told apart by their descriptors alone.
const CT_HASH _aHash[] = {
  {"sha1", &CRYPTO_HASH_DESC_SHA1, _Size<CRYPTO_SHA1_CONTEXT>()},
  {"sha224", &CRYPTO_HASH_DESC_SHA224, _Size<CRYPTO_SHA224_CONTEXT>()},
  {"sha256", &CRYPTO_HASH_DESC_SHA256, _Size<CRYPTO_SHA256_CONTEXT>()},
  {"sha384", &CRYPTO_HASH_DESC_SHA384, _Size<CRYPTO_SHA384_CONTEXT>()},
  {"sha512", &CRYPTO_HASH_DESC_SHA512, _Size<CRYPTO_SHA512_CONTEXT>()},
  {"sha512-224", &CRYPTO_HASH_DESC_SHA512_224, _Size<CRYPTO_SHA512_224_CONTEXT>()},
  {"sha512-256", &CRYPTO_HASH_DESC_SHA512_256, _Size<CRYPTO_SHA512_256_CONTEXT>()},
  {"md5", &CRYPTO_HASH_DESC_MD5, _Size<CRYPTO_MD5_CONTEXT>()},
  {"md5-sha1", &CRYPTO_HASH_DESC_MD5SHA1, _Size<CRYPTO_MD5SHA1_CONTEXT>()},
  {"ripemd160", &CRYPTO_HASH_DESC_RIPEMD160, _Size<CRYPTO_RIPEMD160_CONTEXT>()},
  {"sha3-224", &CRYPTO_HASH_DESC_SHA3_224, _Size<CRYPTO_SHA3_CONTEXT>()},
  {"sha3-256", &CRYPTO_HASH_DESC_SHA3_256, _Size<CRYPTO_SHA3_CONTEXT>()},
  {"sha3-384", &CRYPTO_HASH_DESC_SHA3_384, _Size<CRYPTO_SHA3_CONTEXT>()},
  {"sha3-512", &CRYPTO_HASH_DESC_SHA3_512, _Size<CRYPTO_SHA3_CONTEXT>()},
  {"blake2b512", &CRYPTO_HASH_DESC_BLAKE2B, _Size<CRYPTO_BLAKE2B_CONTEXT>()},
  {"blake2s256", &CRYPTO_HASH_DESC_BLAKE2S, _Size<CRYPTO_BLAKE2S_CONTEXT>()},
  {"sm3", &CRYPTO_HASH_DESC_SM3, _Size<CRYPTO_SM3_CONTEXT>()},
};

/* Michael's key is 8 bytes; the library would end the process on any other. */
void _MichaelInit(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  // This has the void signature of the table's Init slot, so it cannot return an error to its
  // caller; a bad key ends the run here with a message and the usage code.
  if (KeyLen != 8 || pKey == nullptr) {
    CT_Error("michael: the key is 8 bytes, not %u", KeyLen);
    std::exit(CT_USAGE);
  }
  // The fourth argument is supplied here because the table's Init slot has only three.
  CRYPTO_MICHAEL_Init(pContext, pKey, KeyLen, 0);
}

/* Poly1305 takes a 32-byte key (k || r) and a 16-byte nonce; the library
 * would end the process on other lengths. */
template <void (*pfInit)(void*, const uint8_t*, const uint8_t*)>
void _Poly1305InitEx(void* pContext, const uint8_t* pKey, uint32_t KeyLen, const uint8_t* pIV, uint32_t IVLen) {
  // pfInit receives bare pointers without lengths, so both are checked before the call.
  // CT_CheckMacKey does not cover this case: the Poly1305 rows carry no cipher descriptor, and it
  // accepts any length for them.
  if (KeyLen != 32 || IVLen != 16) {
    CT_Error("poly1305: the key is 32 bytes (k || r) and the nonce (--iv) 16, not %u and %u", KeyLen, IVLen);
    std::exit(CT_USAGE);
  }
  pfInit(pContext, pKey, pIV);
}

// B is the cipher's block size in bytes and serves as the MAC length too. It also selects the Add
// function: cmac-tdes with 8 gets CRYPTO_CMAC_Add64, cmac-aes with 16 gets CRYPTO_CMAC_Add128.
#define CT_CMAC_ROW(name, MEMBER, B)                                                                     \
  {name, B, _Size<CRYPTO_CMAC_##MEMBER##_CONTEXT>(), 0, CRYPTO_CMAC_##MEMBER##_Init, nullptr,            \
   CRYPTO_CMAC_##MEMBER##_Final, CRYPTO_CMAC_##MEMBER##_Kill, B == 16 ? CRYPTO_CMAC_Add128 : CRYPTO_CMAC_Add64, \
   &CRYPTO_CIPHER_DESC_##MEMBER}
// The 1 in the fourth column goes with the InitEx slot, whose function takes an IV besides the
// key; rows keyed through plain Init have 0 there.
#define CT_GMAC_ROW(name, MEMBER)                                                                        \
  {name, 16, _Size<CRYPTO_GMAC_##MEMBER##_CONTEXT>(), 1, nullptr, CRYPTO_GMAC_##MEMBER##_InitEx,         \
   CRYPTO_GMAC_##MEMBER##_Final, CRYPTO_GMAC_##MEMBER##_Kill, CRYPTO_GMAC_Add, &CRYPTO_CIPHER_DESC_##MEMBER}
// Keyed without an IV like CMAC, but the length is fixed at 16 and one Add function serves every
// row.
#define CT_XCBC_ROW(name, MEMBER)                                                                        \
  {name, 16, _Size<CRYPTO_XCBC_##MEMBER##_CONTEXT>(), 0, CRYPTO_XCBC_##MEMBER##_Init, nullptr,           \
   CRYPTO_XCBC_##MEMBER##_Final, CRYPTO_XCBC_##MEMBER##_Kill, CRYPTO_XCBC_Add, &CRYPTO_CIPHER_DESC_##MEMBER}
// The rows share one context type and the same Final, Kill and Add; the cipher shows only in which
// instance of _Poly1305InitEx is stored. The last field is left out and so becomes null, which is
// what makes CT_CheckMacKey skip these rows.
#define CT_POLY1305_ROW(name, MEMBER)                                                                    \
  {name, 16, _Size<CRYPTO_POLY1305_CONTEXT>(), 1, nullptr, _Poly1305InitEx<CRYPTO_POLY1305_##MEMBER##_Init>, \
   CRYPTO_POLY1305_Final, CRYPTO_POLY1305_Kill, CRYPTO_POLY1305_Add}

// L is the full digest length in bytes, 28 for SHA512_224 for example. The Add slot is null, so it
// must not be called through; the bench command feeds its HMAC context with CRYPTO_HASH_Add. The
// omitted cipher field is null, as HMAC takes keys of any length.
#define CT_HMAC_ROW(name, MEMBER, L)                                                                   \
  {name, L, _Size<CRYPTO_HMAC_##MEMBER##_CONTEXT>(), 0, CRYPTO_HMAC_##MEMBER##_Init, nullptr,          \
   CRYPTO_HMAC_##MEMBER##_Final, CRYPTO_HMAC_##MEMBER##_Kill, nullptr}

// Names must be unique, since the search stops at the first match. A row that names a cipher
// descriptor needs at least one row with the same descriptor in _aCipher, or CT_CheckMacKey would
// refuse every key length for it.
const CT_MAC _aMac[] = {
  CT_HMAC_ROW("hmac-sha1", SHA1, 20),
  CT_HMAC_ROW("hmac-sha224", SHA224, 28),
  CT_HMAC_ROW("hmac-sha256", SHA256, 32),
  CT_HMAC_ROW("hmac-sha384", SHA384, 48),
  CT_HMAC_ROW("hmac-sha512", SHA512, 64),
  CT_HMAC_ROW("hmac-sha512-224", SHA512_224, 28),
  CT_HMAC_ROW("hmac-sha512-256", SHA512_256, 32),
  CT_HMAC_ROW("hmac-md5", MD5, 16),
  CT_HMAC_ROW("hmac-ripemd160", RIPEMD160, 20),
  CT_HMAC_ROW("hmac-sha3-224", SHA3_224, 28),
  CT_HMAC_ROW("hmac-sha3-256", SHA3_256, 32),
  CT_HMAC_ROW("hmac-sha3-384", SHA3_384, 48),
  CT_HMAC_ROW("hmac-sha3-512", SHA3_512, 64),
  CT_HMAC_ROW("hmac-blake2b512", BLAKE2B, 64),
  CT_HMAC_ROW("hmac-blake2s256", BLAKE2S, 32),
  CT_HMAC_ROW("hmac-sm3", SM3, 32),
  CT_CMAC_ROW("cmac-aes", AES, 16),
  CT_CMAC_ROW("cmac-aria", ARIA, 16),
  CT_CMAC_ROW("cmac-bf", BLOWFISH, 8),
  CT_CMAC_ROW("cmac-camellia", CAMELLIA, 16),
  CT_CMAC_ROW("cmac-cast", CAST, 8),
  CT_CMAC_ROW("cmac-idea", IDEA, 8),
  CT_CMAC_ROW("cmac-present", PRESENT, 8),
  CT_CMAC_ROW("cmac-seed", SEED, 16),
  CT_CMAC_ROW("cmac-sm4", SM4, 16),
  CT_CMAC_ROW("cmac-tdes", TDES, 8),
  CT_CMAC_ROW("cmac-twofish", TWOFISH, 16),
  CT_GMAC_ROW("gmac-aes", AES),
  CT_GMAC_ROW("gmac-aria", ARIA),
  CT_GMAC_ROW("gmac-camellia", CAMELLIA),
  CT_GMAC_ROW("gmac-seed", SEED),
  CT_GMAC_ROW("gmac-sm4", SM4),
  CT_GMAC_ROW("gmac-twofish", TWOFISH),
  CT_XCBC_ROW("xcbc-aes", AES),
  CT_XCBC_ROW("xcbc-aria", ARIA),
  CT_XCBC_ROW("xcbc-camellia", CAMELLIA),
  CT_XCBC_ROW("xcbc-seed", SEED),
  CT_XCBC_ROW("xcbc-sm4", SM4),
  CT_XCBC_ROW("xcbc-twofish", TWOFISH),
  CT_POLY1305_ROW("poly1305-aes", AES),
  CT_POLY1305_ROW("poly1305-aria", ARIA),
  CT_POLY1305_ROW("poly1305-camellia", CAMELLIA),
  CT_POLY1305_ROW("poly1305-seed", SEED),
  CT_POLY1305_ROW("poly1305-sm4", SM4),
  CT_POLY1305_ROW("poly1305-twofish", TWOFISH),
  {"michael", 8, _Size<CRYPTO_MICHAEL_CONTEXT>(), 0, _MichaelInit, nullptr, CRYPTO_MICHAEL_Final, CRYPTO_MICHAEL_Kill,
   CRYPTO_MICHAEL_Add},
};

// Taking the array by reference lets the compiler deduce N, so a new row is searched without a
// count to update.
template <typename Row, size_t N>
const Row* _Find(const Row (&aRow)[N], const char* sName, const char* sKind) {
  for (const Row& r : aRow) {
    // The match is exact and case-sensitive, and sName must not be null.
    if (std::strcmp(r.sName, sName) == 0) {
      return &r;
    }
  }
  std::string Names;
  for (const Row& r : aRow) {
    // The blank goes before each name, which is why the message below has none after "known:".
    Names += ' ';
    Names += r.sName;
  }
  CT_Error("unknown %s '%s'; known:%s", sKind, sName, Names.c_str());
  return nullptr;
}

}  // namespace

// Returns CT_OK, or CT_USAGE by way of CT_Error once the message is printed.
int CT_CheckMacKey(const CT_MAC* pMac, size_t KeyLen) {
  // True of the HMAC, Poly1305 and Michael rows; their key length is not judged here.
  if (pMac->pCipher == nullptr) {
    return CT_OK;
  }
  std::vector<uint32_t> Lens;  /* exact lengths of the cipher's rows, ascending */
  for (const CT_CIPHER& c : _aCipher) {
    // Descriptors are compared by address, so all key sizes of one cipher match: cmac-tdes meets
    // the des, tdes2 and tdes rows and accepts 8, 16 or 24 bytes.
    if (c.pDesc != pMac->pCipher) {
      continue;
    }
    if (c.MaxKeyLen != 0) {  /* a range of lengths */
      if (KeyLen >= c.KeyLen && KeyLen <= c.MaxKeyLen) {
        return CT_OK;
      }
      // A range settles the question at once: cmac-cast with a 4-byte key is told 5 to 16 bytes.
      return CT_Error("%s takes a key of %u to %u bytes, not %zu bytes", pMac->sName, c.KeyLen, c.MaxKeyLen, KeyLen);
    }
    if (KeyLen == c.KeyLen) {
      return CT_OK;
    }
    // Only lengths that did not fit are collected, so after the loop the list is complete for the
    // message.
    Lens.push_back(c.KeyLen);
  }
  if (Lens.size() == 1) {
    return CT_Error("%s takes a %u-byte key, not %zu bytes", pMac->sName, Lens[0], KeyLen);
  }
  std::string sLens;
  for (size_t i = 0; i < Lens.size(); i++) {
    // The first item gets no separator and the last gets " or ": three lengths read "16, 24 or
    // 32", two read "10 or 16".
    sLens += (i == 0 ? "" : i + 1 == Lens.size() ? " or " : ", ") + std::to_string(Lens[i]);
  }
  return CT_Error("%s takes a key of %s bytes, not %zu bytes", pMac->sName, sLens.c_str(), KeyLen);
}

// On null the message is already printed, so a caller only has to stop.
const CT_CIPHER* CT_FindCipher(const char* sName) { return _Find(_aCipher, sName, "cipher"); }
const CT_HASH* CT_FindHash(const char* sName) { return _Find(_aHash, sName, "hash"); }
const CT_MAC* CT_FindMac(const char* sName) { return _Find(_aMac, sName, "MAC"); }
