/*
 * CRYPTO: the frame of the crypto library (Ciphra). Every algorithm is a
 * constant method table; the library keeps, per algorithm, an install pair
 * {primary, secondary}. A public set-up (CRYPTO_AES_InitEncrypt,
 * CRYPTO_SHA256_Init, ...) selects a table from the pair, stores it in the
 * first word of the caller's context and calls its set-up entry; everything
 * after set-up goes through the table in the context. Contexts are owned by
 * the caller; the library never allocates one and wipes it on kill and final.
 *
 *   CRYPTO_Init();
 *   CRYPTO_SHA256_Calc(abDigest, 32, pData, NumBytes);
 *
 * Results: 0, CRYPTO_ERROR_NO_MEMORY or CRYPTO_ERROR_RANGE. A request that
 * would make the library read or write outside its buffers (a set-up whose
 * install pair is empty, a key length the cipher does not have) ends the
 * process through CRYPTO_Panic: "CRYPTO: panic, system halted.", exit 100.
 * Output lengths above a digest or MAC size are clamped to that size.
 */
#ifndef CRYPTO_H
#define CRYPTO_H

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_ERROR_NO_MEMORY  (-400)  /* allocator refused memory, or the pool's fixed block is too small */
#define CRYPTO_ERROR_RANGE      (-405)  /* a counter wrapped around, or a requested bit length is too small */

/*********************************************************************
 * Method tables (every entry is 8 bytes; an empty entry is null)
 */
typedef struct CRYPTO_CIPHER_API CRYPTO_CIPHER_API;
typedef struct CRYPTO_HASH_API   CRYPTO_HASH_API;
typedef struct CRYPTO_MAC_API    CRYPTO_MAC_API;
typedef struct CRYPTO_RNG_API    CRYPTO_RNG_API;
typedef struct CRYPTO_MEM_API    CRYPTO_MEM_API;

typedef void CRYPTO_EMPTY_FUNC(void);  /* type of the entries that are empty in every table */

/* One block-cipher implementation (14 entries). */
struct CRYPTO_CIPHER_API {
  uint64_t BlockSize;                                                            /* 16 or 8 */
  const CRYPTO_CIPHER_API* (*pfSelect)(uint32_t KeyLen);                         /* table for this key length, or null */
  void (*pfKill)(void* pContext);                                                /* release implementation resources */
  void (*pfInitEncrypt)(void* pContext, const uint8_t* pKey, uint32_t KeyLen);   /* build the encryption schedule */
  void (*pfInitDecrypt)(void* pContext, const uint8_t* pKey, uint32_t KeyLen);   /* build the decryption schedule */
  void (*pfEncrypt)(void* pContext, uint8_t* pOut, const uint8_t* pIn);          /* one block; pOut may equal pIn */
  void (*pfDecrypt)(void* pContext, uint8_t* pOut, const uint8_t* pIn);          /* one block; pOut may equal pIn */
  CRYPTO_EMPTY_FUNC* apfReserved[7];                                             /* empty */
};

/* One hash implementation (7 entries). */
struct CRYPTO_HASH_API {
  uint64_t DigestSize;                                                           /* bytes */
  const CRYPTO_HASH_API* (*pfSelect)(const CRYPTO_HASH_API* pThis,
                                     const CRYPTO_HASH_API* pSecondary);         /* optional: table to use, or null */
  CRYPTO_EMPTY_FUNC* pfReserved;                                                 /* empty */
  void (*pfInit)(void* pContext);                                                /* start a message */
  void (*pfAdd)(void* pContext, const uint8_t* pData, uint32_t NumBytes);        /* absorb data */
  void (*pfGet)(void* pContext, uint8_t* pOut, uint32_t OutLen);                 /* digest so far; context unchanged */
  void (*pfKill)(void* pContext);                                                /* wipe the whole context */
};

/* One MAC (6 entries). */
struct CRYPTO_MAC_API {
  uint64_t MacSize;                                                              /* bytes */
  void (*pfInit)(void* pContext, const uint8_t* pKey, uint32_t KeyLen, uint32_t Extra);  /* optional */
  void (*pfInitEx)(void* pContext, void* pReserved, const uint8_t* pKey, uint32_t KeyLen,
                   const uint8_t* pIV, uint32_t IVLen);
  void (*pfAdd)(void* pContext, const uint8_t* pData, uint32_t NumBytes);
  void (*pfFinal)(void* pContext, uint8_t* pOut, uint32_t OutLen);               /* MAC, then wipe */
  void (*pfKill)(void* pContext);                                                /* abandon: kill and wipe */
};

/* A random generator or an entropy source (4 entries). */
struct CRYPTO_RNG_API {
  int  (*pfInit)(const CRYPTO_RNG_API* pThis);                                   /* optional; once, when installed */
  void (*pfGet)(uint8_t* pBuffer, uint32_t NumBytes);                            /* fill NumBytes */
  int  (*pfReseed)(void);                                                        /* optional for an entropy source */
  int  (*pfKill)(void);                                                          /* optional */
};

/* One memory allocator (4 entries). */
struct CRYPTO_MEM_API {
  void*    (*pfAlloc)(void* pPool, uint32_t NumBytes);                           /* block or null */
  void     (*pfFree)(void* pPool, void* p);
  void*    (*pfRealloc)(void* pPool, void* p, uint32_t NumBytes);                /* optional; p null: new, 0: release */
  uint32_t (*pfGetBlockSize)(void* pPool);                                       /* optional: fixed block size */
};

/* An allocator bound to its pool. */
typedef struct CRYPTO_MEM_CONTEXT {
  const CRYPTO_MEM_API* pAPI;   /* the allocator */
  uintptr_t             Unused; /* not used by the memory calls */
  void*                 pPool;  /* the allocator's pool */
} CRYPTO_MEM_CONTEXT;

/* Generic context shapes: the method table first, the algorithm state after it. */
typedef struct CRYPTO_CIPHER_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
} CRYPTO_CIPHER_CONTEXT;
typedef struct CRYPTO_HASH_CONTEXT {
  const CRYPTO_HASH_API* pAPI;    /* implementation chosen at init */
} CRYPTO_HASH_CONTEXT;

/* Big numbers (defined by the big-number module). */
typedef struct CRYPTO_BIGNUM CRYPTO_BIGNUM;
/* Replaces pValue by pValue^pExp mod pMod; 0 or a negative result. */
typedef int CRYPTO_BN_MODEXP_FUNC(CRYPTO_BIGNUM* pValue, const CRYPTO_BIGNUM* pExp,
                                  const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem);

/* Shared constants. */
extern const uint8_t CRYPTO_abZeros[128];   /* zero run: subkey block of CMAC/GMAC, source of zero padding */
extern const uint8_t CRYPTO_abSmall[4];     /* the single bytes 0x00, 0x01, 0x02, 0x03 */
extern const uint8_t CRYPTO_bPad80;         /* the padding byte 0x80 */

/*********************************************************************
 * Library
 */
/* Stores the banner, counts the call and, on the first call only, installs
 * the defaults (SHA-1, SHA-256, AES, the entropy source). Later calls install
 * nothing. */
void CRYPTO_Init(void);
/* The banner stored by CRYPTO_Init (null before the first call). */
const char* CRYPTO_GetBanner(void);
/* Number of CRYPTO_Init calls so far. */
uint32_t CRYPTO_GetInitCount(void);
/* Installs the software implementations the remote server needs. */
void CRYPTO_InstallDefaults(void);
/* Fills every install pair with its software table (test tools only). */
void CRYPTO_InstallAll(void);
/* The library's empty routine, and the same with the kill-entry signature
 * (the kill of every software cipher table). */
void CRYPTO_DoNothing(void);
void CRYPTO_DoNothingContext(void* pContext);
/* Writes "CRYPTO: panic, system halted.\n" to stderr and exits with 100. */
#ifdef __cplusplus
[[noreturn]]
#endif
void CRYPTO_Panic(void);

/* Stores generator and entropy source, then calls the source's init and the
 * generator's init (each where present). Either may be null. */
void CRYPTO_RNG_Install(const CRYPTO_RNG_API* pGenerator, const CRYPTO_RNG_API* pEntropy);
const CRYPTO_RNG_API* CRYPTO_RNG_GetGenerator(void);      /* installed generator or null */
const CRYPTO_RNG_API* CRYPTO_RNG_GetEntropySource(void);  /* installed entropy source or null */
/* Entropy source: successive 32-bit draws of the system's random source, four
 * bytes per draw, low byte first, the surplus of the last draw dropped. A
 * failing source ends the process through CRYPTO_Panic. */
void CRYPTO_ENTROPY_Get(uint8_t* pBuffer, uint32_t NumBytes);
extern const CRYPTO_RNG_API CRYPTO_RNG_ENTROPY_SYSTEM;    /* the table whose get is CRYPTO_ENTROPY_Get */

void CRYPTO_BN_InstallModExp(CRYPTO_BN_MODEXP_FUNC* pfHook);     /* the hook CRYPTO_BN_ModExp calls */
void CRYPTO_BN_InstallModExpAlt(CRYPTO_BN_MODEXP_FUNC* pfHook);  /* the second hook (no caller) */
CRYPTO_BN_MODEXP_FUNC* CRYPTO_BN_GetModExpHook(void);            /* first hook or null */
CRYPTO_BN_MODEXP_FUNC* CRYPTO_BN_GetModExpAltHook(void);         /* second hook or null */

/*********************************************************************
 * Selection and generic calls
 */
/* Primary's select result if it gives one, else the secondary's (or null). */
const CRYPTO_CIPHER_API* CRYPTO_SelectCipher(const CRYPTO_CIPHER_API* pPrimary,
                                             const CRYPTO_CIPHER_API* pSecondary, uint32_t KeyLen);
/* No primary: the secondary; primary without select: the primary; else the
 * primary's select(primary, secondary), or the secondary when that is null. */
const CRYPTO_HASH_API* CRYPTO_SelectHash(const CRYPTO_HASH_API* pPrimary,
                                         const CRYPTO_HASH_API* pSecondary);

/* Block operations through the context's table (entries 5 and 6); every cipher. */
void CRYPTO_CIPHER_Encrypt(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_CIPHER_Decrypt(void* pContext, uint8_t* pOut, const uint8_t* pIn);
/* Hash operations through the context's table; every hash. Final = get + kill. */
void CRYPTO_HASH_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_HASH_Get(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HASH_Kill(void* pContext);
void CRYPTO_HASH_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);

/*********************************************************************
 * Byte-string helpers
 */
/* Zeroes NumBytes; the stores are never optimised away. */
void CRYPTO_Wipe(void* p, uint32_t NumBytes);
/* pDest ^= pSrc over NumBytes. */
void CRYPTO_XorBytes(uint8_t* pDest, const uint8_t* pSrc, uint32_t NumBytes);
/* 1 when the two strings are equal, else 0; time depends on NumBytes only. */
int CRYPTO_MemEqualCT(const void* pA, const void* pB, uint32_t NumBytes);
/* Shift a big-endian string left / right by 1..8 bits (0: unchanged); return
 * the bits shifted out (as the low bits). A count above 8 panics. */
unsigned CRYPTO_ShiftLeftBits(uint8_t* p, uint32_t NumBytes, unsigned Bits);
unsigned CRYPTO_ShiftRightBits(uint8_t* p, uint32_t NumBytes, unsigned Bits);
/* Adds Value to a big-endian string; returns the carry out of the first byte. */
uint32_t CRYPTO_AddBE(uint8_t* p, uint32_t NumBytes, uint32_t Value);
/* CRYPTO_AddBE; 0, or CRYPTO_ERROR_RANGE when the string wrapped around. */
int CRYPTO_IncrementBE(uint8_t* p, uint32_t NumBytes, uint32_t Value);

/* Block accumulator of the hashes and MACs. */
typedef struct CRYPTO_BLOCKBUF {
  uint32_t Count;    /* bytes buffered */
  uint8_t* pBuffer;  /* one block, owned by the caller (usually inside the same context) */
} CRYPTO_BLOCKBUF;
void CRYPTO_BLOCKBUF_Init(CRYPTO_BLOCKBUF* pAcc, uint8_t* pBuffer);
/* Next whole block, or null. Hands out a pointer into the caller's data when
 * the buffer is empty and a whole block remains; otherwise fills the buffer
 * and returns it once full. Advances *ppData and *pNumBytes. Loop while a
 * block is returned. */
const uint8_t* CRYPTO_BLOCKBUF_Next(CRYPTO_BLOCKBUF* pAcc, const uint8_t** ppData,
                                    uint32_t* pNumBytes, uint32_t BlockSize);
/* As CRYPTO_BLOCKBUF_Next, but never hands out the last block of the data:
 * the final block, whole or partial, stays buffered. */
const uint8_t* CRYPTO_BLOCKBUF_NextLazy(CRYPTO_BLOCKBUF* pAcc, const uint8_t** ppData,
                                        uint32_t* pNumBytes, uint32_t BlockSize);

/* Bounded output writer. */
typedef struct CRYPTO_OUTBUF {
  uint8_t* pPos;      /* write position */
  uint32_t Remaining; /* bytes that still fit */
  uint32_t Refused;   /* bytes that did not fit */
  uint32_t Capacity;  /* total size */
  uint8_t* pStart;    /* start of the destination */
} CRYPTO_OUTBUF;
void CRYPTO_OUTBUF_Init(CRYPTO_OUTBUF* pOut, uint8_t* pDest, uint32_t Capacity);
uint32_t CRYPTO_OUTBUF_Remaining(const CRYPTO_OUTBUF* pOut);
/* Copies min(NumBytes, remaining) bytes, counts the rest as refused; returns
 * the bytes copied. */
uint32_t CRYPTO_OUTBUF_Write(CRYPTO_OUTBUF* pOut, const uint8_t* pSrc, uint32_t NumBytes);

/* GF(2^128) in the GHASH bit order: pOut = pA * pB (pOut may be pA, not pB);
 * Double multiplies by x in place. Both run in constant time. */
void CRYPTO_GF128_Multiply(uint8_t* pOut, const uint8_t* pA, const uint8_t* pB);
void CRYPTO_GF128_Double(uint8_t* pBlock);

/*********************************************************************
 * Memory for big numbers
 */
/* Allocator's realloc with the context's pool, or null when it has none. */
void* CRYPTO_MEM_Realloc(CRYPTO_MEM_CONTEXT* pMem, void* p, uint32_t NumBytes);
void  CRYPTO_MEM_Free(CRYPTO_MEM_CONTEXT* pMem, void* p);
/* Fixed block size of the allocator, or 0. */
uint32_t CRYPTO_MEM_GetBlockSize(CRYPTO_MEM_CONTEXT* pMem);

#ifdef __cplusplus
}
#endif

#endif
