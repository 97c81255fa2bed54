/*
 * dllupdater_shots: screenshots of the DLL updater's window for review,
 * under Xvfb.
 *   dllupdater_shots --only window --out build/screenshots/dllupdater-window
 * The window runs in this process over fake installations in a temporary
 * folder with a private registry; pictures and index.md as guikit_shots
 * writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_DllUpdaterGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"window", SHOTS_DllUpdaterGroup}};
  return SHOTS_Main(argc, argv, "dllupdater_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
