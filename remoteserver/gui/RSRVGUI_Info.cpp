/*
 * What the main window shows: the client connection string a colleague
 * pastes into a client, the rows of the "Connection information" group,
 * the status table, and the three servers of the dialog's list.
 */
#include "RSRVGUI.h"
#include "PRINTF.h"
#include "UTIL.h"

#include <string.h>

#ifndef RSRVGUI_TUNNEL_SERVER_2
// The #ifndef lets a build supply its own server name.
#define RSRVGUI_TUNNEL_SERVER_2 "tunnel2.kovren.invalid"
#endif
#ifndef RSRVGUI_TUNNEL_SERVER_3
#define RSRVGUI_TUNNEL_SERVER_3 "tunnel3.kovren.invalid"
#endif

namespace {

// The position is the dialog's ServerIndex, so reordering the entries changes which server a
// selection means.
const char* const _asServer[RSRVGUI_NUM_TUNNEL_SERVERS] = {
  RSRV_DEFAULT_TUNNEL_SERVER, RSRVGUI_TUNNEL_SERVER_2, RSRVGUI_TUNNEL_SERVER_3};

struct STATUS_VIEW {
  int         Picture;
  const char* sText;
};

/* By status, LAN then tunnel. */
const STATUS_VIEW _aView[4][2] = {
  {{1, "Connecting to Zelvo"}, {4, "Connecting to Zelvo"}},
  {{1, "Waiting for client connection"}, {4, "Connecting to tunnel server"}},
  {{1, "Waiting for client connection"}, {3, "Waiting for client connection"}},
  {{0, "Connected to client"}, {2, "Connected to client"}},
};

const char* _YesNo(int On) {
  return On ? "Yes" : "No";
}

// Any other mode value counts as LAN.
bool _IsTunnel(const RSRV_SETTINGS* p) {
  return p->TunnelMode == RSRV_TUNNEL_DEFAULT || p->TunnelMode == RSRV_TUNNEL_NAMED;
}

}  // namespace

// An index outside the list gives null, which RSRVGUI_StoreDialog turns into the default server.
const char* RSRVGUI_GetTunnelServerName(int Index) {
  return Index >= 0 && Index < RSRVGUI_NUM_TUNNEL_SERVERS ? _asServer[Index] : nullptr;
}

// An empty field means that no server was chosen. The result may point into the settings, so it
// must not outlive them.
const char* RSRVGUI_GetDefaultServer(const RSRV_SETTINGS* pSettings) {
  return pSettings->acDefaultTunnelServer[0] != '\0' ? pSettings->acDefaultTunnelServer : RSRV_DEFAULT_TUNNEL_SERVER;
}

void RSRVGUI_BuildConnectionString(const RSRV_SETTINGS* pSettings, const char* sLANAddress, int ShowPassword,
                                   char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return;
  }
  const RSRV_SETTINGS& S = *pSettings;
  char                 ac[32];
  UTIL_CopyString(sBuffer, "ip ", BufferSize);
  if (!_IsTunnel(pSettings)) {
    UTIL_AppendString(sBuffer, sLANAddress != nullptr ? sLANAddress : "", BufferSize);
    // The port is left out when it is the default one.
    if (S.LANPort != RSRV_DEFAULT_PORT) {
      PRINTF_Snprintf(ac, sizeof(ac), ":%d", (int)S.LANPort);
      UTIL_AppendString(sBuffer, ac, BufferSize);
    }
    return;
  }
  UTIL_AppendString(sBuffer, "tunnel:", BufferSize);
  if (S.IdentifyByName) {
    UTIL_AppendString(sBuffer, S.acTunnelName, BufferSize);
  } else {
    PRINTF_Snprintf(ac, sizeof(ac), "%d", (int)S.SerialNumber);
    UTIL_AppendString(sBuffer, ac, BufferSize);
  }
  // Both colons around the password are written even without one, so the server keeps its place:
  // "ip tunnel:lab::relay.example.test:4000".
  UTIL_AppendString(sBuffer, ":", BufferSize);
  if (S.UsePassword) {
    // The mask has a fixed width, so it does not give away the password's length.
    UTIL_AppendString(sBuffer, ShowPassword ? S.acTunnelPassword : "***", BufferSize);
  }
  UTIL_AppendString(sBuffer, ":", BufferSize);
  if (S.TunnelMode == RSRV_TUNNEL_DEFAULT) {
    // A default server goes in without a port; only a named server carries TunnelPort.
    UTIL_AppendString(sBuffer, RSRVGUI_GetDefaultServer(pSettings), BufferSize);
    return;
  }
  UTIL_AppendString(sBuffer, S.acTunnelServer, BufferSize);
  PRINTF_Snprintf(ac, sizeof(ac), ":%d", (int)S.TunnelPort);
  UTIL_AppendString(sBuffer, ac, BufferSize);
}

void RSRVGUI_GetInfo(const RSRV_SETTINGS* pSettings, RSRVGUI_INFO* pInfo) {
  const RSRV_SETTINGS& S = *pSettings;
  // Zeroed first, so no text of an earlier call remains in the rows.
  memset(pInfo, 0, sizeof(*pInfo));
  pInfo->IsTunnel = _IsTunnel(pSettings);
  if (!pInfo->IsTunnel) {
    UTIL_CopyString(pInfo->acConnType, "LAN", sizeof(pInfo->acConnType));
  } else if (S.TunnelMode == RSRV_TUNNEL_DEFAULT) {
    PRINTF_Snprintf(pInfo->acConnType, sizeof(pInfo->acConnType), "%s (%s)", "Kovren Tunnel",
                    RSRVGUI_GetDefaultServer(pSettings));
  } else {
    PRINTF_Snprintf(pInfo->acConnType, sizeof(pInfo->acConnType), "%s (%s)", "Custom Tunnel", S.acTunnelServer);
  }
  if (S.IdentifyByName) {
    PRINTF_Snprintf(pInfo->acRegistered, sizeof(pInfo->acRegistered), "%s (Name)", S.acTunnelName);
  } else {
    PRINTF_Snprintf(pInfo->acRegistered, sizeof(pInfo->acRegistered), "%d (S/N)", (int)S.SerialNumber);
  }
  UTIL_CopyString(pInfo->acPassword, _YesNo(S.UsePassword), sizeof(pInfo->acPassword));
  UTIL_CopyString(pInfo->acEncrypted, _YesNo(S.UseEncryption), sizeof(pInfo->acEncrypted));
}

// A status past the table gives -1 and a null text, so callers must test for both before use.
// psText may be null when only the picture is wanted.
int RSRVGUI_GetStatusView(int IsTunnel, RSRV_STATUS Status, const char** psText) {
  if (Status >= 4) {
    if (psText != nullptr) {
      *psText = nullptr;
    }
    return -1;
  }
  // Status 1 with a tunnel picks row 1, column 1: picture 4, "Connecting to tunnel server". Any
  // nonzero IsTunnel selects the second column.
  const STATUS_VIEW& v = _aView[Status][IsTunnel ? 1 : 0];
  if (psText != nullptr) {
    *psText = v.sText;
  }
  return v.Picture;
}
