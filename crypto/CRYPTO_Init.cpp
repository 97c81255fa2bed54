/*
 * Library start-up and the process-wide state written by the install
 * operations: banner, call count, installed generator and entropy source, and
 * the two big-number hooks. The first CRYPTO_Init installs the defaults
 * exactly once, also when threads race to call it; after that only the
 * install operations write this state.
 */
#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_BN.h"
#include "CRYPTO_RNG.h"
#include "CRYPTO_SHA.h"

#include <atomic>
#include <mutex>

namespace {

const char _sBanner[] = "Kovren Ciphra V24401";

std::atomic<const char*> _pBanner{nullptr};
std::atomic<uint32_t> _InitCount{0};
std::once_flag _FirstInit;

const CRYPTO_RNG_API* _pGenerator;
const CRYPTO_RNG_API* _pEntropy;
CRYPTO_BN_MODEXP_FUNC* _pfModExp;
CRYPTO_BN_MODEXP_FUNC* _pfModExpAlt;

}  // namespace

void CRYPTO_DoNothing(void) {
}

void CRYPTO_DoNothingContext(void* pContext) {
  (void)pContext;
}

void CRYPTO_Init(void) {
  _pBanner = _sBanner;
  _InitCount.fetch_add(1);
  std::call_once(_FirstInit, [] {
    CRYPTO_DoNothing();  // platform hook: nothing to prepare on this platform
    CRYPTO_InstallDefaults();
  });
}

const char* CRYPTO_GetBanner(void) {
  return _pBanner;
}

uint32_t CRYPTO_GetInitCount(void) {
  return _InitCount;
}

/* The generator's init instantiates the Hash_DRBG over SHA-256 from the
 * entropy source, so SHA-256 is installed before it. */
void CRYPTO_InstallDefaults(void) {
  CRYPTO_SHA1_Install(&CRYPTO_SHA1_SW, nullptr);
  CRYPTO_SHA256_Install(&CRYPTO_SHA256_SW, nullptr);
  CRYPTO_AES_Install(&CRYPTO_AES_SW, nullptr);
  CRYPTO_RNG_Install(&CRYPTO_RNG_HASH_DRBG_SHA256, &CRYPTO_RNG_ENTROPY_SYSTEM);  // draws 55 bytes
  CRYPTO_BN_InstallModExpAlt(CRYPTO_BN_ModExpBasic);
  CRYPTO_BN_InstallModExp(CRYPTO_BN_ModExpBasic);
}

void CRYPTO_RNG_Install(const CRYPTO_RNG_API* pGenerator, const CRYPTO_RNG_API* pEntropy) {
  _pGenerator = pGenerator;
  _pEntropy = pEntropy;
  if (pEntropy && pEntropy->pfInit) {
    pEntropy->pfInit(pEntropy);
  }
  if (pGenerator && pGenerator->pfInit) {
    pGenerator->pfInit(pGenerator);
  }
}

const CRYPTO_RNG_API* CRYPTO_RNG_GetGenerator(void) {
  return _pGenerator;
}

const CRYPTO_RNG_API* CRYPTO_RNG_GetEntropySource(void) {
  return _pEntropy;
}

void CRYPTO_BN_InstallModExp(CRYPTO_BN_MODEXP_FUNC* pfHook) {
  _pfModExp = pfHook;
}

void CRYPTO_BN_InstallModExpAlt(CRYPTO_BN_MODEXP_FUNC* pfHook) {
  _pfModExpAlt = pfHook;
}

CRYPTO_BN_MODEXP_FUNC* CRYPTO_BN_GetModExpHook(void) {
  return _pfModExp;
}

CRYPTO_BN_MODEXP_FUNC* CRYPTO_BN_GetModExpAltHook(void) {
  return _pfModExpAlt;
}
