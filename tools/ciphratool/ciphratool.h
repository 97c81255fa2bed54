/*
 * ciphratool: the crypto library's test tool. Hex in, lowercase hex out on
 * one line per value; usage and errors on stderr; exit 0 on success, 1 on a
 * failed check, 2 on a usage error. Every command runs after CRYPTO_Init and
 * CRYPTO_InstallAll, so that every algorithm of the library is reachable.
 */
#ifndef CIPHRATOOL_H
#define CIPHRATOOL_H

#include "CRYPTO.h"

#include <string>
#include <vector>

typedef std::vector<uint8_t> CT_BYTES;

/* Exit codes. */
enum { CT_OK = 0, CT_FAILED = 1, CT_USAGE = 2 };

#define CT_ERR_GENERAL (-1)  /* the -1 of the parsers below: refused, the message is on stderr */

/* A command: argv after the command word. Returns an exit code. */
typedef int CT_HANDLER(int argc, char** argv);

int CT_CmdEnc(int argc, char** argv);
int CT_CmdDec(int argc, char** argv);
int CT_CmdDgst(int argc, char** argv);
int CT_CmdMac(int argc, char** argv);
int CT_CmdPbkdf2(int argc, char** argv);
int CT_CmdTunnel(int argc, char** argv);
int CT_CmdDrbg(int argc, char** argv);
int CT_CmdBench(int argc, char** argv);
int CT_CmdSelftest(int argc, char** argv);
int CT_CmdBn(int argc, char** argv);
int CT_CmdPrime(int argc, char** argv);
int CT_CmdCurve(int argc, char** argv);

/* Parses hex (whitespace ignored; "-" reads it from stdin). 0, or -1 with a
 * message naming sWhat on stderr. */
int CT_ParseHex(const char* sArg, const char* sWhat, CT_BYTES* pOut);
/* Parses a decimal count; 0, or -1 with a message. */
int CT_ParseCount(const char* sArg, const char* sWhat, uint32_t* pValue);
/* Parses "1,7,64": piece sizes. 0, or -1 with a message. */
int CT_ParseList(const char* sArg, const char* sWhat, std::vector<uint32_t>* pOut);
/* Lowercase hex of n bytes. */
std::string CT_Hex(const uint8_t* p, size_t n);
/* Prints hex and a line feed on stdout. */
void CT_PrintHex(const uint8_t* p, size_t n);
/* Prints "ciphratool: <text>" on stderr; returns CT_USAGE. */
int CT_Error(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));

/* Big numbers as signed hex ("-1f"; odd digit counts allowed): parse into
 * an initialised number (0, or -1 with a message), and print without leading
 * zeros ("0" for zero). */
int CT_ParseBignum(const char* sArg, const char* sWhat, CRYPTO_BIGNUM* x);
std::string CT_BignumHex(const CRYPTO_BIGNUM* x);

/* Caller-owned context storage, large enough for every context of the library. */
enum { CT_MAX_CONTEXT = 8192 };
struct alignas(16) CT_CONTEXT {
  uint8_t ab[CT_MAX_CONTEXT];
};

/* A block cipher reachable by name (its descriptor and context size). */
struct CT_CIPHER {
  const char* sName;               /* "aes-128" */
  const CRYPTO_CIPHER_API* pDesc;  /* cipher descriptor */
  uint32_t KeyLen;                 /* key bytes the name stands for */
  uint32_t ContextSize;            /* sizeof the algorithm's context */
  void (*pfKill)(void* pContext);  /* the algorithm's Kill */
  uint32_t MaxKeyLen;              /* 0: exactly KeyLen bytes; else any length KeyLen..MaxKeyLen */
};
/* A hash reachable by name. */
struct CT_HASH {
  const char* sName;               /* "sha256" */
  const CRYPTO_HASH_API* pDesc;    /* hash descriptor: true digest size */
  uint32_t ContextSize;            /* sizeof the member's context */
};
/* A MAC reachable by name. */
struct CT_MAC {
  const char* sName;               /* "hmac-sha256" */
  uint32_t MacSize;                /* full MAC bytes */
  uint32_t ContextSize;            /* sizeof the member's context */
  int NeedsIV;                     /* 1: init-ex with --iv, 0: keyed init, no IV */
  void (*pfInit)(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
  void (*pfInitEx)(void* pContext, const uint8_t* pKey, uint32_t KeyLen, const uint8_t* pIV, uint32_t IVLen);
  void (*pfFinal)(void* pContext, uint8_t* pOut, uint32_t OutLen);
  void (*pfKill)(void* pContext);
  void (*pfAdd)(void* pContext, const uint8_t* pData, uint32_t NumBytes);  /* null: CRYPTO_HASH_Add */
  const CRYPTO_CIPHER_API* pCipher = nullptr;  /* a MAC over a block cipher: the key is that cipher's */
};

/* Checks a key for a MAC over a block cipher against the key lengths of the
 * cipher's rows (the library would end the process on any other): CT_OK, or
 * CT_USAGE after "<mac> takes a 16-byte key, not 1 bytes" (or "a key of 16,
 * 24 or 32 bytes", "a key of 1 to 72 bytes"). Other MACs: CT_OK. */
int CT_CheckMacKey(const CT_MAC* pMac, size_t KeyLen);

/* Lookup by name; null (and a message listing the names) when unknown. */
const CT_CIPHER* CT_FindCipher(const char* sName);
const CT_HASH* CT_FindHash(const char* sName);
const CT_MAC* CT_FindMac(const char* sName);

#endif
