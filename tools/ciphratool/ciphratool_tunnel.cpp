/*
 * ciphratool tunnel <challengehex> <password-text> <nbytes>: the three values
 * of the remote server's tunnel set-up, one line each: the expected challenge
 * answer SHA-256(challenge || password), the AES-256 key (first 32 bytes of
 * 64 bytes of PBKDF2-HMAC-SHA-256 with the challenge as password and the
 * password as salt, 10000 iterations) and nbytes of keystream (the AES-256
 * encryption of a zero block, chained in place, 16 bytes per block).
 */
#include "ciphratool.h"

#include "CRYPTO_AES.h"
#include "CRYPTO_PBKDF2.h"
#include "CRYPTO_SHA.h"

#include <cstring>

int CT_CmdTunnel(int argc, char** argv) {
  if (argc != 3) {
    return CT_Error("usage: ciphratool tunnel <challengehex> <password-text> <nbytes>");
  }
  CT_BYTES Challenge;
  uint32_t NumBytes;
  if (CT_ParseHex(argv[0], "challenge", &Challenge) != 0 || CT_ParseCount(argv[2], "nbytes", &NumBytes) != 0) {
    return CT_USAGE;
  }
  if (NumBytes > (1u << 24)) {
    return CT_Error("nbytes %u: at most %u", NumBytes, 1u << 24);
  }
  const uint8_t* pPass = reinterpret_cast<const uint8_t*>(argv[1]);
  uint32_t PassLen = (uint32_t)std::strlen(argv[1]);

  CT_BYTES Answer(Challenge);
  Answer.insert(Answer.end(), pPass, pPass + PassLen);
  uint8_t abDigest[32];
  CRYPTO_SHA256_Calc(abDigest, 32, Answer.data(), (uint32_t)Answer.size());
  CT_PrintHex(abDigest, 32);

  uint8_t abKey[64] = {0};
  CRYPTO_PBKDF2_HMAC_SHA256_Calc(Challenge.data(), (uint32_t)Challenge.size(), pPass, PassLen, 10000, abKey, 64);
  CT_PrintHex(abKey, 32);

  CRYPTO_AES_CONTEXT Aes;
  CRYPTO_AES_InitEncrypt(&Aes, abKey, 32);
  CRYPTO_Wipe(abKey, sizeof(abKey));
  uint8_t abBlock[16] = {0};
  CT_BYTES Stream;
  while (Stream.size() < NumBytes) {
    CRYPTO_CIPHER_Encrypt(&Aes, abBlock, abBlock);
    size_t n = NumBytes - Stream.size() < 16 ? NumBytes - Stream.size() : 16;
    Stream.insert(Stream.end(), abBlock, abBlock + n);
  }
  CRYPTO_AES_Kill(&Aes);
  CRYPTO_Wipe(abBlock, sizeof(abBlock));
  CT_PrintHex(Stream.data(), Stream.size());
  return CT_OK;
}
