/*
 * oracle_lib: a test-only outside implementation for what the openssl
 * command line cannot check, with ciphratool's command line:
 *
 *   oracle_lib enc|dec <cipher> <keyhex> <datahex>     idea, twofish-128/192/256, bf (any key length),
 *                                                           cast5 (5 to 16 key bytes, nettle)
 *   oracle_lib mac <mac> <keyhex> <datahex> [--iv hex]  cmac-idea (composed over libgcrypt's IDEA),
 *                                                           cmac-twofish, cmac-bf,
 *                                                           gmac-twofish, gmac-seed, gmac-camellia,
 *                                                           poly1305-aes, poly1305-twofish, poly1305-seed,
 *                                                           poly1305-camellia, poly1305-aes-nettle (nettle)
 *   oracle_lib weak bf <keyhex> <datahex>              1 if the Blowfish key is weak (data ignored)
 *
 * Lowercase hex on one line; exit 0, or 2 with a message on stderr. Only
 * the tests use it; it is the one program that links libgcrypt and nettle.
 */
#include <gcrypt.h>
#include <nettle/blowfish.h>
#include <nettle/cast128.h>
#include <nettle/poly1305.h>
#include <nettle/twofish.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

typedef std::vector<uint8_t> BYTES;

namespace {

int _Fail(const char* sText, const char* sWhat = "") {
  std::fprintf(stderr, "oracle_lib: %s%s\n", sText, sWhat);
  return 2;
}

bool _Hex(const char* s, BYTES* pOut) {
  std::string t;
  for (; *s; s++) {
    if (!std::isspace((unsigned char)*s)) {
      t += *s;
    }
  }
  if (t.size() % 2 != 0) {
    return false;
  }
  for (size_t i = 0; i < t.size(); i += 2) {
    unsigned v;
    if (std::sscanf(t.c_str() + i, "%2x", &v) != 1) {
      return false;
    }
    pOut->push_back((uint8_t)v);
  }
  return true;
}

void _Print(const BYTES& b) {
  for (uint8_t x : b) {
    std::printf("%02x", x);
  }
  std::printf("\n");
}

/* IDEA words are little-endian in the library and big-endian in libgcrypt. */
BYTES _SwapWords(BYTES b) {
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    std::swap(b[i], b[i + 1]);
  }
  return b;
}

int _Enc(bool Encrypt, const char* sName, BYTES Key, BYTES Data) {
  std::string Name = sName;
  if (Name == "cast5") {  // nettle: CAST-128 with 5..16 key bytes (12 rounds up to 10)
    if (Key.size() < CAST5_MIN_KEY_SIZE || Key.size() > CAST5_MAX_KEY_SIZE || Data.size() % CAST128_BLOCK_SIZE != 0) {
      return _Fail("cast5: key of 5 to 16 bytes and whole 8-byte blocks");
    }
    cast128_ctx Ctx;
    cast5_set_key(&Ctx, Key.size(), Key.data());
    BYTES Out(Data.size());
    (Encrypt ? cast128_encrypt : cast128_decrypt)(&Ctx, Data.size(), Out.data(), Data.data());
    _Print(Out);
    return 0;
  }
  if (Name == "bf" || Name == "twofish-192") {  // nettle: Blowfish of any key length, Twofish-192
    size_t Block = Name == "bf" ? 8 : 16;
    if (Data.size() % Block != 0) {
      return _Fail("data is not whole blocks");
    }
    BYTES Out(Data.size());
    if (Name == "bf") {
      // A weak key (two equal S-box entries, about one random key in 30,000)
      // only makes the call return 0: the schedule is complete and Blowfish
      // is defined for it, so it is used all the same (libgcrypt refuses it).
      blowfish_ctx Ctx;
      (void)blowfish_set_key(&Ctx, Key.size(), Key.data());
      (Encrypt ? blowfish_encrypt : blowfish_decrypt)(&Ctx, Data.size(), Out.data(), Data.data());
      _Print(Out);
      return 0;
    } else {
      twofish_ctx Ctx;
      twofish_set_key(&Ctx, Key.size(), Key.data());
      (Encrypt ? twofish_encrypt : twofish_decrypt)(&Ctx, Data.size(), Out.data(), Data.data());
      _Print(Out);
      return 0;
    }
  }
  int Algo = Name == "idea" ? GCRY_CIPHER_IDEA : Name == "bf" ? GCRY_CIPHER_BLOWFISH
           : Name == "twofish-128" ? GCRY_CIPHER_TWOFISH128 : Name == "twofish-256" ? GCRY_CIPHER_TWOFISH : 0;
  if (Algo == 0) {
    return _Fail("unknown cipher ", sName);
  }
  if (Name == "idea") {
    Key = _SwapWords(Key);
    Data = _SwapWords(Data);
  }
  gcry_cipher_hd_t h;
  BYTES Out(Data.size());
  if (gcry_cipher_open(&h, Algo, GCRY_CIPHER_MODE_ECB, 0) || gcry_cipher_setkey(h, Key.data(), Key.size()) ||
      (Encrypt ? gcry_cipher_encrypt(h, Out.data(), Out.size(), Data.data(), Data.size())
               : gcry_cipher_decrypt(h, Out.data(), Out.size(), Data.data(), Data.size()))) {
    return _Fail("libgcrypt refused ", sName);
  }
  gcry_cipher_close(h);
  _Print(Name == "idea" ? _SwapWords(Out) : Out);
  return 0;
}

/* The library's IDEA block: libgcrypt's IDEA between per-word byte swaps. */
BYTES _IdeaBlock(gcry_cipher_hd_t h, const BYTES& In) {
  BYTES x = _SwapWords(In), y(8);
  gcry_cipher_encrypt(h, y.data(), 8, x.data(), 8);
  return _SwapWords(y);
}

/* CMAC (SP 800-38B) over the library's IDEA, composed here: libgcrypt's own
 * CMAC-IDEA works on big-endian words, and the byte swap does not commute
 * with the subkey doubling and the padding. */
int _CmacIdea(const BYTES& Key, const BYTES& Msg) {
  gcry_cipher_hd_t h;
  BYTES SwappedKey = _SwapWords(Key);
  if (gcry_cipher_open(&h, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, 0) ||
      gcry_cipher_setkey(h, SwappedKey.data(), SwappedKey.size())) {
    return _Fail("libgcrypt refused IDEA");
  }
  auto Double = [](BYTES v) {
    int Carry = v[0] >> 7;
    for (size_t i = 0; i < 7; i++) {
      v[i] = (uint8_t)((v[i] << 1) | (v[i + 1] >> 7));
    }
    v[7] = (uint8_t)((v[7] << 1) ^ (Carry ? 0x1B : 0));
    return v;
  };
  BYTES K1 = Double(_IdeaBlock(h, BYTES(8, 0))), K2 = Double(K1), X(8, 0);
  size_t n = Msg.size(), Full = n == 0 ? 0 : (n - 1) / 8;
  for (size_t b = 0; b < Full; b++) {
    for (int i = 0; i < 8; i++) {
      X[i] ^= Msg[8 * b + i];
    }
    X = _IdeaBlock(h, X);
  }
  BYTES Last(Msg.begin() + 8 * Full, Msg.end());
  const BYTES* pK = &K1;
  if (Last.size() < 8) {
    Last.push_back(0x80);
    Last.resize(8, 0);
    pK = &K2;
  }
  for (int i = 0; i < 8; i++) {
    X[i] ^= Last[i] ^ (*pK)[i];
  }
  _Print(_IdeaBlock(h, X));
  gcry_cipher_close(h);
  return 0;
}

int _Mac(const char* sName, BYTES Key, const BYTES& Data, const BYTES* pIV) {
  if (std::strcmp(sName, "cmac-idea") == 0) {
    return _CmacIdea(Key, Data);
  }
  if (std::strcmp(sName, "poly1305-aes-nettle") == 0) {  // nettle's Poly1305-AES: key k || r, nonce
    if (Key.size() != 32 || pIV == nullptr || pIV->size() != 16) {
      return _Fail("poly1305-aes-nettle: key 32 bytes, --iv 16 bytes");
    }
    poly1305_aes_ctx Ctx;
    poly1305_aes_set_key(&Ctx, Key.data());
    poly1305_aes_set_nonce(&Ctx, pIV->data());
    if (!Data.empty()) {
      poly1305_aes_update(&Ctx, Data.size(), Data.data());
    }
    BYTES Tag(16);
    poly1305_aes_digest(&Ctx, Tag.size(), Tag.data());
    _Print(Tag);
    return 0;
  }
  static const struct {
    const char* sName;
    int Algo;
  } aMac[] = {
    {"cmac-twofish", GCRY_MAC_CMAC_TWOFISH},         {"cmac-bf", GCRY_MAC_CMAC_BLOWFISH},
    {"gmac-twofish", GCRY_MAC_GMAC_TWOFISH},         {"gmac-seed", GCRY_MAC_GMAC_SEED},               {"gmac-camellia", GCRY_MAC_GMAC_CAMELLIA},
    {"poly1305-camellia", GCRY_MAC_POLY1305_CAMELLIA},
    {"poly1305-aes", GCRY_MAC_POLY1305_AES},         {"poly1305-twofish", GCRY_MAC_POLY1305_TWOFISH},
    {"poly1305-seed", GCRY_MAC_POLY1305_SEED},
  };
  for (const auto& m : aMac) {
    if (std::strcmp(m.sName, sName) != 0) {
      continue;
    }
    const BYTES& Msg = Data;
    gcry_mac_hd_t h;
    if (gcry_mac_open(&h, m.Algo, 0, nullptr) || gcry_mac_setkey(h, Key.data(), Key.size()) ||
        (pIV && gcry_mac_setiv(h, pIV->data(), pIV->size())) ||
        (!Msg.empty() && gcry_mac_write(h, Msg.data(), Msg.size()))) {
      return _Fail("libgcrypt refused ", sName);
    }
    BYTES Tag(gcry_mac_get_algo_maclen(m.Algo));
    size_t n = Tag.size();
    gcry_mac_read(h, Tag.data(), &n);
    gcry_mac_close(h);
    _Print(Tag);
    return 0;
  }
  return _Fail("unknown MAC ", sName);
}

}  // namespace

int main(int argc, char** argv) {
  if (!gcry_check_version(nullptr)) {
    return _Fail("libgcrypt did not start");
  }
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  BYTES Key, Data, IV;
  if (argc < 5 || !_Hex(argv[3], &Key) || !_Hex(argv[4], &Data)) {
    return _Fail("usage: oracle_lib enc|dec <cipher> <keyhex> <datahex> | mac <mac> <keyhex> <datahex> [--iv hex]");
  }
  std::string Cmd = argv[1];
  if (Cmd == "enc" || Cmd == "dec") {
    return _Enc(Cmd == "enc", argv[2], Key, Data);
  }
  if (Cmd == "weak" && std::strcmp(argv[2], "bf") == 0) {  // libgcrypt's MACs refuse weak Blowfish keys
    blowfish_ctx Ctx;
    std::printf("%d\n", blowfish_set_key(&Ctx, Key.size(), Key.data()) ? 0 : 1);
    return 0;
  }
  if (Cmd == "mac") {
    bool HaveIV = argc == 7 && std::strcmp(argv[5], "--iv") == 0 && _Hex(argv[6], &IV);
    return _Mac(argv[2], Key, Data, HaveIV ? &IV : nullptr);
  }
  return _Fail("unknown command ", argv[1]);
}
