/*
 * The screenshot groups of the configurator (zelvoconfig_shots).
 */
#ifndef SHOTS_ZELVOCONFIG_H
#define SHOTS_ZELVOCONFIG_H

#include <vector>

#include "SHOTS.h"

std::vector<SHOT> SHOTS_ZelvoConfigMainGroup(void);    /* the main window with green, amber and red rows */
std::vector<SHOT> SHOTS_ZelvoConfigDialogGroup(void);  /* the configuration dialog of a network probe */
std::vector<SHOT> SHOTS_ZelvoConfigSystemGroup(void);  /* the systemwide-settings dialog */

#endif
