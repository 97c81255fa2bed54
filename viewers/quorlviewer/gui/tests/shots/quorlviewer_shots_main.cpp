/*
 * quorlviewer_shots: screenshots of the Quorl viewer's window and dialogs
 * for review, under Xvfb.
 *   quorlviewer_shots --only windows --out build/screenshots/quorlviewer-windows
 * The window runs in this process on the simulated library; pictures and
 * index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_QuorlViewerGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"windows", SHOTS_QuorlViewerGroup}};
  return SHOTS_Main(argc, argv, "quorlviewer_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
