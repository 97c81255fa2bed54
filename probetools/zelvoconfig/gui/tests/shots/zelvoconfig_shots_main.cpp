/*
 * zelvoconfig_shots: screenshots of the configurator for review, under Xvfb.
 *   zelvoconfig_shots --only main --out build/screenshots/zelvoconfig-main
 *   zelvoconfig_shots --only dialog --out build/screenshots/zelvoconfig-dialog
 *   zelvoconfig_shots --only system --out build/screenshots/zelvoconfig-system
 * The window runs in this process on the simulated probe library (one window
 * per process: the worker starts once). Pictures and index.md as
 * guikit_shots writes them.
 */
#include "SHOTS.h"
#include "SHOTS_ZELVOCONFIG.h"

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"main", SHOTS_ZelvoConfigMainGroup},
                                        {"dialog", SHOTS_ZelvoConfigDialogGroup},
                                        {"system", SHOTS_ZelvoConfigSystemGroup}};
  return SHOTS_Main(argc, argv, "zelvoconfig_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
