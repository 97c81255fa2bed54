/*
 * The algorithms ciphratool reaches by name: one row per cipher, hash and
 * MAC, with the context size the caller must provide (the method tables do
 * not carry it). A new algorithm adds its row here.
 */
#include "ciphratool.h"

#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_BLOWFISH.h"
#include "CRYPTO_IDEA.h"
#include "CRYPTO_PRESENT.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TDES.h"
#include "CRYPTO_TWOFISH.h"
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_HMAC.h"
#include "CRYPTO_HMAC_Ext.h"
#include "CRYPTO_MD5.h"
#include "CRYPTO_MICHAEL.h"
#include "CRYPTO_RIPEMD160.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA3.h"
#include "CRYPTO_SM3.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Yields a context type's size as a compile-time constant for the table rows. Because every row
// takes its size from here, a context that outgrows CT_MAX_CONTEXT stops the build instead of
// overrunning the caller's storage at run time; a size written by hand in a row would bypass that
// check.
template <typename Ctx>
constexpr uint32_t _Size() {
  static_assert(sizeof(Ctx) <= CT_MAX_CONTEXT, "context larger than the tool's context storage");
  return (uint32_t)sizeof(Ctx);
}

// The third column is the key length in bytes, and it is what tells rows with the same descriptor
// apart: des, tdes2 and tdes all use the TDES descriptor with 8, 16 and 24. Only bf differs in
// form, with 1 there and 72 in the last column, which is 0 in the other rows.
const CT_CIPHER _aCipher[] = {
  {"aes-128", &CRYPTO_CIPHER_DESC_AES, 16, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill, 0},
  {"aes-192", &CRYPTO_CIPHER_DESC_AES, 24, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill, 0},
  {"aes-256", &CRYPTO_CIPHER_DESC_AES, 32, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill, 0},
  {"aria-128", &CRYPTO_CIPHER_DESC_ARIA, 16, _Size<CRYPTO_ARIA_CONTEXT>(), CRYPTO_ARIA_Kill, 0},
  {"aria-192", &CRYPTO_CIPHER_DESC_ARIA, 24, _Size<CRYPTO_ARIA_CONTEXT>(), CRYPTO_ARIA_Kill, 0},
  {"aria-256", &CRYPTO_CIPHER_DESC_ARIA, 32, _Size<CRYPTO_ARIA_CONTEXT>(), CRYPTO_ARIA_Kill, 0},
  {"bf", &CRYPTO_CIPHER_DESC_BLOWFISH, 1, _Size<CRYPTO_BLOWFISH_CONTEXT>(), CRYPTO_BLOWFISH_Kill, 72},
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

// The type given to _Size must be the context that the row's descriptor works on: the build checks
// it only against the upper limit, not against the descriptor. The four SHA-3 rows share one
// context type, while the SHA-2 variants each name their own.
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
  if (KeyLen != 8 || pKey == nullptr) {
    CT_Error("michael: the key is 8 bytes, not %u", KeyLen);
    // The init signature returns void, so a bad key cannot be reported to the caller; ending here
    // with the usage status keeps it from reaching the library.
    std::exit(CT_USAGE);
  }
  CRYPTO_MICHAEL_Init(pContext, pKey, KeyLen, 0);
}

// MEMBER is pasted into the context type and the three function names, so SHA256 gives
// CRYPTO_HMAC_SHA256_CONTEXT, _Init, _Final and _Kill. L is the full digest length in bytes and is
// typed by hand, so it has to agree with the hash: hmac-sha512-224 needs 224 / 8 = 28.
#define CT_HMAC_ROW(name, MEMBER, L)                                                                   \
  {name, L, _Size<CRYPTO_HMAC_##MEMBER##_CONTEXT>(), 0, CRYPTO_HMAC_##MEMBER##_Init, nullptr,          \
   CRYPTO_HMAC_##MEMBER##_Final, CRYPTO_HMAC_##MEMBER##_Kill, nullptr}

// Michael is written out because its init is the checking wrapper above and because it fills the
// last slot with its own add function, which the HMAC rows leave null.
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
  {"michael", 8, _Size<CRYPTO_MICHAEL_CONTEXT>(), 0, _MichaelInit, nullptr, CRYPTO_MICHAEL_Final, CRYPTO_MICHAEL_Kill,
   CRYPTO_MICHAEL_Add},
};

// Linear search shared by the three tables. N is deduced from the array, so a new row is found
// without a count to update; the row type only needs an sName member. The result points into the
// constant table: it stays valid for the whole run and must not be freed.
template <typename Row, size_t N>
const Row* _Find(const Row (&aRow)[N], const char* sName, const char* sKind) {
  for (const Row& r : aRow) {
    // The whole name must match, case included: "sha512" does not stop at "sha512-224", and
    // "AES-128" is unknown. Were a name listed twice, the first row would win.
    if (std::strcmp(r.sName, sName) == 0) {
      return &r;
    }
  }
  // Reached only when no row matched. Each name brings its own leading space, which is why the
  // format has none after "known:", giving for example "known: sha1 sha224".
  std::string Names;
  for (const Row& r : aRow) {
    Names += ' ';
    Names += r.sName;
  }
  CT_Error("unknown %s '%s'; known:%s", sKind, sName, Names.c_str());
  return nullptr;
}

}  // namespace

// On null the error text with the known names has already been issued, so a caller has only to
// stop.
const CT_CIPHER* CT_FindCipher(const char* sName) { return _Find(_aCipher, sName, "cipher"); }
const CT_HASH* CT_FindHash(const char* sName) { return _Find(_aHash, sName, "hash"); }
const CT_MAC* CT_FindMac(const char* sName) { return _Find(_aMac, sName, "MAC"); }
