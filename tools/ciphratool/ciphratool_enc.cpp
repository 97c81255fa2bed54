/*
 * ciphratool enc|dec <cipher> <keyhex> <datahex>: ECB over whole blocks, no
 * padding, through the cipher's descriptor.
 */
#include "ciphratool.h"

// Encrypts or decrypts whole blocks independently of each other with a named cipher and prints the
// result as hex. Both commands share this routine and differ only in the flag, which selects the
// key set-up and the block function; the two must match. Key and data lengths are checked before
// the context is initialised.
static int _Run(int argc, char** argv, bool Encrypt) {
  if (argc != 3) {
    return CT_Error("usage: ciphratool %s <cipher> <keyhex> <datahex>", Encrypt ? "enc" : "dec");
  }
  const CT_CIPHER* pCipher = CT_FindCipher(argv[0]);
  if (pCipher == nullptr) {
    return CT_USAGE;
  }
  CT_BYTES Key, Data;
  if (CT_ParseHex(argv[1], "key", &Key) != 0 || CT_ParseHex(argv[2], "data", &Data) != 0) {
    return CT_USAGE;
  }
  // MaxKeyLen 0 marks a cipher with one fixed key length, KeyLen. Otherwise KeyLen is the lower
  // bound and MaxKeyLen the upper, both inclusive.
  if (pCipher->MaxKeyLen == 0 && Key.size() != pCipher->KeyLen) {
    return CT_Error("%s takes a %u-byte key, not %zu bytes", pCipher->sName, pCipher->KeyLen, Key.size());
  }
  if (pCipher->MaxKeyLen != 0 && (Key.size() < pCipher->KeyLen || Key.size() > pCipher->MaxKeyLen)) {
    return CT_Error("%s takes a key of %u to %u bytes, not %zu bytes", pCipher->sName, pCipher->KeyLen,
                    pCipher->MaxKeyLen, Key.size());
  }
  uint32_t Block = (uint32_t)pCipher->pDesc->BlockSize;
  if (Data.size() % Block != 0) {
    return CT_Error("data must be whole %u-byte blocks, not %zu bytes", Block, Data.size());
  }
  CT_CONTEXT Ctx;
  if (Encrypt) {
    pCipher->pDesc->pfInitEncrypt(Ctx.ab, Key.data(), (uint32_t)Key.size());
  } else {
    pCipher->pDesc->pfInitDecrypt(Ctx.ab, Key.data(), (uint32_t)Key.size());
  }
  // Each block is replaced in place. Empty data passes the length check and skips the loop.
  for (size_t i = 0; i < Data.size(); i += Block) {
    if (Encrypt) {
      pCipher->pDesc->pfEncrypt(Ctx.ab, &Data[i], &Data[i]);
    } else {
      pCipher->pDesc->pfDecrypt(Ctx.ab, &Data[i], &Data[i]);
    }
  }
  pCipher->pfKill(Ctx.ab);
  CT_PrintHex(Data.data(), Data.size());
  return CT_OK;
}

int CT_CmdEnc(int argc, char** argv) { return _Run(argc, argv, true); }
int CT_CmdDec(int argc, char** argv) { return _Run(argc, argv, false); }
