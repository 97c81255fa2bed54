/*
 * ciphratool bench <alg> [--bytes n] [--seconds s] [--iter n] [--len n]
 *   aes-256-ofb  the tunnel's pattern: one key set-up, then each 16-byte
 *                block encrypted in place, chained, and XORed into the buffer
 *   aes-256-ecb, aes-128-ecb   the buffer encrypted block by block in place
 *   sha256, sha512   one digest per buffer
 *   hmac-sha256  one MAC per buffer (keyed anew per message)
 *   hmac-sha256-onekey   one MAC per buffer under one key set-up (Next per
 *                message), as openssl speed -hmac keys once
 *   pbkdf2       PBKDF2-HMAC-SHA-256 with --iter (10000) and --len (64)
 * Prints "<alg> bytes=<n> MB/s=<x>" (10^6 bytes per second) or, for pbkdf2,
 * "pbkdf2 iter=<n> len=<n> ms=<x>" per derivation.
 */
#include "ciphratool.h"

#include "CRYPTO_AES.h"
#include "CRYPTO_HMAC.h"
#include "CRYPTO_PBKDF2.h"
#include "CRYPTO_SHA.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using CLOCK = std::chrono::steady_clock;

/* Runs pfOnce until Seconds have passed; returns the calls per second. */
template <typename F>
double _Rate(double Seconds, F pfOnce) {
  uint64_t Calls = 0;
  CLOCK::time_point t0 = CLOCK::now();
  double Elapsed = 0;
  do {
    for (int i = 0; i < 16; i++) {
      pfOnce();
    }
    Calls += 16;
    Elapsed = std::chrono::duration<double>(CLOCK::now() - t0).count();
  } while (Elapsed < Seconds);
  return (double)Calls / Elapsed;
}

volatile uint8_t _Sink;

}  // namespace

int CT_CmdBench(int argc, char** argv) {
  if (argc < 1) {
    return CT_Error("usage: ciphratool bench <aes-256-ofb|aes-256-ecb|aes-128-ecb|sha256|sha512|hmac-sha256|"
                    "hmac-sha256-onekey|pbkdf2> "
                    "[--bytes n] [--seconds s] [--iter n] [--len n]");
  }
  const char* sAlg = argv[0];
  uint32_t Bytes = 16384, Iter = 10000, Len = 64;
  double Seconds = 2;
  for (int i = 1; i < argc; i++) {
    if (i + 1 >= argc) {
      return CT_Error("bench: '%s' needs a value", argv[i]);
    }
    const char* sOpt = argv[i++];
    if (std::strcmp(sOpt, "--seconds") == 0) {
      char* pEnd;
      Seconds = std::strtod(argv[i], &pEnd);
      if (*pEnd || !(Seconds > 0 && Seconds <= 600)) {
        return CT_Error("--seconds: '%s' is not a duration from 0 to 600", argv[i]);
      }
      continue;
    }
    uint32_t* pValue = std::strcmp(sOpt, "--bytes") == 0 ? &Bytes
                       : std::strcmp(sOpt, "--iter") == 0  ? &Iter
                       : std::strcmp(sOpt, "--len") == 0   ? &Len
                                                           : nullptr;
    if (pValue == nullptr) {
      return CT_Error("bench: unknown option '%s'", sOpt);
    }
    if (CT_ParseCount(argv[i], sOpt, pValue) != 0) {
      return CT_USAGE;
    }
  }
  if (Bytes == 0 || Bytes > (1u << 26) || Len > (1u << 20)) {
    return CT_Error("bench: --bytes from 1 to %u, --len at most %u", 1u << 26, 1u << 20);
  }
  CT_BYTES Buf(Bytes, 0x5A), Out(Len + 1 > 64 ? Len + 1 : 64);  /* room for a digest whatever --len says */
  uint8_t abKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  CRYPTO_AES_CONTEXT Aes;
  double Rate = 0;
  if (std::strcmp(sAlg, "aes-256-ofb") == 0) {
    if (Bytes % 16) {
      return CT_Error("bench: --bytes must be a multiple of 16 for %s", sAlg);
    }
    CRYPTO_AES_InitEncrypt(&Aes, abKey, 32);
    uint8_t abBlock[16] = {0};
    Rate = _Rate(Seconds, [&] {
      for (uint32_t i = 0; i < Bytes; i += 16) {
        CRYPTO_CIPHER_Encrypt(&Aes, abBlock, abBlock);
        for (int k = 0; k < 16; k++) {
          Buf[i + k] ^= abBlock[k];
        }
      }
    });
    CRYPTO_AES_Kill(&Aes);
  } else if (std::strcmp(sAlg, "aes-256-ecb") == 0 || std::strcmp(sAlg, "aes-128-ecb") == 0) {
    if (Bytes % 16) {
      return CT_Error("bench: --bytes must be a multiple of 16 for %s", sAlg);
    }
    CRYPTO_AES_InitEncrypt(&Aes, abKey, sAlg[4] == '2' ? 32 : 16);
    Rate = _Rate(Seconds, [&] {
      for (uint32_t i = 0; i < Bytes; i += 16) {
        CRYPTO_CIPHER_Encrypt(&Aes, &Buf[i], &Buf[i]);
      }
    });
    CRYPTO_AES_Kill(&Aes);
  } else if (std::strcmp(sAlg, "sha256") == 0) {
    Rate = _Rate(Seconds, [&] { CRYPTO_SHA256_Calc(Out.data(), 32, Buf.data(), Bytes); });
  } else if (std::strcmp(sAlg, "sha512") == 0) {
    Rate = _Rate(Seconds, [&] { CRYPTO_SHA512_Calc(Out.data(), 64, Buf.data(), Bytes); });
  } else if (std::strcmp(sAlg, "hmac-sha256") == 0) {
    CRYPTO_HMAC_SHA256_CONTEXT Ctx;
    Rate = _Rate(Seconds, [&] {
      CRYPTO_HMAC_SHA256_Init(&Ctx, abKey, 32);
      CRYPTO_HASH_Add(&Ctx, Buf.data(), Bytes);
      CRYPTO_HMAC_SHA256_Final(&Ctx, Out.data(), 32);
    });
  } else if (std::strcmp(sAlg, "hmac-sha256-onekey") == 0) {
    CRYPTO_HMAC_SHA256_CONTEXT Ctx;
    CRYPTO_HMAC_SHA256_Init(&Ctx, abKey, 32);
    Rate = _Rate(Seconds, [&] {
      CRYPTO_HASH_Add(&Ctx, Buf.data(), Bytes);
      CRYPTO_HMAC_SHA256_Next(&Ctx, Out.data(), 32);
    });
    CRYPTO_HMAC_SHA256_Kill(&Ctx);
  } else if (std::strcmp(sAlg, "pbkdf2") == 0) {
    uint32_t Runs = 0;
    CLOCK::time_point t0 = CLOCK::now();
    double Elapsed;
    do {
      CRYPTO_PBKDF2_HMAC_SHA256_Calc(abKey, 8, Buf.data(), 6, Iter, Out.data(), Len);
      Runs++;
      Elapsed = std::chrono::duration<double>(CLOCK::now() - t0).count();
    } while (Elapsed < Seconds);
    std::printf("pbkdf2 iter=%u len=%u ms=%.2f\n", Iter, Len, 1000.0 * Elapsed / Runs);
    return CT_OK;
  } else {
    return CT_Error("bench: unknown algorithm '%s'", sAlg);
  }
  _Sink = Buf[0] ^ Out[0];
  std::printf("%s bytes=%u MB/s=%.1f\n", sAlg, Bytes, Rate * Bytes / 1e6);
  return CT_OK;
}
