/*
 * WEBRIN authorization: the access table decides which paths need a login;
 * Basic compares the decoded "user:password" text, Digest recomputes the
 * response from the row's HA1, the nonce the application writes for the
 * request, the method and the header's uri. The nonce is fixed per path:
 * this is a capability of the library, not a security boundary.
 */
#include <string.h>

#include "CRYPTO_MD5.h"
#include "WEBRIN_Internal.h"

// Decides whether the login a client sent opens the requested path. Both lookups and both checks
// walk the access table of the connection's setup and match rows by path prefix. The checks take
// the text of an authorization header and return 1 to accept it or 0 to refuse it: Basic runs it
// through the Base64 decoder, Digest through the field parser and then twice through MD5. No state
// is kept here between calls.
static int _IsPrefix(const char* sPrefix, const char* s) {
  return strncmp(sPrefix, s, strlen(sPrefix)) == 0;
}

static const WEBRIN_ACCESS* _Table(const WEBRIN_CONNECTION* pConn) {
  const WEBRIN_APP_TABLES* pT = pConn->pSetup->pTables;
  return pT ? pT->paAccess : nullptr;
}

// The first matching row wins, not the longest, so a public row for "/img" must stand before one
// for "/" to have an effect. Prefixes are plain text: "/adm" also covers "/admin".
const WEBRIN_ACCESS* WEBRIN__FindAccess(const WEBRIN_CONNECTION* pConn) {
  for (const WEBRIN_ACCESS* p = _Table(pConn); p && p->sPath; ++p) {
    if (_IsPrefix(p->sPath, pConn->pURI)) return p;
  }
  return nullptr;
}

const WEBRIN_ACCESS* WEBRIN__NonceRow(const WEBRIN_CONNECTION* pConn) {
  for (const WEBRIN_ACCESS* p = _Table(pConn); p && p->sPath; ++p) {
    if (p->sCredentials && _IsPrefix(p->sPath, pConn->pURI)) return p;
  }
  return nullptr;
}

static int _B64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Each group of four characters gives 24 bits: "YTpi" has the values 24, 19, 41, 34 and becomes
// the three bytes "a:b", while "YTo=" has one pad and gives two. Characters after the last full
// group are ignored.
int WEBRIN__Base64Decode(const char* s, uint32_t Len, uint8_t* pOut, uint32_t OutMax) {
  uint32_t n = 0;
  for (uint32_t i = 0; i + 4 <= Len && n < OutMax; i += 4) {
    int v[4];
    int Pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i + k];
      if (c == '=' && k >= 2) {
        v[k] = 0;
        ++Pad;
      } else if (Pad || (v[k] = _B64(c)) < 0) {
        return -1;
      }
    }
    uint32_t w = ((uint32_t)v[0] << 18) | ((uint32_t)v[1] << 12) | ((uint32_t)v[2] << 6) | (uint32_t)v[3];
    uint8_t b[3] = {(uint8_t)(w >> 16), (uint8_t)(w >> 8), (uint8_t)w};
    for (int k = 0; k < 3 - Pad && n < OutMax; ++k) pOut[n++] = b[k];
    if (Pad) break;
  }
  return (int)n;
}

/* Basic: at most 31 decoded bytes are compared; a longer text is cut and so refused. */
int WEBRIN__CheckBasic(const WEBRIN_CONNECTION* pConn, const char* sValue) {
  if (strncmp(sValue, "Basic", 5) != 0) return 0;
  const char* s = sValue + 5;
  while (*s == ' ') ++s;
  uint8_t ab[33];
  // Asking for 32 bytes, one more than allowed, makes an overlong text show as n = 32 instead of
  // passing as its first 31 bytes.
  int n = WEBRIN__Base64Decode(s, (uint32_t)strlen(s), ab, 32);
  if (n <= 0 || n > 31) return 0;
  ab[n] = 0;
  // strcmp stops at a zero byte, so a text with one inside would be compared only up to it.
  if (memchr(ab, 0, (size_t)n)) return 0;
  uint32_t BestLen = 0;
  for (const WEBRIN_ACCESS* p = _Table(pConn); p && p->sPath; ++p) {
    uint32_t Len = (uint32_t)strlen(p->sPath);
    // Rows as long as the longest match so far are still tried, so one path can have several
    // logins.
    if (!_IsPrefix(p->sPath, pConn->pURI) || Len < BestLen) continue;
    BestLen = Len;
    if (p->sCredentials && strcmp(p->sCredentials, (const char*)ab) == 0) return 1;
  }
  return 0;
}

enum { F_USERNAME, F_REALM, F_NONCE, F_URI, F_RESPONSE, F_ALGORITHM, F_COUNT };
static const char* const _asFields[F_COUNT] = {"username", "realm", "nonce", "uri", "response", "algorithm"};

typedef struct {
  const char* p;
  uint32_t    Len;
  int         Seen;
} FIELD;

/* The fields of a Digest header; 0 when a required field is missing or repeated. */
static int _ParseDigest(const char* s, FIELD* paField) {
  memset(paField, 0, sizeof(FIELD) * F_COUNT);
  while (*s) {
    while (*s == ' ' || *s == ',' || *s == '\t') ++s;
    if (*s == 0) break;
    const char* sName = s;
    while (*s && *s != '=' && *s != ' ' && *s != ',') ++s;
    uint32_t NameLen = (uint32_t)(s - sName);
    if (*s != '=') return 0;
    ++s;
    const char* v;
    uint32_t vLen;
    if (*s == '"') {
      v = ++s;
      while (*s && *s != '"') ++s;
      if (*s != '"') return 0;
      vLen = (uint32_t)(s - v);
      ++s;
    } else {
      v = s;
      while (*s && *s != ',' && *s != ' ') ++s;
      vLen = (uint32_t)(s - v);
    }
    for (int i = 0; i < F_COUNT; ++i) {
      if (strlen(_asFields[i]) == NameLen && memcmp(_asFields[i], sName, NameLen) == 0) {
        if (paField[i].Seen) return 0;
        // Points into the header text without a terminator, so the value must be used with its
        // length and while that text exists. Unknown names are skipped.
        paField[i] = {v, vLen, 1};
      }
    }
  }
  // Relies on the enum order: algorithm comes last and may be missing.
  for (int i = 0; i < F_ALGORITHM; ++i) {
    if (!paField[i].Seen) return 0;
  }
  return 1;
}

static void _MD5Hex(const char* pData, uint32_t Len, char* pHex /* 33 */) {
  static const char acHex[] = "0123456789abcdef";
  uint8_t ab[16];
  CRYPTO_MD5_Calc(ab, 16, (const uint8_t*)pData, Len);
  for (int i = 0; i < 16; ++i) {
    pHex[2 * i] = acHex[ab[i] >> 4];
    pHex[2 * i + 1] = acHex[ab[i] & 15];
  }
  pHex[32] = 0;
}

int WEBRIN__CheckDigest(const WEBRIN_CONNECTION* pConn, const char* sValue) {
  if (strncmp(sValue, "Digest", 6) != 0 || pConn->pSetup->pNonce == nullptr) return 0;
  FIELD aField[F_COUNT];
  if (!_ParseDigest(sValue + 6, aField)) return 0;
  const WEBRIN_ACCESS* pRow = nullptr;
  uint32_t BestLen = 0;
  int Covered = 0;
  for (const WEBRIN_ACCESS* p = _Table(pConn); p && p->sPath; ++p) {
    uint32_t Len = (uint32_t)strlen(p->sPath);
    if (!_IsPrefix(p->sPath, pConn->pURI)) continue;
    // A public row before the first protected match is skipped; one after it ends the search.
    // Among the rows with the client's user name the longest path wins, the later one on a tie.
    if (p->sCredentials == nullptr) {
      if (Covered) break;
      continue;
    }
    Covered = 1;
    if (Len < BestLen) continue;
    if (strlen(p->sCredentials) == aField[F_USERNAME].Len &&
        memcmp(p->sCredentials, aField[F_USERNAME].p, aField[F_USERNAME].Len) == 0 && p->sHA1) {
      pRow = p;
      BestLen = Len;
    }
  }
  // The length test lets the final loop read 32 characters of the response.
  if (pRow == nullptr || aField[F_RESPONSE].Len != 32) return 0;
  char acText[512];
  char acHA2[33];
  uint32_t MethodLen = (uint32_t)strlen(pConn->acMethod);
  // With "GET" a uri of 507 characters still fits (3 + 1 + 507 = 511); 508 is refused.
  if (MethodLen + 1 + aField[F_URI].Len >= sizeof(acText)) return 0;
  memcpy(acText, pConn->acMethod, MethodLen);
  acText[MethodLen] = ':';
  memcpy(acText + MethodLen + 1, aField[F_URI].p, aField[F_URI].Len);
  _MD5Hex(acText, MethodLen + 1 + aField[F_URI].Len, acHA2);
  char acNonce[72];
  // The nonce is written afresh, not taken from the header, so the application must give the same
  // text again for the same row and path.
  int NonceLen = pConn->pSetup->pNonce->pfWriteNonce(pRow, pConn->pURI, acNonce, (int)sizeof(acNonce));
  if (NonceLen < 0 || NonceLen >= (int)sizeof(acNonce)) return 0;
  acNonce[NonceLen] = 0;
  int n = 0;
  uint32_t HA1Len = (uint32_t)strlen(pRow->sHA1);
  if (HA1Len + NonceLen + 35 >= sizeof(acText)) return 0;
  memcpy(acText, pRow->sHA1, HA1Len);
  n = (int)HA1Len;
  acText[n++] = ':';
  memcpy(acText + n, acNonce, (uint32_t)NonceLen);
  n += NonceLen;
  acText[n++] = ':';
  memcpy(acText + n, acHA2, 32);
  n += 32;
  char acExpected[33];
  _MD5Hex(acText, (uint32_t)n, acExpected);
  uint8_t Diff = 0;
  // Gathers the differences of all 32 characters, so the loop does not end earlier at a mismatch.
  // Upper-case hex digits do not match.
  for (int i = 0; i < 32; ++i) Diff |= (uint8_t)(acExpected[i] ^ aField[F_RESPONSE].p[i]);
  return Diff == 0;
}
