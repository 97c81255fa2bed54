/*
 * The entropy source of the defaults: the system layer's random source, four
 * bytes per 32-bit draw, low byte first, the surplus of the last draw
 * dropped. The generator interface has no error path, so a failing source
 * ends the process instead of handing out predictable bytes.
 */
#include "CRYPTO.h"

#include "SYS.h"

void CRYPTO_ENTROPY_Get(uint8_t* pBuffer, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return;
  }
  if (SYS_GetRandomBytes(pBuffer, NumBytes) != 0) {
    CRYPTO_Panic();
  }
}

constexpr CRYPTO_RNG_API CRYPTO_RNG_ENTROPY_SYSTEM = {
  nullptr,             // init
  CRYPTO_ENTROPY_Get,  // get
  nullptr,             // reseed
  nullptr,             // kill
};
