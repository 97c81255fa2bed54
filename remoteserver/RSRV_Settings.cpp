/*
 * The process-wide settings record and its defaults.
 */
#include "RSRV.h"
#include "UTIL.h"

#include <string.h>

// Defines the shared settings record without initial values; RSRV_SetDefaults fills whichever
// record the caller passes.
RSRV_SETTINGS RSRV_Settings;

void RSRV_SetDefaults(RSRV_SETTINGS* p) {
  if (p == nullptr) {
    return;
  }
  // Must precede the assignments: it zeroes the whole record, so fields not set below, such as
  // UsePassword and UseEncryption, end up off.
  memset(p, 0, sizeof(*p));
  UTIL_CopyString(p->acIPHost, "localhost", sizeof(p->acIPHost));
  p->ConnectionType = RSRV_CONN_USB;
  p->TunnelMode     = RSRV_TUNNEL_LAN;
  p->TunnelPort     = RSRV_DEFAULT_PORT;
  UTIL_CopyString(p->acTunnelServer, RSRV_DEFAULT_TUNNEL_SERVER, sizeof(p->acTunnelServer));
  p->LANPort = RSRV_DEFAULT_PORT;
}
