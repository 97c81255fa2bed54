/*
 * ciphratool curve <name>: the constants of a named curve, one value per
 * line in lowercase hex without leading zeros: p, a, b, gx, gy, n, the
 * a = -3 flag, and the DER content of its object identifier.
 */
#include "ciphratool.h"

#include "CRYPTO_EC.h"

#include <cstdio>

int CT_CmdCurve(int argc, char** argv) {
  if (argc != 1) {
    return CT_Error("usage: ciphratool curve <name>");
  }
  const CRYPTO_EC_CURVE* c = CRYPTO_EC_FindCurve(argv[0]);
  if (c == nullptr) {
    std::string Names;
    for (const CRYPTO_EC_CURVE& k : CRYPTO_EC_Curves) {
      Names += std::string(" ") + k.acName;
    }
    return CT_Error("unknown curve '%s'; known:%s", argv[0], Names.c_str());
  }
  for (const CRYPTO_BIGNUM* v : {&c->P, &c->A, &c->B, &c->Gx, &c->Gy, &c->N}) {
    std::printf("%s\n", CT_BignumHex(v).c_str());
  }
  std::printf("%u\n", c->AIsMinus3);
  CT_PrintHex(c->pOID, c->OIDLen);
  return CT_OK;
}
