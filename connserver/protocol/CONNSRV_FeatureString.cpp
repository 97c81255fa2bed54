/*
 * Connection-info strings: the parser that reads a peer's string byte by
 * byte (a key of at most 31 and a value of at most 767 characters, then
 * one of the ten known keys) and the builder of the string a server sends.
 * The parser never reads past the NUL that ends the string, so what
 * follows it stays in the stream for the commands.
 */
#include "CONNSRV_PROTOCOL.h"
#include "SYS.h"
#include "UTIL.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t _KEY_BUF = CONNSRV_KEY_MAX + 1;      /* 32 */
constexpr uint32_t _VALUE_BUF = CONNSRV_VALUE_MAX + 1;  /* 768 */

struct PARSE {
  SOCKSTREAM* pStream;
  void* pLogContext;
  CONNSRV_LOG_FUNC* pfLog;
  int TimeoutMs;
  uint32_t Start;
};

void _Log(const PARSE& p, const char* sFormat, ...) __attribute__((format(printf, 2, 3)));
void _Log(const PARSE& p, const char* sFormat, ...) {
  if (p.pfLog == nullptr) {
    return;
  }
  char ac[2048];
  va_list Args;
  va_start(Args, sFormat);
  vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  p.pfLog(p.pLogContext, ac);
}

/* One byte within the time left: 0, or -1. */
int _NextByte(const PARSE& p, char* pc) {
  int Left = p.TimeoutMs;
  if (p.TimeoutMs >= 0) {
    uint32_t Elapsed = SYS_GetTickMs() - p.Start;
    Left = Elapsed >= (uint32_t)p.TimeoutMs ? 0 : p.TimeoutMs - (int)Elapsed;
  }
  return SOCKSTREAM_ReadTimeout(p.pStream, pc, 1, Left) == 0 ? 0 : -1;
}

uint32_t _Number(const char* s) {
  uint32_t v = 0;
  return UTIL_StrToU32(s, &v) == 0 ? v : 0;  /* a value without digits reads as 0 */
}

/* Stores one pair: 0, or -1 after the message of a refused value or key. */
int _Store(const PARSE& p, CONNSRV_PEER_INFO* pInfo, const char* sKey, const char* sValue, uint32_t Flags) {
  if (UTIL_CompareNoCase(sKey, "Proc") == 0) {
    UTIL_CopyString(pInfo->acProc, sValue, sizeof(pInfo->acProc));
  } else if (UTIL_CompareNoCase(sKey, "PPath") == 0) {
    UTIL_CopyString(pInfo->acPath, sValue, sizeof(pInfo->acPath));
  } else if (UTIL_CompareNoCase(sKey, "Ver") == 0) {
    uint32_t v = _Number(sValue);
    pInfo->VerMajor = v / 10000;
    pInfo->VerMinor = (v / 100) % 100;
    pInfo->VerRevision = v % 100;
  } else if (UTIL_CompareNoCase(sKey, "USB") == 0 || UTIL_CompareNoCase(sKey, "IP") == 0 ||
             UTIL_CompareNoCase(sKey, "IPTunnel") == 0) {
    pInfo->HostIF = UTIL_CompareNoCase(sKey, "USB") == 0  ? CONNSRV_HOSTIF_USB
                    : UTIL_CompareNoCase(sKey, "IP") == 0 ? CONNSRV_HOSTIF_IP
                                                          : CONNSRV_HOSTIF_IPTUNNEL;
    UTIL_CopyString(pInfo->acIdent, sValue, sizeof(pInfo->acIdent));
  } else if (UTIL_CompareNoCase(sKey, "ConnType") == 0) {
    uint32_t v = _Number(sValue);
    if (v >= 4) {
      _Log(p, "Internal error: Unsupported probe host interface (%u) selected.", v);
      return -1;
    }
    pInfo->ConnType = v;
  } else if (UTIL_CompareNoCase(sKey, "PortCP") == 0) {
    pInfo->PortCP = _Number(sValue);
  } else if (UTIL_CompareNoCase(sKey, "Port") == 0) {
    pInfo->Port = _Number(sValue);
  } else if (UTIL_CompareNoCase(sKey, "AppType") == 0) {
    uint32_t v = _Number(sValue);
    if (v == 0) {
      _Log(p, "Internal error: App type has not been detected yet by client.");
      return -1;
    }
    if (v >= 10 && (Flags & CONNSRV_FLAG_ANY_APP_TYPE) == 0) {
      _Log(p, "Internal error: Unknown client app type (%u). Client newer than server? (Must not happen)", v);
      return -1;
    }
    pInfo->AppType = v;
  } else if ((Flags & CONNSRV_FLAG_ALLOW_UNKNOWN_KEYS) == 0) {
    _Log(p, "Unknown key-value pair '%s=%s' received in feature string", sKey, sValue);
    return -1;
  }
  return 0;
}

/* Reads one field of a pair into s (at most Max bytes, then a NUL) up to
 * Stop or a NUL, the byte that ended it in *pEnd; -1 (logged) when the
 * stream breaks or the field is too long. */
int _ReadField(const PARSE& p, char Stop, char* s, uint32_t Max, const char* sName, uint32_t BufSize, char* pEnd) {
  uint32_t n = 0;
  int r = 0;
  for (;;) {
    char c = 0;
    if (_NextByte(p, &c) != 0) {
      _Log(p, "Communication breakdown");
      r = -1;
      break;
    }
    if (c == Stop || c == '\0') {
      *pEnd = c;
      break;
    }
    if (n == Max) {
      _Log(p, "Internal error: Feature string <%s> too long (> %u bytes).", sName, BufSize);
      r = -1;
      break;
    }
    s[n++] = c;
  }
  s[n] = '\0';
  return r;
}

}  // namespace

int CONNSRV_ReadFeatureString(SOCKSTREAM* pStream, CONNSRV_PEER_INFO* pInfo, void* pLogContext,
                              CONNSRV_LOG_FUNC* pfLog, int TimeoutMs, uint32_t Flags) {
  PARSE p = {pStream, pLogContext, pfLog, TimeoutMs, SYS_GetTickMs()};
  memset(pInfo, 0, sizeof(*pInfo));
  char* pWork = static_cast<char*>(SYS_MEM_Alloc(_KEY_BUF + _VALUE_BUF, "CONNSRV feature string"));
  if (pWork == nullptr) {
    _Log(p, "Internal error: Failed to allocate buffer for feature string.");
    return -1;
  }
  char* sKey = pWork;
  char* sValue = pWork + _KEY_BUF;
  int r = 0;
  for (bool Last = false; !Last && r == 0;) {
    char End = 0;  /* a NUL in the key ends the string without a pair */
    r = _ReadField(p, '=', sKey, CONNSRV_KEY_MAX, "Key", _KEY_BUF, &End);
    bool HasEquals = End == '=';
    sValue[0] = '\0';
    if (r == 0 && HasEquals) {
      r = _ReadField(p, ';', sValue, CONNSRV_VALUE_MAX, "Value", _VALUE_BUF, &End);
    }
    Last = End == '\0';
    if (r == 0 && !HasEquals) {
      _Log(p, "Unknown key-value pair '%s=%s' received in feature string", sKey, sValue);
      r = -1;  /* the string ended before the key's "=": no pair */
    } else if (r == 0) {
      r = _Store(p, pInfo, sKey, sValue, Flags);
    }
  }
  SYS_MEM_Free(pWork);
  return r;
}

int CONNSRV_BuildFeatureString(const CONNSRV_FEATURE_STRING* pFeature, char* sBuf, uint32_t BufSize,
                               uint32_t* pNeeded) {
  char ac[64];
  std::string s = "ConnType=" + std::to_string(pFeature->ConnType) + ";Proc=";
  s += pFeature->sProc != nullptr ? pFeature->sProc : "";
  snprintf(ac, sizeof(ac), ";Ver=%u;Port=%u;AppType=%u", pFeature->Version, pFeature->Port, pFeature->AppType);
  s += ac;
  if (pFeature->ConnType == CONNSRV_CONN_CHILD) {
    static const char* const asKey[] = {";USB=", ";IP=", ";IPTunnel="};
    if (pFeature->HostIF > CONNSRV_HOSTIF_IPTUNNEL) {
      return CONNSRV_ERR_UNKNOWN_HOSTIF;
    }
    s += ";PortCP=" + std::to_string(pFeature->PortCP);
    s += asKey[pFeature->HostIF];
    s += pFeature->sIdent != nullptr ? pFeature->sIdent : "";
  }
  if (pNeeded != nullptr) {
    *pNeeded = (uint32_t)s.size() + 1;
  }
  if (sBuf == nullptr || s.size() + 1 > BufSize) {
    return CONNSRV_ERR_TOO_LONG;
  }
  memcpy(sBuf, s.c_str(), s.size() + 1);
  return (int)s.size();
}
