/*
 * CRYPTO_DRBG: the deterministic random-bit generator mechanisms of NIST
 * SP 800-90A on caller-owned state records: CTR_DRBG with the block-cipher
 * derivation function over AES-128/192/256 and three-key TDEA, Hash_DRBG and
 * HMAC_DRBG over
 * SHA-1, SHA-224, SHA-256, SHA-384, SHA-512, SHA-512/224 and SHA-512/256.
 * Each mechanism has Instantiate, Reseed and Generate; a null pointer with
 * length 0 (or any length-0 input) stands for an absent input.
 *
 *   CRYPTO_HASHDRBG_SHA256_STATE St;
 *   CRYPTO_HASHDRBG_SHA256_Instantiate(&St, abEntropy, 32, abNonce, 16, nullptr, 0);
 *   CRYPTO_HASHDRBG_SHA256_Generate(&St, abOut, 64, nullptr, 0);
 *
 * Not an SP 800-90A conforming generator on its own: no reseed interval, no
 * maximum request or input length and no prediction resistance are imposed
 * (the counters are kept but nothing compares them), and nothing
 * uninstantiates a state. A caller that needs these enforces them itself.
 * The hashes and ciphers must be installed (CRYPTO_Init installs SHA-1,
 * SHA-256 and AES; TDES only CRYPTO_InstallAll). Every function returns 0.
 */
#ifndef CRYPTO_DRBG_H
#define CRYPTO_DRBG_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CTR_DRBG states: V (one block), Key, generate counter (nothing reads it). */
typedef struct CRYPTO_CTRDRBG_AES128_STATE {
  /* The generator takes its block size from the size of this array, so the length is part of the
     algorithm and not just storage. */
  uint8_t abV[16];
  /* Raw key bytes. The key schedule is rebuilt inside each call and killed before the call
     returns, so the record holds no cipher context. */
  uint8_t abKey[16];
  /* Reseed sets it to 1 and Generate adds one per call; a wrap past 32 bits would not change the
     output. */
  uint32_t GenerateCounter;
} CRYPTO_CTRDRBG_AES128_STATE;
/* Key and V make 24 + 16 = 40 bytes, which is two and a half AES blocks, so a state update
   encrypts three blocks and drops the last 8 bytes. */
typedef struct CRYPTO_CTRDRBG_AES192_STATE {
  uint8_t abV[16];
  uint8_t abKey[24];
  uint32_t GenerateCounter;
} CRYPTO_CTRDRBG_AES192_STATE;
/* Key and V make 32 + 16 = 48 bytes, exactly three AES blocks, so a state update uses all it
   encrypts. */
typedef struct CRYPTO_CTRDRBG_AES256_STATE {
  uint8_t abV[16];
  uint8_t abKey[32];
  uint32_t GenerateCounter;
} CRYPTO_CTRDRBG_AES256_STATE;
/* Key and V make 21 + 8 = 29 bytes. A state update encrypts four 8-byte blocks, 32 bytes, and
   drops the last three. */
typedef struct CRYPTO_CTRDRBG_TDES_STATE {
  uint8_t abV[8];
  /* Parity bits are added only when the cipher is keyed, so these bytes are not in the usual
     24-byte TDEA key layout. */
  uint8_t abKey[21];  /* three 56-bit keys without parity bits */
  uint32_t GenerateCounter;
} CRYPTO_CTRDRBG_TDES_STATE;

/* Hash_DRBG states: V and C of seed length (55 or 111 bytes), reseed counter. */
typedef struct CRYPTO_HASHDRBG_STATE55 {
  /* The working value: output is hashed from it, and each Generate moves it on. 55 bytes are the
     440-bit seed length of hashes with up to 256 bits of output. */
  uint8_t abV[55];
  /* Derived from V when the state is seeded and then constant until the next Reseed; Generate adds
     it into V. */
  uint8_t abC[55];
  /* Part of the computation, unlike the counters of the other two mechanisms: Generate adds it
     into V, so changing it by hand changes later output. */
  uint32_t ReseedCounter;
} CRYPTO_HASHDRBG_STATE55;
/* The larger record for SHA-384 and SHA-512, whose seed length is 888 bits, or 111 bytes. */
typedef struct CRYPTO_HASHDRBG_STATE111 {
  uint8_t abV[111];
  uint8_t abC[111];
  uint32_t ReseedCounter;
} CRYPTO_HASHDRBG_STATE111;
/* The aliases of one record are the same type to the compiler, which will not notice a SHA-1 state
   handed to a SHA-256 function. Keep a state with the hash that instantiated it. */
typedef CRYPTO_HASHDRBG_STATE55 CRYPTO_HASHDRBG_SHA1_STATE;
typedef CRYPTO_HASHDRBG_STATE55 CRYPTO_HASHDRBG_SHA224_STATE;
typedef CRYPTO_HASHDRBG_STATE55 CRYPTO_HASHDRBG_SHA256_STATE;
/* SHA-384 takes the large record although its digest is only 48 bytes, since the smaller seed
   length ends at 256-bit digests. */
typedef CRYPTO_HASHDRBG_STATE111 CRYPTO_HASHDRBG_SHA384_STATE;
typedef CRYPTO_HASHDRBG_STATE111 CRYPTO_HASHDRBG_SHA512_STATE;
/* The two truncated forms of SHA-512 take the small record: the seed length goes by the digest
   they give, 28 or 32 bytes, not by the hash inside. */
typedef CRYPTO_HASHDRBG_STATE55 CRYPTO_HASHDRBG_SHA512_224_STATE;
typedef CRYPTO_HASHDRBG_STATE55 CRYPTO_HASHDRBG_SHA512_256_STATE;

/* HMAC_DRBG states: V and Key of digest size, reseed counter (nothing reads it). */
typedef struct CRYPTO_HMACDRBG_STATE20 {
  /* V is itself an HMAC result, so its size is the digest size: 160 bits for SHA-1. */
  uint8_t abV[20];
  /* The HMAC key, replaced by a new HMAC result at each state update, which is why it has the
     digest size as well. */
  uint8_t abKey[20];
  uint32_t ReseedCounter;
} CRYPTO_HMACDRBG_STATE20;
/* 224-bit digests. SHA-224 and SHA-512/224 share this record, though their outputs have nothing in
   common. */
typedef struct CRYPTO_HMACDRBG_STATE28 {
  uint8_t abV[28];
  uint8_t abKey[28];
  uint32_t ReseedCounter;
} CRYPTO_HMACDRBG_STATE28;
/* 256-bit digests, for SHA-256 and SHA-512/256. */
typedef struct CRYPTO_HMACDRBG_STATE32 {
  uint8_t abV[32];
  uint8_t abKey[32];
  uint32_t ReseedCounter;
} CRYPTO_HMACDRBG_STATE32;
/* 384-bit digests. SHA-384 has a record of its own here, while in Hash_DRBG it shares one with
   SHA-512. */
typedef struct CRYPTO_HMACDRBG_STATE48 {
  uint8_t abV[48];
  uint8_t abKey[48];
  uint32_t ReseedCounter;
} CRYPTO_HMACDRBG_STATE48;
/* 512-bit digests, the largest of the HMAC records: 128 bytes of V and Key. */
typedef struct CRYPTO_HMACDRBG_STATE64 {
  uint8_t abV[64];
  uint8_t abKey[64];
  uint32_t ReseedCounter;
} CRYPTO_HMACDRBG_STATE64;
/* Each alias must name the record whose arrays match the digest: 20 bytes for SHA-1, 28, 32, 48
   and 64 for the others. */
typedef CRYPTO_HMACDRBG_STATE20 CRYPTO_HMACDRBG_SHA1_STATE;
typedef CRYPTO_HMACDRBG_STATE28 CRYPTO_HMACDRBG_SHA224_STATE;
typedef CRYPTO_HMACDRBG_STATE32 CRYPTO_HMACDRBG_SHA256_STATE;
typedef CRYPTO_HMACDRBG_STATE48 CRYPTO_HMACDRBG_SHA384_STATE;
typedef CRYPTO_HMACDRBG_STATE64 CRYPTO_HMACDRBG_SHA512_STATE;
/* Sized by the truncated digest of 28 bytes, not by the 64 bytes of SHA-512. */
typedef CRYPTO_HMACDRBG_STATE28 CRYPTO_HMACDRBG_SHA512_224_STATE;
typedef CRYPTO_HMACDRBG_STATE32 CRYPTO_HMACDRBG_SHA512_256_STATE;

/* Instantiate(entropy || nonce || personalisation); Reseed(entropy ||
 * additional input); Generate NumBytes (any count, 0 included: the state is
 * still updated) with optional additional input. */
int CRYPTO_CTRDRBG_AES128_Instantiate(CRYPTO_CTRDRBG_AES128_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                      const uint8_t* pNonce, uint32_t NonceLen, const uint8_t* pPers, uint32_t PersLen);
/* The new seed is mixed into the present Key and V, so the state must have been instantiated
   before. */
int CRYPTO_CTRDRBG_AES128_Reseed(CRYPTO_CTRDRBG_AES128_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                 const uint8_t* pAdd, uint32_t AddLen);
/* Additional input is used twice, once before the output and once in the update after it. Leftover
   bytes of a block are not kept, and the state changes after each call, so two calls for 16 bytes
   do not give the same as one call for 32. */
int CRYPTO_CTRDRBG_AES128_Generate(CRYPTO_CTRDRBG_AES128_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                   const uint8_t* pAdd, uint32_t AddLen);

/* The three inputs are joined without separators and only their total length is mixed in, so
   moving a byte from the end of the entropy to the start of the nonce gives the same state. */
int CRYPTO_CTRDRBG_AES192_Instantiate(CRYPTO_CTRDRBG_AES192_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                      const uint8_t* pNonce, uint32_t NonceLen, const uint8_t* pPers, uint32_t PersLen);
/* The 40-byte seed is derived from the entropy followed by the additional input, whatever their
   lengths. */
int CRYPTO_CTRDRBG_AES192_Reseed(CRYPTO_CTRDRBG_AES192_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                 const uint8_t* pAdd, uint32_t AddLen);
/* Encrypts V + 1, V + 2 and so on: 40 bytes take three blocks, and the last 8 bytes of the third
   are dropped. */
int CRYPTO_CTRDRBG_AES192_Generate(CRYPTO_CTRDRBG_AES192_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                   const uint8_t* pAdd, uint32_t AddLen);

/* Clears the record before seeding it, so the caller need not initialise it, and a state in use
   loses its history. */
int CRYPTO_CTRDRBG_AES256_Instantiate(CRYPTO_CTRDRBG_AES256_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                      const uint8_t* pNonce, uint32_t NonceLen, const uint8_t* pPers, uint32_t PersLen);
/* Differs from a second Instantiate in that the old state still takes part in the new one. */
int CRYPTO_CTRDRBG_AES256_Reseed(CRYPTO_CTRDRBG_AES256_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                 const uint8_t* pAdd, uint32_t AddLen);
/* The key is expanded anew on every call, so many short requests cost far more than one long one. */
int CRYPTO_CTRDRBG_AES256_Generate(CRYPTO_CTRDRBG_AES256_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                   const uint8_t* pAdd, uint32_t AddLen);

/* Inputs are padded to 8-byte blocks here, against 16 for the AES variants. */
int CRYPTO_CTRDRBG_TDES_Instantiate(CRYPTO_CTRDRBG_TDES_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                    const uint8_t* pNonce, uint32_t NonceLen, const uint8_t* pPers, uint32_t PersLen);
/* Derives 29 bytes, 21 for the key and 8 for V, and mixes them into the old state. */
int CRYPTO_CTRDRBG_TDES_Reseed(CRYPTO_CTRDRBG_TDES_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                               const uint8_t* pAdd, uint32_t AddLen);
/* Output comes in 8-byte blocks: 20 bytes take three, and 4 bytes of the last are dropped. */
int CRYPTO_CTRDRBG_TDES_Generate(CRYPTO_CTRDRBG_TDES_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                 const uint8_t* pAdd, uint32_t AddLen);

/* Fills V, then C, by hashing the inputs with a running counter: 55 bytes from 20-byte digests
   take three hashes each. */
int CRYPTO_HASHDRBG_SHA1_Instantiate(CRYPTO_HASHDRBG_SHA1_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                     const uint8_t* pNonce, uint32_t NonceLen, const uint8_t* pPers, uint32_t PersLen);
/* The old V is hashed together with the new entropy, so the state must be instantiated first; C is
   then derived again. */
int CRYPTO_HASHDRBG_SHA1_Reseed(CRYPTO_HASHDRBG_SHA1_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                const uint8_t* pAdd, uint32_t AddLen);
/* Hashes V, V + 1 and so on: 64 bytes take four SHA-1 digests, of which the last gives only 4
   bytes. */
int CRYPTO_HASHDRBG_SHA1_Generate(CRYPTO_HASHDRBG_SHA1_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                  const uint8_t* pAdd, uint32_t AddLen);

/* Two 28-byte digests give 56 bytes, one more than V or C needs. */
int CRYPTO_HASHDRBG_SHA224_Instantiate(CRYPTO_HASHDRBG_SHA224_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HASHDRBG_SHA224_Reseed(CRYPTO_HASHDRBG_SHA224_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
/* Additional input is hashed into V before the first output block, so it changes the output of
   this same call. */
int CRYPTO_HASHDRBG_SHA224_Generate(CRYPTO_HASHDRBG_SHA224_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HASHDRBG_SHA256_Instantiate(CRYPTO_HASHDRBG_SHA256_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
/* Starts the reseed counter again from 1, and that value enters V at the next Generate. */
int CRYPTO_HASHDRBG_SHA256_Reseed(CRYPTO_HASHDRBG_SHA256_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
/* The example at the top asks for 64 bytes, which is exactly two SHA-256 digests. */
int CRYPTO_HASHDRBG_SHA256_Generate(CRYPTO_HASHDRBG_SHA256_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

/* Takes the 111-byte record: three 48-byte digests are needed to fill V and three more for C. */
int CRYPTO_HASHDRBG_SHA384_Instantiate(CRYPTO_HASHDRBG_SHA384_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HASHDRBG_SHA384_Reseed(CRYPTO_HASHDRBG_SHA384_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
int CRYPTO_HASHDRBG_SHA384_Generate(CRYPTO_HASHDRBG_SHA384_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

/* Two 64-byte digests give 128 bytes, of which V or C takes 111. */
int CRYPTO_HASHDRBG_SHA512_Instantiate(CRYPTO_HASHDRBG_SHA512_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HASHDRBG_SHA512_Reseed(CRYPTO_HASHDRBG_SHA512_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
int CRYPTO_HASHDRBG_SHA512_Generate(CRYPTO_HASHDRBG_SHA512_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

/* Needs the 55-byte record, filled from two 28-byte digests as for SHA-224. */
int CRYPTO_HASHDRBG_SHA512_224_Instantiate(CRYPTO_HASHDRBG_SHA512_224_STATE* pState, const uint8_t* pEntropy,
                                           uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                           const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HASHDRBG_SHA512_224_Reseed(CRYPTO_HASHDRBG_SHA512_224_STATE* pState, const uint8_t* pEntropy,
                                      uint32_t EntropyLen, const uint8_t* pAdd, uint32_t AddLen);
int CRYPTO_HASHDRBG_SHA512_224_Generate(CRYPTO_HASHDRBG_SHA512_224_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                        const uint8_t* pAdd, uint32_t AddLen);

/* Same record and digest size as SHA-256, but a different hash, so equal inputs give a different
   stream. */
int CRYPTO_HASHDRBG_SHA512_256_Instantiate(CRYPTO_HASHDRBG_SHA512_256_STATE* pState, const uint8_t* pEntropy,
                                           uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                           const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HASHDRBG_SHA512_256_Reseed(CRYPTO_HASHDRBG_SHA512_256_STATE* pState, const uint8_t* pEntropy,
                                      uint32_t EntropyLen, const uint8_t* pAdd, uint32_t AddLen);
int CRYPTO_HASHDRBG_SHA512_256_Generate(CRYPTO_HASHDRBG_SHA512_256_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                        const uint8_t* pAdd, uint32_t AddLen);

/* Starts from a fixed Key and V and runs the HMAC update over the joined inputs; no separate
   derivation function is needed. */
int CRYPTO_HMACDRBG_SHA1_Instantiate(CRYPTO_HMACDRBG_SHA1_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                     const uint8_t* pNonce, uint32_t NonceLen, const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA1_Reseed(CRYPTO_HMACDRBG_SHA1_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                const uint8_t* pAdd, uint32_t AddLen);
/* Each output block is the HMAC of the one before it, so a 50-byte request runs a chain of three
   and cuts the last to 10 bytes. */
int CRYPTO_HMACDRBG_SHA1_Generate(CRYPTO_HMACDRBG_SHA1_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                  const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HMACDRBG_SHA224_Instantiate(CRYPTO_HMACDRBG_SHA224_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA224_Reseed(CRYPTO_HMACDRBG_SHA224_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
/* Without additional input the update before the output is left out, and the one after it runs a
   single round instead of two. */
int CRYPTO_HMACDRBG_SHA224_Generate(CRYPTO_HMACDRBG_SHA224_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HMACDRBG_SHA256_Instantiate(CRYPTO_HMACDRBG_SHA256_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA256_Reseed(CRYPTO_HMACDRBG_SHA256_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
/* The closing update replaces Key and V, so the state kept afterwards is not the one that made the
   output. */
int CRYPTO_HMACDRBG_SHA256_Generate(CRYPTO_HMACDRBG_SHA256_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HMACDRBG_SHA384_Instantiate(CRYPTO_HMACDRBG_SHA384_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA384_Reseed(CRYPTO_HMACDRBG_SHA384_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
/* Output comes in 48-byte steps; a request for 64 bytes takes two and drops 32. */
int CRYPTO_HMACDRBG_SHA384_Generate(CRYPTO_HMACDRBG_SHA384_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HMACDRBG_SHA512_Instantiate(CRYPTO_HMACDRBG_SHA512_STATE* pState, const uint8_t* pEntropy,
                                       uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                       const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA512_Reseed(CRYPTO_HMACDRBG_SHA512_STATE* pState, const uint8_t* pEntropy, uint32_t EntropyLen,
                                  const uint8_t* pAdd, uint32_t AddLen);
/* A request of up to 64 bytes needs one output block. */
int CRYPTO_HMACDRBG_SHA512_Generate(CRYPTO_HMACDRBG_SHA512_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                    const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HMACDRBG_SHA512_224_Instantiate(CRYPTO_HMACDRBG_SHA512_224_STATE* pState, const uint8_t* pEntropy,
                                           uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                           const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA512_224_Reseed(CRYPTO_HMACDRBG_SHA512_224_STATE* pState, const uint8_t* pEntropy,
                                      uint32_t EntropyLen, const uint8_t* pAdd, uint32_t AddLen);
int CRYPTO_HMACDRBG_SHA512_224_Generate(CRYPTO_HMACDRBG_SHA512_224_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                        const uint8_t* pAdd, uint32_t AddLen);

int CRYPTO_HMACDRBG_SHA512_256_Instantiate(CRYPTO_HMACDRBG_SHA512_256_STATE* pState, const uint8_t* pEntropy,
                                           uint32_t EntropyLen, const uint8_t* pNonce, uint32_t NonceLen,
                                           const uint8_t* pPers, uint32_t PersLen);
int CRYPTO_HMACDRBG_SHA512_256_Reseed(CRYPTO_HMACDRBG_SHA512_256_STATE* pState, const uint8_t* pEntropy,
                                      uint32_t EntropyLen, const uint8_t* pAdd, uint32_t AddLen);
int CRYPTO_HMACDRBG_SHA512_256_Generate(CRYPTO_HMACDRBG_SHA512_256_STATE* pState, uint8_t* pOut, uint32_t NumBytes,
                                        const uint8_t* pAdd, uint32_t AddLen);

/* The CTR_DRBG AES-128 derivation function, for tests of its padding:
 * df(pieces, N) into pOut (N bytes). */
void CRYPTO_CTRDRBG_AES128_Df(uint8_t* pOut, uint32_t N, const uint8_t* p1, uint32_t n1, const uint8_t* p2, uint32_t n2,
                              const uint8_t* p3, uint32_t n3);

#ifdef __cplusplus
}
#endif

#endif
