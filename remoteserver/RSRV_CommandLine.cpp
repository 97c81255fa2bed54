/*
 * The command line: joining the program's arguments, matching options
 * against the table, reporting the first failing option, and the option
 * list of "?". Messages name the option and its limit, never its value.
 */
#include "RSRV.h"
#include "RSRV_Internal.h"
#include "CRYPTO.h"
#include "PRINTF.h"
#include "UTIL.h"
#include "UTIL_NET.h"

#include <string.h>

namespace {

const char _sParseError[] = "Error while parsing command line arguments.\n";

bool _IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void _ShowLine(const char* sText) {
  RSRV__ShowText(sText, (uint32_t)strlen(sText));
}

void _ReportCause(int Error, const char* sOption) {
  char ac[256];
  int  n = PRINTF_Snprintf(ac, sizeof(ac) - 1, RSRV_GetOptionErrorText(Error), sOption);
  n      = n < (int)sizeof(ac) - 2 ? n : (int)sizeof(ac) - 2;
  ac[n++] = '\n';
  ac[n]   = '\0';
  _ShowLine(ac);
}

/* The first row whose name is at s, followed by a blank or the end. */
const RSRV_OPTION* _Match(const char* s) {
  for (const RSRV_OPTION& Row : RSRV_aOption) {
    size_t n = strlen(Row.sName);
    if (UTIL_CompareNoCaseN(s, Row.sName, (uint32_t)n) == 0 && (s[n] == '\0' || _IsBlank(s[n]))) {
      return &Row;
    }
  }
  return nullptr;
}

}  // namespace

int RSRV_ParseCommandLineEx(const char* sText, const RSRV_PARSE_HOOKS* pHooks) {
  const RSRV_PARSE_HOOKS NoHooks = {nullptr, nullptr, nullptr, nullptr};
  const RSRV_PARSE_HOOKS& Hooks = pHooks != nullptr ? *pHooks : NoHooks;
  const char* s = sText != nullptr ? sText : "";
  for (;;) {
    while (_IsBlank(*s)) {
      s++;
    }
    if (*s == '\0') {
      break;
    }
    const RSRV_OPTION* pRow = _Match(s);
    if (pRow == nullptr) {
      char acSkipped[RSRV_MAX_CMDLINE + 1];  /* the whole token is passed over, whatever its length */
      UTIL_ParseQuotedString(&s, acSkipped, sizeof(acSkipped));
      if (Hooks.pfOnUnknown != nullptr) {
        Hooks.pfOnUnknown(acSkipped);
      }
      CRYPTO_Wipe(acSkipped, sizeof(acSkipped));  /* it may be a misplaced password */
      continue;
    }
    s += strlen(pRow->sName);
    if (Hooks.pfOnHelp != nullptr && strcmp(pRow->sName, "?") == 0) {
      Hooks.pfOnHelp();
      continue;
    }
    int r = pRow->pfHandler(&s);
    if (r != 0) {
      if (Hooks.pfOnError != nullptr) {
        Hooks.pfOnError(r, pRow->sName);
      } else {
        _ReportCause(r, pRow->sName);
      }
      return 1;
    }
  }
  if (RSRV_Settings.TunnelMode == RSRV_TUNNEL_LAN || RSRV_Settings.acTunnelPassword[0] == '\0') {
    bool WasOn                  = RSRV_Settings.UseEncryption != 0;
    RSRV_Settings.UseEncryption = 0;
    if (WasOn && Hooks.pfOnEncryptionOff != nullptr) {
      Hooks.pfOnEncryptionOff();
    }
  }
  return 0;
}

int RSRV_ParseCommandLine(const char* sText) {
  return RSRV_ParseCommandLineEx(sText, nullptr);
}

namespace {

bool _HoldsBlank(const char* s) {
  return strpbrk(s, " \t\r\n") != nullptr;
}

/* Appends " " and the argument to the line, in double quotes when it holds
 * a blank (behind "-select" only the value of NAME=VALUE): 0, or the cause. */
int _AppendArg(char* acLine, size_t* pLen, const char* sArg, bool AfterSelect) {
  if (strchr(sArg, '"') != nullptr) {
    return RSRV_OPT_ERR_ARG_QUOTE;  /* no quoting can carry it */
  }
  size_t NameLen = 0;  /* the part before the quotes */
  bool   Quote   = _HoldsBlank(sArg);
  if (Quote && AfterSelect) {
    const char* pEq = strchr(sArg, '=');
    if (pEq != nullptr && strpbrk(sArg, " \t\r\n") > pEq) {
      NameLen = (size_t)(pEq - sArg) + 1;
    }
  }
  size_t n = strlen(sArg);
  if (*pLen + 1 + n + (Quote ? 2 : 0) > RSRV_MAX_CMDLINE) {
    return RSRV_OPT_ERR_CMDLINE_LONG;
  }
  char* p = acLine + *pLen;
  *p++    = ' ';
  memcpy(p, sArg, NameLen);
  p += NameLen;
  if (Quote) {
    *p++ = '"';
  }
  memcpy(p, sArg + NameLen, n - NameLen);
  p += n - NameLen;
  if (Quote) {
    *p++ = '"';
  }
  *pLen = (size_t)(p - acLine);
  return 0;
}

}  // namespace

int RSRV_JoinArgs(int argc, char** argv, char* sLine) {
  size_t Len = 0;
  sLine[0]   = '\0';
  for (int i = 1; argv != nullptr && i < argc; i++) {
    const char* sArg        = argv[i] != nullptr ? argv[i] : "";
    bool        AfterSelect = i > 1 && argv[i - 1] != nullptr && UTIL_CompareNoCase(argv[i - 1], "-select") == 0;
    int         r           = _AppendArg(sLine, &Len, sArg, AfterSelect);
    if (r != 0) {
      CRYPTO_Wipe(sLine, (uint32_t)Len);
      sLine[0] = '\0';
      return r;
    }
  }
  sLine[Len] = '\0';
  return 0;
}

namespace {

int _ParseArgs(int argc, char** argv, char* acLine) {
  int r = RSRV_JoinArgs(argc, argv, acLine);
  if (r != 0) {
    _ReportCause(r, "");
    return 1;
  }
  return RSRV_ParseCommandLine(acLine);
}

}  // namespace

int RSRV_ParseArgs(int argc, char** argv) {
  if (argc <= 1 || argv == nullptr) {
    return 0;
  }
  char acLine[RSRV_MAX_CMDLINE + 1];
  int  r = _ParseArgs(argc, argv, acLine);
  CRYPTO_Wipe(acLine, sizeof(acLine));  /* it may hold the tunnel password */
  if (r != 0) {
    _ShowLine(_sParseError);
    return 1;
  }
  return 0;
}

void RSRV_WipePasswordArgs(int argc, char** argv) {
  if (argv == nullptr) {
    return;
  }
  const char* sPassword = RSRV_Settings.acTunnelPassword;
  for (int i = 1; i < argc; i++) {
    if (argv[i] == nullptr) {
      continue;
    }
    bool IsValue = i > 1 && argv[i - 1] != nullptr && UTIL_CompareNoCase(argv[i - 1], "-TunnelPW") == 0;
    if (IsValue || (sPassword[0] != '\0' && strcmp(argv[i], sPassword) == 0)) {
      CRYPTO_Wipe(argv[i], (uint32_t)strlen(argv[i]));
    }
  }
}

void RSRV_PrintOptions(char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return;
  }
  UTIL_CopyString(sBuffer, "Command line options: \n", BufferSize);
  for (const RSRV_OPTION& Row : RSRV_aOption) {
    if (Row.sHelp != nullptr) {
      char ac[256];
      PRINTF_Snprintf(ac, sizeof(ac), "%s  - %s\n", Row.sName, Row.sHelp);
      UTIL_AppendString(sBuffer, ac, BufferSize);
    }
  }
}
