/*
 * The tunnel's password challenge and its encrypted stream: the expected
 * answer and the stream key from one function, and the process-wide
 * output-feedback keystream that both directions share. The stream is set
 * up by the server thread before the client thread starts and ended after
 * that thread has ended; in between only the client thread touches it.
 */
#include "RSRV_Tunnel.h"
#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_PBKDF2.h"
#include "CRYPTO_SHA.h"
#include "SYS_MEM.h"

#include <string.h>

namespace {

const uint32_t _StackCopy = 512;  /* a send up to this size is XORed on the stack */
const char     _sCopyDesc[] = "RSRV: Encrypted send";

struct STREAM {
  CRYPTO_AES_CONTEXT Aes;
  uint8_t            abBlock[16];  /* the current keystream block */
  uint32_t           Pos;          /* next byte of abBlock, 0..15 */
};
STREAM _Stream;

}  // namespace

void RSRV_TunnelDerive(const uint8_t* pChallenge, const char* sPassword, uint8_t* pAnswer, uint8_t* pKey) {
  uint32_t PwLen = (uint32_t)strlen(sPassword);
  uint8_t  ab[RSRV_CHALLENGE_SIZE + 256];
  uint32_t n = RSRV_CHALLENGE_SIZE + (PwLen < 256 ? PwLen : 256);
  memcpy(ab, pChallenge, RSRV_CHALLENGE_SIZE);
  memcpy(ab + RSRV_CHALLENGE_SIZE, sPassword, n - RSRV_CHALLENGE_SIZE);
  CRYPTO_Init();
  CRYPTO_SHA256_Calc(pAnswer, RSRV_ANSWER_SIZE, ab, n);
  CRYPTO_Wipe(ab, sizeof(ab));
  if (pKey != nullptr) {
    uint8_t abOut[64];
    CRYPTO_PBKDF2_HMAC_SHA256_Calc(pChallenge, RSRV_CHALLENGE_SIZE, reinterpret_cast<const uint8_t*>(sPassword),
                                   PwLen, RSRV_KDF_ITERATIONS, abOut, sizeof(abOut));
    memcpy(pKey, abOut, RSRV_KEY_SIZE);
    CRYPTO_Wipe(abOut, sizeof(abOut));
  }
}

void RSRV_StreamStart(const uint8_t* pKey) {
  CRYPTO_Init();
  memset(&_Stream, 0, sizeof(_Stream));
  CRYPTO_AES_InitEncrypt(&_Stream.Aes, pKey, RSRV_KEY_SIZE);
  CRYPTO_CIPHER_Encrypt(&_Stream.Aes, _Stream.abBlock, _Stream.abBlock);
  _Stream.Pos = 0;
}

void RSRV_StreamEnd(void) {
  if (_Stream.Aes.pAPI != nullptr) {
    CRYPTO_AES_Kill(&_Stream.Aes);
  }
  CRYPTO_Wipe(&_Stream, sizeof(_Stream));
}

void RSRV_StreamApply(uint8_t* pData, uint32_t NumBytes) {
  while (NumBytes > 0) {
    uint32_t n = 16 - _Stream.Pos;
    if (n > NumBytes) {
      n = NumBytes;
    }
    CRYPTO_XorBytes(pData, _Stream.abBlock + _Stream.Pos, n);
    pData += n;
    NumBytes -= n;
    _Stream.Pos += n;
    if (_Stream.Pos == 16) {  /* position 15 used: the next block */
      CRYPTO_CIPHER_Encrypt(&_Stream.Aes, _Stream.abBlock, _Stream.abBlock);
      _Stream.Pos = 0;
    }
  }
}

int RSRV_SendEncrypted(RSRV_SESSION* pSession, const void* pData, uint32_t NumBytes) {
  uint8_t  abLocal[_StackCopy];
  uint8_t* p = abLocal;
  if (NumBytes > _StackCopy) {
    p = static_cast<uint8_t*>(SYS_MEM_Alloc(NumBytes, _sCopyDesc));
    if (p == nullptr) {
      return -1;
    }
  }
  memcpy(p, pData, NumBytes);
  RSRV_StreamApply(p, NumBytes);
  int r = RSRV_Send(pSession, p, NumBytes);
  if (p != abLocal) {
    SYS_MEM_Free(p);
  }
  return r;
}

int RSRV_RecvEncrypted(RSRV_SESSION* pSession, void* pData, uint32_t NumBytes) {
  int r = RSRV_Recv(pSession, pData, NumBytes);
  if (r == 0) {
    RSRV_StreamApply(static_cast<uint8_t*>(pData), NumBytes);
  }
  return r;
}
