/*
 * vistrel_shots: screenshots of Vistrel's window for review, under Xvfb.
 *   vistrel_shots --only spine --out build/screenshots/vistrel
 * Pictures and index.md as guikit_shots writes them.
 */
#include "SHOTS.h"

std::vector<SHOT> SHOTS_VistrelSpineGroup(void);

int main(int argc, char** argv) {
  static const SHOTS_GROUP _aGroup[] = {{"spine", SHOTS_VistrelSpineGroup}};
  return SHOTS_Main(argc, argv, "vistrel_shots", _aGroup, (int)(sizeof(_aGroup) / sizeof(_aGroup[0])));
}
