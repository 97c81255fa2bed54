/*
 * CAST-128: the full maintenance test of RFC 2144 (B.2, one million rounds
 * of re-keying), and the round count following the key length. The B.1
 * vectors run in `ciphratool selftest`, the outside comparisons in the
 * oracle scripts, the descriptor and kill paths in CRYPTO_CipherTest.
 */
#include "CRYPTO_CAST.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CryptoCast, MaintenanceTestOfOneMillionRekeyings) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  BYTES a = FromHex("0123456712345678234567893456789a"), b = a;
  CRYPTO_CAST_CONTEXT Ctx;
  for (int i = 0; i < 1000000; i++) {
    CRYPTO_CAST_InitEncrypt(&Ctx, b.data(), 16);
    CRYPTO_CIPHER_Encrypt(&Ctx, a.data(), a.data());
    CRYPTO_CIPHER_Encrypt(&Ctx, a.data() + 8, a.data() + 8);
    CRYPTO_CAST_InitEncrypt(&Ctx, a.data(), 16);
    CRYPTO_CIPHER_Encrypt(&Ctx, b.data(), b.data());
    CRYPTO_CIPHER_Encrypt(&Ctx, b.data() + 8, b.data() + 8);
  }
  CRYPTO_CAST_Kill(&Ctx);
  EXPECT_EQ(ToHex(a), "eea9d0a249fd3ba6b3436fb89d6dca92");
  EXPECT_EQ(ToHex(b), "b2c95eb00c31ad7180ac05b8e83d696e");
}

TEST(CryptoCast, TwelveRoundsUpToTenKeyBytesSixteenAbove) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  // K and K || 00 pad to the same 16 bytes, so their schedules are equal and
  // only the round count (12 for 10 bytes, 16 for 11) tells them apart.
  BYTES Key = FromHex("0123456712345678234500"), In = FromHex("0123456789abcdef"), Ten(8), Eleven(8), Back(8);
  CRYPTO_CAST_CONTEXT C10, C11;
  CRYPTO_CAST_InitEncrypt(&C10, Key.data(), 10);
  CRYPTO_CAST_InitEncrypt(&C11, Key.data(), 11);
  EXPECT_EQ(0, std::memcmp(C10.aKm, C11.aKm, sizeof(C10.aKm)));
  EXPECT_EQ(0, std::memcmp(C10.aKr, C11.aKr, sizeof(C10.aKr)));
  CRYPTO_CIPHER_Encrypt(&C10, Ten.data(), In.data());
  CRYPTO_CIPHER_Encrypt(&C11, Eleven.data(), In.data());
  EXPECT_EQ(ToHex(Ten), "eb6a711a2c02271b");  // the 80-bit vector of RFC 2144 B.1
  EXPECT_NE(ToHex(Eleven), ToHex(Ten));
  C11.KeyLen = 10;  // the same schedule run for 12 rounds
  CRYPTO_CIPHER_Encrypt(&C11, Back.data(), In.data());
  EXPECT_EQ(ToHex(Back), ToHex(Ten));
  CRYPTO_CAST_Kill(&C10);
  CRYPTO_CAST_Kill(&C11);
}
