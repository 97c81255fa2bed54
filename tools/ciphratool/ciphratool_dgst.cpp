/*
 * ciphratool dgst <hash> <datahex> [--split 1,7,64,...] [--get-twice]
 *   --split      add the data in pieces of these sizes (the list repeats)
 *   --get-twice  read the digest after every piece and twice at the end; the
 *                two final reads must agree (exit 1 otherwise)
 */
#include "ciphratool.h"

#include <cstring>

// Hashes hex data with a named hash through the function table of its descriptor and prints the
// digest. All arguments are checked before the context is set up. The data then goes in as one add
// or as a repeating cycle of piece sizes. With --get-twice the digest is also read between adds
// and once more at the end, which shows whether a read disturbs the running state.
int CT_CmdDgst(int argc, char** argv) {
  if (argc < 2) {
    return CT_Error("usage: ciphratool dgst <hash> <datahex> [--split 1,7,64,...] [--get-twice]");
  }
  const CT_HASH* pHash = CT_FindHash(argv[0]);
  if (pHash == nullptr) {
    return CT_USAGE;
  }
  CT_BYTES Data;
  if (CT_ParseHex(argv[1], "data", &Data) != 0) {
    return CT_USAGE;
  }
  std::vector<uint32_t> Pieces;
  bool GetTwice = false;
  for (int i = 2; i < argc; i++) {
    if (std::strcmp(argv[i], "--split") == 0 && i + 1 < argc) {
      if (CT_ParseList(argv[++i], "--split", &Pieces) != 0) {
        return CT_USAGE;
      }
    } else if (std::strcmp(argv[i], "--get-twice") == 0) {
      GetTwice = true;
    } else {
      return CT_Error("dgst: unknown option '%s'", argv[i]);
    }
  }
  // Zero sizes alone would never advance Pos in the loop below, so it would not end. Empty data
  // never enters that loop, so such a list is accepted there.
  bool AllZero = !Pieces.empty();
  for (uint32_t n : Pieces) {
    AllZero = AllZero && n == 0;
  }
  if (AllZero && !Data.empty()) {
    return CT_Error("--split: the piece sizes must not all be 0");
  }
  const CRYPTO_HASH_API* pDesc = pHash->pDesc;
  uint32_t Size = (uint32_t)pDesc->DigestSize;
  CT_CONTEXT Ctx;
  uint8_t abDigest[64], abAgain[64];
  pDesc->pfInit(Ctx.ab);
  if (Pieces.empty()) {
    pDesc->pfAdd(Ctx.ab, Data.data(), (uint32_t)Data.size());
  } else {
    size_t Pos = 0, k = 0;
    while (Pos < Data.size()) {
      // The list wraps and the last piece is cut to what is left: sizes 1,7 on 10 bytes add 1, 7,
      // 1 and 1.
      size_t n = Pieces[k++ % Pieces.size()];
      if (n > Data.size() - Pos) {
        n = Data.size() - Pos;
      }
      pDesc->pfAdd(Ctx.ab, Data.data() + Pos, (uint32_t)n);
      Pos += n;
      if (GetTwice) {
        pDesc->pfGet(Ctx.ab, abAgain, Size);
      }
    }
  }
  pDesc->pfGet(Ctx.ab, abDigest, Size);
  if (GetTwice) {
    pDesc->pfGet(Ctx.ab, abAgain, Size);
    if (std::memcmp(abDigest, abAgain, Size) != 0) {
      std::fprintf(stderr, "ciphratool: dgst: the second get differs from the first\n");
      return CT_FAILED;
    }
  }
  pDesc->pfKill(Ctx.ab);
  CT_PrintHex(abDigest, Size);
  return CT_OK;
}
