/*
 * The option table of the command line and its handlers. Every handler
 * writes RSRV_Settings and returns 0 or the cause of its failure. A value
 * that does not fit its field is refused, never cut: a cut path, host,
 * name or password would make the server do something nobody asked for.
 * For the same reason numbers are range-checked instead of wrapped.
 */
#include "RSRV.h"
#include "RSRV_Internal.h"
#include "CRYPTO.h"
#include "PRINTF.h"
#include "UTIL.h"
#include "UTIL_NET.h"

#include <string.h>

namespace {

// Each limit is its field's size less the terminating null, so resizing a field moves the check
// with it. The numbers in the texts of RSRV_GetOptionErrorText are literals and must be changed by
// hand.
const uint32_t _MaxProbeLogPath   = sizeof(RSRV_Settings.acProbeLogPath) - 1;  /* 259 */
const uint32_t _MaxIPHost         = sizeof(RSRV_Settings.acIPHost) - 1;        /* 127 */
const uint32_t _MaxNickname       = sizeof(RSRV_Settings.acUSBNickname) - 1;   /* 31 */
const uint32_t _MaxTunnelServer   = sizeof(RSRV_Settings.acTunnelServer) - 1;  /* 255 */
const uint32_t _MaxTunnelPassword = sizeof(RSRV_Settings.acTunnelPassword) - 1;/* 255 */
// Bounds the digit text, not the value: leading zeros count here, while _ConvertSerial checks the
// number itself.
const uint32_t _MaxSelectDigits   = 127;

bool _IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* A token (double quotes allowed) of at most MaxLen characters into the
 * field; TooLong when it has more. */
int _ReadToken(const char** ppCursor, char* sField, uint32_t FieldSize, uint32_t MaxLen, int TooLong) {
  // The spare character makes an overlong value visible. For a nickname MaxLen is 31 and the
  // parser gets 33 bytes, enough for 32 characters and the null, so a length of 32 is seen and
  // refused. MaxLen must not exceed _MaxProbeLogPath, or the parser could write past this buffer.
  char ac[_MaxProbeLogPath + 2];  /* room for one character more than the longest value */
  int  n = UTIL_ParseQuotedString(ppCursor, ac, MaxLen + 2);
  if (n < 0) {
    return RSRV_OPT_ERR_MISSING_VALUE;
  }
  if ((uint32_t)n > MaxLen) {
    return TooLong;
  }
  // Reached only after both checks, so a refused value leaves the field as it was. An empty value
  // passes; a caller that needs text must test for it, as _OnUSB does.
  UTIL_CopyString(sField, ac, FieldSize);
  return 0;
}

/* A host token of at most MaxLen characters into sBuffer (MaxLen + 1
 * bytes); *pQuoted (may be null) tells whether it was in double quotes. */
int _ReadHost(const char** ppCursor, char* sBuffer, uint32_t MaxLen, int TooLong, int* pQuoted = nullptr) {
  // Looks ahead with a copy of the cursor, because the parser needs the opening quote itself and
  // its result no longer shows whether there was one.
  const char* s = *ppCursor;
  while (_IsBlank(*s)) {
    s++;
  }
  if (pQuoted != nullptr) {
    *pQuoted = *s == '"';
  }
  int r = UTIL_ParseHostName(ppCursor, sBuffer, MaxLen + 1);
  if (r == UTIL_NET_ERR_NO_ROOM) {
    return TooLong;
  }
  // Any parser failure other than lack of room is reported as a missing closing quote.
  return r == 0 ? 0 : RSRV_OPT_ERR_QUOTE;
}

/* A non-empty host token that is no host: a ":" ends it unless it is in
 * double quotes, and the rest would be lost without a word, so that is
 * refused. */
int _ReadNonEmptyName(const char** ppCursor, char* sField, uint32_t MaxLen, int TooLong) {
  // Sized for the longest value read through here, the password; MaxLen must stay within it, and
  // sField must hold MaxLen + 1 bytes.
  char ac[_MaxTunnelPassword + 1];
  int  r = _ReadHost(ppCursor, ac, MaxLen, TooLong);
  // Unquoted abc:def stops the parser at the colon and is refused before anything is stored. The
  // chain sets r instead of returning, so that the wipe below runs on every path.
  if (r == 0 && **ppCursor == ':') {
    r = RSRV_OPT_ERR_COLON;
  } else if (r == 0 && ac[0] == '\0') {
    r = RSRV_OPT_ERR_MISSING_VALUE;
  } else if (r == 0) {
    UTIL_CopyString(sField, ac, MaxLen + 1);
  }
  CRYPTO_Wipe(ac, sizeof(ac));  /* a password stays in the settings only */
  return r;
}

// Writes *pPort only on success; 0 and 65536 are range errors, while text that is no number gets
// its own cause.
int _ReadPort(const char** ppCursor, int32_t* pPort) {
  int64_t v;
  int     r = UTIL_ParseIntInRange(ppCursor, 1, 65535, &v);
  if (r == UTIL_ERR_RANGE) {
    return RSRV_OPT_ERR_PORT_RANGE;
  }
  if (r != 0) {
    return RSRV_OPT_ERR_BAD_NUMBER;
  }
  *pPort = (int32_t)v;
  return 0;
}

/* A text of decimal digits as a 32-bit serial number. */
int _ConvertSerial(const char* s, uint32_t* pSerial) {
  // 64 bits hold values beyond the serial range, so 4294967296 is reported as out of range instead
  // of wrapping to 0. The parser advances only the local s; both callers have already made sure
  // that the text is all digits.
  int64_t v;
  int     r = UTIL_ParseIntInRange(&s, 0, 0xFFFFFFFF, &v);
  if (r == UTIL_ERR_RANGE) {
    return RSRV_OPT_ERR_SERIAL_RANGE;
  }
  if (r != 0) {
    return RSRV_OPT_ERR_BAD_NUMBER;
  }
  *pSerial = (uint32_t)v;
  return 0;
}

int _OnHelp(const char** ppCursor) {
  (void)ppCursor;
  char ac[2048];
  RSRV_PrintOptions(ac, sizeof(ac));
  RSRV__ShowText(ac, (uint32_t)strlen(ac));
  return 0;
}

int _OnLog(const char** ppCursor) {
  int r = _ReadToken(ppCursor, RSRV_Settings.acProbeLogPath, sizeof(RSRV_Settings.acProbeLogPath),
                     _MaxProbeLogPath, RSRV_OPT_ERR_LOG_PATH_LONG);
  // The flag follows a stored path only. With an empty path the flag is set too, but _Cycle then
  // sets no log file.
  if (r == 0) {
    RSRV_Settings.LogEnabled = 1;
  }
  return r;
}

int _OnPort(const char** ppCursor) {
  return _ReadPort(ppCursor, &RSRV_Settings.LANPort);
}

int _OnUSB(const char** ppCursor) {
  RSRV_Settings.ConnectionType = RSRV_CONN_USB;
  // A local copy, because the value may turn out to be a serial number, and the stored nickname
  // must not change then. The nickname limit applies to digits as well: 32 digits fail as too long
  // a nickname.
  char ac[sizeof(RSRV_Settings.acUSBNickname)];
  int  r = _ReadToken(ppCursor, ac, sizeof(ac), _MaxNickname, RSRV_OPT_ERR_NICKNAME_LONG);
  if (r != 0) {
    return r;
  }
  if (ac[0] == '\0') {
    return RSRV_OPT_ERR_MISSING_VALUE;
  }
  // Digits alone always mean a serial number, so 4294967296 ends in a range error and is not tried
  // as a nickname. A serial number of 0 is stored, but _Select in the server treats it as none
  // given.
  if (UTIL_IsDecString(ac)) {
    r = _ConvertSerial(ac, &RSRV_Settings.SerialNumber);
    if (r == 0) {
      RSRV_Settings.SelectBySN = 1;
    }
    return r;
  }
  UTIL_CopyString(RSRV_Settings.acUSBNickname, ac, sizeof(RSRV_Settings.acUSBNickname));
  // _Select tries the serial number before the nickname, and _Cycle stores the opened probe's
  // number in SerialNumber. Without this reset an earlier serial number, or the one from the last
  // cycle, would win over the nickname.
  RSRV_Settings.SelectBySN = 0;
  return 0;
}

int _OnIP(const char** ppCursor) {
  int r = _ReadToken(ppCursor, RSRV_Settings.acIPHost, sizeof(RSRV_Settings.acIPHost), _MaxIPHost,
                     RSRV_OPT_ERR_IP_HOST_LONG);
  // Unlike the USB handler, this one switches the connection type only once the host is stored.
  if (r == 0) {
    RSRV_Settings.ConnectionType = RSRV_CONN_IP;
  }
  return r;
}

int _OnUseTunnel(const char** ppCursor) {
  (void)ppCursor;
  // Shares TunnelMode with _OnTunnelServer, so whichever handler runs last decides the mode.
  RSRV_Settings.TunnelMode = RSRV_TUNNEL_DEFAULT;
  return 0;
}

int _OnTunnelServer(const char** ppCursor) {
  char ac[sizeof(RSRV_Settings.acTunnelServer)];
  int  r = _ReadHost(ppCursor, ac, _MaxTunnelServer, RSRV_OPT_ERR_TUNNEL_SERVER_LONG);
  if (r != 0) {
    return r;
  }
  if (ac[0] == '\0') {
    return RSRV_OPT_ERR_MISSING_VALUE;
  }
  UTIL_CopyString(RSRV_Settings.acTunnelServer, ac, sizeof(RSRV_Settings.acTunnelServer));
  // Set last, so that this handler selects the named mode only together with a non-empty server.
  RSRV_Settings.TunnelMode = RSRV_TUNNEL_NAMED;
  return 0;
}

int _OnTunnelBySN(const char** ppCursor) {
  (void)ppCursor;
  // Only the flag changes; a name stored by _OnTunnelByName stays in the settings.
  RSRV_Settings.IdentifyByName = 0;
  return 0;
}

int _OnTunnelByName(const char** ppCursor) {
  int r = _ReadNonEmptyName(ppCursor, RSRV_Settings.acTunnelName, RSRV_MAX_TUNNEL_NAME, RSRV_OPT_ERR_TUNNEL_NAME_LONG);
  if (r == 0) {
    RSRV_Settings.IdentifyByName = 1;
  }
  return r;
}

int _OnTunnelPW(const char** ppCursor) {
  int r = _ReadNonEmptyName(ppCursor, RSRV_Settings.acTunnelPassword, _MaxTunnelPassword,
                            RSRV_OPT_ERR_PASSWORD_LONG);
  // An empty password is refused by the reader, so this flag is never set here without a password
  // to go with it.
  if (r == 0) {
    RSRV_Settings.UsePassword = 1;
  }
  return r;
}

int _OnTunnelEncrypt(const char** ppCursor) {
  (void)ppCursor;
  // Has no effect alone: RSRV_ServeClient encrypts only if a password is in use and the mode is
  // not LAN.
  RSRV_Settings.UseEncryption = 1;
  return 0;
}

int _OnTunnelPort(const char** ppCursor) {
  return _ReadPort(ppCursor, &RSRV_Settings.TunnelPort);
}

/* "USB=<digits>": the digits up to the next blank or the end. */
int _SelectUSB(const char** ppCursor) {
  RSRV_Settings.ConnectionType = RSRV_CONN_USB;
  const char* s = *ppCursor;
  // _OnSelect leaves the cursor right behind the word. A bare "USB" is complete and keeps the
  // serial number and nickname settings as they are.
  if (*s != '=') {
    return 0;
  }
  s++;
  const char* pDigits = s;
  while (*s != '\0' && !_IsBlank(*s)) {
    // Signs, quotes and letters are refused here, so "USB=12a" fails as a whole instead of
    // selecting 12. The caller's cursor moves only after full success.
    if (*s < '0' || *s > '9') {
      return RSRV_OPT_ERR_SERIAL_CHAR;
    }
    s++;
  }
  size_t NumDigits = (size_t)(s - pDigits);
  // Also the result of "USB= 123", since a blank directly after the "=" ends the digits.
  if (NumDigits == 0) {
    return RSRV_OPT_ERR_SERIAL_EMPTY;
  }
  // Must come before the copy, as it keeps memcpy and the null within ac.
  if (NumDigits > _MaxSelectDigits) {
    return RSRV_OPT_ERR_SERIAL_LONG;
  }
  char ac[_MaxSelectDigits + 1];
  memcpy(ac, pDigits, NumDigits);
  ac[NumDigits] = '\0';
  // Leading zeros are harmless: "000123" gives 123.
  int r = _ConvertSerial(ac, &RSRV_Settings.SerialNumber);
  if (r != 0) {
    return r;
  }
  RSRV_Settings.SelectBySN = 1;
  *ppCursor = s;
  return 0;
}

/* "IP=<host>": a host written in double quotes keeps them. */
int _SelectIP(const char** ppCursor) {
  RSRV_Settings.ConnectionType = RSRV_CONN_IP;
  // A bare "IP" switches the connection type and keeps the host already stored.
  if (**ppCursor != '=') {
    return 0;
  }
  (*ppCursor)++;
  char ac[sizeof(RSRV_Settings.acIPHost)];
  int  Quoted = 0;
  int  r      = _ReadHost(ppCursor, ac, _MaxIPHost, RSRV_OPT_ERR_IP_HOST_LONG, &Quoted);
  if (r != 0) {
    return r;
  }
  if (Quoted) {
    // The two quotes count towards the limit: 125 characters become 127 and just fit, 126 become
    // 128 and are refused. Otherwise the formatting would cut off the closing quote.
    if (strlen(ac) + 2 > _MaxIPHost) {
      return RSRV_OPT_ERR_IP_HOST_LONG;
    }
    PRINTF_Snprintf(RSRV_Settings.acIPHost, sizeof(RSRV_Settings.acIPHost), "\"%s\"", ac);
  } else {
    UTIL_CopyString(RSRV_Settings.acIPHost, ac, sizeof(RSRV_Settings.acIPHost));
  }
  return 0;
}

/* "USB" or "IP" (any case), optionally followed directly by "=" and a value. */
int _OnSelect(const char** ppCursor) {
  const char* s = *ppCursor;
  while (_IsBlank(*s)) {
    s++;
  }
  static const struct {
    const char* sWord;
    int (*pfSelect)(const char** ppCursor);
  } _aWord[] = {{"USB", _SelectUSB}, {"IP", _SelectIP}};
  for (const auto& w : _aWord) {
    size_t n = strlen(w.sWord);
    // The character after the word is read only once all n characters matched, so the test never
    // looks past the terminating null. It turns down "USBx" but accepts "usb=123".
    if (UTIL_CompareNoCaseN(s, w.sWord, (uint32_t)n) == 0 && (s[n] == '=' || s[n] == '\0' || _IsBlank(s[n]))) {
      s += n;
      *ppCursor = s;
      return w.pfSelect(ppCursor);
    }
  }
  // The caller's cursor is still where it was, as it moves only on a match.
  return RSRV_OPT_ERR_BAD_SELECT;
}

}  // namespace

// Rows with a null text have no description; apart from "-select" they are further spellings that
// share a handler with a row above, as "Port" does with "-Port". RSRV_NUM_OPTIONS must equal the
// number of rows: too small does not compile, too large leaves rows with a null handler at the
// end.
const RSRV_OPTION RSRV_aOption[RSRV_NUM_OPTIONS] = {
  {_OnHelp, "?", "Prints the list of available command line options"},
  {_OnLog, "-Log", "<LogFilePath> Enables and selects path for the Zelvo Log file"},
  {_OnPort, "-Port", "Specifies listening port of Zelvo Remote Server"},
  {_OnUSB, "-USB", "Specifies a S/N or nickname for USB connection"},
  {_OnIP, "-IP", "Specifies an IP, S/N or nickname for IP connection"},
  {_OnUseTunnel, "-UseTunnel", "Specifies if tunneled connection shall be used"},
  {_OnTunnelServer, "-TunnelServer",
   "Specify a tunnel server to connect to (default: " RSRV_DEFAULT_TUNNEL_SERVER ":19020)"},
  {_OnTunnelBySN, "-TunnelBySN", "Specifies to identify at tunnel server via Zelvo S/N"},
  {_OnTunnelByName, "-TunnelByName", "Specifies to identify at tunnel server via custom name"},
  {_OnTunnelPW, "-TunnelPW", "Specifies to protect the connection with a password"},
  {_OnTunnelEncrypt, "-TunnelEncrypt", "Specifies to encrypt any transferred data of a tunneled connection"},
  {_OnTunnelPort, "-TunnelPort", "Specifies to connect to a tunnel server listening on a specific port"},
  {_OnSelect, "-select", nullptr},
  {_OnUSB, "-SelectEmuBySN", nullptr},
  {_OnPort, "Port", nullptr},
  {_OnUseTunnel, "UseTunnel", nullptr},
  {_OnUSB, "SelectEmuBySN", nullptr},
};

// Returns a constant format string that the caller must not free. Where it has a %s, that takes
// the option's name; the texts on the command line's length and on a stray quote have none.
const char* RSRV_GetOptionErrorText(int Error) {
  switch (Error) {
  case RSRV_OPT_ERR_MISSING_VALUE:      return "Value of %s is missing.";
  case RSRV_OPT_ERR_BAD_NUMBER:         return "Value of %s is not a number.";
  case RSRV_OPT_ERR_PORT_RANGE:         return "Value of %s is out of range (1..65535).";
  case RSRV_OPT_ERR_SERIAL_RANGE:       return "Value of %s is out of range (0..4294967295).";
  // Three causes share one text, since the stated rule of 1 to 127 digits covers them all.
  case RSRV_OPT_ERR_SERIAL_LONG:
  case RSRV_OPT_ERR_SERIAL_CHAR:
  case RSRV_OPT_ERR_SERIAL_EMPTY:       return "Value of %s is no serial number (1 to 127 digits).";
  case RSRV_OPT_ERR_BAD_SELECT:         return "Value of %s must be USB or IP.";
  case RSRV_OPT_ERR_QUOTE:              return "Value of %s lacks its closing double quote.";
  case RSRV_OPT_ERR_COLON:              return "Value of %s holds a ':' and must be put in double quotes.";
  case RSRV_OPT_ERR_LOG_PATH_LONG:      return "Value of %s is too long (max. 259 characters).";
  case RSRV_OPT_ERR_IP_HOST_LONG:       return "Value of %s is too long (max. 127 characters).";
  case RSRV_OPT_ERR_NICKNAME_LONG:      return "Value of %s is too long (max. 31 characters).";
  case RSRV_OPT_ERR_TUNNEL_SERVER_LONG: return "Value of %s is too long (max. 255 characters).";
  case RSRV_OPT_ERR_TUNNEL_NAME_LONG:   return "Value of %s is too long (max. 224 characters).";
  case RSRV_OPT_ERR_PASSWORD_LONG:      return "Value of %s is too long (max. 255 characters).";
  case RSRV_OPT_ERR_CMDLINE_LONG:       return "Command line is too long (max. 1023 characters).";
  case RSRV_OPT_ERR_ARG_QUOTE:          return "Invalid character '\"' in command line argument.";
  // Also catches 0, so call this only with a failure.
  default:                              return "Value of %s is invalid.";
  }
}
