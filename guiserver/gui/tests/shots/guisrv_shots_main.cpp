/*
 * guisrv_shots: screenshots of the GUI server's dialogs for review, under
 * Xvfb.
 *   guisrv_shots --only dialogs --out build/screenshots/guiserver-dialogs
 * The dialogs come from requests handed to a real MainWidget in this
 * process; pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_GuiServerGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"dialogs", SHOTS_GuiServerGroup}};
  return SHOTS_Main(argc, argv, "guisrv_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
