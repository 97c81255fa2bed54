/*
 * The screenshot groups of the GUI remote server (rsrvgui_shots).
 */
#ifndef SHOTS_RSRVGUI_H
#define SHOTS_RSRVGUI_H

#include <vector>

#include "SHOTS.h"

std::vector<SHOT> SHOTS_RsrvGuiLanGroup(void);     /* the main window serving on the LAN */
std::vector<SHOT> SHOTS_RsrvGuiTunnelGroup(void);  /* registered at a test tunnel server, log shown */
std::vector<SHOT> SHOTS_RsrvGuiConfigGroup(void);  /* the configuration dialog in each server mode */

#endif
