/*
 * ciphratool mac <family-member> <keyhex|-null> <datahex> [--iv hex] [--len n] [--split ...]
 *   -null   key pointer null (length 0)
 *   --len   output length (at most the MAC size)
 *   --split add the data in pieces of these sizes (the list repeats)
 */
#include "ciphratool.h"

#include <cstring>

// Computes a message authentication code over hex data with a named MAC and prints it, optionally
// shortened. After parsing, the length, key, IV and piece sizes are checked against the MAC's
// table entry. That entry also decides which init function runs and which function adds the data,
// before the final call writes the result.
int CT_CmdMac(int argc, char** argv) {
  if (argc < 3) {
    return CT_Error("usage: ciphratool mac <mac> <keyhex|-null> <datahex> [--iv hex] [--len n] [--split ...]");
  }
  const CT_MAC* pMac = CT_FindMac(argv[0]);
  if (pMac == nullptr) {
    return CT_USAGE;
  }
  // With -null, Key stays empty and init gets a null pointer with length 0, which tests a
  // different case from a pointer to key bytes.
  bool NullKey = std::strcmp(argv[1], "-null") == 0;
  CT_BYTES Key, Data, IV;
  if ((!NullKey && CT_ParseHex(argv[1], "key", &Key) != 0) || CT_ParseHex(argv[2], "data", &Data) != 0) {
    return CT_USAGE;
  }
  bool HaveIV = false;
  // Starts at the full MAC size, so --len can only shorten the output.
  uint32_t Len = pMac->MacSize;
  std::vector<uint32_t> Pieces;
  for (int i = 3; i < argc; i++) {
    if (std::strcmp(argv[i], "--iv") == 0 && i + 1 < argc) {
      if (CT_ParseHex(argv[++i], "--iv", &IV) != 0) {
        return CT_USAGE;
      }
      HaveIV = true;
    } else if (std::strcmp(argv[i], "--len") == 0 && i + 1 < argc) {
      if (CT_ParseCount(argv[++i], "--len", &Len) != 0) {
        return CT_USAGE;
      }
    } else if (std::strcmp(argv[i], "--split") == 0 && i + 1 < argc) {
      if (CT_ParseList(argv[++i], "--split", &Pieces) != 0) {
        return CT_USAGE;
      }
    } else {
      return CT_Error("mac: unknown option '%s'", argv[i]);
    }
  }
  if (Len > pMac->MacSize) {
    return CT_Error("--len %u: %s has %u MAC bytes", Len, pMac->sName, pMac->MacSize);
  }
  if (CT_CheckMacKey(pMac, Key.size()) != CT_OK) {
    return CT_USAGE;
  }
  // A missing IV and a superfluous one are both errors, so an IV is never silently ignored.
  if (pMac->NeedsIV && !HaveIV) {
    return CT_Error("%s needs --iv", pMac->sName);
  }
  if (!pMac->NeedsIV && HaveIV) {
    return CT_Error("%s takes no --iv", pMac->sName);
  }
  // A list of zeros would keep the add loop below at the same position for ever.
  bool AllZero = !Pieces.empty();
  for (uint32_t n : Pieces) {
    AllZero = AllZero && n == 0;
  }
  if (AllZero && !Data.empty()) {
    return CT_Error("--split: the piece sizes must not all be 0");
  }
  CT_CONTEXT Ctx;
  // A table entry without its own add function uses the generic hash add.
  auto pfAdd = pMac->pfAdd ? pMac->pfAdd : CRYPTO_HASH_Add;
  const uint8_t* pKey = NullKey ? nullptr : Key.data();
  if (pMac->NeedsIV) {
    pMac->pfInitEx(Ctx.ab, pKey, (uint32_t)Key.size(), IV.data(), (uint32_t)IV.size());
  } else {
    pMac->pfInit(Ctx.ab, pKey, (uint32_t)Key.size());
  }
  if (Pieces.empty()) {
    pfAdd(Ctx.ab, Data.data(), (uint32_t)Data.size());
  } else {
    size_t Pos = 0, k = 0;
    while (Pos < Data.size()) {
      // Sizes are taken in turn and start over at the end of the list; the last piece is clipped
      // to the remaining data.
      size_t n = Pieces[k++ % Pieces.size()];
      if (n > Data.size() - Pos) {
        n = Data.size() - Pos;
      }
      pfAdd(Ctx.ab, Data.data() + Pos, (uint32_t)n);
      Pos += n;
    }
  }
  uint8_t abMac[64];
  pMac->pfFinal(Ctx.ab, abMac, Len);
  CT_PrintHex(abMac, Len);
  return CT_OK;
}
