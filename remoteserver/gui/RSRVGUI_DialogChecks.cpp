/*
 * The configuration dialog's OK: the checks in their order, each naming
 * the field it puts the focus on, and the store-back into the settings.
 * Values that do not fit their field are refused, never cut; ports are
 * 1..65535, never wrapped.
 */
#include "RSRVGUI.h"
#include "PRINTF.h"
#include "UTIL.h"

#include <string.h>

namespace {

// One byte of each field stays free for the terminating zero, so a text of exactly this length
// still fits. The message texts below spell the same limits as plain numbers and must follow when
// a field's size changes.
const size_t _MaxIPHost   = sizeof(RSRV_Settings.acIPHost) - 1;          /* 127 */
const size_t _MaxServer   = sizeof(RSRV_Settings.acTunnelServer) - 1;    /* 255 */
const size_t _MaxPassword = sizeof(RSRV_Settings.acTunnelPassword) - 1;  /* 255 */

// Null reads as an empty text, so callers can pass the result straight to strlen and to the
// character scans.
const char* _Text(const char* s) {
  return s != nullptr ? s : "";
}

/* A decimal text (blanks around it allowed) within Min..Max. */
bool _ReadNumber(const char* s, int64_t Min, int64_t Max, int64_t* pValue) {
  const char* p = _Text(s);
  while (*p == ' ') {
    p++;
  }
  // At least one digit must follow the blanks, so an empty text, blanks alone and a sign as in
  // "-1" are refused here.
  if (!UTIL_IsDigit((unsigned char)*p)) {
    return false;
  }
  int64_t v = 0;
  while (UTIL_IsDigit((unsigned char)*p)) {
    v = v * 10 + (*p - '0');
    // Tested after every digit, so v is at most Max before the next multiplication. The largest
    // Max used here is UINT32_MAX, so even a very long run of digits cannot overflow int64_t.
    if (v > Max) {
      return false;
    }
    p++;
  }
  while (*p == ' ') {
    p++;
  }
  // Anything but blanks behind the digits refuses the whole text, as in "12x". *pValue is written
  // only on success, so a caller's variable holds nothing usable after false.
  if (*p != '\0' || v < Min) {
    return false;
  }
  *pValue = v;
  return true;
}

bool _IsPort(const char* s) {
  int64_t v;
  return _ReadNumber(s, 1, 65535, &v);
}

bool _IsTunnel(int Mode) {
  return Mode == RSRV_TUNNEL_DEFAULT || Mode == RSRV_TUNNEL_NAMED;
}

}  // namespace

RSRVGUI_CHECK RSRVGUI_CheckDialog(const RSRVGUI_DIALOG* pDialog) {
  const RSRVGUI_DIALOG& d = *pDialog;
  bool                  Tunnel = _IsTunnel(d.TunnelMode);
  if (!d.UseUSB && strlen(_Text(d.sIPHost)) > _MaxIPHost) {
    return {RSRVGUI_FIELD_IP_HOST, "Host name is too long (max. 127 characters)"};
  }
  if (!Tunnel && !_IsPort(d.sLANPort)) {
    return {RSRVGUI_FIELD_LAN_PORT, "Listening port for Remote server is invalid."};
  }
  if (Tunnel && d.ByName) {
    if (!UTIL_IsAsciiNoQuote(_Text(d.sName))) {
      return {RSRVGUI_FIELD_NAME, "Zelvo name contains invalid characters. (Allowed: ASCII, except for \")"};
    }
    if (strlen(_Text(d.sName)) > RSRV_MAX_TUNNEL_NAME) {
      return {RSRVGUI_FIELD_NAME, "Zelvo name is too long (max. 224 characters)"};
    }
  }
  if (d.TunnelMode == RSRV_TUNNEL_NAMED) {
    // The empty test comes first and counts null as empty, so the calls behind it can take the
    // bare pointer.
    if (_Text(d.sServerName)[0] == '\0' || !UTIL_IsAsciiNoQuote(d.sServerName)) {
      return {RSRVGUI_FIELD_SERVER_NAME, "Tunnel server name is invalid."};
    }
    if (strlen(d.sServerName) > _MaxServer) {
      return {RSRVGUI_FIELD_SERVER_NAME, "Tunnel server name is too long (max. 255 characters)"};
    }
    if (!_IsPort(d.sTunnelPort)) {
      return {RSRVGUI_FIELD_TUNNEL_PORT, "Tunnel server port ist invalid."};
    }
  }
  if (Tunnel && d.UsePassword) {
    const char* s = _Text(d.sPassword);
    if (s[0] == '\0') {
      return {RSRVGUI_FIELD_PASSWORD, "Password cannot be empty."};
    }
    if (!UTIL_IsAsciiNoQuote(s)) {
      return {RSRVGUI_FIELD_PASSWORD, "Password contains invalid characters. (Allowed: ASCII, except for \")"};
    }
    if (strlen(s) > _MaxPassword) {
      return {RSRVGUI_FIELD_PASSWORD, "Password is too long (max. 255 characters)"};
    }
  }
  return {RSRVGUI_FIELD_NONE, nullptr};
}

// Reports nothing to the caller: a number or text that does not fit leaves its setting as it was,
// except the password, which ends up empty.
void RSRVGUI_StoreDialog(const RSRVGUI_DIALOG* pDialog, RSRV_SETTINGS* pSettings) {
  const RSRVGUI_DIALOG& d = *pDialog;
  RSRV_SETTINGS&        S = *pSettings;
  int64_t               v;
  // A serial number of "99999999999" exceeds UINT32_MAX, so the earlier number stays.
  if (_ReadNumber(d.sSerialNumber, 0, UINT32_MAX, &v)) {
    S.SerialNumber = (uint32_t)v;
  }
  S.SelectBySN     = d.UseSN ? 1 : 0;
  S.ConnectionType = d.UseUSB ? RSRV_CONN_USB : RSRV_CONN_IP;
  /* Fields the checks did not look at (another mode) are kept only when they fit. */
  if (strlen(_Text(d.sIPHost)) <= _MaxIPHost) {
    UTIL_CopyString(S.acIPHost, _Text(d.sIPHost), sizeof(S.acIPHost));
  }
  if (d.TunnelMode == RSRV_TUNNEL_LAN) {
    S.TunnelMode = RSRV_TUNNEL_LAN;
  } else if (d.TunnelMode == RSRV_TUNNEL_NAMED) {
    S.TunnelMode = RSRV_TUNNEL_NAMED;
  } else {
    // Any mode other than LAN or named lands here. Only this branch writes the default server, so
    // the other modes keep the earlier choice, and an index outside the list gives the built-in
    // default.
    S.TunnelMode      = RSRV_TUNNEL_DEFAULT;
    const char* sName = RSRVGUI_GetTunnelServerName(d.ServerIndex);
    UTIL_CopyString(S.acDefaultTunnelServer, sName != nullptr ? sName : RSRV_DEFAULT_TUNNEL_SERVER,
                    sizeof(S.acDefaultTunnelServer));
  }
  if (_ReadNumber(d.sLANPort, 1, 65535, &v)) {
    S.LANPort = (int32_t)v;
  }
  if (_ReadNumber(d.sTunnelPort, 1, 65535, &v)) {
    S.TunnelPort = (int32_t)v;
  }
  if (strlen(_Text(d.sServerName)) <= _MaxServer) {
    UTIL_CopyString(S.acTunnelServer, _Text(d.sServerName), sizeof(S.acTunnelServer));
  }
  if (strlen(_Text(d.sName)) <= RSRV_MAX_TUNNEL_NAME) {
    UTIL_CopyString(S.acTunnelName, _Text(d.sName), sizeof(S.acTunnelName));
  }
  S.IdentifyByName = d.ByName ? 1 : 0;
  // Cleared before the copy so that no tail of a longer old password stays behind a shorter new
  // one, and a password that is too long does not leave the old one in force.
  memset(S.acTunnelPassword, 0, sizeof(S.acTunnelPassword));
  if (strlen(_Text(d.sPassword)) <= _MaxPassword) {
    UTIL_CopyString(S.acTunnelPassword, _Text(d.sPassword), sizeof(S.acTunnelPassword));
  }
  S.UsePassword   = d.UsePassword ? 1 : 0;
  // The three conditions group before the ?:, so encryption is stored only for a tunnel with a
  // password, whatever the Encrypt box says.
  S.UseEncryption = _IsTunnel(d.TunnelMode) && d.UsePassword && d.Encrypt ? 1 : 0;
}

void RSRVGUI_GetCheckTitle(char* sBuffer, uint32_t BufferSize) {
  PRINTF_Snprintf(sBuffer, BufferSize, "%s - Tunnel settings", RSRV_GetProductName());
}
