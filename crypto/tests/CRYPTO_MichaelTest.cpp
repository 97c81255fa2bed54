/*
 * Michael: the chained IEEE 802.11 vectors, the padding length after 3 and
 * 4 message bytes, clamped output, the wipe, and the 8-byte key rule.
 */
#include "CRYPTO_MICHAEL.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Computes Michael MICs through init, add and final and compares them with fixed hex or with a
// second route to the same value. _Mic is the shared route: it takes an 8-byte key, returns the
// MIC as hex, and on each call also checks that the context reads as zeros after final and that
// the byte behind the MIC is untouched. The other tests rebuild its result from hand-made padding
// and from pieces.
std::string _Mic(const BYTES& Key, const std::string& sMsg, uint32_t OutLen = 8) {
  CRYPTO_MICHAEL_CONTEXT Ctx;
  uint8_t abMic[12];
  std::memset(abMic, 0xEE, sizeof(abMic));
  CRYPTO_MICHAEL_Init(&Ctx, Key.data(), 8, 0);
  CRYPTO_MICHAEL_Add(&Ctx, reinterpret_cast<const uint8_t*>(sMsg.data()), (uint32_t)sMsg.size());
  CRYPTO_MICHAEL_Final(&Ctx, abMic, OutLen);
  EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), sizeof(Ctx)), std::string(2 * sizeof(Ctx), '0'));
  // The length after clamping: OutLen 3 makes abMic[3] the guard byte, OutLen 12 makes it
  // abMic[8].
  uint32_t n = OutLen < 8 ? OutLen : 8;
  EXPECT_EQ(abMic[n], 0xEE) << "wrote past the MIC";
  return ToHex(abMic, n);
}

TEST(CryptoMichael, ChainedVectorsOfTheTkipAnnex) {
  // Each MIC keys the next message.
  struct {
    const char* sMsg;
    const char* sMic;
  } aCase[] = {
    {"", "82925c1ca1d130b8"},   {"M", "434721ca40639b3f"},    {"Mi", "e8f9becae97e5d29"},
    {"Mic", "90038fc6cf13c1db"}, {"Mich", "d55e100510128986"}, {"Michael", "0a942b124ecaa546"},
  };
  BYTES Key(8, 0);
  for (const auto& c : aCase) {
    std::string Mic = _Mic(Key, c.sMsg);
    EXPECT_EQ(Mic, c.sMic) << '"' << c.sMsg << '"';
    // Taken from the expected MIC, not the computed one, so one failing row does not spoil the
    // rows after it.
    Key = FromHex(c.sMic);
  }
}

TEST(CryptoMichael, PaddingCompletesOneZeroWordAfterThe0x5AWord) {
  // 3 bytes take 5 pad bytes (0x5A and four zeros), 4 bytes take 8: the
  // state after adding message and pad by hand is the MIC.
  struct {
    const char* sMsg;
    uint32_t PadLen;
  } aCase[] = {{"Mic", 5}, {"Mich", 8}, {"", 8}, {"Michael", 5}, {"M", 7}};
  BYTES Key = FromHex("434721ca40639b3f");
  for (const auto& c : aCase) {
    BYTES Manual(c.sMsg, c.sMsg + std::strlen(c.sMsg));
    Manual.push_back(0x5A);
    // PadLen counts the 0x5A already pushed: "Mic" gives 3 + 1 + 4 = 8 bytes.
    Manual.resize(Manual.size() + c.PadLen - 1, 0);
    EXPECT_EQ(Manual.size() % 4, 0u) << c.sMsg;
    CRYPTO_MICHAEL_CONTEXT Ctx;
    CRYPTO_MICHAEL_Init(&Ctx, Key.data(), 8, 0);
    CRYPTO_MICHAEL_Add(&Ctx, Manual.data(), (uint32_t)Manual.size());
    // With no partial word pending, L and R hold the complete state.
    EXPECT_EQ(Ctx.Position, 0u);
    uint8_t abState[8];
    std::memcpy(abState, &Ctx.L, 4);
    std::memcpy(abState + 4, &Ctx.R, 4);
    EXPECT_EQ(ToHex(abState, 8), _Mic(Key, c.sMsg)) << '"' << c.sMsg << '"';
  }
}

TEST(CryptoMichael, PiecesTruncationAndClamp) {
  BYTES Key = FromHex("d55e100510128986");
  std::string Msg = "Michael, fed in pieces of 1, 2 and 3 bytes";
  std::string Whole = _Mic(Key, Msg);
  CRYPTO_MICHAEL_CONTEXT Ctx;
  CRYPTO_MICHAEL_Init(&Ctx, Key.data(), 8, 0);
  // The step adds the old k to i before k moves on through 1, 2, 3.
  for (size_t i = 0, k = 1; i < Msg.size(); i += k, k = k % 3 + 1) {
    CRYPTO_MICHAEL_Add(&Ctx, reinterpret_cast<const uint8_t*>(Msg.data()) + i,
                       (uint32_t)std::min(k, Msg.size() - i));
  }
  uint8_t abMic[8];
  CRYPTO_MICHAEL_Final(&Ctx, abMic, 8);
  EXPECT_EQ(ToHex(abMic, 8), Whole);
  EXPECT_EQ(_Mic(Key, Msg, 3), Whole.substr(0, 6));
  EXPECT_EQ(_Mic(Key, Msg, 12), Whole);  // clamped to 8
  CRYPTO_MICHAEL_InitEx(&Ctx, nullptr, Key.data(), 8, 0);
  CRYPTO_MICHAEL_Add(&Ctx, reinterpret_cast<const uint8_t*>(Msg.data()), (uint32_t)Msg.size());
  // No final ran here, so Kill alone has to clear the state.
  CRYPTO_MICHAEL_Kill(&Ctx);
  EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), sizeof(Ctx)), std::string(2 * sizeof(Ctx), '0'));
}

TEST(CryptoMichaelDeathTest, KeyLengthOtherThanEightPanics) {
  for (uint32_t n : {0u, 7u, 9u, 16u}) {
    // The panic ends the process, so each length runs in a child whose exit code and stderr are
    // matched.
    EXPECT_EXIT(
        {
          uint8_t abKey[16] = {0};
          CRYPTO_MICHAEL_CONTEXT Ctx;
          CRYPTO_MICHAEL_Init(&Ctx, abKey, n, 0);
        },
        testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.")
        << n;
  }
}

}  // namespace
