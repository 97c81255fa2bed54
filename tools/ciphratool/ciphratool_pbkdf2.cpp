/*
 * ciphratool pbkdf2 <passhex|-null> <salthex> <iter> <len>: PBKDF2-HMAC-SHA-256.
 */
#include "ciphratool.h"

#include "CRYPTO_PBKDF2.h"

#include <cstring>

// Derives a key from a hex password and salt with the given iteration count and prints it.
// Everything is parsed and the length limited before the calculation.
int CT_CmdPbkdf2(int argc, char** argv) {
  if (argc != 4) {
    return CT_Error("usage: ciphratool pbkdf2 <passhex|-null> <salthex> <iter> <len>");
  }
  bool NullPass = std::strcmp(argv[0], "-null") == 0;
  CT_BYTES Pass, Salt;
  uint32_t Iter, Len;
  if ((!NullPass && CT_ParseHex(argv[0], "password", &Pass) != 0) || CT_ParseHex(argv[1], "salt", &Salt) != 0 ||
      CT_ParseCount(argv[2], "iterations", &Iter) != 0 || CT_ParseCount(argv[3], "length", &Len) != 0) {
    return CT_USAGE;
  }
  if (Len > (1u << 20)) {
    return CT_Error("length %u: at most %u bytes", Len, 1u << 20);
  }
  // The spare byte keeps the buffer non-empty when the length is 0; only Len bytes are requested
  // and printed.
  CT_BYTES Out(Len + 1);
  CRYPTO_PBKDF2_HMAC_SHA256_Calc(NullPass ? nullptr : Pass.data(), (uint32_t)Pass.size(), Salt.data(),
                                 (uint32_t)Salt.size(), Iter, Out.data(), Len);
  CT_PrintHex(Out.data(), Len);
  return CT_OK;
}
