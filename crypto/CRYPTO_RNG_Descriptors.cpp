/*
 * The random-generator descriptors: one template instance per mechanism,
 * each with its own static state (zero at program start, written only
 * through the descriptor). The entropy buffer lives on the stack and is
 * wiped after use.
 */
#include "CRYPTO_DRBG.h"
#include "CRYPTO_Internal.h"
#include "CRYPTO_RNG.h"

namespace {

// Turns a DRBG mechanism, given as state type, seed length and three functions, into the plain
// function pointers of CRYPTO_RNG_API. Init and reseed draw L bytes from the installed entropy
// source into a stack buffer, pass them to the mechanism and wipe the buffer; get only runs the
// generator on the stored state. The state is a static member, so it belongs to the template
// instance and not to a caller. Init comes before get and reseed, as it is what instantiates that
// state.
template <typename St, uint32_t L,
          int (*pfInstantiate)(St*, const uint8_t*, uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t),
          int (*pfReseed)(St*, const uint8_t*, uint32_t, const uint8_t*, uint32_t),
          int (*pfGenerate)(St*, uint8_t*, uint32_t, const uint8_t*, uint32_t)>
struct Descriptor {
  // Distinct template arguments give distinct classes, so each mechanism has its own copy; inline
  // allows the definition inside the class template.
  inline static St s_State;  // zero at program start

  // pEntropy must have room for L bytes. The source is looked up on each draw, so a newly
  // installed one takes effect at the next init or reseed.
  static void Draw(uint8_t* pEntropy) {
    const CRYPTO_RNG_API* pSource = CRYPTO_RNG_GetEntropySource();
    if (pSource == nullptr || pSource->pfGet == nullptr) {
      CRYPTO_Panic();
    }
    pSource->pfGet(pEntropy, L);
  }

  // pThis is not needed, because the state is found through the template instance.
  static int Init(const CRYPTO_RNG_API* pThis) {
    (void)pThis;
    uint8_t abEntropy[L];
    CRYPTO_DoNothing();  // lock hook
    Draw(abEntropy);
    pfInstantiate(&s_State, abEntropy, L, nullptr, 0, nullptr, 0);
    CRYPTO_DoNothing();
    // The buffer is local to this call, so it can be wiped after the second lock hook.
    CRYPTO_Wipe(abEntropy, L);
    return 0;
  }

  static void Get(uint8_t* pBuffer, uint32_t NumBytes) {
    CRYPTO_DoNothing();
    pfGenerate(&s_State, pBuffer, NumBytes, nullptr, 0);
    CRYPTO_DoNothing();
  }

  // Works on the existing state, which the mechanism updates with the fresh bytes, whereas Init
  // sets it up from entropy alone.
  static int Reseed(void) {
    uint8_t abEntropy[L];
    CRYPTO_DoNothing();
    Draw(abEntropy);
    pfReseed(&s_State, abEntropy, L, nullptr, 0);
    CRYPTO_DoNothing();
    CRYPTO_Wipe(abEntropy, L);
    return 0;
  }
};

/* The kill of every descriptor: nothing to release. */
int _Kill(void) {
  return 0;
}

}  // namespace

// All three entries must name the same template arguments: a different L in one of them would
// select another class with another s_State. NAME and MECH are separate because the spellings
// differ, e.g. CTR_DRBG_AES128 against CTRDRBG_AES128.
#define CRYPTO_RNG_DESCRIPTOR(NAME, MECH, L)                                                                  \
  constexpr CRYPTO_RNG_API CRYPTO_RNG_##NAME = {                                                              \
    Descriptor<CRYPTO_##MECH##_STATE, L, CRYPTO_##MECH##_Instantiate, CRYPTO_##MECH##_Reseed,                 \
               CRYPTO_##MECH##_Generate>::Init,                                                               \
    Descriptor<CRYPTO_##MECH##_STATE, L, CRYPTO_##MECH##_Instantiate, CRYPTO_##MECH##_Reseed,                 \
               CRYPTO_##MECH##_Generate>::Get,                                                                \
    Descriptor<CRYPTO_##MECH##_STATE, L, CRYPTO_##MECH##_Instantiate, CRYPTO_##MECH##_Reseed,                 \
               CRYPTO_##MECH##_Generate>::Reseed,                                                             \
    _Kill};

// For the CTR mechanisms L is key length plus block length: 16 + 16 = 32 here, 21 + 8 = 29 for
// TDES.
CRYPTO_RNG_DESCRIPTOR(CTR_DRBG_AES128, CTRDRBG_AES128, 32)
CRYPTO_RNG_DESCRIPTOR(CTR_DRBG_AES192, CTRDRBG_AES192, 40)
CRYPTO_RNG_DESCRIPTOR(CTR_DRBG_AES256, CTRDRBG_AES256, 48)
CRYPTO_RNG_DESCRIPTOR(CTR_DRBG_TDES, CTRDRBG_TDES, 29)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA1, HASHDRBG_SHA1, 55)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA224, HASHDRBG_SHA224, 55)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA256, HASHDRBG_SHA256, 55)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA384, HASHDRBG_SHA384, 111)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA512, HASHDRBG_SHA512, 111)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA512_224, HASHDRBG_SHA512_224, 55)
CRYPTO_RNG_DESCRIPTOR(HASH_DRBG_SHA512_256, HASHDRBG_SHA512_256, 55)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA1, HMACDRBG_SHA1, 55)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA224, HMACDRBG_SHA224, 55)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA256, HMACDRBG_SHA256, 55)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA384, HMACDRBG_SHA384, 111)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA512, HMACDRBG_SHA512, 111)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA512_224, HMACDRBG_SHA512_224, 55)
CRYPTO_RNG_DESCRIPTOR(HMAC_DRBG_SHA512_256, HMACDRBG_SHA512_256, 55)
