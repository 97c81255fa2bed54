/*
 * The frame: selection rules, the block accumulator, the output writer, the
 * byte-string helpers, GF(2^128), entropy, CRYPTO_Init and the panic exit.
 */
#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_TestUtil.h"

#include "SYS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

/* Fake cipher tables: each select counts its calls and accepts one key length. */
int _aSelectCalls[2];
// Declared ahead because each table points to its select function and that function returns the
// address of its table.
const CRYPTO_CIPHER_API* _SelectPrimary(uint32_t KeyLen);
const CRYPTO_CIPHER_API* _SelectSecondary(uint32_t KeyLen);
// Only the select entry is filled in. Selection must not call through the other pointers, which
// are null.
const CRYPTO_CIPHER_API _FakePrimary = {16, _SelectPrimary, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
const CRYPTO_CIPHER_API _FakeSecondary = {16, _SelectSecondary, nullptr, nullptr, nullptr, nullptr, nullptr, {}};
const CRYPTO_CIPHER_API* _SelectPrimary(uint32_t KeyLen) {
  _aSelectCalls[0]++;
  return KeyLen == 16 ? &_FakePrimary : nullptr;
}
// Accepts every length except 99. That lets 32 reach the fallback after the primary declines,
// while 99 is refused by both.
const CRYPTO_CIPHER_API* _SelectSecondary(uint32_t KeyLen) {
  _aSelectCalls[1]++;
  return KeyLen != 99 ? &_FakeSecondary : nullptr;
}

TEST(CryptoSelect, CipherPrimaryFirstSecondaryAsFallback) {
  struct {
    const CRYPTO_CIPHER_API* pPrimary;
    const CRYPTO_CIPHER_API* pSecondary;
    uint32_t KeyLen;
    const CRYPTO_CIPHER_API* pExpected;
    int PrimaryCalls, SecondaryCalls;
  } aCase[] = {
    {&_FakePrimary, &_FakeSecondary, 16, &_FakePrimary, 1, 0},    // primary accepts: secondary never asked
    {&_FakePrimary, &_FakeSecondary, 32, &_FakeSecondary, 1, 1},  // primary declines
    {&_FakePrimary, nullptr, 32, nullptr, 1, 0},                  // declined, no fallback
    {nullptr, &_FakeSecondary, 16, &_FakeSecondary, 0, 1},        // empty primary
    {&_FakePrimary, &_FakeSecondary, 99, nullptr, 1, 1},          // both decline
    {nullptr, nullptr, 16, nullptr, 0, 0},                        // empty pair
  };
  for (const auto& c : aCase) {
    // The counters are shared by all cases, so they restart here. The counts catch what the
    // returned pointer cannot: a secondary that was asked although the primary had already
    // accepted.
    _aSelectCalls[0] = _aSelectCalls[1] = 0;
    EXPECT_EQ(CRYPTO_SelectCipher(c.pPrimary, c.pSecondary, c.KeyLen), c.pExpected) << c.KeyLen;
    EXPECT_EQ(_aSelectCalls[0], c.PrimaryCalls) << c.KeyLen;
    EXPECT_EQ(_aSelectCalls[1], c.SecondaryCalls) << c.KeyLen;
  }
}

int _HashSelectCalls;
// Returns its first argument, so the expected result also proves that the primary table is passed
// as the first parameter.
const CRYPTO_HASH_API* _HashSelectSelf(const CRYPTO_HASH_API* pThis, const CRYPTO_HASH_API*) {
  _HashSelectCalls++;
  return pThis;
}
const CRYPTO_HASH_API* _HashSelectNone(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) {
  _HashSelectCalls++;
  return nullptr;
}
const CRYPTO_HASH_API _HashNoSelect = {32, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
const CRYPTO_HASH_API _HashSelf = {32, _HashSelectSelf, nullptr, nullptr, nullptr, nullptr, nullptr};
const CRYPTO_HASH_API _HashDeclines = {32, _HashSelectNone, nullptr, nullptr, nullptr, nullptr, nullptr};
// Same contents as _HashNoSelect; the two are told apart only by address, which is why the test
// compares pointers.
const CRYPTO_HASH_API _HashOther = {32, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST(CryptoSelect, HashRules) {
  struct {
    const CRYPTO_HASH_API* pPrimary;
    const CRYPTO_HASH_API* pSecondary;
    const CRYPTO_HASH_API* pExpected;
    int Calls;
  } aCase[] = {
    {nullptr, &_HashOther, &_HashOther, 0},        // no primary: the secondary
    {nullptr, nullptr, nullptr, 0},                // empty pair
    {&_HashNoSelect, &_HashOther, &_HashNoSelect, 0},  // primary without select, not asked
    {&_HashSelf, &_HashOther, &_HashSelf, 1},      // primary's select result
    {&_HashDeclines, &_HashOther, &_HashOther, 1}, // select null: the secondary
  };
  for (const auto& c : aCase) {
    // The count separates a primary that is taken without being asked (0 calls) from one whose
    // select function chose itself (1 call), since both cases return the primary.
    _HashSelectCalls = 0;
    EXPECT_EQ(CRYPTO_SelectHash(c.pPrimary, c.pSecondary), c.pExpected);
    EXPECT_EQ(_HashSelectCalls, c.Calls);
  }
}

/* Feeds the pieces to the accumulator (block size 4) and records each block
 * handed out: 'D' = pointer into the data, 'B' = the buffer, then its bytes. */
std::string _Blocks(bool Lazy, const std::vector<std::string>& aPiece, uint32_t* pCount) {
  // Must hold one whole block, matching the size 4 passed to the calls below.
  uint8_t abBuf[4];
  CRYPTO_BLOCKBUF Acc;
  CRYPTO_BLOCKBUF_Init(&Acc, abBuf);
  std::string Out;
  for (const std::string& s : aPiece) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    const uint8_t* pEnd = p + s.size();
    uint32_t n = (uint32_t)s.size();
    const uint8_t* pBlock;
    // Each call advances p and lowers n by what it consumed, and returns null once it has no block
    // to hand out. The pointer must be used before the next call, because the buffer is filled
    // again for later blocks.
    while ((pBlock = Lazy ? CRYPTO_BLOCKBUF_NextLazy(&Acc, &p, &n, 4) : CRYPTO_BLOCKBUF_Next(&Acc, &p, &n, 4))) {
      bool InData = pBlock >= reinterpret_cast<const uint8_t*>(s.data()) && pBlock < pEnd;
      // A question mark marks a pointer that is neither in the current piece nor at the start of
      // the buffer; no expected string contains one, so such a pointer fails the comparison.
      Out += (InData ? "D" : (pBlock == abBuf ? "B" : "?")) + std::string(reinterpret_cast<const char*>(pBlock), 4) + " ";
    }
    // Null must mean that the piece is used up: leftover bytes now sit in the buffer, and the
    // caller may release its data.
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(p, pEnd);
  }
  *pCount = Acc.Count;
  return Out;
}

TEST(CryptoBlockBuf, NextAndNextLazyTables) {
  struct {
    bool Lazy;
    std::vector<std::string> aPiece;
    const char* sExpected;
    uint32_t Count;
  } aCase[] = {
    {false, {"abcd"}, "Dabcd ", 0},                 // a whole block straight from the data
    {false, {"abcdefghij"}, "Dabcd Defgh ", 2},
    {false, {"ab", "cdef"}, "Babcd ", 2},           // partial first: through the buffer
    {false, {"ab", "cd", "efgh"}, "Babcd Defgh ", 0},
    {false, {"", "abc", ""}, "", 3},
    {true, {"abcd"}, "", 4},                        // the last block stays buffered
    {true, {"abcdefgh"}, "Dabcd ", 4},
    {true, {"abcd", "e"}, "Babcd ", 1},             // handed out once more data arrives
    {true, {"ab", "cd", ""}, "", 4},
    {true, {"ab", "cdefghi"}, "Babcd Defgh ", 1},
    {true, {"abcdefghi"}, "Dabcd Defgh ", 1},
  };
  // Lazy mode holds back a full block until more data follows, for callers that treat the last
  // block differently. With "ab" then "cdefghi", cd completes the buffer and more follows, so abcd
  // comes from the buffer, efgh comes straight from the data, and i stays with Count 1. After any
  // data a lazy Count is 1 to 4, an eager one 0 to 3.
  for (const auto& c : aCase) {
    uint32_t Count;
    EXPECT_EQ(_Blocks(c.Lazy, c.aPiece, &Count), c.sExpected) << (c.Lazy ? "lazy " : "") << c.aPiece.size();
    EXPECT_EQ(Count, c.Count);
  }
}

TEST(CryptoOutBuf, KeepsWhatFitsAndCountsTheRest) {
  uint8_t abDest[10];
  std::memset(abDest, 0xEE, sizeof(abDest));
  CRYPTO_OUTBUF Out;
  // The capacity is 7 although the array has 10 bytes, so the last three act as a guard that must
  // keep 0xEE.
  CRYPTO_OUTBUF_Init(&Out, abDest, 7);
  const uint8_t abSrc[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(CRYPTO_OUTBUF_Write(&Out, abSrc, 5), 5u);
  EXPECT_EQ(CRYPTO_OUTBUF_Remaining(&Out), 2u);
  // Only two of the five bytes fit; they are still written, and the return value tells the caller
  // how many were taken.
  EXPECT_EQ(CRYPTO_OUTBUF_Write(&Out, abSrc, 5), 2u);
  EXPECT_EQ(CRYPTO_OUTBUF_Remaining(&Out), 0u);
  EXPECT_EQ(CRYPTO_OUTBUF_Write(&Out, abSrc, 3), 0u);
  // Three bytes were refused by the second write and three by the third. The total adds up across
  // calls, so a caller can check once at the end.
  EXPECT_EQ(Out.Refused, 6u);
  EXPECT_EQ(Out.Capacity, 7u);
  EXPECT_EQ(ToHex(abDest, 10), "01020304050102eeeeee");
}

TEST(CryptoBytes, AddAndIncrementBigEndian) {
  struct {
    const char* sIn;
    uint32_t Value;
    const char* sOut;
    int Result;
  } aCase[] = {
    {"ffff", 1, "0000", CRYPTO_ERROR_RANGE},  // wrapped around
    {"ffff", 0, "ffff", 0},                   // by 0: unchanged
    {"00ff", 1, "0100", 0},
    {"000000", 0x1ff, "0001ff", 0},
    {"00ffffff", 0x01000001, "02000000", 0},
    {"ff", 0x100, "ff", CRYPTO_ERROR_RANGE},  // the whole value left the string
    {"", 1, "", CRYPTO_ERROR_RANGE},
  };
  for (const auto& c : aCase) {
    BYTES b = FromHex(c.sIn);
    // Works in place, with the last byte least significant: 00ffffff + 01000001 carries through
    // three bytes to 02000000. A carry out of the first byte, or value bits above the string's
    // length, gives the range error, and the bytes then hold the sum cut to that length.
    EXPECT_EQ(CRYPTO_IncrementBE(b.data(), (uint32_t)b.size(), c.Value), c.Result) << c.sIn;
    EXPECT_EQ(ToHex(b), c.sOut) << c.sIn << " + " << c.Value;
  }
}

/* Reference shift of a big-endian string, one bit at a time. */
unsigned _RefShift(BYTES& b, unsigned Bits, bool Left) {
  // Collects the bits pushed out, in the layout the library functions return. For 8001 shifted by
  // 2, left pushes out 1 then 0 and gives binary 10, while right pushes out 1 then 0 and gives
  // binary 01.
  unsigned Out = 0;
  for (unsigned k = 0; k < Bits; k++) {
    unsigned Carry = 0;
    if (Left) {
      // A left shift carries towards the first byte, so it starts at the last one; the right shift
      // below runs the other way. The wrong direction would use a carry before it was computed.
      for (size_t i = b.size(); i-- > 0;) {
        unsigned v = b[i];
        b[i] = (uint8_t)((v << 1) | Carry);
        Carry = v >> 7;
      }
    } else {
      for (size_t i = 0; i < b.size(); i++) {
        unsigned v = b[i];
        b[i] = (uint8_t)((v >> 1) | (Carry << 7));
        Carry = v & 1;
      }
    }
    // On the left the first bit out is the most significant, so earlier bits move up. On the right
    // the first bit out is the least significant, so bit k goes to position k.
    Out = Left ? (Out << 1) | Carry : Out | (Carry << k);
  }
  return Out;
}

TEST(CryptoBytes, ShiftEdgesAndAgreementWithBitwiseReference) {
  BYTES b = FromHex("8001");
  // 8001 loses its top bit, which is returned as 1, and the low bit moves up to give 0002.
  EXPECT_EQ(CRYPTO_ShiftLeftBits(b.data(), 2, 1), 1u);
  EXPECT_EQ(ToHex(b), "0002");
  b = FromHex("00000000000000000000000000000001");
  EXPECT_EQ(CRYPTO_ShiftRightBits(b.data(), 16, 1), 1u);
  EXPECT_EQ(ToHex(b), "00000000000000000000000000000000");
  b = FromHex("a1b2c3d4e5f60718293a4b5c6d7e8f9c");
  // A shift by 8 is the largest used here: every byte moves one place, and the whole last byte is
  // returned.
  EXPECT_EQ(CRYPTO_ShiftRightBits(b.data(), 16, 8), 0x9cu);
  EXPECT_EQ(ToHex(b), "00a1b2c3d4e5f60718293a4b5c6d7e8f");
  // The lengths lie on both sides of 16 so that a special path for 16-byte blocks and a general
  // one would both be compared with the reference.
  for (size_t Len : {1, 2, 15, 16, 17}) {
    for (unsigned Bits = 0; Bits <= 8; Bits++) {
      for (bool Left : {false, true}) {
        // Both copies start equal, because each shift works in place. Len * 16 + Bits is distinct
        // for each pair of length and shift, since Bits stays below 16.
        BYTES x = Pattern(Len, (uint32_t)(Len * 16 + Bits)), y = x;
        unsigned Got = Left ? CRYPTO_ShiftLeftBits(x.data(), (uint32_t)Len, Bits)
                            : CRYPTO_ShiftRightBits(x.data(), (uint32_t)Len, Bits);
        unsigned Want = _RefShift(y, Bits, Left);
        EXPECT_EQ(Got, Want) << Len << " " << Bits << " " << Left;
        EXPECT_EQ(ToHex(x), ToHex(y)) << Len << " " << Bits << " " << Left;
      }
    }
  }
}

TEST(CryptoBytes, WipeXorAndConstantTimeCompare) {
  uint8_t ab[4] = {1, 2, 3, 4};
  CRYPTO_Wipe(ab, 0);
  EXPECT_EQ(ToHex(ab, 4), "01020304");
  // Wipes only the middle two bytes; the neighbours on both sides must survive.
  CRYPTO_Wipe(ab + 1, 2);
  EXPECT_EQ(ToHex(ab, 4), "01000004");
  // Covers nothing, less than 16 bytes, exactly 16, and whole blocks with a tail, where an
  // implementation working on wider units could drop or overrun bytes.
  for (uint32_t n : {0u, 1u, 15u, 16u, 17u, 33u, 40u}) {
    BYTES a = Pattern(n, 1), b = Pattern(n, 2), Want(n);
    for (uint32_t i = 0; i < n; i++) {
      // Computed before the call, since CRYPTO_XorBytes writes its result over a.
      Want[i] = a[i] ^ b[i];
    }
    CRYPTO_XorBytes(a.data(), b.data(), n);
    EXPECT_EQ(a, Want) << n;
  }
  BYTES x = Pattern(32, 3), y = x;
  // Equal gives 1 and different gives 0, the opposite sense to memcmp. Zero bytes count as equal.
  EXPECT_EQ(CRYPTO_MemEqualCT(x.data(), y.data(), 32), 1);
  EXPECT_EQ(CRYPTO_MemEqualCT(x.data(), y.data(), 0), 1);
  for (size_t i : {0, 17, 31}) {
    y = x;
    // A single flipped top bit in the first, a middle or the last byte must be noticed, so no
    // position may be skipped and no high bit lost when differences are combined. Only the answer
    // is tested, not the timing.
    y[i] ^= 0x80;
    EXPECT_EQ(CRYPTO_MemEqualCT(x.data(), y.data(), 32), 0) << i;
  }
}

TEST(CryptoGF128, OneIsTheIdentityAndProductsMatchBitwiseReference) {
  // In this bit order the first bit of the first byte is the coefficient of x^0, so the field's
  // one is 80 followed by zeros rather than a trailing 01.
  BYTES One = FromHex("80000000000000000000000000000000");
  std::vector<BYTES> aA, aB;
  // The reference walks y from its first bit and adds the current multiple of x where the bit is
  // set. Multiplying by x is a right shift here; a bit that falls off the end is folded back in by
  // R.
  std::string Program = "def mul(x, y):\n"
                        "    R = 0xE1 << 120\n"
                        "    z, v = 0, x\n"
                        "    for i in range(128):\n"
                        "        if (y >> (127 - i)) & 1: z ^= v\n"
                        "        v = (v >> 1) ^ R if v & 1 else v >> 1\n"
                        "    return z\n";
  for (uint32_t k = 0; k < 8; k++) {
    aA.push_back(Pattern(16, 100 + k));
    // Pair 0 multiplies by one, so the Python reference itself is also checked against the
    // identity.
    aB.push_back(k == 0 ? One : Pattern(16, 200 + k));
    // One printed line per pair keeps the output in step with the arrays and needs only a single
    // Python run.
    Program += "print('%032x' % mul(0x" + ToHex(aA.back()) + ", 0x" + ToHex(aB.back()) + "))\n";
  }
  std::vector<std::string> aWant = RunPython(Program);
  // Fatal because the loop below indexes aWant; a missing interpreter or a script error would
  // leave too few lines.
  ASSERT_EQ(aWant.size(), aA.size()) << "python3 reference failed";
  for (size_t k = 0; k < aA.size(); k++) {
    uint8_t abOut[16];
    CRYPTO_GF128_Multiply(abOut, aA[k].data(), aB[k].data());
    EXPECT_EQ(ToHex(abOut, 16), aWant[k]) << k;
    BYTES InPlace = aA[k];
    // The output overlaps the first operand, so the function must not overwrite input it has still
    // to read.
    CRYPTO_GF128_Multiply(InPlace.data(), InPlace.data(), aB[k].data());  // output = a
    EXPECT_EQ(ToHex(InPlace), aWant[k]) << k;
    CRYPTO_GF128_Multiply(abOut, aA[k].data(), One.data());
    EXPECT_EQ(ToHex(abOut, 16), ToHex(aA[k])) << k;
  }
}

/* Injected 32-bit source: counts draws, hands out 0x04030201, 0x08070605, ... */
int _Draws;
int _CountingSource(uint32_t* pValue) {
  // Depends on _Draws being reset beforehand: draw 0 then gives bytes 1 to 4, draw 1 gives 5 to 8,
  // so each output byte shows which draw it came from and at which position.
  uint32_t b = 4 * (uint32_t)_Draws++;
  *pValue = (b + 1) | (b + 2) << 8 | (b + 3) << 16 | (b + 4) << 24;
  return 0;
}
int _FailingSource(uint32_t*) {
  return -1;
}

TEST(CryptoEntropy, FourBytesPerDrawLowByteFirst) {
  SYS_TEST_SetRandomSource(_CountingSource);
  struct {
    uint32_t NumBytes;
    int Draws;
    const char* sOut;
  } aCase[] = {
    {0, 0, ""},
    {3, 1, "010203"},
    {4, 1, "01020304"},
    {5, 2, "0102030405"},  // the second draw's low byte, its surplus dropped
    {9, 3, "010203040506070809"},
  };
  for (const auto& c : aCase) {
    _Draws = 0;
    // The extra byte catches an overrun when the last draw is only partly used, and leaves a real
    // buffer for the request of 0 bytes.
    BYTES b(c.NumBytes + 1, 0xEE);
    CRYPTO_ENTROPY_Get(b.data(), c.NumBytes);
    // Draws are the byte count divided by four, rounded up: 9 bytes take 3 draws, and the last
    // supplies one byte.
    EXPECT_EQ(_Draws, c.Draws) << c.NumBytes;
    EXPECT_EQ(ToHex(b), std::string(c.sOut) + "ee") << c.NumBytes;
  }
  SYS_TEST_SetRandomSource(nullptr);
}

TEST(CryptoEntropyDeathTest, FailingSourcePanics) {
  // EXPECT_EXIT runs the block in a child process, so the failing source set there does not stay
  // installed in the test process. The exit code and the message on stderr must both match.
  EXPECT_EXIT(
      {
        SYS_TEST_SetRandomSource(_FailingSource);
        uint8_t ab[8];
        CRYPTO_ENTROPY_Get(ab, 8);
      },
      testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.");
}

TEST(CryptoInit, SecondInitInstallsAndDrawsNothing) {
  SYS_TEST_SetRandomSource(_CountingSource);
  _Draws = 0;
  // Together with the exact init count below, this needs a process in which CRYPTO_Init has not
  // run yet.
  EXPECT_EQ(CRYPTO_GetBanner(), nullptr);
  CRYPTO_Init();
  // Recorded rather than compared with a fixed number: what matters is that the second call adds
  // no draws, not how many the first one makes.
  int FirstDraws = _Draws;
  EXPECT_STREQ(CRYPTO_GetBanner(), "Kovren Ciphra V24401");
  EXPECT_EQ(CRYPTO_RNG_GetEntropySource(), &CRYPTO_RNG_ENTROPY_SYSTEM);
  // Replace a pair: a second Init must not install the defaults again.
  static const CRYPTO_HASH_API Other = CRYPTO_SHA256_SW;
  // Other has the same contents as the default table but its own address, so a second install of
  // the defaults would show up in Ctx.pAPI. It is static because the installed pointer is kept
  // after this call.
  CRYPTO_SHA256_Install(&Other, nullptr);
  CRYPTO_Init();
  EXPECT_EQ(_Draws, FirstDraws);
  // The counter counts calls, not installations, so it rises even when the call changes nothing.
  EXPECT_EQ(CRYPTO_GetInitCount(), 2u);
  CRYPTO_SHA256_CONTEXT Ctx;
  CRYPTO_SHA256_Init(&Ctx);
  EXPECT_EQ(Ctx.pAPI, &Other);
  SYS_TEST_SetRandomSource(nullptr);
}

TEST(CryptoInit, RacingFirstCallsInstallOnceAndCountEveryCall) {
  SYS_TEST_SetRandomSource(_CountingSource);
  _Draws = 0;
  std::vector<std::thread> aThread;
  for (int i = 0; i < 8; i++) {
    aThread.emplace_back([] {
      CRYPTO_Init();
      uint8_t abDigest[32];
      // An empty hash pair panics, so a thread returning from CRYPTO_Init before the tables are in
      // place would end the process here. The input length is 0, so the unset array is only
      // written to.
      CRYPTO_SHA256_Calc(abDigest, 32, abDigest, 0);  // usable as soon as CRYPTO_Init returns
    });
  }
  for (std::thread& t : aThread) {
    t.join();
  }
  // All eight calls are counted whichever thread did the installation. The value is exact only if
  // nothing in this process called CRYPTO_Init earlier.
  EXPECT_EQ(CRYPTO_GetInitCount(), 8u);
  // Read after the joins, when no thread can still be drawing. The ninth call below must leave it
  // unchanged.
  int Draws = _Draws;
  CRYPTO_Init();
  EXPECT_EQ(_Draws, Draws);
  SYS_TEST_SetRandomSource(nullptr);
}

TEST(CryptoInit, DefaultsInstallAesSha1Sha256Only) {
  CRYPTO_Init();
  CRYPTO_SHA1_CONTEXT S1;
  CRYPTO_SHA256_CONTEXT S256;
  CRYPTO_AES_CONTEXT Aes;
  uint8_t abKey[16] = {0};
  CRYPTO_SHA1_Init(&S1);
  CRYPTO_SHA256_Init(&S256);
  CRYPTO_AES_InitEncrypt(&Aes, abKey, 16);
  EXPECT_EQ(S1.pAPI, &CRYPTO_SHA1_SW);
  EXPECT_EQ(S256.pAPI, &CRYPTO_SHA256_SW);
  EXPECT_EQ(Aes.pAPI, &CRYPTO_AES_SW);
  // SHA-384 works on the SHA-512 context, and CRYPTO_Init installs no default for it, so
  // initialising it panics. Callers that need it must install a table first.
  EXPECT_EXIT(
      {
        CRYPTO_SHA512_CONTEXT Ctx;
        CRYPTO_SHA384_Init(&Ctx);
      },
      testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.");
}

TEST(CryptoPanicDeathTest, EmptyPairsBadKeysAndDeadContextsPanic) {
  // Before CRYPTO_Init every pair is empty.
  EXPECT_EXIT(
      {
        CRYPTO_SHA256_CONTEXT Ctx;
        CRYPTO_SHA256_Init(&Ctx);
      },
      testing::ExitedWithCode(100), "^CRYPTO: panic, system halted\\.\n$");
  EXPECT_EXIT(
      {
        CRYPTO_AES_CONTEXT Ctx;
        uint8_t abKey[16] = {0};
        CRYPTO_AES_InitEncrypt(&Ctx, abKey, 16);
      },
      testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.");
  // The lambdas capture nothing, so they convert to plain function pointers. Those that need
  // installed tables call CRYPTO_Init themselves, because the parent process has not, and what a
  // child installs is lost when it exits.
  struct {
    const char* sWhat;
    void (*pfRun)();
  } aCase[] = {
    {"AES key of 20 bytes",
     [] {
       CRYPTO_Init();
       CRYPTO_AES_CONTEXT Ctx;
       uint8_t abKey[32] = {0};
       // AES keys are 16, 24 or 32 bytes long. The array has 32 bytes, so it is the stated length
       // that is refused, not a short buffer.
       CRYPTO_AES_InitDecrypt(&Ctx, abKey, 20);
     }},
    {"AES key of 0 bytes",
     [] {
       CRYPTO_Init();
       CRYPTO_AES_CONTEXT Ctx;
       uint8_t abKey[32] = {0};
       CRYPTO_AES_InitEncrypt(&Ctx, abKey, 0);
     }},
    {"add to a finished hash",
     [] {
       CRYPTO_Init();
       CRYPTO_SHA256_CONTEXT Ctx;
       uint8_t abDigest[32];
       CRYPTO_SHA256_Init(&Ctx);
       CRYPTO_HASH_Final(&Ctx, abDigest, 32);
       // CRYPTO_HASH_Final ends the context. Adding more data needs a new Init; otherwise the call
       // panics instead of hashing from a stale state.
       CRYPTO_HASH_Add(&Ctx, abDigest, 1);
     }},
    {"encrypt with a killed context",
     [] {
       CRYPTO_Init();
       CRYPTO_AES_CONTEXT Ctx;
       uint8_t abBlock[16] = {0};
       CRYPTO_AES_InitEncrypt(&Ctx, abBlock, 16);
       CRYPTO_AES_Kill(&Ctx);
       // A killed context must not be used again: the call has to stop here instead of encrypting
       // without a valid key.
       CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);
     }},
    {"shift by 9 bits",
     [] {
       // No CRYPTO_Init is needed, since the shift uses no installed table. Nine is one past the
       // largest shift accepted in the tests above.
       uint8_t ab[2] = {0};
       CRYPTO_ShiftLeftBits(ab, 2, 9);
     }},
  };
  for (const auto& c : aCase) {
    EXPECT_EXIT(c.pfRun(), testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.") << c.sWhat;
  }
}

TEST(CryptoTables, EntriesAndShapes) {
  // The context shapes of the SHA family on LP64, and the tables' entry counts.
  EXPECT_EQ(sizeof(CRYPTO_SHA1_CONTEXT), 120u);
  EXPECT_EQ(sizeof(CRYPTO_SHA256_CONTEXT), 128u);
  EXPECT_EQ(sizeof(CRYPTO_SHA512_CONTEXT), 224u);
  EXPECT_EQ(sizeof(CRYPTO_CIPHER_API) / 8, 14u);
  // Dividing by 8 counts pointer-sized slots on LP64. The hash table has seven, one number padded
  // to 8 bytes plus six pointers, which matches the seven initialisers of the fake tables above.
  EXPECT_EQ(sizeof(CRYPTO_HASH_API) / 8, 7u);
  EXPECT_EQ(sizeof(CRYPTO_MAC_API) / 8, 6u);
  EXPECT_EQ(sizeof(CRYPTO_RNG_API) / 8, 4u);
  EXPECT_EQ(sizeof(CRYPTO_MEM_API) / 8, 4u);
}

/* A model allocator for the memory calls. */
int _aMemCalls[3];
// Always fails, so a CRYPTO_MEM_Realloc that went through this entry instead of the realloc one
// would trip the null check in the test.
void* _Alloc(void*, uint32_t) { return nullptr; }
void _Free(void* pPool, void* p) {
  _aMemCalls[0]++;
  // The pool is the counter array's own address, which proves that the context's pool pointer
  // reaches the allocator unchanged.
  EXPECT_EQ(pPool, &_aMemCalls);
  std::free(p);
}
void* _Realloc(void* pPool, void* p, uint32_t n) {
  _aMemCalls[1]++;
  EXPECT_EQ(pPool, &_aMemCalls);
  // Size 0 is handled explicitly because C libraries differ in what realloc does with it; here it
  // frees the block and returns null.
  if (n == 0) {
    std::free(p);
    return nullptr;
  }
  return std::realloc(p, n);
}
uint32_t _BlockSize(void*) {
  _aMemCalls[2]++;
  return 64;
}

TEST(CryptoMem, CallsTheBoundAllocatorOrAnswersEmpty) {
  const CRYPTO_MEM_API Full = {_Alloc, _Free, _Realloc, _BlockSize};
  const CRYPTO_MEM_API Bare = {_Alloc, _Free, nullptr, nullptr};
  CRYPTO_MEM_CONTEXT Mem = {&Full, 0, &_aMemCalls};
  // With a null pointer, realloc acts as a first allocation, so one entry serves both to create
  // and to grow a block.
  void* p = CRYPTO_MEM_Realloc(&Mem, nullptr, 16);
  ASSERT_NE(p, nullptr);
  p = CRYPTO_MEM_Realloc(&Mem, p, 32);
  EXPECT_EQ(CRYPTO_MEM_GetBlockSize(&Mem), 64u);
  CRYPTO_MEM_Free(&Mem, p);
  EXPECT_EQ(_aMemCalls[0], 1);
  // One call to create the block and one to grow it from 16 to 32 bytes. The counters are never
  // reset, so the expected values assume they start at zero.
  EXPECT_EQ(_aMemCalls[1], 2);
  EXPECT_EQ(_aMemCalls[2], 1);
  // The last two entries of this table are null. The wrappers must test for that before calling,
  // answering null for a realloc and 0 for the block size.
  CRYPTO_MEM_CONTEXT BareMem = {&Bare, 0, &_aMemCalls};
  EXPECT_EQ(CRYPTO_MEM_Realloc(&BareMem, nullptr, 16), nullptr);
  EXPECT_EQ(CRYPTO_MEM_GetBlockSize(&BareMem), 0u);
}

}  // namespace
