/*
 * swoviewer_shots: screenshots of the SWO viewer's window and dialog for
 * review, under Xvfb.
 *   swoviewer_shots --only windows --out build/screenshots/swoviewer-windows
 * The windows run in this process on the simulated library; pictures and
 * index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_SwoViewerGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"windows", SHOTS_SwoViewerGroup}};
  return SHOTS_Main(argc, argv, "swoviewer_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
