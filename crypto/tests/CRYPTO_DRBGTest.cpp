/*
 * DRBG mechanisms and generator descriptors: the committed CAVP no-reseed
 * cases, short counts as prefixes that leave the same state, count 0, the
 * CTR_DRBG derivation function's padding against openssl's CBC and ECB,
 * the entropy each descriptor draws, and what CRYPTO_Init installs.
 */
#include "CRYPTO_DRBG.h"
#include "CRYPTO_RNG.h"
#include "CRYPTO_TestUtil.h"

#include "SYS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Runs all the DRBG mechanisms through one table of untyped adapters and compares them with
// recorded vectors, with each other, with Python and openssl, and with the installed generators.
// The descriptor tests replace the entropy source by a predictable byte stream, then replay the
// same bytes through the plain mechanism and expect equal output. Those source helpers keep
// file-level counters that each user resets first. The fixture initialises the library before each
// of its tests; the last test stands outside it because it observes the first initialisation
// itself.
class CryptoDrbg : public testing::Test {
 protected:
  void SetUp() override {
    CRYPTO_Init();
    CRYPTO_InstallAll();
  }
};

// Room for the state record of any mechanism, with alignment for the widest members. Only the
// first StateSize bytes belong to the record.
struct alignas(16) State {
  uint8_t ab[512];
};

/* One mechanism behind untyped adapters. */
struct Mech {
  const char* sName;
  uint32_t Block;  /* output block */
  // The part of State that is compared when two states must be equal or different.
  size_t StateSize;
  // Arguments after the state are three pointer and length pairs: entropy, nonce, personalization
  // string. Reseed takes entropy and additional input; generate takes the output, its count and
  // additional input.
  int (*pfInst)(void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t);
  int (*pfReseed)(void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t);
  int (*pfGen)(void*, uint8_t*, uint32_t, const uint8_t*, uint32_t);
  const CRYPTO_RNG_API* pDesc;  /* its generator descriptor */
  uint32_t EntropyLen;          /* what the descriptor draws */
};

// Builds one row. The functions take differently typed states, so each is wrapped in a lambda that
// casts from void*; having no captures, the lambdas convert to plain function pointers. M and D
// are separate because the function names and the descriptor names are spelled differently.
#define MECH(name, M, D, Block, L)                                                                           \
  {name, Block, sizeof(CRYPTO_##M##_STATE),                                                                  \
   [](void* p, const uint8_t* e, uint32_t ne, const uint8_t* n, uint32_t nn, const uint8_t* s, uint32_t ns) { \
     return CRYPTO_##M##_Instantiate(static_cast<CRYPTO_##M##_STATE*>(p), e, ne, n, nn, s, ns);              \
   },                                                                                                        \
   [](void* p, const uint8_t* e, uint32_t ne, const uint8_t* a, uint32_t na) {                               \
     return CRYPTO_##M##_Reseed(static_cast<CRYPTO_##M##_STATE*>(p), e, ne, a, na);                          \
   },                                                                                                        \
   [](void* p, uint8_t* o, uint32_t n, const uint8_t* a, uint32_t na) {                                      \
     return CRYPTO_##M##_Generate(static_cast<CRYPTO_##M##_STATE*>(p), o, n, a, na);                         \
   },                                                                                                        \
   &CRYPTO_RNG_##D, L}

// For the CTR rows the last number is key plus block: 16 + 16 = 32 for AES-128, and 21 + 8 = 29
// for TDES, whose key counts 168 bits without parity. The block column must be the real output
// block, since the prefix test rounds counts with it.
const Mech _aMech[] = {
  MECH("ctr-aes128", CTRDRBG_AES128, CTR_DRBG_AES128, 16, 32),
  MECH("ctr-aes192", CTRDRBG_AES192, CTR_DRBG_AES192, 16, 40),
  MECH("ctr-aes256", CTRDRBG_AES256, CTR_DRBG_AES256, 16, 48),
  MECH("ctr-tdes", CTRDRBG_TDES, CTR_DRBG_TDES, 8, 29),
  MECH("hash-sha1", HASHDRBG_SHA1, HASH_DRBG_SHA1, 20, 55),
  MECH("hash-sha224", HASHDRBG_SHA224, HASH_DRBG_SHA224, 28, 55),
  MECH("hash-sha256", HASHDRBG_SHA256, HASH_DRBG_SHA256, 32, 55),
  MECH("hash-sha384", HASHDRBG_SHA384, HASH_DRBG_SHA384, 48, 111),
  MECH("hash-sha512", HASHDRBG_SHA512, HASH_DRBG_SHA512, 64, 111),
  MECH("hash-sha512-224", HASHDRBG_SHA512_224, HASH_DRBG_SHA512_224, 28, 55),
  MECH("hash-sha512-256", HASHDRBG_SHA512_256, HASH_DRBG_SHA512_256, 32, 55),
  MECH("hmac-sha1", HMACDRBG_SHA1, HMAC_DRBG_SHA1, 20, 55),
  MECH("hmac-sha224", HMACDRBG_SHA224, HMAC_DRBG_SHA224, 28, 55),
  MECH("hmac-sha256", HMACDRBG_SHA256, HMAC_DRBG_SHA256, 32, 55),
  MECH("hmac-sha384", HMACDRBG_SHA384, HMAC_DRBG_SHA384, 48, 111),
  MECH("hmac-sha512", HMACDRBG_SHA512, HMAC_DRBG_SHA512, 64, 111),
  MECH("hmac-sha512-224", HMACDRBG_SHA512_224, HMAC_DRBG_SHA512_224, 28, 55),
  MECH("hmac-sha512-256", HMACDRBG_SHA512_256, HMAC_DRBG_SHA512_256, 32, 55),
};

// Returns nullptr for a name not in the table, which the vector test turns into a failure that
// shows the name.
const Mech* _Find(const std::string& sName) {
  for (const Mech& m : _aMech) {
    if (sName == m.sName) {
      return &m;
    }
  }
  return nullptr;
}

// Gives an absent input as a null pointer with length 0. The pointer leads into the vector, so the
// vector has to outlive the call that uses it.
const uint8_t* _P(const BYTES& b) { return b.empty() ? nullptr : b.data(); }
uint32_t _N(const BYTES& b) { return (uint32_t)b.size(); }

// One recorded case; the fields are keyed by the names used in the data file.
struct CavpCase {
  std::string sMech;
  std::map<std::string, BYTES> Field;
};

// Reads "Name = hex" lines. Mechanism must come before COUNT, which starts a case and copies the
// current mechanism into it, and ReturnedBits must be the last field, because reading it stores
// the case.
std::vector<CavpCase> _ReadCavp() {
  // A file that cannot be opened yields no lines and so an empty list, which the test's minimum
  // count reports.
  std::ifstream f(ZELVO_SOURCE_DIR "/crypto/tests/data/drbg_cavp.txt");
  std::vector<CavpCase> Cases;
  std::string Line, sMech;
  CavpCase Case;
  while (std::getline(f, Line)) {
    size_t Eq = Line.find(" =");
    // Skips blank lines, # comments and bracketed headings, along with lines that have no " =" to
    // split at.
    if (Line.empty() || Line[0] == '#' || Line[0] == '[' || Eq == std::string::npos) {
      continue;
    }
    // In "COUNT = 0" the separator is found at 5 and the value starts at 8. A line that ends after
    // the equals sign gives an empty value, the normal form of an unused input.
    std::string Key = Line.substr(0, Eq), Value = Line.size() > Eq + 3 ? Line.substr(Eq + 3) : "";
    if (Key == "Mechanism") {
      sMech = Value;
    } else if (Key == "COUNT") {
      // Starts with no fields, so nothing carries over from the previous case.
      Case = CavpCase{sMech, {}};
    } else {
      Case.Field[Key] = FromHex(Value);
      if (Key == "ReturnedBits") {
        Cases.push_back(Case);
      }
    }
  }
  return Cases;
}

// Each case runs twice, once with entropy and nonce joined into one input and once with both
// passed separately. The mechanisms join them in that order, so both runs must give the recorded
// bytes.
TEST_F(CryptoDrbg, CavpNoReseedCasesWithAndWithoutASeparateNonce) {
  std::vector<CavpCase> Cases = _ReadCavp();
  ASSERT_GE(Cases.size(), 15u) << "data/drbg_cavp.txt";
  std::map<std::string, int> Seen;
  for (const CavpCase& c : Cases) {
    const Mech* m = _Find(c.sMech);
    ASSERT_NE(m, nullptr) << c.sMech;
    // Returns a copy. A pointer taken from it by _P stays valid until the end of the full call
    // expression, long enough for the arguments below. A missing field throws and fails the test.
    auto F = [&](const char* k) { return c.Field.at(k); };
    BYTES Want = F("ReturnedBits"), Entropy = F("EntropyInput"), Nonce = F("Nonce");
    BYTES Joined = Entropy;
    Joined.insert(Joined.end(), Nonce.begin(), Nonce.end());
    for (int Split = 0; Split < 2; Split++) {
      State S;
      BYTES Out(Want.size());
      if (Split) {
        m->pfInst(S.ab, _P(Entropy), _N(Entropy), _P(Nonce), _N(Nonce), _P(F("PersonalizationString")),
                  _N(F("PersonalizationString")));
      } else {
        m->pfInst(S.ab, _P(Joined), _N(Joined), nullptr, 0, _P(F("PersonalizationString")),
                  _N(F("PersonalizationString")));
      }
      m->pfGen(S.ab, Out.data(), _N(Out), _P(F("AdditionalInput")), _N(F("AdditionalInput")));
      // Overwrites the first call's output: the recorded bytes belong to the second generate, and
      // the first matters only for the state it leaves.
      m->pfGen(S.ab, Out.data(), _N(Out), _P(F("AdditionalInput2")), _N(F("AdditionalInput2")));
      EXPECT_EQ(ToHex(Out), ToHex(Want)) << c.sMech << " case " << Seen[c.sMech] << (Split ? " (nonce)" : "");
    }
    Seen[c.sMech]++;
  }
  // A total count alone could be met by one mechanism, so these four must each have appeared.
  for (const char* s : {"hash-sha256", "hmac-sha256", "ctr-aes128", "ctr-aes256"}) {
    EXPECT_GE(Seen[s], 1) << s;
  }
}

// A short request must cut off the last block and otherwise run exactly like the rounded-up
// request, including the state update.
TEST_F(CryptoDrbg, ShortCountIsThePrefixAndLeavesTheSameState) {
  BYTES Entropy = Pattern(48, 1), Add = Pattern(9, 2);
  for (const Mech& m : _aMech) {
    // The counts lie just around block limits and none is a multiple of a block. For a block of 16
    // they are 1, 15, 19 and 33, rounded up to 16, 16, 32 and 48.
    for (uint32_t Short : {1u, m.Block - 1, m.Block + 3, 2 * m.Block + 1}) {
      uint32_t Full = (Short + m.Block - 1) / m.Block * m.Block;
      State A{}, B{};  // zeroed: the records have padding bytes
      m.pfInst(A.ab, Entropy.data(), 48, nullptr, 0, nullptr, 0);
      m.pfInst(B.ab, Entropy.data(), 48, nullptr, 0, nullptr, 0);
      // OutA has the full size and a marker value, so the byte just behind the short count exists
      // and shows whether it was written.
      BYTES OutA(Full, 0xEE), OutB(Full);
      m.pfGen(A.ab, OutA.data(), Short, Add.data(), 9);
      m.pfGen(B.ab, OutB.data(), Full, Add.data(), 9);
      EXPECT_EQ(ToHex(OutA.data(), Short), ToHex(OutB.data(), Short)) << m.sName << " " << Short;
      EXPECT_EQ(OutA[Short], 0xEE) << m.sName << ": wrote past the count";
      EXPECT_EQ(0, std::memcmp(A.ab, B.ab, m.StateSize)) << m.sName << " " << Short << ": state differs";
    }
  }
}

TEST_F(CryptoDrbg, CountZeroStillUpdatesAndReseedChangesTheStream) {
  BYTES Entropy = Pattern(40, 3);
  for (const Mech& m : _aMech) {
    State A, B;
    m.pfInst(A.ab, Entropy.data(), 40, nullptr, 0, nullptr, 0);
    // Copies the whole buffer, so padding bytes are equal too and a difference afterwards can only
    // come from the generate call.
    std::memcpy(B.ab, A.ab, sizeof(A.ab));
    m.pfGen(A.ab, nullptr, 0, nullptr, 0);
    EXPECT_NE(0, std::memcmp(A.ab, B.ab, m.StateSize)) << m.sName;
    BYTES X(40), Y(40);
    // Puts A back to the state before the empty request, leaving the reseed of B as the only
    // difference between the two streams.
    std::memcpy(A.ab, B.ab, sizeof(A.ab));
    m.pfReseed(B.ab, Entropy.data(), 20, nullptr, 0);
    m.pfGen(A.ab, X.data(), 40, nullptr, 0);
    m.pfGen(B.ab, Y.data(), 40, nullptr, 0);
    EXPECT_NE(ToHex(X), ToHex(Y)) << m.sName;
  }
}

TEST_F(CryptoDrbg, DerivationFunctionPadsOnlyToTheBlockEnd) {
  // S = L || N || input || 0x80 || zeros to a block; for 7 input bytes the
  // 0x80 ends the first block and no zero block follows. The oracle runs
  // BCC as openssl's CBC encryption (zero IV, last block) and the output
  // stage as ECB under the derived key.
  std::string Program =
      "import subprocess\n"
      "def enc(mode, key, data):\n"
      "    args = ['openssl', 'enc', '-aes-128-' + mode, '-nopad', '-K', key.hex()]\n"
      "    if mode == 'cbc': args += ['-iv', '00' * 16]\n"
      "    return subprocess.run(args, input=data, capture_output=True, check=True).stdout\n"
      "def df(inp, n):\n"
      "    s = len(inp).to_bytes(4, 'big') + n.to_bytes(4, 'big') + inp + b'\\x80'\n"
      "    s += b'\\x00' * (-len(s) % 16)\n"
      "    k = bytes(range(16))\n"
      "    temp = b''.join(enc('cbc', k, i.to_bytes(4, 'big') + bytes(12) + s)[-16:] for i in range(2))\n"
      "    k, x, out = temp[:16], temp[16:], b''\n"
      "    while len(out) < n:\n"
      "        x = enc('ecb', k, x)\n"
      "        out += x\n"
      "    return out[:n].hex()\n";
  // The length fields take 8 bytes and the 0x80 one. With 7 input bytes that makes 16, with 23 it
  // makes 32 and with 39 it makes 48, all exact; 8 bytes make 17 and are padded to 32. The 5-byte
  // output cuts a block short.
  struct {
    uint32_t InLen, N;
  } aCase[] = {{7, 32}, {8, 32}, {23, 32}, {0, 5}, {39, 48}};
  std::vector<std::string> Ours;
  for (const auto& c : aCase) {
    BYTES In = Pattern(c.InLen, c.InLen), Out(c.N);
    // Split the input over the three pieces: the padding depends on the total only.
    uint32_t a = c.InLen / 3, b = c.InLen / 2 - a;
    // For 7 input bytes the pieces are 2, 1 and 4 long. Half the length is at least a third of it,
    // so the middle length cannot go below zero.
    CRYPTO_CTRDRBG_AES128_Df(Out.data(), c.N, In.data(), a, In.data() + a, b, In.data() + a + b, c.InLen - a - b);
    Ours.push_back(ToHex(Out));
    // Adds one print per case, so a single Python run answers all of them in the order of Ours.
    Program += "print(df(bytes.fromhex('" + ToHex(In) + "'), " + std::to_string(c.N) + "))\n";
  }
  std::vector<std::string> Oracle = RunPython(Program);
  // Must stop here when Python or openssl is absent, since the loop would index past the end of a
  // shorter result.
  ASSERT_EQ(Oracle.size(), Ours.size()) << "python3 and openssl are needed";
  for (size_t i = 0; i < Ours.size(); i++) {
    EXPECT_EQ(Ours[i], Oracle[i]) << aCase[i].InLen;
  }
}

// With V and C both -1 modulo 2^(8 * SeedLen) and no additional input, V + H + C + counter comes
// to H + counter - 2, so the carry has to run through the whole number.
TEST_F(CryptoDrbg, HashDrbgAdditionsWrapModuloTheSeedLength) {
  // V and C all ones: the data counter of the output loop wraps to zero and
  // V + H + C + counter carries out of the top byte. python's integers are
  // the oracle (drbg_reference.py with its state set by hand).
  std::string Program = "import sys\nsys.path.insert(0, '" ZELVO_SOURCE_DIR "/crypto/tests')\n"
                        "import drbg_reference as R\n";
  std::vector<std::string> Ours;
  for (int Big = 0; Big < 2; Big++) {
    uint32_t SeedLen = Big ? 111 : 55;
    BYTES Out(150), Add = Pattern(5, 6);
    for (int WithAdd = 0; WithAdd < 2; WithAdd++) {
      if (Big) {
        CRYPTO_HASHDRBG_SHA512_STATE S;
        std::memset(S.abV, 0xFF, SeedLen);
        std::memset(S.abC, 0xFF, SeedLen);
        // The largest 32-bit value makes the counter addition touch four bytes, where a small
        // count would leave most of them at zero.
        S.ReseedCounter = 0xFFFFFFFFu;
        // 150 bytes take three SHA-512 blocks, or five of SHA-256 in the other branch, so the data
        // counter goes on past its wrap to zero. The last block is cut.
        CRYPTO_HASHDRBG_SHA512_Generate(&S, Out.data(), 150, WithAdd ? Add.data() : nullptr, WithAdd ? 5 : 0);
        // V is recorded along with the output, so a wrong carry in the final update shows even
        // though no later request uses it.
        Ours.push_back(ToHex(Out) + " " + ToHex(S.abV, SeedLen));
      } else {
        CRYPTO_HASHDRBG_SHA256_STATE S;
        std::memset(S.abV, 0xFF, SeedLen);
        std::memset(S.abC, 0xFF, SeedLen);
        S.ReseedCounter = 0xFFFFFFFFu;
        CRYPTO_HASHDRBG_SHA256_Generate(&S, Out.data(), 150, WithAdd ? Add.data() : nullptr, WithAdd ? 5 : 0);
        Ours.push_back(ToHex(Out) + " " + ToHex(S.abV, SeedLen));
      }
      // The Python object is created with a dummy seed, then v, c and counter are replaced by the
      // values set above.
      Program += std::string("d = R.make('hash-") + (Big ? "sha512" : "sha256") + "', b'x')\n"
                 "d.v = d.c = b'\\xff' * " + std::to_string(SeedLen) + "\nd.counter = 0xFFFFFFFF\n"
                 "out = d.generate(150, bytes.fromhex('" + (WithAdd ? ToHex(Add) : std::string()) + "'))\n"
                 "print(out.hex() + ' ' + d.v.hex())\n";
    }
  }
  std::vector<std::string> Python = RunPython(Program);
  ASSERT_EQ(Python.size(), Ours.size()) << "python3 is needed";
  for (size_t i = 0; i < Ours.size(); i++) {
    EXPECT_EQ(Ours[i], Python[i]) << i;
  }
}

TEST_F(CryptoDrbg, CtrDrbgCounterWrapsModuloTheBlock) {
  // V all ones: the first counter block is V + 1 = 0.
  CRYPTO_CTRDRBG_AES128_STATE S;
  BYTES Key = Pattern(16, 11), Out(40);
  // Adding 1 must carry through all 16 bytes. 40 bytes of output then use the counter blocks 0, 1
  // and 2, the last one cut to 8 bytes.
  std::memset(S.abV, 0xFF, 16);
  std::memcpy(S.abKey, Key.data(), 16);
  S.GenerateCounter = 0;
  CRYPTO_CTRDRBG_AES128_Generate(&S, Out.data(), 40, nullptr, 0);
  std::vector<std::string> Python = RunPython(
      "import sys\nsys.path.insert(0, '" ZELVO_SOURCE_DIR "/crypto/tests')\n"
      "import drbg_reference as R\n"
      "d = R.make('ctr-aes128', b'x')\n"
      "d.key, d.v = bytes.fromhex('" + ToHex(Key) + "'), b'\\xff' * 16\n"
      "out = d.generate(40)\n"
      "print(out.hex() + ' ' + d.key.hex() + d.v.hex())\n");
  ASSERT_EQ(Python.size(), 1u) << "python3 and openssl are needed";
  // Key and V after the call are compared as well, which covers the update step that follows the
  // output.
  EXPECT_EQ(ToHex(Out) + " " + ToHex(S.abKey, 16) + ToHex(S.abV, 16), Python[0]);
}

/* A test entropy source: hands out a counting byte stream, records requests. */
std::vector<uint32_t> _Requests;
// Next byte the source will hand out. It runs on across requests, so a second draw differs from
// the first and its content can be predicted.
uint8_t _NextByte;
void _SourceGet(uint8_t* p, uint32_t n) {
  // Records the size before filling, one entry per call, so a generator that split its draw into
  // pieces would be noticed.
  _Requests.push_back(n);
  for (uint32_t i = 0; i < n; i++) {
    p[i] = _NextByte++;
  }
}
// Supplies only the get function; the other entries are null.
const CRYPTO_RNG_API _Source = {nullptr, _SourceGet, nullptr, nullptr};

// Predicts what _SourceGet delivers when the counter stands at First, with the same wrap at 256.
BYTES _Stream(uint8_t First, uint32_t n) {
  BYTES b(n);
  for (uint32_t i = 0; i < n; i++) {
    b[i] = (uint8_t)(First + i);
  }
  return b;
}

// Each descriptor is compared with its own mechanism run by hand on the predicted bytes. Both
// sides make the same calls in the same order, so their states stay in step through the reseed.
TEST_F(CryptoDrbg, DescriptorsDrawTheirSeedLengthAndMatchTheMechanism) {
  for (const Mech& m : _aMech) {
    _Requests.clear();
    _NextByte = 0x10;
    CRYPTO_RNG_Install(m.pDesc, &_Source);
    // Installing draws the seed at once, in a single request of exactly the listed length.
    ASSERT_EQ(_Requests, std::vector<uint32_t>{m.EntropyLen}) << m.sName << ": init";
    EXPECT_EQ(CRYPTO_RNG_GetGenerator(), m.pDesc);
    // 77 is a multiple of none of the block sizes, so the comparison includes a cut last block.
    BYTES Got(77), Want(77);
    m.pDesc->pfGet(Got.data(), 77);
    State S;
    BYTES Seed = _Stream(0x10, m.EntropyLen);
    m.pfInst(S.ab, Seed.data(), m.EntropyLen, nullptr, 0, nullptr, 0);
    m.pfGen(S.ab, Want.data(), 77, nullptr, 0);
    EXPECT_EQ(ToHex(Got), ToHex(Want)) << m.sName << ": get";
    // Reseed draws exactly L fresh bytes and reseeds with them alone.
    EXPECT_EQ(m.pDesc->pfReseed(), 0);
    EXPECT_EQ(_Requests, (std::vector<uint32_t>{m.EntropyLen, m.EntropyLen})) << m.sName << ": reseed";
    // The second draw begins where the first ended: after 55 bytes from 0x10 the fresh input
    // starts at 0x47.
    BYTES Fresh = _Stream((uint8_t)(0x10 + m.EntropyLen), m.EntropyLen);
    m.pfReseed(S.ab, Fresh.data(), m.EntropyLen, nullptr, 0);
    m.pDesc->pfGet(Got.data(), 77);
    m.pfGen(S.ab, Want.data(), 77, nullptr, 0);
    EXPECT_EQ(ToHex(Got), ToHex(Want)) << m.sName << ": get after reseed";
    EXPECT_EQ(m.pDesc->pfKill(), 0);
    m.pDesc->pfGet(Got.data(), 5);  // kill released nothing: the state still runs
  }
  // Replaces the test source again, so later users of the process-wide generator do not draw from
  // the counting stream.
  CRYPTO_RNG_Install(&CRYPTO_RNG_HASH_DRBG_SHA256, &CRYPTO_RNG_ENTROPY_SYSTEM);
}

/* Injected system source: 0x04030201, 0x08070605, ...; counts draws. */
int _Draws;
// Draw 0 gives 0x04030201 and draw 1 gives 0x08070605. Stored low byte first, the draws form the
// byte sequence 1, 2, 3 and so on.
int _CountingSource(uint32_t* pValue) {
  uint32_t b = 4 * (uint32_t)_Draws++;
  *pValue = (b + 1) | (b + 2) << 8 | (b + 3) << 16 | (b + 4) << 24;
  return 0;
}

// Must make the first CRYPTO_Init call of its process, because only that call draws entropy. This
// is why it is no TEST_F: the fixture's SetUp would already have used it up.
TEST(CryptoDrbgInit, FirstInitSeedsTheSha256HashDrbgFrom55BytesOnce) {
  // Has to be in place before CRYPTO_Init, which seeds the generator during the call.
  SYS_TEST_SetRandomSource(_CountingSource);
  _Draws = 0;
  CRYPTO_Init();
  EXPECT_EQ(_Draws, 14);  // 55 bytes: 14 draws of 4, the last one's surplus dropped
  EXPECT_EQ(CRYPTO_RNG_GetGenerator(), &CRYPTO_RNG_HASH_DRBG_SHA256);
  CRYPTO_Init();
  EXPECT_EQ(_Draws, 14) << "a second CRYPTO_Init drew entropy";
  SYS_TEST_SetRandomSource(nullptr);
  // The 14 draws give the bytes 1 to 56; the seed is the first 55 of them and byte 56 is the
  // dropped surplus.
  BYTES Seed = _Stream(1, 55), Got(64), Want(64);
  CRYPTO_RNG_GetGenerator()->pfGet(Got.data(), 64);
  CRYPTO_HASHDRBG_SHA256_STATE S;
  CRYPTO_HASHDRBG_SHA256_Instantiate(&S, Seed.data(), 55, nullptr, 0, nullptr, 0);
  CRYPTO_HASHDRBG_SHA256_Generate(&S, Want.data(), 64, nullptr, 0);
  EXPECT_EQ(ToHex(Got), ToHex(Want));
  // ciphratool drbg with the same 55 bytes gives the same stream.
  TOOL_RESULT r = RunTool("drbg hash-sha256 --entropy " + ToHex(Seed) + " --len 64");
  EXPECT_EQ(r.Exit, 0) << r.Out;
  EXPECT_EQ(r.Out, ToHex(Want) + "\n");
}

}  // namespace
