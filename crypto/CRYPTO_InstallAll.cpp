/*
 * CRYPTO_InstallAll: every install pair gets its software table, so that the
 * test tool and the tests reach algorithms the defaults leave empty. One row
 * per pair; a new algorithm adds its row here.
 */
#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_BLOWFISH.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_CAST.h"
#include "CRYPTO_IDEA.h"
#include "CRYPTO_PRESENT.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TDES.h"
#include "CRYPTO_TWOFISH.h"
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_MD5.h"
#include "CRYPTO_RIPEMD160.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA3.h"
#include "CRYPTO_SM3.h"

namespace {

// Runs through two constant tables, ciphers first and then hashes, and calls each row's install
// function with the software table as primary and null as secondary. The rows need two types
// because cipher and hash tables have different API structs, so their install signatures differ.
// No state is kept here; the whole effect lies in what the install functions store.
struct CIPHER_ROW {
  void (*pfInstall)(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);
  const CRYPTO_CIPHER_API* pTable;
};

struct HASH_ROW {
  void (*pfInstall)(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
  const CRYPTO_HASH_API* pTable;
};

const CIPHER_ROW _aCipher[] = {
  {CRYPTO_AES_Install, &CRYPTO_AES_SW},
  {CRYPTO_ARIA_Install, &CRYPTO_ARIA_SW},
  {CRYPTO_BLOWFISH_Install, &CRYPTO_BLOWFISH_SW},
  {CRYPTO_CAMELLIA_Install, &CRYPTO_CAMELLIA_SW},
  {CRYPTO_CAST_Install, &CRYPTO_CAST_SW},
  {CRYPTO_IDEA_Install, &CRYPTO_IDEA_SW},
  {CRYPTO_PRESENT_Install, &CRYPTO_PRESENT_SW},
  {CRYPTO_SEED_Install, &CRYPTO_SEED_SW},
  {CRYPTO_SM4_Install, &CRYPTO_SM4_SW},
  {CRYPTO_TDES_Install, &CRYPTO_TDES_SW},
  {CRYPTO_TWOFISH_Install, &CRYPTO_TWOFISH_SW},
};

// MD5's software table is called CRYPTO_MD5_API, so its row departs from the _SW naming. MD5+SHA-1
// needs no row, as it is set up through the pairs of its two halves.
const HASH_ROW _aHash[] = {
  {CRYPTO_SHA1_Install, &CRYPTO_SHA1_SW},
  {CRYPTO_SHA224_Install, &CRYPTO_SHA224_SW},
  {CRYPTO_SHA256_Install, &CRYPTO_SHA256_SW},
  {CRYPTO_SHA512_Install, &CRYPTO_SHA512_SW},
  {CRYPTO_BLAKE2B_Install, &CRYPTO_BLAKE2B_SW},
  {CRYPTO_BLAKE2S_Install, &CRYPTO_BLAKE2S_SW},
  {CRYPTO_MD5_Install, &CRYPTO_MD5_API},
  {CRYPTO_RIPEMD160_Install, &CRYPTO_RIPEMD160_SW},
  {CRYPTO_SHA3_224_Install, &CRYPTO_SHA3_224_SW},
  {CRYPTO_SHA3_256_Install, &CRYPTO_SHA3_256_SW},
  {CRYPTO_SHA3_384_Install, &CRYPTO_SHA3_384_SW},
  {CRYPTO_SHA3_512_Install, &CRYPTO_SHA3_512_SW},
  {CRYPTO_SM3_Install, &CRYPTO_SM3_SW},
};

}  // namespace

// Earlier choices are replaced, secondary included: CRYPTO_MD5_Install, for one, assigns both
// members. A caller's own table must therefore be installed after this call.
void CRYPTO_InstallAll(void) {
  for (const CIPHER_ROW& r : _aCipher) {
    r.pfInstall(r.pTable, nullptr);
  }
  for (const HASH_ROW& r : _aHash) {
    r.pfInstall(r.pTable, nullptr);
  }
}
