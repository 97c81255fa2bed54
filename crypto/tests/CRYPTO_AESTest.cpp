/*
 * AES: the FIPS 197 examples, in place against separate buffers, re-keying a
 * context for the other direction, the descriptor, and the wipe on kill.
 */
#include "CRYPTO_AES.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

namespace {

// Both strings are hex. The key string's length picks the key size, and sCipher is the encryption
// of _sPlain under that key.
struct AesVector {
  const char* sKey;
  const char* sCipher;
};

// The order matters: later tests take entry 0 as the 16-byte key and entry 2 as the 32-byte key,
// and pass those lengths as literals.
const AesVector _aFips197[] = {
  {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
  {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
  {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
};
const char _sPlain[] = "00112233445566778899aabbccddeeff";

class CryptoAes : public testing::Test {
 protected:
  void SetUp() override { CRYPTO_Init(); }
};

TEST_F(CryptoAes, Fips197AppendixC) {
  for (const AesVector& v : _aFips197) {
    BYTES Key = FromHex(v.sKey), Block = FromHex(_sPlain);
    CRYPTO_AES_CONTEXT Ctx;
    CRYPTO_AES_InitEncrypt(&Ctx, Key.data(), (uint32_t)Key.size());
    // Key words plus 6 gives 10, 12 and 14 rounds for 16, 24 and 32 bytes.
    EXPECT_EQ(Ctx.NumRounds, Key.size() / 4 + 6);
    CRYPTO_CIPHER_Encrypt(&Ctx, Block.data(), Block.data());
    EXPECT_EQ(ToHex(Block), v.sCipher) << Key.size();
    // Block still holds the ciphertext here, so the decryption below has to undo the encryption
    // above, using the same context record.
    CRYPTO_AES_InitDecrypt(&Ctx, Key.data(), (uint32_t)Key.size());
    CRYPTO_CIPHER_Decrypt(&Ctx, Block.data(), Block.data());
    EXPECT_EQ(ToHex(Block), _sPlain) << Key.size();
    CRYPTO_AES_Kill(&Ctx);
  }
}

TEST_F(CryptoAes, InPlaceEqualsSeparateBuffersAndUnalignedData) {
  for (uint32_t KeyLen : {16u, 24u, 32u}) {
    BYTES Key = Pattern(KeyLen, KeyLen);
    CRYPTO_AES_CONTEXT Enc, Dec;
    CRYPTO_AES_InitEncrypt(&Enc, Key.data(), KeyLen);
    CRYPTO_AES_InitDecrypt(&Dec, Key.data(), KeyLen);
    for (uint32_t k = 0; k < 20; k++) {
      BYTES Buf = Pattern(17, k + 1000 * KeyLen);  // block at offset 1: unaligned
      // In is copied out before Buf is encrypted in place, so it stays the reference plaintext for
      // both decryptions.
      BYTES In(Buf.begin() + 1, Buf.end()), Out(16), Back(16);
      CRYPTO_CIPHER_Encrypt(&Enc, Out.data(), In.data());
      CRYPTO_CIPHER_Encrypt(&Enc, Buf.data() + 1, Buf.data() + 1);
      EXPECT_EQ(ToHex(Buf.data() + 1, 16), ToHex(Out)) << KeyLen << " " << k;
      CRYPTO_CIPHER_Decrypt(&Dec, Back.data(), Out.data());
      EXPECT_EQ(Back, In);
      CRYPTO_CIPHER_Decrypt(&Dec, Buf.data() + 1, Buf.data() + 1);
      EXPECT_EQ(ToHex(Buf.data() + 1, 16), ToHex(In));
    }
  }
}

TEST_F(CryptoAes, EncryptContextReKeyedForDecryption) {
  BYTES Key = FromHex(_aFips197[2].sKey), Block = FromHex(_sPlain);
  CRYPTO_AES_CONTEXT Ctx;
  CRYPTO_AES_InitEncrypt(&Ctx, Key.data(), 32);
  CRYPTO_CIPHER_Encrypt(&Ctx, Block.data(), Block.data());
  // There is no kill in between, so this init has to replace whatever the encryption set-up left,
  // or the round trip fails.
  CRYPTO_AES_InitDecrypt(&Ctx, Key.data(), 32);
  CRYPTO_CIPHER_Decrypt(&Ctx, Block.data(), Block.data());
  EXPECT_EQ(ToHex(Block), _sPlain);
}

TEST_F(CryptoAes, DescriptorLeavesTheImplementationInTheContext) {
  BYTES Key = FromHex(_aFips197[0].sKey), Block = FromHex(_sPlain);
  CRYPTO_AES_CONTEXT Ctx;
  const CRYPTO_CIPHER_API* pDesc = &CRYPTO_CIPHER_DESC_AES;
  EXPECT_EQ(pDesc->BlockSize, 16u);
  EXPECT_EQ(pDesc->pfSelect(16), pDesc);
  pDesc->pfInitEncrypt(&Ctx, Key.data(), 16);
  // The init goes through the descriptor, yet the context must end up naming the software table.
  EXPECT_EQ(Ctx.pAPI, &CRYPTO_AES_SW);
  pDesc->pfEncrypt(&Ctx, Block.data(), Block.data());
  EXPECT_EQ(ToHex(Block), _aFips197[0].sCipher);
}

TEST_F(CryptoAes, KillLeavesZeros) {
  BYTES Key = Pattern(32, 9);
  CRYPTO_AES_CONTEXT Ctx;
  CRYPTO_AES_InitDecrypt(&Ctx, Key.data(), 32);
  CRYPTO_AES_Kill(&Ctx);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&Ctx);
  // Each byte prints as two hex digits, so the whole record is compared, including pAPI and any
  // padding.
  EXPECT_EQ(ToHex(p, sizeof(Ctx)), std::string(2 * sizeof(Ctx), '0'));
}

TEST_F(CryptoAes, HelperWordsFollowTheStandard) {
  // SubWord of 00 53 and the MixColumns example column db 13 53 45 -> 8e 4d a1 bc.
  EXPECT_EQ(CRYPTO_AES_SubWord(0x00530000u), 0x63ED6363u);
  EXPECT_EQ(CRYPTO_AES_InvSubWord(0x63ED6363u), 0x00530000u);
  // The first column byte sits in the top bits. For it, 2*db = ad and 3*13 = 35 in the AES field,
  // and ad ^ 35 ^ 53 ^ 45 = 8e.
  EXPECT_EQ(CRYPTO_AES_MixWord(0xDB135345u), 0x8E4DA1BCu);
  EXPECT_EQ(CRYPTO_AES_InvMixWord(0x8E4DA1BCu), 0xDB135345u);
}

}  // namespace
