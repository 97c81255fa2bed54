/*
 * ciphratool drbg <mech> --entropy H [--nonce H] [--pers H] [--add H]
 *                 [--reseed H [--reseed-add H]] --len N [--twice [--add2 H]]
 *   Instantiates the mechanism with entropy, nonce and personalisation,
 *   reseeds when --reseed is given, generates N bytes with --add as the
 *   additional input and, with --twice, generates N bytes again with --add2;
 *   prints the last output (as the CAVP DRBG files compare it).
 * Mechanisms: ctr-aes128/192/256 and ctr-tdes (with derivation function), hash-<sha> and
 * hmac-<sha> for sha1, sha224, sha256, sha384, sha512, sha512-224, sha512-256.
 */
#include "ciphratool.h"

#include "CRYPTO_DRBG.h"

#include <cstring>
#include <string>

namespace {

// Runs one deterministic random bit generator mechanism, picked by name from a table, through
// instantiate, optional reseed and one or two generate calls. Each mechanism has its own state
// type, so Adapter wraps its typed functions into the common void* signatures held here. The state
// itself lives in the raw storage of a CT_CONTEXT in the command handler. Options are collected
// first and checked for missing partners, and only then is the mechanism touched.
struct CT_DRBG {
  const char* sName;
  int (*pfInstantiate)(void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t);
  int (*pfReseed)(void*, const uint8_t*, uint32_t, const uint8_t*, uint32_t);
  int (*pfGenerate)(void*, uint8_t*, uint32_t, const uint8_t*, uint32_t);
};

// The functions are template arguments, so each mechanism gets its own static wrappers with
// exactly the pointer types of CT_DRBG. Casting the typed function pointers to void* signatures
// and calling them that way would be undefined behaviour.
template <typename St, int (*I)(St*, const uint8_t*, uint32_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t),
          int (*R)(St*, const uint8_t*, uint32_t, const uint8_t*, uint32_t),
          int (*G)(St*, uint8_t*, uint32_t, const uint8_t*, uint32_t)>
struct Adapter {
  // The state is built inside a fixed-size CT_CONTEXT buffer, so a mechanism whose state outgrows
  // it must stop the build instead of overrunning the buffer at run time.
  static_assert(sizeof(St) <= CT_MAX_CONTEXT, "state larger than the tool's context storage");
  static int Inst(void* p, const uint8_t* e, uint32_t ne, const uint8_t* n, uint32_t nn, const uint8_t* s,
                  uint32_t ns) {
    return I(static_cast<St*>(p), e, ne, n, nn, s, ns);
  }
  static int Reseed(void* p, const uint8_t* e, uint32_t ne, const uint8_t* a, uint32_t na) {
    return R(static_cast<St*>(p), e, ne, a, na);
  }
  static int Gen(void* p, uint8_t* o, uint32_t n, const uint8_t* a, uint32_t na) {
    return G(static_cast<St*>(p), o, n, a, na);
  }
};

// MECH is pasted into the state type and the three function names: CTRDRBG_AES128 gives
// CRYPTO_CTRDRBG_AES128_STATE, CRYPTO_CTRDRBG_AES128_Instantiate and so on. The initialisers must
// stay in the field order of CT_DRBG.
#define CT_DRBG_ROW(name, MECH)                                                                              \
  {name,                                                                                                     \
   Adapter<CRYPTO_##MECH##_STATE, CRYPTO_##MECH##_Instantiate, CRYPTO_##MECH##_Reseed, CRYPTO_##MECH##_Generate>::Inst, \
   Adapter<CRYPTO_##MECH##_STATE, CRYPTO_##MECH##_Instantiate, CRYPTO_##MECH##_Reseed,                       \
           CRYPTO_##MECH##_Generate>::Reseed,                                                                \
   Adapter<CRYPTO_##MECH##_STATE, CRYPTO_##MECH##_Instantiate, CRYPTO_##MECH##_Reseed, CRYPTO_##MECH##_Generate>::Gen}

const CT_DRBG _aDrbg[] = {
  CT_DRBG_ROW("ctr-aes128", CTRDRBG_AES128),
  CT_DRBG_ROW("ctr-aes192", CTRDRBG_AES192),
  CT_DRBG_ROW("ctr-aes256", CTRDRBG_AES256),
  CT_DRBG_ROW("ctr-tdes", CTRDRBG_TDES),
  CT_DRBG_ROW("hash-sha1", HASHDRBG_SHA1),
  CT_DRBG_ROW("hash-sha224", HASHDRBG_SHA224),
  CT_DRBG_ROW("hash-sha256", HASHDRBG_SHA256),
  CT_DRBG_ROW("hash-sha384", HASHDRBG_SHA384),
  CT_DRBG_ROW("hash-sha512", HASHDRBG_SHA512),
  CT_DRBG_ROW("hash-sha512-224", HASHDRBG_SHA512_224),
  CT_DRBG_ROW("hash-sha512-256", HASHDRBG_SHA512_256),
  CT_DRBG_ROW("hmac-sha1", HMACDRBG_SHA1),
  CT_DRBG_ROW("hmac-sha224", HMACDRBG_SHA224),
  CT_DRBG_ROW("hmac-sha256", HMACDRBG_SHA256),
  CT_DRBG_ROW("hmac-sha384", HMACDRBG_SHA384),
  CT_DRBG_ROW("hmac-sha512", HMACDRBG_SHA512),
  CT_DRBG_ROW("hmac-sha512-224", HMACDRBG_SHA512_224),
  CT_DRBG_ROW("hmac-sha512-256", HMACDRBG_SHA512_256),
};

const char _sUsage[] =
  "usage: ciphratool drbg <mech> --entropy H [--nonce H] [--pers H] [--add H] [--reseed H [--reseed-add H]] "
  "--len N [--twice [--add2 H]]";

}  // namespace

// Needs the mechanism first, then the options in any order. Usage errors return before any state
// exists.
int CT_CmdDrbg(int argc, char** argv) {
  if (argc < 1) {
    return CT_Error("%s", _sUsage);
  }
  const CT_DRBG* pMech = nullptr;
  std::string Names;
  // The loop runs on after a match, because Names must hold the whole table for the error message.
  for (const CT_DRBG& d : _aDrbg) {
    if (std::strcmp(d.sName, argv[0]) == 0) {
      pMech = &d;
    }
    Names += ' ';
    Names += d.sName;
  }
  if (pMech == nullptr) {
    return CT_Error("unknown DRBG mechanism '%s'; known:%s", argv[0], Names.c_str());
  }
  // One row for each option that takes a hex value, so a single loop parses them all. Given
  // records that the option appeared, separately from the length of its value.
  struct {
    const char* sOption;
    CT_BYTES Value;
    bool Given;
  } aHex[] = {{"--entropy", {}, false}, {"--nonce", {}, false},      {"--pers", {}, false},
              {"--add", {}, false},     {"--reseed", {}, false},     {"--reseed-add", {}, false},
              {"--add2", {}, false}};
  // These indices must follow the row order of aHex, or a value would reach the wrong parameter.
  enum { ENTROPY, NONCE, PERS, ADD, RESEED, RESEED_ADD, ADD2 };
  uint32_t Len = 0;
  bool HaveLen = false, Twice = false;
  for (int i = 1; i < argc; i++) {
    bool Known = false;
    for (auto& h : aHex) {
      if (std::strcmp(argv[i], h.sOption) == 0) {
        if (i + 1 >= argc) {
          return CT_Error("%s needs a hex value", h.sOption);
        }
        if (CT_ParseHex(argv[++i], h.sOption, &h.Value) != 0) {
          return CT_USAGE;
        }
        h.Given = Known = true;
      }
    }
    if (Known) {
      continue;
    }
    // When --len is the last argument it has no value, fails this test and is reported as an
    // unknown option.
    if (std::strcmp(argv[i], "--len") == 0 && i + 1 < argc) {
      if (CT_ParseCount(argv[++i], "--len", &Len) != 0) {
        return CT_USAGE;
      }
      HaveLen = true;
    } else if (std::strcmp(argv[i], "--twice") == 0) {
      Twice = true;
    } else {
      return CT_Error("drbg: unknown option '%s'", argv[i]);
    }
  }
  if (!aHex[ENTROPY].Given || !HaveLen) {
    return CT_Error("drbg: --entropy and --len are required; %s", _sUsage);
  }
  // An option that would have no effect without its partner is refused instead of being silently
  // dropped.
  if (aHex[RESEED_ADD].Given && !aHex[RESEED].Given) {
    return CT_Error("drbg: --reseed-add needs --reseed");
  }
  if (aHex[ADD2].Given && !Twice) {
    return CT_Error("drbg: --add2 needs --twice");
  }
  // Checked before the output buffer is allocated; the limit is 16777216 bytes.
  if (Len > (1u << 24)) {
    return CT_Error("--len %u: at most %u bytes", Len, 1u << 24);
  }
  // An absent or empty input is passed as a null pointer with length 0.
  auto Ptr = [&](int k) { return aHex[k].Value.empty() ? nullptr : aHex[k].Value.data(); };
  auto Size = [&](int k) { return (uint32_t)aHex[k].Value.size(); };
  CT_CONTEXT State;
  pMech->pfInstantiate(State.ab, Ptr(ENTROPY), Size(ENTROPY), Ptr(NONCE), Size(NONCE), Ptr(PERS), Size(PERS));
  if (aHex[RESEED].Given) {
    pMech->pfReseed(State.ab, Ptr(RESEED), Size(RESEED), Ptr(RESEED_ADD), Size(RESEED_ADD));
  }
  CT_BYTES Out(Len);
  pMech->pfGenerate(State.ab, Out.data(), Len, Ptr(ADD), Size(ADD));
  if (Twice) {
    // Writes over the first output, so only the second is printed. The first call still matters
    // because it moves the state on.
    pMech->pfGenerate(State.ab, Out.data(), Len, Ptr(ADD2), Size(ADD2));
  }
  CT_PrintHex(Out.data(), Out.size());
  return CT_OK;
}
