/*
 * The hashes beyond SHA: the Keccak sponge's padding and lane staging, the
 * BLAKE2 lazy block, keyed BLAKE2 against python, gets that leave the
 * context running, clamped outputs, MD5+SHA-1 splitting, and kills that
 * wipe exactly their own context (BLAKE2b is 8 bytes longer than the SHA-512
 * shape). Digests of many lengths are compared with openssl and python by
 * oracle_hashes.py; here the behaviours that a digest alone hides.
 */
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_KECCAK.h"
#include "CRYPTO_MD5.h"
#include "CRYPTO_RIPEMD160.h"
#include "CRYPTO_SHA3.h"
#include "CRYPTO_SM3.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Looks at the internal state and context handling of the hashes, where a right digest alone would
// not show a mistake. Keccak and BLAKE2 tests read counters, lanes and fill levels directly, while
// a table of descriptors lets the general tests run init, add, get and kill on ten hashes in raw
// storage. Get is expected to leave the context usable, so tests add data after it, and kill has
// to zero the context and leave the bytes behind it alone. The fixture installs implementations
// before each of its tests; the Keccak and death tests run without it.
class CryptoHashState : public testing::Test {
 protected:
  void SetUp() override {
    CRYPTO_Init();
    CRYPTO_InstallAll();
  }
};

/* Caller storage for any hash context, with guard bytes behind it. */
struct alignas(16) Storage {
  uint8_t ab[512];
};

struct Hash {
  const char* sName;
  const CRYPTO_HASH_API* pDesc;  /* true digest size */
  size_t ContextSize;
};

const Hash _aHash[] = {
  {"md5", &CRYPTO_HASH_DESC_MD5, sizeof(CRYPTO_MD5_CONTEXT)},
  {"md5-sha1", &CRYPTO_HASH_DESC_MD5SHA1, sizeof(CRYPTO_MD5SHA1_CONTEXT)},
  {"ripemd160", &CRYPTO_HASH_DESC_RIPEMD160, sizeof(CRYPTO_RIPEMD160_CONTEXT)},
  {"sha3-224", &CRYPTO_HASH_DESC_SHA3_224, sizeof(CRYPTO_SHA3_CONTEXT)},
  {"sha3-256", &CRYPTO_HASH_DESC_SHA3_256, sizeof(CRYPTO_SHA3_CONTEXT)},
  {"sha3-384", &CRYPTO_HASH_DESC_SHA3_384, sizeof(CRYPTO_SHA3_CONTEXT)},
  {"sha3-512", &CRYPTO_HASH_DESC_SHA3_512, sizeof(CRYPTO_SHA3_CONTEXT)},
  {"blake2b512", &CRYPTO_HASH_DESC_BLAKE2B, sizeof(CRYPTO_BLAKE2B_CONTEXT)},
  {"blake2s256", &CRYPTO_HASH_DESC_BLAKE2S, sizeof(CRYPTO_BLAKE2S_CONTEXT)},
  {"sm3", &CRYPTO_HASH_DESC_SM3, sizeof(CRYPTO_SM3_CONTEXT)},
};

// One-shot reference for the piecewise tests. abOut holds 64 bytes, the largest digest in the
// table, and the context is killed before returning since get leaves it alive.
std::string _Digest(const Hash& h, const BYTES& Msg) {
  Storage S;
  uint8_t abOut[64];
  h.pDesc->pfInit(S.ab);
  h.pDesc->pfAdd(S.ab, Msg.data(), (uint32_t)Msg.size());
  h.pDesc->pfGet(S.ab, abOut, (uint32_t)h.pDesc->DigestSize);
  h.pDesc->pfKill(S.ab);
  return ToHex(abOut, h.pDesc->DigestSize);
}

TEST(CryptoKeccak, PaddingOfOneRateMinusOneIsTheSingleByte0x86) {
  // SHA3-256 (rate 136): after 135 bytes the domain byte 0x06 and the final
  // bit 0x80 share the last byte of the rate. Padding must equal absorbing
  // that one byte, 0x86, as the 136th byte (which completes the rate and
  // permutes).
  BYTES Msg = Pattern(135, 1);
  CRYPTO_KECCAK_STATE Padded, Absorbed;
  // The second argument is the capacity in bits: 1600 - 512 = 1088 bits, which is the rate of 136
  // bytes or 17 lanes.
  CRYPTO_KECCAK_Init(&Padded, 512);
  CRYPTO_KECCAK_Absorb(&Padded, Msg.data(), 135);
  CRYPTO_KECCAK_Pad(&Padded, 0x06);
  Msg.push_back(0x86);
  CRYPTO_KECCAK_Init(&Absorbed, 512);
  CRYPTO_KECCAK_Absorb(&Absorbed, Msg.data(), 136);
  EXPECT_EQ(Absorbed.LaneIndex, 0u);
  EXPECT_EQ(0, std::memcmp(Padded.aLane, Absorbed.aLane, sizeof(Padded.aLane)));
  // A full rate permutes in Absorb; the padding then takes a block of its own:
  // 0x06, zeros, 0x80.
  BYTES Full = Pattern(136, 2), Block(136, 0);
  Block[0] = 0x06;
  Block[135] = 0x80;
  CRYPTO_KECCAK_Init(&Padded, 512);
  CRYPTO_KECCAK_Absorb(&Padded, Full.data(), 136);
  EXPECT_EQ(Padded.LaneIndex, 0u);
  CRYPTO_KECCAK_Pad(&Padded, 0x06);
  Full.insert(Full.end(), Block.begin(), Block.end());
  CRYPTO_KECCAK_Init(&Absorbed, 512);
  // 272 bytes are two whole rates: the message and the hand-made padding block.
  CRYPTO_KECCAK_Absorb(&Absorbed, Full.data(), 272);
  EXPECT_EQ(0, std::memcmp(Padded.aLane, Absorbed.aLane, sizeof(Padded.aLane)));
}

TEST(CryptoKeccak, LanesSplitAcrossCallsGiveTheSameState) {
  BYTES Msg = Pattern(500, 3);
  CRYPTO_KECCAK_STATE Whole, Pieces;
  CRYPTO_KECCAK_Init(&Whole, 448);
  CRYPTO_KECCAK_Absorb(&Whole, Msg.data(), 500);
  // The sizes move the position within a lane: 1 + 7 fill one exactly, 3 + 8 leave 3 bytes over, 0
  // must change nothing, 13 completes the lane again, and 144 is a whole rate at this capacity.
  const uint32_t aPiece[] = {1, 7, 3, 8, 0, 13, 144, 2, 9};
  CRYPTO_KECCAK_Init(&Pieces, 448);
  size_t Pos = 0;
  for (int k = 0; Pos < Msg.size(); k++) {
    uint32_t n = std::min<uint32_t>(aPiece[k % 9], (uint32_t)(Msg.size() - Pos));
    CRYPTO_KECCAK_Absorb(&Pieces, Msg.data() + Pos, n);
    EXPECT_LT(Pieces.Fill, 8u);
    Pos += n;
  }
  EXPECT_EQ(0, std::memcmp(&Whole, &Pieces, sizeof(Whole)));
  // 500 bytes are 62 lanes and 4 bytes; 62 lanes are three rates of 18 and 8 more.
  EXPECT_EQ(Whole.Fill, 500u % 8);
  EXPECT_EQ(Whole.LaneIndex, (500u / 8) % 18);
}

TEST_F(CryptoHashState, Blake2KeepsTheLastWholeBlockUntilMoreDataFollows) {
  struct {
    const CRYPTO_HASH_API* pDesc;
    uint32_t B;
  } aCase[] = {{&CRYPTO_HASH_DESC_BLAKE2B, 128}, {&CRYPTO_HASH_DESC_BLAKE2S, 64}};
  for (const auto& c : aCase) {
    Storage S;
    BYTES Msg = Pattern(2 * c.B + 1, c.B);
    c.pDesc->pfInit(S.ab);
    c.pDesc->pfAdd(S.ab, Msg.data(), c.B);  // exactly one block: not compressed yet
    uint64_t Counter;
    uint32_t Count;
    auto Read = [&] {
      if (c.B == 128) {
        Counter = reinterpret_cast<CRYPTO_BLAKE2B_CONTEXT*>(S.ab)->Counter;
        Count = reinterpret_cast<CRYPTO_BLAKE2B_CONTEXT*>(S.ab)->Acc.Count;
      } else {
        Counter = reinterpret_cast<CRYPTO_BLAKE2S_CONTEXT*>(S.ab)->Counter;
        Count = reinterpret_cast<CRYPTO_BLAKE2S_CONTEXT*>(S.ab)->Acc.Count;
      }
    };
    Read();
    // BLAKE2 marks its last block during compression, so a full block has to wait in the buffer
    // until it is known whether data follows. Counter counts compressed bytes and is still 0,
    // while Count holds all B bytes.
    EXPECT_EQ(Counter, 0u) << c.B;
    EXPECT_EQ(Count, c.B) << c.B;
    uint8_t abOne[64], abLater[64];
    // The get must not finalise the running state. If it compressed the waiting block in place,
    // the byte added next would continue from a finished hash.
    c.pDesc->pfGet(S.ab, abOne, 64);
    c.pDesc->pfAdd(S.ab, Msg.data() + c.B, 1);  // now the buffered block is not the last
    Read();
    EXPECT_EQ(Counter, c.B) << c.B;
    EXPECT_EQ(Count, 1u) << c.B;
    // Brings the total to 2 * B + 1, so a second whole block is compressed and one byte stays for
    // the last.
    c.pDesc->pfAdd(S.ab, Msg.data() + c.B + 1, c.B);
    c.pDesc->pfGet(S.ab, abLater, 64);
    c.pDesc->pfKill(S.ab);
    BYTES One(Msg.begin(), Msg.begin() + c.B), Whole = Msg;
    Storage T;
    uint8_t abWant[64];
    c.pDesc->pfInit(T.ab);
    c.pDesc->pfAdd(T.ab, One.data(), c.B);
    c.pDesc->pfGet(T.ab, abWant, 64);
    EXPECT_EQ(0, std::memcmp(abOne, abWant, c.pDesc->DigestSize));
    c.pDesc->pfInit(T.ab);
    c.pDesc->pfAdd(T.ab, Whole.data(), (uint32_t)Whole.size());
    c.pDesc->pfGet(T.ab, abWant, 64);
    EXPECT_EQ(0, std::memcmp(abLater, abWant, c.pDesc->DigestSize));
    c.pDesc->pfKill(T.ab);
  }
}

TEST_F(CryptoHashState, KeyedBlake2AndShortDigestsMatchPython) {
  // The set-up's key and digest-length parameters, against python's own
  // BLAKE2 (independent of OpenSSL).
  struct {
    int Big;  /* 1: BLAKE2b */
    uint32_t KeyLen, DigestLen, MsgLen;
  } aCase[] = {
    {1, 0, 20, 0},  {1, 1, 64, 3},   {1, 64, 64, 0}, {1, 64, 32, 128}, {1, 17, 48, 129},
    {0, 0, 16, 0},  {0, 1, 32, 64},  {0, 32, 32, 0}, {0, 32, 20, 65},  {0, 7, 1, 200},
  };
  std::string Program = "import _blake2\n";
  std::vector<std::string> Ours;
  // Cases such as a 64-byte key with an empty message make the key block the last block; 128 and
  // 129 message bytes put the end on and just behind a BLAKE2b block.
  for (const auto& c : aCase) {
    BYTES Key = Pattern(c.KeyLen, c.KeyLen + 5), Msg = Pattern(c.MsgLen, c.MsgLen + 9);
    Storage S;
    uint8_t abOut[64];
    if (c.Big) {
      // Setup is not told which implementation to use, so the test stores pAPI itself; the
      // software one is named here and no installed choice is involved.
      reinterpret_cast<CRYPTO_BLAKE2B_CONTEXT*>(S.ab)->pAPI = &CRYPTO_BLAKE2B_SW;
      CRYPTO_BLAKE2B_Setup(S.ab, Key.data(), c.KeyLen, c.DigestLen);
    } else {
      reinterpret_cast<CRYPTO_BLAKE2S_CONTEXT*>(S.ab)->pAPI = &CRYPTO_BLAKE2S_SW;
      CRYPTO_BLAKE2S_Setup(S.ab, Key.data(), c.KeyLen, c.DigestLen);
    }
    CRYPTO_HASH_Add(S.ab, Msg.data(), c.MsgLen);
    CRYPTO_HASH_Final(S.ab, abOut, 64);  // clamped to the digest length
    Ours.push_back(ToHex(abOut, c.DigestLen));
    Program += std::string("print(_blake2.") + (c.Big ? "blake2b" : "blake2s") + "(bytes.fromhex('" + ToHex(Msg) +
               "'), key=bytes.fromhex('" + ToHex(Key) + "'), digest_size=" + std::to_string(c.DigestLen) +
               ").hexdigest())\n";
  }
  std::vector<std::string> Python = RunPython(Program);
  // Without the _blake2 module the counts differ, and the test stops here before the loop indexes
  // Python.
  ASSERT_EQ(Python.size(), Ours.size()) << "python3 with _blake2 is needed";
  for (size_t i = 0; i < Ours.size(); i++) {
    EXPECT_EQ(Ours[i], Python[i]) << i;
  }
}

TEST_F(CryptoHashState, GetsLeaveTheContextRunningAndPiecesAgree) {
  BYTES Msg = Pattern(700, 4);
  for (const Hash& h : _aHash) {
    uint32_t Size = (uint32_t)h.pDesc->DigestSize;
    Storage S;
    uint8_t abA[64], abB[64];
    h.pDesc->pfInit(S.ab);
    h.pDesc->pfAdd(S.ab, Msg.data(), 300);
    h.pDesc->pfGet(S.ab, abA, Size);
    h.pDesc->pfGet(S.ab, abB, Size);
    EXPECT_EQ(0, std::memcmp(abA, abB, Size)) << h.sName << ": get twice";
    EXPECT_EQ(ToHex(abA, Size), _Digest(h, BYTES(Msg.begin(), Msg.begin() + 300))) << h.sName;
    // More data after a get continues the message; byte by byte, then 1-block pieces.
    for (size_t i = 300; i < 400; i++) {
      h.pDesc->pfAdd(S.ab, &Msg[i], 1);
    }
    h.pDesc->pfAdd(S.ab, Msg.data() + 400, 300);
    h.pDesc->pfGet(S.ab, abA, Size);
    EXPECT_EQ(ToHex(abA, Size), _Digest(h, Msg)) << h.sName << ": data after a get";
    h.pDesc->pfKill(S.ab);
  }
}

TEST_F(CryptoHashState, OutputLengthsAreClampedAndFinalWipesExactlyTheContext) {
  for (const Hash& h : _aHash) {
    uint32_t Size = (uint32_t)h.pDesc->DigestSize;
    Storage S;
    std::memset(S.ab, 0xAA, sizeof(S.ab));
    uint8_t abOut[80];
    std::memset(abOut, 0xEE, sizeof(abOut));
    h.pDesc->pfInit(S.ab);
    h.pDesc->pfAdd(S.ab, reinterpret_cast<const uint8_t*>("abc"), 3);
    h.pDesc->pfGet(S.ab, abOut, 80);  // more than the digest: only the digest is written
    EXPECT_EQ(ToHex(abOut, Size), _Digest(h, BYTES{'a', 'b', 'c'})) << h.sName;
    // A guard byte 0xEE prints as two letters e, so for MD5 the 64 bytes after the digest must
    // give 128 of them.
    EXPECT_EQ(ToHex(abOut + Size, 80 - Size), std::string(2 * (80 - Size), 'e')) << h.sName;
    h.pDesc->pfGet(S.ab, abOut, 5);
    h.pDesc->pfKill(S.ab);
    EXPECT_EQ(ToHex(S.ab, h.ContextSize), std::string(2 * h.ContextSize, '0')) << h.sName;
    // 0xAA prints as aa; sixteen guard bytes are enough to catch a kill made for a context 8 bytes
    // longer.
    EXPECT_EQ(ToHex(S.ab + h.ContextSize, 16), std::string(32, 'a')) << h.sName << ": wiped past the context";
  }
  // The SHA-512 shape is 8 bytes shorter than BLAKE2b: its wipe leaves the tail.
  EXPECT_EQ(sizeof(CRYPTO_BLAKE2B_CONTEXT), 232u);
  EXPECT_EQ(sizeof(CRYPTO_SHA512_CONTEXT), 224u);
  EXPECT_EQ(sizeof(CRYPTO_BLAKE2S_CONTEXT), 136u);
  EXPECT_EQ(sizeof(CRYPTO_SHA3_CONTEXT), 232u);
}

TEST_F(CryptoHashState, Md5Sha1SplitsTheOutputLength) {
  BYTES Msg = Pattern(77, 5);
  uint8_t abMd5[16], abSha1[20];
  CRYPTO_MD5_Calc(abMd5, 16, Msg.data(), 77);
  CRYPTO_SHA1_Calc(abSha1, 20, Msg.data(), 77);
  std::string Both = ToHex(abMd5, 16) + ToHex(abSha1, 20);
  // 0 writes nothing, 10 stops inside MD5, 16 ends it, 17 adds the first SHA-1 byte, 36 is the
  // full pair and 40 is clamped to 36.
  for (uint32_t n : {0u, 10u, 16u, 17u, 36u, 40u}) {
    CRYPTO_MD5SHA1_CONTEXT Ctx;
    uint8_t abOut[48];
    std::memset(abOut, 0xEE, sizeof(abOut));
    CRYPTO_MD5SHA1_Init(&Ctx);
    CRYPTO_MD5SHA1_Add(&Ctx, Msg.data(), 77);
    CRYPTO_MD5SHA1_Get(&Ctx, abOut, n);
    CRYPTO_MD5SHA1_Kill(&Ctx);
    uint32_t k = std::min(n, 36u);
    EXPECT_EQ(ToHex(abOut, k), Both.substr(0, 2 * k)) << n;
    EXPECT_EQ(abOut[k], 0xEE) << n;
  }
}

TEST_F(CryptoHashState, Md5PaddingAroundTheLengthField) {
  // 55 bytes: 0x80 and the length fit the block; 56: one more block.
  struct {
    uint32_t Len;
    const char* sWant;  /* python _md5 */
  } aCase[] = {
    {55, "ef1772b6dff9a122358552954ad0df65"},
    {56, "3b0c8ac703f828b04c6c197006d17218"},
    {63, "b06521f39153d618550606be297466d5"},
    {64, "014842d480b571495a4a0363793f7367"},
  };
  // Padding needs one byte 0x80 and 8 length bytes: 55 + 9 = 64 fits one block, 56 + 9 = 65 does
  // not. At 64 the padding fills a block of its own.
  for (const auto& c : aCase) {
    BYTES Msg(c.Len, 'a');
    uint8_t abOut[16];
    CRYPTO_MD5_Calc(abOut, 16, Msg.data(), c.Len);
    EXPECT_EQ(ToHex(abOut, 16), c.sWant) << c.Len;
  }
}

TEST_F(CryptoHashState, Ripemd160StartsFromTheSha1ValuesButDiffers) {
  CRYPTO_RIPEMD160_CONTEXT R;
  CRYPTO_SHA1_CONTEXT S;
  CRYPTO_RIPEMD160_Init(&R);
  CRYPTO_SHA1_Init(&S);
  // Equal start values make the state look alike, so pAPI is what tells the two contexts apart.
  EXPECT_EQ(0, std::memcmp(R.aH, S.aH, sizeof(R.aH)));
  EXPECT_NE(R.pAPI, S.pAPI);
  uint8_t abR[20], abS[20];
  CRYPTO_HASH_Final(&R, abR, 20);
  CRYPTO_HASH_Final(&S, abS, 20);
  EXPECT_NE(ToHex(abR, 20), ToHex(abS, 20));
}

// Unless implementations are installed, init has to panic; the parameter cases call Setup directly
// and need no CRYPTO_Init, since the lengths themselves are refused.
TEST(CryptoHashStateDeathTest, EmptyPairsAndBadBlake2ParametersPanic) {
  struct {
    const char* sWhat;
    void (*pfRun)();
  } aCase[] = {
    {"MD5 without its pair", [] { CRYPTO_Init(); CRYPTO_MD5_CONTEXT C; CRYPTO_MD5_Init(&C); }},
    {"SHA3-256 without its pair", [] { CRYPTO_Init(); CRYPTO_SHA3_CONTEXT C; CRYPTO_SHA3_256_Init(&C); }},
    {"BLAKE2b without its pair", [] { CRYPTO_Init(); CRYPTO_BLAKE2B_CONTEXT C; CRYPTO_BLAKE2B_Init(&C); }},
    {"SM3 without its pair", [] { CRYPTO_Init(); CRYPTO_SM3_CONTEXT C; CRYPTO_SM3_Init(&C); }},
    {"MD5+SHA-1 without MD5", [] { CRYPTO_Init(); CRYPTO_MD5SHA1_CONTEXT C; CRYPTO_MD5SHA1_Init(&C); }},
    {"BLAKE2b digest of 65 bytes", [] { CRYPTO_BLAKE2B_CONTEXT C; CRYPTO_BLAKE2B_Setup(&C, nullptr, 0, 65); }},
    {"BLAKE2s digest of 0 bytes", [] { CRYPTO_BLAKE2S_CONTEXT C; CRYPTO_BLAKE2S_Setup(&C, nullptr, 0, 0); }},
    {"BLAKE2s key of 33 bytes",
     [] {
       uint8_t abKey[33] = {0};
       CRYPTO_BLAKE2S_CONTEXT C;
       CRYPTO_BLAKE2S_Setup(&C, abKey, 33, 32);
     }},
  };
  for (const auto& c : aCase) {
    // EXPECT_EXIT runs the case in a child process, so a halt does not end the test program; exit
    // code and message on stderr must both match.
    EXPECT_EXIT(c.pfRun(), testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.") << c.sWhat;
  }
}

}  // namespace
