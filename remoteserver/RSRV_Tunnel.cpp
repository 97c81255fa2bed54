/*
 * The tunnel phase of a server cycle. This edition serves the LAN only: a
 * tunnel mode chosen on the command line is refused with a message in every
 * cycle, and the cycle pause keeps the refusal from repeating at once.
 */
#include "RSRV.h"

int RSRV_RunTunnel(void) {
  RSRV_PrintError("Tunnel connections are not available in this edition; use LAN mode.");
  return -1;
}
