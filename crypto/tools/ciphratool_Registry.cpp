/*
 * The algorithms ciphratool reaches by name: one row per cipher, hash and
 * MAC, with the context size the caller must provide (the method tables do
 * not carry it). A new algorithm adds its row here.
 */
#include "ciphratool.h"

#include "CRYPTO_AES.h"
#include "CRYPTO_HMAC.h"
#include "CRYPTO_SHA.h"

#include <cstdio>
#include <cstring>

namespace {

template <typename Ctx>
constexpr uint32_t _Size() {
  static_assert(sizeof(Ctx) <= CT_MAX_CONTEXT, "context larger than the tool's context storage");
  return (uint32_t)sizeof(Ctx);
}

const CT_CIPHER _aCipher[] = {
  {"aes-128", &CRYPTO_CIPHER_DESC_AES, 16, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill},
  {"aes-192", &CRYPTO_CIPHER_DESC_AES, 24, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill},
  {"aes-256", &CRYPTO_CIPHER_DESC_AES, 32, _Size<CRYPTO_AES_CONTEXT>(), CRYPTO_AES_Kill},
};

const CT_HASH _aHash[] = {
  {"sha1", &CRYPTO_HASH_DESC_SHA1, _Size<CRYPTO_SHA1_CONTEXT>()},
  {"sha224", &CRYPTO_HASH_DESC_SHA224, _Size<CRYPTO_SHA224_CONTEXT>()},
  {"sha256", &CRYPTO_HASH_DESC_SHA256, _Size<CRYPTO_SHA256_CONTEXT>()},
  {"sha384", &CRYPTO_HASH_DESC_SHA384, _Size<CRYPTO_SHA384_CONTEXT>()},
  {"sha512", &CRYPTO_HASH_DESC_SHA512, _Size<CRYPTO_SHA512_CONTEXT>()},
  {"sha512-224", &CRYPTO_HASH_DESC_SHA512_224, _Size<CRYPTO_SHA512_224_CONTEXT>()},
  {"sha512-256", &CRYPTO_HASH_DESC_SHA512_256, _Size<CRYPTO_SHA512_256_CONTEXT>()},
};

#define CT_HMAC_ROW(name, MEMBER, L)                                                                   \
  {name, L, _Size<CRYPTO_HMAC_##MEMBER##_CONTEXT>(), 0, CRYPTO_HMAC_##MEMBER##_Init, nullptr,          \
   CRYPTO_HMAC_##MEMBER##_Final, CRYPTO_HMAC_##MEMBER##_Kill}

const CT_MAC _aMac[] = {
  CT_HMAC_ROW("hmac-sha1", SHA1, 20),
  CT_HMAC_ROW("hmac-sha224", SHA224, 28),
  CT_HMAC_ROW("hmac-sha256", SHA256, 32),
  CT_HMAC_ROW("hmac-sha384", SHA384, 48),
  CT_HMAC_ROW("hmac-sha512", SHA512, 64),
  CT_HMAC_ROW("hmac-sha512-224", SHA512_224, 28),
  CT_HMAC_ROW("hmac-sha512-256", SHA512_256, 32),
};

template <typename Row, size_t N>
const Row* _Find(const Row (&aRow)[N], const char* sName, const char* sKind) {
  for (const Row& r : aRow) {
    if (std::strcmp(r.sName, sName) == 0) {
      return &r;
    }
  }
  std::string Names;
  for (const Row& r : aRow) {
    Names += ' ';
    Names += r.sName;
  }
  CT_Error("unknown %s '%s'; known:%s", sKind, sName, Names.c_str());
  return nullptr;
}

}  // namespace

const CT_CIPHER* CT_FindCipher(const char* sName) { return _Find(_aCipher, sName, "cipher"); }
const CT_HASH* CT_FindHash(const char* sName) { return _Find(_aHash, sName, "hash"); }
const CT_MAC* CT_FindMac(const char* sName) { return _Find(_aMac, sName, "MAC"); }
